// Scripted hands of the special throws: bombs (three in hand onto one, two in hand onto a pair)
// and the placeholders they leave, shakes with and without the question, and the September
// animal's type choice (the computer's under the penalties too).
#include "tests/game/HandScriptFixture.h"

namespace flowtest {
namespace {

constexpr int BOMB_CARD = Defines::Card::Number::BOMB * 100; // the placeholder's id

int Placeholders(UserHand* hand) {
    int n = 0;
    for (const auto& c : hand->cards()) n += c && c->isBombCard() ? 1 : 0;
    return n;
}

bool Holds(const std::vector<int>& ids, const std::vector<int>& wanted) {
    for (int id : wanted)
        if (!std::count(ids.begin(), ids.end(), id)) return false;
    return true;
}

struct BombCase {
    const char* name;
    Deal deal; // the computer opens by taking a pair of pee
    int chosen;
    std::vector<int> pile; // the four cards taken
    int placeholders;
};

TEST_F(HandScript, BombThrowsTheMonthTogetherAndLeavesPlaceholders) {
    const BombCase cases[] = {
        {"three in hand, one on the table",
         {{204}, {100, 102, 104}, {103, 203, 300, 401, 502, 603, 702, 803}, {1003, 1205}},
         104,
         {100, 102, 103, 104},
         2},
        {"two in hand, a pair on the table",
         {{104}, {201, 202}, {103, 203, 204, 300, 401, 502, 603, 702}, {1003, 1205}},
         202,
         {201, 202, 203, 204},
         1},
    };
    for (const BombCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        board = nullptr;
        humanMoves = enemyMoves = 0;
        humanPlays = {c.chosen};
        autoAfterScript = false;
        BeginHand(c.deal, false);
        ASSERT_TRUE(Drive([&] { return WaitsForHumanThrow(); }));
        EXPECT_EQ(InHand(board->playerHand(), c.chosen)->guideState(), Card::GUIDE_STATE::BOMB);
        ASSERT_EQ(PeeCount(board->enemyDeck()), 2);
        ASSERT_TRUE(UntilHumanMoves(1));
        UserDeck* deck = board->playerDeck();
        EXPECT_TRUE(Holds(Captured(deck), c.pile)) << ::testing::PrintToString(Captured(deck));
        // Every card of the month left the hand; a placeholder stands in for each but the chosen.
        EXPECT_EQ(Placeholders(board->playerHand()), c.placeholders);
        EXPECT_EQ(board->playerHand()->cardCount(), 9);
        EXPECT_EQ(deck->bombCount(), 1);
        EXPECT_EQ(deck->shakeTotalCount().Value(), 1);
        EXPECT_EQ(deck->scoreMultiplierShake(), 2);
        EXPECT_EQ(Pile(c.pile.front() / 100), nullptr);
        // The bomb's marker steals one pee with the pile.
        EXPECT_EQ(PeeCount(board->enemyDeck()), 1);
    }
}

// A placeholder thrown later only turns up the draw pile's top card; a bonus card turned up
// without a thrown pile goes straight to the mover and steals one pee.
TEST_F(HandScript, BombPlaceholderOnlyTurnsUpACard) {
    humanPlays = {104, BOMB_CARD};
    autoAfterScript = false;
    // The computer's 204 takes 203; then the placeholder turns up 1504 and 903.
    BeginHand({{100, 102, 104}, {204}, {103, 203, 300, 401, 502, 603, 702, 803}, {1205, 1003, 1504, 903}});
    ASSERT_TRUE(UntilEnemyMoves(1));
    ASSERT_EQ(PeeCount(board->enemyDeck()), 2);
    const int tableCards = [&] {
        int n = 0;
        for (const auto& s : board->openSpaces()) n += s ? static_cast<int>(s->cards().size()) : 0;
        return n;
    }();
    ASSERT_TRUE(UntilHumanMoves(2));
    EXPECT_EQ(Placeholders(board->playerHand()), 1);
    EXPECT_EQ(board->playerHand()->cardCount(), 8);
    const std::vector<int> took = Captured(board->playerDeck());
    EXPECT_TRUE(Holds(took, {1504}));
    EXPECT_EQ(PeeCount(board->enemyDeck()), 1);
    // 903 lies alone on the table; nothing was thrown.
    int now = 0;
    for (const auto& s : board->openSpaces()) now += s ? static_cast<int>(s->cards().size()) : 0;
    EXPECT_EQ(now, tableCards + 1);
    ASSERT_NE(Pile(9), nullptr);
    EXPECT_EQ(Pile(9)->cards().size(), 1u);
}

struct ShakeCase {
    const char* name;
    bool confirm; // "CONFIRM_SHAKE"
    bool answerYes; // the question's answer
    int questions;
    int shakes;
};

TEST_F(HandScript, ShakeIsAskedOnlyWithConfirmShake) {
    const ShakeCase cases[] = {
        {"asked, yes", true, true, 1, 1},
        {"asked, no", true, false, 1, 0},
        {"not asked", false, true, 0, 1},
    };
    for (const ShakeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        board = nullptr;
        humanMoves = enemyMoves = 0;
        Start();
        SetOption(PlayManager::confirmShake(), c.confirm);
        answerer->shake = [&](Card*) { return c.answerYes; };
        humanPlays = {1202};
        autoAfterScript = false;
        // Three December cards and no December on the table.
        BeginHand({{1200, 1201, 1202}, {}, {103, 203, 300, 401, 502, 603, 702, 803}, {904}});
        ASSERT_TRUE(Drive([&] { return WaitsForHumanThrow(); }));
        EXPECT_EQ(InHand(board->playerHand(), 1202)->guideState(), Card::GUIDE_STATE::SHAKE);
        ASSERT_TRUE(UntilHumanMoves(1));
        UserDeck* deck = board->playerDeck();
        EXPECT_EQ(answerer->counts().shakeQuestions, c.questions);
        EXPECT_EQ(answerer->counts().shakeAlerts, c.shakes);
        EXPECT_EQ(deck->shakeCount(), c.shakes);
        EXPECT_EQ(deck->IsShakedNumber(12), c.shakes == 1);
        EXPECT_EQ(deck->scoreMultiplierShake(), c.shakes ? 2 : 1);
        EXPECT_EQ(board->enemyDeck()->shakeCount(), 0);
        EXPECT_EQ(InHand(board->playerHand(), 1202), nullptr); // thrown either way
        ASSERT_NE(Pile(12), nullptr);
    }
}

struct SeptemberCase {
    const char* name;
    bool humanTakes;
    Card::TYPE chosen; // the human's answer
    Card::TYPE groupType; // the group it lands in
    int questions;
    // The computer taking the card after captures: what each side has captured before (the human
    // then plays first, a card that takes nothing), how many cards the computer is short of
    // escaping the pee penalty and the animal penalty (-1: no penalty looms), and of scoring with
    // pee and with animals (-1: it has none of them).
    std::vector<int> computerHas = {}, humanHas = {};
    int peePenaltyShort = 0, animalPenaltyShort = 1;
    int peeShort = 0, animalShort = 0;
};

// Five animals and ten pee: the human scores with both, so the computer faces both penalties.
const std::vector<int> kAnimalsAndPee = {201, 401, 501, 601, 701, 103, 104, 203, 204, 303, 304, 403, 404, 503, 504};

TEST_F(HandScript, SeptemberAnimalTakesTheChosenType) {
    const SeptemberCase cases[] = {
        {"human: animal", true, Card::TYPE::MUNG, Card::TYPE::MUNG, 1},
        {"human: double pee", true, Card::TYPE::PEE_DOUBLE, Card::TYPE::PEE_DOUBLE, 1},
        // The computer's choice at once: its pee count still misses more than its animal count.
        {"computer", false, Card::TYPE::MUNG, Card::TYPE::PEE_A, 0},
        // Both penalties one card short: the pee penalty is the one escaped.
        {"computer, both penalties as near",
         false,
         Card::TYPE::MUNG,
         Card::TYPE::PEE_A,
         0,
         {603, 604, 703, 704, 803, 804, 1003},
         kAnimalsAndPee,
         1,
         1,
         3,
         -1},
        // The animal penalty nearer: the animal.
        {"computer, the animal penalty nearer",
         false,
         Card::TYPE::MUNG,
         Card::TYPE::MUNG,
         0,
         {603, 604, 703, 704, 803},
         kAnimalsAndPee,
         3,
         1,
         5,
         -1},
        // No penalty looms and pee and animals are as near to scoring: the pee.
        {"computer, pee and animals as near",
         false,
         Card::TYPE::MUNG,
         Card::TYPE::PEE_A,
         0,
         {501, 601, 603, 604, 703, 704, 803, 804, 1003},
         {},
         -1,
         -1,
         3,
         3},
    };
    for (const SeptemberCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        board = nullptr;
        humanMoves = enemyMoves = 0;
        Start();
        answerer->cardType = [&](Card*) { return c.chosen; };
        autoAfterScript = false;
        const std::vector<int> table = {901, 203, 300, 401, 502, 603, 702, 803};
        if (c.computerHas.empty()) {
            // Whoever plays first throws 903 onto the September animal on the table; 1205 lands alone.
            humanPlays = c.humanTakes ? std::deque<int>{903} : std::deque<int>{};
            BeginHand({{903}, {}, table, {1205}}, c.humanTakes);
        } else {
            // The human's 1104 and the card it turns up land alone; then the computer throws 903.
            humanPlays = {1104};
            BeginHand({{1104}, {903}, table, {1201, 1004}}, true);
            ASSERT_TRUE(Drive([&] { return WaitsForHumanThrow(); }));
            for (int id : c.humanHas) Give(board, board->playerDeck(), id);
            for (int id : c.computerHas) Give(board, board->enemyDeck(), id);
            if (HasFatalFailure()) return;
            auto shortOf = [&](const char* penalty) {
                auto bak = std::dynamic_pointer_cast<CombiBakInfo>(board->enemyDeck()->GetCombiInfo(penalty));
                return bak ? bak->remainCount() : -1;
            };
            auto shortToScore = [&](const char* name) {
                auto count = std::dynamic_pointer_cast<CombiCountInfo>(board->enemyDeck()->GetCombiInfo(name));
                return count ? count->remainCount() : -1;
            };
            ASSERT_EQ(shortOf("피박"), c.peePenaltyShort);
            ASSERT_EQ(shortOf("멍박"), c.animalPenaltyShort);
            ASSERT_EQ(shortToScore("피"), c.peeShort);
            ASSERT_EQ(shortToScore("멍"), c.animalShort);
        }
        ASSERT_TRUE(c.humanTakes ? UntilHumanMoves(1) : UntilEnemyMoves(1));
        UserDeck* deck = c.humanTakes ? board->playerDeck() : board->enemyDeck();
        EXPECT_EQ(answerer->counts().cardTypes, c.questions);
        const CardGroup* g = deck->GetGroup(c.groupType);
        ASSERT_NE(g, nullptr);
        bool found = false;
        for (const auto& x : g->cards())
            if (x && x->number() == 9 && x->peeScore() == 2) {
                found = true;
                EXPECT_FALSE(x->isTypeSelecting());
            }
        EXPECT_TRUE(found) << ::testing::PrintToString(Captured(deck));
        if (c.humanTakes && c.chosen == Card::TYPE::MUNG) {
            EXPECT_EQ(deck->GetCardNoCount(9), 2);
        }
    }
}

} // namespace
} // namespace flowtest
