#include "app/ScreenTour.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "app/MainScene.h"
#include "app/Options.h"
#include "data/CloudManager.h"
#include "engine/Engine.h"
#include "engine/ErrorBanner.h"
#include "engine/ErrorLog.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectUtil.h"
#include "engine/ui/Screenshot.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLayout.h"
#include "framework/StaticReset.h"
#include "framework/TimeManager.h"
#include "game/CommonUI.h"
#include "game/PlayBoard.h"
#include "game/PlayManager.h"
#include "game/rules/Card.h"
#include "game/rules/CardDeck.h"
#include "game/rules/CardGroup.h"
#include "game/rules/Defines.h"
#include "game/rules/Level.h"
#include "game/rules/RecordSave.h"
#include "game/rules/RulesData.h"
#include "game/rules/UserDeck.h"
#include "game/rules/UserHand.h"
#include "platform/AdNetwork.h"
#include "platform/Files.h"
#include "platform/GamesService.h"
#include "platform/Settings.h"
#include "platform/ShareSheet.h"
#include "services/AdManager.h"
#include "services/UIButtonRV.h"
#include "services/UIButtonShare.h"
#include "sim/HandRunner.h"
#include "ui/framework/UIPopupOk.h"
#include "ui/framework/UIPopupPause.h"
#include "ui/framework/UIPopupYesNo.h"
#include "ui/game/UICardGuide.h"
#include "ui/game/UICardView.h"
#include "ui/game/UIGamePopups.h"
#include "ui/game/UIInGame.h"
#include "ui/game/UIOptions.h"
#include "ui/game/UIPopups.h"
#include "ui/game/UIRecords.h"
#include "ui/game/UIScreenEffect.h"
#include "ui/game/UIScreenEffectManager.h"
#include "ui/game/UIUserDeck.h"

namespace app {

using engine::GameObject;
using engine::ui::PixelBuffer;
using engine::ui::Rect;
using namespace Pelmora;

// ---------------------------------------------------------------- measures

namespace {

double Channel(uint32_t v) {
    const double c = static_cast<double>(v & 255u) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::string PathOf(const GameObject& go) {
    std::string path = go.name();
    for (const engine::Transform* t = go.transform().parent(); t; t = t->parent())
        path = t->gameObject().name() + "/" + path;
    return path;
}

// A rectangle in world units (y up) as screen pixels (y down).
Rect ToScreen(const Rect& world, int screenHeight) {
    return {world.x, static_cast<float>(screenHeight) - world.yMax(), world.width, world.height};
}

bool Intersects(const Rect& a, const Rect& b, float margin) {
    return a.xMin() + margin < b.xMax() && b.xMin() + margin < a.xMax() && a.yMin() + margin < b.yMax() &&
           b.yMin() + margin < a.yMax();
}

// The opacity the canvas groups above an object (its own included) give it: a panel faded out
// to nothing draws none of its texts.
float GroupAlpha(const GameObject& go) {
    float alpha = 1.f;
    for (const engine::Transform* t = &go.transform(); t; t = t->parent())
        if (auto* g = t->gameObject().GetComponent<engine::ui::CanvasGroup>()) {
            alpha *= g->alpha;
            if (g->ignoreParentGroups) break;
        }
    return alpha;
}

bool IsUnder(const GameObject& go, const GameObject& ancestor) {
    for (const engine::Transform* t = &go.transform(); t; t = t->parent())
        if (&t->gameObject() == &ancestor) return true;
    return false;
}

void Step(int n = 1) {
    for (int i = 0; i < n; ++i) engine::Engine::Tick(1.0 / 60.0);
}
bool RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        Step();
    }
    return done();
}
// Components of the scene, also those of inactive objects (hidden popups and effects).
template<class T> std::vector<T*> AllOf() {
    std::vector<T*> out;
    for (GameObject* root : engine::SceneManager::activeScene().roots())
        for (T* c : root->GetComponentsInChildren<T>(true)) out.push_back(c);
    return out;
}
template<class T> T* AnyOf() {
    std::vector<T*> all = AllOf<T>();
    return all.empty() ? nullptr : all.front();
}

// The panel a popup's text or button stands on: the image "Panel" beside it or beside one of its
// parents (empty when there is none).
Rect PanelOf(const GameObject& go, int screenHeight) {
    for (const engine::Transform* t = go.transform().parent(); t; t = t->parent()) {
        const engine::Transform* panel = nullptr;
        for (const engine::Transform* ch : t->children())
            if (ch->gameObject().name() == "Panel" && ch->gameObject().activeInHierarchy()) panel = ch;
        if (!panel || panel == &go.transform()) continue;
        if (const engine::RectTransform* rt = panel->gameObject().rectTransform())
            return ToScreen(engine::ui::WorldBounds(*rt), screenHeight);
    }
    return {};
}

} // namespace

double RelativeLuminance(uint32_t argb) {
    return 0.2126 * Channel(argb >> 16) + 0.7152 * Channel(argb >> 8) + 0.0722 * Channel(argb);
}

double ContrastRatio(double a, double b) {
    const double hi = std::max(a, b), lo = std::min(a, b);
    return (hi + 0.05) / (lo + 0.05);
}

