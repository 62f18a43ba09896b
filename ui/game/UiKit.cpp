/*
 * Builds the game's UI in code: sprites painted at run time, and the nodes, labels, buttons and
 * canvases that use them. The named sprites go through Cached under a kind number and their
 * parameters, so equal requests share one sprite. Card backs, panels, buttons, icons, badges and
 * the felt are painted through Later on first draw; card faces, frames and the glow are painted on
 * request. The node functions wrap the engine's Make helpers and set the defaults for this UI. Dim
 * layers share a list of those shown, from which StackedDim derives their darkness.
 */
#include "ui/game/UiKit.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "engine/ui/Build.h"
#include "engine/ui/RectUtil.h"
#include "ui/framework/UICanvasScaler.h"
#include "ui/framework/UIFocusObject.h"
#include "ui/game/art/CardArt.h"

namespace Pelmora::UiKit {

using namespace engine::ui;

// Copies the picture so that the caller's stays intact, then hands the copy to the overload that
// moves the pixels out.
SpritePtr ToSprite(const PaintedImage& image, glm::vec4 border) { return ToSprite(PaintedImage(image), border); }

SpritePtr ToSprite(PaintedImage&& image, glm::vec4 border) {
    if (image.empty()) return nullptr;
    PixelBuffer px;
    px.width = image.width;
    px.height = image.height;
    px.pixels = std::move(image.pixels);
    // The painters keep colour and alpha apart: Frame and Glow write the full colour even where
    // alpha is low.
    px.premultiplied = false;
    return Sprite::FromPixels(std::move(px), border);
}

namespace {

// Sprites live for the run; the textures upload lazily to whichever renderer draws them.
std::map<std::tuple<int, int, int, int>, SpritePtr>& Cache() {
    // A static inside the function is built on first use, so the cache is ready even for a call
    // made during static initialization.
    static std::map<std::tuple<int, int, int, int>, SpritePtr> cache;
    return cache;
}

SpritePtr Cached(int kind, int a, int b, int c, const std::function<SpritePtr()>& make) {
    // The kind keeps callers apart whose numbers coincide, so a new sprite function needs a kind
    // of its own. Any parameter that changes the picture must be in the key, or a request gets the
    // sprite of another. A null result is stored too and is not tried again.
    auto key = std::make_tuple(kind, a, b, c);
    auto& cache = Cache();
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    SpritePtr s = make();
    cache[key] = s;
    return s;
}

// A sprite of a picture painted when it is first drawn: most art made while the screens are
// built waits on screens not yet shown, and much of it is never shown in a run.
SpritePtr Later(int w, int h, glm::vec4 border, std::function<PaintedImage()> paint) {
    // The size is given before anything is painted, so paint has to return a picture of exactly w
    // by h.
    return Sprite::Painted(
        w, h,
        [paint = std::move(paint)] {
        PaintedImage img = paint();
        PixelBuffer px;
        px.width = img.width;
        px.height = img.height;
        px.pixels = std::move(img.pixels);
        return px;
        },
        border);
}

uint32_t Pack(float a, float r, float g, float b) {
    // Adding 0.5 rounds to nearest: 0.5 becomes 128, and values outside 0 to 1 are clamped first
    // so that no channel spills into its neighbour.
    auto c = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

} // namespace

SpritePtr CardFace(int cardId, int peeScore) {
    const int w = kCardPaintWidth, h = CardArt::HeightFor(kCardPaintWidth);
    // Painted afresh: the sprite cache keeps the picture, once.
    return Cached(1, cardId, peeScore, w, [&]() -> SpritePtr {
        // Ids from 100 to 1299 are ordinary cards: 305 gives 3. An id of 2001 gives 20, the bomb
        // placeholder, which must be tested before the range check would take it for a bonus card.
        // Any other number is a bonus card, painted with a score of at least 1.
        const int number = cardId / 100;
        if (number == 20) return ToSprite(CardArt::PaintBombPlaceholder(w, h));
        if (number <= 0 || number > 12) return ToSprite(CardArt::PaintBonus(std::max(1, peeScore), w, h));
        return ToSprite(CardArt::Paint(cardId, w, h));
    });
}

SpritePtr CardBack(bool seeThrough) {
    const int w = kCardPaintWidth, h = CardArt::HeightFor(kCardPaintWidth);
    return Cached(2, seeThrough ? 1 : 0, w, h,
                  [&] { return Later(w, h, glm::vec4(0.f), [=] { return CardArt::PaintBack(w, h, seeThrough); }); });
}

SpritePtr Panel(UiArt::PanelStyle style, int w, int h) {
    // The outer lambda may capture by reference because Cached calls it before returning. The
    // inner one runs at first draw, long after this function has ended, so it copies its values.
    return Cached(3, static_cast<int>(style), w, h, [&] {
        const float c = static_cast<float>(UiArt::PanelCorner(style));
        return Later(w, h, glm::vec4(c), [=] { return UiArt::PaintPanel(w, h, style); });
    });
}

SpritePtr ButtonFace(UiArt::ButtonColor color, int height, UiArt::ButtonState state) {
    return Cached(4, static_cast<int>(color), height, static_cast<int>(state), [&] {
        const int corner = UiArt::ButtonCorner(height);
        // At least three corners wide, so a stretchable middle remains between the caps: a corner
        // of 12 and a height of 48 give 144, with 120 in the middle.
        const int w = std::max(3 * corner, height * 3);
        const float c = static_cast<float>(corner);
        // Only the left and right borders are set: the face is painted at the button's height and
        // stretches in width alone.
        return Later(w, height, glm::vec4(c, 0.f, c, 0.f), [=] { return UiArt::PaintButton(w, height, color, state); });
    });
}

SpritePtr Icon(UiArt::Icon icon, int size, uint32_t argb) {
    // A colour with its top bit set turns negative in the key, but the conversion is one to one,
    // so different colours keep different entries.
    return Cached(5, static_cast<int>(icon), size, static_cast<int>(argb), [&] {
        return Later(size, size, glm::vec4(0.f), [=] { return UiArt::PaintIcon(icon, size, argb); });
    });
}

SpritePtr Badge(int diameter, uint32_t argb) {
    return Cached(6, diameter, static_cast<int>(argb), 0, [&] {
        return Later(diameter, diameter, glm::vec4(0.f), [=] { return UiArt::PaintBadge(diameter, argb); });
    });
}

SpritePtr Frame(uint32_t argb, int thickness) {
    return Cached(7, static_cast<int>(argb), thickness, 0, [&] {
        const int n = 32, r = 6;
        PaintedImage img;
        img.width = img.height = n;
        // Starts fully transparent; pixels without cover are skipped below and stay that way.
        img.pixels.assign(n * n, 0u);
        const float a = static_cast<float>((argb >> 24) & 255) / 255.f;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Distance to the rounded rectangle's edge, inside positive.
                const float cx =
                    std::clamp(static_cast<float>(x) + 0.5f, static_cast<float>(r), static_cast<float>(n - r));
                const float cy =
                    std::clamp(static_cast<float>(y) + 0.5f, static_cast<float>(r), static_cast<float>(n - r));
                const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
                // In the straight parts and the middle the clamped point is the pixel itself, so
                // this is just r; it falls only towards the corners. The top left pixel gets about
                // -1.8 and stays empty.
                const float inside = static_cast<float>(r) - std::sqrt(dx * dx + dy * dy);
                const float d = std::min({inside, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f,
                                          static_cast<float>(n - x) - 0.5f, static_cast<float>(n - y) - 0.5f});
                // The first factor fades out beyond the outer edge, the second past the inner one.
                // With thickness 3, pixels at distance 0.5, 1.5 and 2.5 get full cover and the one
                // at 3.5 gets none.
                float cover =
                    std::clamp(d + 0.5f, 0.f, 1.f) * std::clamp(static_cast<float>(thickness) - d + 0.5f, 0.f, 1.f);
                if (cover <= 0.f) continue;
                // Cover scales the alpha only; the colour bits stay as given.
                img.pixels[static_cast<size_t>(y) * n + x] =
                    (static_cast<uint32_t>(cover * a * 255.f + 0.5f) << 24) | (argb & 0xffffff);
            }
        // The slice border takes in the whole corner and the line, plus one pixel: thickness 3
        // gives 7, which leaves 18 of the 32 pixels to stretch.
        const float b = static_cast<float>(std::max(r, thickness) + 1);
        return ToSprite(img, glm::vec4(b));
    });
}

SpritePtr Felt() {
    // Being constexpr, the size can be used in the lambdas below although they capture nothing.
    constexpr int w = 320, h = 180;
    return Cached(8, 0, 0, 0, [] {
        return Later(w, h, glm::vec4(0.f), [] {
            PaintedImage img;
            img.width = w;
            img.height = h;
            img.pixels.resize(static_cast<size_t>(w) * h);
            // A fixed seed gives the same grain in every run.
            uint32_t seed = 12345u;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Unsigned overflow wraps by definition and is part of the generator. The
                    // noise comes from the top byte, since the low bits of such a generator repeat
                    // quickly.
                    seed = seed * 1664525u + 1013904223u;
                    const float noise = static_cast<float>((seed >> 24) & 255) / 255.f * 0.035f;
                    const float nx = (static_cast<float>(x) / w - 0.5f) * 1.6f,
                                ny = (static_cast<float>(y) / h - 0.5f) * 1.6f;
                    // v is 1 in the centre and about 0.3 in the corners, so green falls from 0.56
                    // to about 0.38 before noise. The same noise goes on all three channels and
                    // changes mostly the brightness.
                    const float v = 1.f - std::min(1.f, (nx * nx + ny * ny) * 0.55f);
                    const float r = 0.06f + 0.10f * v + noise, g = 0.30f + 0.26f * v + noise,
                                b = 0.13f + 0.12f * v + noise;
                    img.pixels[static_cast<size_t>(y) * w + x] = Pack(1.f, r, g, b);
                }
            return img;
        });
    });
}

