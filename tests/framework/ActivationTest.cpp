// Switching objects on and off safely, and the pause held by an object shown with it.
#include <gtest/gtest.h>

#include <vector>

#include "FrameworkFixture.h"
#include "engine/GameObject.h"
#include "engine/ui/Text.h"
#include "framework/GameObjectExtensions.h"
#include "framework/TimeManager.h"

using Tamri::ComponentExtensions;
using Tamri::GameObjectExtensions;
using Tamri::MonoBehaviourExtensions;
using Tamri::TimeManager;

namespace {

class ActivationCase : public fwtest::EngineCase {
protected:
    void SetUp() override { EngineCase::SetUp(); }
    void TearDown() override { EngineCase::TearDown(); }
    std::vector<engine::GameObject*> Three() {
        return {engine::GameObject::Create("a"), engine::GameObject::Create("b"), engine::GameObject::Create("c")};
    }
    // Returns the flags in the order of the objects, so one comparison covers the whole group and
    // shows which elements are on.
    static std::vector<bool> Active(const std::vector<engine::GameObject*>& gos) {
        std::vector<bool> out;
        for (auto* g : gos) out.push_back(g->activeSelf());
        return out;
    }
};

// A scoped enum does not convert to an integer by itself, so passing one checks that
// SetActiveIndex accepts enum values directly. THIRD has the value 2 and selects the last of three
// objects.
enum class Tab { FIRST, SECOND, THIRD };

TEST_F(ActivationCase, SetActiveIndexShowsOnlyThatElement) {
    auto gos = Three();
    GameObjectExtensions::SetActiveIndex(gos, 1);
    EXPECT_EQ(Active(gos), (std::vector<bool>{false, true, false}));
    GameObjectExtensions::SetActiveIndex(gos, Tab::THIRD);
    EXPECT_EQ(Active(gos), (std::vector<bool>{false, false, true}));
    // An index past the end matches no element, so everything is switched off; it is neither
    // clamped to the last element nor ignored.
    GameObjectExtensions::SetActiveIndex(gos, 5);
    EXPECT_EQ(Active(gos), (std::vector<bool>{false, false, false}));

    // Missing elements and missing sequences are skipped.
    std::vector<engine::Ref<engine::GameObject>> refs{gos[0], nullptr, gos[2]};
    // Destruction takes effect during the frame, which leaves refs with one live object, one null
    // and one dead reference. The raw pointer gos[2] must not be used after that. gos[0] was
    // switched off by the index 5 call, so finding it on proves that the loop ran.
    engine::Destroy(gos[2]);
    Frame();
    GameObjectExtensions::SetActiveAll(refs, true);
    EXPECT_TRUE(gos[0]->activeSelf());
    // The casts give the null a concrete type, from which the compiler can choose the function to
    // call.
    GameObjectExtensions::SetActiveAll(static_cast<std::vector<engine::GameObject*>*>(nullptr), true);
    GameObjectExtensions::SafeSetActive(static_cast<engine::GameObject*>(nullptr), true);
    ComponentExtensions::SafeSetActive(static_cast<engine::Component*>(nullptr), true);
}

TEST_F(ActivationCase, SetTextAllSkipsDestroyedLabels) {
    std::vector<engine::Ref<engine::ui::Text>> labels;
    for (int i = 0; i < 3; ++i)
        labels.push_back(engine::GameObject::Create("t", true)->AddComponent<engine::ui::Text>());
    // The middle label is the one removed, so the text on the last label shows that the loop goes
    // on past a dead reference.
    engine::Destroy(&labels[1]->gameObject());
    Frame();
    GameObjectExtensions::SetTextAll(labels, "슈퍼 베팅");
    EXPECT_EQ(labels[0]->text, "슈퍼 베팅");
    EXPECT_FALSE(labels[1]);
    EXPECT_EQ(labels[2]->text, "슈퍼 베팅");
}

TEST_F(ActivationCase, SetActiveWithPauseHoldsOnePausePerShownObject) {
    auto* panel = engine::GameObject::Create("records");
    panel->SetActive(false);
    GameObjectExtensions::SetActiveWithPause(panel, true);
    // Showing twice must not stack: the count stays at 1, so the single hide below brings it to 0
    // and time runs again.
    GameObjectExtensions::SetActiveWithPause(panel, true);
    EXPECT_EQ(TimeManager::pauseCount(), 1);
    GameObjectExtensions::SetActiveWithPause(panel, false);
    EXPECT_EQ(TimeManager::pauseCount(), 0);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.f);

    // Hiding an object that never took a pause gives back none of someone else's.
    TimeManager::PauseHandler popup;
    popup.Pause();
    auto* shown = engine::GameObject::Create("shown");
    // Neither object holds a pause here: shown was never shown through this call, and panel
    // already gave its pause back. The count of 1 belongs to popup alone.
    GameObjectExtensions::SetActiveWithPause(shown, false);
    GameObjectExtensions::SetActiveWithPause(panel, false);
    EXPECT_EQ(TimeManager::pauseCount(), 1);
}

TEST_F(ActivationCase, PanelDestroyedWhileShownGivesThePauseBack) {
    auto* panel = engine::GameObject::Create("records");
    panel->SetActive(false);
    GameObjectExtensions::SetActiveWithPause(panel, true);
    ASSERT_TRUE(TimeManager::isGamePaused());
    // The panel is never hidden through SetActiveWithPause, so its destruction alone has to
    // release the pause; otherwise the game would stay stopped with nobody left to resume it.
    engine::Destroy(panel);
    Frame();
    EXPECT_FALSE(TimeManager::isGamePaused());
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.f);
}

TEST_F(ActivationCase, SafeDestroyChildrenDetachesAtOnceAndDestroysLater) {
    auto* parent = engine::GameObject::Create("list")->AddComponent<fwtest::Host>();
    std::vector<engine::Ref<engine::GameObject>> children;
    for (int i = 0; i < 3; ++i) children.push_back(engine::GameObject::Create("row", &parent->transform()));
    MonoBehaviourExtensions::SafeDestroyChildren(parent);
    EXPECT_EQ(parent->transform().childCount(), 0);
    // Until the frame runs, the children are detached but still alive, so references taken earlier
    // in the same frame remain usable.
    for (auto& c : children) EXPECT_TRUE(c);
    Frame();
    for (auto& c : children) EXPECT_FALSE(c);
    MonoBehaviourExtensions::SafeDestroyChildren(nullptr);
}

} // namespace
