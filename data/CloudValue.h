#pragma once
// Cloud values: named persistent values with two copies, one in the enciphered local store
// (EncryptPrefs) and one in the games service's typed cloud preference of the same key, which the
// service saves into and loads from the player's cloud snapshot.
//
// Every value enters itself at construction in four static broadcast lists, so the cloud manager
// moves all of them at once:
//   CloudValue::ReqCommitCloud()   every loaded value into its cloud preference (before a save)
//   CloudValue::ReqPullCloud()     every value out of its cloud preference (after a load)
//   CloudValue::ReqPushLocal()     every loaded value into the local store
//   CloudValue::ReqPullLocal()     every value out of the local store
// A value counts as loaded once it has been pulled from either copy; before that the two save
// steps refuse (a warning, nothing written). SetValue writes the local copy at once, loaded or not.
//
// A value's cloud preference is made when the layer is initialised (CloudValue::ReqInitialize,
// from the cloud manager's start), or at once for a value made after that; until then its key
// reads empty and its local copy is neither read nor written. A value that gets its preference
// after the values were pulled (a component made later than the cloud manager's start) pulls its
// own local copy at once, so it never stays unloaded and is never saved over what is stored.
//
// The family:
//   CloudValue                            the untyped base: lists, loaded flag, guarded steps
//   CloudValueOf<T>                       a typed value (value get/set, SetValue, Initialize)
//   CloudValueOf<T, TCloud>               with its cloud preference and local writer and reader
//   CloudObservableValue<T, TOb, TCloud>  the value kept in an observable that screens watch
//   CloudObEncInt, CloudObEncLong, CloudObEncBool, CloudObEncFloat, CloudObEncDouble
//   CloudValueDateTime                    a date, kept as its ticks
//   CloudData<T>                          a serialisable object, stored as the Base64 text of its
//                                         binary object serialisation
//
// A local copy that gives no value (EncryptPrefs: an entry of another kind, one that does not
// decipher, or an object's text that does not decode) is a damaged entry: the value takes its
// default for now, and its cloud preference counts as unwritten and is not committed, so that the
// snapshot load that follows gives it the snapshot's value by the value's rule. When the load is
// over (or none follows) each such copy is noted with where its value came from
// (ReqNoteDamaged), and the cloud manager tells them in the start's one line, the store as it was
// found set aside; the entries that read keep their values. A value left at its default (or the
// value that stands in for it, StandInForDamage) counts as older than any snapshot entry until it
// changes.
//
// The observable forms also write their local copy whenever their observable changes outside a
// pull once the value is loaded, so a value set on the observer (first-run money, a bankruptcy
// restore) is never left for a later save that a crash could prevent.
//
// Main thread only.
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/Serializer.h"
#include "data/Stored.h"
#include "engine/DateTime.h"
#include "framework/Debug.h"
#include "framework/EventEx.h"
#include "framework/ObservableTypes.h"
#include "framework/TypeName.h"
#include "platform/Crypto.h"
#include "platform/GamesService.h"
#include "platform/Nrbf.h"

namespace Tamri {

// The conflict rule between two copies of a value: 0 the latest write wins, 1 the highest value
// wins, 2 the lowest value wins. The games service applies it when it merges a snapshot.
enum class PersistenceType : int { Latest = 0, Highest = 1, Lowest = 2 };

inline platform::PersistenceRule ToServiceRule(PersistenceType t) {
    return static_cast<platform::PersistenceRule>(static_cast<int>(t));
}

// ---------------------------------------------------------------------------------------------

class CloudValue {
public:
    virtual ~CloudValue();
    CloudValue(const CloudValue&) = delete;
    CloudValue& operator=(const CloudValue&) = delete;

    // False until the cloud manager initialises the layer.
    static inline bool isInitialized = false;
    // The delayed set-up steps of values made before initialisation; run once, then cleared.
    static inline EventEx::Type<> onInitialized;
    // The four broadcast lists, in construction order.
    static inline EventEx::Type<> onCommitCloud;
    static inline EventEx::Type<> onPullCloud;
    static inline EventEx::Type<> onPushLocal;
    static inline EventEx::Type<> onPullLocal;

