// Frames drawn from the kept picture of their unchanged first calls have exactly the pixels of
// frames drawn call by call, over a run of frames where nothing, a late part, an early part or a
// picture's pixels change; and the kept picture never hides what was drawn before the toolkit.
#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/ui/Draw.h"
#include "engine/ui/Text.h"

using namespace engine;
using namespace engine::ui;

namespace uitest {
namespace {

// Positions are from the canvas' centre. A picture with detail in every pixel (so any resampling or blending difference
// shows).
PixelBuffer Pattern(int w, int h, uint32_t seed, bool translucent) {
    PixelBuffer pb(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t v = (static_cast<uint32_t>(x) * 37u + static_cast<uint32_t>(y) * 91u + seed * 53u) & 0xFFu;
            const uint32_t a = translucent ? 0x40u + (static_cast<uint32_t>(x + y) * 7u) % 0xC0u : 0xFFu;
            pb.at(x, y) = a << 24 | v << 16 | ((v * 3u + seed) & 0xFFu) << 8 | ((v ^ 0x5Au) & 0xFFu);
        }
    return pb;
}

Image* Picture(GameObject* parent, const std::string& name, std::shared_ptr<Texture> tex, glm::vec2 at, glm::vec2 size,
               Color tint = Color::White()) {
    Image* img = MakeImage(parent, name, Sprite::Create(std::move(tex)), tint, at, size);
    return img;
}

class FrameCacheTest : public UiTest {
protected:
    // Draws the canvases as they stand twice: with `cache` onto the cleared `target`, and call by
    // call onto the cleared `plain`; both pictures.
    std::pair<PixelBuffer, PixelBuffer> DrawBoth(FrameCache& cache, OffscreenTarget& plain) {
        UISystem::UpdateLayout();
        DrawRecording rec;
        {
            DrawContext record(rec, kW, kH);
            UISystem::DrawCanvases(record);
        }
        target->Clear(Color::Black());
        TakeCleared(target->renderer(), nullptr);
        {
            DrawContext dc(target->renderer(), kW, kH);
            cache.Draw(rec, dc, Color::Black());
        }
        plain.Clear(Color::Black());
        {
            DrawContext dc(plain.renderer(), kW, kH);
            rec.Replay(dc);
        }
        return {target->Read(), plain.Read()};
    }
};

TEST_F(FrameCacheTest, FramesFromTheKeptPictureMatchFramesDrawnCallByCall) {
    UseRenderer();
    OffscreenTarget plain(kW, kH);
    ASSERT_TRUE(plain.valid());
    GameObject* canvas = Canvas1();
    auto felt = Texture::Create(Pattern(90, 160, 1, false)); // enlarged eight times
    auto face = Texture::Create(Pattern(120, 192, 2, true)); // shrunk, with soft alpha
    Image* background = Picture(canvas, "Felt", felt, {0, 0}, {720, 1280});
    Image* early = Picture(canvas, "Early", face, {-160, -340}, {54, 86});
    Image* tinted = Picture(canvas, "Tinted", face, {60, -140}, {130, 200}, Color(1.f, 0.8f, 0.6f, 0.5f));
    Image* turned = Picture(canvas, "Turned", face, {140, 260}, {60, 96});
    turned->transform().SetLocalEulerAngles({0, 0, 7});
    Image* dim = Box(canvas, "Dim", {360, 640}, {720, 1280}, Color(0, 0, 0, 0.35f));
    GameObject* masked = MakeStretched("Masked", canvas, {100, 400, 100, 600});
    masked->AddComponent<RectMask>();
    Image* clipped = Picture(masked, "Clipped", face, {0, 0}, {200, 320});
    Text* label = MakeText(canvas, "Label", "1,250,000냥", 30, {0, 100}, {400, 60});
    label->outlineWidth = 2;
    Image* late = Picture(canvas, "Late", face, {240, 460}, {54, 86});

    FrameCache cache;
    struct Step {
        const char* what;
        std::function<void()> change;
        bool reuses; // the frame starts from a kept picture
    };
    const std::vector<Step> steps =
        {
            {"first frame", [] {}, false},
            {"unchanged", [] {}, true},
            {"unchanged again", [] {}, true},
            {"unchanged, the kept picture takes in the whole frame", [] {}, true},
            {"unchanged, from the whole kept frame", [] {}, true},
            {"the last part moved", [&] { late->rectTransform()->anchoredPosition += glm::vec2(3.5f, -2.25f); }, true},
            {"the last part moved again", [&] { late->rectTransform()->anchoredPosition += glm::vec2(7.f, 1.f); },
             true},
            {"an early part moved", [&] { early->rectTransform()->anchoredPosition += glm::vec2(40.3f, 10.7f); }, true},
            {"it moves on", [&] { early->rectTransform()->anchoredPosition += glm::vec2(40.3f, 10.7f); }, true},
            {"it grows while it moves",
             [&] {
        early->rectTransform()->anchoredPosition += glm::vec2(5.f, 5.f);
        early->rectTransform()->sizeDelta *= 1.1f;
             },
             true},
            {"the background's colour changed", [&] { background->color = Color(0.9f, 1.f, 0.8f, 1.f); }, false},
            {"unchanged after it", [] {}, true},
            {"a picture's pixels changed", [&] { face->SetPixels(Pattern(120, 192, 3, true)); }, true},
            {"the dim faded", [&] { dim->color = Color(0, 0, 0, 0.2f); }, true},
            {"the tint faded", [&] { tinted->color.a = 0.8f; }, true},
            {"the clipped part moved", [&] { clipped->rectTransform()->anchoredPosition += glm::vec2(-30.f, 12.f); },
             true},
            {"the text changed", [&] { label->text = "2,500,000냥"; }, true},
            {"a part turned",
             [&] {
        turned->transform().SetLocalEulerAngles({0, 0, -12});
             },
             true},
                            {"the background's picture changed", [&] { felt->SetPixels(Pattern(90, 160, 4, false)); },
                             false},
                            {"a part went away", [&] { early->gameObject().SetActive(false); }, true},
                            {"unchanged at the end", [] {}, true},
                            };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        const auto [cached, drawn] = DrawBoth(cache, plain);
        ASSERT_EQ(cached.width, drawn.width);
        ASSERT_EQ(cached.height, drawn.height);
        EXPECT_TRUE(cached.pixels == drawn.pixels) << "the pictures differ";
        EXPECT_EQ(cache.reusedCalls() > 0, s.reuses);
    }
}

// Whatever a render hook draws before the toolkit's frame stays under it: the kept picture is
// used only on a renderer that holds nothing but what it was cleared to.
TEST_F(FrameCacheTest, WhatIsDrawnBeforeTheToolkitStaysUnderItsFrame) {
    UseRenderer();
    GameObject* canvas = Canvas1();
    Box(canvas, "Left", {180, 640}, {360, 1280}, Color(0.2f, 0.4f, 0.9f, 1.f));
    bool drawRed = false;
    Engine::AddRenderHook(
        [&drawRed](SDL_Renderer* r) {
        if (!drawRed) return;
        SDL_SetRenderDrawColor(r, 255, 0, 0, 255);
        const SDL_Rect right{500, 100, 100, 100};
        SDL_RenderFillRect(r, &right);
        },
        0);
    for (int i = 0; i < 6; ++i) Draw(); // the kept picture is the whole frame by now
    drawRed = true;
    const PixelBuffer pb = Draw();
    EXPECT_EQ(pb.at(550, 150) & 0xFFFFFFu, 0xFF0000u) << "the kept picture covered the hook's drawing";
    EXPECT_EQ(Rgb(pb, {100, 640}), 0x3366E6u);
}

// A solid fill over the whole screen hides what lies under it: the recording starts from it, so
// what changes beneath changes neither the fingerprint nor what is drawn. A fill that lets any of
// it show (translucent, short of the screen, clipped, a picture) keeps the calls beneath.
TEST_F(FrameCacheTest, AnOpaqueFillOverTheScreenHidesWhatLiesUnderIt) {
    auto face = Texture::Create(Pattern(60, 96, 5, false));
    struct Case {
        const char* what;
        Color color;
        glm::vec2 size;
        bool clipped, textured, hides;
    };
    const Case cases[] = {
        {"opaque over the whole screen", Color(0.1f, 0.f, 0.2f, 1.f), {720, 1280}, false, false, true},
        {"larger than the screen", Color(0.f, 0.f, 0.f, 1.f), {800, 1400}, false, false, true},
        {"translucent", Color(0.f, 0.f, 0.f, 0.9f), {720, 1280}, false, false, false},
        {"short of the screen", Color(0.f, 0.f, 0.f, 1.f), {720, 1270}, false, false, false},
        {"under a mask", Color(0.f, 0.f, 0.f, 1.f), {720, 1280}, true, false, false},
        {"a picture", Color::White(), {720, 1280}, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* under = Canvas1(0);
        Image* moving = Picture(under, "Moving", face, {-100, 0}, {60, 96});
        GameObject* over = Canvas1(10);
        GameObject* parent = over;
        if (c.clipped) {
            parent = MakeStretched("Masked", over, {0, 0, 0, 1});
            parent->AddComponent<RectMask>();
        }
        if (c.textured) Picture(parent, "Cover", face, {0, 0}, c.size);
        else Box(parent, "Cover", {360, 640}, c.size, c.color);
        Box(over, "Countdown", {360, 640}, {40, 40}, Color(1.f, 1.f, 1.f, 1.f));
        auto record = [&] {
            UISystem::UpdateLayout();
            DrawRecording rec;
            {
                DrawContext dc(rec, kW, kH);
                UISystem::DrawCanvases(dc);
            }
            return std::pair{rec.fingerprint(), rec.callCount()};
        };
        const auto [before, calls] = record();
        moving->rectTransform()->anchoredPosition += glm::vec2(25.f, 10.f);
        const auto [after, callsAfter] = record();
        EXPECT_EQ(before == after, c.hides);
        EXPECT_EQ(calls, c.hides ? 2u : 3u);
        EXPECT_EQ(callsAfter, calls);
        under->SetActive(false);
        over->SetActive(false);
    }
}

} // namespace
} // namespace uitest
