// A bak mark on a side's calculator shows while that side is in the bak: the gwang-bak while the
// opponent scores with brights and this side has none. A combination mark shows while its side
// holds the combination, beside the card that made it.
#include "tests/game/GameFixture.h"

#include "ui/game/UIDeckMarks.h"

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

} // namespace
} // namespace gametest
