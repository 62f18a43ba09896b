#include "game/PlayManager.h"

#include <limits>

#include "data/CloudManager.h"
#include "data/EncryptPrefs.h"
#include "engine/Scene.h"
#include "framework/Debug.h"
#include "framework/StaticReset.h"
#include "game/CommonUI.h"
#include "game/FirebaseGostop.h"
#include "game/PlayBoard.h"
#include "game/rules/Defines.h"
#include "game/rules/Saturate.h"
#include "services/AdManager.h"
#include "services/UIRequestReview.h"

namespace Pelmora {

namespace {
const Tamri::StaticReset kResetPlayManager("PlayManager", &PlayManager::ResetStatics,
                                           Tamri::StaticReset::Stage::GameFlow);
} // namespace

using Tamri::CloudData;
using Tamri::CloudObEncInt;
using Tamri::CloudObEncLong;
using Tamri::PersistenceType;
using Tamri::RESULT_CODE;

namespace {

// The persistent values and the house rules, made together on first use (in this order, the
// order the cloud layer moves them in) and dropped by the test reset, so that the next use makes
// them anew.
struct Statics {
    Statics() {
        // A stored level or money that cannot be read, with no backup to give it, starts no first
        // run: the player goes on from the first level, with the money a new player starts with.
        s_iUserLevel.StandInForDamage(1, "level 1");
        s_iPlayerMoney.StandInForDamage(
            PlayManager::FIRST_RUN_MONEY,
            "the money a new player starts with, " + std::to_string(PlayManager::FIRST_RUN_MONEY),
            "현금은 처음 시작할 때의 " + Defines::Text::GetMoneyText(PlayManager::FIRST_RUN_MONEY) +
                "으로 맞췄습니다.");
        // An opponent's money read as 0 would hand the player the next level: the opponent is a
        // new one of the player's level instead.
        s_iEnemyMoney.StandInForDamage([this] {
            const LevelPtr level = Level::GetLevelNoLimit(std::max(1, s_iUserLevel.value()));
            PlayManager* m = PlayManager::flow();
            const int64_t money = std::max<int64_t>(0, m && level ? m->GetBaseMoney(level) : 0);
            return CloudObEncLong::StandIn{
                money, "the money of a new opponent of the level, " + std::to_string(money),
                "상대 현금은 이 레벨의 새 상대처럼 " + Defines::Text::GetMoneyText(money) + "으로 맞췄습니다."};
        });
    }

    CloudObEncInt s_iUserLevel{"CLOUD_LEVEL", PersistenceType::Highest, 0, 0};
    CloudObEncLong s_iPlayerMoney{"CLOUD_PLAYER_MONEY", PersistenceType::Latest, 0, 0};
    CloudObEncLong s_iEnemyMoney{"CLOUD_ENEMY_MONEY", PersistenceType::Latest, 0, 0};
    CloudData<RecordSave> s_playRecord{"CLOUD_PLAY_RECORD", PersistenceType::Latest, nullptr, nullptr};
    CloudObEncInt s_iSpecialReward{"SPECIAL_REWARD", PersistenceType::Highest, 0, 0};
    CloudData<std::vector<bool>> s_lstSuperBets{"CLOUD_SUPER_BET", PersistenceType::Latest, nullptr, nullptr};

