/*
 * Answers the questions raised by the static events of PlayBoard and PlayManager, so that hands
 * can run with no screen. Handlers count what they see and mostly hand a closure to Later, which
 * stamps it with a due frame; OnLateUpdate runs the closures that have come due, and these call
 * back into the board or the manager. Hooks that only observe, such as onHandStart and onHandEnd,
 * are called directly inside the event instead. Creation subscribes and destruction unsubscribes,
 * because the closures and bindings hold a plain pointer to this component.
 */
#include "sim/HeadlessAnswerer.h"

#include "engine/Routine.h"
#include "engine/Time.h"
#include "game/PlayBoard.h"
#include "game/PlayManager.h"
#include "game/rules/UserDeck.h"

namespace Pelmora {

using Tamri::EventEx::Bind;
using Tamri::EventEx::On;

void HeadlessAnswerer::OnCreate() { Subscribe(); }
void HeadlessAnswerer::OnDestroyed() { Unsubscribe(); }

void HeadlessAnswerer::Later(std::function<void()> answer) {
    // After Halt new answers are dropped here, but the handlers stay subscribed, so counts and
    // observing hooks go on.
    if (m_halted) return;
    const int64_t now = engine::Time::frameCount();
    // A negative delay counts as 0. With a delay of 0, a question asked in frame 120 is due in 120
    // before the late update and in 121 once that has begun; with a delay of 2 it is due in 122
    // either way.
    int64_t due = now + std::max(0, answerDelayFrames);
    // This frame's answers are given or being given (an answer that asks the next question): the
    // next frame's, so that a chain of questions takes a frame for each.
    if (due == now && m_answeredFrame == now) ++due;
    m_pending.push_back({due, std::move(answer)});
    // An answer in a later frame counts frames: none may be skipped meanwhile.
    if (due > now) engine::RoutineWakes::NotePolling();
}

void HeadlessAnswerer::OnLateUpdate() {
    const int64_t now = engine::Time::frameCount();
    // Set before the early return and before any answer runs, so a question asked later in this
    // frame is put off to the next one even if nothing was pending.
    m_answeredFrame = now;
    if (m_pending.empty()) return;
    // Due answers move to a list of their own before any runs: an answer may ask the next
    // question, and Later then appends to m_pending, which would invalidate a loop over it. The
    // rest are packed to the front in their order. With now at 50 and due frames 50, 52, 50, two
    // answers move out and the one for 52 stays at index 0.
    m_due.clear();
    size_t kept = 0;
    for (auto& p : m_pending) {
        if (p.dueFrame <= now) m_due.push_back(std::move(p));
        else m_pending[kept++] = std::move(p);
    }
    m_pending.resize(kept);
    for (auto& p : m_due) {
        // Halt clears m_pending but not m_due, so an answer that halts must also stop the rest of
        // this batch.
        if (m_halted) break;
        p.run();
    }
    m_due.clear();
    // Answers left over still wait for a frame number, so polling is noted again in each frame
    // that leaves some behind.
    if (!m_pending.empty()) engine::RoutineWakes::NotePolling();
}

// The events are static and outlive this component, so each Add here needs its matching Delete in
// Unsubscribe. The flag keeps a second call from adding the handlers twice.
void HeadlessAnswerer::Subscribe() {
    if (m_subscribed) return;
    m_subscribed = true;
    PlayBoard::onStartPlay.Add(Bind<&HeadlessAnswerer::OnStartPlay>(this));
    PlayBoard::onAskCardChoice.Add(Bind<&HeadlessAnswerer::OnAskCardChoice>(this));
    PlayBoard::onChoiceCardType.Add(Bind<&HeadlessAnswerer::OnChoiceCardType>(this));
    PlayBoard::onChoiceShake.Add(Bind<&HeadlessAnswerer::OnChoiceShake>(this));
    PlayBoard::onAlertShake.Add(Bind<&HeadlessAnswerer::OnAlertShake>(this));
    PlayBoard::onChoiceGoStop.Add(Bind<&HeadlessAnswerer::OnChoiceGoStop>(this));
    PlayBoard::onGo.Add(Bind<&HeadlessAnswerer::OnGo>(this));
    PlayBoard::onChongtong.Add(Bind<&HeadlessAnswerer::OnChongtong>(this));
    PlayBoard::onDraw.Add(Bind<&HeadlessAnswerer::OnDraw>(this));
    PlayBoard::onFirstShit.Add(Bind<&HeadlessAnswerer::OnFirstShit>(this));
    PlayBoard::onThreeShit.Add(Bind<&HeadlessAnswerer::OnThreeShit>(this));
    PlayBoard::onCleanBoard.Add(Bind<&HeadlessAnswerer::OnCleanBoard>(this));
    PlayBoard::onPlayerWin.Add(Bind<&HeadlessAnswerer::OnPlayerWin>(this));
    PlayBoard::onPlayerLose.Add(Bind<&HeadlessAnswerer::OnPlayerLose>(this));
    PlayManager::onUserBankruptcy.Add(Bind<&HeadlessAnswerer::OnUserBankruptcy>(this));
    PlayManager::onChangedLevel.Add(Bind<&HeadlessAnswerer::OnChangedLevel>(this));
    PlayManager::onSuperBet.Add(Bind<&HeadlessAnswerer::OnSuperBet>(this));
    PlayManager::onRvWinPrize.Add(Bind<&HeadlessAnswerer::OnRvWinPrize>(this));
    PlayManager::onRvRestoreLoss.Add(Bind<&HeadlessAnswerer::OnRvRestoreLoss>(this));
    PlayManager::onRvRestoreBankruptcy.Add(Bind<&HeadlessAnswerer::OnRvRestoreBankruptcy>(this));
}

void HeadlessAnswerer::Unsubscribe() {
    if (!m_subscribed) return;
    m_subscribed = false;
    PlayBoard::onStartPlay.Delete(Bind<&HeadlessAnswerer::OnStartPlay>(this));
    PlayBoard::onAskCardChoice.Delete(Bind<&HeadlessAnswerer::OnAskCardChoice>(this));
    PlayBoard::onChoiceCardType.Delete(Bind<&HeadlessAnswerer::OnChoiceCardType>(this));
    PlayBoard::onChoiceShake.Delete(Bind<&HeadlessAnswerer::OnChoiceShake>(this));
    PlayBoard::onAlertShake.Delete(Bind<&HeadlessAnswerer::OnAlertShake>(this));
    PlayBoard::onChoiceGoStop.Delete(Bind<&HeadlessAnswerer::OnChoiceGoStop>(this));
    PlayBoard::onGo.Delete(Bind<&HeadlessAnswerer::OnGo>(this));
    PlayBoard::onChongtong.Delete(Bind<&HeadlessAnswerer::OnChongtong>(this));
    PlayBoard::onDraw.Delete(Bind<&HeadlessAnswerer::OnDraw>(this));
    PlayBoard::onFirstShit.Delete(Bind<&HeadlessAnswerer::OnFirstShit>(this));
    PlayBoard::onThreeShit.Delete(Bind<&HeadlessAnswerer::OnThreeShit>(this));
    PlayBoard::onCleanBoard.Delete(Bind<&HeadlessAnswerer::OnCleanBoard>(this));
    PlayBoard::onPlayerWin.Delete(Bind<&HeadlessAnswerer::OnPlayerWin>(this));
    PlayBoard::onPlayerLose.Delete(Bind<&HeadlessAnswerer::OnPlayerLose>(this));
    PlayManager::onUserBankruptcy.Delete(Bind<&HeadlessAnswerer::OnUserBankruptcy>(this));
    PlayManager::onChangedLevel.Delete(Bind<&HeadlessAnswerer::OnChangedLevel>(this));
    PlayManager::onSuperBet.Delete(Bind<&HeadlessAnswerer::OnSuperBet>(this));
    PlayManager::onRvWinPrize.Delete(Bind<&HeadlessAnswerer::OnRvWinPrize>(this));
    PlayManager::onRvRestoreLoss.Delete(Bind<&HeadlessAnswerer::OnRvRestoreLoss>(this));
    PlayManager::onRvRestoreBankruptcy.Delete(Bind<&HeadlessAnswerer::OnRvRestoreBankruptcy>(this));
}

void HeadlessAnswerer::OnStartPlay() {
    ++m_counts.hands;
    // Set before the onHandStart hook, so the hook can still change it for this hand. With
    // autoPlay false the board's current setting is left alone.
    if (autoPlay) PlayBoard::SetAutoPlay(true);
    if (onHandStart) onHandStart();
}

// The list is captured by value because the answer runs after this call has returned. A script
// that returns null falls back to the first candidate; an empty list passes null on to the board.
void HeadlessAnswerer::OnAskCardChoice(CardList candidates) {
    ++m_counts.cardChoices;
    Later([this, candidates] {
        Card* chosen = cardChoice ? cardChoice(candidates) : nullptr;
        if (!chosen && !candidates.empty()) chosen = candidates.front().get();
        PlayBoard::OnSelectCard(chosen);
    });
}

void HeadlessAnswerer::OnChoiceCardType(Card* card) {
    ++m_counts.cardTypes;
    CardRef ref(card);
    Later([this, ref] {
        Card* c = ref.get();
        // The reference is read again when the answer runs; if it yields no card by then, the
        // question is dropped without a request.
        if (!c) return;
        // The type must be set before the request. Without a script the card keeps the type it
        // already has.
        if (cardType) c->SetType(cardType(c));
        PlayManager::ReqSelectCardType(c);
    });
}

void HeadlessAnswerer::OnChoiceShake(Card* card) {
    ++m_counts.shakeQuestions;
    CardRef ref(card);
    Later([this, ref] {
        Card* c = ref.get();
        if (!c) return;
        if (!shake || shake(c)) PlayManager::ReqShake(c);
        else PlayManager::ReqThrowCard(c);
    });
}

void HeadlessAnswerer::OnAlertShake(UserHand*, Card* card) {
    ++m_counts.shakeAlerts;
    CardRef ref(card);
    Later([ref] {
        if (Card* c = ref.get()) PlayManager::ReqThrowCard(c);
    });
}

// Exactly one of the two callbacks is invoked. By default an opponent score of 3 still gives go
// and 4 gives stop; with no opponent deck the answer is go.
void HeadlessAnswerer::OnChoiceGoStop(UserDeck* own, UserDeck* opponent, On<> go, On<> stop) {
    ++m_counts.goStopQuestions;
    engine::Ref<UserDeck> o(own), p(opponent);
    Later([this, o, p, go, stop] {
        bool callGo;
        if (goStop) callGo = goStop(o.get(), p.get());
        else callGo = !(p && p->totalScore() > 3);
        (callGo ? go : stop).Invoke();
    });
}

void HeadlessAnswerer::OnGo(int) { ++m_counts.gos; }

void HeadlessAnswerer::OnChongtong(CombiInfoPtr info, bool playerWins, On<bool> confirm) {
    ++m_counts.chongtong;
    Later([this, info, playerWins, confirm] { confirm.Invoke(chongtong ? chongtong(info, playerWins) : true); });
}

// The hook hears of the end at once. With answerResults off, confirm is never invoked, so the flow
// stays at this question.
void HeadlessAnswerer::OnDraw(On<> confirm) {
    ++m_counts.draws;
    if (onHandEnd) onHandEnd("draw");
    if (!answerResults) return;
    Later([confirm] { confirm.Invoke(); });
}

// Confirmed even when answerResults is off, and not reported to onHandEnd.
void HeadlessAnswerer::OnFirstShit(int64_t money, On<> confirm) {
    ++m_counts.firstPpeok;
    if (onFirstPpeok) onFirstPpeok(money);
    Later([confirm] { confirm.Invoke(); });
}

void HeadlessAnswerer::OnThreeShit(int64_t money, On<> confirm) {
    ++m_counts.threePpeok;
    // The sign of the amount decides whose hand it was; zero counts as a loss.
    if (money > 0) ++m_counts.wins;
    else ++m_counts.losses;
    if (onHandEnd) onHandEnd("three-ppeok");
    if (!answerResults) return;
    Later([confirm] { confirm.Invoke(); });
}

void HeadlessAnswerer::OnCleanBoard() { ++m_counts.cleanBoards; }

void HeadlessAnswerer::OnPlayerWin(ResultInfo result) {
    ++m_counts.wins;
    OnResult(result);
}

void HeadlessAnswerer::OnPlayerLose(ResultInfo result) {
    ++m_counts.losses;
    OnResult(result);
}

void HeadlessAnswerer::OnResult(const ResultInfo& result) {
    if (onHandEnd) onHandEnd(result.isPlayerWin() ? "win" : "lose");
    if (!answerResults) return;
    // The result is copied into the closure, since the reference ends with the handler's call. A
    // script returning true takes over the finish step, so it must see to it that the hand gets
    // finished.
    Later([this, result] {
        if (onResult && onResult(result)) return;
        PlayManager::ReqFinishGame();
    });
}

void HeadlessAnswerer::OnUserBankruptcy() {
    ++m_counts.bankruptcies;
    // The step to the ready or title screen is passed as the callback of the restore, so it waits
    // until the restore invokes it.
    Later([] { PlayManager::RestorePlayerMoney(On<>([] { PlayManager::ReqReadyOrTitle(); })); });
}

void HeadlessAnswerer::OnChangedLevel(std::shared_ptr<const Level>, std::shared_ptr<const Level>, On<> confirm) {
    ++m_counts.levelUps;
    Later([confirm] { confirm.Invoke(); });
}

void HeadlessAnswerer::OnSuperBet(int multiplier, int) {
    ++m_counts.superBets;
    Later([this, multiplier] {
        if (superBetVideo && superBetVideo(multiplier)) PlayManager::OnMultiSuperBet();
        else PlayManager::OnPassSuperBet();
    });
}

// The three handlers for Rv events keep no count and ignore the amount. This one and the next
// request the finish step, which OnResult leaves open when its script returns true.
void HeadlessAnswerer::OnRvWinPrize(int64_t) {
    Later([] { PlayManager::ReqFinishGame(); });
}

void HeadlessAnswerer::OnRvRestoreLoss(int64_t) {
    Later([] { PlayManager::ReqFinishGame(); });
}

// Goes straight on without RestorePlayerMoney, unlike OnUserBankruptcy.
void HeadlessAnswerer::OnRvRestoreBankruptcy(int64_t) {
    Later([] { PlayManager::ReqReadyOrTitle(); });
}

} // namespace Pelmora