SpritePtr Glow() {
    return Cached(9, 0, 0, 0, [] {
        const int n = 64;
        PaintedImage img;
        img.width = img.height = n;
        img.pixels.resize(static_cast<size_t>(n) * n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float dx = (static_cast<float>(x) + 0.5f) / n * 2.f - 1.f,
                            dy = (static_cast<float>(y) + 0.5f) / n * 2.f - 1.f;
                const float d = std::sqrt(dx * dx + dy * dy);
                const float a = std::clamp(1.f - d, 0.f, 1.f);
                // Squaring softens the fade: halfway out the alpha is 0.25 instead of 0.5. Beyond
                // the inscribed circle it is 0.
                img.pixels[static_cast<size_t>(y) * n + x] = Pack(a * a, 1.f, 1.f, 1.f);
            }
        return ToSprite(img);
    });
}

GameObject* Node(GameObject* parent, const std::string& name, glm::vec2 pos, glm::vec2 size) {
    return MakeNode(name, parent, pos, size);
}

GameObject* Stretched(GameObject* parent, const std::string& name, glm::vec4 insets) {
    return MakeStretched(name, parent, insets);
}

engine::ui::Image* Image(GameObject* parent, const std::string& name, SpritePtr sprite, glm::vec2 pos, glm::vec2 size,
                         Color color, bool raycast) {
    engine::ui::Image* img = MakeImage(parent, name, std::move(sprite), color, pos, size);
    img->raycastTarget = raycast;
    return img;
}