std::vector<std::string> CheckLegibility(const TourFrame& f, double minContrast) {
    std::vector<std::string> out;
    const std::string at = f.state + ": ";
    const float w = static_cast<float>(f.pixels.width), h = static_cast<float>(f.pixels.height);
    auto outside = [&](const Rect& r) {
        return r.xMin() < -1.f || r.yMin() < -1.f || r.xMax() > w + 1.f || r.yMax() > h + 1.f;
    };
    auto beyond = [](const Rect& r, const Rect& p) {
        return !p.empty() && (r.xMin() < p.xMin() - 1.f || r.yMin() < p.yMin() - 1.f || r.xMax() > p.xMax() + 1.f ||
                              r.yMax() > p.yMax() + 1.f);
    };
    auto box = [](const Rect& r) {
        return "(" + std::to_string(static_cast<int>(r.x)) + "," + std::to_string(static_cast<int>(r.y)) + " " +
               std::to_string(static_cast<int>(r.width)) + "x" + std::to_string(static_cast<int>(r.height)) + ")";
    };
    for (const TourText& t : f.texts) {
        const std::string name = "text \"" + t.text + "\" " + t.path + " " + box(t.box);
        if (outside(t.box)) out.push_back(at + name + " reaches outside the screen");
        if (beyond(t.box, t.panel)) out.push_back(at + name + " reaches past its panel " + box(t.panel));
        if (t.inkPixels > 0 && t.contrast < minContrast) {
            char ratio[32];
            std::snprintf(ratio, sizeof ratio, "%.2f", t.contrast);
            out.push_back(at + name + " has a contrast of " + ratio + ":1");
        }
    }
    for (const TourButton& b : f.buttons)
        if (outside(b.box) || beyond(b.box, b.panel))
            out.push_back(at + "button \"" + b.label + "\" " + b.path + " " + box(b.box) +
                          " reaches outside the screen or its panel");
    for (const TourButton& c : f.cards)
        if (outside(c.box)) out.push_back(at + "card " + c.path + " " + box(c.box) + " reaches outside the screen");
    // Sizes scale with the screen; a hair of rounding is allowed.
    const float minText = TourLimits::kMinTextPixels * f.scale - 0.05f;
    for (const TourText& t : f.texts)
        if (t.pixelSize < minText) {
            char size[48];
            std::snprintf(size, sizeof size, "%.1f px high (at least %.1f)", static_cast<double>(t.pixelSize),
                          static_cast<double>(minText));
            out.push_back(at + "text \"" + t.text + "\" " + t.path + " " + box(t.box) + " is " + size);
        }
    const float minW = TourLimits::kMinCardWidth * f.scale - 0.5f, minH = TourLimits::kMinCardHeight * f.scale - 0.5f;
    auto small = [&](const std::vector<TourButton>& cards, const char* what) {
        for (const TourButton& c : cards) {
            if (outside(c.box))
                out.push_back(at + what + " card " + c.label + " " + box(c.box) + " reaches outside the screen");
            if (c.box.width < minW || c.box.height < minH)
                out.push_back(at + what + " card " + c.label + " " + box(c.box) + " is drawn too small");
        }
    };
    small(f.captured, "captured");
    small(f.peeked, "peeked");
    // One group, one size: the first card of a group sets it.
    for (size_t i = 0; i < f.captured.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (f.captured[j].path == f.captured[i].path) {
                const Rect& a = f.captured[j].box;
                const Rect& b = f.captured[i].box;
                if (std::fabs(a.width - b.width) > 1.5f || std::fabs(a.height - b.height) > 1.5f)
                    out.push_back(at + "captured card " + f.captured[i].label + " " + box(b) +
                                  " is not drawn at the size of its group's " + f.captured[j].label + " " + box(a));
                break;
            }
    // Texts over texts, buttons over buttons, and texts over buttons that are not their own.
    for (size_t i = 0; i < f.texts.size(); ++i)
        for (size_t j = i + 1; j < f.texts.size(); ++j)
            if (Intersects(f.texts[i].box, f.texts[j].box, 1.f))
                out.push_back(at + "text \"" + f.texts[i].text + "\" " + box(f.texts[i].box) + " overlaps text \"" +
                              f.texts[j].text + "\" " + box(f.texts[j].box));
    for (size_t i = 0; i < f.buttons.size(); ++i)
        for (size_t j = i + 1; j < f.buttons.size(); ++j)
            if (Intersects(f.buttons[i].box, f.buttons[j].box, 1.f))
                out.push_back(at + "button \"" + f.buttons[i].label + "\" overlaps button \"" + f.buttons[j].label +
                              "\"");
    for (const TourText& t : f.texts)
        for (const TourButton& b : f.buttons)
            if (t.path.rfind(b.path + "/", 0) != 0 && Intersects(t.box, b.box, 1.f))
                out.push_back(at + "text \"" + t.text + "\" " + box(t.box) + " lies over button \"" + b.label + "\" " +
                              box(b.box));
    return out;
}

// ---------------------------------------------------------------- the walk

struct ScreenTour::Impl {
    std::unique_ptr<engine::ui::OffscreenTarget> target;
    std::string dir;
    int width = 0, height = 0;
    bool started = false;

    // Closes whatever the states opened, so the next one starts from the table.
    static void CloseAll() {
        for (auto* p : AllOf<Pelmora::UIPopupBase>())
            if (p->isOpend()) p->Close();
        if (auto* d = AnyOf<UIDeckDetail>()) d->Show(false);
        if (auto* o = AnyOf<UIOption>()) o->Show(false);
        if (auto* r = AnyOf<UIRecord>()) r->Show(false);
        for (auto* fx : AllOf<UIScreenEffect>()) fx->StopEffect();
        if (auto* fx = AnyOf<UIWinEffect>()) RunUntil([fx] { return !fx->isPlaying(); }, 600);
        if (auto* b = AnyOf<UIPopupMultiSuperBet>()) b->StopEffect();
        for (auto* p : AllOf<Tamri::UIPopupBase>())
            if (p->isOpend()) p->CloseSilently();
        Tamri::UIButtonLeaderboard::CloseLeaderboardUI();
        UIInGame::currentMode.value(UIInGame::MODE::BOARD);
        Step(2);
    }

    // Draws the frame as it stands and measures its front layer.
    TourFrame Capture(const std::string& state) {
        TourFrame f;
        f.state = state;
        f.scale = std::min(static_cast<float>(width) / 1280.f, static_cast<float>(height) / 720.f);
        SDL_Renderer* r = target->renderer();
        auto draw = [&] {
            target->Clear(engine::ui::Color::Black());
            engine::ui::UISystem::Render(r);
            return target->Read();
        };
        f.pixels = draw();

        // The front layer: everything drawn after the topmost full-screen blocker (a popup's dim
        // layer), or the whole screen when none is up.
        const glm::vec2 screen(static_cast<float>(width), static_cast<float>(height));
        const GameObject* frontRoot = nullptr;
        int frontOrder = 0;
        for (const auto& hit : engine::ui::UISystem::RaycastAll(screen * 0.5f)) {
            const engine::RectTransform* rt = hit.gameObject->rectTransform();
            if (!rt) continue;
            const Rect b = engine::ui::WorldBounds(*rt);
            if (b.width >= screen.x - 1.f && b.height >= screen.y - 1.f && b.xMin() <= 1.f && b.yMin() <= 1.f) {
                const engine::Transform* parent = hit.gameObject->transform().parent();
                frontRoot = parent ? &parent->gameObject() : hit.gameObject;
                const engine::ui::Canvas* c = engine::ui::Canvas::Of(*hit.gameObject);
                frontOrder = c ? c->renderOrder() : 0;
                break;
            }
        }
        auto inFront = [&](const GameObject& go) {
            if (!frontRoot || IsUnder(go, *frontRoot)) return true;
            const engine::ui::Canvas* c = engine::ui::Canvas::Of(go);
            return c && c->renderOrder() > frontOrder;
        };

        std::vector<engine::ui::Text*> texts;
        for (engine::ui::Text* t : engine::SceneManager::FindObjectsOfType<engine::ui::Text>())
            if (t->gameObject().activeInHierarchy() && t->enabled() &&
                t->color.a * GroupAlpha(t->gameObject()) > 0.01f && !t->displayedText().empty() &&
                inFront(t->gameObject()))
                texts.push_back(t);

        // The same frame without any text: what lies behind each one.
        std::vector<float> alphas;
        std::vector<engine::ui::Text*> every = engine::SceneManager::FindObjectsOfType<engine::ui::Text>();
        for (engine::ui::Text* t : every) {
            alphas.push_back(t->color.a);
            t->color.a = 0.f;
        }
        const PixelBuffer behind = draw();
        for (size_t i = 0; i < every.size(); ++i) every[i]->color.a = alphas[i];

        for (engine::ui::Text* t : texts) {
            TourText out;
            out.path = PathOf(t->gameObject());
            out.panel = PanelOf(t->gameObject(), height);
            out.text = t->displayedText();
            engine::ui::VertexHelper vh;
            t->OnPopulateMesh(vh);
            if (vh.vertices.empty()) continue;
            const engine::ui::Affine2 a = engine::ui::WorldAffine(t->transform());
            glm::vec2 mn(1e9f), mx(-1e9f);
            for (const auto& v : vh.vertices) {
                const glm::vec2 p = a.Apply(v.position);
                mn = glm::min(mn, p);
                mx = glm::max(mx, p);
            }
            out.box = ToScreen(Rect::MinMax(mn, mx), height);
            out.pixelSize =
                static_cast<float>(t->fontSize) * glm::length(a.Apply(glm::vec2(1.f, 0.f)) - a.Apply(glm::vec2(0.f)));
            // The strokes: pixels the text changes. Its contrast is that of its strongest tenth
            // of strokes (the glyphs' cores, or their outline) against the pixels behind them.
            std::vector<double> ratios, behindLuma;
            const int x0 = std::max(0, static_cast<int>(std::floor(out.box.xMin()))),
                      x1 = std::min(width, static_cast<int>(std::ceil(out.box.xMax())));
            const int y0 = std::max(0, static_cast<int>(std::floor(out.box.yMin()))),
                      y1 = std::min(height, static_cast<int>(std::ceil(out.box.yMax())));
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
                    const uint32_t p = f.pixels.pixels[i], q = behind.pixels[i];
                    int diff = 0;
                    for (int s = 0; s < 24; s += 8)
                        diff = std::max(
                            diff, std::abs(static_cast<int>((p >> s) & 255u) - static_cast<int>((q >> s) & 255u)));
                    if (diff < 12) continue;
                    ratios.push_back(ContrastRatio(RelativeLuminance(p), RelativeLuminance(q)));
                    behindLuma.push_back(RelativeLuminance(q));
                }
            out.inkPixels = static_cast<int>(ratios.size());
            if (!ratios.empty()) {
                const size_t k = ratios.size() * 9 / 10;
                std::nth_element(ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t>(k), ratios.end());
                out.contrast = ratios[k];
                // Words in a colour of their own (rich-text tags) are few pixels among the rest:
                // each such colour is held against the middle luminance behind the text.
                if (t->richText && !behindLuma.empty()) {
                    std::nth_element(behindLuma.begin(),
                                     behindLuma.begin() + static_cast<std::ptrdiff_t>(behindLuma.size() / 2),
                                     behindLuma.end());
                    const double bg = behindLuma[behindLuma.size() / 2];
                    for (const engine::ui::StyledChar& c : engine::ui::ParseRichText(t->text, true))
                        if (c.color && c.cp > U' ') {
                            const engine::ui::Color& k2 = *c.color;
                            auto byte = [](float v) {
                                return static_cast<uint32_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f);
                            };
                            const uint32_t argb = 0xff000000u | (byte(k2.r) << 16) | (byte(k2.g) << 8) | byte(k2.b);
                            out.contrast = std::min(out.contrast, ContrastRatio(RelativeLuminance(argb), bg));
                        }
                }
            }
            // A text wholly hidden by something drawn over it is not on the frame; one drawn past
            // the screen's edges is, for the player misses it.
            const Rect& b = out.box;
            const bool offScreen = b.xMax() < 0.f || b.yMax() < 0.f || b.xMin() > static_cast<float>(width) ||
                                   b.yMin() > static_cast<float>(height);
            if (out.inkPixels > 0 || offScreen) f.texts.push_back(out);
        }

        // The cards of both hands, each wholly on the screen.
        for (Card* c : engine::SceneManager::FindObjectsOfType<Card>()) {
            GameObject& go = c->gameObject();
            const engine::Transform* parent = go.transform().parent();
            if (!go.rectTransform() || !parent || parent->gameObject().name() != "Cards") continue;
            TourButton out;
            out.path = PathOf(go);
            out.label = go.name();
            out.box = ToScreen(engine::ui::WorldBounds(*go.rectTransform()), height);
            f.cards.push_back(out);
        }

        // Captured cards (by group) and peeked cards, with the boxes they are drawn in. Only the
        // table's: when a popup is up they lie under its dim.
        if (!frontRoot)
            for (Card* c : engine::SceneManager::FindObjectsOfType<Card>()) {
                GameObject& go = c->gameObject();
                if (!go.activeInHierarchy() || !go.rectTransform()) continue;
                const engine::Transform* parent = go.transform().parent();
                TourButton out;
                out.label = go.name();
                out.box = ToScreen(engine::ui::WorldBounds(*go.rectTransform()), height);
                if (parent && parent->gameObject().GetComponent<CardGroup>()) {
                    out.path = PathOf(parent->gameObject());
                    f.captured.push_back(out);
                } else if (auto* v = go.GetComponent<UICardVisual>(); v && v->isPeekShown()) {
                    out.path = PathOf(go);
                    f.peeked.push_back(out);
                }
            }

        for (engine::ui::Button* b : engine::SceneManager::FindObjectsOfType<engine::ui::Button>()) {
            GameObject& go = b->gameObject();
            if (!go.activeInHierarchy() || !b->enabled() || !go.rectTransform() || !inFront(go)) continue;
            engine::Transform* label = go.transform().Find("Text");
            auto* txt = label ? label->gameObject().GetComponent<engine::ui::Text>() : nullptr;
            if (!txt || txt->text.empty()) continue; // cards and card slots
            TourButton out;
            out.path = PathOf(go);
            out.label = txt->text;
            out.box = ToScreen(engine::ui::WorldBounds(*go.rectTransform()), height);
            out.panel = PanelOf(go, height);
            f.buttons.push_back(out);
        }
        return f;
    }
};

