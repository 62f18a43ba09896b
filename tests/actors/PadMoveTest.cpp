// The on-screen stick and the move behaviour's timed tweens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/MoveBehaviour.h"
#include "actors/VirtualPad.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/ui/Build.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "framework/StaticReset.h"

using namespace Tamri;

namespace {

// Drives a touch pad and a tweening component through real engine frames and checks what they
// report. The first fixture builds a canvas, a touch area and a stick; its tests inject pointer
// events in window coordinates, tick the engine, then read the pad's input and the stick's offset.
// The second fixture adds a mover and a log that callbacks write to, so that the order in which
// tweens end can be compared. The engine is reset before and after a test, and nothing moves on
// between calls to Frames.
class PadMoveTest : public ::testing::Test {
protected:
    // Must agree with the size given to SetScreenSize below, because the canvas and the y flip in
    // ToWindow are both computed from these.
    static constexpr float kW = 1280.f, kH = 720.f;
    void SetUp() override {
        Tamri::ResetAll();
        engine::Engine::SetScreenSize(1280, 720);
    }
    void TearDown() override { engine::Engine::Reset(); }
    static void Frames(int n = 1, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) engine::Engine::Tick(dt);
    }
    // Screen points count y upwards from the bottom, injected pointer events count it downwards
    // from the top: screen (200, 100) becomes window (200, 620).
    static glm::vec2 ToWindow(glm::vec2 screen) { return {screen.x, kH - screen.y}; }

    // A 200 x 100 touch area with its lower-left corner at (100, 50) on a screen-sized canvas,
    // an image on the pad's object and a stick image inside it.
    void MakePad(bool withImage = true, glm::vec2 size = {200.f, 100.f}) {
        engine::GameObject* canvas = engine::ui::MakeCanvas("canvas", {kW, kH});
        engine::ui::MakeEventSystem();
        area = engine::GameObject::Create("area", &canvas->transform(), true);
        auto* rt = area->rectTransform();
        // With anchors and pivot all at zero, anchoredPosition places the lower-left corner, so
        // the default area spans x 100 to 300 and y 50 to 150, with its centre at (200, 100).
        rt->anchorMin = rt->anchorMax = glm::vec2(0.f);
        rt->pivot = glm::vec2(0.f);
        rt->anchoredPosition = {100.f, 50.f};
        rt->sizeDelta = size;
        if (withImage) area->AddComponent<engine::ui::Image>();
        stick = engine::GameObject::Create("stick", &area->transform(), true);
        stick->rectTransform()->sizeDelta = {40.f, 40.f};
        // The stick lies over the area, so it must not be a raycast target, or it would take the
        // presses meant for the pad.
        stick->AddComponent<engine::ui::Image>()->raycastTarget = false;
        pad = area->AddComponent<VirtualPad>();
        pad->m_tranStick = stick;
        Frames();
    }
    glm::vec2 StickPosition() const { return stick->rectTransform()->anchoredPosition; }

    engine::GameObject* area = nullptr;
    engine::GameObject* stick = nullptr;
    VirtualPad* pad = nullptr;
};