engine::ui::Image* PanelImage(GameObject* parent, const std::string& name, UiArt::PanelStyle style, glm::vec2 pos,
                              glm::vec2 size, bool raycast) {
    // Uses the default size of Panel whatever the size of the node, so panels of one style share a
    // cached sprite.
    return Image(parent, name, Panel(style), pos, size, Color::White(), raycast);
}

engine::ui::Text* Label(GameObject* parent, const std::string& name, const std::string& text, int fontSize,
                        glm::vec2 pos, glm::vec2 size, TextAnchor align, Color color, bool bold, float outline) {
    engine::ui::Text* t = MakeText(parent, name, text, fontSize, pos, size, align, color);
    // A label takes no clicks, so they reach the button or panel it lies on.
    t->raycastTarget = false;
    t->fontStyle = bold ? engine::ui::Text::FontStyle::Bold : engine::ui::Text::FontStyle::Normal;
    t->outlineWidth = outline;
    t->horizontalOverflow = engine::ui::Text::HorizontalWrapMode::Wrap;
    t->verticalOverflow = engine::ui::Text::VerticalWrapMode::Overflow;
    return t;
}

engine::ui::Button* Button(GameObject* parent, const std::string& name, const std::string& label, glm::vec2 pos,
                           glm::vec2 size, UiArt::ButtonColor color, std::function<void()> onClick, int fontSize) {
    // The face is painted for the button's own height, cut to whole pixels: 56.7 gives 56. The
    // floor of 8 keeps a zero or negative height from the painter.
    const int h = std::max(8, static_cast<int>(size.y));
    engine::ui::Button* b = MakeButton(parent, name, label, pos, size, ButtonFace(color, h));
    // Without slicing, the rounded ends of the face would be stretched along with its middle.
    if (auto* img = b->gameObject().GetComponent<engine::ui::Image>()) img->type = engine::ui::Image::Type::Sliced;
    if (engine::GameObject* t = b->gameObject().transform().Find("Text")
                                    ? &b->gameObject().transform().Find("Text")->gameObject()
                                    : nullptr)
        if (auto* txt = t->GetComponent<engine::ui::Text>()) {
            txt->color = Color::White();
            txt->fontStyle = engine::ui::Text::FontStyle::Bold;
            // A firm dark rim keeps the white label readable on every face colour.
            txt->outlineWidth = 2.f;
            txt->outlineColor = Color(0.f, 0.f, 0.f, 0.85f);
            if (fontSize > 0) txt->fontSize = fontSize;
        }
    // An empty function is left out, because calling one throws.
    if (onClick) b->onClick.AddPersistentListener(std::move(onClick));
    return b;
}

