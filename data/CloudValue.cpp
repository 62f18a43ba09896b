/*
 * Keeps a registry of the live cloud values and moves them as a group between the local store and
 * their cloud preferences, by raising four shared events that each value listens to. A value's
 * preference is made only once ReqInitialize has run, and a value that misses a pull reads its
 * stored copy by itself. Every local copy carries a write time, which ranks it against a snapshot
 * entry: kUnreconciledWrite counts as older than real clock times. Copies found damaged stay
 * undecided from the local pull until ReqNoteDamaged settles them, and are not committed
 * meanwhile.
 */
#include "data/CloudValue.h"

#include <algorithm>
#include <type_traits>

#include "data/EncryptPrefs.h"
#include "engine/Engine.h"
#include "framework/StaticReset.h"
#include "framework/VectorSurrogates.h"

namespace Tamri {

namespace {
const StaticReset kResetCloudValue("CloudValue", &CloudValue::ResetLayer, StaticReset::Stage::Framework);

} // namespace

// ---------------------------------------------------------------------------------------------
// CloudValue

CloudValue::CloudValue() {
    // The events and s_values hold the bare address of this object, so the destructor has to take
    // out the same four bindings and the list entry.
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
    // A value destroyed before ReqInitialize still has its initialiser queued, and that would
    // later run on a dead object.
    if (m_pendingInit) onInitialized.Delete(m_pendingInit);
    s_values.erase(std::remove(s_values.begin(), s_values.end(), this), s_values.end());
}

// Runs the initialiser at once when the layer is up, else queues it for ReqInitialize. m_init is
// kept in both cases, because ResetLayer queues it again.
void CloudValue::ScheduleInitialize(EventEx::On<> init) {
    m_init = init;
    if (isInitialized) {
        init.Invoke();
        // Made after the pull: this value missed it, so it reads its stored copy now.
        if (s_bPulled) {
            LoadLocal();
            // With a merge ahead, a damaged copy stays in m_undecided, since the snapshot may
            // still supply its value; a later ReqNoteDamaged decides it.
            if (!s_bMergeAhead) ReqNoteDamaged(false, "it is read from this device only");
        }
        return;
    }
    m_pendingInit = init;
    onInitialized.Add(init);
}

void CloudValue::ReqInitialize() {
    if (isInitialized) return;
    // Set before the initialisers run: a value constructed by one of them then initialises at once
    // instead of joining a queue that has already been taken.
    isInitialized = true;
    const EventEx::On<> pending = onInitialized.Get();
    onInitialized.DeleteAll();
    // The waiting values are collected here because the next loop clears the m_pendingInit marks
    // that identify them.
    std::vector<CloudValue*> waiting;
    for (CloudValue* v : s_values)
        if (v->m_pendingInit) waiting.push_back(v);
    for (CloudValue* v : s_values) v->m_pendingInit = EventEx::On<>();
    pending.Invoke();
    // A pull that came before initialisation was too early for these values, so they read their
    // copies now. An initialiser or an earlier LoadLocal may have destroyed one of them, hence the
    // search in s_values before each pointer is used.
    if (s_bPulled)
        for (CloudValue* v : waiting)
            if (std::find(s_values.begin(), s_values.end(), v) != s_values.end()) v->LoadLocal();
    if (s_bPulled && !s_bMergeAhead) ReqNoteDamaged(false, "it is read from this device only");
}

void CloudValue::ResetLayer() {
    isInitialized = false;
    s_bPulled = false;
    s_bReconciled = false;
    s_bReconciledDecided = false;
    s_bMergeAhead = false;
    // Emptied before the loop below queues the surviving values again, so no initialiser is queued
    // twice.
    onInitialized.DeleteAll();
    // A value that outlives the reset (a function's static) waits for the next initialisation
    // again, as if just made: its cloud preference belonged to the games service being reset.
    for (CloudValue* v : s_values) {
        // Until the next load, SaveCloud and SaveLocal refuse this value, so nothing from before
        // the reset can be written.
        v->m_bLoaded = false;
        v->m_bLocalDamaged = false;
        v->m_undecided.clear();
        v->m_lLocalWriteTime = 0;
        v->ForgetStoredCopy();
        v->m_pendingInit = v->m_init;
        if (v->m_init) onInitialized.Add(v->m_init);
    }
}

void CloudValue::ReqCommitCloud() { onCommitCloud.Call(); }
void CloudValue::ReqPullCloud() {
    // Set before the event is raised, so a value made while the handlers run already counts as
    // late and reads its own copy.
    s_bPulled = true;
    onPullCloud.Call();
}
void CloudValue::ReqPushLocal() { onPushLocal.Call(); }
void CloudValue::ReqPullLocal() {
    s_bPulled = true;
    // The flag has to be settled before onPullLocal, because RestoreLocalWrite consults it for
    // each copy to choose between the stored time and kUnreconciledWrite.
    const Stored<bool> reconciled = EncryptPrefs::ReadBool(kReconciledKey);
    s_bReconciled = reconciled.Or(false);
    // Remembers that the flag was inferred, not read; ReqNoteDamaged writes the inferred flag to
    // the store.
    s_bReconciledDecided = reconciled.damaged();
    if (reconciled.damaged()) {
        // Taken as not reconciled, every copy would lose to an older backup. Only a reconciled
        // store holds write times of this device's clock: they tell.
        s_bReconciled = NewestClockTime() != 0;
        EncryptPrefs::NoteDamaged(
            {kReconciledKey,
             s_bReconciled ? "was taken as reconciled with the cloud snapshot: write times of this device's clock "
                             "stand beside the values"
                           : "was taken as not reconciled with the cloud snapshot: no write time of this device's "
                             "clock stands beside the values, so the copies count as older than the snapshot",
             EncryptPrefs::DamagedEntry::Source::Decided});
    }
    onPullLocal.Call();
}

// Gives the latest real clock time stored beside the values, or 0 when there is none, which
// callers test for. Missing or damaged times read as 0 and cannot raise the result. With A written
// at t1 and B later at t2 the answer is t2, but with B as `except` it is t1.
int64_t CloudValue::NewestClockTime(const std::string& except) {
    int64_t newest = 0;
    for (const CloudValue* v : s_values) {
        const std::string k = v->key();
        if (k.empty() || k == except) continue;
        const int64_t t = EncryptPrefs::ReadLong(WriteTimeKey(k)).Or(0);
        if (t > kUnreconciledWrite && platform::CloudPreferenceBase::IsClockTime(t)) newest = std::max(newest, t);
    }
    return newest;
}

void CloudValue::PulledLocal(platform::CloudPreferenceBase& pref, bool damaged) {
    // Removed first and added again only if damaged, so repeated pulls neither list a preference
    // twice nor keep one that now reads well.
    std::erase(m_undecided, &pref);
    if (&pref == preference()) m_bLocalDamaged = damaged;
    if (!damaged) return;
    EncryptPrefs::FoundDamaged(pref.key()); // an object's text that does not decode is found here
    // Zero marks the preference as unwritten. ReqNoteDamaged relies on it: a time other than zero
    // after a merge means a snapshot entry was taken.
    pref.writeTime(0);
    // Not zero, because StoreLocalWrite gives a zero time a new stamp even when the value is
    // unchanged, and the default would then pass for a fresh write.
    if (&pref == preference()) m_lLocalWriteTime = kUnreconciledWrite;
    m_undecided.push_back(&pref);
}

void CloudValue::ReqNoteDamaged(bool merged, const std::string& why) {
    using Source = EncryptPrefs::DamagedEntry::Source;
    std::vector<EncryptPrefs::DamagedEntry> entries;
    for (CloudValue* v : s_values) {
        for (platform::CloudPreferenceBase* pref : v->m_undecided) {
            // A preference that holds a write after the load took a snapshot entry (it was left
            // unwritten and uncommitted since the pull).
            if (merged && pref->writeTime() != 0) {
                entries.push_back({pref->key(), "took the cloud snapshot's value", Source::Snapshot});
                continue;
            }
            // The default is no write of the player's: older than any snapshot entry until it
            // changes, so a later load still gives the snapshot's value where there is one.
            const bool own = pref == v->preference();
            if (own) v->m_lLocalWriteTime = kUnreconciledWrite;
            pref->writeTime(kUnreconciledWrite);
            if (own && v->TakeStandIn())
                entries.push_back(
                    {pref->key(), "took " + v->m_standInWhat + " (" + why + ")", Source::Default, v->m_standInNotice});
            else entries.push_back({pref->key(), "took its default (" + why + ")", Source::Default});
        }
        // An empty list also lets SaveCloud commit this value again.
        v->m_undecided.clear();
    }
    // Noted: what was decided stands in the store from here on.
    if (s_bReconciledDecided) EncryptPrefs::SetBool(kReconciledKey, s_bReconciled);
    s_bReconciledDecided = false;
    EncryptPrefs::NoteDamaged(std::move(entries));
}

// From here on StoreLocalWrite stamps changed copies with clock times, and later starts trust the
// stored times.
void CloudValue::MarkReconciled() {
    s_bReconciled = true;
    EncryptPrefs::SetBool(kReconciledKey, true);
}

// Clears only the times held by the preferences; m_lLocalWriteTime and the entries in the store
// stay as they are. Values without a preference are skipped.
void CloudValue::ReqForgetWrites() {
    for (CloudValue* v : s_values)
        if (platform::CloudPreferenceBase* pref = v->preference()) pref->writeTime(0);
}

// Stores the write time beside the copy. An unchanged value keeps its time: a copy written at t1
// and saved again at t2 still says t1, so saving alone never makes it look newer than a snapshot
// written in between. A time of zero is replaced in any case.
void CloudValue::StoreLocalWrite(const std::string& key, bool changed) {
    if (changed || m_lLocalWriteTime == 0)
        m_lLocalWriteTime = s_bReconciled ? platform::CloudPreferenceBase::NextWriteTime() : kUnreconciledWrite;
    EncryptPrefs::SetLong(TimeKey(key), m_lLocalWriteTime);
    m_storedTime = EncryptPrefs::lastStoredText();
}

// Tells whether the store still holds exactly the copy and time this value last noted. Both texts
// are compared with the store itself, so an entry changed or removed by other code gives false, as
// does a value with nothing noted.
bool CloudValue::LocalCopyStands(const std::string& key) const {
    if (m_lLocalWriteTime == 0 || m_storedCopy.empty() || m_storedTime.empty()) return false;
    return EncryptPrefs::StoredText(key) == m_storedCopy && EncryptPrefs::StoredText(TimeKey(key)) == m_storedTime;
}

// Caches the derived key and builds it again only when the key changes. The returned reference is
// to that cache, so a call with another key changes what it refers to.
const std::string& CloudValue::TimeKey(const std::string& key) const {
    if (m_timeKey.empty() || key != m_timeKeyOf) {
        m_timeKey = WriteTimeKey(key);
        m_timeKeyOf = key;
    }
    return m_timeKey;
}

// Belongs directly after the copy is written and before StoreLocalWrite. In the other order it
// would clear the time text just noted, and LocalCopyStands would stay false.
void CloudValue::NoteStoredCopy() {
    m_storedCopy = EncryptPrefs::lastStoredText();
    m_storedTime.clear(); // until the write time is stored with it
}

void CloudValue::ForgetStoredCopy() {
    m_storedCopy.clear();
    m_storedTime.clear();
}

void CloudValue::RestoreLocalWrite(platform::CloudPreferenceBase& pref) {
    // This stands for a store that was never reconciled, and also for a reconciled one where the
    // time is simply missing; neither is reported.
    int64_t t = kUnreconciledWrite;
    if (s_bReconciled) {
        const std::string k = WriteTimeKey(pref.key());
        const Stored<int64_t> stored = EncryptPrefs::ReadLong(k);
        if (stored.hasValue() && platform::CloudPreferenceBase::IsClockTime(stored.value)) {
            t = stored.value;
        } else if (!stored.missing()) {
            // A time that is damaged, or that no clock gives, says nothing of when the copy was
            // written, and this device's clock does not follow it. The copy itself is intact and
            // was written with the store's other values: the newest of their times stands in, so
            // the hands played since the backup are not lost to it (with none, the copy counts as
            // older than any snapshot entry). The next write of the copy replaces the entry.
            const int64_t newest = NewestClockTime(pref.key());
            if (newest != 0) t = newest;
            EncryptPrefs::NoteDamaged(
                {k,
                 "was refused as damaged: the copy of " + pref.key() +
                     (newest != 0 ? " takes the newest write time of the store's other values, with which it was "
                                    "written"
                                  : " counts as older than the cloud snapshot, as no other value's write time "
                                    "stands in the store"),
                 EncryptPrefs::DamagedEntry::Source::Decided});
        }
    }
    // The lower bound keeps the time from falling below kUnreconciledWrite.
    m_lLocalWriteTime = std::max(kUnreconciledWrite, t);
    pref.writeTime(m_lLocalWriteTime);
}

// Lists the store entries that belong to the player's cloud values: the reconciled flag, then each
// copy with its write time. Values without a key have no entry and are left out.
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
        // A damaged copy's default waits for the load to decide it: it is no write of the player's.
        if (!m_undecided.empty()) return;
        CommitCloud();
        return;
    }
    Debug::LogWarningFormat("CloudValue.SaveCloud() is failed! not loaded yet : key = {0}", key());
}

