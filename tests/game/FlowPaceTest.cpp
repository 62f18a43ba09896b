// How fast a hand goes through its frames: with instant moves the board's pauses take no time and
// each turn ends in a frame of its own; with moving cards the pauses stay. The headless answerer
// answers at the end of the frame a question comes in.
#include "tests/game/FlowFixture.h"

namespace flowtest {

namespace {

// The human's card that takes nothing from the table (so its throw asks no choice), else none.
Card* CardMatchingNoPile(PlayBoard& board) {
    for (const auto& c : board.playerHand()->cards())
        if (c && !c->isBombCard() && c->number() != Defines::Card::Number::JOKER && !board.GetSpace(c->number(), false))
            return c.get();
    return nullptr;
}

} // namespace

TEST_F(FlowTest, TheBoardPausesOnlyForMovingCards) {
    for (const bool instant : {true, false}) {
        SCOPED_TRACE(instant ? "instant moves" : "moving cards");
        TearDown();
        SetUp();
        Card::instantMotion = instant;
        board = nullptr;
        Start();
        answerer->autoPlay = false;
        ASSERT_TRUE(PlayManager::ReqReadyGame());
        ASSERT_TRUE(RunUntil([&] {
            return PlayBoard::currentStatus.value() == PlayBoard::STATUS::PLAYER_TURN && board->isWaitingTurn() &&
                   answerer->pendingAnswers() == 0;
        }));
        Card* mine = CardMatchingNoPile(*board);
        ASSERT_NE(mine, nullptr);
        const double before = engine::Time::time();
        PlayManager::ReqThrowCard(mine);
        if (!instant) {
            // The card flies, turns up and lands: the throw goes on over the next frames.
            EXPECT_TRUE(board->isWaitingTurn());
            Frame();
            EXPECT_TRUE(board->isWaitingTurn());
            EXPECT_EQ(PlayBoard::currentStatus.value(), PlayBoard::STATUS::PLAYER_TURN);
            continue;
        }
        // The whole throw, the flip included, in the tap, at no cost of game time.
        EXPECT_FALSE(board->isWaitingTurn());
        EXPECT_EQ(engine::Time::time(), before);
        ASSERT_EQ(answerer->pendingAnswers(), 0u);
        // The human's turn ends in the next frame, where the computer's turn begins and throws;
        // that one ends in a frame of its own.
        Frame();
        if (HandOver()) continue;
        EXPECT_EQ(PlayBoard::currentStatus.value(), PlayBoard::STATUS::ENEMY_TURN);
        EXPECT_FALSE(board->isWaitingTurn());
        Frame();
        if (HandOver() || answerer->pendingAnswers() > 0) continue;
        EXPECT_EQ(PlayBoard::currentStatus.value(), PlayBoard::STATUS::PLAYER_TURN);
        EXPECT_TRUE(board->isWaitingTurn());
    }
}

// A question is answered at the end of the frame it came in, never inside the call that asks;
// a delay puts the answer that many frames later.
TEST_F(FlowTest, TheAnswererAnswersAtTheEndOfTheQuestionsFrame) {
    Start();
    int64_t askedIn = -1, answeredIn = -1;
    bool answeredInTheCall = false;
    answerer->goStop = [&](UserDeck*, UserDeck*) {
        answeredIn = engine::Time::frameCount();
        return false; // stop: the hand ends
    };
    auto asked =
        Tamri::EventEx::On<UserDeck*, UserDeck*, EventOn<>, EventOn<>>([&](UserDeck*, UserDeck*, EventOn<>, EventOn<>) {
            askedIn = engine::Time::frameCount();
            answeredIn = -1;
            answeredInTheCall = false;
        });
    PlayBoard::onChoiceGoStop.Add(asked);
    auto after = Tamri::EventEx::On<UserDeck*, UserDeck*, EventOn<>, EventOn<>>(
        [&](UserDeck*, UserDeck*, EventOn<>, EventOn<>) { answeredInTheCall = answeredIn >= 0; });
    PlayBoard::onChoiceGoStop.Add(after);
    ASSERT_TRUE(PlayManager::ReqReadyGame());
    for (const int delay : {0, 2}) {
        SCOPED_TRACE(delay);
        answerer->answerDelayFrames = delay;
        const int questions = answerer->counts().goStopQuestions;
        ASSERT_TRUE(
            RunUntil([&] { return answerer->counts().goStopQuestions > questions && answeredIn >= 0; }, 400000));
        EXPECT_FALSE(answeredInTheCall);
        EXPECT_EQ(answeredIn, askedIn + delay);
    }
    PlayBoard::onChoiceGoStop.Delete(asked);
    PlayBoard::onChoiceGoStop.Delete(after);
}

} // namespace flowtest
