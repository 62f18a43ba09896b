#pragma once
// The pure half of reading the remote configuration's JSON records (mails, notices, coupons):
// members copied leniently, a whole record turned into its type. FirebaseRecord adds the lookup
// of a record by its key.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/Debug.h"
#include "framework/TypeName.h"

namespace Tamri::FirebaseRecord {

// Copies the member when present and not null; a value that is not an object has no members, so
// it leaves `out` as it is. A member of another type raises.
template<class T> void ReadMember(const nlohmann::json& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return;
    out = it->template get<T>();
}

// ReadMember for a record that must be a JSON object: any other value raises.
template<class T> void Read(const nlohmann::json& j, const char* key, T& out) {
    if (!j.is_object()) throw nlohmann::json::type_error::create(302, "a record must be a JSON object", &j);
    ReadMember(j, key, out);
}

// The list under "items" of a downloaded configuration: none when it is missing or null.
template<class Item> void ReadItems(const nlohmann::json& j, std::optional<std::vector<Item>>& items) {
    auto it = j.find("items");
    if (it == j.end() || it->is_null()) {
        items.reset();
        return;
    }
    items = it->template get<std::vector<Item>>();
}

// The record read from the value stored under `key`: none for a null value or a text that does
// not map onto T (logged under the key).
template<class T> std::optional<T> FromJson(const nlohmann::json& j, const std::string& key) {
    if (j.is_null()) return std::nullopt;
    try {
        T value{};
        from_json(j, value);
        return value;
    } catch (const std::exception& e) {
        Debug::LogErrorFormat("FirebaseConfig.GetValue<{3}>({0}) is failed!{1}{2}", key, "\n", e.what(), TypeName<T>());
        return std::nullopt;
    }
}

} // namespace Tamri::FirebaseRecord
