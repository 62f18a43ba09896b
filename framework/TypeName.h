#pragma once
// Readable C++ type names for diagnostics and for objects named after their type
// ("Pelmora::PlayManager").
#include <string>
#include <typeinfo>

namespace Tamri {

// The demangled name of a std::type_info ("Tamri::ObInt", "int").
std::string DemangleTypeName(const std::type_info& info);

template<class T> const std::string& TypeName() {
    static const std::string name = DemangleTypeName(typeid(T));
    return name;
}

} // namespace Tamri
