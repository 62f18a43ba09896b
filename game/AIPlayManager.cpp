/*
 * Runs a hand against the computer: the Recv handlers pass each step to the play board, settle the
 * money when the hand stops and pick cards for an automatic player. RecvStartPlay stores the board
 * that the later steps work on, and they do nothing without it. A stop computes a Settlement,
 * moves the money, shows the result, then updates the record and the super-bet history and saves.
 * RecvFinishGame then readies the next hand, raising the level first when the opponent has no
 * money left.
 */
#include "game/AIPlayManager.h"

#include <algorithm>
#include <limits>

#include "data/CloudManager.h"
#include "data/EncryptPrefs.h"
#include "game/FirebaseGostop.h"
#include "game/PlayBoard.h"
#include "game/rules/CardGroup.h"
#include "game/rules/Combination.h"
#include "game/rules/Defines.h"
#include "game/rules/RecordSave.h"
#include "game/rules/Saturate.h"
#include "platform/GamesService.h"
#include "services/PrizeManager.h"

namespace Pelmora {

using BOARD = PlayBoard::STATUS;

// ---------------------------------------------------------------- ready, start, go

void AIPlayManager::RecvReadyGame() {
    currentStatus.value(PlayManager::STATUS::WAITING);
    // Without money the status is left at WAITING and only the bankruptcy event is raised; the
    // prize requests below run in both cases.
    if (playerMoney().Value() <= 0) {
        onUserBankruptcy.Call();
    } else {
        currentStatus.value(PlayManager::STATUS::PLAYING);
        ProcSuperBet();
    }
    if (Tamri::PrizeManager* prize = Tamri::PrizeManager::instance()) {
        prize->RequestEntry(false);
        prize->RequestShowNotice();
    }
}

void AIPlayManager::RecvStartPlay(bool bNagari, int iSuperBet) {
    m_playBoard = PlayBoard::instance();
    PlayBoard* b = m_playBoard.get();
    if (!b) return;
    // Cleared before the board starts, so that a flag set during the last hand does not carry over
    // into this one.
    s_bRvRewardPaid = false;
    b->StartPlay(bNagari, iSuperBet);
    FirebaseGostop::LogStartPlay(playRecord().totalPlayCount());
}

void AIPlayManager::RecvGoPlay() {
    if (!m_playBoard) return;
    UserDeck* deck = PlayBoard::currentPlayer().deck();
    if (!deck) return;
    deck->GoGame(false);
    PlayBoard::onGo.Call(deck->goCount().Value());
}

void AIPlayManager::RecvStartRound() {
    if (PlayBoard* b = m_playBoard.get()) b->StartRound();
}

void AIPlayManager::RecvThrowCard(const ICard* card) {
    PlayBoard* b = m_playBoard.get();
    if (!b) return;
    // The dynamic_cast gives null for a null argument or for an ICard that is not a Card, and
    // ThrowCard is then called with null.
    b->ThrowCard(const_cast<Card*>(dynamic_cast<const Card*>(card)));
}

void AIPlayManager::RecvNextTurn() {
    if (PlayBoard* b = m_playBoard.get()) b->NextTurn();
}

// ---------------------------------------------------------------- settlement

AIPlayManager::Settlement AIPlayManager::CalcSettlement(const UserDeck* winner, const UserDeck* loser,
                                                        int64_t loserMoney) {
    int score = 0;
    int64_t mult = 0;
    UserDeck::CalcScore(winner, loser, score, mult);
    return CalcSettlement(score, mult, loserMoney);
}

// With bet 100, score 7, mult 2 and a board multiplier of 3, the multiplier is 6, the total 42 and
// the uncapped sum 4200; a loser who has 1000 pays an amount of 1000. Negative money counts as 0,
// so the amount is never below 0.
AIPlayManager::Settlement AIPlayManager::CalcSettlement(int score, int64_t mult, int64_t loserMoney) {
    Settlement s;
    s.bet = currentBet();
    s.score = score;
    s.multiplier = Saturate::Mul(mult, PlayBoard::totalBetMultiplier());
    s.total = Saturate::Mul(s.score, s.multiplier);
    s.uncapped = std::max<int64_t>(0, Saturate::Mul(s.bet, s.total));
    s.amount = std::clamp<int64_t>(s.uncapped, 0, std::max<int64_t>(0, loserMoney));
    return s;
}

void AIPlayManager::RecvStopPlay(bool) {
    PlayBoard* b = m_playBoard.get();
    // A hand that is already finished is not settled a second time.
    if (!b || PlayBoard::isFinishPlay()) return;
    const BOARD state = PlayBoard::currentStatus.value();
    // The side is taken from the board's status: a stop in the player's turn or at the start of a
    // round is the player's win, and any other status makes the computer the winner.
    const bool playerWin = state == BOARD::PLAYER_TURN || state == BOARD::START_ROUND;
    UserDeck* winner = playerWin ? b->playerDeck() : b->enemyDeck();
    UserDeck* loser = playerWin ? b->enemyDeck() : b->playerDeck();
    const int sb = PlayBoard::superBetMultiplier().Value();
    // Read before any money moves, because it is the cap on what the loser pays.
    const int64_t loserMoney = playerWin ? enemyMoney().Value() : playerMoney().Value();
    const Settlement s = CalcSettlement(winner, loser, loserMoney);

    // Taken before either balance changes; after the Add calls below, the old sum could no longer
    // be read from playerMoney().
    s_iPlayerMoneyBeforeSettle = playerMoney().Value();
    int64_t newPlayerMoney;
    if (playerWin) {
        AddEnemyMoney(-s.amount);
        newPlayerMoney = AddPlayerMoney(s.amount);
    } else {
        AddEnemyMoney(s.amount);
        newPlayerMoney = AddPlayerMoney(-s.amount);
    }
    const ResultInfo result(playerWin, s.score, Saturate::ToInt(s.multiplier), s.bet, s.amount);
    // Stored before the board's stop call, so that code running inside that call already finds
    // this hand's result.
    s_lastResult = result;
    const int goCount = winner ? winner->goCount().Value() : 0;
    // The result screen runs inside this call, before the record is updated.
    if (playerWin) b->StopPlayerWin(result, true);
    else b->StopPlayerLose(result, true);

    RecordSave& record = playRecord();
    // The win record takes the total divided by the super-bet multiplier, with the divisor held at
    // 1 or more: a total of 42 at a multiplier of 3 is recorded as 14. The loss record takes the
    // uncapped sum, which can be more than the player paid.
    if (playerWin) record.IncTotalWin(Saturate::ToInt(s.total / std::max(1, sb)), goCount, s.amount);
    else record.IncTotalLose(s.uncapped);
    FinishSettlement(playerWin);
    FirebaseGostop::LogStopPlay(playerWin, userLevel().Value(), Saturate::ToInt(s.total), goCount,
                                playerWin ? s.amount : -s.amount, sb, newPlayerMoney, record.totalPlayCount());
}

void AIPlayManager::FinishSettlement(bool playerWin) {
    std::vector<bool>& history = superBetStatus();
    // A full history is emptied by the next hand, whose own result is not added: if the maximum
    // were 3, the fourth hand would leave the list empty and the fifth would be its first entry.
    if (static_cast<int>(history.size()) >= Defines::SuperBet::MAX_GAUGE) history.clear();
    else history.push_back(playerWin);
    onSuperBetStatus.Call(history);
    SavePlayRecord();
    SaveSuperBetStatus();
    // The hand's end reaches the disk whole, in this call: the money, the record and the super-bet
    // history together, before anything else (the analytics line) tells of the stop.
    Tamri::EncryptPrefs::Save();
}

void AIPlayManager::RecvFirstShit() {
    PlayBoard* b = m_playBoard.get();
    if (!b) return;
    // 7 x bet to the maker, in full and without multiplier; the payer's money floors at 0, so
    // this payment is not capped by what the payer has.
    const int64_t bet7 = Saturate::Mul(currentBet(), 7);
    // Signed from the player's side: at bet 100 it is +700 when the player is the one to move and
    // -700 otherwise, and the opponent's money changes by the opposite sum.
    const int64_t amount = PlayBoard::currentPlayer().isPlayer() ? bet7 : -bet7;
    AddPlayerMoney(amount);
    AddEnemyMoney(-amount);
    b->FirstShit(amount);
}

void AIPlayManager::RecvThreeShit() {
    PlayBoard* b = m_playBoard.get();
    if (!b || PlayBoard::isFinishPlay()) return;
    const int sb = PlayBoard::superBetMultiplier().Value();
    const bool playerWin = PlayBoard::currentPlayer().isPlayer();
    // 7 points at the winner's multiplier 1: 7 x t x bet, capped by the loser's money. Unlike a
    // stop, the win record takes 7 points and the loss record the capped amount.
    const Settlement s = CalcSettlement(7, 1, playerWin ? enemyMoney().Value() : playerMoney().Value());
    const int64_t a = s.amount;
    s_iPlayerMoneyBeforeSettle = playerMoney().Value();
    int64_t newPlayerMoney;
    const ResultInfo result(playerWin, s.score, Saturate::ToInt(s.multiplier), s.bet, a);
    s_lastResult = result;
    if (playerWin) {
        newPlayerMoney = AddPlayerMoney(a);
        AddEnemyMoney(-a);
        b->StopPlayerWin(result, false);
        playRecord().IncTotalWin(s.score, 0, a);
    } else {
        newPlayerMoney = AddPlayerMoney(-a);
        AddEnemyMoney(a);
        b->StopPlayerLose(result, false);
        playRecord().IncTotalLose(a);
    }
    FinishSettlement(playerWin);
    FirebaseGostop::LogStopPlay(playerWin, userLevel().Value(), s.score, 0, playerWin ? a : -a, sb, newPlayerMoney,
                                playRecord().totalPlayCount());
    // Comes last, after the settlement is saved and logged; the sum is again signed from the
    // player's side.
    b->ThreeShit(playerWin ? a : -a);
}

// ---------------------------------------------------------------- finish and level-up

void AIPlayManager::RecvFinishGame() {
    const BOARD state = PlayBoard::currentStatus.value();
    // Goes on only from a decided hand; in any other status the call does nothing.
    if (state != BOARD::WIN && state != BOARD::LOSE) return;
    if (enemyMoney().Value() > 0) {
        ProcReadyGame();
        return;
    }
    // The largest level has no next one: its opponent comes back with the money of that level.
    const int level = userLevel().Value();
    // The comparison keeps level + 1 from overflowing an int.
    LevelPtr newLevel = level < std::numeric_limits<int>::max() ? Level::GetLevelNoLimit(level + 1) : nullptr;
    const int64_t money = GetBaseMoney(newLevel ? newLevel : Level::GetLevelNoLimit(level));
    // The confirmation may come after this object is gone, so the callback holds a Ref and checks
    // it instead of capturing this.
    engine::Ref<AIPlayManager> self(this);
    LevelUp(newLevel, money, EventOn<>([self] {
                if (AIPlayManager* m = self.get()) m->ProcReadyGame();
            }));
    // Requested as soon as LevelUp returns, whether or not the confirmation has already come.
    Tamri::CloudManager::SaveCloud({});
}

// With a new level, onConfirm is handed to the onChangedLevel listeners and is not invoked here,
// so going on depends on them. Without one, only the opponent's money is replaced and onConfirm
// runs at once.
void AIPlayManager::LevelUp(LevelPtr newLevel, int64_t newEnemyMoney, EventOn<> onConfirm) {
    if (newLevel) {
        SetNewEnemy(newLevel, newEnemyMoney);
        if (platform::GamesService::HasInstance())
            platform::GamesService::Instance().SubmitScore(RecordSave::TOP_LEVEL, newLevel->no(), nullptr);
        onChangedLevel.Call(Level::GetLevelNoLimit(userLevel().PreValue()), newLevel, onConfirm);
        return;
    }
    s_iEnemyMoney().SetValue(std::max<int64_t>(0, newEnemyMoney));
    if (onConfirm) onConfirm.Invoke();
}

// ---------------------------------------------------------------- the boards at a start

void AIPlayManager::OnAwake() {
    PlayManager::OnAwake();
    onLoadComplete.Add(Tamri::EventEx::Bind<&AIPlayManager::OnDataLoaded>(this));
}

void AIPlayManager::OnQuit() {
    onLoadComplete.Delete(Tamri::EventEx::Bind<&AIPlayManager::OnDataLoaded>(this));
    // A subscription number has meaning only for the service instance that gave it out. Comparing
    // serials keeps this from removing another listener from a service created later.
    if (m_signedInSubscription && platform::GamesService::HasInstance() &&
        platform::GamesService::Instance().serial() == m_subscribedService)
        platform::GamesService::Instance().onSignedInChanged.Remove(m_signedInSubscription);
    m_signedInSubscription = 0;
    PlayManager::OnQuit();
}

void AIPlayManager::OnDataLoaded() {
    platform::GamesService& gs = platform::GamesService::Instance();
    // Listened to from the first load on: after the cloud layer's own listener (made at its start,
    // before any load), which has decided whose the store is at a sign-in before the record is read.
    if (gs.serial() != m_subscribedService) {
        // Data can be loaded more than once; remembering the serial gives one listener per service
        // instance rather than one per load.
        m_subscribedService = gs.serial();
        // The lambda captures nothing, so it does not depend on this object's lifetime. A sign-in
        // before the data is loaded submits nothing, and the SubmitBoards call at the end of the
        // load makes up for it.
        m_signedInSubscription = gs.onSignedInChanged.Add([](bool signedIn) {
            if (signedIn && isDataLoaded) SubmitBoards();
        });
    }
    SubmitBoards();
}

void AIPlayManager::SubmitBoards() {
    if (!platform::GamesService::HasInstance()) return;
    platform::GamesService& gs = platform::GamesService::Instance();
    if (!gs.isSignedIn()) return;
    // What play has earned: a level above the first, bests above 0 (a new player has no entry).
    if (const int level = userLevel().Value(); level > 1) gs.SubmitScore(RecordSave::TOP_LEVEL, level, nullptr);
    if (const auto record = s_playRecord().value()) record->SubmitBests();
}

// ---------------------------------------------------------------- opponent money

int64_t AIPlayManager::iRandBaseMoneyMultiplier() {
    // The remote list is asked only when this object has no list of its own. A pick below 1 from
    // either source ends in the default multiplier.
    if (!m_randBaseMoney) {
        if (auto remote = FirebaseGostop::GetRandomBaseMoney()) {
            const int pick = remote->PickValue();
            if (pick >= 1) return pick;
        }
    }
    const int pick = m_randBaseMoney ? m_randBaseMoney->PickValue() : 0;
    return pick <= 0 ? m_iDefaultMoneyMultiplier : pick;
}

// The first level uses the default multiplier, later ones a random pick, and levels past the table
// their own list. A multiplier of 50 at a bet of 100 gives the opponent 5000; a null level gives
// 0.
int64_t AIPlayManager::GetBaseMoney(LevelPtr newLevel) {
    if (!newLevel) return 0;
    int64_t multiplier = m_iDefaultMoneyMultiplier;
    if (newLevel->isOverMaxLevel()) {
        const int pick = m_randBaseMoneyOverLevel ? m_randBaseMoneyOverLevel->PickValue() : 0;
        // An empty list past the table falls back to the default rather than an opponent without
        // money (which would raise the level again at once).
        multiplier = pick >= 1 ? pick : m_iDefaultMoneyMultiplier;
    } else if (newLevel->no() >= 2) {
        multiplier = iRandBaseMoneyMultiplier();
    }
    return Saturate::Mul(multiplier, newLevel->betMoney());
}

// ---------------------------------------------------------------- the computer's choices

void AIPlayManager::RecvProcessTurn() {
    PlayBoard* b = m_playBoard.get();
    if (!b) return;
    // ProcessTurn may end the hand or start another inside the call. The serial taken beforehand
    // reveals that, so no card chosen here goes into a different hand. Afterwards m_playBoard is
    // tested first, because b must not be used once the board is gone.
    const uint64_t serial = b->handSerial();
    b->ProcessTurn();
    if (!m_playBoard || b->handSerial() != serial) return;
    const PlayBoard::CardPlayer mover = PlayBoard::currentPlayer();
    if (!mover.isAutoPlay()) return;
    UserHand* hand = mover.hand();
    Card* card = nullptr;
    if (hand) {
        // The player's automatic moves and opponents above level 10 use the chooser, which also
        // weighs the deck and the open spaces. Up to level 10 the opponent takes the first
        // gettable card, or simply the first card in hand when there is none.
        if (mover.isPlayer() || userLevel().Value() > 10) {
            card = PlayBoard::ChoiceThowCard(hand, mover.deck(), &b->openSpaces());
        } else {
            for (const auto& c : hand->cards())
                if (c && c->isCardGettable()) {
                    card = c.get();
                    break;
                }
            if (!card && !hand->cards().empty()) card = hand->cards().front().get();
        }
    }
    // A card marked SHAKE goes to ProcShake instead of being thrown here. With no hand or an empty
    // one, card is still null and ThrowCard receives null.
    if (card && card->guideState() == Card::GUIDE_STATE::SHAKE) ProcShake(card);
    else b->ThrowCard(card);
}

void AIPlayManager::RecvShake(const ICard* card) {
    PlayBoard* b = m_playBoard.get();
    if (!b || !card) return;
    // Only ENEMY_TURN counts as the computer's shake; every other status assigns it to the player.
    const bool computer = PlayBoard::currentStatus.value() == BOARD::ENEMY_TURN;
    UserDeck* deck = computer ? b->enemyDeck() : b->playerDeck();
    UserHand* hand = computer ? b->enemyHand() : b->playerHand();
    if (deck) deck->Shake(card->number());
    // The deck and the board both take note of the shake before the alert goes out, so its
    // listeners see the updated state.
    b->MarkShakeAccepted();
    PlayBoard::onAlertShake.Call(hand, const_cast<Card*>(dynamic_cast<const Card*>(card)));
}

void AIPlayManager::RecvSelectCardType(const ICard* icard) {
    Card* card = const_cast<Card*>(dynamic_cast<const Card*>(icard));
    UserDeck* deck = PlayBoard::currentPlayer().deck();
    if (!card || !card->isTypeSelecting() || !deck) return;
    auto bakOf = [&](const char* name) { return std::dynamic_pointer_cast<CombiBakInfo>(deck->GetCombiInfo(name)); };
    auto peeBak = bakOf("피박");
    auto mungBak = bakOf("멍박");
    std::shared_ptr<CombiBakInfo> bak;
    // The entry with the smaller remaining count wins, and a tie goes to peeBak: counts of 2 for
    // peeBak and 1 for mungBak choose mungBak. If only one exists, it is used.
    if (peeBak && mungBak) bak = mungBak->remainCount() < peeBak->remainCount() ? mungBak : peeBak;
    else bak = peeBak ? peeBak : mungBak;
    if (bak) {
        // When the deck has no group for the chosen entry, the choice falls through to the count
        // comparison below.
        if (CardGroup* g = deck->GetGroupOfCombi(bak.get())) {
            card->SetType(g->cardType());
            return;
        }
    }
    auto countOf = [&](const char* name) {
        return std::dynamic_pointer_cast<CombiCountInfo>(deck->GetCombiInfo(name));
    };
    auto pee = countOf("피");
    auto mung = countOf("멍");
    const bool peePending = pee && pee->remainCount() > 0;
    const bool mungPending = mung && mung->remainCount() > 0;
    std::shared_ptr<CombiCountInfo> taken;
    if (peePending) {
        // Here the larger remaining count wins, the reverse of the comparison above: 3 for mung
        // against 2 for pee chooses mung, while 2 against 2 stays with pee.
        taken = (mungPending && mung->remainCount() > pee->remainCount()) ? mung : pee;
    } else if (!mungPending) {
        // With nothing pending on either side, PEE_DOUBLE is the default, as it is below when the
        // chosen entry has no group.
        card->SetType(Card::TYPE::PEE_DOUBLE);
        return;
    } else {
        taken = mung;
    }
    CardGroup* g = deck->GetGroupOfCombi(taken.get());
    card->SetType(g ? g->cardType() : Card::TYPE::PEE_DOUBLE);
}

} // namespace Pelmora
