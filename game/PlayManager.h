#pragma once
// The game's flow front: every step of a hand is a static request (Req…) forwarded to the
// active flow manager (Proc…, which calls the matching Recv…); the local manager with the
// computer opponent (AIPlayManager) answers each at once. It owns the player's persistent game
// state as cloud values, the house-rule options as stored settings, gates play until the saved
// data are loaded, relays the readiness of remote configuration and runs the backup and restore
// notices.
#include <cstdint>
#include <memory>
#include <vector>

#include "data/CloudValue.h"
#include "data/Prefs.h"
#include "framework/EventEx.h"
#include "framework/MonoSingleton.h"
#include "game/rules/Card.h"
#include "game/rules/Defines.h"
#include "game/rules/GameEvents.h"
#include "game/rules/Level.h"
#include "game/rules/RecordSave.h"
#include "game/rules/ResultInfo.h"

namespace Tamri {
enum class RESULT_CODE : int;
} // namespace Tamri

namespace Pelmora {

class PlayBoard;
using LevelPtr = std::shared_ptr<const Level>;

class PlayManager : public Tamri::MonoSingleton<PlayManager> {
public:
    enum class STATUS : int { WAITING = 0, PLAYING = 1 };

    PlayManager() = default;

    static inline EventValue<STATUS> currentStatus{STATUS::WAITING};

    static constexpr int SUPER_BET_MULTIPLIERS[6] = {2, 3, 4, 5, 6, 10};
    static constexpr int DEFAULT_BONUS_CARD_COUNT = Defines::Option::BONUS_CARD_COUNT;
    // The money a new player starts with.
    static constexpr int64_t FIRST_RUN_MONEY = 10000;
    static inline int s_iSuperBetMulti = 0;
    static inline int s_iRepeatCount = 0;
    static inline bool isConfigLoaded = false;
    static inline bool isDataLoaded = false;
    static bool isLoadCompleted() { return isConfigLoaded && isDataLoaded; }

    // ---- events ----
    static inline EventType<> onConfigLoaded;
    static inline EventType<> onLoadComplete;
    static inline EventType<> onUserBankruptcy;
    static inline EventType<LevelPtr, LevelPtr, EventOn<>> onChangedLevel;
    static inline EventType<int, int> onSuperBet;
    static inline EventType<std::vector<bool>> onSuperBetStatus;
    static inline EventType<int64_t> onRvWinPrize;
    static inline EventType<int64_t> onRvRestoreLoss;
    static inline EventType<int64_t> onRvRestoreBankruptcy;

    // ---- persistent values ----
    // The cloud values, made together with the house rules on first use and made anew after the
    // test reset.
    static Tamri::CloudObEncInt& s_iUserLevel();
    static Tamri::CloudObEncLong& s_iPlayerMoney();
    static Tamri::CloudObEncLong& s_iEnemyMoney();
    static Tamri::CloudData<RecordSave>& s_playRecord();
    // Set to 1 on the first run; nothing else reads or writes it.
    static Tamri::CloudObEncInt& s_iSpecialReward();
    static Tamri::CloudData<std::vector<bool>>& s_lstSuperBets();

    static ObEncInt& userLevel();
    static ObEncLong& playerMoney();
    static ObEncLong& enemyMoney();
    // The held record or list; an empty one is stored first when the value holds none.
    static RecordSave& playRecord();
    static void SavePlayRecord();
    static std::vector<bool>& superBetStatus();
    static void SaveSuperBetStatus();

    // ---- house rules ----
    static Tamri::PrefsBool& isOpenShakeCard();
    static Tamri::PrefsInt& bonesPeeCount();
    static Tamri::PrefsBool& stealOnBonusPee();
    static Tamri::PrefsBool& stealOnKiss();
    static Tamri::PrefsBool& stealOnDouble();
    static Tamri::PrefsBool& stealOnClean();
    static Tamri::PrefsBool& confirmShake();

    // ---- requests ----
    static bool ReqReadyGame();
    static void ReqReadyOrTitle();
    static void ReqStartPlay(bool bNagari, int iSuperBet = 0);
    static void ReqStartRound();
    static void ReqNextTurn();
    static void ReqProcessTurn();
    // A throw asked by a tap or a popup: refused unless the board waits for that card's throw.
    static void ReqThrowCard(const ICard* card);
    // A shake asked by the human: refused unless the board waits for the human's throw of it.
    static void ReqShake(const ICard* card);
    static void ReqGoPlay();
    static void ReqStopPlay(bool bYell);
    static void ReqSelectCardType(const ICard* card);
    static void ReqFirstShit();
    static void ReqThreeShit();
    static void ReqFinishGame();