// Compares by component with a tolerance, for values that come out of a division, a normalisation
// or a rotation; exact targets are compared with EXPECT_EQ instead.
void ExpectNear(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// The input is the offset from the centre divided by half the area's size, and is normalised when
// longer than 1. Screen (250, 100) gives 50 / 100 = 0.5; the upper-right corner gives (1, 1), of
// length 1.414, which becomes (0.707, 0.707).
TEST_F(PadMoveTest, PressAndDragBecomeAnInputWithinTheUnitCircle) {
    MakePad();
    EXPECT_EQ(pad->touchAreaSize(), glm::vec2(200.f, 100.f)); // the image's rectangle on the pad's object
    struct Case {
        glm::vec2 screen;
        glm::vec2 input;
    };
    const float h = 0.70710678f;
    const Case cases[] = {
        {{200.f, 100.f}, {0.f, 0.f}}, // the area's centre
        {{250.f, 100.f}, {0.5f, 0.f}}, // within the circle: as mapped
        {{200.f, 125.f}, {0.f, 0.5f}}, {{300.f, 150.f}, {h, h}}, // upper-right corner: normalised
        {{100.f, 50.f}, {-h, -h}}, // lower-left corner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "," << c.screen.y);
        engine::Input::InjectPointerMove(ToWindow(c.screen));
        engine::Input::InjectPointerButton(0, true, ToWindow(c.screen));
        Frames();
        ExpectNear(pad->input(), {c.input.x, c.input.y, 0.f});
        // The stick travels at most a third of the area's size along each axis: an input of 0.5 in
        // x puts it at 200 / 3 * 0.5 = 33.3.
        EXPECT_NEAR(StickPosition().x, 200.f / 3.f * c.input.x, 1e-3f);
        EXPECT_NEAR(StickPosition().y, 100.f / 3.f * c.input.y, 1e-3f);
        // The release ends the case at zero, so the next press starts from a pad at rest.
        engine::Input::InjectPointerButton(0, false, ToWindow(c.screen));
        Frames();
        EXPECT_EQ(pad->input(), glm::vec3(0.f)); // release: back to zero
        EXPECT_EQ(StickPosition(), glm::vec2(0.f));
    }
}

// The press has to land inside the area; after that the drag belongs to the pad wherever the
// pointer goes. At x = 900 the raw value is 700 / 100 = 7, which is cut to length 1.
TEST_F(PadMoveTest, DragKeepsFollowingThePointerOutsideTheArea) {
    MakePad();
    engine::Input::InjectPointerMove(ToWindow({200.f, 100.f}));
    engine::Input::InjectPointerButton(0, true, ToWindow({200.f, 100.f}));
    Frames();
    engine::Input::InjectPointerMove(ToWindow({250.f, 100.f})); // past the drag threshold
    Frames();
    ExpectNear(pad->input(), {0.5f, 0.f, 0.f});
    engine::Input::InjectPointerMove(ToWindow({900.f, 100.f})); // far outside: full tilt
    Frames();
    ExpectNear(pad->input(), {1.f, 0.f, 0.f});
    EXPECT_NEAR(StickPosition().x, 200.f / 3.f, 1e-3f);
    engine::Input::InjectPointerButton(0, false, ToWindow({900.f, 100.f}));
    Frames();
    EXPECT_EQ(pad->input(), glm::vec3(0.f));
}

TEST_F(PadMoveTest, PadWithoutAUsableAreaIgnoresThePointer) {
    // An area of no extent would divide by zero; the press changes nothing.
    MakePad(true, {0.f, 100.f});
    // The handler is called directly, so the result does not depend on whether the event system
    // would hit an area without width.
    engine::ui::PointerEventData e;
    e.position = {100.f, 100.f};
    pad->OnPointerDown(e);
    EXPECT_EQ(pad->input(), glm::vec3(0.f));
    EXPECT_EQ(StickPosition(), glm::vec2(0.f));

    // No touch area and no image to take one from.
    engine::Engine::Reset();
    auto* bare = engine::GameObject::Create("bare", true)->AddComponent<VirtualPad>();
    Frames();
    bare->OnPointerDown(e);
    bare->OnDrag(e);
    EXPECT_EQ(bare->input(), glm::vec3(0.f));
    // SetInput applies the same limit without any pointer: (3, 4) has length 5 and becomes (0.6,
    // 0.8).
    bare->SetInput({3.f, 4.f}); // no stick: only the input
    ExpectNear(bare->input(), {0.6f, 0.8f, 0.f});
}

// ----- move behaviour

class MoveTest : public PadMoveTest {
protected:
    // The base set-up has to come first, since it resets the engine's state before the mover is
    // created in it.
    void SetUp() override {
        PadMoveTest::SetUp();
        go = engine::GameObject::Create("mover");
        mover = go->AddComponent<MoveBehaviour>();
    }
    // Makes a callback that appends its label to the log, so the log shows which tweens reported
    // an end, and in which order. It captures the fixture, which outlives the engine reset in
    // TearDown.
    EventEx::On<> Note(const std::string& what) {
        return [this, what] { log.push_back(what); };
    }
    engine::GameObject* go = nullptr;
    MoveBehaviour* mover = nullptr;
    std::vector<std::string> log;
};

TEST_F(MoveTest, MoveRunsOverGameTimeAndReportsItsEnd) {
    mover->MoveFor(glm::vec3(10.f, 0.f, 0.f), 1.f, Note("moved"));
    EXPECT_TRUE(mover->isMoving());
    // Two steps of 0.25 s are half of the one-second move, so x is halfway at 5.
    Frames(2, 0.25);
    EXPECT_NEAR(go->transform().position().x, 5.f, 1e-3f);
    // Now 1.25 s have passed, more than the duration. The exact comparison shows that the move
    // ends on its target and does not overshoot.
    Frames(3, 0.25);
    EXPECT_EQ(go->transform().position(), glm::vec3(10.f, 0.f, 0.f));
    EXPECT_FALSE(mover->isMoving());
    EXPECT_EQ(log, (std::vector<std::string>{"moved"}));

    // No frame runs between this call and the checks, so position and callback must both be done
    // before MoveFor returns.
    mover->MoveFor(glm::vec3(1.f, 2.f, 3.f), 0.f, Note("at once")); // no duration: there at once
    EXPECT_EQ(go->transform().position(), glm::vec3(1.f, 2.f, 3.f));
    EXPECT_FALSE(mover->isMoving());
    EXPECT_EQ(log.back(), "at once");
}

TEST_F(MoveTest, ANewMoveReportsTheReplacedOneFirstAndStopReportsNone) {
    mover->MoveFor(glm::vec3(10.f, 0.f, 0.f), 1.f, Note("first"));
    Frames(1, 0.25);
    // Starting the second move ends the first one's tween, and its callback runs inside this call:
    // the log is checked before another frame.
    mover->MoveFor(glm::vec3(0.f, 10.f, 0.f), 1.f, Note("second"));
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    EXPECT_TRUE(mover->isMoving());
    mover->StopMove();
    EXPECT_FALSE(mover->isMoving());
    // Two seconds, twice the duration, so a move that was still running would have ended and
    // logged "second".
    Frames(8, 0.25);
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    EXPECT_LT(go->transform().position().y, 10.f); // stopped where it was

    mover->ScaleFor(2.f, 1.f, Note("scaled"));
    mover->StopScale();
    mover->RotateFor(glm::vec3(0.f, 90.f, 0.f), 1.f, Note("turned"));
    mover->StopRotate();
    Frames(8, 0.25);
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
}

// With steps of 0.25 s the scale ends in frame 2, the rotation in frame 3 and the move in frame 4;
// the fifth is to spare. The log therefore follows the ends and not the order of the calls.
TEST_F(MoveTest, MoveScaleAndRotationRunTogether) {
    mover->MoveFor(glm::vec3(4.f, 0.f, 0.f), 1.f, Note("move"));
    mover->ScaleFor(3.f, 0.5f, Note("scale"));
    mover->RotateFor(glm::vec3(0.f, 90.f, 0.f), 0.75f, Note("rotate"));
    EXPECT_TRUE(mover->isMoving());
    Frames(5, 0.25);
    EXPECT_EQ(go->transform().position(), glm::vec3(4.f, 0.f, 0.f));
    EXPECT_EQ(go->transform().localScale, glm::vec3(3.f));
    // A quarter turn about y takes the forward axis +z to +x.
    ExpectNear(go->transform().rotation() * glm::vec3(0, 0, 1), {1.f, 0.f, 0.f});
    EXPECT_EQ(log, (std::vector<std::string>{"scale", "rotate", "move"}));

    // The quaternion is a target and not an added turn: from 90 degrees the mover goes to 180,
    // where +z points to -z. Adding 180 would have given 270 and -x.
    mover->RotateFor(glm::angleAxis(glm::radians(180.f), glm::vec3(0, 1, 0)), 0.5f, Note("quat"));
    Frames(3, 0.25);
    ExpectNear(go->transform().rotation() * glm::vec3(0, 0, 1), {0.f, 0.f, -1.f});
    EXPECT_EQ(log.back(), "quat");
}

// The destination is read again while the move runs. The target jumps from x = 2 to x = 8 at half
// time, and the mover ends at the new place plus the offset, (8, 1, 0).
TEST_F(MoveTest, MoveToAnotherObjectFollowsItsCurrentPlacePlusOffset) {
    auto* target = engine::GameObject::Create("target");
    target->transform().SetPosition({2.f, 0.f, 0.f});
    mover->MoveFor(&target->transform(), glm::vec3(0.f, 1.f, 0.f), 1.f, Note("arrived"));
    Frames(2, 0.25);
    target->transform().SetPosition({8.f, 0.f, 0.f}); // it moves on meanwhile
    Frames(3, 0.25);
    EXPECT_EQ(go->transform().position(), glm::vec3(8.f, 1.f, 0.f));
    EXPECT_EQ(log, (std::vector<std::string>{"arrived"}));

    // Without an offset the mover ends on the target itself, so y goes back from 1 to 0.
    mover->MoveFor(&target->transform(), 0.5f);
    Frames(3, 0.25);
    EXPECT_EQ(go->transform().position(), glm::vec3(8.f, 0.f, 0.f));

    // The cast selects the overload that takes a Transform. A null one starts no move and leaves
    // the position alone.
    mover->MoveFor(static_cast<engine::Transform*>(nullptr), 1.f, Note("none")); // no destination: ends
    EXPECT_FALSE(mover->isMoving());
    EXPECT_EQ(go->transform().position(), glm::vec3(8.f, 0.f, 0.f));
}

} // namespace