ScreenTour::ScreenTour() : m(std::make_unique<Impl>()) {}
ScreenTour::~ScreenTour() { Stop(); }

bool ScreenTour::Start(const std::string& dataDir, int width, int height, std::string* error) {
    Stop();
    Tamri::ResetAll();
    platform::Settings::Reset();
    // What an earlier run reported is not this tour's: it starts with nothing said.
    engine::ErrorLog::Reset();
    m->dir = dataDir;
    m->width = width;
    m->height = height;
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    // No sponsor countdown and videos at hand; everything else as the shipped settings say.
    const std::string settings = dataDir + "/tour-settings.json";
    std::ofstream(settings) << R"({"AD_SPONSOR_SECONDS": 0, "AD_LOAD_DELAY_MS": 0})";
    Options o;
    o.dataDir = dataDir;
    o.settingsFile = settings;
    std::string why;
    if (!ApplyOptions(o, &why)) {
        if (error) *error = why;
        return false;
    }
    engine::PlayerPrefs::SetPath(platform::Files::DataDir() + "/prefs.json");
    engine::Time::SetFixedClock(true);
    // The same deal on every run.
    engine::Random::Seed(7);
    engine::Engine::SetScreenSize(width, height);
    m->target = std::make_unique<engine::ui::OffscreenTarget>(width, height);
    if (!m->target->valid()) {
        if (error) *error = "no offscreen renderer";
        return false;
    }
    RegisterScenes();
    engine::SceneManager::LoadScene(kMainScene);
    m->started = true;
    if (!RunUntil([] { return PlayManager::isDataLoaded; }, 600)) {
        if (error) *error = "the saved data did not load";
        return false;
    }
    Step(3);
    return true;
}

