// Cameras: the camera's projection, the follow and first-person rigs, and the billboard.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "actors/CameraBase.h"
#include "actors/MonoBillboard.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "framework/EngineManager.h"
#include "framework/StaticReset.h"

using namespace Tamri;

namespace {

// A subject that the test places and points at another subject.
struct Subject : engine::Component, ISubjectTPS, ISubjectFPS {
    // Null stands for a subject without a target.
    ISubjectTPS* target = nullptr;
    glm::vec3 focus{0.f};
    // The qualified call reaches the component's own transform. Without the qualifier this
    // override would call itself without end.
    engine::Transform& transform() const override { return engine::Component::transform(); }
    ISubjectTPS* targetSubject() const override { return target; }
    // Kept apart from the transform, so a test can tell which of the two a rig reads: the follow
    // rig uses the transform, the first-person rig this point.
    glm::vec3 posCameraFocus() const override { return focus; }
};

// Empty on purpose: it only gives GetCameraComponent a type to look for.
struct Marker : engine::Component {};

// Starts each test with a known screen size and the game running. A test builds its objects, lets
// frames pass and reads the transforms, since the rigs and the billboard do their work in the
// frame.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tamri::ResetAll();
        // The expected pixels depend on this size: the centre is (640, 360) and the aspect 16 to
        // 9.
        engine::Engine::SetScreenSize(1280, 720);
        // The flag is static. Left on by another test, it would keep both rigs from moving.
        EngineManager::isGamePaused = false;
    }
    void TearDown() override {
        EngineManager::isGamePaused = false;
        Tamri::ResetAll();
    }
    static void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) engine::Engine::Tick(1.0 / 60.0);
    }
    static Subject* MakeSubject(const std::string& name, glm::vec3 pos) {
        auto* go = engine::GameObject::Create(name);
        go->transform().SetPosition(pos);
        return go->AddComponent<Subject>();
    }
    // The tolerance is absolute and applies to each component, so large pixel values need a wider
    // one than the default.
    static void ExpectNear(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
        EXPECT_NEAR(a.x, b.x, eps);
        EXPECT_NEAR(a.y, b.y, eps);
        EXPECT_NEAR(a.z, b.z, eps);
    }
};

TEST_F(CameraTest, ProjectionMapsTheViewOntoScreenPixels) {
    auto* go = engine::GameObject::Create("cam");
    auto* cam = go->AddComponent<Camera>();
    cam->fieldOfView = 90.f; // the top edge of the view leaves the axis at 45 degrees
    // From here the points below lie 10 ahead along +z. At 45 degrees the view reaches 10 up at
    // that depth, so y = 12 lands on the top edge. Pixel y grows upwards, and the third component
    // is the depth.
    go->transform().SetPosition({1.f, 2.f, 3.f});

    ExpectNear(cam->WorldToScreenPoint({1.f, 2.f, 13.f}), {640.f, 360.f, 10.f}); // straight ahead: centre
    ExpectNear(cam->WorldToScreenPoint({1.f, 12.f, 13.f}), {640.f, 720.f, 10.f}); // top edge
    // Half the width at depth 10 is the half height times the aspect, about 17.78.
    const float right = 10.f * 1280.f / 720.f; // right edge at this aspect
    ExpectNear(cam->WorldToScreenPoint({1.f + right, 2.f, 13.f}), {1280.f, 360.f, 10.f}, 1e-3f);
    // A point 10 behind the camera gets a negative depth, and that sign is how a caller can tell.
    EXPECT_LT(cam->WorldToScreenPoint({1.f, 2.f, -7.f}).z, 0.f); // behind
    // This point is in the camera's own plane, at depth 0, where a plain division by the depth
    // would give infinity or NaN.
    const glm::vec3 onPlane = cam->WorldToScreenPoint({2.f, 2.f, 3.f});
    EXPECT_TRUE(std::isfinite(onPlane.x) && std::isfinite(onPlane.y));

    // Turned to look along +x: a point on +x is now straight ahead.
    go->transform().SetEulerAngles({0.f, 90.f, 0.f});
    ExpectNear(cam->WorldToScreenPoint({6.f, 2.f, 3.f}), {640.f, 360.f, 5.f}, 1e-3f);
}

TEST_F(CameraTest, MainCameraIsTheEnabledTaggedOne) {
    auto* plain = engine::GameObject::Create("plain")->AddComponent<Camera>();
    // An enabled camera without the tag does not count.
    EXPECT_EQ(Camera::main(), nullptr);
    auto* tagged = engine::GameObject::Create("main");
    tagged->tag = Camera::MAIN_CAMERA_TAG;
    auto* cam = tagged->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), cam);
    // The tag stays on the object; being inactive is enough to take the camera out.
    tagged->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    // The tag arrives after the camera was added, so main() has to go by the tag as it is now and
    // not as it was when the component came in.
    plain->gameObject().tag = Camera::MAIN_CAMERA_TAG;
    EXPECT_EQ(Camera::main(), plain);
}