void CloudValue::LoadCloud() {
    // Set before the pull, so a save raised from inside it is not refused.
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
// Local writers and readers of the number kinds, one pair per kind, made once, and their cloud
// preferences.

namespace {

// Picks the store's setter by exact type at compile time; a type not named here goes to SetDouble.
// A single function template gives Bind one address per kind.
template<class T> void Push(const std::string& k, const T& v) {
    if constexpr (std::is_same_v<T, int32_t>) EncryptPrefs::SetInt(k, v);
    else if constexpr (std::is_same_v<T, int64_t>) EncryptPrefs::SetLong(k, v);
    else if constexpr (std::is_same_v<T, bool>) EncryptPrefs::SetBool(k, v);
    else if constexpr (std::is_same_v<T, float>) EncryptPrefs::SetFloat(k, v);
    else EncryptPrefs::SetDouble(k, v);
}

} // namespace

namespace detail {

// The binding is made on the first call for each kind and shared from then on; callers get a copy.
template<class T> EventEx::On<std::string, T> LocalPusher() {
    static const EventEx::On<std::string, T> pusher = EventEx::Bind<&Push<T>>();
    return pusher;
}

template<class T> EventEx::Check<Stored<T>, std::string> LocalPuller() {
    static const EventEx::Check<Stored<T>, std::string> puller = EventEx::Bind<&EncryptPrefs::Read<T>>();
    return puller;
}

template<class T>
std::shared_ptr<platform::CloudPreference<T>> CreateCloudPreference(const std::string& key, PersistenceType rule,
                                                                    T value, T defaultValue) {
    platform::GamesService& gs = platform::GamesService::Instance();
    const platform::PersistenceRule r = ToServiceRule(rule);
    if constexpr (std::is_same_v<T, int32_t>) return gs.CreateInt(key, r, value, defaultValue);
    else if constexpr (std::is_same_v<T, int64_t>) return gs.CreateLong(key, r, value, defaultValue);
    else if constexpr (std::is_same_v<T, bool>) return gs.CreateBool(key, r, value, defaultValue);
    else if constexpr (std::is_same_v<T, float>) return gs.CreateFloat(key, r, value, defaultValue);
    else return gs.CreateDouble(key, r, value, defaultValue);
}

// The templates are defined in this source file, so other files can link only to the kinds
// instantiated here. A further number type needs its own line below and a branch in Push and
// CreateCloudPreference.
#define PELMORA_CLOUD_NUMBER_KIND(T)                                                                    \
    template EventEx::On<std::string, T> LocalPusher<T>();                                              \
    template EventEx::Check<Stored<T>, std::string> LocalPuller<T>();                                   \
    template std::shared_ptr<platform::CloudPreference<T>> CreateCloudPreference<T>(const std::string&, \
                                                                                    PersistenceType, T, T);
PELMORA_CLOUD_NUMBER_KIND(int32_t)
PELMORA_CLOUD_NUMBER_KIND(int64_t)
PELMORA_CLOUD_NUMBER_KIND(bool)
PELMORA_CLOUD_NUMBER_KIND(float)
PELMORA_CLOUD_NUMBER_KIND(double)
#undef PELMORA_CLOUD_NUMBER_KIND

bool LocalHas(const std::string& key) { return !key.empty() && EncryptPrefs::HasKey(key); }

void CloudDataSetString(const std::string& key, const std::string& value) { EncryptPrefs::SetString(key, value); }

Stored<std::string> CloudDataReadString(const std::string& key) { return EncryptPrefs::ReadString(key); }

bool CloudDataHasKey(const std::string& key) { return LocalHas(key); }

// Makes a new selector on each call, which the caller owns, so that vectors inside an object can
// be serialised.
std::shared_ptr<platform::nrbf::SurrogateSelector> CloudDataSurrogates() {
    auto ss = std::make_shared<platform::nrbf::SurrogateSelector>();
    Vector3Extensions::AddVector3Surrogate(ss.get());
    Vector2Extensions::AddVector2Surrogate(ss.get());
    return ss;
}

} // namespace detail

// ---------------------------------------------------------------------------------------------
// Dates

CloudValueDateTime::CloudValueDateTime(std::string key, PersistenceType rule, engine::DateTime value,
                                       engine::DateTime defaultValue) {
    // The accessors must be in place first: when the layer is already initialised and pulled,
    // scheduling reads the local copy at once.
    SetLocalAccess(EventEx::Bind<&CloudValueDateTime::PushLocalDateTime>(),
                   EventEx::Bind<&CloudValueDateTime::ReadLocalDateTime>());
    ScheduleTypedInitialize(std::move(key), rule, value, defaultValue);
}
CloudValueDateTime::~CloudValueDateTime() = default;

void CloudValueDateTime::Initialize(const std::string& key, PersistenceType rule, engine::DateTime value,
                                    engine::DateTime defaultValue) {
    // Dates travel as their tick count, in the cloud as in the local store, so both sides hold the
    // same whole number.
    m_cloudValue =
        platform::GamesService::Instance().CreateDate(key, ToServiceRule(rule), value.Ticks(), defaultValue.Ticks());
}
// False before initialisation too, when there is no preference yet, even if the store holds an
// entry.
bool CloudValueDateTime::HasLocal() const { return m_cloudValue && detail::LocalHas(key()); }

void CloudValueDateTime::PushLocalDateTime(const std::string& newKey, const engine::DateTime& newValue) {
    EncryptPrefs::SetLong(newKey, newValue.Ticks());
}

Stored<engine::DateTime> CloudValueDateTime::ReadLocalDateTime(const std::string& newKey) {
    // Converting inside Stored lets the caller still tell a missing entry from a damaged one.
    return EncryptPrefs::ReadLong(newKey).Map([](int64_t ticks) { return engine::DateTime(ticks); });
}

// Here a missing and a damaged entry both end as the default; code that must tell them apart uses
// ReadLocalDateTime.
engine::DateTime CloudValueDateTime::PullLocalDateTime(const std::string& newKey,
                                                       const engine::DateTime& defaultValue) {
    return ReadLocalDateTime(newKey).Or(defaultValue);
}

} // namespace Tamri
