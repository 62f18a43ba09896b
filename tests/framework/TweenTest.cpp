// Transform tweens over game time, the motion formulas and the vector helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "FrameworkFixture.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "framework/TimeManager.h"
#include "framework/TransformExtension.h"
#include "framework/UtilPhysics.h"
#include "framework/Vector3Extensions.h"

using Tamri::JumpData;
using Tamri::TransformExtension;
using Tamri::UtilPhysics;

namespace {

// For interpolated values, which carry rounding errors. Where a tween must land exactly, the tests
// compare with EXPECT_EQ instead.
void ExpectVec(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Same rotation (q and -q included).
void ExpectRotation(const glm::quat& a, const glm::quat& b) { EXPECT_NEAR(std::fabs(glm::dot(a, b)), 1.f, 1e-4f); }

// Most tests step a routine by hand: Frame moves the clock and MoveNext runs the tween up to its
// next wait, returning false once it has ended. The transform pointer belongs to the object and
// must not be used after that is destroyed.
class TweenCase : public fwtest::EngineCase {
protected:
    void SetUp() override {
        EngineCase::SetUp();
        object = engine::GameObject::Create("card");
        t = &object->transform();
    }
    void TearDown() override { EngineCase::TearDown(); }
    engine::GameObject* object = nullptr;
    engine::Transform* t = nullptr;
};

// The first step only records the start and the time. After 0.25 of 0.5 s the tween is halfway, so
// (1, 2, 3) to (3, 2, -1) gives (2, 2, 1).
TEST_F(TweenCase, MoveRecordsFirstThenInterpolatesAndEndsExactly) {
    t->SetPosition({1, 2, 3});
    auto r = TransformExtension::CoMoveFor(t, glm::vec3(3, 2, -1), 0.5f);
    ASSERT_TRUE(r.MoveNext());
    ExpectVec(t->position(), {1, 2, 3});
    Frame(1, 0.25);
    ASSERT_TRUE(r.MoveNext());
    ExpectVec(t->position(), {2, 2, 1});
    // The elapsed time is now 0.55 s, past the duration. The last step sets the destination itself
    // and does not overshoot, hence the exact comparison.
    Frame(1, 0.3);
    EXPECT_FALSE(r.MoveNext());
    EXPECT_EQ(t->position(), glm::vec3(3, 2, -1));
}

// A duration of zero or less, or a speed of zero, leaves no fraction of the way to compute. Each
// kind of tween must then finish in its first step, without a frame passing.
TEST_F(TweenCase, NoDurationSetsTheEndInTheFirstStep) {
    auto* other = engine::GameObject::Create("pile");
    other->transform().SetPosition({7, 7, 0});
    auto* rect = engine::GameObject::Create("panel", true)->rectTransform();
    struct Case {
        const char* name;
        std::function<engine::Routine()> make;
        std::function<void()> check;
    };
    // The cases share one transform and run in order, so each starts where the one before ended.
    // The follow case adds its offset to the pile: (7, 7, 0) + (0, 1, 0) = (7, 8, 0). Sizing drops
    // the third component.
    const std::vector<Case> cases =
        {
            {"move", [&] { return TransformExtension::CoMoveFor(t, glm::vec3(1, 0, 0), 0.f); },
             [&] { EXPECT_EQ(t->position(), glm::vec3(1, 0, 0)); }},
            {"move to, speed 0", [&] { return TransformExtension::CoMoveTo(t, glm::vec3(0, 5, 0), 0.f); },
             [&] { EXPECT_EQ(t->position(), glm::vec3(0, 5, 0)); }},
            {"follow", [&] { return TransformExtension::CoMoveFor(t, &other->transform(), -1.f, glm::vec3(0, 1, 0)); },
             [&] { EXPECT_EQ(t->position(), glm::vec3(7, 8, 0)); }},
            {"jump", [&] { return TransformExtension::CoJumpFor(t, glm::vec3(2, 2, 2), JumpData(3.f, 0.f)); },
             [&] { EXPECT_EQ(t->position(), glm::vec3(2, 2, 2)); }},
            {"scale", [&] { return TransformExtension::CoScaleFor(t, 2.f, 0.f); },
             [&] { EXPECT_EQ(t->localScale, glm::vec3(2.f)); }},
            {"rotate", [&] { return TransformExtension::CoRotateFor(t, glm::vec3(0, 90, 0), 0.f); },
             [&] {
        ExpectRotation(t->localRotation(), engine::Transform::EulerToQuat({0, 90, 0}));
             }},
            {"size", [&] { return TransformExtension::CoSizingFor(rect, glm::vec3(40, 30, 9), -2.f); },
             [&] { EXPECT_EQ(rect->size(), glm::vec2(40, 30)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = c.make();
        EXPECT_FALSE(r.MoveNext());
        c.check();
    }
}

TEST_F(TweenCase, PausedGameTimeMakesNoProgress) {
    auto r = TransformExtension::CoScaleFor(t, glm::vec3(3.f), 1.f);
    ASSERT_TRUE(r.MoveNext());
    Tamri::TimeManager::PauseGame(true);
    // Ten frames of 0.2 s make 2 s, twice the duration, so a tween that ran on unscaled time would
    // be finished by now.
    for (int i = 0; i < 10; ++i) {
        Frame(1, 0.2);
        ASSERT_TRUE(r.MoveNext());
    }
    EXPECT_EQ(t->localScale, glm::vec3(1.f));
    Tamri::TimeManager::ResumeGame();
    Frame(1, 0.25);
    ASSERT_TRUE(r.MoveNext());
    // A quarter of the way from 1 to 3 is 1.5. The paused frames must not count towards it, nor
    // cause a jump after the resume.
    ExpectVec(t->localScale, glm::vec3(1.5f));
}

// The start angle 350 is folded to -10, while the target is taken as given. Halfway to 10 is then
// 0, and halfway to 370 is 180, a full turn. Without the fold, the way to 10 would pass through
// 180.
TEST_F(TweenCase, EulerRotationFoldsTheStartAngles) {
    struct Case {
        float to, half;
    };
    for (Case c : {Case{10.f, 0.f}, Case{370.f, 180.f}}) {
        SCOPED_TRACE(c.to);
        t->SetLocalEulerAngles({0, 350, 0});
        auto r = TransformExtension::CoRotateFor(t, glm::vec3(0, c.to, 0), 1.f);
        ASSERT_TRUE(r.MoveNext());
        Frame(1, 0.25);
        Frame(1, 0.25);
        ASSERT_TRUE(r.MoveNext());
        ExpectRotation(t->localRotation(), engine::Transform::EulerToQuat({0, c.half, 0}));
        Frame(1, 0.3);
        Frame(1, 0.3);
        EXPECT_FALSE(r.MoveNext());
        ExpectRotation(t->localRotation(), engine::Transform::EulerToQuat({0, c.to, 0}));
    }
}

// The negated quaternion is the same rotation, but a plain interpolation towards it would take the
// long way, 270 degrees backwards, and stand at -135 halfway. The tween has to arrive at 45.
TEST_F(TweenCase, QuaternionRotationTakesTheShortWay) {
    const glm::quat end = engine::Transform::EulerToQuat({0, 90, 0});
    auto r = TransformExtension::CoRotateFor(t, -end, 1.f); // the same rotation, other sign
    ASSERT_TRUE(r.MoveNext());
    Frame(1, 0.25);
    Frame(1, 0.25);
    ASSERT_TRUE(r.MoveNext());
    ExpectRotation(t->localRotation(), engine::Transform::EulerToQuat({0, 45, 0}));
}

// The destination is read again in each step, not recorded at the start. The pile moves between
// the frame and the step, so the third step, at 0.6 s of 0.5, must end on its newest place plus
// the offset: (3, 0, -1).
TEST_F(TweenCase, FollowingMoveEndsOnTheMovingDestination) {
    auto* pile = engine::GameObject::Create("pile");
    auto r = TransformExtension::CoMoveFor(t, &pile->transform(), 0.5f, glm::vec3(0, 0, -1));
    ASSERT_TRUE(r.MoveNext());
    for (int i = 0; i < 3; ++i) {
        Frame(1, 0.2);
        pile->transform().SetPosition(glm::vec3(static_cast<float>(i + 1), 0, 0));
        r.MoveNext();
    }
    EXPECT_TRUE(r.done());
    EXPECT_EQ(t->position(), glm::vec3(3, 0, -1));
}

// The throw formulas give gravity 2 and start speed (1, 0) for this jump. At 0.5 s that makes x =
// 0.5 and y = 2 x 0.5 x 0.5 / 2 = 0.25. A timed jump works in x and y and keeps the start's z of
// 5, whereas the jump without duration above takes over the z of its destination.
TEST_F(TweenCase, JumpFollowsTheThrowArc) {
    t->SetPosition({0, 0, 5});
    auto r = TransformExtension::CoJumpFor(t, glm::vec3(1, 1, 9), JumpData(0.f, 1.f));
    ASSERT_TRUE(r.MoveNext());
    Frame(1, 0.25);
    Frame(1, 0.25);
    ASSERT_TRUE(r.MoveNext());
    ExpectVec(t->position(), {0.5f, 0.25f, 5}); // gravity 2 bends the arc upwards
    Frame(1, 0.3);
    Frame(1, 0.3);
    EXPECT_FALSE(r.MoveNext());
    ExpectVec(t->position(), {1, 1, 5});
}

// Here the engine runs the routines. One tween loses the transform it moves, the other the
// transform it follows, and both must end before touching the destroyed object.
TEST_F(TweenCase, DestroyedTargetOrDestinationEndsTheTweenAtOnce) {
    auto* host = engine::GameObject::Create("host")->AddComponent<fwtest::Host>();
    auto* pile = engine::GameObject::Create("pile");
    pile->transform().SetPosition({4, 0, 0});
    auto* other = engine::GameObject::Create("other");
    auto move = host->StartRoutine(TransformExtension::CoMoveFor(t, glm::vec3(10, 0, 0), 1.f));
    auto follow = host->StartRoutine(TransformExtension::CoMoveFor(&other->transform(), &pile->transform(), 1.f));
    Frame(1, 0.25);
    ASSERT_TRUE(move.running());
    ASSERT_TRUE(follow.running());
    engine::Destroy(object);
    engine::Destroy(pile);
    Frame(); // the destruction completes at the end of this frame
    Frame();
    EXPECT_FALSE(move.running());
    EXPECT_FALSE(follow.running());
    const glm::vec3 left = other->transform().position();
    Frame(1, 0.25);
    // The surviving object stays where the tween left it; it is neither sent to the last known
    // destination nor moved further.
    EXPECT_EQ(other->transform().position(), left);
}

TEST_F(TweenCase, SetChildLayerSetsEveryDescendantButTheSource) {
    object->layer = 1;
    // Without children the call does nothing, and the source keeps its own layer.
    TransformExtension::SetChildLayer(t, 5);
    EXPECT_EQ(object->layer, 1);
    auto* a = engine::GameObject::Create("a", t);
    // A grandchild, to show that the call goes down the whole tree and not just one level.
    auto* b = engine::GameObject::Create("b", &a->transform());
    auto* c = engine::GameObject::Create("c", t);
    TransformExtension::SetChildLayer(t, 5);
    EXPECT_EQ(object->layer, 1);
    EXPECT_EQ(a->layer, 5);
    EXPECT_EQ(b->layer, 5);
    EXPECT_EQ(c->layer, 5);
}

// The accelerated formulas rest on distance = speed x time + acceleration x time² / 2. From rest,
// 4 units in 2 s need an acceleration of 2. Division by zero gives infinity, which callers have to
// expect.
TEST(UtilPhysicsTest, Formulas) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(UtilPhysics::GetSpeed(0.f, 5.f), inf);
    EXPECT_EQ(UtilPhysics::GetTime(5.f, 0.f), inf);
    EXPECT_FLOAT_EQ(UtilPhysics::GetAccel(0.f, 2.f, 4.f), 2.f);
    EXPECT_FLOAT_EQ(UtilPhysics::GetAccelSpeed(2.f, 1.f, 4.f), 1.f);
    EXPECT_FLOAT_EQ(UtilPhysics::GetAccelDistance(2.f, 1.f, 1.f), 4.f);
    EXPECT_FLOAT_EQ(UtilPhysics::GetDistance(2.f, 3.f), 6.f);
    float gravity = 0.f;
    // Gravity is an output here, filled in together with the returned speed. Both go into
    // GetThrowPosition below, which lands on the target after 1 s: x = 1, y = 2 / 2 = 1.
    const glm::vec2 speed = UtilPhysics::GetThrowSpeed(JumpData(0.f, 1.f), glm::vec2(1, 1), gravity);
    EXPECT_FLOAT_EQ(gravity, 2.f);
    EXPECT_EQ(speed, glm::vec2(1, 0));
    EXPECT_EQ(UtilPhysics::GetThrowPosition(1.f, gravity, speed), glm::vec2(1, 1));
    EXPECT_EQ(UtilPhysics::GetThrowSpeed(0.f, 2.f, glm::vec2(1, 1), gravity).x, inf);
}

TEST(Vector3ExtensionsTest, SettersAddersAndFolding) {
    using namespace Tamri::Vector3Extensions;
    const glm::vec3 v(1, 2, 3);
    EXPECT_EQ(NewSetZ(v, 0), glm::vec3(1, 2, 0));
    EXPECT_EQ(NewAddX(v, 1), glm::vec3(2, 2, 3));
    // Angles fold to the range that starts at -180: 350 becomes -10 and 190 becomes -170, while
    // -180 itself stays.
    EXPECT_EQ(MakeMinAngle(glm::vec3(350, -180, 190)), glm::vec3(-10, -180, -170));
}

} // namespace