void ScreenTour::Stop() {
    if (!m || !m->started) return;
    m->started = false;
    Tamri::ResetAll();
    engine::Engine::SetRenderer(nullptr);
    m->target.reset();
    engine::Time::SetFixedClock(false);
    platform::Settings::Reset();
}

namespace {

struct State {
    State(const char* n, std::function<bool()> s, std::function<bool()> p = {}, std::function<void()> l = {})
        : name(n), show(std::move(s)), present(std::move(p)), leave(std::move(l)) {}
    const char* name;
    // Sets the state up on the table; false when it cannot.
    std::function<bool()> show;
    // For a popup the scene may lack: true when it is there.
    std::function<bool()> present;
    // Undoes what `show` did beyond the scene (after the capture, before the frame is handed on).
    std::function<void()> leave;
};

// A full disk for this process while it lasts: no file may grow past a few bytes (the signal
// ignored, so a write fails as on a file system without space).
struct FullDisk {
    rlimit saved{};
    void (*handler)(int) = nullptr;
    bool on = false;
    void Fill() {
        if (on) return;
        ::getrlimit(RLIMIT_FSIZE, &saved);
        handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = saved;
        r.rlim_cur = 64;
        on = ::setrlimit(RLIMIT_FSIZE, &r) == 0;
        if (!on) std::signal(SIGXFSZ, handler);
    }
    void Free() {
        if (!on) return;
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, handler);
        on = false;
    }
};
FullDisk g_fullDisk;

bool HumansTurn() {
    PlayBoard* b = PlayBoard::instance();
    return b && PlayBoard::currentStatus.value() == PlayBoard::STATUS::PLAYER_TURN && b->isWaitingTurn() &&
           b->playerHand() && b->playerHand()->cardCount() > 0 && !b->playerHand()->cards().front()->isMoving();
}