GameObject* Canvas(const std::string& name, int sortingOrder) {
    GameObject* canvas = MakeCanvas(name, {1280.f, 720.f}, 0.f, sortingOrder);
    canvas->AddComponent<Tamri::UICanvasScaler>();
    return canvas;
}

void BackKeyCloses(GameObject* root, std::function<void()> onBack) {
    auto* focus = root->AddComponent<Tamri::UIFocusObject>();
    // The event has to be created before a listener can be added through the arrow.
    focus->onEscapeKey.emplace();
    focus->onEscapeKey->AddPersistentListener(std::move(onBack));
}

namespace {

// The dim layers that show, in the order they came up.
std::vector<engine::Ref<engine::ui::Image>> g_shownDims;

// Darkens a dim layer that lies over another visible one. g_shownDims keeps the order of enabling:
// with the default alpha, the first layer stays at 0.55 and the second goes to 0.97.
class StackedDim : public engine::Component {
public:
    float m_fAlpha = 0.55f;
    static constexpr float kOverAnother = 0.97f;

protected:
    void OnEnabled() override {
        // Drops dead entries and its own old one first, so an image is listed once and a reopened
        // layer counts as the newest.
        g_shownDims.erase(std::remove_if(g_shownDims.begin(), g_shownDims.end(),
                                         [&](const auto& r) { return !r || r.get() == image(); }),
                          g_shownDims.end());
        if (engine::ui::Image* img = image()) g_shownDims.emplace_back(img);
        Apply();
    }
    void OnDisabled() override {
        g_shownDims.erase(std::remove_if(g_shownDims.begin(), g_shownDims.end(),
                                         [&](const auto& r) { return !r || r.get() == image(); }),
                          g_shownDims.end());
    }
    // Repeated because a layer below can close while this one stays up. It also overwrites any
    // alpha set on the image from elsewhere.
    void OnLateUpdate() override { Apply(); }

private:
    engine::ui::Image* image() { return gameObject().GetComponent<engine::ui::Image>(); }
    void Apply() {
        engine::ui::Image* img = image();
        if (!img) return;
        bool over = false;
        for (const auto& r : g_shownDims) {
            // Only layers that came up earlier count, so the lowest one keeps its own alpha.
            if (r.get() == img) break;
            if (r && r->gameObject().activeInHierarchy()) over = true;
        }
        img->color.a = over ? std::max(m_fAlpha, kOverAnother) : m_fAlpha;
    }
};

} // namespace

engine::ui::Image* Dim(GameObject* parent, float alpha) {
    GameObject* go = MakeStretched("Dim", parent);
    auto* img = go->AddComponent<engine::ui::Image>();
    img->color = Color(0.f, 0.f, 0.f, alpha);
    // Catches clicks, so they do not reach what lies under the dim layer.
    img->raycastTarget = true;
    go->AddComponent<StackedDim>()->m_fAlpha = alpha;
    return img;
}

engine::ui::Image* Outline(GameObject* parent, const std::string& name, uint32_t argb, int thickness, glm::vec2 pos,
                           glm::vec2 size) {
    engine::ui::Image* img = Image(parent, name, Frame(argb, thickness), pos, size, Color::White(), false);
    img->type = engine::ui::Image::Type::Sliced;
    // The middle of the frame is transparent, so it need not be drawn.
    img->fillCenter = false;
    return img;
}

void UISwitchLook::OnLateUpdate() {
    const GameObject* off = m_objOff.get();
    if (GameObject* on = m_objOn.get()) {
        // The on object mirrors the off object: shown while that one is hidden or not set. The
        // comparison after it limits SetActive to real changes.
        const bool show = !off || !off->activeSelf();
        if (on->activeSelf() != show) on->SetActive(show);
    }
}

} // namespace Pelmora::UiKit