    // Once per run: sets isInitialized and runs (then clears) onInitialized.
    static void ReqInitialize();
    static void ReqCommitCloud();
    static void ReqPullCloud();
    static void ReqPushLocal();
    static void ReqPullLocal();
    // True when the local store holds the copy of at least one value with a cloud preference:
    // the player has played on this device.
    static bool ReqHasLocal();
    // The local store's keys that hold the player's progress: every value's copy and its write
    // time, and the reconciled flag. The rest of the store (sound, language, rule options, ...)
    // belongs to the device.
    static std::vector<std::string> ReqLocalKeys();
    // Whether the values have been pulled (from the local store or the snapshot) this run.
    static bool isPulled() noexcept { return s_bPulled; }
    // Notes (EncryptPrefs::NoteDamaged) each local copy the last pull found damaged with where its
    // value came from, once a load has decided it: after a snapshot load that merged (`merged`), a
    // value whose preference took a snapshot entry has the snapshot's value; every other one keeps
    // its default or the value that stands in for it, for the reason `why` ("the cloud snapshot
    // holds none", ...). A reconciled flag decided at the pull is written then. Nothing when none
    // was found damaged.
    static void ReqNoteDamaged(bool merged, const std::string& why);
    // Whether a snapshot load is to merge with the local copies read now (the cloud manager's
    // automatic load): a value made meanwhile waits for it with a damaged copy, and is noted with
    // the others; otherwise it is noted (and told) at once.
    static void AwaitMerge(bool ahead) noexcept { s_bMergeAhead = ahead; }
    // Tamri::ResetAll: the layer counts as not initialised nor pulled again and pending set-up
    // steps are dropped.
    static void ResetLayer();

    bool isLoaded() const noexcept { return m_bLoaded; }
    // Whether the last pull from the local store found this value's copy damaged (it then took the
    // snapshot's value, or its default or stand-in, see ReqNoteDamaged).
    bool wasLocalDamaged() const noexcept { return m_bLocalDamaged; }

    // The guarded steps that the broadcast lists hold.
    void SaveCloud();
    void LoadCloud();
    void SaveLocal();
    void LoadLocal();

    virtual void CommitCloud() = 0;
    virtual void PullCloud() = 0;
    virtual void PushLocal() = 0;
    virtual void PullLocal() = 0;
    virtual std::string key() const = 0;
    // Whether the local store holds this value's copy (false without a cloud preference).
    virtual bool HasLocal() const = 0;
    // The cloud preference, none until the layer is initialised.
    virtual platform::CloudPreferenceBase* preference() const = 0;

    // Whether this device's local copies have been reconciled with the cloud snapshot: a load
    // merged the snapshot into them, or found none to merge. Until then every local write counts
    // as older than any snapshot entry, so a profile made while signed out (a first-run fallback)
    // never wins against a snapshot by being the latest write. Kept in the local store; a damaged
    // entry is decided from the write times beside the values (only a reconciled store holds
    // times of this device's clock) and noted.
    static bool isReconciled() noexcept { return s_bReconciled; }
    static void MarkReconciled();
    // Makes every cloud preference count as unwritten, so that the next snapshot load replaces
    // every value the snapshot holds (a restore).
    static void ReqForgetWrites();

    // The local store's keys of the reconciled flag and of a value's write time.
    static constexpr const char* kReconciledKey = "CLOUD_RECONCILED";
    static std::string WriteTimeKey(const std::string& key) { return key + "_WRITE_TIME"; }
    // The write time of a local copy that was never reconciled: older than any snapshot entry.
    static constexpr int64_t kUnreconciledWrite = 1;

protected:
    CloudValue();
    // Runs `init` now when the layer is initialised, else keeps it for ReqInitialize. The most
    // derived constructor calls this last, so its Initialize override is the one that runs.
    void ScheduleInitialize(EventEx::On<> init);