int Captured(const UserDeck* deck) {
    int n = 0;
    if (deck)
        for (const auto& g : deck->groups())
            if (const CardGroup* group = g.get()) n += group->cardCount();
    return n;
}

template<class T> T* Popup() { return engine::SceneManager::FindObjectOfType<T>(); }

CardList FirstCards(int n) {
    CardList out;
    PlayBoard* b = PlayBoard::instance();
    if (!b || !b->playerHand()) return out;
    for (const auto& c : b->playerHand()->cards()) {
        if (static_cast<int>(out.size()) >= n) break;
        out.push_back(c);
    }
    return out;
}

// ---------------------------------------------------------------- helpers of the states

// A state that finds the popup (or effect) T in the scene and shows it with `show`; false when the
// scene has none.
template<class T> std::function<bool()> OnPopup(std::function<void(T&)> show) {
    return [show] {
        auto* p = Popup<T>();
        if (!p) return false;
        show(*p);
        return true;
    };
}

// The options opened over the title; with `click`, one frame later that button of theirs pressed.
std::function<bool()> FromOptions(void (UIOption::*click)() = nullptr) {
    return [click] {
        auto* o = AnyOf<UIOption>();
        if (!o) return false;
        o->Open();
        if (click) {
            Step();
            (o->*click)();
        }
        return true;
    };
}

// The go/stop question of the hand on the table; none when the board or the popup is missing.
UIPopupGoStop* AskGoStop() {
    PlayBoard* b = PlayBoard::instance();
    auto* p = Popup<UIPopupGoStop>();
    if (!b || !p) return nullptr;
    p->OnChoiceGoStop(b->playerDeck(), b->enemyDeck(), {}, {});
    return p;
}

// A new card of the prefab `id`, face up, under `group` (not yet laid into it); none when the
// rules have no such card.
Card* NewFaceUp(CardGroup& group, int id) {
    const Card* prefab = RulesData::GetPrefab(id);
    Card* card = prefab ? Card::Instantiate(prefab, &group.transform()) : nullptr;
    if (card) card->isOpened(true);
    return card;
}

// The win screen over the table, once the win effect before it has played; none when it is missing
// or does not open.
UIResultWin* ShowWin() {
    auto* p = Popup<UIResultWin>();
    if (!p) return nullptr;
    p->OnPlayerWin(ResultInfo(true, 12, 4, 1000, 48000));
    return RunUntil([p] { return p->isOpend(); }, 600) ? p : nullptr;
}

// A loss as the board reports it (the amount the player pays, which the screen shows lost).
std::function<bool()> ShowLoss(UIResultLose::MODE mode) {
    return OnPopup<UIResultLose>([mode](UIResultLose& p) {
        p.OnPlayerLose(ResultInfo(false, 9, 2, 1000, 18000));
        p.SetMode(mode);
    });
}

std::function<bool()> ShowChongtong(bool playerWins) {
    return OnPopup<UIPopupChongtong>([playerWins](UIPopupChongtong& p) {
        p.Initialize(FirstCards(4), playerWins, {});
        p.Open();
    });
}

// ---------------------------------------------------------------- the title

// The boards as after some hands signed in, opened from the options.
bool ShowLeaderboard() {
    platform::GamesService& gs = platform::GamesService::Instance();
    auto* o = AnyOf<UIOption>();
    auto* button = AnyOf<Tamri::UIButtonLeaderboard>();
    if (!gs.isSignedIn() || !o || !button || !button->m_button) return false;
    const std::pair<const char*, int64_t> bests[] = {{RecordSave::TOP_LEVEL, 12},
                                                     {RecordSave::TOP_WIN_COUNT, 148},
                                                     {RecordSave::BEST_WIN_STREAK, 7},
                                                     {RecordSave::BEST_SCORE, 36},
                                                     {RecordSave::BEST_PRIZE, 123456789}};
    for (const auto& [board, score] : bests) gs.SubmitScore(board, score, nullptr);
    gs.Flush();
    o->Open();
    Step();
    button->m_button->Press();
    return Tamri::UIButtonLeaderboard::isOverlayShown();
}

// The title, its questions and what the options open.
std::vector<State> TitleStates() {
    std::vector<State> s;
    s.emplace_back("consent", [] { return platform::AdConsent::isAsking(); });
    s.emplace_back("title", [] {
        if (platform::AdConsent::isAsking()) platform::AdConsent::Answer(false);
        return true;
    });
    s.emplace_back("quit_question", [] {
        engine::Input::InjectKey(engine::Key::Escape, true);
        Step();
        engine::Input::InjectKey(engine::Key::Escape, false);
        return true;
    });
    s.emplace_back("options", FromOptions());
    s.emplace_back("backup_question", FromOptions(&UIOption::OnClickSave));
    s.emplace_back("restore_question", FromOptions(&UIOption::OnClickLoad));
    s.emplace_back("records", FromOptions(&UIOption::onClickRecord));
    s.emplace_back("leaderboard", ShowLeaderboard);
    return s;
}

// ---------------------------------------------------------------- the table

// Some turns later, with cards captured on both sides: auto play takes the turns.
bool ShowHandLate() {
    UICardGuide::SetShowProbability(false);
    PlayBoard* b = PlayBoard::instance();
    if (!b) return false;
    PlayBoard::SetAutoPlay(true);
    RunUntil([b] { return Captured(b->playerDeck()) >= 4 && Captured(b->enemyDeck()) >= 4; }, 30000);
    PlayBoard::SetAutoPlay(false);
    // A throw the computer had begun for the player may still land: wait until the player's turn
    // holds still for three seconds.
    for (int tries = 0; tries < 10; ++tries) {
        if (!RunUntil(HumansTurn, 20000)) return false;
        const int cards = b->playerHand()->cardCount();
        Step(180);
        if (HumansTurn() && b->playerHand()->cardCount() == cards) return true;
    }
    return false;
}