TEST_F(CameraTest, RigFindsItsCameraBelowItAndItsComponents) {
    auto* rig = engine::GameObject::Create("rig");
    // The camera sits on a child, so the rig's own transform and its cameraTransform() are two
    // different objects.
    auto* child = engine::GameObject::Create("lens", &rig->transform());
    auto* cam = child->AddComponent<Camera>();
    auto* marker = child->AddComponent<Marker>();
    auto* follow = rig->AddComponent<CameraFollow>();
    EXPECT_EQ(follow->Camera(), cam);
    EXPECT_EQ(follow->cameraTransform(), &child->transform());
    EXPECT_EQ(follow->GetCameraComponent<Marker>(), marker);

    // With no camera below the rig both queries answer null; the component lookup must not go
    // through a missing camera.
    auto* bare = engine::GameObject::Create("bare")->AddComponent<CameraFPS>();
    EXPECT_EQ(bare->Camera(), nullptr);
    EXPECT_EQ(bare->GetCameraComponent<Marker>(), nullptr);
}

// The rig stands at the subject, moved towards the target by half their distance but no more than
// the limit, plus the offset. The two are 10 apart, so half is 5: a limit of 3 gives 3 and a limit
// of 6 gives 5. A limit of zero or less gives no pull.
TEST_F(CameraTest, FollowCameraIsDrawnTowardsTheTargetUpToItsLimit) {
    struct Case {
        float limit;
        bool withTarget;
        glm::vec3 expected;
    };
    const glm::vec3 offset{0.f, 5.f, -2.f};
    const Case cases[] = {
        {3.f, true, glm::vec3(3.f, 0.f, 0.f)}, // cut to the limit
        {6.f, true, glm::vec3(5.f, 0.f, 0.f)}, // the midpoint is within the limit
        {0.f, true, glm::vec3(0.f, 0.f, 0.f)}, // pull off
        {-1.f, true, glm::vec3(0.f, 0.f, 0.f)}, {3.f, false, glm::vec3(0.f, 0.f, 0.f)}, // no target
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit << " target " << c.withTarget);
        // Each case builds its own subject, target and rig, so those of the case before are
        // dropped first.
        engine::Engine::Reset();
        Subject* subject = MakeSubject("subject", {0.f, 0.f, 0.f});
        Subject* target = MakeSubject("target", {10.f, 0.f, 0.f});
        // The target object exists in every case; only the link to it makes the difference.
        if (c.withTarget) subject->target = target;
        auto* follow = engine::GameObject::Create("rig")->AddComponent<CameraFollow>();
        follow->m_cameraSubject = subject;
        follow->m_offsetPosition = offset;
        follow->m_fTargetSubjectOffset = c.limit;
        Frames();
        ExpectNear(follow->transform().position(), c.expected + offset);
    }
}

TEST_F(CameraTest, FollowCameraTracksAMovingSubjectAndNeverTurns) {
    Subject* subject = MakeSubject("subject", {1.f, 0.f, 1.f});
    auto* go = engine::GameObject::Create("rig");
    go->transform().SetEulerAngles({30.f, 0.f, 0.f});
    // Taken before the rig component is added, so any turn that the component causes would show in
    // the comparison.
    const glm::quat rest = go->transform().rotation();
    auto* follow = go->AddComponent<CameraFollow>();
    Frames();
    EXPECT_EQ(follow->transform().position(), glm::vec3(0.f)); // no subject yet: stays
    follow->m_cameraSubject = subject;
    Frames();
    // One frame is enough to reach the subject: the rig takes the position over and does not ease
    // towards it.
    ExpectNear(follow->transform().position(), {1.f, 0.f, 1.f});
    subject->transform().SetPosition({4.f, 0.f, -2.f});
    Frames();
    ExpectNear(follow->transform().position(), {4.f, 0.f, -2.f});
    ExpectNear(glm::eulerAngles(go->transform().rotation()), glm::eulerAngles(rest));
    // The test leaves m_cameraSubject as it is, so the rig itself has to notice that the subject
    // is gone and keep its last position.
    engine::Destroy(&subject->gameObject()); // a destroyed subject counts as none
    Frames(2);
    ExpectNear(follow->transform().position(), {4.f, 0.f, -2.f});
}

