#pragma once
// Weighted tables of the opponent-money multiplier (and their twins for super-bet values, which
// the game does not use). Each entry is a weight and a multiplier; a pick draws one by weight
// from the game's random source.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "framework/ProportionalValue.h"
#include "framework/RandomPick.h"

namespace Pelmora {

class BaseMoney : public Tamri::ProportionalValue<int> {
public:
    BaseMoney(float newProp, int newValue, std::string name = {})
        : ProportionalValue(newProp, newValue, std::move(name)) {}
};

class RandomBaseMoney : public Tamri::RandomPick<int, BaseMoney> {
public:
    RandomBaseMoney() = default;
    explicit RandomBaseMoney(List entries) { listValues(std::move(entries)); }
    const List* listValues() const override { return &m_lstBetMoney; }
    void listValues(List values) override {
        m_lstBetMoney = std::move(values);
        Initialize();
    }
    const List& GetValueEnumerator() const { return m_lstBetMoney; }
    // Not empty, every entry present with a finite weight of 0 or more and a multiplier of 1 or
    // more, and a total weight above 0. Otherwise false, with what is wrong in `why`, a row named
    // as in the JSON form below `path` ("levels.m_lstBetMoney[1] has \"m_value\" that is not ...").
    // Two rows of one multiplier are two segments of the draw, so that multiplier is drawn by
    // the weights of both, as the table is written.
    bool IsUsable(std::string* why = nullptr, const std::string& path = {}) const;

private:
    List m_lstBetMoney;
};

// The JSON form: {"m_lstBetMoney": [{"m_szName": "", "m_fProportion": 1, "m_value": 150}, …]}.
// Every member a pick reads is required, none is filled in: the list, and each row's weight
// `m_fProportion` (a number of 0 or more) and multiplier `m_value` (a whole number of 1 or more,
// also when written with a point or an exponent: 100.0 and 1e2 are 100; 100.5 is refused). The
// name `m_szName` only labels a row and no pick reads it: it may be left out, be null (anything
// but a text reads as no name) or be shared by two rows.
// False when a member is missing or of another kind, with `what` naming the row and the member
// below `path` ("levels.m_lstBetMoney[1] has no \"m_fProportion\""); `table` is then unchanged.
bool ReadRandomBaseMoney(const nlohmann::json& j, RandomBaseMoney& table, std::string& what,
                         const std::string& path = {});
// ReadRandomBaseMoney for the JSON reader: what is wrong is thrown as a JSON type error.
void from_json(const nlohmann::json& j, RandomBaseMoney& table);
void to_json(nlohmann::json& j, const RandomBaseMoney& table);

class SuperBetValue : public Tamri::ProportionalValue<int> {
public:
    SuperBetValue(float newProp, int newValue) : ProportionalValue(newProp, newValue) {}
};

class RandomSuperBetValue : public Tamri::RandomPick<int, SuperBetValue> {
public:
    const List* listValues() const override { return &m_lstBetValues; }
    void listValues(List values) override {
        m_lstBetValues = std::move(values);
        Initialize();
    }
    const List& GetValueEnumerator() const { return m_lstBetValues; }

private:
    List m_lstBetValues;
};

} // namespace Pelmora

namespace Pelmora {
// A table held by pointer, as the remote getter reads it.
void from_json(const nlohmann::json& j, std::shared_ptr<RandomBaseMoney>& table);
} // namespace Pelmora
