#pragma once
// What a read of one entry of the enciphered store (EncryptPrefs) found: a value of the kind read,
// nothing stored under the key, or an entry that is there but gives no value of that kind.
#include <type_traits>
#include <utility>

namespace Tamri {

template<class T> struct Stored {
    enum class State { Missing, Value, Damaged };
    State state = State::Missing;
    T value{};

    bool missing() const noexcept { return state == State::Missing; }
    bool hasValue() const noexcept { return state == State::Value; }
    bool damaged() const noexcept { return state == State::Damaged; }
    // The value, or `fallback` when there is none (missing or damaged).
    T Or(T fallback) const { return hasValue() ? value : std::move(fallback); }
    // The same finding, of `f(value)` where there is a value.
    template<class F> auto Map(F&& f) const -> Stored<std::decay_t<decltype(f(value))>> {
        using U = std::decay_t<decltype(f(value))>;
        Stored<U> out;
        out.state = static_cast<typename Stored<U>::State>(state);
        if (hasValue()) out.value = f(value);
        return out;
    }
};

} // namespace Tamri