TEST_F(CameraTest, FirstPersonCameraSitsAtTheFocusPointPlusOffset) {
    Subject* subject = MakeSubject("subject", {0.f, 0.f, 0.f});
    // The focus differs from the subject's transform, which stays at the origin. A rig that read
    // the transform would end at (0, 0.1, 0) instead of (2, 1.8, 3).
    subject->focus = {2.f, 1.7f, 3.f};
    auto* fps = engine::GameObject::Create("rig")->AddComponent<CameraFPS>();
    fps->m_offsetPosition = {0.f, 0.1f, 0.f};
    Frames();
    EXPECT_EQ(fps->transform().position(), glm::vec3(0.f)); // no subject: stays
    fps->SetSubject(subject);
    Frames();
    ExpectNear(fps->transform().position(), {2.f, 1.8f, 3.f});
}

TEST_F(CameraTest, BothRigsStandStillWhileTheGameIsPaused) {
    Subject* subject = MakeSubject("subject", {1.f, 0.f, 0.f});
    subject->focus = {1.f, 2.f, 0.f};
    auto* follow = engine::GameObject::Create("follow")->AddComponent<CameraFollow>();
    follow->m_cameraSubject = subject;
    auto* fps = engine::GameObject::Create("fps")->AddComponent<CameraFPS>();
    fps->SetSubject(subject);
    // One frame brings both rigs to their subject, so the pause has a position to hold.
    Frames();
    subject->transform().SetPosition({7.f, 0.f, 0.f});
    // Transform and focus both move, because each rig reads a different one of them.
    subject->focus = {7.f, 2.f, 0.f};
    EngineManager::isGamePaused = true;
    Frames(3);
    ExpectNear(follow->transform().position(), {1.f, 0.f, 0.f});
    ExpectNear(fps->transform().position(), {1.f, 2.f, 0.f});
    EngineManager::isGamePaused = false;
    // The first frame after the pause goes straight to the new place, with no trace of the frames
    // that were held back.
    Frames();
    ExpectNear(follow->transform().position(), {7.f, 0.f, 0.f});
    ExpectNear(fps->transform().position(), {7.f, 2.f, 0.f});
}

TEST_F(CameraTest, GetAxisMapsEveryValueAndFallsBackToUp) {
    using A = MonoBillboard::Axis;
    // The two casts make values that no enumerator has; they must give up, as the named axes
    // cannot cover them.
    const std::pair<A, glm::vec3> cases[] = {
        {A::up, {0, 1, 0}},      {A::down, {0, -1, 0}}, {A::left, {-1, 0, 0}},          {A::right, {1, 0, 0}},
        {A::forward, {0, 0, 1}}, {A::back, {0, 0, -1}}, {static_cast<A>(6), {0, 1, 0}}, {static_cast<A>(-1), {0, 1, 0}},
    };
    for (const auto& [axis, v] : cases) EXPECT_EQ(MonoBillboard::GetAxis(axis), v) << static_cast<int>(axis);
}

TEST_F(CameraTest, BillboardFacesTheCameraWithTheChosenUpAxis) {
    auto* camGo = engine::GameObject::Create("cam");
    camGo->tag = Camera::MAIN_CAMERA_TAG;
    camGo->AddComponent<Camera>();
    camGo->transform().SetEulerAngles({0.f, 90.f, 0.f}); // looks along +x
    const glm::quat q = camGo->transform().rotation();

    auto* go = engine::GameObject::Create("sign");
    go->transform().SetPosition({5.f, 0.f, 0.f});
    auto* board = go->AddComponent<MonoBillboard>(); // the main camera by default
    Frames();
    const glm::quat r = go->transform().rotation();
    // The sign looks back against the camera's view: the camera looks along +x, so the sign's
    // forward is -x.
    ExpectNear(r * glm::vec3(0, 0, 1), {-1.f, 0.f, 0.f}); // forward towards the camera's side
    ExpectNear(r * glm::vec3(0, 1, 0), {0.f, 1.f, 0.f});

    board->reverseFace = true; // forward along the view
    // With the camera turned by 90 degrees, its right is -z, so the sign's up leaves the vertical
    // and lies flat.
    board->axis = MonoBillboard::Axis::right; // up: the camera's right
    Frames();
    const glm::quat r2 = go->transform().rotation();
    ExpectNear(r2 * glm::vec3(0, 0, 1), q * glm::vec3(0, 0, 1));
    ExpectNear(r2 * glm::vec3(0, 1, 0), q * glm::vec3(1, 0, 0));

    // Without a camera the object keeps its rotation.
    engine::Destroy(camGo);
    Frames();
    // glm takes w first, so this is no rotation at all. It differs from what the billboard set
    // before, so finding it unchanged shows that the component wrote nothing.
    go->transform().SetRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
    Frames();
    EXPECT_EQ(go->transform().rotation(), glm::quat(1.f, 0.f, 0.f, 0.f));
}

} // namespace
