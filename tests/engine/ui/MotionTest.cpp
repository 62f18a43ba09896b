// Animation controllers, tweens and particle systems.
#include <cmath>

#include "UiFixture.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Particles.h"
#include "engine/ui/Tween.h"

using namespace engine;
using namespace engine::ui;

namespace uitest {
namespace {

class Host : public Component {};

std::shared_ptr<AnimationClip> Slide(float from, float to, float seconds) {
    auto c = std::make_shared<AnimationClip>();
    c->tracks.push_back({"", AnimProperty::AnchoredPositionY, AnimationCurve::Linear(0, from, seconds, to)});
    return c;
}

TEST_F(UiTest, BoolParameterSlidesTheHeaderInAndOut) {
    GameObject* canvas = Canvas1();
    GameObject* header = MakeNode("Header", canvas);
    auto* anim = header->AddComponent<Animator>();
    anim->SetController(AnimatorController::BoolSwitch("Show", Slide(100, 0, 0.5f), Slide(0, 100, 0.5f), true));
    const int show = Animator::StringToHash("Show");
    Frame();
    EXPECT_EQ(anim->currentStateName(), "On");
    Frame(40);
    EXPECT_FLOAT_EQ(header->rectTransform()->anchoredPosition.value().y, 0.f); // shown, holding the last pose
    anim->SetBool(show, false);
    Frame(15); // a quarter second in
    EXPECT_EQ(anim->currentStateName(), "Off");
    EXPECT_NEAR(header->rectTransform()->anchoredPosition.value().y, 50.f, 4.f);
    Frame(30);
    EXPECT_FLOAT_EQ(header->rectTransform()->anchoredPosition.value().y, 100.f);
    EXPECT_TRUE(anim->isFinished());
    anim->SetBool("Show", true);
    Frame();
    EXPECT_EQ(anim->currentStateName(), "On");
}

// A card's turn: a y rotation with an event at the end that disables the controller, as the
// card's finish step does; enabling it again starts over from the default state.
TEST_F(UiTest, TurningClipCallsItsEndOnceAndRestartsWhenEnabled) {
    GameObject* canvas = Canvas1();
    Image* card = Box(canvas, "Card", {360, 640}, {90, 135});
    auto* anim = card->gameObject().AddComponent<Animator>();
    auto open = std::make_shared<AnimationClip>();
    open->tracks.push_back({"", AnimProperty::LocalEulerY, AnimationCurve::Linear(0, 180, 0.3f, 0)});
    int finished = 0;
    open->events.push_back({0.3f, [&finished](Animator& a) {
                                ++finished;
                                a.SetEnabled(false);
                            }});
    auto ctl = std::make_shared<AnimatorController>();
    ctl->AddParameter("isOpen", AnimatorParameter::Type::Bool);
    ctl->AddState("Idle", nullptr).AddState("Open", open);
    ctl->defaultState = "Idle";
    ctl->AddTransition({"Idle", "Open", {{"isOpen", AnimatorCondition::Mode::If}}});
    anim->SetController(ctl);
    anim->speed = 2.f; // the turning speed factor
    anim->SetBool("isOpen", true);
    Frame(4); // 4 frames at double speed: 0.133 s of the clip
    const Rect mid = WorldBounds(*card->rectTransform());
    EXPECT_LT(mid.width, 89.f);
    EXPECT_EQ(finished, 0);
    Frame(20);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(anim->enabled());
    EXPECT_NEAR(WorldBounds(*card->rectTransform()).width, 90.f, 1e-2f);
    anim->SetEnabled(true); // isOpen is still true: the turn plays again from the start
    Frame();
    EXPECT_EQ(anim->currentStateName(), "Open");
    Frame(20);
    EXPECT_EQ(finished, 2);
}

TEST_F(UiTest, TriggerIsUsedUpAndExitTimeWaitsForTheClip) {
    GameObject* canvas = Canvas1();
    GameObject* badge = MakeNode("Badge", canvas);
    auto* anim = badge->AddComponent<Animator>();
    auto ctl = std::make_shared<AnimatorController>();
    ctl->AddParameter("Pop", AnimatorParameter::Type::Trigger);
    ctl->AddState("Idle", nullptr).AddState("Pop", Slide(0, 10, 0.5f)).AddState("Done", nullptr);
    ctl->defaultState = "Idle";
    ctl->AddTransition({"Idle", "Pop", {{"Pop", AnimatorCondition::Mode::If}}});
    ctl->AddTransition({"Pop", "Done", {}, true, 1.f});
    anim->SetController(ctl);
    anim->SetTrigger("Pop");
    Frame();
    EXPECT_EQ(anim->currentStateName(), "Pop");
    EXPECT_FALSE(anim->GetBool(Animator::StringToHash("Pop")));
    Frame(20);
    EXPECT_EQ(anim->currentStateName(), "Pop");
    Frame(15);
    EXPECT_EQ(anim->currentStateName(), "Done");
}

TEST_F(UiTest, TweensEndExactlyAndStopWithTheirTarget) {
    GameObject* canvas = Canvas1();
    auto* host = canvas->AddComponent<Host>();
    GameObject* card = MakeNode("Card", canvas);
    auto* group = card->AddComponent<CanvasGroup>();
    Frame();
    RoutineHandle h = host->StartRoutine(TweenAnchoredPosition(card, {300, 0}, 0.5f, Ease::OutCubic));
    EXPECT_EQ(card->rectTransform()->anchoredPosition, glm::vec2(0, 0)); // the first step is the start
    Frame(15);
    EXPECT_GT(card->rectTransform()->anchoredPosition.value().x, 150.f); // ease out: past half at half time
    Frame(20);
    EXPECT_EQ(card->rectTransform()->anchoredPosition, glm::vec2(300, 0));
    EXPECT_FALSE(h.running());

    host->StartRoutine(TweenAlpha(group, 0.f, 0.f));
    EXPECT_EQ(group->alpha, 0.f); // no duration: at once

    RoutineHandle g = host->StartRoutine(TweenLocalScale(card, glm::vec3(2.f), 1.f));
    Frame(2);
    Destroy(card);
    Frame(2);
    EXPECT_FALSE(g.running());
    EXPECT_FLOAT_EQ(EaseValue(Ease::OutBack, 1.f), 1.f);
    EXPECT_FLOAT_EQ(EaseValue(Ease::InOutSine, 0.f), 0.f);
}

TEST_F(UiTest, ParticleBurstLivesItsLifetime) {
    GameObject* canvas = Canvas1();
    GameObject* fx = MakeNode("Fx", canvas);
    auto* ps = fx->AddComponent<ParticleSystem>();
    ps->duration = 0.5f; // emits for half a second (one burst at its start)
    ps->bursts = {{0.f, 24}};
    ps->startLifetime = {0.5f, 0.5f};
    ps->gravity = {0, -400};
    Frame();
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 24);
    EXPECT_FALSE(UISystem::Raycast({360, 640}).valid()); // effects take no hits
    Frame(20);
    EXPECT_TRUE(ps->IsAlive());
    Frame(15);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->IsAlive());

    // A looping child system keeps the parent alive until it is stopped and cleared.
    GameObject* sparkle = MakeNode("Sparkle", fx);
    auto* child = sparkle->AddComponent<ParticleSystem>();
    child->looping = true;
    child->duration = 0.25f;
    child->bursts = {{0.f, 5}};
    Frame(31); // half a second: two more cycles began
    EXPECT_GE(child->particleCount(), 10);
    EXPECT_TRUE(ps->IsAlive(true));
    EXPECT_FALSE(ps->IsAlive(false));
    ps->Stop(true, ParticleSystem::StopBehavior::StopEmittingAndClear);
    EXPECT_FALSE(ps->IsAlive(true));

    // Double simulation speed ages particles twice as fast.
    ps->simulationSpeed = 2.f;
    ps->Play(false);
    Frame(16);
    EXPECT_EQ(ps->particleCount(), 0);
}

} // namespace
} // namespace uitest
