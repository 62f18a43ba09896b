// Pointer notifications as bound events, through the toolkit's real input path: the relay, the
// button that keeps its own behaviour, the pointer sounds, the click and toggle sound hooks, the
// invisible pointer target and the drag pad's sensitivity.
#include <memory>
#include <string>
#include <vector>

#include "UiFrameworkFixture.h"
#include "engine/GameObject.h"
#include "engine/audio/Audio.h"
#include "engine/res/Resources.h"
#include "engine/ui/Build.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Event.h"
#include "engine/ui/Graphic.h"
#include "ui/framework/UIGestureMenu.h"
#include "ui/framework/UIPointerEvent.h"
#include "ui/framework/UIPointerSound.h"

using namespace Tamri;
using engine::GameObject;

namespace {

// A short silent clip.
std::shared_ptr<engine::AudioClip> Clip(const std::string& name) {
    // Appends the low n bytes of v, lowest byte first, as the RIFF format stores numbers whatever
    // the host's byte order. With n = 4 the value 1636 becomes 64 06 00 00.
    auto le = [](std::string& s, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const int frames = 800;
    std::string s = "RIFF";
    // The RIFF size counts everything after its own first eight bytes: 4 for "WAVE", 24 for the
    // format chunk, 8 for the data chunk's header, which makes 36, plus the samples. Here that is
    // 36 + 1600 = 1636.
    le(s, 36 + frames * 2, 4);
    s += "WAVEfmt ";
    // The fields depend on each other: a 16-byte chunk, PCM, one channel, 8000 frames a second,
    // 16000 bytes a second (8000 x 2), 2 bytes a frame, 16 bits a sample. With 800 frames the clip
    // lasts a tenth of a second.
    le(s, 16, 4), le(s, 1, 2), le(s, 1, 2), le(s, 8000, 4), le(s, 16000, 4), le(s, 2, 2), le(s, 16, 2);
    s += "data";
    le(s, frames * 2, 4);
    s += std::string(frames * 2, '\0');
    // The cast gives a null pointer if decoding yields anything but an audio clip. The name passed
    // here is what the tests later read back through path() and the list of played clips.
    return std::dynamic_pointer_cast<engine::AudioClip>(engine::Resources::Decode(name, s, engine::AssetKind::Audio));
}

class PointerEvents : public fwtest::FwUiTest {
protected:
    void SetUp() override {
        FwUiTest::SetUp();
        engine::Audio::SetSilent(true);
        // Empties the silent device's log, so that Played() reports only what the current test
        // causes. The silent device has to be switched on first.
        engine::Audio::silent()->ClearEvents();
        // Puts the screen's centre at (360, 640), the point the tests use for every hit. Changing
        // this size means changing those positions too.
        engine::Engine::SetScreenSize(720, 1280);
        m_canvas = engine::ui::MakeCanvas("Canvas");
        engine::ui::MakeEventSystem();
    }
    // A pointer target of 200 x 200 at the screen's centre.
    GameObject* Target(const std::string& name) {
        return &engine::ui::MakeImage(m_canvas, name, nullptr, engine::ui::Color::White(), {0.f, 0.f}, {200.f, 200.f})
                    ->gameObject();
    }
    // In, press, release, out (toolkit positions are y down; the target is centred).
    void PointerVisit() {
        // With one canvas unit to a pixel, the target covers x 260 to 460 and y 540 to 740, so the
        // first point hits it and the second misses.
        const glm::vec2 in(360.f, 640.f), out(20.f, 20.f);
        // Lets components added just before the call start up. After that each injected step gets
        // a frame of its own, so that it is handled before the next one arrives.
        Frames(1);
        engine::Input::InjectPointerMove(in);
        Frames(1);
        engine::Input::InjectPointerButton(0, true, in);
        Frames(1);
        engine::Input::InjectPointerButton(0, false, in);
        Frames(1);
        engine::Input::InjectPointerMove(out);
        Frames(1);
    }
    // Binds the four events of `c` to a log.
    template<class C> void Bind(C* c, std::vector<std::string>& log) {
        // Each call makes a separate event whose listener holds the log by reference, so the log
        // must outlive the pointer input sent to the component. The name is kept as a bare
        // pointer, which is fine for the string literals passed below.
        auto event = [&log](const char* name) {
            auto e = std::make_shared<engine::ui::Event<>>();
            e->AddListener([&log, name] { log.push_back(name); });
            return e;
        };
        c->onPointerDown(event("down"));
        c->onPointerUp(event("up"));
        c->onPointerEnter(event("enter"));
        c->onPointerExit(event("exit"));
    }
    // Returns a copy of the names in the order the clips were played, so a later ClearEvents does
    // not change a result already taken.
    static std::vector<std::string> Played() { return engine::Audio::silent()->playedClips(); }

    GameObject* m_canvas = nullptr;
};

// The order one PointerVisit produces: moving in enters, the press and release give down and up,
// and moving away exits.
const std::vector<std::string> kVisit{"enter", "down", "up", "exit"};

TEST_F(PointerEvents, RelayRaisesEachBoundEventAndIgnoresUnboundOnes) {
    auto* relay = Target("Relay")->AddComponent<UIPointerEvent>();
    PointerVisit(); // nothing bound: every notification is ignored
    std::vector<std::string> log;
    // Bound only after the first visit, so the log holds the second visit alone. The first one
    // ended outside the target, which is why the second can enter it again.
    Bind(relay, log);
    PointerVisit();
    EXPECT_EQ(log, kVisit);
}

TEST_F(PointerEvents, ButtonKeepsItsStatesAndClickBesideTheEvents) {
    GameObject* go = Target("Button");
    auto* button = go->AddComponent<UIButtonEvent>();
    button->targetGraphic = go->GetComponent<engine::ui::Image>();
    std::vector<std::string> log;
    Bind(button, log);
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    using State = engine::ui::Selectable::SelectionState;

    // The steps of PointerVisit written out, so that the button's state can be read between them.
    // After the release it is read only once the pointer has left, because a pointer resting on
    // the button means Highlighted.
    Frames(1);
    engine::Input::InjectPointerMove({360.f, 640.f});
    Frames(1);
    EXPECT_EQ(button->currentSelectionState(), State::Highlighted);
    engine::Input::InjectPointerButton(0, true, {360.f, 640.f});
    Frames(1);
    EXPECT_EQ(button->currentSelectionState(), State::Pressed);
    engine::Input::InjectPointerButton(0, false, {360.f, 640.f});
    Frames(1);
    engine::Input::InjectPointerMove({20.f, 20.f});
    Frames(1);
    EXPECT_EQ(button->currentSelectionState(), State::Normal);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(log, kVisit);
}

// Each notification relays first and then plays its own clip as a one-shot; a missing clip or a
// missing source is silent.
TEST_F(PointerEvents, PointerSoundPlaysTheClipOfEachNotification) {
    struct Case {
        const char* name;
        bool source;
        bool down, up, enter, exit;
        std::vector<std::string> played;
    };
    // The flags are listed as source, down, up, enter, exit, but the expected clips follow the
    // order of the visit. "enter only" therefore has its single true in the fourth flag.
    const Case cases[] = {
        {"all four", true, true, true, true, true, {"enter.wav", "down.wav", "up.wav", "exit.wav"}},
        {"enter only", true, false, false, true, false, {"enter.wav"}},
        {"no source", false, true, true, true, true, {}},
    };
    for (const Case& c : cases) {
        engine::Audio::silent()->ClearEvents();
        GameObject* go = Target(c.name);
        // Kept inactive while it is put together, so that the sound component wakes beside a
        // source that already has its clip and its play-on-awake flag set.
        go->SetActive(false);
        engine::AudioSource* src = c.source ? go->AddComponent<engine::AudioSource>() : nullptr;
        if (src) {
            // Set on purpose, so that the check after activation shows the sound component turning
            // it off.
            src->playOnAwake = true;
            src->clip = Clip("own.wav");
        }
        auto* sound = go->AddComponent<UIPointerSound>();
        go->SetActive(true);
        if (src) {
            EXPECT_FALSE(src->playOnAwake) << c.name;
            EXPECT_FALSE(src->isPlaying()) << c.name << ": stopped at creation, it sounds only on pointer events";
        }
        // Drops anything logged during activation; from here on only the visit can add to the
        // played clips.
        engine::Audio::silent()->ClearEvents();
        if (c.down) sound->m_audioClipOnPointerDown = Clip("down.wav");
        if (c.up) sound->m_audioClipOnPointerUp = Clip("up.wav");
        if (c.enter) sound->m_audioClipOnPointerEnter = Clip("enter.wav");
        if (c.exit) sound->m_audioClipOnPointerExit = Clip("exit.wav");
        std::vector<std::string> log;
        Bind(sound, log);
        PointerVisit();
        // The full visit is expected in every case, including the one without a source: relaying
        // does not depend on having something to play.
        EXPECT_EQ(log, kVisit) << c.name;
        EXPECT_EQ(Played(), c.played) << c.name;
        if (src) {
            // The one-shots leave the source's own clip in place instead of swapping it for
            // theirs.
            EXPECT_EQ(src->clip->path(), "own.wav") << c.name;
        }
        // Every case puts its target at the same centre, so the old one is destroyed, and a frame
        // run, before the next is made.
        engine::Destroy(go);
        Frames(1);
    }
}

TEST_F(PointerEvents, TwoQuickPressesOverlapTheirOneShots) {
    GameObject* go = Target("Pad");
    auto* src = go->AddComponent<engine::AudioSource>();
    auto* sound = go->AddComponent<UIPointerSound>();
    sound->m_audioClipOnPointerDown = Clip("down.wav");
    Frames(1);
    for (int i = 0; i < 2; ++i) {
        engine::Input::InjectPointerButton(0, true, {360.f, 640.f});
        Frames(1);
        engine::Input::InjectPointerButton(0, false, {360.f, 640.f});
        Frames(1);
    }
    // Both presses must be in the log: the second one neither waits for the first nor is dropped
    // because of it.
    EXPECT_EQ(Played(), (std::vector<std::string>{"down.wav", "down.wav"}));
    EXPECT_TRUE(src->isPlaying());
}

// The click and toggle sounds only hook themselves up: a click or press still works and plays
// nothing; the press mode adds its pointer-down entry to the object's trigger.
TEST_F(PointerEvents, ClickAndToggleSoundsHookUpAndStaySilent) {
    for (bool press : {false, true}) {
        engine::ui::Button* button =
            engine::ui::MakeButton(m_canvas, press ? "Press" : "Click", "OK", {0.f, 0.f}, {200.f, 200.f});
        int clicks = 0;
        button->onClick.AddListener([&] { ++clicks; });
        auto* sound = button->gameObject().AddComponent<UIClickSound>();
        // The mode and the clip are set before the first frame, which the checks on the trigger
        // wait for.
        sound->m_bIsPress = press;
        sound->m_audioClip = Clip("click.wav");
        Frames(1);
        if (press) {
            auto* trigger = button->gameObject().GetComponent<UIEventTrigger>();
            ASSERT_NE(trigger, nullptr);
            EXPECT_EQ(trigger->triggers.size(), 1u);
        } else {
            EXPECT_EQ(button->gameObject().GetComponent<UIEventTrigger>(), nullptr);
        }
        engine::Input::InjectTap({360.f, 640.f});
        Frames(1);
        EXPECT_EQ(clicks, 1) << press;
        engine::Destroy(&button->gameObject());
        Frames(1);
    }
    GameObject* toggleGo = Target("Toggle");
    auto* toggle = toggleGo->AddComponent<engine::ui::Toggle>();
    toggleGo->AddComponent<UIToggleSound>()->m_audioClip = Clip("toggle.wav");
    Frames(1);
    // The check compares with this value, so it holds whichever state a new toggle starts in.
    const bool before = toggle->isOn();
    engine::Input::InjectTap({360.f, 640.f});
    Frames(1);
    EXPECT_NE(toggle->isOn(), before);
    // Nothing has cleared the log since SetUp, so this covers both button modes as well as the
    // toggle.
    EXPECT_TRUE(Played().empty());
}

// The invisible target draws nothing and still takes the hits: a button under it gets none.
TEST_F(PointerEvents, InvisibleGraphicTakesHitsWithoutDrawing) {
    engine::ui::Button* below = engine::ui::MakeButton(m_canvas, "Below", "", {0.f, 0.f}, {200.f, 200.f});
    int clicks = 0;
    below->onClick.AddListener([&] { ++clicks; });
    // Made after the button under the same canvas, and larger than it, so it lies on top and
    // covers the button completely.
    GameObject* blocker = engine::ui::MakeNode("Blocker", m_canvas, {0.f, 0.f}, {300.f, 300.f});
    auto* graphic = blocker->AddComponent<UIGraphic>();
    Frames(1);
    const engine::ui::RaycastResult hit = engine::ui::UISystem::Raycast({360.f, 640.f});
    EXPECT_EQ(hit.gameObject, blocker);
    engine::ui::VertexHelper vh;
    // Called directly to look at the mesh itself: no vertices, although the raycast above has just
    // hit the object.
    graphic->OnPopulateMesh(vh);
    EXPECT_EQ(vh.currentVertCount(), 0);
    engine::Input::InjectTap({360.f, 640.f});
    Frames(1);
    EXPECT_EQ(clicks, 0);
}

TEST_F(PointerEvents, ScreenLookScalesItsInputBySensitivity) {
    auto* look = GameObject::Create("Look", true)->AddComponent<ScreenLook>();
    look->Sensitivity = {2.f, -0.5f};
    // Each axis has its own factor: 3 x 2 = 6 and 4 x -0.5 = -2. A negative factor reverses that
    // axis.
    EXPECT_EQ(look->ApplySensitivity({3.f, 4.f}), glm::vec2(6.f, -2.f));
    engine::ui::PointerEventData e;
    e.delta = {1.f, 2.f};
    // A drag of (1, 2) goes through the same factors and is stored as (2, -1). Releasing the
    // pointer sets it back to zero, so the look does not go on turning after the drag.
    look->OnDrag(e);
    EXPECT_EQ(look->lookInput(), glm::vec2(2.f, -1.f));
    look->OnPointerUp(e);
    EXPECT_EQ(look->lookInput(), glm::vec2(0.f));
}

} // namespace