    Tamri::PrefsBool isOpenShakeCard{"OPEN_SHAKE_CARD", Defines::Option::OPEN_SHAKE_CARD};
    Tamri::PrefsInt bonesPeeCount{"BONUS_PEE_COUNT", PlayManager::DEFAULT_BONUS_CARD_COUNT};
    Tamri::PrefsBool stealOnBonusPee{"STEAL_ON_BONUS_PEE", true};
    Tamri::PrefsBool stealOnKiss{"STEAL_ON_KISS", true};
    Tamri::PrefsBool stealOnDouble{"STEAL_ON_DOUBLE", true};
    Tamri::PrefsBool stealOnClean{"STEAL_ON_CLEAN", true};
    Tamri::PrefsBool confirmShake{"CONFIRM_SHAKE", Defines::Option::CONFIRM_SHAKE};
};

std::unique_ptr<Statics>& StaticsPtr() {
    static std::unique_ptr<Statics> s;
    return s;
}

Statics& S() {
    auto& s = StaticsPtr();
    if (!s) s = std::make_unique<Statics>();
    return *s;
}

} // namespace

// ---------------------------------------------------------------- persistent values

CloudObEncInt& PlayManager::s_iUserLevel() { return S().s_iUserLevel; }
CloudObEncLong& PlayManager::s_iPlayerMoney() { return S().s_iPlayerMoney; }
CloudObEncLong& PlayManager::s_iEnemyMoney() { return S().s_iEnemyMoney; }
CloudData<RecordSave>& PlayManager::s_playRecord() { return S().s_playRecord; }
CloudObEncInt& PlayManager::s_iSpecialReward() { return S().s_iSpecialReward; }
CloudData<std::vector<bool>>& PlayManager::s_lstSuperBets() { return S().s_lstSuperBets; }

ObEncInt& PlayManager::userLevel() { return s_iUserLevel().observer(); }
ObEncLong& PlayManager::playerMoney() { return s_iPlayerMoney().observer(); }
ObEncLong& PlayManager::enemyMoney() { return s_iEnemyMoney().observer(); }

RecordSave& PlayManager::playRecord() {
    auto& v = s_playRecord();
    if (!v.value()) v.value(std::make_shared<RecordSave>());
    return *v.value();
}

void PlayManager::SavePlayRecord() {
    playRecord(); // a record nobody has read yet is still saved as a record, not as none
    s_playRecord().SaveLocal();
}

std::vector<bool>& PlayManager::superBetStatus() {
    auto& v = s_lstSuperBets();
    if (!v.value()) v.value(std::make_shared<std::vector<bool>>());
    return *v.value();
}

void PlayManager::SaveSuperBetStatus() {
    superBetStatus();
    s_lstSuperBets().SaveLocal();
}

Tamri::PrefsBool& PlayManager::isOpenShakeCard() { return S().isOpenShakeCard; }
Tamri::PrefsInt& PlayManager::bonesPeeCount() { return S().bonesPeeCount; }
Tamri::PrefsBool& PlayManager::stealOnBonusPee() { return S().stealOnBonusPee; }
Tamri::PrefsBool& PlayManager::stealOnKiss() { return S().stealOnKiss; }
Tamri::PrefsBool& PlayManager::stealOnDouble() { return S().stealOnDouble; }
Tamri::PrefsBool& PlayManager::stealOnClean() { return S().stealOnClean; }
Tamri::PrefsBool& PlayManager::confirmShake() { return S().confirmShake; }

void PlayManager::ResetStatics() {
    StaticsPtr().reset();
    currentStatus = EventValue<STATUS>(STATUS::WAITING);
    s_iSuperBetMulti = 0;
    s_iRepeatCount = 0;
    isConfigLoaded = false;
    isDataLoaded = false;
    s_lastResult = {};
    s_bRvRewardPaid = false;
    s_iPlayerMoneyBeforeSettle = 0;
    onConfigLoaded.DeleteAll();
    onLoadComplete.DeleteAll();
    onUserBankruptcy.DeleteAll();
    onChangedLevel.DeleteAll();
    onSuperBet.DeleteAll();
    onSuperBetStatus.DeleteAll();
    onRvWinPrize.DeleteAll();
    onRvRestoreLoss.DeleteAll();
    onRvRestoreBankruptcy.DeleteAll();
}

// ---------------------------------------------------------------- lifecycle

void PlayManager::OnAwake() {
    if (!m_table.empty()) Level::LoadLevelData(m_table);
    // The persistent values exist before any start step, so the cloud layer's first pull finds
    // them (one made later still pulls its own copy when it is made).
    S();
    FirebaseGostop::onInitializedAll.Add(Tamri::EventEx::Bind<&PlayManager::OnConfigLoadComplete>());
    Tamri::CloudManager::onLoadComplete.Add(Tamri::EventEx::Bind<&PlayManager::OnUserDataLoadComplete>());
}

void PlayManager::OnQuit() {
    FirebaseGostop::onInitializedAll.Delete(Tamri::EventEx::Bind<&PlayManager::OnConfigLoadComplete>());
    Tamri::CloudManager::onLoadComplete.Delete(Tamri::EventEx::Bind<&PlayManager::OnUserDataLoadComplete>());
}

PlayManager* PlayManager::flow() {
    if (IsInstantiated()) return Instance();
    return engine::SceneManager::FindObjectOfType<PlayManager>();
}

PlayBoard* PlayManager::playBoard() const { return m_playBoard.get(); }

void PlayManager::OnConfigLoadComplete() {
    isConfigLoaded = true;
    onConfigLoaded.Call();
}

bool PlayManager::HasStoredProgress() {
    // The player's level is the mark of a played game: a stored level of 1 or more, or a stored
    // level that could not be read. A level that merely reads 0 (a value not loaded yet) is no
    // first run.
    CloudObEncInt& level = s_iUserLevel();
    if (!level.HasLocal()) return false;
    if (!level.isLoaded()) level.LoadLocal();
    return level.value() > 0 || level.wasLocalDamaged();
}

void PlayManager::OnUserDataLoadComplete() {
    if (!HasStoredProgress()) {
        // First run: each value is written to the local store at once.
        s_iPlayerMoney().SetValue(FIRST_RUN_MONEY);
        LevelPtr first = Level::GetLevel(1);
        PlayManager* m = flow();
        SetNewEnemy(first, m ? m->GetBaseMoney(first) : 0);
        s_iSpecialReward().SetValue(1);
    }
    // The house rules are read now, so an option whose entry cannot be read is told at the start,
    // in its one line with everything else it found.
    for (Tamri::PrefsBool* option :
         {&isOpenShakeCard(), &stealOnBonusPee(), &stealOnKiss(), &stealOnDouble(), &stealOnClean(), &confirmShake()})
        option->Value();
    bonesPeeCount().Value();
    isDataLoaded = true;
    onLoadComplete.Call();
}

// ---------------------------------------------------------------- requests

bool PlayManager::ReqReadyGame() {
    if (!isDataLoaded) {
        CommonUI::ShowNotice(Defines::Text::DATA_NOT_LOADED_TITLE, Defines::Text::DATA_NOT_LOADED_MESSAGE, {});
        return false;
    }
    if (PlayManager* m = flow()) m->ProcReadyGame();
    return true;
}

void PlayManager::ReqReadyOrTitle() {
    if (!ReqReadyGame()) PlayBoard::currentStatus.value(PlayBoard::STATUS::NONE);
}

void PlayManager::ReqStartPlay(bool bNagari, int iSuperBet) {
    if (PlayManager* m = flow()) m->ProcStartPlay(bNagari, iSuperBet);
}
void PlayManager::ReqStartRound() {
    if (PlayManager* m = flow()) m->ProcStartRound();
}
void PlayManager::ReqNextTurn() {
    if (PlayManager* m = flow()) m->ProcNextTurn();
}
void PlayManager::ReqProcessTurn() {
    if (PlayManager* m = flow()) m->ProcProcessTurn();
}

void PlayManager::ReqThrowCard(const ICard* card) {
    PlayBoard* b = PlayBoard::instance();
    const Card* c = dynamic_cast<const Card*>(card);
    if (!b || !b->CanAcceptThrow(c, false)) {
        Debug::LogWarning("PlayManager::ReqThrowCard() refused: the board does not wait for this card");
        return;
    }
    if (PlayManager* m = flow()) m->ProcThrowCard(card);
}

void PlayManager::ReqShake(const ICard* card) {
    PlayBoard* b = PlayBoard::instance();
    const Card* c = dynamic_cast<const Card*>(card);
    if (!b || !b->CanAcceptThrow(c, true)) {
        Debug::LogWarning(
            "PlayManager::ReqShake() refused: the board does not wait for the human's throw of this card");
        return;
    }
    if (PlayManager* m = flow()) m->ProcShake(card);
}

void PlayManager::ReqGoPlay() {
    if (PlayManager* m = flow()) m->ProcGoPlay();
}
void PlayManager::ReqStopPlay(bool bYell) {
    if (PlayManager* m = flow()) m->ProcStopPlay(bYell);
}
void PlayManager::ReqSelectCardType(const ICard* card) {
    if (PlayManager* m = flow()) m->ProcSelectCardType(card);
}
void PlayManager::ReqFirstShit() {
    if (PlayManager* m = flow()) m->ProcFirstShit();
}
void PlayManager::ReqThreeShit() {
    if (PlayManager* m = flow()) m->ProcThreeShit();
}
void PlayManager::ReqFinishGame() {
    if (PlayManager* m = flow()) m->ProcFinishGame();
}

// ---------------------------------------------------------------- money, level, record

int64_t PlayManager::currentBet() {
    LevelPtr l = Level::GetLevelNoLimit(userLevel().Value());
    return l ? l->betMoney() : 10;
}

int64_t PlayManager::defaultGameMoney() { return Saturate::Mul(7, currentBet()); }

int64_t PlayManager::SaturatedAdd(int64_t current, int64_t amount) {
    // Past the largest long the sum stays at it; below 0 (money read below 0 too) it is 0.
    const int64_t v = Saturate::Add(current, amount);
    return v < 0 ? 0 : v;
}

int64_t PlayManager::AddPlayerMoney(int64_t iAmount) {
    const int64_t v = SaturatedAdd(playerMoney().Value(), iAmount);
    s_iPlayerMoney().SetValue(v);
    return v;
}

int64_t PlayManager::AddEnemyMoney(int64_t iAmount) {
    const int64_t v = SaturatedAdd(enemyMoney().Value(), iAmount);
    s_iEnemyMoney().SetValue(v);
    return v;
}

void PlayManager::RestorePlayerMoney(EventOn<> onClick) {
    // Stored at once, not left for a later save that a crash could prevent.
    s_iPlayerMoney().SetValue(defaultGameMoney());
    CommonUI::ShowNotice(Defines::Text::PLAYER_MONEY_RESTORE_TITLE, Defines::Text::PLAYER_MONEY_RESTORE_MESSAGE,
                         onClick);
}

void PlayManager::SetNewEnemy(LevelPtr newLevel, int64_t newEnemyMoney) {
    if (!newLevel) return;
    s_iUserLevel().SetValue(newLevel->no());
    s_iEnemyMoney().SetValue(std::max<int64_t>(0, newEnemyMoney));
    FirebaseGostop::LogLevelUp(newLevel->no());
}

// ---------------------------------------------------------------- super bet and rewards

int PlayManager::GetWinCount(const std::vector<bool>* flags) {
    if (!flags) return 0;
    int n = 0;
    for (bool f : *flags) n += f ? 1 : 0;
    return n;
}

int PlayManager::GetSuperBetMultiplier(int winCount) {
    constexpr int n = static_cast<int>(std::size(SUPER_BET_MULTIPLIERS));
    if (n == 0) return 1;
    return SUPER_BET_MULTIPLIERS[std::clamp(winCount, 0, n - 1)];
}

void PlayManager::ProcSuperBet() {
    const std::vector<bool>& history = superBetStatus();
    if (static_cast<int>(history.size()) == Defines::SuperBet::MAX_GAUGE && flow()) {
        // The gauge is full: this hand is offered with the super bet (no interstitial, no review).
        const int m = GetSuperBetMultiplier(GetWinCount(&history));
        s_iSuperBetMulti = m;
        PlayBoard::superBetMultiplier().Value(m);
        if (onSuperBet.isEmpty()) OnPassSuperBet();
        else onSuperBet.Call(m, Defines::SuperBet::MULTIPLIER);
        return;
    }
    if (Tamri::ADX::AdManager::isInitialized() && userLevel().Value() >= 3) {
        ++s_iRepeatCount;
        if (s_iRepeatCount >= FirebaseGostop::GetInterstialInterval()) {
            s_iRepeatCount = 0;
            if (Tamri::ADX::AdManager::isLoadedInterstitial()) {
                Tamri::ADX::AdManager::ShowInterstitial();
                ReqStartPlay(false, 0);
                return;
            }
        } else if (!Tamri::ADX::AdManager::isLoadedInterstitial()) {
            Tamri::ADX::AdManager::LoadInterstitial();
        }
    }
    if (PlayBoard::isBigWin()) Tamri::UIRequestReview::RequestStoreReview();
    ReqStartPlay(false, 0);
}

void PlayManager::OnPassSuperBet() { ReqStartPlay(false, s_iSuperBetMulti); }

void PlayManager::OnMultiSuperBet() {
    ReqStartPlay(false, Saturate::ToInt(Saturate::Mul(Defines::SuperBet::MULTIPLIER, s_iSuperBetMulti)));
}

void PlayManager::ReqRvWinPrize() {
    if (PlayBoard::currentStatus.value() != PlayBoard::STATUS::WIN || s_bRvRewardPaid || !s_lastResult.isPlayerWin())
        return;
    s_bRvRewardPaid = true;
    // The last win's own numbers: its total score (score x multiplier) and its bet.
    const int64_t total = Saturate::Mul(s_lastResult.score(), s_lastResult.multiplier());
    const int64_t amount = std::max<int64_t>(0, Saturate::Mul(total, s_lastResult.betMoney()));
    AddPlayerMoney(amount);
    if (!onRvWinPrize.Call(amount)) ReqFinishGame();
}

void PlayManager::ReqRvRestoreLoss() {
    if (PlayBoard::currentStatus.value() != PlayBoard::STATUS::LOSE || s_bRvRewardPaid) return;
    s_bRvRewardPaid = true;
    const int64_t lost = Saturate::Sub(s_iPlayerMoneyBeforeSettle, playerMoney().Value());
    const int64_t amount = std::max<int64_t>(0, lost / 2);
    AddEnemyMoney(-amount);
    AddPlayerMoney(amount);
    if (!onRvRestoreLoss.Call(amount)) ReqFinishGame();
}

void PlayManager::ReqRvRestoreBankruptcy() {
    if (PlayBoard::currentStatus.value() != PlayBoard::STATUS::LOSE || s_bRvRewardPaid) return;
    s_bRvRewardPaid = true;
    const int64_t amount = std::max<int64_t>(0, s_iPlayerMoneyBeforeSettle);
    AddPlayerMoney(amount);
    if (!onRvRestoreBankruptcy.Call(amount)) ReqReadyOrTitle();
}

void PlayManager::ReqRvSeeThroughEnemyCards() {
    if (PlayBoard* b = PlayBoard::instance()) b->SeeThroughEnemyCards();
}

void PlayManager::ReqRvSeeThroughDeckCard() {
    if (PlayBoard* b = PlayBoard::instance()) b->SeeThroughDeckCard();
}

// ---------------------------------------------------------------- cloud backup and restore

void PlayManager::SaveCloudOnce() {
    if (Tamri::CloudManager::isSignedIn()) {
        Tamri::CloudManager::SaveCloud(Tamri::EventEx::Bind<&PlayManager::OnCloudOnceSaveComplete>());
        return;
    }
    CommonUI::ShowYesNo(Defines::Text::CLOUD_NOT_SIGNED_IN_TITLE, Defines::Text::CLOUD_NOT_SIGNED_IN_MESSAGE,
                        Tamri::EventEx::Bind<&PlayManager::SignedInCloudOnce>(), {});
}

void PlayManager::LoadCloudOnce() {
    if (Tamri::CloudManager::isSignedIn()) {
        Tamri::CloudManager::LoadCloud(Tamri::EventEx::Bind<&PlayManager::OnCloudOnceLoadComplete>());
        return;
    }
    CommonUI::ShowYesNo(Defines::Text::CLOUD_NOT_SIGNED_IN_TITLE, Defines::Text::CLOUD_NOT_SIGNED_IN_MESSAGE,
                        Tamri::EventEx::Bind<&PlayManager::SignedInCloudOnce>(), {});
}

void PlayManager::SignedInCloudOnce() {
    Tamri::CloudManager::SignInCloud(Tamri::EventEx::Bind<&PlayManager::OnCloudOnceSignedInResult>());
}

void PlayManager::OnCloudOnceSignedInResult(RESULT_CODE code) {
    using T = Defines::Text;
    if (code == RESULT_CODE::SUCCESS)
        CommonUI::ShowNotice(T::CLOUD_SIGNED_IN_RESULT_TITLE, T::CLOUD_SUCCESS_SIGNED_IN_MESSAGE, {});
    else if (code == RESULT_CODE::ERROR_NETWORK_FAILED)
        CommonUI::ShowNotice(T::CLOUD_SIGNED_IN_RESULT_TITLE, T::CHECK_NETWORK_CONNECTION_MESSAGE, {});
    else CommonUI::ShowNotice(T::CLOUD_SIGNED_IN_RESULT_TITLE, T::CLOUD_FAILED_SIGNED_IN_MESSAGE, {});
}

void PlayManager::OnCloudOnceSaveComplete(RESULT_CODE code) {
    using T = Defines::Text;
    if (code == RESULT_CODE::SUCCESS)
        CommonUI::ShowNotice(T::CLOUD_BACKUP_SUCCESS_TITLE, T::CLOUD_BACKUP_SUCCESS_MESSAGE, {});
    else CommonUI::ShowNotice(T::CLOUD_BACKUP_FAILED_TITLE, T::CHECK_NETWORK_CONNECTION_MESSAGE, {});
}

void PlayManager::OnCloudOnceLoadComplete(RESULT_CODE code) {
    using T = Defines::Text;
    if (code == RESULT_CODE::SUCCESS) {
        // The restored values are in the local store already (the cloud layer writes them on a
        // successful load); the restart reloads the scene with them.
        CommonUI::ShowNotice(T::CLOUD_LOAD_SUCCESS_TITLE, T::CLOUD_LOAD_SUCCESS_MESSAGE,
                             Tamri::EventEx::Bind<&PlayManager::OnRestartScene>());
    } else {
        CommonUI::ShowNotice(T::CLOUD_LOAD_FAILED_TITLE, T::CHECK_NETWORK_CONNECTION_MESSAGE, {});
    }
}

void PlayManager::OnRestartScene() {
    CommonUI::ShowNotice(Defines::Text::RESTART_SCENE_TITLE, Defines::Text::RESTART_SCENE_MESSAGE, {});
    ReloadScene();
}

void PlayManager::ReloadScene() {
    isDataLoaded = false;
    currentStatus.value(STATUS::WAITING);
    PlayBoard::ClearPlayBoard();
    // The cloud layer's loaded flag goes down with the scene; its new start loads again.
    Tamri::CloudManager::ReloadScene();
}

} // namespace Pelmora
