// The computer's (and auto play's) choice of the card to throw, as a table of hands and tables.
#include "GameFixture.h"

#include "game/PlayBoard.h"

namespace gametest {
namespace {

class CardChoiceTest : public TableTest {};

TEST_F(CardChoiceTest, ChoiceOfTheCardToThrow) {
    struct Case {
        const char* name;
        std::vector<int> hand;
        std::vector<std::vector<int>> piles; // table piles from the first
        int opponentGo;
        int expected; // 0: none
    };
    // Here 203 can take 204, and 104 can take 100. In the two cases with two piles the better pile
    // stands second, so a choice that stopped at the first takeable pile would fail.
    const Case cases[] = {
        {"after the opponent's go, the joker goes first", {203, 1503, 104}, {{204}}, 1, 1503},
        {"without a go, the takeable card", {203, 1503, 104}, {{204}}, 0, 203},
        {"a pile with a bright beats an earlier one with single pee", {203, 104}, {{204}, {100}}, 0, 104},
        {"a pile with a double pee beats an earlier one with single pee", {203, 1103}, {{204}, {1105}}, 0, 1103},
        {"nothing takeable: an animal of an unshaken month", {203, 801, 1202}, {{100}}, 0, 801},
        {"an empty hand gives none", {}, {{100}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one board, so hand, piles and decks are emptied before each.
        board.pHand->ClearCards();
        for (auto& s : board.spaces) s->ClearCards(true);
        board.pDeck->InitDeck();
        board.eDeck->InitDeck();
        for (size_t i = 0; i < c.piles.size(); ++i)
            for (int id : c.piles[i]) ToSpace(static_cast<int>(i), id);
        for (int id : c.hand) ToHand(board.pHand, id);
        board.eDeck->goCount().Value(c.opponentGo);
        // This has to follow the set-up: the choice below is not given the opponent's deck,
        // whereas this call is, with the go count already set.
        board.pHand->CheckCards(&board.spaces, board.eDeck, board.pDeck, drawPile, {});
        Card* chosen = PlayBoard::ChoiceThowCard(board.pHand, board.pDeck, &board.spaces);
        // A null result, as for the empty hand, is compared as 0.
        EXPECT_EQ(chosen ? chosen->ID() : 0, c.expected);
    }
}

} // namespace
} // namespace gametest
