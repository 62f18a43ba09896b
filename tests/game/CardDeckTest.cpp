// The draw pile: what each build holds, where the advantage builds put the bonus cards, the pops.
#include "GameFixture.h"

#include <algorithm>
#include <map>
#include <set>

#include "framework/EnumerableExtensions.h"

namespace gametest {

// The tests read the pile through Order and check where the bonus cards lie, with positions
// counted from the top.
class CardDeckTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        deck = engine::GameObject::Create("Deck")->AddComponent<CardDeck>();
        RulesData::SetupCardDeck(*deck);
    }
    // Takes effect with the next build; a pile already built keeps its cards, so call it before
    // shuffling.
    void SetBonus(int n) {
        board.bonusCards = n;
        UseBoard();
    }
    // Card IDs from the first card popped (position 0) to the last.
    std::vector<int> Order() const {
        std::vector<int> ids;
        const CardList& s = deck->stack();
        // The end of the stack is the top of the pile, so walking it backwards gives the order of
        // the pops.
        for (auto it = s.rbegin(); it != s.rend(); ++it) ids.push_back((*it)->ID());
        return ids;
    }
    // Bonus cards are the IDs from 1500 to 1599: 1503 / 100 = 15, while 1200 / 100 = 12. The
    // positions are not checked against the size, so the order must reach beyond the highest one
    // asked for.
    static int BonusAt(const std::vector<int>& order, std::initializer_list<int> positions) {
        int n = 0;
        for (int p : positions)
            if (order[static_cast<size_t>(p)] / 100 == 15) ++n;
        return n;
    }
    CardDeck* deck = nullptr;
};

// Cards are dealt in fives by turns: positions 0 to 4 and 10 to 14 go to the side that is first, 5
// to 9 and 15 to 19 to the other.
static const std::initializer_list<int> kFirstDeal = {0, 1, 2, 3, 4, 10, 11, 12, 13, 14};
static const std::initializer_list<int> kSecondDeal = {5, 6, 7, 8, 9, 15, 16, 17, 18, 19};
static const std::initializer_list<int> kTable = {20, 21, 22, 23, 24, 25, 26, 27, 28};

TEST_F(CardDeckTest, EveryBuildHoldsEachCardOnce) {
    // Options outside the range are covered too: 5 gives the three templates there are, and -1
    // gives none.
    const struct {
        int option;
        std::vector<int> bonus;
    } cases[] = {{0, {}}, {2, {1503, 1504}}, {3, {1503, 1504, 1505}}, {5, {1503, 1504, 1505}}, {-1, {}}};
    std::set<int> all48;
    for (const auto& c : RulesData::cardPrefabs()) all48.insert(c->ID());
    ASSERT_EQ(all48.size(), 48u) << "48 distinct identities";
    for (const auto& c : cases) {
        SetBonus(c.option);
        std::set<int> expected = all48;
        expected.insert(c.bonus.begin(), c.bonus.end());
        // The builds follow each other on the same deck without clearing it, so each also shows
        // that a rebuild drops the old pile.
        for (int build = 0; build < 4; ++build) {
            if (build == 0) deck->Shuffle();
            if (build == 1) deck->ShufflePlayerAdvantage(true, 1.f);
            if (build == 2) deck->ShufflePlayerAdvantage(false, 0.5f);
            if (build == 3) deck->ShuffleEnemyDisadvantage(true);
            const std::vector<int> order = Order();
            // Size and set are both needed: the set alone would hide a duplicate, the size alone a
            // wrong card. With three bonus cards both come to 51.
            ASSERT_EQ(order.size(), expected.size()) << "option " << c.option << " build " << build;
            EXPECT_EQ(std::set<int>(order.begin(), order.end()), expected)
                << "option " << c.option << " build " << build;
            EXPECT_EQ(CardDeck::totalCardCount(), static_cast<int>(expected.size()));
            EXPECT_EQ(deck->remainCardCount(), static_cast<int>(expected.size()));
        }
    }
    deck->ClearCards();
    EXPECT_EQ(CardDeck::totalCardCount(), 0);
    EXPECT_EQ(deck->remainCardCount(), 0);
    EXPECT_EQ(deck->PopCard(), nullptr);
    EXPECT_EQ(deck->PeekCard(), nullptr);
}

