#pragma once
// Typed stored settings: one key of the enciphered store (EncryptPrefs) bound to a default value
// and a change event.
//
//     static inline Tamri::PrefsBool s_confirmShake{"CONFIRM_SHAKE", true};
//     if (s_confirmShake.Value()) ...
//     s_confirmShake.Value(false);   // written and announced only when it changes
//
// Every read of Value reads the store; the cached value serves as the default of the next read
// (so after one read a missing entry reads as the last value read or set) and as the base of the
// comparison in a set. A set that changes the value writes it at once and calls the handlers in
// adding order with the new value. Settings are values: a copy has its own cache and handlers;
// all settings with one key share the stored entry.
//
// Storage: PrefsBool and PrefsInt as ints ("!I", a bool as 1 or 0, read true above 0), PrefsFloat
// as a float ("!F"), PrefsLong as a long ("!L"), PrefsDateTime as its ticks in a long ("!L", read
// back of unspecified kind). An entry that gives no value of its kind (see EncryptPrefs) reads as
// the cached value, the default at the first read: it is noted as damaged (told with the start's
// other damaged entries, the store as it was found set aside), and the value read is written in
// its place, so the next start reads it.
// Main thread only.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

#include "data/EncryptPrefs.h"
#include "engine/DateTime.h"
#include "framework/EventEx.h"
#include "platform/NumberFormat.h"

