#include "game/rules/RandomBaseMoney.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace Pelmora {

bool RandomBaseMoney::IsUsable() const {
    if (m_lstBetMoney.empty()) return false;
    double total = 0.0;
    std::set<std::string> names;
    std::set<int> values;
    for (const auto& e : m_lstBetMoney) {
        if (!e || !std::isfinite(e->proportion()) || e->proportion() < 0.f || e->value() < 1) return false;
        // A repeated row would change the odds of every pick.
        if (!values.insert(e->value()).second || (!e->name().empty() && !names.insert(e->name()).second)) return false;
        total += e->proportion();
    }
    return total > 0.0;
}

void from_json(const nlohmann::json& j, RandomBaseMoney& table) {
    RandomBaseMoney::List list;
    if (j.is_object()) {
        auto it = j.find("m_lstBetMoney");
        if (it != j.end() && !it->is_null()) {
            for (const auto& e : it->get_ref<const nlohmann::json::array_t&>()) {
                const std::string name = e.value("m_szName", std::string());
                const float prop = e.value("m_fProportion", 0.f);
                const int value = e.value("m_value", 0);
                list.push_back(std::make_shared<BaseMoney>(prop, value, name));
            }
        }
    } else {
        throw nlohmann::json::type_error::create(302, "a money table is an object", &j);
    }
    table.listValues(std::move(list));
}

void to_json(nlohmann::json& j, const RandomBaseMoney& table) {
    nlohmann::json arr = nlohmann::json::array();
    for (const auto& e : table.GetValueEnumerator())
        if (e) arr.push_back({{"m_szName", e->name()}, {"m_fProportion", e->proportion()}, {"m_value", e->value()}});
    j = nlohmann::json{{"m_lstBetMoney", arr}};
}

} // namespace Pelmora
