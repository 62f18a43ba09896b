/*
 * Turns a type_info's mangled name into readable text through the C++ ABI demangler, or returns it
 * raw when demangling fails.
 */
#include "framework/TypeName.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace Tamri {

std::string DemangleTypeName(const std::type_info& info) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(info.name(), nullptr, nullptr, &status), std::free);
    if (status == 0 && text) return std::string(text.get());
    return std::string(info.name());
}

} // namespace Tamri
