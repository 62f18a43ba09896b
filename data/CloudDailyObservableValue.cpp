/*
 * Ties the daily cloud value to int32_t, with encrypted preferences as the local copy and an int
 * preference of the games service as the cloud one.
 */
#include "data/CloudDailyObservableValue.h"

namespace Tamri {

namespace {
void PushInt(const std::string& k, const int32_t& v) { EncryptPrefs::SetInt(k, v); }
Stored<int32_t> PullInt(const std::string& k) { return EncryptPrefs::ReadInt(k); }
} // namespace

CloudDailyObEncInt::CloudDailyObEncInt(std::string key, PersistenceType rule, int32_t value, int32_t defaultValue,
                                       Timer timer, float cooltime)
    : CloudDailyObservableValue(std::move(timer), cooltime) {
    // Static because both functions get the key as an argument and hold no state of an instance,
    // so one pair serves every value.
    static const EventEx::On<std::string, int32_t> pusher = EventEx::Bind<&PushInt>();
    static const EventEx::Check<Stored<int32_t>, std::string> puller = EventEx::Bind<&PullInt>();
    SetLocalAccess(pusher, puller);
    ScheduleTypedInitialize(std::move(key), rule, value, defaultValue);
}

CloudDailyObEncInt::~CloudDailyObEncInt() = default;

void CloudDailyObEncInt::Initialize(const std::string& key, PersistenceType rule, int32_t value, int32_t defaultValue) {
    // The base call makes only the date preference; the value's own follows under the plain key.
    CloudDailyObservableValue::Initialize(key, rule, value, defaultValue);
    m_cloudValue = platform::GamesService::Instance().CreateInt(key, ToServiceRule(rule), value, defaultValue);
}

bool CloudDailyObEncInt::HasLocal() const { return m_cloudValue && !key().empty() && EncryptPrefs::HasKey(key()); }

} // namespace Tamri
