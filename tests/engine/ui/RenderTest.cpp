// Drawing headless: images (tint, alpha, nine-slice, fill), masks, canvas groups, texts, the
// immediate-mode GUI and a screenshot of a demo canvas.
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "UiFixture.h"
#include "engine/ui/Particles.h"
#include "engine/ui/Text.h"

using namespace engine;
using namespace engine::ui;

namespace uitest {
namespace {

bool Near(uint32_t rgb, uint32_t want, int tol = 6) {
    for (int s = 0; s < 24; s += 8) {
        const int a = static_cast<int>((rgb >> s) & 0xFF), b = static_cast<int>((want >> s) & 0xFF);
        if (std::abs(a - b) > tol) return false;
    }
    return true;
}

// A 30 x 30 sprite: red corners, green edges, blue middle, with 10-pixel borders.
std::shared_ptr<Sprite> Frame9() {
    PixelBuffer pb(30, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool ex = x < 10 || x >= 20, ey = y < 10 || y >= 20;
            pb.at(x, y) = ex && ey ? 0xFFFF0000u : (ex || ey) ? 0xFF00FF00u : 0xFF0000FFu;
        }
    return Sprite::FromPixels(std::move(pb), {10, 10, 10, 10});
}

TEST_F(UiTest, ImagesDrawTintAlphaSlicesAndFills) {
    UseRenderer();
    GameObject* canvas = Canvas1();
    Box(canvas, "Red", {150, 150}, {100, 100}, Color::Red());
    Box(canvas, "Half", {350, 150}, {100, 100}, Color(1, 0, 0, 0.5f));
    Image* slice = Box(canvas, "Slice", {360, 400}, {300, 100});
    slice->sprite = Frame9();
    slice->type = Image::Type::Sliced;
    Image* bar = Box(canvas, "Bar", {360, 600}, {200, 40}, Color::Green());
    bar->type = Image::Type::Filled;
    bar->fillMethod = Image::FillMethod::Horizontal;
    bar->fillAmount = 0.5f;
    Image* pie = Box(canvas, "Pie", {360, 800}, {200, 200}, Color::Blue());
    pie->type = Image::Type::Filled;
    pie->fillMethod = Image::FillMethod::Radial360;
    pie->fillOrigin = 2; // from the top
    pie->fillAmount = 0.25f; // a quarter, clockwise: the top-right quadrant
    Image* turned = Box(canvas, "Turned", {600, 1000}, {200, 40}, Color::Red());
    turned->transform().SetLocalEulerAngles({0, 0, 90}); // standing up: 40 wide, 200 tall
    Image* tilted = Box(canvas, "Tilted", {150, 1000}, {120, 120}, Color::Green());
    tilted->transform().SetLocalEulerAngles({0, 50, 30}); // skewed: drawn as triangles
    const PixelBuffer pb = Draw();
    ASSERT_EQ(pb.width, kW);
    EXPECT_TRUE(Near(Rgb(pb, {150, 150}), 0xFF0000));
    EXPECT_TRUE(Near(Rgb(pb, {350, 150}), 0x800000, 8));
    EXPECT_TRUE(Near(Rgb(pb, {215, 355}), 0xFF0000)); // corner keeps its 10 pixels
    EXPECT_TRUE(Near(Rgb(pb, {360, 355}), 0x00FF00)); // bottom edge stretched
    EXPECT_TRUE(Near(Rgb(pb, {360, 400}), 0x0000FF)); // middle stretched
    EXPECT_TRUE(Near(Rgb(pb, {300, 600}), 0x00FF00)); // left half of the bar
    EXPECT_TRUE(Near(Rgb(pb, {420, 600}), 0x000000)); // right half empty
    EXPECT_TRUE(Near(Rgb(pb, {410, 850}), 0x0000FF));
    EXPECT_TRUE(Near(Rgb(pb, {310, 850}), 0x000000));
    EXPECT_TRUE(Near(Rgb(pb, {410, 750}), 0x000000));
    EXPECT_TRUE(Near(Rgb(pb, {600, 1085}), 0xFF0000));
    EXPECT_TRUE(Near(Rgb(pb, {612, 1000}), 0xFF0000));
    EXPECT_TRUE(Near(Rgb(pb, {680, 1000}), 0x000000));
    EXPECT_TRUE(Near(Rgb(pb, {150, 1000}), 0x00FF00));
    EXPECT_TRUE(Near(Rgb(pb, {150, 1080}), 0x000000));
    EXPECT_GT(UISystem::lastStats().drawCalls, 0);
}

// A screen size set by an earlier run does not outlive the reset: the next canvas is laid out for
// the start screen, each tick draws the frame anew, and a moved image shows at its new place.
TEST_F(UiTest, AfterAResetFramesFollowTheCanvasAtTheStartScreenSize) {
    Engine::SetScreenSize(360, 640);
    Engine::Reset();
    EXPECT_EQ(Engine::screenWidth(), 1280);
    EXPECT_EQ(Engine::screenHeight(), 720);
    UseRenderer(1280, 720);
    GameObject* canvas = MakeCanvas("Table", {1280, 720}, 0.f);
    MakeStretched("Felt", canvas)->AddComponent<Image>()->color = Color::Black();
    Image* card = Box(canvas, "Card", {200, 200}, {80, 120}, Color::Red());
    Frame();
    const PixelBuffer before = target->Read();
    EXPECT_TRUE(Near(Rgb(before, {200, 200}), 0xFF0000));
    EXPECT_TRUE(Near(Rgb(before, {900, 500}), 0x000000));

    card->rectTransform()->anchoredPosition = {900, 500};
    Frame(); // no clearing in between: the felt of this frame covers the old place
    const PixelBuffer after = target->Read();
    EXPECT_TRUE(Near(Rgb(after, {900, 500}), 0xFF0000));
    EXPECT_TRUE(Near(Rgb(after, {200, 200}), 0x000000));
    EXPECT_NE(before.pixels, after.pixels);
}

TEST_F(UiTest, MasksClipAndGroupsFade) {
    UseRenderer();
    GameObject* canvas = Canvas1();
    Image* view = Box(canvas, "View", {360, 640}, {200, 200}, Color::Black());
    view->gameObject().AddComponent<RectMask>();
    Image* wide = Box(&view->gameObject(), "Wide", {100, 100}, {600, 50}, Color::White());
    Image* faded = Box(canvas, "Faded", {100, 1100}, {100, 100}, Color::White());
    faded->gameObject().AddComponent<CanvasGroup>()->alpha = 0.25f;
    const PixelBuffer pb = Draw();
    EXPECT_TRUE(Near(Rgb(pb, {360, 640}), 0xFFFFFF));
    EXPECT_TRUE(Near(Rgb(pb, {500, 640}), 0x000000)); // cut at the mask's edge
    EXPECT_TRUE(Near(Rgb(pb, {100, 1100}), 0x404040, 8));
    (void)wide;
}

// The frame's fingerprint names its picture: the same scene gives the same value, and each kind
// of change to what is drawn gives another (undone, the first value again).
TEST_F(UiTest, TheFrameFingerprintFollowsEveryChangeToThePicture) {
    UseRenderer();
    GameObject* canvas = Canvas1();
    Image* view = Box(canvas, "View", {360, 640}, {300, 300}, Color::Black());
    view->gameObject().AddComponent<RectMask>();
    Image* card = Box(&view->gameObject(), "Card", {150, 150}, {100, 150});
    card->sprite = Frame9();
    Image* dim = Box(canvas, "Dim", {100, 1100}, {100, 100}, Color(0, 0, 0, 0.5f));
    CanvasGroup* group = dim->gameObject().AddComponent<CanvasGroup>();
    Text* label = MakeText(canvas, "Label", "광", 40, {0, -400}, {200, 60}, TextAnchor::MiddleCenter, Color::White());
    auto* cardRect = dynamic_cast<RectTransform*>(&card->transform());
    auto* viewRect = dynamic_cast<RectTransform*>(&view->transform());
    ASSERT_TRUE(cardRect && viewRect);
    Frame();
    const uint64_t first = UISystem::Prepare();
    EXPECT_EQ(UISystem::Prepare(), first) << "nothing changed";

    const std::shared_ptr<Sprite> sprite = card->sprite;
    const PixelBuffer pixels = sprite->texture->pixels();
    PixelBuffer other = pixels;
    other.at(15, 15) = 0xFFFFFFFFu;
    struct Change {
        const char* name;
        std::function<void()> apply, undo;
    };
    const Change changes[] = {
        {"a card moves", [&] { cardRect->anchoredPosition += glm::vec2(1, 0); },
         [&] { cardRect->anchoredPosition -= glm::vec2(1, 0); }},
        {"a colour", [&] { dim->color.a = 0.6f; }, [&] { dim->color.a = 0.5f; }},
        {"a group's alpha", [&] { group->alpha = 0.5f; }, [&] { group->alpha = 1.f; }},
        {"an object hidden", [&] { card->gameObject().SetActive(false); }, [&] { card->gameObject().SetActive(true); }},
        {"another sprite", [&] { card->sprite = Frame9(); }, [&] { card->sprite = sprite; }},
        {"a mask's size", [&] { viewRect->sizeDelta -= glm::vec2(10, 0); },
         [&] { viewRect->sizeDelta += glm::vec2(10, 0); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        c.apply();
        Frame();
        EXPECT_NE(UISystem::Prepare(), first);
        c.undo();
        Frame();
        EXPECT_EQ(UISystem::Prepare(), first);
    }
    {
        SCOPED_TRACE("new pixels in the same texture");
        sprite->texture->SetPixels(other);
        EXPECT_NE(UISystem::Prepare(), first);
    }
    {
        // A text set back is laid out again into new pixels: a frame drawn again, no harm.
        SCOPED_TRACE("a text");
        const uint64_t before = UISystem::Prepare();
        label->text = "피";
        Frame();
        EXPECT_NE(UISystem::Prepare(), before);
    }
}

TEST_F(UiTest, TextDrawsInItsColourWithAnOutline) {
    UseRenderer();
    GameObject* canvas = Canvas1();
    Text* t = MakeText(canvas, "Win", "승리!", 80, {0, 0}, {400, 120}, TextAnchor::MiddleCenter, Color(1, 1, 0));
    t->outlineWidth = 4;
    t->outlineColor = Color::Red();
    const PixelBuffer pb = Draw();
    int yellow = 0, red = 0;
    for (int y = 640 - 60; y < 640 + 60; ++y)
        for (int x = 160; x < 560; ++x) {
            const uint32_t c = Rgb(pb, {static_cast<float>(x), static_cast<float>(y)});
            yellow += Near(c, 0xFFFF00, 30);
            red += Near(c, 0xFF0000, 30);
        }
    EXPECT_GT(yellow, 200);
    EXPECT_GT(red, 200);
    EXPECT_TRUE(Near(Rgb(pb, {20, 20}), 0x000000));
}

class DemoGui : public Component, public IGuiHandler {
public:
    int presses = 0;
    std::string field = "hi";
    bool toggle = false;
    void OnGUI() override {
        Gui::BeginArea({10, 10, 500, 100});
        Gui::BeginHorizontal();
        Gui::Label("inputValue = ", {120});
        field = Gui::TextField(field, {200});
        Gui::EndHorizontal();
        if (Gui::Button("Press")) ++presses;
        Gui::EndArea();
        toggle = Gui::Toggle({10, 200, 200, 20}, toggle, "Random Mode");
    }
};

TEST_F(UiTest, ImmediateGuiButtonsFieldsAndToggles) {
    UseRenderer();
    auto* gui = GameObject::Create("Gui")->AddComponent<DemoGui>();
    UISystem::EnsureInstalled();
    Draw();
    // Rows: the label and field at y 10..30, the button at y 34..54 (window pixels, y down).
    auto tapWindow = [&](glm::vec2 w) {
        Input::InjectPointerMove(w);
        Input::InjectPointerButton(0, true, w);
        Input::InjectPointerButton(0, false, w);
        Draw();
    };
    tapWindow({100, 44});
    EXPECT_EQ(gui->presses, 1);
    tapWindow({200, 20}); // into the text field
    Input::InjectText("!");
    Draw();
    EXPECT_EQ(gui->field, "hi!");
    tapWindow({20, 210});
    EXPECT_TRUE(gui->toggle);
    EXPECT_FALSE(Gui::hasKeyboardFocus()); // a press outside the field took the focus away
}

// The demo board: a felt background, a header, ten cards, a popup with Korean text, a button and
// a burst of particles.
TEST_F(UiTest, HeadlessScreenshotOfADemoCanvas) {
    UseRenderer();
    GameObject* canvas = MakeCanvas("Board", {720, 1280}, 0.f);
    MakeEventSystem();
    MakeStretched("Felt", canvas)->AddComponent<Image>()->color = Color::Bytes(20, 90, 50);
    GameObject* header = MakeNode("Header", canvas);
    Stretch(*header->rectTransform());
    header->rectTransform()->anchorMin = {0, 1};
    header->rectTransform()->SetSize({720, 70});
    header->rectTransform()->pivot = {0.5f, 1};
    header->AddComponent<Image>()->color = Color::Bytes(30, 30, 30);
    MakeText(header, "Level", "LEVEL 12  점당 100냥", 30, {0, 0}, {700, 70}, TextAnchor::MiddleLeft);
    PixelBuffer face(90, 135, 0xFFF2E6C8u);
    for (int y = 0; y < 135; ++y)
        for (int x = 0; x < 90; ++x)
            if (x < 4 || y < 4 || x >= 86 || y >= 131) face.at(x, y) = 0xFF202020u;
            else if ((x - 45) * (x - 45) + (y - 50) * (y - 50) < 300) face.at(x, y) = 0xFFC0202Au;
    auto card = Sprite::FromPixels(std::move(face));
    for (int i = 0; i < 10; ++i) {
        Image* img =
            MakeImage(canvas, "Card" + std::to_string(i), card, Color::White(), {-290.f + 64.f * i, -450.f}, {90, 135});
        img->transform().SetLocalEulerAngles({0, 0, (i % 3 - 1) * 6.f});
    }
    Image* popup = MakeImage(canvas, "Popup", Frame9(), Color::White(), {0, 100}, {600, 300});
    MakeText(&popup->gameObject(), "Msg", "고 하시겠습니까?\n<color=#FFD700>7점</color> ✓", 40, {0, 20}, {560, 200});
    MakeButton(&popup->gameObject(), "Go", "고", {0, -100}, {200, 70});
    auto* fx = MakeNode("Fx", canvas, {0, 300})->AddComponent<ParticleSystem>();
    fx->bursts = {{0.f, 40}};
    Draw();
    target->Clear(Color::Black());
    Frame();

    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pelmora-ui-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "demo.png").string();
    std::string error;
    ASSERT_TRUE(SaveScreenshot(target->renderer(), file, &error)) << error;
    SDL_Surface* s = IMG_Load(file.c_str());
    ASSERT_NE(s, nullptr) << IMG_GetError();
    EXPECT_EQ(s->w, kW);
    EXPECT_EQ(s->h, kH);
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    ASSERT_NE(argb, nullptr);
    std::set<uint32_t> colours;
    size_t felt = 0;
    for (int y = 0; y < argb->h; y += 2)
        for (int x = 0; x < argb->w; x += 2) {
            const uint32_t p = static_cast<const uint32_t*>(argb->pixels)[y * argb->pitch / 4 + x] & 0xFFFFFFu;
            colours.insert(p);
            felt += p == 0x145A32u;
        }
    SDL_FreeSurface(argb);
    SDL_FreeSurface(s);
    EXPECT_GT(colours.size(), 50u); // not blank: cards, text and effects
    EXPECT_GT(felt, static_cast<size_t>(kW * kH / 4 / 4)); // the felt shows around them
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace uitest