// Late in a hand with about as many pee as one side can take: twenty more pee cards laid into the
// player's pee group, face up.
bool ShowHandFull() {
    PlayBoard* b = PlayBoard::instance();
    CardGroup* pee = b && b->playerDeck() ? b->playerDeck()->GetGroup(Card::TYPE::PEE_A) : nullptr;
    if (!pee) return false;
    int added = 0;
    for (int n = 1; n <= 12 && added < 20; ++n)
        for (Card::TYPE t : {Card::TYPE::PEE_A, Card::TYPE::PEE_B, Card::TYPE::PEE_DOUBLE}) {
            if (added >= 20) continue;
            if (Card* card = NewFaceUp(*pee, n * 100 + static_cast<int>(t))) {
                pee->SetCard(card);
                ++added;
            }
        }
    return added == 20;
}

// The store cannot save on a full disk: the player is told on the table, clear of both panels and
// of the captured cards.
bool ShowBanner() {
    engine::ErrorBanner::Show(true);
    g_fullDisk.Fill();
    engine::PlayerPrefs::SetInt("SCREEN_TOUR_CHANGE", 1);
    Step();
    return !engine::ErrorLog::faults().empty();
}

// Space is back: the next save goes through (here one asked for at once, as a hand's end does,
// rather than the backed-off retry), and the player is told so, over a popup.
bool ShowBannerSaved() {
    if (!AskGoStop()) return false;
    engine::PlayerPrefs::Save();
    Step();
    return engine::ErrorLog::faults().empty();
}

void LeaveBannerSaved() {
    engine::ErrorBanner::Show(false);
    if (GameObject* banner = GameObject::Find("ErrorBanner")) engine::Destroy(banner);
    Step();
}

// A hand in play: its start, the card guide's odds, later turns, a full pee row, a save that fails
// and then goes through, and the cards a paid peek shows.
std::vector<State> TableStates() {
    std::vector<State> s;
    s.emplace_back("hand", [] {
        auto* inGame = AnyOf<UIInGame>();
        if (!inGame) return false;
        inGame->OnClickPlay();
        return RunUntil(HumansTurn, 20000);
    });
    s.emplace_back("hand_probability", [] {
        UICardGuide::SetShowProbability(true);
        return true;
    });
    s.emplace_back("hand_late", ShowHandLate);
    s.emplace_back("hand_full", ShowHandFull);
    s.emplace_back("banner", ShowBanner, nullptr, [] { g_fullDisk.Free(); });
    s.emplace_back("banner_saved", ShowBannerSaved, nullptr, LeaveBannerSaved);
    s.emplace_back("hand_peek", [] {
        // After the videos of the go/stop popup: the computer's hand and the next card seen.
        PlayBoard* b = PlayBoard::instance();
        if (!b) return false;
        b->SeeThroughEnemyCards();
        b->SeeThroughDeckCard();
        return true;
    });
    return s;
}

// ---------------------------------------------------------------- go or stop, and the captured cards

// The September animal taken as double pee, in the pee row of the player's detail panel.
bool ShowSeptemberPee() {
    PlayBoard* b = PlayBoard::instance();
    CardGroup* pee = b && b->playerDeck() ? b->playerDeck()->GetGroup(Card::TYPE::PEE_DOUBLE) : nullptr;
    Card* animal = pee ? NewFaceUp(*pee, 901) : nullptr;
    if (!animal) return false;
    animal->SetType(Card::TYPE::PEE_DOUBLE);
    pee->SetCard(animal);
    Step();
    UIUserDeck::onDeckDetail.Call(b->playerDeck());
    return true;
}

std::vector<State> GoStopStates() {
    std::vector<State> s;
    s.emplace_back("go_stop", [] { return AskGoStop() != nullptr; });
    s.emplace_back("go_stop_hidden", [] {
        UIPopupGoStop* p = AskGoStop();
        if (p) p->ShowInfo(false);
        return p != nullptr;
    });
    s.emplace_back("go_stop_detail", [] {
        UIPopupGoStop* p = AskGoStop();
        if (!p) return false;
        Step();
        p->OnClickDetail();
        return true;
    });
    s.emplace_back("detail_enemy", [] {
        PlayBoard* b = PlayBoard::instance();
        if (!b) return false;
        UIUserDeck::onDeckDetail.Call(b->enemyDeck());
        return true;
    });
    s.emplace_back("detail_september_pee", ShowSeptemberPee);
    return s;
}

// ---------------------------------------------------------------- the hand's questions and notices

bool ShowShakeAlert() {
    auto* p = Popup<UIPopupShakeAlert>();
    PlayBoard* b = PlayBoard::instance();
    CardList cards = FirstCards(1);
    if (!p || !b || cards.empty()) return false;
    p->OnAlertShake(b->playerHand(), cards.front().get());
    // The alert throws its card when it ends; this one only shows.
    p->m_cardShake = nullptr;
    return true;
}