    // Brings the preference to `v` when it differs (or holds no write yet), stamped now once the
    // copies are reconciled and as older than any snapshot entry before.
    template<class P, class V> static void SyncPreference(P& pref, V v) {
        if (pref.writeTime() != 0 && pref.value() == v) return;
        pref.value(std::move(v));
        if (!s_bReconciled) pref.writeTime(kUnreconciledWrite);
    }
    // The write time of the local copy, kept beside it in the store. A push stamps it when the
    // value differs from the copy last written or read (now once reconciled, else as older than
    // any snapshot entry); a pull reads it back and hands copy and time to the preference, so that
    // a snapshot load merges with them instead of replacing them.
    // A stored time that is damaged or that no clock can give is refused and noted: the copy is
    // intact and was written with the store's other values, so it takes the newest write time of
    // theirs (older than any snapshot entry when none stands), and this device's clock does not
    // follow the refused one.
    void StoreLocalWrite(const std::string& key, bool changed);
    void RestoreLocalWrite(platform::CloudPreferenceBase& pref);
    // What a pull from the local store found of the copy of `pref` (this value's preference, or
    // another one it keeps, as a daily value's date): damaged or not, in place of what an earlier
    // pull found. A damaged copy leaves the preference at its default, unwritten, for the load to
    // decide (a snapshot entry takes its place), and the value commits nothing until then.
    template<class P, class V> void PulledCopy(P& pref, const Stored<V>& stored) {
        if (stored.damaged()) pref.value(pref.defaultValue());
        PulledLocal(pref, stored.damaged());
    }
    // The same for the value's own preference, every kind alike: a copy found there is a write of
    // this device's own, which the preference takes with its stored time.
    template<class P, class V> void PullStored(P& pref, const Stored<V>& stored) {
        ForgetStoredCopy();
        PulledCopy(pref, stored);
        if (!stored.hasValue()) return;
        pref.value(stored.value);
        RestoreLocalWrite(pref);
    }
    // The stand-in for a damaged copy that no load gave a value (StandInForDamage): taken, as a
    // write older than any snapshot entry; false when the value has none.
    virtual bool TakeStandIn() { return false; }
    std::string m_standInWhat; // how the line names the stand-in
    std::string m_standInNotice; // how the player is told of it
    int64_t m_lLocalWriteTime = 0; // 0: none known yet

    // A push of a value equal to the copy last written is skipped while the store still holds
    // that copy and its write time exactly as this value stored them: the entries would only get
    // a new random vector. Anything else that wrote or removed either entry (a delete, a reset of
    // the store, another writer) makes the next push write again.
    bool LocalCopyStands(const std::string& key) const;
    // Keeps the stored text of the copy just written (EncryptPrefs' last write).
    void NoteStoredCopy();
    // The next push writes, whatever it holds (after a pull or a reset).
    void ForgetStoredCopy();