TEST_F(CardDeckTest, TheFirstBonusTemplatesInEditorOrder) {
    SetBonus(1);
    auto bonus = deck->bonusCardPrefabs();
    ASSERT_TRUE(bonus.has_value());
    ASSERT_EQ(bonus->size(), 1u);
    EXPECT_EQ((*bonus)[0]->ID(), 1503);
    SetBonus(0);
    // Without bonus cards there is no list at all, rather than an empty one, so callers must test
    // the optional before reading it.
    EXPECT_FALSE(deck->bonusCardPrefabs().has_value());
}

TEST_F(CardDeckTest, PlayerAdvantagePlacesBonusCardsInTheHumansDeal) {
    SetBonus(3);
    // The places are drawn at random, so the rule is checked over many seeds; the seed in the
    // message tells which one failed.
    for (int seed = 1; seed <= 60; ++seed) {
        engine::Random::Seed(static_cast<uint64_t>(seed));
        // Full grade, human first: a = 3, c = 2; 2 or 3 in the first deal, the rest on the table.
        deck->ShufflePlayerAdvantage(true, 1.f);
        std::vector<int> order = Order();
        const int inDeal = BonusAt(order, kFirstDeal);
        EXPECT_GE(inDeal, 2) << seed;
        EXPECT_EQ(inDeal + BonusAt(order, kTable), 3) << seed;
        // Computer first: random(3..3) = every bonus card in the second deal (the human's).
        deck->ShufflePlayerAdvantage(false, 1.f);
        order = Order();
        EXPECT_EQ(BonusAt(order, kSecondDeal), 3) << seed;
        // Grade 0 or -1: c = 0, each insertion draws 0..3; nothing is lost.
        deck->ShufflePlayerAdvantage(true, -1.f);
        order = Order();
        EXPECT_EQ(std::count_if(order.begin(), order.end(), [](int id) { return id / 100 == 15; }), 3);
        Frame(); // the cleared piles' cards are destroyed at the frame's end
    }
    // With no bonus cards to place, the advantage build still has to give the plain 48.
    SetBonus(0);
    deck->ShufflePlayerAdvantage(true, 1.f);
    EXPECT_EQ(deck->remainCardCount(), 48);
}

// The flag tells whether the human is first. If so, the computer holds the second deal, otherwise
// the first, and no bonus card may lie there.
TEST_F(CardDeckTest, EnemyDisadvantageKeepsBonusCardsOutOfTheComputersDeal) {
    SetBonus(3);
    for (int seed = 1; seed <= 60; ++seed) {
        engine::Random::Seed(static_cast<uint64_t>(seed));
        deck->ShuffleEnemyDisadvantage(true);
        EXPECT_EQ(BonusAt(Order(), kSecondDeal), 0) << seed;
        deck->ShuffleEnemyDisadvantage(false);
        EXPECT_EQ(BonusAt(Order(), kFirstDeal), 0) << seed;
        Frame();
    }
}

TEST_F(CardDeckTest, ShuffleRepeatsWithTheSeed) {
    SetBonus(3);
    engine::Random::Seed(7);
    deck->Shuffle();
    const std::vector<int> first = Order();
    engine::Random::Seed(7);
    deck->Shuffle();
    EXPECT_EQ(Order(), first);
    // Not seeded again, so this build goes on with the random sequence and must come out
    // differently.
    deck->Shuffle();
    EXPECT_NE(Order(), first);
}

