#pragma once
// The concrete observable values, one class per value type, in two families with the same
// operations: ObInt, ObLong, ObFloat, ObBool, ... and ObEncInt, ObEncLong, ObEncFloat, ObEncBool,
// ... (an ObEnc value is a plain observable of its type; its ToString() gives the value's text,
// an Ob one gives its class name).
//
//     Tamri::ObEncLong money(10000);
//     money.Value(12000);            // notifies; money.PreValue() == 10000
//     int64_t now = money;           // implicit read
//     ++money;                       // a set through Value(): locked, notifies
//     auto low = static_cast<uint8_t>(money);   // explicit conversions keep the low bits
//
// A set is a change by the plain equality of the type: NaN never equals anything (so setting NaN
// always notifies), +0 equals -0, decimals compare numerically (1.0 equals 1.00).
// ++ and -- wrap around at the width of integer types; floating point adds or subtracts 1;
// decimals add exactly 1 (OverflowException beyond their range).
// Conversions: integer to integer keeps the low bits, floating point to integer truncates toward
// zero and saturates at the target's limits (NaN gives 0), integer to floating point rounds to
// nearest; decimals truncate and raise OverflowException when the result does not fit.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include "framework/Decimal.h"
#include "framework/Exceptions.h"
#include "framework/Observable.h"