std::vector<State> QuestionStates() {
    std::vector<State> s;
    s.emplace_back("super_bet", OnPopup<UIPopupSuperBet>([](UIPopupSuperBet& p) { p.OnSuperBet(2, 10); }));
    s.emplace_back("super_bet_banner", [] {
        UIPopupMultiSuperBet::ShowMultiSuperBet({});
        return true;
    });
    s.emplace_back("chongtong_win", ShowChongtong(true));
    s.emplace_back("chongtong_lose", ShowChongtong(false));
    s.emplace_back("shake_question", [] {
        auto* p = Popup<UIPopupShakeAsk>();
        CardList cards = FirstCards(1);
        if (!p || cards.empty()) return false;
        p->OnChoiceShake(cards.front().get());
        return true;
    });
    s.emplace_back("shake_alert", ShowShakeAlert);
    s.emplace_back("card_choice", [] {
        auto* p = Popup<UIPopupCardChoice>();
        CardList cards = FirstCards(2);
        if (!p || cards.size() < 2) return false;
        p->Initialize(cards, {});
        p->Open();
        return true;
    });
    s.emplace_back("card_type", [] {
        auto* p = Popup<UIPopupCardTypeChoice>();
        CardList cards = FirstCards(1);
        if (!p || cards.empty()) return false;
        p->OnChoiceCardType(cards.front().get());
        return true;
    });
    s.emplace_back("draw", OnPopup<UIPopupManager>([](UIPopupManager& m) { m.OnDrawGame({}); }));
    s.emplace_back("first_ppeok", OnPopup<UIPopupManager>([](UIPopupManager& m) { m.OnFirstShit(-7000, {}); }));
    s.emplace_back("three_ppeok", OnPopup<UIPopupManager>([](UIPopupManager& m) { m.OnThreeShit(21000, {}); }));
    s.emplace_back("ad_unavailable", [] {
        CommonUI::ShowRvUnavailable();
        return true;
    });
    s.emplace_back("rv_prize", OnPopup<UIPopupManager>([](UIPopupManager& m) { m.OnRvWinPrize(12000); }));
    return s;
}

// ---------------------------------------------------------------- the hand's end

// Out of money: the notice with its message as the board words it (none left, the start money given).
bool ShowBankruptcy() {
    auto* p = Popup<UIPopupBankruptcy>();
    if (!p) return false;
    p->Pelmora::UIPopupBase::Open();
    if (engine::ui::Text* t = p->m_txtMessage.get())
        t->text = Defines::Text::Format(
            Defines::Text::BANKRUPTCY_MESSAGE_FORMAT,
            {Defines::Text::GetMoneyText(0), Defines::Text::GetMoneyText(PlayManager::defaultGameMoney())});
    return true;
}

std::vector<State> ResultStates() {
    std::vector<State> s;
    s.emplace_back("result_win", [] { return ShowWin() != nullptr; });
    s.emplace_back("result_win_detail", [] {
        UIResultWin* p = ShowWin();
        if (p) p->OnClickDetail();
        return p != nullptr;
    });
    s.emplace_back("result_lose", ShowLoss(UIResultLose::MODE::LOTTO));
    s.emplace_back("result_lose_recover", ShowLoss(UIResultLose::MODE::RECOVER));
    s.emplace_back("win_effect", OnPopup<UIWinEffect>([](UIWinEffect& fx) { fx.OnPlayerWin(12, 48000, {}); }));
    s.emplace_back("bankruptcy", ShowBankruptcy);
    s.emplace_back("level_up", OnPopup<UIPopupLevelUp>([](UIPopupLevelUp& p) {
                       p.OnChangedLevel(Level::GetLevel(1), Level::GetLevel(2), {});
                   }));
    return s;
}

// ---------------------------------------------------------------- effects and the land view

std::vector<State> EffectStates() {
    std::vector<State> s;
    s.emplace_back("effect_combination", [] {
        for (auto* fx : AllOf<UIScreenEffectCombi>()) {
            fx->PlayEffect();
            return true;
        }
        return false;
    });
    s.emplace_back("effect_go", [] {
        auto* fx = AnyOf<UIScreenEffectGo>();
        if (!fx) return false;
        fx->OnGo(3);
        fx->PlayEffect();
        return true;
    });
    s.emplace_back("effect_stop", [] {
        auto* fx = AnyOf<UIScreenEffectStop>();
        if (!fx) return false;
        fx->PlayEffect();
        return true;
    });
    // The land view as the player sees it once the header has faded out: its button back to the
    // board where the header was.
    s.emplace_back("land", [] {
        UIInGame::currentMode.value(UIInGame::MODE::LAND);
        Step(30);
        return true;
    });
    return s;
}

// ---------------------------------------------------------------- the framework's popups and the services

// The popups of the framework and the services that the scene may lack (each state is shown only
// where the scene has its popup).
bool OpenPause() {
    auto* p = AnyOf<Tamri::UIPopupPause>();
    if (p) p->Open();
    return p != nullptr;
}

bool TellNotEnoughMoney() {
    CommonUI::onFailedNotEnoughMoney.Call(Defines::Text::NOT_ENOUGH_USER_MONEY);
    return true;
}

bool TellRvLimit() {
    Tamri::ADX::UIButtonRV::onLimitRewardedTime.Call(0,
                                                     static_cast<float>(engine::Time::realtimeSinceStartup()) + 754.f);
    return true;
}

// Last: a video's sponsor screen stays up for its countdown.
bool ShowSponsor() {
    Step(180); // the share notice has gone
    platform::Settings::Set("AD_SPONSOR_SECONDS", 30.0);
    const std::string unit = Tamri::ADX::AdManager::rewardVideoUnit();
    if (!platform::AdNetwork::HasRewardedVideo(unit)) platform::AdNetwork::RequestRewardedVideo(unit);
    const bool loaded = RunUntil(
        [&] {
        platform::AdNetwork::WaitIdle();
        return platform::AdNetwork::HasRewardedVideo(unit);
        },
        600);
    if (!loaded) return false;
    platform::AdNetwork::ShowRewardedVideo(unit);
    return platform::AdNetwork::isShowing();
}

std::vector<State> ServiceStates() {
    std::vector<State> s;
    s.emplace_back("framework_ok", [] {
        return Tamri::UIPopupOk::RequestOpen(Tamri::CloudManager::CLOUD_SIGNED_IN_RESULT_TITLE,
                                             Tamri::CloudManager::CLOUD_SUCCESS_SIGNED_IN_MESSAGE) != nullptr;
    });
    s.emplace_back("framework_yes_no", [] {
        return Tamri::UIPopupYesNo::RequestOpen(Tamri::CloudManager::CLOUD_NOT_SIGNED_IN_TITLE,
                                                Tamri::CloudManager::CLOUD_NOT_SIGNED_IN_MESSAGE, {}, {}) != nullptr;
    });
    s.emplace_back("pause", OpenPause, [] { return AnyOf<Tamri::UIPopupPause>() != nullptr; });
    s.emplace_back("not_enough_money", TellNotEnoughMoney, [] { return AnyOf<UIPopupNotEnoughMoney>() != nullptr; });
    s.emplace_back("rv_limit", TellRvLimit, [] { return AnyOf<Tamri::ADX::UIPopupRvLimit>() != nullptr; });
    s.emplace_back("share_notice", [] {
        platform::ShareRequest r;
        r.body = "펠모라 맞고";
        platform::ShareSheet::Share(r);
        return true;
    });
    s.emplace_back("sponsor", ShowSponsor);
    return s;
}

