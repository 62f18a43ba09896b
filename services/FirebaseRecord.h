#pragma once
// Reading the JSON records that the remote configuration holds under per-item keys (mails,
// notices, coupons): a missing key keeps the record's constructor value; a key without a value,
// a text that is not JSON, a JSON null or a member of the wrong type gives none.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "services/FirebaseConfig.h"
#include "services/FirebaseRecordJson.h"

namespace Tamri::FirebaseRecord {

// The record under the key through FirebaseConfig::GetValue (same gate and diagnostics); none
// before the configuration is ready, without a value, or when the text does not map onto T.
template<class T> std::optional<T> Get(const std::string& key) {
    return FromJson<T>(FirebaseConfig::GetValue<nlohmann::json>(key, nlohmann::json()), key);
}

} // namespace Tamri::FirebaseRecord
