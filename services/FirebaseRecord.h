#pragma once
// Reading the JSON records that the remote configuration holds under per-item keys (mails,
// notices, coupons): a missing key keeps the record's constructor value; a key without a value,
// a text that is not JSON, a JSON null or a member of the wrong type gives none.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/Debug.h"
#include "framework/TypeName.h"
#include "services/FirebaseConfig.h"

namespace Tamri::FirebaseRecord {

// Copies the member when present and not null; a member of another type raises.
template<class T>
void Read(const nlohmann::json& j, const char* key, T& out) {
    if (!j.is_object()) throw nlohmann::json::type_error::create(302, "a record must be a JSON object", &j);
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return;
    out = it->template get<T>();
}

// The record under the key through FirebaseConfig::GetValue (same gate and diagnostics); none
// before the configuration is ready, without a value, or when the text does not map onto T.
template<class T>
std::optional<T> Get(const std::string& key) {
    const nlohmann::json j = FirebaseConfig::GetValue<nlohmann::json>(key, nlohmann::json());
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