// Every state of the walk, in the order it is taken: each group leaves the scene as the next
// expects it (the title before the hand, the hand before what stands over it).
const std::vector<State>& States() {
    static const std::vector<State> states = [] {
        std::vector<State> all;
        for (auto group :
             {TitleStates, TableStates, GoStopStates, QuestionStates, ResultStates, EffectStates, ServiceStates}) {
            std::vector<State> some = group();
            all.insert(all.end(), some.begin(), some.end());
        }
        return all;
    }();
    return states;
}

} // namespace

std::vector<std::string> ScreenTour::StateNames() {
    std::vector<std::string> names;
    for (const State& s : States()) names.push_back(s.name);
    return names;
}

bool ScreenTour::Run(const std::function<void(const TourFrame&)>& visit, std::string* error,
                     std::vector<std::string>* absent) {
    if (!m->started) {
        if (error) *error = "not started";
        return false;
    }
    for (const State& s : States()) {
        if (s.present && !s.present()) {
            if (absent) absent->push_back(s.name);
            continue;
        }
        // Frames between the captures draw nothing.
        engine::Engine::SetRenderer(nullptr);
        if (std::string(s.name) != "consent" && std::string(s.name) != "title") Impl::CloseAll();
        if (!s.show()) {
            if (error) *error = std::string("state ") + s.name + " could not be shown";
            return false;
        }
        // Popups and effects settle: open animations and the header's slide run their course.
        Step(40);
        engine::Engine::SetRenderer(m->target->renderer());
        const TourFrame frame = m->Capture(s.name);
        if (s.leave) {
            engine::Engine::SetRenderer(nullptr);
            s.leave();
        }
        visit(frame);
    }
    return true;
}

// ---------------------------------------------------------------- contact sheet

PixelBuffer ContactSheet(const std::vector<TourFrame>& frames, int columns, int cellWidth) {
    if (frames.empty() || columns <= 0 || cellWidth <= 0) return {};
    const PixelBuffer& first = frames.front().pixels;
    const int cellHeight = first.width > 0 ? cellWidth * first.height / first.width : cellWidth;
    const int label = 26, pad = 8;
    const int rows = (static_cast<int>(frames.size()) + columns - 1) / columns;
    PixelBuffer sheet(columns * (cellWidth + pad) + pad, rows * (cellHeight + label + pad) + pad, 0xff202020u);
    engine::ui::TextSettings ts;
    ts.pixelSize = 18;
    ts.color = engine::ui::Color::White();
    for (size_t n = 0; n < frames.size(); ++n) {
        const PixelBuffer& src = frames[n].pixels;
        const int ox = pad + static_cast<int>(n % static_cast<size_t>(columns)) * (cellWidth + pad);
        const int oy = pad + static_cast<int>(n / static_cast<size_t>(columns)) * (cellHeight + label + pad);
        if (!src.empty())
            for (int y = 0; y < cellHeight; ++y)
                for (int x = 0; x < cellWidth; ++x) {
                    // A box filter over the source pixels this cell pixel covers.
                    const int sx0 = x * src.width / cellWidth, sx1 = std::max(sx0 + 1, (x + 1) * src.width / cellWidth);
                    const int sy0 = y * src.height / cellHeight,
                              sy1 = std::max(sy0 + 1, (y + 1) * src.height / cellHeight);
                    uint32_t sum[3] = {0, 0, 0}, count = 0;
                    for (int sy = sy0; sy < sy1 && sy < src.height; ++sy)
                        for (int sx = sx0; sx < sx1 && sx < src.width; ++sx) {
                            const uint32_t p = src.pixels[static_cast<size_t>(sy) * static_cast<size_t>(src.width) +
                                                          static_cast<size_t>(sx)];
                            sum[0] += (p >> 16) & 255u;
                            sum[1] += (p >> 8) & 255u;
                            sum[2] += p & 255u;
                            ++count;
                        }
                    if (!count) continue;
                    sheet.pixels[static_cast<size_t>(oy + y) * static_cast<size_t>(sheet.width) +
                                 static_cast<size_t>(ox + x)] =
                        0xff000000u | ((sum[0] / count) << 16) | ((sum[1] / count) << 8) | (sum[2] / count);
                }
        const PixelBuffer name = engine::ui::RasterizeText(engine::ui::LayoutText(frames[n].state, ts));
        for (int y = 0; y < name.height && y < label; ++y)
            for (int x = 0; x < name.width && x < cellWidth; ++x) {
                const uint32_t p =
                    name.pixels[static_cast<size_t>(y) * static_cast<size_t>(name.width) + static_cast<size_t>(x)];
                const uint32_t a = p >> 24;
                if (!a) continue;
                uint32_t& d =
                    sheet.pixels[static_cast<size_t>(oy + cellHeight + 2 + y) * static_cast<size_t>(sheet.width) +
                                 static_cast<size_t>(ox + x)];
                auto mix = [&](int s) {
                    return ((((p >> s) & 255u) * a + ((d >> s) & 255u) * (255u - a)) / 255u) << s;
                };
                d = 0xff000000u | mix(16) | mix(8) | mix(0);
            }
    }
    return sheet;
}

} // namespace app