    bool m_bLoaded = false;
    bool m_bLocalDamaged = false;

private:
    void PulledLocal(platform::CloudPreferenceBase& pref, bool damaged);
    // The preferences whose copies the last pull found damaged, left for a load to decide.
    std::vector<platform::CloudPreferenceBase*> m_undecided;
    std::string m_storedCopy; // the stored texts of the copy and its write time as last written
    std::string m_storedTime;
    // WriteTimeKey of the key last asked for, made once.
    const std::string& TimeKey(const std::string& key) const;
    mutable std::string m_timeKeyOf;
    mutable std::string m_timeKey;
    EventEx::On<> m_init; // what makes its cloud preference; kept for a reset of the layer
    EventEx::On<> m_pendingInit;
    static inline std::vector<CloudValue*> s_values;
    static inline bool s_bPulled = false;
    static inline bool s_bReconciled = false;
    static inline bool s_bReconciledDecided = false; // the flag was damaged; written once noted
    // The newest write time of this device's clock (not the mark of an unreconciled copy) that
    // stands in the store beside a value other than `except`; 0 when none does.
    static int64_t NewestClockTime(const std::string& except = {});
    static inline bool s_bMergeAhead = false;
};

// ---------------------------------------------------------------------------------------------

namespace detail {

// How a value type travels to its cloud preference and back.
template<class T> struct CloudConvert {
    using Cloud = T;
    static Cloud ToCloud(const T& v) { return v; }
    static T FromCloud(const Cloud& v) { return v; }
};
template<> struct CloudConvert<engine::DateTime> {
    using Cloud = int64_t;
    static Cloud ToCloud(const engine::DateTime& v) { return v.Ticks(); }
    static engine::DateTime FromCloud(const Cloud& v) { return engine::DateTime(v); }
};

} // namespace detail

template<class T, class TCloud = void> class CloudValueOf;

// A typed cloud value.
template<class T> class CloudValueOf<T, void> : public CloudValue {
public:
    virtual T value() const = 0;
    virtual void value(T newValue) = 0;
    virtual void Initialize(const std::string& key, PersistenceType rule, T newValue, T defaultValue) = 0;

    // value = newValue, then the local copy is written at once (loaded or not).
    void SetValue(T newValue) {
        value(std::move(newValue));
        PushLocal();
    }

protected:
    CloudValueOf() = default;
    void ScheduleTypedInitialize(std::string key, PersistenceType rule, T newValue, T defaultValue) {
        ScheduleInitialize(
            EventEx::On<>([this, key = std::move(key), rule, newValue = std::move(newValue),
                           defaultValue = std::move(defaultValue)] { Initialize(key, rule, newValue, defaultValue); }));
    }
};

// A typed cloud value with its cloud preference (TCloud) and its local writer and reader.
template<class T, class TCloud> class CloudValueOf : public CloudValueOf<T, void> {
public:
    using Convert = detail::CloudConvert<T>;

    std::string key() const override { return m_cloudValue ? m_cloudValue->key() : std::string(); }
    // The cloud preference's default, or T's zero while it has none.
    T defaultValue() const { return m_cloudValue ? Convert::FromCloud(m_cloudValue->defaultValue()) : T{}; }

    void CommitCloud() override {
        if (!m_cloudValue) {
            Debug::LogErrorFormat("CloudValue.CommitCloud() is failed - not Initialized");
            return;
        }
        CloudValue::SyncPreference(*m_cloudValue, Convert::ToCloud(this->value()));
    }
    void PullCloud() override {
        if (!m_cloudValue) {
            Debug::LogErrorFormat("CloudValue.PullCloud() is failed - not Initialized");
            return;
        }
        this->value(Convert::FromCloud(m_cloudValue->value()));
        // The next push writes the pulled value with the time it was written where it came from.
        m_lastLocal = m_cloudValue->value();
        this->m_lLocalWriteTime = m_cloudValue->writeTime();
        this->ForgetStoredCopy();
    }
    void PushLocal() override {
        if (!m_cloudValue) return;
        const std::string& k = m_cloudValue->key();
        const T v = this->value();
        const auto cloud = Convert::ToCloud(v);
        const bool changed = !m_lastLocal || !(*m_lastLocal == cloud);
        if (!changed && this->LocalCopyStands(k)) return;
        m_lastLocal = cloud;
        m_localPusher.Call(k, v);
        this->NoteStoredCopy();
        this->StoreLocalWrite(k, changed);
    }
    void PullLocal() override {
        if (!m_cloudValue) return;
        const Stored<T> stored = m_localPuller.Call(key());
        this->value(stored.Or(defaultValue()));
        m_lastLocal = Convert::ToCloud(this->value());
        this->PullStored(*m_cloudValue, stored.Map([](const T& v) { return Convert::ToCloud(v); }));
    }
    // What a copy found damaged takes when no load gives it a value, in place of its default: `v`,
    // named `what` in the line ("level 1") and told the player in `notice` (a clause of the
    // player's words; empty for the common sentence). Like the default it counts as older than
    // any snapshot entry until it changes.
    struct StandIn {
        T value;
        std::string what;
        std::string notice = {};
    };
    void StandInForDamage(T v, std::string what, std::string notice = {}) {
        StandInForDamage([s = StandIn{std::move(v), std::move(what), std::move(notice)}] { return s; });
    }
    // The same, made when it is taken: a stand-in that depends on the values loaded before it.
    void StandInForDamage(std::function<StandIn()> make) { m_standIn = std::move(make); }
    platform::CloudPreferenceBase* preference() const override { return m_cloudValue.get(); }

    const std::shared_ptr<TCloud>& cloudPreference() const noexcept { return m_cloudValue; }

protected:
    CloudValueOf() = default;
    void SetLocalAccess(EventEx::On<std::string, T> pusher, EventEx::Check<Stored<T>, std::string> puller) {
        m_localPusher.Set(std::move(pusher));
        m_localPuller.Set(std::move(puller));
    }
    bool TakeStandIn() override {
        if (!m_standIn || !m_cloudValue) return false;
        StandIn s = m_standIn();
        this->m_standInWhat = std::move(s.what);
        this->m_standInNotice = std::move(s.notice);
        m_cloudValue->value(Convert::ToCloud(s.value));
        m_cloudValue->writeTime(CloudValue::kUnreconciledWrite);
        this->PullCloud();
        return true;
    }

    std::shared_ptr<TCloud> m_cloudValue;
    std::optional<typename Convert::Cloud> m_lastLocal; // the local copy last written or read
    EventEx::Type<std::string, T> m_localPusher;
    // The local reader: what the store holds under the key.
    EventEx::TypeCheck<Stored<T>, std::string> m_localPuller;
    std::function<StandIn()> m_standIn;
};

// ---------------------------------------------------------------------------------------------

// A cloud value kept in an observable value object (TOb), so screens see every change, from play,
// a load or a restore alike.
template<class T, class TOb, class TCloud> class CloudObservableValue : public CloudValueOf<T, TCloud> {
public:
    ~CloudObservableValue() override {
        m_observer.DelObserver(EventEx::Bind<&CloudObservableValue::OnObserverChanged>(this));
    }

    T value() const override { return m_observer.Value(); }
    void value(T newValue) override { m_observer.Value(std::move(newValue)); }
    TOb& observer() noexcept { return m_observer; }
    const TOb& observer() const noexcept { return m_observer; }

    void PullCloud() override {
        Pulling guard(*this);
        CloudValueOf<T, TCloud>::PullCloud();
    }
    void PullLocal() override {
        Pulling guard(*this);
        CloudValueOf<T, TCloud>::PullLocal();
    }

protected:
    CloudObservableValue() : m_observer() {
        m_observer.AddObserver(EventEx::Bind<&CloudObservableValue::OnObserverChanged>(this), false);
    }

private:
    struct Pulling {
        explicit Pulling(CloudObservableValue& v) : self(v), was(v.m_bPulling) { v.m_bPulling = true; }
        ~Pulling() { self.m_bPulling = was; }
        CloudObservableValue& self;
        bool was;
    };
    // A change made while the value is loaded, other than by a pull, goes to the local store now.
    void OnObserverChanged(TOb&) {
        if (this->m_bLoaded && !m_bPulling) this->PushLocal();
    }

    TOb m_observer;
    bool m_bPulling = false;
};

namespace detail {
// The local store's writer and reader of a number kind, and its cloud preference; defined with the
// store for int32_t, int64_t, bool, float and double.
template<class T> EventEx::On<std::string, T> LocalPusher();
template<class T> EventEx::Check<Stored<T>, std::string> LocalPuller();
template<class T>
std::shared_ptr<platform::CloudPreference<T>> CreateCloudPreference(const std::string& key, PersistenceType rule,
                                                                    T value, T defaultValue);
// Whether the local store holds an entry under `key`.
bool LocalHas(const std::string& key);
} // namespace detail

// The observable value of a number kind (the level, money, flags, time scales); its initial value
// comes as `Init` (a double's as a whole number, converted).
template<class T, class TOb, class Init = T>
class CloudObEnc final : public CloudObservableValue<T, TOb, platform::CloudPreference<T>> {
public:
    CloudObEnc(std::string key, PersistenceType rule, Init value, T defaultValue) {
        this->SetLocalAccess(detail::LocalPusher<T>(), detail::LocalPuller<T>());
        this->ScheduleTypedInitialize(std::move(key), rule, static_cast<T>(value), defaultValue);
    }
    void Initialize(const std::string& key, PersistenceType rule, T value, T defaultValue) override {
        this->m_cloudValue = detail::CreateCloudPreference<T>(key, rule, value, defaultValue);
    }
    bool HasLocal() const override { return this->m_cloudValue && detail::LocalHas(this->key()); }
};

using CloudObEncInt = CloudObEnc<int32_t, ObEncInt>;
using CloudObEncLong = CloudObEnc<int64_t, ObEncLong>;
using CloudObEncBool = CloudObEnc<bool, ObEncBool>;
using CloudObEncFloat = CloudObEnc<float, ObEncFloat>;
using CloudObEncDouble = CloudObEnc<double, ObEncDouble, int64_t>;

// A date, read and written without notification; stored locally as its ticks ("!L").
class CloudValueDateTime final : public CloudValueOf<engine::DateTime, platform::CloudPrefDate> {
public:
    CloudValueDateTime(std::string key, PersistenceType rule, engine::DateTime value, engine::DateTime defaultValue);
    ~CloudValueDateTime() override;
    engine::DateTime value() const override { return m_localValue; }
    void value(engine::DateTime newValue) override { m_localValue = newValue; }
    void Initialize(const std::string& key, PersistenceType rule, engine::DateTime value,
                    engine::DateTime defaultValue) override;
    bool HasLocal() const override;

