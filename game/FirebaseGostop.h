#pragma once
// The game's analytics component: its funnel steps, the start of the remote configuration with
// the play-speed presets as defaults, the announcement that the remote values are ready, the
// getters of the game's remote keys with their built-in defaults, and the analytics events of a
// hand's life (start, end, level up).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/EventEx.h"
#include "game/PlaySpeed.h"
#include "game/rules/RandomBaseMoney.h"
#include "services/FirebaseManager.h"

namespace Pelmora {

enum class FUNNEL : int32_t {
    TITLE_SCREEN = 1,
    FIRST_PLAY_START = 100,
    FIRST_PLAY_END = 110,
    SECOND_PLAY_START = 200,
    SECOND_PLAY_END = 210,
    THIRD_PLAY_START = 300,
    THIRD_PLAY_END = 310,
    LEVEL_UP_5 = 500,
    LEVEL_UP_10 = 1000,
    LEVEL_UP_20 = 2000,
    LEVEL_UP_30 = 3000,
    LEVEL_UP_40 = 4000,
    LEVEL_UP_50 = 5000,
    LEVEL_UP_60 = 6000,
    LEVEL_UP_70 = 7000,
    LEVEL_UP_80 = 8000,
    LEVEL_UP_90 = 9000,
    LEVEL_UP_100 = 10000,
    LEVEL_UP_120 = 12000,
    LEVEL_UP_140 = 14000,
    LEVEL_UP_160 = 16000,
    LEVEL_UP_180 = 18000,
    LEVEL_UP_200 = 20000,
    LEVEL_UP_250 = 25000,
    LEVEL_UP_300 = 30000,
    LEVEL_UP_350 = 35000,
    LEVEL_UP_400 = 40000,
    LEVEL_UP_450 = 45000,
    LEVEL_UP_500 = 50000,
    LEVEL_UP_600 = 60000,
    LEVEL_UP_700 = 70000,
    LEVEL_UP_800 = 80000,
    LEVEL_UP_900 = 90000,
    LEVEL_UP_999 = 99900,
};
std::vector<std::pair<FUNNEL, std::string_view>> EnumNames(FUNNEL);

class FirebaseGostop : public Tamri::FirebaseManager {
public:
    FirebaseGostop();

    static inline Tamri::EventEx::Type<> onInitializedAll;

    static inline const std::string ParameterGo = "고";
    static inline const std::string ParameterSuperBet = "대박판";
    static inline const std::string ParameterEarn = "현금변화량";
    static inline const std::string ParameterMoney = "현금보유량";
    static inline const std::string ParameterPlayCount = "총플레이횟수";
    static inline const std::string ParameterValueWin = "승리";
    static inline const std::string ParameterValueLose = "패배";
    static constexpr const char* INTERSTIAL_INTERVAL = "INTERSTIAL_INTERVAL";
    static constexpr const char* ADVANTAGE_LEVEL = "ADVANTAGE_LEVEL";
    static constexpr const char* ENEMY_LEVEL_MONEY = "ENEMY_LEVEL_MONEY";
    static constexpr const char* CROSS_PROMOTION_ITEM_NAME = "CROSS_PROMOTION_ITEM_NAME";
    static constexpr const char* CROSS_PROMOTION_CONFIG_URL = "CROSS_PROMOTION_CONFIG_URL";
    static constexpr const char* EQUALSHUFFLE_PERCENT_MAX = "EQUALSHUFFLE_PERCENT_MAX";
    static constexpr const char* EQUALSHUFFLE_LEVEL = "EQUALSHUFFLE_LEVEL";
    static constexpr int DEFAULT_INTERSTITAIL_INTERVAL = 2;
    static constexpr int DEFAULT_ADVANTAGE_LEVEL = 10;
    static constexpr int DEFAULT_EQUALSHUFFLE_PERCENT_MAX = 70;
    static constexpr int DEFAULT_EQUALSHUFFLE_LEVEL = 50;

    // The built-in presets (copied from the scene's presets at creation).
    static inline PlaySpeed defaultSpeed, defaultSpeedSlow, defaultSpeedNormal, defaultSpeedFast, defaultSpeedVeryFast,
        defaultSpeedSuperFast;
    // The scene's presets (editor data), in SPEED order.
    PlaySpeed speedSlow, speedNormal, speedFast, speedVeryFast, speedSuperFast;
    // The five presets this game ships; the default preset for a value outside them.
    static PlaySpeed BuiltInPreset(SPEED speed);
    // Copies the built-in presets into the static defaults without a component (tests, tools).
    static void InstallBuiltInPresets();

    void InitConfig();
    static void UpdateInitializeState();

    // Remote keys. A value that does not parse, or lies outside its range, gives the default.
    static int GetInterstialInterval(); // 1 or more
    static int GetAdvantageLevel(); // 1 or more
    static int GetEqualShufflePercentMax(); // 0..100
    static int GetEqualShuffleLevel(); // 1 or more
    // None before the configuration is ready, for a missing key, a parse error, an empty list
    // or an entry out of range (weight negative or not finite, multiplier below 1).
    static std::shared_ptr<RandomBaseMoney> GetRandomBaseMoney();
    static std::string GetCrossPromotionUrl();
    static std::string GetCrossPromotionItem();
    // The remote preset, or its built-in default when there is none or it is not a valid preset.
    static PlaySpeed GetSpeed(SPEED speed);

    static void LogStartPlay(int playCount);
    static void LogStopPlay(bool win, int level, int score, int goCount, int64_t moneyChange, int superBet,
                            int64_t playerMoney, int playCount);
    static void LogLevelUp(int newLevel);

protected:
    void OnInitialized() override;
    void OnCreate() override;

private:
    static void EnsureFunnel();
};

} // namespace Pelmora
