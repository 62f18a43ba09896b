#pragma once
// Observable values: a small object that holds one value, keeps the value it had before its last
// change and notifies its observers, with itself, whenever a set really changes the value.
//
//     static inline Tamri::ObEncInt s_level;                       // see ObservableTypes.h
//     s_level.AddObserver(EventEx::Bind<&UILevel::OnLevel>(this), true);   // called at once too
//     void UILevel::OnLevel(Tamri::ObEncInt& v) { Show(v.PreValue(), v.Value()); }
//     s_level.DelObserver(EventEx::Bind<&UILevel::OnLevel>(this));
//
// Observers are called in adding order. An observer that throws, or whose engine object has been
// destroyed, is dropped from the list (a warning goes to the logging facade) and never disturbs
// the setter or the observers after it. Observers added during a notification are called at the
// end of that same notification; observers removed during it are not called any more; an
// observer that removes itself never makes the next one miss the change.
//
// Setting takes the object's own re-entrant lock and notifies inside it; an observer may set the
// same observable again (a nested, complete notification). Reading takes no lock.
#include <algorithm>
#include <mutex>
#include <string>

#include "framework/Debug.h"
#include "framework/EventEx.h"

namespace Tamri {

// The observer list under every observable value; ThisT is the concrete class, which observers
// receive.
template<class ThisT> class Observable {
public:
    using Callback = EventEx::On<ThisT&>;
    using ListenerType = typename Callback::ListenerType;

    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    // Adds an observer unless one of the same target and method is there (then a warning, and
    // it is not called). With callbackNow it is first called once; an observer that fails that
    // first call is not added.
    void AddObserver(const Callback& callbackFunc, bool callbackNow) {
        if (callbackFunc.count() != 1) {
            // None, or a chain of several: every listener is added on its own.
            for (const auto& l : callbackFunc) AddObserver(Callback(l), callbackNow);
            return;
        }
        const ListenerType& l = callbackFunc[0];
        if (EventEx::isAlreadyAdded<Callback>(onChanged.listeners(), callbackFunc)) {
            Debug::LogWarningFormat("AddObserver is Failed!! already added. Target = '{0}', Method = '{1}'",
                                    TargetText(l), l.MethodText());
            return;
        }
        if (callbackNow && !TryCallback(l)) {
            Debug::LogWarningFormat("Failed add to observer list. Target = '{0}', Method = '{1}'", TargetText(l),
                                    l.MethodText());
            return;
        }
        EventEx::Combine(onChanged, callbackFunc);
    }

    // Removes the last observer equal to callbackFunc; an absent one changes nothing.
    void DelObserver(const Callback& callbackFunc) { EventEx::Remove(onChanged, callbackFunc); }

    // Notifies every observer with the observable itself.
    void OnChanged() {
        Callback snapshot = onChanged;
        size_t index = 0; // next position in `snapshot`
        while (true) {
            if (!onChanged.SameChain(snapshot)) {
                // The list changed during the walk (added, removed or dropped observers): go on
                // after the observers already notified, in the current list.
                index = CountNotified(onChanged, snapshot, index);
                snapshot = onChanged;
            }
            if (index >= snapshot.count()) break;
            const ListenerType l = snapshot[index++];
            if (!TryCallback(l)) {
                EventEx::Remove(onChanged, Callback(l));
                Debug::LogWarningFormat("Removed from observer list. Target = '{0}', Method = '{1}'", TargetText(l),
                                        l.MethodText());
            }
        }
    }

    bool hasObservers() const noexcept { return static_cast<bool>(onChanged); }
    size_t observerCount() const noexcept { return onChanged.count(); }

protected:
    Observable() = default;
    ~Observable() = default;

private:
    // Calls one observer; false when it has no call, its object is destroyed or it throws.
    bool TryCallback(const ListenerType& callback) {
        if (!callback.IsAlive()) return false;
        try {
            callback(static_cast<ThisT&>(*this));
        } catch (const std::exception& e) {
            Debug::LogError(e.what());
            return false;
        } catch (...) {
            Debug::LogError("unknown exception in an observer");
            return false;
        }
        return true;
    }

    // How many listeners of `now` are among the first `done` of `before`. Lists only change by
    // appending and removing, so those come first in `now`.
    static size_t CountNotified(const Callback& now, const Callback& before, size_t done) {
        size_t n = 0;
        for (const auto& l : now) {
            bool notified = false;
            for (size_t i = 0; i < done && !notified; ++i) notified = before[i] == l;
            if (!notified) break;
            ++n;
        }
        return n;
    }

    static std::string TargetText(const ListenerType& l) { return l.hasTarget() ? l.TargetText() : "null"; }

    Callback onChanged;
};

// The interface of an observable value of T.
template<class T> class IObservableType {
public:
    virtual ~IObservableType() = default;
    virtual T Value() const = 0;
    virtual void Value(T value) = 0;
    virtual T PreValue() const = 0;
    virtual void ResetPrevalue() = 0;
};

namespace detail {

// Text of a value in its type's default formatting ("True", "1234", "0.5").
std::string ObservableValueText(bool v);
std::string ObservableValueText(int64_t v);
std::string ObservableValueText(uint64_t v);
std::string ObservableValueText(float v);
std::string ObservableValueText(double v);
std::string ObservableValueText(char16_t v);
template<class T> std::string ObservableValueText(const T& v) {
    if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) return ObservableValueText(static_cast<int64_t>(v));
    else if constexpr (std::is_integral_v<T>) return ObservableValueText(static_cast<uint64_t>(v));
    else return v.ToString();
}

template<class T, class Holder, class ThisT>
class ObservableValue : public Observable<ThisT>, public IObservableType<T> {
public:
    explicit ObservableValue(T initValue) : curValue(std::move(initValue)) {}

    T Value() const override { return static_cast<T>(curValue); }
    // Stores and notifies when `value` differs from the current value (by Equals); the replaced
    // value becomes the previous value.
    void Value(T value) override {
        std::lock_guard<std::recursive_mutex> lock(thisLock);
        if (Equals(value)) return;
        preValue = static_cast<T>(curValue);
        curValue = Holder(std::move(value));
        this->OnChanged();
    }
    // The value before the last change; T's zero until the first change.
    T PreValue() const override { return preValue; }
    // The previous value becomes the current one; nobody is notified.
    void ResetPrevalue() final { preValue = static_cast<T>(curValue); }

    operator T() const { return Value(); }

    // Whether newValue equals the current value (no change).
    virtual bool Equals(T newValue) const { return newValue == static_cast<T>(curValue); }

    // Serialisation callbacks: nothing before storing; after loading every observer hears the
    // restored value.
    void OnBeforeSerialize() {}
    void OnAfterDeserialize() { this->OnChanged(); }

protected:
    T preValue{};
    Holder curValue;

private:
    std::recursive_mutex thisLock;
};

} // namespace detail

// ObservableType<T, ThisT>: the plain form; ObservableType<T, Holder, ThisT>: the form whose text
// is its value's text (the ObEnc family). The value type itself serves as the holder.
template<class T, class A, class B = void> class ObservableType : public detail::ObservableValue<T, A, B> {
public:
    using detail::ObservableValue<T, A, B>::ObservableValue;
    std::string ToString() const { return detail::ObservableValueText(this->Value()); }
};

template<class T, class ThisT> class ObservableType<T, ThisT, void> : public detail::ObservableValue<T, T, ThisT> {
public:
    using detail::ObservableValue<T, T, ThisT>::ObservableValue;
    // The object's default text: its class name.
    std::string ToString() const { return TypeName<ThisT>(); }
};

} // namespace Tamri