// The deck's plain shuffle is the framework's Shuffle of the templates and the bonus cards in
// play, drawn from the game's random source: the same seed gives the framework's order.
TEST_F(CardDeckTest, ShuffleIsTheFrameworkShuffle) {
    for (int bonus : {0, 3}) {
        SetBonus(bonus);
        // A shuffle's result depends on the order of its input, so this list must be put together
        // as the deck does it: templates first, then the bonus cards.
        std::vector<const Card*> items;
        for (const auto& c : deck->m_lstCardPrefabs) items.push_back(c.get());
        for (int i = 0; i < bonus; ++i) items.push_back(deck->m_lstBonusCardPrefabs[static_cast<size_t>(i)].get());
        for (uint64_t seed : {1u, 2u, 99u}) {
            engine::Random::Seed(seed);
            std::vector<int> expected;
            for (const Card* c : Tamri::EnumerableExtensions::Shuffle(items)) expected.push_back(c->ID());
            // The last card of the shuffled order lies on top and is popped first.
            std::reverse(expected.begin(), expected.end());
            // The framework's shuffle has used up random numbers, so the seed is set again to give
            // the deck the same sequence.
            engine::Random::Seed(seed);
            deck->Shuffle();
            EXPECT_EQ(Order(), expected) << bonus << " bonus cards, seed " << seed;
        }
    }
}

TEST_F(CardDeckTest, FixedOrderAndSearchingPops) {
    SetBonus(0);
    // The null entry leaves its position open: any card may come there except one that the
    // sequence names for another position, such as 1503.
    std::vector<const Card*> sequence = {RulesData::GetPrefab(1200), nullptr, RulesData::GetPrefab(1503)};
    deck->Shuffle(sequence);
    std::vector<int> order = Order();
    // The bonus option is 0, yet 48 + 3 = 51 cards lie in the pile.
    EXPECT_EQ(order.size(), 51u) << "the fixed order takes every bonus template";
    EXPECT_EQ(order[0], 1200);
    EXPECT_NE(order[1], 1503);
    EXPECT_EQ(order[2], 1503);

    // A searching pop takes the first card of that ID from the top and keeps the rest in order.
    std::vector<int> before = Order();
    Card* found = deck->PopCard(RulesData::GetPrefab(before[3]));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->ID(), before[3]);
    before.erase(before.begin() + 3);
    EXPECT_EQ(Order(), before);
    EXPECT_EQ(deck->PopCard(RulesData::GetPrefab(before[0])) != nullptr, true);
    before.erase(before.begin());
    // The two cards now on top are excluded, so the pop has to pass over them and take the third.
    CardList exceptions{CardRef(RulesData::GetPrefab(before[0])), CardRef(RulesData::GetPrefab(before[1]))};
    Card* other = deck->PopCard(&exceptions);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->ID(), before[2]);
    std::vector<int> left = Order();
    // This card was popped above and each ID occurs once, so the search finds nothing and must
    // leave the pile untouched.
    Card* none = deck->PopCard(RulesData::GetPrefab(found->ID()));
    EXPECT_EQ(none, nullptr) << "no such card: nothing taken";
    EXPECT_EQ(Order(), left);
    // Three of the 51 cards were popped; the failed search does not count.
    EXPECT_EQ(deck->remainCardCount(), 48);
}

// The reveal is kept in two places, a flag shared by the deck class and one on the top card. A pop
// or a rebuild ends the first, but the popped card stays revealed.
TEST_F(CardDeckTest, SeeThroughTopCard) {
    deck->Shuffle();
    Card* top = deck->PeekCard();
    deck->SeeThrough(true);
    EXPECT_TRUE(CardDeck::isSeeThroughDeckCard.value());
    EXPECT_TRUE(top->isSeeThrough());
    EXPECT_EQ(deck->PopCard(), top);
    EXPECT_FALSE(CardDeck::isSeeThroughDeckCard.value()) << "popping the top card ends the reveal";
    EXPECT_TRUE(top->isSeeThrough()) << "the card itself keeps its flag";
    deck->ClearCards();
    // With an empty pile there is no card to reveal, but the deck's own flag is still set.
    deck->SeeThrough(true);
    EXPECT_TRUE(CardDeck::isSeeThroughDeckCard.value());
    deck->Shuffle();
    EXPECT_FALSE(CardDeck::isSeeThroughDeckCard.value()) << "a rebuild clears it";

    Card* bomb = deck->CreateBombCard();
    ASSERT_NE(bomb, nullptr);
    EXPECT_TRUE(bomb->isBombCard());
    EXPECT_EQ(bomb->number(), 20);
    // Without its template no bomb card can be made, and the caller gets null.
    deck->m_prefabBombCard = nullptr;
    EXPECT_EQ(deck->CreateBombCard(), nullptr);
}

} // namespace gametest
