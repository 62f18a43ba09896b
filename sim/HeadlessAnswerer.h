#pragma once
// Plays the part of the screens when there are none (tests, simulation, benchmarks): it listens
// to every question the board and the flow ask and answers each exactly once, as a player could —
// the human's go/stop by the computer's own rule, card choices and card types by the computer's
// choice, confirmations at once, results with their OK. An answer is never given inside the call
// that asks: by default it comes at the end of the frame the question came in, after that frame's
// routines (its late update). Each answer can be scripted by a test. It does not listen for the
// screen effects: with nothing to show them the board ends them at once. The screens replace it
// event by event.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Component.h"
#include "game/rules/Card.h"
#include "game/rules/Combination.h"
#include "game/rules/Level.h"
#include "game/rules/ResultInfo.h"

namespace Pelmora {

class UserDeck;
class UserHand;

class HeadlessAnswerer : public engine::Component {
public:
    HeadlessAnswerer() = default;

    // ---- scripts (unset: the default answer) ----
    // The human's go (true) or stop (false); default: stop when the opponent's points plus go
    // count are 4 or more.
    std::function<bool(UserDeck* own, UserDeck* opponent)> goStop;
    // Which of the two candidates the human takes; default: the first (the computer's choice).
    std::function<Card*(const CardList& candidates)> cardChoice;
    // The September animal card's type; default: the computer's choice.
    std::function<Card::TYPE(Card* card)> cardType;
    // A tap on a card that can shake: shake (true) or throw it plainly; default: shake.
    std::function<bool(Card* card)> shake;
    // The chongtong question: stop (true) or play on; default: stop.
    std::function<bool(CombiInfoPtr info, bool playerWins)> chongtong;
    // After a result: what the player does before OK (e.g. ask a rewarded video). Return true
    // when the script finished the hand itself; default: OK (the finish step).
    std::function<bool(const ResultInfo& result)> onResult;
    // The super-bet offer: take the video (true) or pass; default: pass.
    std::function<bool(int multiplier)> superBetVideo;
    // Whether the flow's result screens are answered (false: the hand ends and waits).
    bool answerResults = true;
    // Switch auto play on at every hand start.
    bool autoPlay = true;
    // Frames between a question and its answer: 0 answers at the end of the question's own frame
    // (a question asked after that — by an answer, by a component updated later, or between
    // frames — is answered at the end of the next one).
    int answerDelayFrames = 0;

    // ---- what it saw ----
    struct Counts {
        int hands = 0; // hands begun
        int wins = 0;
        int losses = 0;
        int draws = 0;
        int threePpeok = 0;
        int firstPpeok = 0;
        int chongtong = 0;
        int goStopQuestions = 0;
        int cardChoices = 0;
        int cardTypes = 0;
        int shakeQuestions = 0;
        int shakeAlerts = 0;
        int superBets = 0;
        int levelUps = 0;
        int bankruptcies = 0;
        int cleanBoards = 0;
        int gos = 0;
    };
    const Counts& counts() const { return m_counts; }
    // Called at each hand's end (result, three ppeok or draw) before it is answered.
    std::function<void(const char* how)> onHandEnd;
    // Called at each hand start.
    std::function<void()> onHandStart;
    // Called after a first-round ppeok was paid (amount signed for the human).
    std::function<void(int64_t)> onFirstPpeok;
    // Questions asked but not answered yet.
    size_t pendingAnswers() const { return m_pending.size(); }
    // Stops answering (the pending answers are dropped).
    void Halt() {
        m_halted = true;
        m_pending.clear();
    }

protected:
    void OnCreate() override;
    void OnLateUpdate() override;
    void OnDestroyed() override;

private:
    void Later(std::function<void()> answer);
    void Subscribe();
    void Unsubscribe();

    void OnStartPlay();
    void OnAskCardChoice(CardList candidates);
    void OnChoiceCardType(Card* card);
    void OnChoiceShake(Card* card);
    void OnAlertShake(UserHand* hand, Card* card);
    void OnChoiceGoStop(UserDeck* own, UserDeck* opponent, Tamri::EventEx::On<> go, Tamri::EventEx::On<> stop);
    void OnGo(int count);
    void OnChongtong(CombiInfoPtr info, bool playerWins, Tamri::EventEx::On<bool> confirm);
    void OnDraw(Tamri::EventEx::On<> confirm);
    void OnFirstShit(int64_t money, Tamri::EventEx::On<> confirm);
    void OnThreeShit(int64_t money, Tamri::EventEx::On<> confirm);
    void OnCleanBoard();
    void OnPlayerWin(ResultInfo result);
    void OnPlayerLose(ResultInfo result);
    void OnResult(const ResultInfo& result);
    void OnUserBankruptcy();
    void OnChangedLevel(std::shared_ptr<const Level> from, std::shared_ptr<const Level> to,
                        Tamri::EventEx::On<> confirm);
    void OnSuperBet(int multiplier, int videoMultiplier);
    void OnRvWinPrize(int64_t money);
    void OnRvRestoreLoss(int64_t money);
    void OnRvRestoreBankruptcy(int64_t money);

    struct Pending {
        int64_t dueFrame;
        std::function<void()> run;
    };
    std::vector<Pending> m_pending;
    std::vector<Pending> m_due; // the answers being given (kept for its memory)
    int64_t m_answeredFrame = -1; // the last frame whose answers were given
    Counts m_counts;
    bool m_subscribed = false;
    bool m_halted = false;
};

} // namespace Pelmora