namespace Tamri {
namespace detail {

struct PrefsIntAccess {
    static Stored<int32_t> Read(const std::string& key) { return EncryptPrefs::ReadInt(key); }
    static void Write(const std::string& key, int32_t v) { EncryptPrefs::SetInt(key, v); }
    static bool Same(int32_t a, int32_t b) { return a == b; }
};
struct PrefsBoolAccess {
    static Stored<bool> Read(const std::string& key) {
        return EncryptPrefs::ReadInt(key).Map([](int32_t v) { return v > 0; });
    }
    static void Write(const std::string& key, bool v) { EncryptPrefs::SetInt(key, v ? 1 : 0); }
    static bool Same(bool a, bool b) { return a == b; }
};
struct PrefsFloatAccess {
    static Stored<float> Read(const std::string& key) { return EncryptPrefs::ReadFloat(key); }
    static void Write(const std::string& key, float v) { EncryptPrefs::SetFloat(key, v); }
    static bool Same(float a, float b) { return a == b; } // IEEE: a NaN never equals
};
struct PrefsLongAccess {
    static Stored<int64_t> Read(const std::string& key) { return EncryptPrefs::ReadLong(key); }
    static void Write(const std::string& key, int64_t v) { EncryptPrefs::SetLong(key, v); }
    static bool Same(int64_t a, int64_t b) { return a == b; }
};
struct PrefsDateTimeAccess {
    static Stored<engine::DateTime> Read(const std::string& key) {
        return EncryptPrefs::ReadLong(key).Map(
            [](int64_t ticks) { return engine::DateTime(ticks, engine::DateTimeKind::Unspecified); });
    }
    static void Write(const std::string& key, const engine::DateTime& v) { EncryptPrefs::SetLong(key, v.Ticks()); }
    static bool Same(const engine::DateTime& a, const engine::DateTime& b) { return a.Ticks() == b.Ticks(); }
};

// Natural order and equality of the value types (as their Equals and CompareTo define them).
inline int CompareValues(bool a, bool b) { return a == b ? 0 : (a ? 1 : -1); }
inline int CompareValues(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
inline int CompareValues(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
inline int CompareValues(float a, float b) {
    if (std::isnan(a)) return std::isnan(b) ? 0 : -1; // NaN orders first
    if (std::isnan(b)) return 1;
    return a < b ? -1 : (a > b ? 1 : 0);
}
inline int CompareValues(const engine::DateTime& a, const engine::DateTime& b) {
    return a.Ticks() < b.Ticks() ? -1 : (a.Ticks() > b.Ticks() ? 1 : 0);
}
inline bool EqualValues(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }
template<class T> bool EqualValues(const T& a, const T& b) { return CompareValues(a, b) == 0; }

inline int HashValue(bool v) { return v ? 1 : 0; }
inline int HashValue(int32_t v) { return v; }
inline int HashValue(int64_t v) { return static_cast<int>(v ^ (v >> 32)); }
inline int HashValue(float v) { return static_cast<int>(std::hash<float>{}(v)); }
inline int HashValue(const engine::DateTime& v) { return HashValue(v.Ticks()); }

inline std::string FormatValue(bool v, const platform::Culture&) { return v ? "True" : "False"; }
inline std::string FormatValue(int32_t v, const platform::Culture& c) {
    return platform::NumberFormat::Format(v, {}, c);
}
inline std::string FormatValue(int64_t v, const platform::Culture& c) {
    return platform::NumberFormat::Format(v, {}, c);
}
inline std::string FormatValue(float v, const platform::Culture& c) { return platform::NumberFormat::Format(v, {}, c); }
inline std::string FormatValue(const engine::DateTime& v, const platform::Culture&) { return v.ToIsoString(); }

template<class T, class Access, class Self> class PrefsSetting {
public:
    using ValueType = T;

    PrefsSetting(std::string newKey, T defaultValue) : m_szKey(std::move(newKey)), m_currentValue(defaultValue) {}

    const std::string& key() const noexcept { return m_szKey; }

    // Reads the store (the cached value is the default) and caches the result.
    T Value() const {
        const Stored<T> stored = Access::Read(m_szKey);
        const T v = stored.Or(m_currentValue);
        if (stored.damaged()) {
            EncryptPrefs::NoteDamagedSetting(m_szKey);
            Access::Write(m_szKey, v);
        }
        m_bInitialized = true;
        m_currentValue = v;
        return v;
    }
    // Writes and announces a value that differs from the current one; an equal value does nothing.
    void Value(T newValue) {
        T current = m_bInitialized ? m_currentValue : Value();
        if (Access::Same(newValue, current)) return;
        m_currentValue = newValue;
        Access::Write(m_szKey, m_currentValue);
        m_onChanged.Call(m_currentValue);
    }
    operator T() const { return Value(); }

    // Adds a handler (one equal in target and method is not added twice); with bCallbackNow it is
    // called at once with the stored value, also when it was subscribed already.
    void Subscribe(const EventEx::On<T>& onChanged, bool bCallbackNow) {
        m_onChanged.Add(onChanged);
        if (onChanged && bCallbackNow) onChanged.Invoke(Value());
    }
    void Unsubscribe(const EventEx::On<T>& onChanged) { m_onChanged.Delete(onChanged); }

    int CompareTo(const Self& other) const { return CompareValues(Value(), other.Value()); }
    // With an object: 1 for none or another type.
    template<class O> int CompareTo(const O* other) const {
        if constexpr (std::is_same_v<std::remove_cv_t<O>, Self>) return other ? CompareTo(*other) : 1;
        else return 1;
    }
    bool Equals(const Self& other) const { return EqualValues(Value(), other.Value()); }
    template<class O> bool Equals(const O* other) const {
        if constexpr (std::is_same_v<std::remove_cv_t<O>, Self>) return other && Equals(*other);
        else return false;
    }
    int GetHashCode() const { return HashValue(Value()); }
    std::string ToString() const { return FormatValue(Value(), platform::Culture::Current()); }
    std::string ToString(const platform::Culture& provider) const { return FormatValue(Value(), provider); }

protected:
    std::string m_szKey;
    mutable T m_currentValue;
    mutable bool m_bInitialized = false;
    EventEx::Type<T> m_onChanged;
};

} // namespace detail

class PrefsBool : public detail::PrefsSetting<bool, detail::PrefsBoolAccess, PrefsBool> {
public:
    using PrefsSetting::PrefsSetting;
    static bool IntToBool(int32_t iValue) { return iValue > 0; }
    static int32_t BoolToInt(bool bValue) { return bValue ? 1 : 0; }
};

class PrefsInt : public detail::PrefsSetting<int32_t, detail::PrefsIntAccess, PrefsInt> {
public:
    using PrefsSetting::PrefsSetting;
};

class PrefsFloat : public detail::PrefsSetting<float, detail::PrefsFloatAccess, PrefsFloat> {
public:
    using PrefsSetting::PrefsSetting;
};

class PrefsLong : public detail::PrefsSetting<int64_t, detail::PrefsLongAccess, PrefsLong> {
public:
    using PrefsSetting::PrefsSetting;
};

class PrefsDateTime : public detail::PrefsSetting<engine::DateTime, detail::PrefsDateTimeAccess, PrefsDateTime> {
public:
    using PrefsSetting::PrefsSetting;
};

} // namespace Tamri
