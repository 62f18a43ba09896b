// A bak mark on a side's calculator shows while that side is in the bak: the gwang-bak while the
// opponent scores with brights and this side has none.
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
    Give(board.eDeck, {300, 800, 1100});   // the opponent's three brights score
    EXPECT_TRUE(mark->m_objMark->activeSelf());
    Give(board.pDeck, 100);                // one bright escapes it
    EXPECT_FALSE(mark->m_objMark->activeSelf());

    // A mark without a combination to check stays as it is and listens to nothing.
    auto* idle = engine::GameObject::Create("Idle")->AddComponent<UIBakMark>();
    idle->m_calculator = gwang;
    idle->m_objMark = engine::GameObject::Create("IdleTag");
    Frame();
    EXPECT_TRUE(idle->m_objMark->activeSelf());
}

} // namespace
} // namespace gametest