namespace Tamri {

namespace detail {

template<class U>
inline constexpr bool IsObConversionTarget =
    std::is_same_v<U, float> || std::is_same_v<U, double> || std::is_same_v<U, int64_t> ||
    std::is_same_v<U, uint64_t> || std::is_same_v<U, int32_t> || std::is_same_v<U, uint32_t> ||
    std::is_same_v<U, int16_t> || std::is_same_v<U, uint16_t> || std::is_same_v<U, uint8_t> ||
    std::is_same_v<U, int8_t>;

template<class U, class T> U ConvertNumber(const T& v) {
    if constexpr (std::is_same_v<T, Decimal>) {
        if constexpr (std::is_floating_point_v<U>) return static_cast<U>(static_cast<double>(v));
        else return v.template ToInteger<U>();
    } else if constexpr (std::is_floating_point_v<T> && std::is_integral_v<U>) {
        const long double x = v;
        if (std::isnan(x)) return U(0);
        if (x <= static_cast<long double>(std::numeric_limits<U>::min()) - 1.0L) return std::numeric_limits<U>::min();
        if (x >= static_cast<long double>(std::numeric_limits<U>::max()) + 1.0L) return std::numeric_limits<U>::max();
        return static_cast<U>(x);
    } else if constexpr (std::is_floating_point_v<T> && std::is_floating_point_v<U>) {
        if (std::isfinite(v) && std::fabs(static_cast<long double>(v)) > std::numeric_limits<U>::max())
            return std::copysign(std::numeric_limits<U>::infinity(), static_cast<U>(v > 0 ? 1 : -1));
        return static_cast<U>(v);
    } else {
        return static_cast<U>(v);
    }
}

template<class T> T StepNumber(const T& v, int delta) {
    if constexpr (std::is_same_v<T, Decimal>) {
        return v.AddInteger(delta);
    } else if constexpr (std::is_floating_point_v<T>) {
        return v + static_cast<T>(delta);
    } else {
        using Unsigned = std::make_unsigned_t<T>;
        const Unsigned step = delta > 0 ? Unsigned(1) : static_cast<Unsigned>(~Unsigned(0));
        return static_cast<T>(static_cast<Unsigned>(static_cast<Unsigned>(v) + step));
    }
}

// The observable of a number: plain equality, the ten explicit conversions, ++ and --.
template<class T, class ThisT, class Form> class ObNumber : public Form {
public:
    explicit ObNumber(T initValue) : Form(std::move(initValue)) {}

    bool Equals(T newValue) const override { return newValue == this->curValue; }

    template<class U>
    requires(IsObConversionTarget<U> && !std::is_same_v<U, T>) explicit operator U() const {
        return ConvertNumber<U>(this->Value());
    }

    ThisT& operator++() {
        this->Value(StepNumber(this->Value(), +1));
        return static_cast<ThisT&>(*this);
    }
    ThisT& operator--() {
        this->Value(StepNumber(this->Value(), -1));
        return static_cast<ThisT&>(*this);
    }
    // The same object is returned (observables are reference objects).
    ThisT& operator++(int) { return ++*this; }
    ThisT& operator--(int) { return --*this; }
};

// The observable of a bool: plain equality, no conversions.
template<class T, class ThisT, class Form> class ObFlag : public Form {
public:
    explicit ObFlag(T initValue) : Form(std::move(initValue)) {}
    bool Equals(T newValue) const override { return newValue == this->curValue; }
};

} // namespace detail

#define TAMRI_OB_CLASS(NAME, T, KIND)                                                                        \
    class NAME final : public detail::KIND<T, NAME, ObservableType<T, NAME>> {                               \
    public:                                                                                                  \
        explicit NAME(T initValue) : detail::KIND<T, NAME, ObservableType<T, NAME>>(std::move(initValue)) {} \
    };

#define TAMRI_OB_ENC_CLASS(NAME, T, KIND)                                                                       \
    class NAME final : public detail::KIND<T, NAME, ObservableType<T, T, NAME>> {                               \
    public:                                                                                                     \
        explicit NAME(T initValue) : detail::KIND<T, NAME, ObservableType<T, T, NAME>>(std::move(initValue)) {} \
    };

#define TAMRI_OB_ENC_CLASS_DEFAULT(NAME, T, KIND)                                                               \
    class NAME final : public detail::KIND<T, NAME, ObservableType<T, T, NAME>> {                               \
    public:                                                                                                     \
        NAME() : NAME(T{}) {}                                                                                   \
        explicit NAME(T initValue) : detail::KIND<T, NAME, ObservableType<T, T, NAME>>(std::move(initValue)) {} \
    };

TAMRI_OB_CLASS(ObBool, bool, ObFlag)
TAMRI_OB_CLASS(ObByte, uint8_t, ObNumber)
TAMRI_OB_CLASS(ObSByte, int8_t, ObNumber)
TAMRI_OB_CLASS(ObChar, char16_t, ObNumber)
TAMRI_OB_CLASS(ObShort, int16_t, ObNumber)
TAMRI_OB_CLASS(ObUShort, uint16_t, ObNumber)
TAMRI_OB_CLASS(ObInt, int32_t, ObNumber)
TAMRI_OB_CLASS(ObUInt, uint32_t, ObNumber)
TAMRI_OB_CLASS(ObLong, int64_t, ObNumber)
TAMRI_OB_CLASS(ObULong, uint64_t, ObNumber)
TAMRI_OB_CLASS(ObFloat, float, ObNumber)
TAMRI_OB_CLASS(ObDouble, double, ObNumber)
TAMRI_OB_CLASS(ObDecimal, Decimal, ObNumber)

TAMRI_OB_ENC_CLASS_DEFAULT(ObEncBool, bool, ObFlag)
TAMRI_OB_ENC_CLASS(ObEncByte, uint8_t, ObNumber)
TAMRI_OB_ENC_CLASS(ObEncSByte, int8_t, ObNumber)
TAMRI_OB_ENC_CLASS(ObEncChar, char16_t, ObNumber)
TAMRI_OB_ENC_CLASS(ObEncShort, int16_t, ObNumber)
TAMRI_OB_ENC_CLASS(ObEncUShort, uint16_t, ObNumber)
TAMRI_OB_ENC_CLASS_DEFAULT(ObEncInt, int32_t, ObNumber)
TAMRI_OB_ENC_CLASS(ObEncUInt, uint32_t, ObNumber)
TAMRI_OB_ENC_CLASS_DEFAULT(ObEncLong, int64_t, ObNumber)
TAMRI_OB_ENC_CLASS(ObEncULong, uint64_t, ObNumber)
TAMRI_OB_ENC_CLASS_DEFAULT(ObEncFloat, float, ObNumber)
TAMRI_OB_ENC_CLASS_DEFAULT(ObEncDouble, double, ObNumber)
TAMRI_OB_ENC_CLASS(ObEncDecimal, Decimal, ObNumber)

#undef TAMRI_OB_CLASS
#undef TAMRI_OB_ENC_CLASS
#undef TAMRI_OB_ENC_CLASS_DEFAULT

} // namespace Tamri
