// Child makers, toggles, the delayed animation start and the start-up copies of templates.
#include "ContentFixture.h"

#include "data/ChildMaker.h"
#include "engine/Engine.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/ui/Animator.h"

using namespace contenttest;
using engine::GameObject;
using Tamri::ChildMaker;

namespace {

// An empty component used as a handle: the tests create and look up children by this type and
// compare the pointers they get back.
struct Mark : engine::Component {};

// Each tick passes a sixtieth of a second, so 60 frames make one second of unscaled time.
void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Tick(1.0 / 60.0);
}

// A template whose copies carry a Mark and sit at (5, 0, 0).
std::shared_ptr<engine::Prefab> Template(const char* name, int* made = nullptr) {
    engine::Prefab::Placement at;
    at.position = {5.f, 0.f, 0.f};
    return std::make_shared<engine::Prefab>(
        name,
        [name, made] {
        // Counts copies made, not templates built; the pointer is captured as it is, so the
        // caller's counter must outlive the template.
        if (made) ++*made;
        auto* go = GameObject::Create(name);
        go->AddComponent<Mark>();
        return go;
        },
        at);
}

} // namespace

TEST_F(ContentCase, ChildMakerMakesFindsAndClearsItsChildren) {
    GameObject* row = GameObject::Create("Row");
    EXPECT_EQ(ChildMaker::CreateChildMaker(row, nullptr), nullptr);
    EXPECT_EQ(row->GetComponent<ChildMaker>(), nullptr) << "no template: no component";
    EXPECT_EQ(ChildMaker::CreateChildMaker(nullptr, Template("card")), nullptr);

    ChildMaker* maker = ChildMaker::CreateChildMaker(row, Template("card"));
    ASSERT_NE(maker, nullptr);
    // Moved before any child exists, so the two placements can be told apart: local x stays 5,
    // while world x is 100 + 5 = 105.
    row->transform().SetLocalPosition({100.f, 0.f, 0.f});
    std::vector<Mark*> made;
    for (int i = 0; i < 3; ++i) made.push_back(maker->CreateChild<Mark>());
    ASSERT_EQ(maker->childCount(), 3);
    EXPECT_EQ(maker->GetChild<Mark>(2), made[2]);
    EXPECT_EQ(made[0]->transform().localPosition(), glm::vec3(5.f, 0.f, 0.f)) << "the template's local placement";
    EXPECT_EQ(made[0]->transform().position(), glm::vec3(105.f, 0.f, 0.f));
    EXPECT_EQ(maker->GetChild<Mark>(-1), nullptr);
    EXPECT_EQ(maker->GetChild<Mark>(3), nullptr);
    // An empty template passed explicitly gives null; the maker's own "card" template does not
    // step in for it.
    EXPECT_EQ(maker->CreateChild<Mark>(std::shared_ptr<engine::Prefab>()), nullptr);

    maker->ClearChildren();
    EXPECT_EQ(maker->childCount(), 0) << "at once, before the engine ends the objects";
    // The objects themselves end during a tick. Every copy bears its template's name, so the
    // search by name would find any that was left.
    Frames(1);
    EXPECT_FALSE(GameObject::Find("card"));

    maker->BackupPosition();
    row->transform().SetLocalPosition({0.f, -40.f, 0.f});
    maker->RestorePosition();
    EXPECT_EQ(row->transform().localPosition(), glm::vec3(100.f, 0.f, 0.f));
}

TEST_F(ContentCase, ObjectToggleShowsOneOfTwoAndSkipsAMissingOne) {
    GameObject* on = GameObject::Create("On");
    GameObject* off = GameObject::Create("Off");
    Tamri::ObjectToggle pair{on, off};
    pair.SetToggle(false);
    EXPECT_FALSE(on->activeSelf());
    EXPECT_TRUE(off->activeSelf());
    // The object is inactive from the step before, so finding it active afterwards proves that the
    // toggle switched it on.
    Tamri::ObjectToggle half{on, nullptr};
    half.SetToggle(true);
    EXPECT_TRUE(on->activeSelf());
}

// The animation is held off at start and switched on after the delay; a delay on game time
// waits while the game is paused, one on real time does not.
TEST_F(ContentCase, RandomAniPlayerSwitchesTheAnimationOnAfterItsDelay) {
    struct Case {
        float delay;
        bool unscaled, paused;
        int minFrames, maxFrames; // frames after the start until it is on; -1: still off after a second
    };
    // Half a second at 60 frames a second is 30 frames, and 29 to 31 allows one frame either way.
    // With the time scale at 0 a game-time delay never runs out, hence -1.
    for (const Case& c : {Case{0.f, false, false, 1, 1}, Case{0.5f, false, false, 29, 31},
                          Case{0.5f, false, true, -1, -1}, Case{0.5f, true, true, 29, 31}}) {
        GameObject* go = GameObject::Create("Ani");
        auto* animator = go->AddComponent<engine::ui::Animator>();
        auto* player = go->AddComponent<Tamri::RandomAniPlayer>();
        // Equal bounds leave the random delay a single possible value, which makes the frame count
        // predictable.
        player->m_delayMin = player->m_delayMax = c.delay;
        player->m_unscaledTime = c.unscaled;
        engine::Time::SetTimeScale(c.paused ? 0.f : 1.f);
        Frames(1); // start: switched off
        EXPECT_FALSE(animator->enabled()) << c.delay << c.unscaled << c.paused;
        int frames = 0;
        // The limit of 60 frames ends the loop for the paused case, whose animation stays off.
        while (!animator->enabled() && frames < 60) {
            Frames(1);
            ++frames;
        }
        // Still off becomes -1, so bounds of -1 and -1 accept that outcome alone.
        const int until = animator->enabled() ? frames : -1;
        EXPECT_GE(until, c.minFrames) << c.delay << c.unscaled << c.paused;
        EXPECT_LE(until, c.maxFrames) << c.delay << c.unscaled << c.paused;
        // The time scale is shared by the whole engine and would otherwise stay at 0 after a
        // paused case.
        engine::Time::SetTimeScale(1.f);
        engine::Destroy(go);
        Frames(1);
    }
}

TEST_F(ContentCase, InstantiaterCopiesOneListAtCreationAndTheOtherAtStart) {
    int awakes = 0, starts = 0;
    GameObject* holder = GameObject::Create("Holder");
    // Inactive while the component is added, so both lists can be filled before activation
    // triggers the first copies.
    holder->SetActive(false);
    auto* inst = holder->AddComponent<Tamri::GameObjectInstantiater>();
    // The gap sits between two templates to show that skipping it does not stop the one after it.
    inst->m_objAwakes = {Template("awake", &awakes), nullptr, Template("awake", &awakes)};
    inst->m_objStarts = {Template("start", &starts)};
    holder->SetActive(true); // created now
    EXPECT_EQ(awakes, 2) << "the missing template is skipped";
    EXPECT_EQ(starts, 0);
    Frames(1);
    EXPECT_EQ(starts, 1);
    // Two copies from activation plus one from the start make three, and the start's copy comes
    // last, at index 2.
    ASSERT_EQ(holder->transform().childCount(), 3);
    EXPECT_EQ(holder->transform().GetChild(2)->gameObject().name(), "start");
    EXPECT_EQ(holder->transform().GetChild(0)->localPosition(), glm::vec3(5.f, 0.f, 0.f));
    Frames(3);
    EXPECT_EQ(awakes + starts, 3) << "once each";
}
