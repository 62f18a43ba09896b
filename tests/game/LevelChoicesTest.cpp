// What the player's level decides at the start of a hand and in the computer's turn: how the
// draw pile is shuffled, and whether the computer throws its first takeable card or uses the
// full card choice.
#include "tests/game/HandScriptFixture.h"

#include <tuple>

namespace flowtest {
namespace {

// The pile's card ids from the first popped.
std::vector<int> Order(const CardDeck& deck) {
    std::vector<int> ids;
    const CardList& s = deck.stack();
    for (auto it = s.rbegin(); it != s.rend(); ++it) ids.push_back((*it)->ID());
    return ids;
}

// With the default keys (advantage up to level 10, fair shuffles rising to 70 % at level 50),
// each level gives the advantage shuffle of its grade, or a draw between a fair shuffle and the
// grade -1 build. Which one ran is told by replaying each candidate from the same seed.
TEST_F(FlowTest, TheShuffleIsChosenByTheLevel) {
    Start();
    PlayBoard::shuffleOverride = nullptr;
    CardDeck* deck = board->cardDeck();
    ASSERT_NE(deck, nullptr);
    const bool first = board->isPlayerFirst();
    auto replay = [&](uint64_t seed, bool drawFirst, const std::function<void()>& shuffle) {
        engine::Random::Seed(seed);
        if (drawFirst) (void)engine::Random::value();
        shuffle();
        return Order(*deck);
    };

    struct Graded {
        int level;
        float grade;
    };
    for (const Graded& c : {Graded{1, 1.f}, Graded{5, 1.f - 4.f / 9.f}, Graded{8, 1.f - 7.f / 9.f}, Graded{10, 0.f}}) {
        for (uint64_t seed : {3u, 4u}) {
            const std::vector<int> got = replay(seed, false, [&] { board->ShuffleDeck(c.level, false); });
            EXPECT_EQ(got, replay(seed, false, [&] { deck->ShufflePlayerAdvantage(first, c.grade); }))
                << "level " << c.level;
        }
    }

    struct Drawn {
        int level;
        double fair; // the share of fair shuffles
    };
    for (const Drawn& c : {Drawn{11, 0.0175}, Drawn{30, 0.35}, Drawn{50, 0.70}, Drawn{90, 0.70}}) {
        int fair = 0;
        const int runs = 200;
        for (uint64_t seed = 1; seed <= static_cast<uint64_t>(runs); ++seed) {
            const std::vector<int> got = replay(seed, false, [&] { board->ShuffleDeck(c.level, seed % 2 == 0); });
            if (got == replay(seed, true, [&] { deck->Shuffle(); })) ++fair;
            else
                EXPECT_EQ(got, replay(seed, true, [&] { deck->ShufflePlayerAdvantage(first, -1.f); }))
                    << "level " << c.level;
            if (seed % 20 == 0) Frame(); // the replaced cards go
        }
        EXPECT_NEAR(fair / static_cast<double>(runs), c.fair, 0.1) << "level " << c.level;
    }
}

// The computer opens holding 203 (takes a single pee) before 104 (takes the January bright): up to
// level 10 it throws its first takeable card, above it the full choice prefers the bright.
TEST_F(HandScript, TheComputerUsesTheFullChoiceAboveLevelTen) {
    for (const auto& [level, thrown, kept] : {std::tuple{10, 203, 104}, std::tuple{11, 104, 203}}) {
        SCOPED_TRACE(level);
        TearDown();
        SetUp();
        board = nullptr;
        humanMoves = enemyMoves = 0;
        Start();
        PlayManager::userLevel().Value(level);
        autoAfterScript = false;
        BeginHand({{203, 104}, {}, {204, 100, 300, 401, 502, 603, 702, 803}, {1003, 1205}}, false);
        ASSERT_TRUE(UntilEnemyMoves(1));
        EXPECT_EQ(InHand(board->enemyHand(), thrown), nullptr);
        EXPECT_NE(InHand(board->enemyHand(), kept), nullptr);
        const std::vector<int> captured = Captured(board->enemyDeck());
        EXPECT_TRUE(std::count(captured.begin(), captured.end(), thrown)) << ::testing::PrintToString(captured);
    }
}

} // namespace
} // namespace flowtest
