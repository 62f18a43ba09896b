#include "game/rules/RandomBaseMoney.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace Pelmora {

namespace {
// A row as the JSON form names it, below `path`.
std::string RowName(const std::string& path, size_t i) {
    return (path.empty() ? std::string() : path + ".") + "m_lstBetMoney[" + std::to_string(i) + "]";
}

// A multiplier as written: a whole number from 1 to the largest int, also when it is written as a
// number with a point or an exponent (100.0, 1e2); none for a fraction or a number out of range.
// Read as a double: every int is exact in one, and an integer past the largest int stays past it.
std::optional<int> Multiplier(const nlohmann::json& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    if (d >= 1.0 && d <= INT32_MAX && std::floor(d) == d) return static_cast<int>(d);
    return std::nullopt;
}
} // namespace

bool RandomBaseMoney::IsUsable(std::string* why, const std::string& path) const {
    auto fail = [why](std::string what) {
        if (why) *why = std::move(what);
        return false;
    };
    if (m_lstBetMoney.empty()) return fail((path.empty() ? std::string("the table") : path) + " has no rows");
    double total = 0.0;
    for (size_t i = 0; i < m_lstBetMoney.size(); ++i) {
        const auto& e = m_lstBetMoney[i];
        if (!e) return fail(RowName(path, i) + " is none");
        if (!std::isfinite(e->proportion()) || e->proportion() < 0.f)
            return fail(RowName(path, i) + " has \"m_fProportion\" that is not a weight of 0 or more");
        if (e->value() < 1) return fail(RowName(path, i) + " has \"m_value\" that is not a multiplier of 1 or more");
        total += e->proportion();
    }
    if (total <= 0.0)
        return fail("the weights of " + (path.empty() ? std::string("the table") : path) + " add up to 0");
    return true;
}

bool ReadRandomBaseMoney(const nlohmann::json& j, RandomBaseMoney& table, std::string& what, const std::string& path) {
    const std::string self = path.empty() ? std::string("the table") : path;
    if (!j.is_object()) {
        what = self + " is not an object";
        return false;
    }
    const auto rows = j.find("m_lstBetMoney");
    if (rows == j.end()) {
        what = self + " has no \"m_lstBetMoney\"";
        return false;
    }
    if (!rows->is_array()) {
        what = self + " has \"m_lstBetMoney\" that is not a list";
        return false;
    }
    RandomBaseMoney::List list;
    for (size_t i = 0; i < rows->size(); ++i) {
        const nlohmann::json& e = (*rows)[i];
        auto fault = [&](std::string text) {
            what = RowName(path, i) + " " + std::move(text);
            return false;
        };
        if (!e.is_object()) return fault("is not an object");
        // The name only labels the row: no pick reads it, so any name (or none) plays the same.
        std::string name;
        if (const auto it = e.find("m_szName"); it != e.end() && it->is_string()) name = it->get<std::string>();
        const auto prop = e.find("m_fProportion");
        if (prop == e.end()) return fault("has no \"m_fProportion\"");
        // Read as a double first: a number past a float's range is refused, not made infinite.
        const double weight = prop->is_number() ? prop->get<double>() : -1.0;
        if (!(weight >= 0.0 && weight <= std::numeric_limits<float>::max()))
            return fault("has \"m_fProportion\" that is not a weight of 0 or more");
        const auto value = e.find("m_value");
        if (value == e.end()) return fault("has no \"m_value\"");
        const std::optional<int> multiplier = Multiplier(*value);
        if (!multiplier)
            return fault("has \"m_value\" that is not a whole number from 1 to " + std::to_string(INT32_MAX));
        list.push_back(std::make_shared<BaseMoney>(static_cast<float>(weight), *multiplier, std::move(name)));
    }
    table.listValues(std::move(list));
    return true;
}

void from_json(const nlohmann::json& j, RandomBaseMoney& table) {
    std::string what;
    if (!ReadRandomBaseMoney(j, table, what)) throw nlohmann::json::type_error::create(302, what, &j);
}

void to_json(nlohmann::json& j, const RandomBaseMoney& table) {
    nlohmann::json arr = nlohmann::json::array();
    for (const auto& e : table.GetValueEnumerator())
        if (e) arr.push_back({{"m_szName", e->name()}, {"m_fProportion", e->proportion()}, {"m_value", e->value()}});
    j = nlohmann::json{{"m_lstBetMoney", arr}};
}

} // namespace Pelmora
