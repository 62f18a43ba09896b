/*
 * Connects the game to analytics and remote configuration. On creation the component's five speed
 * presets are copied into static defaults; once Firebase is initialized, InitConfig hands the
 * presets to FirebaseConfig as JSON defaults and passes its ready state on through
 * onInitializedAll. The static getters read the remote values, and the numeric and speed getters
 * fall back to built-in ones when a value is unusable. The Log functions do nothing until
 * FirebaseManager is initialized.
 */
#include "game/FirebaseGostop.h"

#include <iterator>
#include <map>
#include <nlohmann/json.hpp>

#include "framework/StaticReset.h"
#include "services/FirebaseConfig.h"

namespace Pelmora {

namespace {
// The game's funnel steps are registered once a run, when the class is first used; the reset of
// all clears the registered steps, so they are registered again after it.
bool s_funnelRegistered = false;
// The speed presets are left as they are, since the next component overwrites them in OnCreate.
void ResetStatics() {
    FirebaseGostop::onInitializedAll.DeleteAll();
    s_funnelRegistered = false;
}
const Tamri::StaticReset kResetFirebaseGostop("FirebaseGostop", &ResetStatics, Tamri::StaticReset::Stage::GameFlow);
} // namespace

using Tamri::FirebaseConfig;
using Tamri::FirebaseManager;

// The unnamed parameter only picks the overload for this enum, as in EnumNames(FUNNEL{}).
// LogLevelUp searches this list, so a level step that is in the enum but not here is not logged.
std::vector<std::pair<FUNNEL, std::string_view>> EnumNames(FUNNEL) {
    using F = FUNNEL;
    return {
        {F::TITLE_SCREEN, "TITLE_SCREEN"},       {F::FIRST_PLAY_START, "FIRST_PLAY_START"},
        {F::FIRST_PLAY_END, "FIRST_PLAY_END"},   {F::SECOND_PLAY_START, "SECOND_PLAY_START"},
        {F::SECOND_PLAY_END, "SECOND_PLAY_END"}, {F::THIRD_PLAY_START, "THIRD_PLAY_START"},
        {F::THIRD_PLAY_END, "THIRD_PLAY_END"},   {F::LEVEL_UP_5, "LEVEL_UP_5"},
        {F::LEVEL_UP_10, "LEVEL_UP_10"},         {F::LEVEL_UP_20, "LEVEL_UP_20"},
        {F::LEVEL_UP_30, "LEVEL_UP_30"},         {F::LEVEL_UP_40, "LEVEL_UP_40"},
        {F::LEVEL_UP_50, "LEVEL_UP_50"},         {F::LEVEL_UP_60, "LEVEL_UP_60"},
        {F::LEVEL_UP_70, "LEVEL_UP_70"},         {F::LEVEL_UP_80, "LEVEL_UP_80"},
        {F::LEVEL_UP_90, "LEVEL_UP_90"},         {F::LEVEL_UP_100, "LEVEL_UP_100"},
        {F::LEVEL_UP_120, "LEVEL_UP_120"},       {F::LEVEL_UP_140, "LEVEL_UP_140"},
        {F::LEVEL_UP_160, "LEVEL_UP_160"},       {F::LEVEL_UP_180, "LEVEL_UP_180"},
        {F::LEVEL_UP_200, "LEVEL_UP_200"},       {F::LEVEL_UP_250, "LEVEL_UP_250"},
        {F::LEVEL_UP_300, "LEVEL_UP_300"},       {F::LEVEL_UP_350, "LEVEL_UP_350"},
        {F::LEVEL_UP_400, "LEVEL_UP_400"},       {F::LEVEL_UP_450, "LEVEL_UP_450"},
        {F::LEVEL_UP_500, "LEVEL_UP_500"},       {F::LEVEL_UP_600, "LEVEL_UP_600"},
        {F::LEVEL_UP_700, "LEVEL_UP_700"},       {F::LEVEL_UP_800, "LEVEL_UP_800"},
        {F::LEVEL_UP_900, "LEVEL_UP_900"},       {F::LEVEL_UP_999, "LEVEL_UP_999"},
    };
}

PlaySpeed FirebaseGostop::BuiltInPreset(SPEED speed) {
    // Chosen so that a player can follow each card of the computer's move: at the default speed
    // every card move (a throw, a flip, a take, a steal) lasts at least 0.2 s and the slowest at
    // least 0.35 s, while the pauses between the moves are short, so the computer's whole turn at
    // the default speed stays at about 2 s. The fastest preset takes at most half the default's
    // time for everything. A card turns over in 0.2 s divided by the flip speed, within the
    // card's move to the draw pile's open position and the look at it that follows.
    //   fast move, move, slow move, open check, land check, effect, turn end, flip speed
    static constexpr PlaySpeed kPresets[] = {
        {0.35f, 0.35f, 0.40f, 0.15f, 0.10f, 0.90f, 0.30f, 0.8f}, // SPEED_SLOW
        {0.25f, 0.25f, 0.30f, 0.12f, 0.07f, 0.70f, 0.20f, 1.0f}, // SPEED_NORMAL
        {0.20f, 0.20f, 0.22f, 0.10f, 0.05f, 0.50f, 0.15f, 1.0f}, // SPEED_FAST, the default
        {0.15f, 0.15f, 0.17f, 0.07f, 0.04f, 0.40f, 0.10f, 1.4f}, // SPEED_FAST_2
        {0.10f, 0.10f, 0.11f, 0.05f, 0.025f, 0.25f, 0.07f, 2.0f}, // SPEED_FAST_3
    };
    // The index relies on the rows standing in SPEED order from 0. A value outside the table, such
    // as -1 or 5, gets the SPEED_FAST row.
    const int i = static_cast<int>(speed);
    return (i >= 0 && i < static_cast<int>(std::size(kPresets))) ? kPresets[i]
                                                                 : kPresets[static_cast<int>(SPEED::SPEED_FAST)];
}

// Fills the component's presets so that OnCreate has complete values to copy into the static
// defaults.
FirebaseGostop::FirebaseGostop()
    : speedSlow(BuiltInPreset(SPEED::SPEED_SLOW)),
      speedNormal(BuiltInPreset(SPEED::SPEED_NORMAL)),
      speedFast(BuiltInPreset(SPEED::SPEED_FAST)),
      speedVeryFast(BuiltInPreset(SPEED::SPEED_FAST_2)),
      speedSuperFast(BuiltInPreset(SPEED::SPEED_FAST_3)) {
    EnsureFunnel();
}

// Sets the same six statics as OnCreate, but from the table instead of a component's members. In
// both, defaultSpeed mirrors the fast preset.
void FirebaseGostop::InstallBuiltInPresets() {
    defaultSpeedSlow = BuiltInPreset(SPEED::SPEED_SLOW);
    defaultSpeedNormal = BuiltInPreset(SPEED::SPEED_NORMAL);
    defaultSpeedFast = BuiltInPreset(SPEED::SPEED_FAST);
    defaultSpeedVeryFast = BuiltInPreset(SPEED::SPEED_FAST_2);
    defaultSpeedSuperFast = BuiltInPreset(SPEED::SPEED_FAST_3);
    defaultSpeed = defaultSpeedFast;
}

void FirebaseGostop::EnsureFunnel() {
    if (s_funnelRegistered) return;
    // Set before the call, so that a repeated request returns above and the steps are not added
    // twice.
    s_funnelRegistered = true;
    FirebaseManager::Funnel::AddSteps<FUNNEL>();
}

// GetSpeed is static and has no component to ask, so the presets are copied to where it can read
// them.
void FirebaseGostop::OnCreate() {
    defaultSpeedSlow = speedSlow;
    defaultSpeedNormal = speedNormal;
    defaultSpeedFast = speedFast;
    defaultSpeedVeryFast = speedVeryFast;
    defaultSpeedSuperFast = speedSuperFast;
    defaultSpeed = speedFast;
}

void FirebaseGostop::OnInitialized() {
    FirebaseManager::OnInitialized();
    InitConfig();
}

void FirebaseGostop::InitConfig() {
    std::map<std::string, std::string> defaults;
    // The remote key of a preset is its SpeedName, the key that GetSpeed reads. A default stored
    // under another name would not be found.
    defaults[SpeedName(SPEED::SPEED_SLOW)] = speedSlow.ToJson();
    defaults[SpeedName(SPEED::SPEED_NORMAL)] = speedNormal.ToJson();
    defaults[SpeedName(SPEED::SPEED_FAST)] = speedFast.ToJson();
    defaults[SpeedName(SPEED::SPEED_FAST_2)] = speedVeryFast.ToJson();
    defaults[SpeedName(SPEED::SPEED_FAST_3)] = speedSuperFast.ToJson();
    FirebaseConfig::Initialize(defaults);
    FirebaseConfig::isInitialized.SetUpdater(Tamri::EventEx::Bind<&FirebaseGostop::UpdateInitializeState>(), false);
}

void FirebaseGostop::UpdateInitializeState() {
    // A change to false announces nothing: listeners hear only that the values are ready.
    if (FirebaseConfig::isInitialized.value()) onInitializedAll.Call();
}

namespace {
// Reads an integer key and replaces a value outside lo..hi, both ends included, with the default
// instead of clamping it. With the range 0..100 and a default of 70, a remote 150 gives 70, not
// 100.
int RangedInt(const char* key, int def, int lo, int hi) {
    const int v = FirebaseConfig::GetInt(key, def);
    return (v < lo || v > hi) ? def : v;
}
} // namespace

int FirebaseGostop::GetInterstialInterval() {
    return RangedInt(INTERSTIAL_INTERVAL, DEFAULT_INTERSTITAIL_INTERVAL, 1, INT32_MAX);
}
int FirebaseGostop::GetAdvantageLevel() { return RangedInt(ADVANTAGE_LEVEL, DEFAULT_ADVANTAGE_LEVEL, 1, INT32_MAX); }
int FirebaseGostop::GetEqualShufflePercentMax() {
    return RangedInt(EQUALSHUFFLE_PERCENT_MAX, DEFAULT_EQUALSHUFFLE_PERCENT_MAX, 0, 100);
}
int FirebaseGostop::GetEqualShuffleLevel() {
    return RangedInt(EQUALSHUFFLE_LEVEL, DEFAULT_EQUALSHUFFLE_LEVEL, 1, INT32_MAX);
}

std::shared_ptr<RandomBaseMoney> FirebaseGostop::GetRandomBaseMoney() {
    auto table = FirebaseConfig::GetValue<std::shared_ptr<RandomBaseMoney>>(ENEMY_LEVEL_MONEY, nullptr);
    // An unusable table counts as no table, so the caller gets either a usable one or null and
    // need not check the entries again.
    if (!table || !table->IsUsable()) return nullptr;
    return table;
}

std::string FirebaseGostop::GetCrossPromotionUrl() { return FirebaseConfig::GetString(CROSS_PROMOTION_CONFIG_URL, ""); }
std::string FirebaseGostop::GetCrossPromotionItem() { return FirebaseConfig::GetString(CROSS_PROMOTION_ITEM_NAME, ""); }

PlaySpeed FirebaseGostop::GetSpeed(SPEED speed) {
    // Starts from defaultSpeed, so that a value outside the five cases still has a preset to fall
    // back on.
    PlaySpeed def = defaultSpeed;
    switch (speed) {
    case SPEED::SPEED_SLOW: def = defaultSpeedSlow; break;
    case SPEED::SPEED_NORMAL: def = defaultSpeedNormal; break;
    case SPEED::SPEED_FAST: def = defaultSpeedFast; break;
    case SPEED::SPEED_FAST_2: def = defaultSpeedVeryFast; break;
    case SPEED::SPEED_FAST_3: def = defaultSpeedSuperFast; break;
    }
    const PlaySpeed remote = FirebaseConfig::GetValue<PlaySpeed>(SpeedName(speed), def);
    // A remote preset that fails the check is dropped as a whole; its fields are not mixed with
    // those of the default.
    return remote.IsValid() ? remote : def;
}

// The count decides the funnel step: 0 or less logs the first start, 1 the second and 2 the third.
// From 3 on only the level-start event goes out.
void FirebaseGostop::LogStartPlay(int playCount) {
    if (!FirebaseManager::isInitialized.value()) return;
    Analytics::LogEvent(platform::Analytics::EventLevelStart);
    if (playCount <= 0) Funnel::LogStep(FUNNEL::FIRST_PLAY_START);
    else if (playCount == 1) Funnel::LogStep(FUNNEL::SECOND_PLAY_START);
    else if (playCount == 2) Funnel::LogStep(FUNNEL::THIRD_PLAY_START);
}

void FirebaseGostop::LogStopPlay(bool win, int level, int score, int goCount, int64_t moneyChange, int superBet,
                                 int64_t playerMoney, int playCount) {
    if (!FirebaseManager::isInitialized.value()) return;
    using P = Analytics::Parameter;
    Analytics::LogEvent(
        platform::Analytics::EventLevelEnd,
        std::vector<P>{P(platform::Analytics::ParameterSuccess, win ? ParameterValueWin : ParameterValueLose),
                       P(platform::Analytics::ParameterLevel, level), P(platform::Analytics::ParameterScore, score),
                       P(ParameterGo, goCount), P(ParameterEarn, moneyChange), P(ParameterSuperBet, superBet),
                       P(ParameterMoney, playerMoney), P(ParameterPlayCount, playCount)});
    // The numbering is one higher than in LogStartPlay: a count of 1 logs FIRST_PLAY_END here,
    // while FIRST_PLAY_START belongs to a count of 0 there.
    if (playCount == 1) Funnel::LogStep(FUNNEL::FIRST_PLAY_END);
    else if (playCount == 2) Funnel::LogStep(FUNNEL::SECOND_PLAY_END);
    else if (playCount == 3) Funnel::LogStep(FUNNEL::THIRD_PLAY_END);
}

void FirebaseGostop::LogLevelUp(int newLevel) {
    if (!FirebaseManager::isInitialized.value()) return;
    Analytics::LogEvent(platform::Analytics::EventLevelUp, platform::Analytics::ParameterLevel,
                        static_cast<int32_t>(newLevel));
    // The enum's level steps are the level times 100: level 5 gives 500, which is LEVEL_UP_5, and
    // level 999 gives 99900. Level 7 gives 700, matches no step and logs just the event. The
    // product is 64-bit so that a huge level cannot overflow.
    const int64_t step = static_cast<int64_t>(newLevel) * 100;
    // The lower bound in the test keeps levels 1, 2 and 3 from matching the play steps 100, 200
    // and 300.
    for (const auto& [value, name] : EnumNames(FUNNEL{}))
        if (static_cast<int64_t>(value) == step && value >= FUNNEL::LEVEL_UP_5) {
            Funnel::LogStep(value);
            break;
        }
}

} // namespace Pelmora

namespace Pelmora {
// The JSON reader behind GetRandomBaseMoney: a record held by pointer.
void from_json(const nlohmann::json& j, std::shared_ptr<RandomBaseMoney>& table) {
    // The record is read into a new object first. If the inner reader throws, the caller's pointer
    // still holds what it held before.
    auto t = std::make_shared<RandomBaseMoney>();
    from_json(j, *t);
    table = std::move(t);
}
} // namespace Pelmora