    static void PushLocalDateTime(const std::string& newKey, const engine::DateTime& newValue);
    // The local reader: what the store holds under the key, as a date.
    static Stored<engine::DateTime> ReadLocalDateTime(const std::string& newKey);
    // The stored date, or `defaultValue` when there is none (missing or damaged).
    static engine::DateTime PullLocalDateTime(const std::string& newKey, const engine::DateTime& defaultValue);

private:
    engine::DateTime m_localValue;
};

// ---------------------------------------------------------------------------------------------

namespace detail {
// The local store's text access for CloudData (defined with the store).
void CloudDataSetString(const std::string& key, const std::string& value);
Stored<std::string> CloudDataReadString(const std::string& key);
bool CloudDataHasKey(const std::string& key);
// The surrogates every cloud object is written with: the 3-float and then the 2-float vector.
std::shared_ptr<platform::nrbf::SurrogateSelector> CloudDataSurrogates();
} // namespace detail

// A serialisable object (held by std::shared_ptr; none until loaded or set), stored as the Base64
// text of its binary object serialisation in both copies. The owner changes the object in place
// and calls SaveLocal.
template<class T> class CloudData final : public CloudValueOf<std::shared_ptr<T>> {
public:
    using Ptr = std::shared_ptr<T>;

    CloudData(std::string key, PersistenceType rule, Ptr value, Ptr defaultValue) {
        this->ScheduleTypedInitialize(std::move(key), rule, std::move(value), std::move(defaultValue));
    }
    ~CloudData() override = default;

    std::string key() const override { return m_cloudValue ? m_cloudValue->key() : std::string(); }
    Ptr value() const override { return m_localValue; }
    void value(Ptr newValue) override { m_localValue = std::move(newValue); }
    // None when the default text is empty; else a new object decoded from it on every call.
    Ptr defaultValue() const {
        if (!m_cloudValue || m_cloudValue->defaultValue().empty()) return nullptr;
        return ToCloudValue(m_cloudValue->defaultValue(), nullptr);
    }

    void Initialize(const std::string& key, PersistenceType rule, Ptr value, Ptr defaultValue) override {
        m_cloudValue = platform::GamesService::Instance().CreateText(key, ToServiceRule(rule), ToCloudString(value),
                                                                     ToCloudString(defaultValue));
    }

    void CommitCloud() override {
        if (!m_cloudValue) {
            Debug::LogErrorFormat("CloudData<{0}>.CommitCloud() is failed - not Initialized", TypeName<T>());
            return;
        }
        CloudValue::SyncPreference(*m_cloudValue, CurrentText());
    }
    void PullCloud() override {
        if (!m_cloudValue) {
            Debug::LogErrorFormat("CloudData<{0}>.PullCloud() is failed - not Initialized", TypeName<T>());
            return;
        }
        m_localValue = ToCloudValue(m_cloudValue->value(), defaultValue());
        m_lastLocalText = CurrentText();
        this->m_lLocalWriteTime = m_cloudValue->writeTime();
        this->ForgetStoredCopy();
    }
    void PushLocal() override {
        if (!m_cloudValue) {
            Debug::LogErrorFormat("CloudData<{0}>.PushLocal() is failed - not Initialized", TypeName<T>());
            return;
        }
        const std::string& k = m_cloudValue->key();
        std::string text = CurrentText();
        const bool changed = !m_lastLocalText || *m_lastLocalText != text;
        if (!changed && this->LocalCopyStands(k)) return;
        detail::CloudDataSetString(k, text);
        this->NoteStoredCopy();
        m_lastLocalText = std::move(text);
        this->StoreLocalWrite(k, changed);
    }
    void PullLocal() override {
        if (!m_cloudValue) return;
        Stored<std::string> stored = detail::CloudDataReadString(m_cloudValue->key());
        const std::string text = stored.Or(m_cloudValue->defaultValue());
        bool undecoded = false;
        if (!stored.damaged()) m_localValue = Decode(text, defaultValue(), undecoded);
        // A text that gives no object is a damaged copy as well: the default for now.
        if (undecoded) stored.state = Stored<std::string>::State::Damaged;
        if (stored.damaged()) m_localValue = defaultValue();
        m_lastLocalText = stored.damaged() ? CurrentText() : text;
        this->PullStored(*m_cloudValue, stored);
    }
    bool HasLocal() const override { return m_cloudValue && detail::CloudDataHasKey(m_cloudValue->key()); }
    platform::CloudPreferenceBase* preference() const override { return m_cloudValue.get(); }

    // The selector of the shared formatter: the 3-float and then the 2-float vector surrogate.
    static std::shared_ptr<platform::nrbf::SurrogateSelector> CreateDefaultSurrogate() {
        return detail::CloudDataSurrogates();
    }
    // The shared formatter of T, made once, with the vector surrogates.
    static const platform::nrbf::BinaryFormatter& defaultBinaryFormatter() {
        static const platform::nrbf::BinaryFormatter formatter = [] {
            platform::nrbf::BinaryFormatter f;
            f.surrogateSelector = CreateDefaultSurrogate();
            return f;
        }();
        return formatter;
    }

    // None gives the empty text; otherwise standard Base64 of the serialised object. An object
    // that cannot be serialised gives the empty text and an error line.
    static std::string ToCloudString(const Ptr& cloudValue) {
        if (!cloudValue) return {};
        try {
            return platform::crypto::Base64Encode(defaultBinaryFormatter().Serialize(*cloudValue));
        } catch (const std::exception& e) {
            Debug::LogErrorFormat("CloudData<{0}>.ToCloudString() is failed : {1}", TypeName<T>(), e.what());
            return {};
        }
    }
    // The empty text gives defaultValue; text that is not Base64, or not a serialised T, gives
    // defaultValue and an error line; a stream holding none gives none.
    static Ptr ToCloudValue(const std::string& cloudString, const Ptr& defaultValue) {
        if (cloudString.empty()) return defaultValue;
        auto bytes = platform::crypto::Base64Decode(cloudString);
        if (!bytes) {
            Debug::LogErrorFormat("CloudData<{0}>.ToCloudValue() is failed - not Base64 : length = {1}", TypeName<T>(),
                                  cloudString.size());
            return defaultValue;
        }
        return Serializer::DeSerialize<T>(&*bytes, &defaultBinaryFormatter(), defaultValue);
    }

    const std::shared_ptr<platform::CloudPrefText>& cloudPreference() const noexcept { return m_cloudValue; }

private:
    // ToCloudValue that tells a text that cannot be decoded (not Base64, not a serialised T):
    // `failed` set and defaultValue given.
    static Ptr Decode(const std::string& cloudString, const Ptr& defaultValue, bool& failed) {
        if (cloudString.empty()) return defaultValue;
        auto bytes = platform::crypto::Base64Decode(cloudString);
        if (!bytes) {
            failed = true;
            return defaultValue;
        }
        try {
            return defaultBinaryFormatter().template Deserialize<T>(
                std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        } catch (const std::exception& e) {
            Debug::LogErrorFormat("CloudData<{0}>.PullLocal() - the local copy does not decode : {1}", TypeName<T>(),
                                  e.what());
            failed = true;
            return defaultValue;
        }
    }

    // Whether the text of the last write can be kept with a copy of the object it was made from.
    static constexpr bool kRemembersText = std::equality_comparable<T> && std::copy_constructible<T>;

    // ToCloudString of the held object. A save writes the same object into both copies, and the
    // saves between changes find it as the last write left it: the text of an equal object is
    // reused. The serialisation depends on nothing but the object, and equal objects give equal
    // texts for every record kept here (whole numbers, flags and texts; a record holding a float
    // would tell +0 from -0 in its text but not by ==).
    std::string CurrentText() {
        if constexpr (kRemembersText) {
            if (!m_localValue) return {};
            if (m_lastWritten && *m_lastWritten == *m_localValue) return m_lastText;
            std::string text = ToCloudString(m_localValue);
            if (text.empty()) { // failed: nothing to reuse
                m_lastWritten.reset();
                return text;
            }
            if (m_lastWritten) *m_lastWritten = *m_localValue;
            else m_lastWritten = std::make_unique<T>(*m_localValue);
            m_lastText = text;
            return text;
        } else {
            return ToCloudString(m_localValue);
        }
    }

    std::shared_ptr<platform::CloudPrefText> m_cloudValue;
    Ptr m_localValue;
    std::optional<std::string> m_lastLocalText; // the local copy last written or read
    std::unique_ptr<T> m_lastWritten; // a copy of the object m_lastText was made from
    std::string m_lastText;
};

} // namespace Tamri
