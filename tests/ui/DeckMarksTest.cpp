// A bak mark on a side's calculator shows while that side is in the bak: the gwang-bak while the
// opponent scores with brights and this side has none. A combination mark shows while its side
// holds the combination, beside the card that made it.
#include "tests/game/GameFixture.h"

#include "engine/ui/Build.h"
#include "ui/game/UIDeckMarks.h"
#include "ui/game/UIUserDeck.h"

namespace gametest {
namespace {

using DeckMarkTest = TableTest;

TEST_F(DeckMarkTest, BakMarkShowsWhileTheSideIsInTheBak) {
    Calculator* gwang = board.pDeck->GetCalculator(Card::TYPE::GWANG);
    ASSERT_NE(gwang, nullptr);
    engine::GameObject* holder = engine::GameObject::Create("Holder");
    auto* mark = holder->AddComponent<UIBakMark>();
    mark->m_calculator = gwang;
    mark->m_combiToCheck = RulesData::GetCombination("광박");
    mark->m_objMark = engine::GameObject::Create("Tag", &holder->transform());
    Frame();
    EXPECT_FALSE(mark->m_objMark->activeSelf());
    Give(board.eDeck, {300, 800, 1100}); // the opponent's three brights score
    EXPECT_TRUE(mark->m_objMark->activeSelf());
    Give(board.pDeck, 100); // one bright escapes it
    EXPECT_FALSE(mark->m_objMark->activeSelf());

    // A mark without a combination to check stays as it is and listens to nothing.
    auto* idle = engine::GameObject::Create("Idle")->AddComponent<UIBakMark>();
    idle->m_calculator = gwang;
    idle->m_objMark = engine::GameObject::Create("IdleTag");
    Frame();
    EXPECT_TRUE(idle->m_objMark->activeSelf());
}

TEST_F(DeckMarkTest, CombiMarkSitsBesideTheCardThatMadeTheCombination) {
    Calculator* pee = board.pDeck->GetCalculator(Card::TYPE::PEE_A);
    ASSERT_NE(pee, nullptr);
    engine::GameObject* holder = engine::GameObject::Create("Holder");
    auto* mark = holder->AddComponent<UICombiMark>();
    mark->m_calculator = pee;
    mark->m_combiToCheck = RulesData::GetCombination("피");
    mark->m_objMark = engine::GameObject::Create("Tag", &holder->transform(), true);
    Frame();
    EXPECT_FALSE(mark->m_objMark->activeSelf());
    Give(board.pDeck, 103);
    Card* last = Give(board.pDeck, 104);
    Frame(2);
    EXPECT_TRUE(mark->m_objMark->activeSelf());
    ASSERT_NE(last->rectTransform(), nullptr);
    glm::vec3 corners[4];
    last->rectTransform()->GetWorldCorners(corners);
    engine::RectTransform* rt = mark->rectTransform();
    ASSERT_NE(rt, nullptr);
    // Its left-middle pivot on the card's bottom-left corner.
    EXPECT_EQ(rt->pivot, glm::vec2(0.f, 0.5f));
    EXPECT_EQ(rt->position(), corners[0]);
}

// A deck panel's counter (go, shake, ppeok): the object for "none" at 0 or less, the object for a
// count above zero otherwise; each flag leaves its object as it is when off, and the number is
// always written.
TEST_F(DeckMarkTest, CounterShowsItsObjectForNoneAtZero) {
    struct Case {
        bool hideDisabled, hideCount;
        int count;
        bool disabled, enabled, number;
        const char* text;
    };
    const Case cases[] = {
        {true, true, 0, true, false, false, "0"},   {true, true, 3, false, true, true, "3"},
        {true, true, -1, true, false, false, "-1"}, {false, false, 0, true, false, true, "0"},
        {false, false, 2, true, true, true, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + (c.hideDisabled ? " hiding" : " keeping"));
        engine::GameObject* go = engine::GameObject::Create("Counter", true);
        auto* counter = go->AddComponent<UITextCounter>();
        counter->m_objDisabled = engine::GameObject::Create("None", &go->transform());
        counter->m_objEnabled = engine::GameObject::Create("Some", &go->transform());
        counter->m_txtCount = engine::ui::MakeText(go, "Count", "", 20, {}, {56.f, 24.f});
        counter->m_bHideDisabled = c.hideDisabled;
        counter->m_bHideCount = c.hideCount;
        counter->SetCounter(c.count);
        EXPECT_EQ(counter->m_objDisabled->activeSelf(), c.disabled);
        EXPECT_EQ(counter->m_objEnabled->activeSelf(), c.enabled);
        EXPECT_EQ(counter->m_txtCount->gameObject().activeSelf(), c.number);
        EXPECT_EQ(counter->m_txtCount->text, c.text);
    }
}

} // namespace
} // namespace gametest
