#pragma once
// The few errors the framework raises: argument errors of the collection helpers, unsupported
// operations of lazy sequences, casts and overflows of the decimal type. Everything else reports
// failures as values (see DESIGN.md).
#include <stdexcept>
#include <string>

namespace Tamri {

// A required argument was none. what() and paramName() give the argument's name.
class ArgumentNullException : public std::invalid_argument {
public:
    explicit ArgumentNullException(const std::string& paramName)
        : std::invalid_argument(paramName), m_paramName(paramName) {}
    const std::string& paramName() const noexcept { return m_paramName; }

private:
    std::string m_paramName;
};

// An index outside its collection. what() names the offending argument ("indexA").
class IndexOutOfRangeException : public std::out_of_range {
public:
    explicit IndexOutOfRangeException(const std::string& message) : std::out_of_range(message) {}
};

// An argument outside the range a collection accepts (PopAt beyond the end).
class ArgumentOutOfRangeException : public std::out_of_range {
public:
    explicit ArgumentOutOfRangeException(const std::string& paramName) : std::out_of_range(paramName) {}
};

// The operation is not supported by this object (resetting a lazy sequence or a wait).
class NotSupportedException : public std::logic_error {
public:
    explicit NotSupportedException(const std::string& message = "Specified method is not supported.")
        : std::logic_error(message) {}
};

// The object is in a state that forbids the operation (taking from an empty queue).
class InvalidOperationException : public std::logic_error {
public:
    explicit InvalidOperationException(const std::string& message) : std::logic_error(message) {}
};

// An item is not of the type it is converted to (a typed view over untyped items).
class InvalidCastException : public std::logic_error {
public:
    explicit InvalidCastException(const std::string& message) : std::logic_error(message) {}
};

// A value does not fit the numeric type it is converted to.
class OverflowException : public std::overflow_error {
public:
    explicit OverflowException(const std::string& message) : std::overflow_error(message) {}
};

} // namespace Tamri
