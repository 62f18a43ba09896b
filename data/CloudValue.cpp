#include "data/CloudValue.h"

#include <algorithm>
#include <limits>

#include "data/EncryptPrefs.h"
#include "engine/Engine.h"
#include "framework/StaticReset.h"
#include "framework/VectorSurrogates.h"

namespace Tamri {

namespace {
const StaticReset kResetCloudValue("CloudValue", &CloudValue::ResetLayer, StaticReset::Stage::Framework);

// Damaged entries of the values' bookkeeping (the reconciled flag, write times) not told yet, each
// with what was decided in its place; told with the damaged copies (ReqReportDamaged).
struct DamagedBookkeeping {
    std::vector<EncryptPrefs::DamagedEntry> entries;
    bool reconciled = false; // the reconciled flag, written as decided once told
};
DamagedBookkeeping& Bookkeeping() {
    static DamagedBookkeeping b;
    return b;
}
// Kept until told: a pull made again before then (the fall-back to the local store) finds an
// entry once, or no more once it was written over (the reconciled flag at that load).
void NoteDamagedBookkeeping(EncryptPrefs::DamagedEntry entry) {
    std::vector<EncryptPrefs::DamagedEntry>& entries = Bookkeeping().entries;
    if (std::none_of(entries.begin(), entries.end(),
                     [&](const EncryptPrefs::DamagedEntry& e) { return e.key == entry.key; }))
        entries.push_back(std::move(entry));
}
} // namespace

// ---------------------------------------------------------------------------------------------
// CloudValue

CloudValue::CloudValue() {
    onCommitCloud.Add(EventEx::Bind<&CloudValue::SaveCloud>(this));
    onPullCloud.Add(EventEx::Bind<&CloudValue::LoadCloud>(this));
    onPushLocal.Add(EventEx::Bind<&CloudValue::SaveLocal>(this));
    onPullLocal.Add(EventEx::Bind<&CloudValue::LoadLocal>(this));
    s_values.push_back(this);
}

CloudValue::~CloudValue() {
    onCommitCloud.Delete(EventEx::Bind<&CloudValue::SaveCloud>(this));
    onPullCloud.Delete(EventEx::Bind<&CloudValue::LoadCloud>(this));
    onPushLocal.Delete(EventEx::Bind<&CloudValue::SaveLocal>(this));
    onPullLocal.Delete(EventEx::Bind<&CloudValue::LoadLocal>(this));
    if (m_pendingInit) onInitialized.Delete(m_pendingInit);
    s_values.erase(std::remove(s_values.begin(), s_values.end(), this), s_values.end());
    std::erase_if(s_damaged, [this](const DamagedCopy& d) { return d.owner == this; });
}

void CloudValue::ScheduleInitialize(EventEx::On<> init) {
    m_init = init;
    if (isInitialized) {
        init.Invoke();
        // Made after the pull: this value missed it, so it reads its stored copy now.
        if (s_bPulled) {
            LoadLocal();
            ReportRefusedTimes();
            if (!s_bMergeAhead) ReqReportDamaged(false, "it is read from this device only");
        }
        return;
    }
    m_pendingInit = init;
    onInitialized.Add(init);
}

void CloudValue::ReqInitialize() {
    if (isInitialized) return;
    isInitialized = true;
    const EventEx::On<> pending = onInitialized.Get();
    onInitialized.DeleteAll();
    std::vector<CloudValue*> waiting;
    for (CloudValue* v : s_values)
        if (v->m_pendingInit) waiting.push_back(v);
    for (CloudValue* v : s_values) v->m_pendingInit = EventEx::On<>();
    pending.Invoke();
    if (s_bPulled)
        for (CloudValue* v : waiting)
            if (std::find(s_values.begin(), s_values.end(), v) != s_values.end()) v->LoadLocal();
    ReportRefusedTimes();
    if (s_bPulled && !s_bMergeAhead) ReqReportDamaged(false, "it is read from this device only");
}

void CloudValue::ResetLayer() {
    isInitialized = false;
    s_bPulled = false;
    s_bReconciled = false;
    s_refusedTimes.clear();
    s_damaged.clear();
    Bookkeeping().entries.clear();
    Bookkeeping().reconciled = false;
    s_bMergeAhead = false;
    onInitialized.DeleteAll();
    // A value that outlives the reset (a function's static) waits for the next initialisation
    // again, as if just made: its cloud preference belonged to the games service being reset.
    for (CloudValue* v : s_values) {
        v->m_bLoaded = false;
        v->m_bLocalDamaged = false;
        v->m_lLocalWriteTime = 0;
        v->ForgetStoredCopy();
        v->m_pendingInit = v->m_init;
        if (v->m_init) onInitialized.Add(v->m_init);
    }
}

void CloudValue::ReqCommitCloud() { onCommitCloud.Call(); }
void CloudValue::ReqPullCloud() {
    s_bPulled = true;
    onPullCloud.Call();
}
void CloudValue::ReqPushLocal() { onPushLocal.Call(); }
void CloudValue::ReqPullLocal() {
    s_bPulled = true;
    s_damaged.clear(); // each value finds its copy damaged or not again
    bool damaged = false;
    s_bReconciled = detail::SafeRead(
        "CloudValue.ReqPullLocal()", kReconciledKey,
        [&] {
        const bool reconciled = EncryptPrefs::GetBool(kReconciledKey, false);
        damaged = detail::LocalReadDamaged();
        return reconciled;
        },
        false);
    if (damaged) {
        // Taken as not reconciled, every copy would lose to an older backup. Only a reconciled
        // store holds write times of this device's clock: they tell.
        EncryptPrefs::NoteDamageFound();
        Bookkeeping().reconciled = true;
        s_bReconciled = StoredClockTimes();
        NoteDamagedBookkeeping(
            {kReconciledKey,
             s_bReconciled ? "was taken as reconciled with the cloud snapshot: write times of this device's clock "
                             "stand beside the values"
                           : "was taken as not reconciled with the cloud snapshot: no write time of this device's "
                             "clock stands beside the values, so the copies count as older than the snapshot",
             false, true});
    }
    onPullLocal.Call();
    ReportRefusedTimes();
}

bool CloudValue::StoredClockTimes() {
    for (const CloudValue* v : s_values) {
        const std::string k = v->key();
        if (k.empty() || !EncryptPrefs::HasKey(WriteTimeKey(k))) continue;
        const int64_t t = detail::SafeRead(
            "CloudValue.ReqPullLocal()", k, [&] { return EncryptPrefs::GetLong(WriteTimeKey(k), 0); }, int64_t{0});
        if (t > kUnreconciledWrite && platform::CloudPreferenceBase::IsClockTime(t)) return true;
    }
    return false;
}

void CloudValue::ReqForgetDamaged() {
    s_damaged.clear();
    Bookkeeping().entries.clear();
    Bookkeeping().reconciled = false;
}

void CloudValue::BeginLocalPull() {
    m_bLocalDamaged = false;
    std::erase_if(s_damaged, [this](const DamagedCopy& d) { return d.owner == this; });
}

void CloudValue::MarkLocalDamaged(platform::CloudPreferenceBase& pref) {
    EncryptPrefs::NoteDamageFound();
    m_bLocalDamaged = true;
    if (&pref == preference()) m_lLocalWriteTime = kUnreconciledWrite;
    s_damaged.push_back({this, &pref});
}

bool CloudValue::DamagePending() const {
    return std::any_of(s_damaged.begin(), s_damaged.end(), [this](const DamagedCopy& d) { return d.owner == this; });
}

void CloudValue::ReqReportDamaged(bool merged, const std::string& why) {
    if (s_damaged.empty() && Bookkeeping().entries.empty()) return;
    std::vector<EncryptPrefs::DamagedEntry> entries;
    for (const auto& [owner, pref] : s_damaged) {
        // A preference that holds a write after the load took a snapshot entry (it was left
        // unwritten and uncommitted since the pull).
        const bool fromSnapshot = merged && pref->writeTime() != 0;
        if (!fromSnapshot) {
            // The default is no write of the player's: older than any snapshot entry until it
            // changes, so a later load still gives the snapshot's value where there is one.
            if (pref == owner->preference()) owner->m_lLocalWriteTime = kUnreconciledWrite;
            pref->writeTime(kUnreconciledWrite);
        }
        entries.push_back({pref->key(),
                           fromSnapshot ? "took the cloud snapshot's value" : "took its default (" + why + ")",
                           fromSnapshot});
    }
    s_damaged.clear();
    entries.insert(entries.end(), Bookkeeping().entries.begin(), Bookkeeping().entries.end());
    Bookkeeping().entries.clear();
    EncryptPrefs::ReportDamaged(entries);
    // Told and set aside: what was decided stands in the store from here on.
    if (Bookkeeping().reconciled) EncryptPrefs::SetBool(kReconciledKey, s_bReconciled);
    Bookkeeping().reconciled = false;
}

void CloudValue::MarkReconciled() {
    s_bReconciled = true;
    EncryptPrefs::SetBool(kReconciledKey, true);
}

void CloudValue::ReqForgetWrites() {
    for (CloudValue* v : s_values)
        if (platform::CloudPreferenceBase* pref = v->preference()) pref->writeTime(0);
}

void CloudValue::StoreLocalWrite(const std::string& key, bool changed) {
    if (changed || m_lLocalWriteTime == 0)
        m_lLocalWriteTime = s_bReconciled ? platform::CloudPreferenceBase::NextWriteTime() : kUnreconciledWrite;
    EncryptPrefs::SetLong(TimeKey(key), m_lLocalWriteTime);
    m_storedTime = EncryptPrefs::lastStoredText();
}

bool CloudValue::LocalCopyStands(const std::string& key) const {
    if (m_lLocalWriteTime == 0 || m_storedCopy.empty() || m_storedTime.empty()) return false;
    return EncryptPrefs::StoredText(key) == m_storedCopy && EncryptPrefs::StoredText(TimeKey(key)) == m_storedTime;
}

const std::string& CloudValue::TimeKey(const std::string& key) const {
    if (m_timeKey.empty() || key != m_timeKeyOf) {
        m_timeKey = WriteTimeKey(key);
        m_timeKeyOf = key;
    }
    return m_timeKey;
}

void CloudValue::NoteStoredCopy() {
    m_storedCopy = EncryptPrefs::lastStoredText();
    m_storedTime.clear(); // until the write time is stored with it
}

void CloudValue::ForgetStoredCopy() {
    m_storedCopy.clear();
    m_storedTime.clear();
}

void CloudValue::RestoreLocalWrite(platform::CloudPreferenceBase& pref) {
    int64_t t = kUnreconciledWrite;
    if (s_bReconciled) {
        const std::string k = WriteTimeKey(pref.key());
        if (EncryptPrefs::HasKey(k)) {
            constexpr int64_t kUnreadable = std::numeric_limits<int64_t>::min();
            bool damaged = false;
            const int64_t stored = detail::SafeRead(
                "CloudValue.PullLocal()", k,
                [&] {
                const int64_t read = EncryptPrefs::GetLong(k, kUnreadable);
                damaged = detail::LocalReadDamaged();
                return read;
                },
                kUnreadable);
            // A time no clock can give (or none that reads as a time) is damaged: the copy counts
            // as older than any snapshot entry, and this device's clock does not follow it. A time
            // that does not decipher goes the same way, told with the store's other damaged
            // entries (the store as it was found is set aside); the next write of the copy
            // replaces it.
            if (platform::CloudPreferenceBase::IsClockTime(stored)) {
                t = stored;
            } else if (damaged) {
                EncryptPrefs::NoteDamageFound();
                NoteDamagedBookkeeping(
                    {k,
                     "was refused as damaged: the copy of " + pref.key() + " counts as older than the cloud snapshot",
                     false, true});
            } else {
                s_refusedTimes.push_back(pref.key());
            }
        }
    }
    m_lLocalWriteTime = std::max(kUnreconciledWrite, t);
    pref.writeTime(m_lLocalWriteTime);
}

void CloudValue::ReportRefusedTimes() {
    if (s_refusedTimes.empty()) return;
    std::string keys;
    for (const std::string& k : s_refusedTimes) keys += (keys.empty() ? "" : ", ") + k;
    const size_t n = s_refusedTimes.size();
    s_refusedTimes.clear();
    engine::Engine::ReportError(
        "CloudValue", "refused the stored write " + std::string(n == 1 ? "time of " : "times of ") + std::to_string(n) +
                          (n == 1 ? " value" : " values") + " in the store (" + keys +
                          ") as damaged: no clock gives them (past the year 9999, below 1 or not a "
                          "number); the copies count as older than the cloud snapshot");
}

std::vector<std::string> CloudValue::ReqLocalKeys() {
    std::vector<std::string> keys{kReconciledKey};
    for (const CloudValue* v : s_values) {
        const std::string k = v->key();
        if (k.empty()) continue;
        keys.push_back(k);
        keys.push_back(WriteTimeKey(k));
    }
    return keys;
}

bool CloudValue::ReqHasLocal() {
    for (CloudValue* v : s_values)
        if (v->HasLocal()) return true;
    return false;
}

void CloudValue::SaveCloud() {
    if (m_bLoaded) {
        // A damaged copy's default waits for the snapshot: it is no write of the player's.
        if (DamagePending()) return;
        CommitCloud();
        return;
    }
    Debug::LogWarningFormat("CloudValue.SaveCloud() is failed! not loaded yet : key = {0}", key());
}

void CloudValue::LoadCloud() {
    m_bLoaded = true;
    PullCloud();
}

void CloudValue::SaveLocal() {
    if (m_bLoaded) {
        PushLocal();
        return;
    }
    Debug::LogWarningFormat("CloudValue.SaveLocal() is failed! not loaded yet : key = {0}", key());
}

void CloudValue::LoadLocal() {
    m_bLoaded = true;
    PullLocal();
}

// ---------------------------------------------------------------------------------------------
// Local writers and readers, one pair per value type, made once.

namespace {

template<class T> struct LocalAccess;

template<> struct LocalAccess<int32_t> {
    static void Push(const std::string& k, const int32_t& v) { EncryptPrefs::SetInt(k, v); }
    static int32_t Pull(const std::string& k, const int32_t& d) { return EncryptPrefs::GetInt(k, d); }
};
template<> struct LocalAccess<int64_t> {
    static void Push(const std::string& k, const int64_t& v) { EncryptPrefs::SetLong(k, v); }
    static int64_t Pull(const std::string& k, const int64_t& d) { return EncryptPrefs::GetLong(k, d); }
};
template<> struct LocalAccess<bool> {
    static void Push(const std::string& k, const bool& v) { EncryptPrefs::SetBool(k, v); }
    static bool Pull(const std::string& k, const bool& d) { return EncryptPrefs::GetBool(k, d); }
};
template<> struct LocalAccess<float> {
    static void Push(const std::string& k, const float& v) { EncryptPrefs::SetFloat(k, v); }
    static float Pull(const std::string& k, const float& d) { return EncryptPrefs::GetFloat(k, d); }
};
template<> struct LocalAccess<double> {
    static void Push(const std::string& k, const double& v) { EncryptPrefs::SetDouble(k, v); }
    static double Pull(const std::string& k, const double& d) { return EncryptPrefs::GetDouble(k, d); }
};

template<class T> EventEx::On<std::string, T> Pusher() {
    static const EventEx::On<std::string, T> pusher = EventEx::Bind<&LocalAccess<T>::Push>();
    return pusher;
}
template<class T> EventEx::Check<T, std::string, T> Puller() {
    static const EventEx::Check<T, std::string, T> puller = EventEx::Bind<&LocalAccess<T>::Pull>();
    return puller;
}

bool LocalHas(const std::string& key) { return !key.empty() && EncryptPrefs::HasKey(key); }

} // namespace

namespace detail {

void CloudDataSetString(const std::string& key, const std::string& value) { EncryptPrefs::SetString(key, value); }

std::string CloudDataGetString(const std::string& key, const std::string& defaultValue) {
    return EncryptPrefs::GetString(key, defaultValue);
}

bool CloudDataHasKey(const std::string& key) { return LocalHas(key); }

bool LocalReadDamaged() noexcept { return EncryptPrefs::lastReadDamaged(); }

std::shared_ptr<platform::nrbf::SurrogateSelector> CloudDataSurrogates() {
    auto ss = std::make_shared<platform::nrbf::SurrogateSelector>();
    Vector3Extensions::AddVector3Surrogate(ss.get());
    Vector2Extensions::AddVector2Surrogate(ss.get());
    return ss;
}

} // namespace detail

// ---------------------------------------------------------------------------------------------
// Concrete observable forms

CloudObEncInt::CloudObEncInt(std::string key, PersistenceType rule, int32_t value, int32_t defaultValue) {
    SetLocalAccess(Pusher<int32_t>(), Puller<int32_t>());
    ScheduleTypedInitialize(std::move(key), rule, value, defaultValue);
}
CloudObEncInt::~CloudObEncInt() = default;
void CloudObEncInt::Initialize(const std::string& key, PersistenceType rule, int32_t value, int32_t defaultValue) {
    m_cloudValue = platform::GamesService::Instance().CreateInt(key, ToServiceRule(rule), value, defaultValue);
}
bool CloudObEncInt::HasLocal() const { return m_cloudValue && LocalHas(key()); }

CloudObEncLong::CloudObEncLong(std::string key, PersistenceType rule, int64_t value, int64_t defaultValue) {
    SetLocalAccess(Pusher<int64_t>(), Puller<int64_t>());
    ScheduleTypedInitialize(std::move(key), rule, value, defaultValue);
}
CloudObEncLong::~CloudObEncLong() = default;
void CloudObEncLong::Initialize(const std::string& key, PersistenceType rule, int64_t value, int64_t defaultValue) {
    m_cloudValue = platform::GamesService::Instance().CreateLong(key, ToServiceRule(rule), value, defaultValue);
}
bool CloudObEncLong::HasLocal() const { return m_cloudValue && LocalHas(key()); }

CloudObEncBool::CloudObEncBool(std::string key, PersistenceType rule, bool value, bool defaultValue) {
    SetLocalAccess(Pusher<bool>(), Puller<bool>());
    ScheduleTypedInitialize(std::move(key), rule, value, defaultValue);
}
CloudObEncBool::~CloudObEncBool() = default;
void CloudObEncBool::Initialize(const std::string& key, PersistenceType rule, bool value, bool defaultValue) {
    m_cloudValue = platform::GamesService::Instance().CreateBool(key, ToServiceRule(rule), value, defaultValue);
}
bool CloudObEncBool::HasLocal() const { return m_cloudValue && LocalHas(key()); }

CloudObEncFloat::CloudObEncFloat(std::string key, PersistenceType rule, float value, float defaultValue) {
    SetLocalAccess(Pusher<float>(), Puller<float>());
    ScheduleTypedInitialize(std::move(key), rule, value, defaultValue);
}
CloudObEncFloat::~CloudObEncFloat() = default;
void CloudObEncFloat::Initialize(const std::string& key, PersistenceType rule, float value, float defaultValue) {
    m_cloudValue = platform::GamesService::Instance().CreateFloat(key, ToServiceRule(rule), value, defaultValue);
}
bool CloudObEncFloat::HasLocal() const { return m_cloudValue && LocalHas(key()); }

CloudObEncDouble::CloudObEncDouble(std::string key, PersistenceType rule, int64_t value, double defaultValue) {
    SetLocalAccess(Pusher<double>(), Puller<double>());
    ScheduleTypedInitialize(std::move(key), rule, static_cast<double>(value), defaultValue);
}
CloudObEncDouble::~CloudObEncDouble() = default;
void CloudObEncDouble::Initialize(const std::string& key, PersistenceType rule, double value, double defaultValue) {
    m_cloudValue = platform::GamesService::Instance().CreateDouble(key, ToServiceRule(rule), value, defaultValue);
}
bool CloudObEncDouble::HasLocal() const { return m_cloudValue && LocalHas(key()); }

// ---------------------------------------------------------------------------------------------
// Dates

CloudValueDateTime::CloudValueDateTime(std::string key, PersistenceType rule, engine::DateTime value,
                                       engine::DateTime defaultValue) {
    SetLocalAccess(EventEx::Bind<&CloudValueDateTime::PushLocalDateTime>(),
                   EventEx::Bind<&CloudValueDateTime::PullLocalDateTime>());
    ScheduleTypedInitialize(std::move(key), rule, value, defaultValue);
}
CloudValueDateTime::~CloudValueDateTime() = default;

void CloudValueDateTime::Initialize(const std::string& key, PersistenceType rule, engine::DateTime value,
                                    engine::DateTime defaultValue) {
    m_cloudValue =
        platform::GamesService::Instance().CreateDate(key, ToServiceRule(rule), value.Ticks(), defaultValue.Ticks());
}
bool CloudValueDateTime::HasLocal() const { return m_cloudValue && LocalHas(key()); }

void CloudValueDateTime::PushLocalDateTime(const std::string& newKey, const engine::DateTime& newValue) {
    EncryptPrefs::SetLong(newKey, newValue.Ticks());
}

engine::DateTime CloudValueDateTime::PullLocalDateTime(const std::string& newKey,
                                                       const engine::DateTime& defaultValue) {
    return engine::DateTime(EncryptPrefs::GetLong(newKey, defaultValue.Ticks()));
}

} // namespace Tamri