    // ---- money, level and record ----
    static int64_t currentBet();
    static int64_t defaultGameMoney();
    // current + amount, saturated at the largest long, floored at 0; stored at once.
    static int64_t AddPlayerMoney(int64_t iAmount);
    static int64_t AddEnemyMoney(int64_t iAmount);
    static int64_t SaturatedAdd(int64_t current, int64_t amount);
    static void RestorePlayerMoney(EventOn<> onClick);
    static void SetNewEnemy(LevelPtr newLevel, int64_t newEnemyMoney);

    // ---- super bet and rewarded-video rewards ----
    static int GetWinCount(const std::vector<bool>* flags);
    static int GetSuperBetMultiplier(int winCount);
    // The ready step's start of a hand: the super-bet offer when the gauge is full (and a flow
    // manager exists), else the interstitial count, the review request after a big win and the
    // start of play.
    static void ProcSuperBet();
    static void OnPassSuperBet();
    static void OnMultiSuperBet();
    static void ReqRvWinPrize();
    static void ReqRvRestoreLoss();
    static void ReqRvRestoreBankruptcy();
    static void ReqRvSeeThroughEnemyCards();
    static void ReqRvSeeThroughDeckCard();
    // The last settled result (the win-prize video pays from it) and whether a rewarded reward
    // was already paid since the last hand began.
    static inline ResultInfo s_lastResult;
    static inline bool s_bRvRewardPaid = false;
    static inline int64_t s_iPlayerMoneyBeforeSettle = 0;

    // ---- cloud backup and restore ----
    static void SaveCloudOnce();
    static void LoadCloudOnce();
    static void SignedInCloudOnce();
    static void OnCloudOnceSignedInResult(Tamri::RESULT_CODE code);
    static void OnCloudOnceSaveComplete(Tamri::RESULT_CODE code);
    static void OnCloudOnceLoadComplete(Tamri::RESULT_CODE code);
    static void OnRestartScene();
    static void ReloadScene();

    // ---- loading ----
    static void OnConfigLoadComplete();
    static void OnUserDataLoadComplete();
    // Whether the store holds a copy of the player's progress (false on a first run).
    static bool HasStoredProgress();

    // The flow manager in the scene, or none (never creates one).
    static PlayManager* flow();
    // Drops and remakes the cloud values and options, and clears the other statics (Tamri::ResetAll).
    static void ResetStatics();

    // ---- the flow operations ----
    virtual void ProcFinishGame() {}
    virtual void RecvFinishGame() {}
    virtual void ProcReadyGame() {}
    virtual void RecvReadyGame() {}
    virtual void ProcStartPlay(bool bNagari, int iSuperBet) { (void)bNagari, (void)iSuperBet; }
    virtual void RecvStartPlay(bool bNagari, int iSuperBet) { (void)bNagari, (void)iSuperBet; }
    virtual void ProcGoPlay() {}
    virtual void RecvGoPlay() {}
    virtual void ProcStopPlay(bool bYell) { (void)bYell; }
    virtual void RecvStopPlay(bool bYell) { (void)bYell; }
    virtual void ProcStartRound() {}
    virtual void RecvStartRound() {}
    virtual void ProcThrowCard(const ICard* card) { (void)card; }
    virtual void RecvThrowCard(const ICard* card) { (void)card; }
    virtual void ProcNextTurn() {}
    virtual void RecvNextTurn() {}
    virtual void ProcProcessTurn() {}
    virtual void RecvProcessTurn() {}
    virtual void ProcShake(const ICard* card) { (void)card; }
    virtual void RecvShake(const ICard* card) { (void)card; }
    virtual void ProcSelectCardType(const ICard* card) { (void)card; }
    virtual void RecvSelectCardType(const ICard* card) { (void)card; }
    virtual void ProcFirstShit() {}
    virtual void RecvFirstShit() {}
    virtual void ProcThreeShit() {}
    virtual void RecvThreeShit() {}
    virtual int64_t GetBaseMoney(LevelPtr newLevel) {
        (void)newLevel;
        return 0;
    }

    PlayBoard* playBoard() const;

    // The level table text (editor data).
    std::string m_table;

protected:
    void OnAwake() override;
    void OnQuit() override;

    engine::Ref<PlayBoard> m_playBoard;
};

} // namespace Pelmora
