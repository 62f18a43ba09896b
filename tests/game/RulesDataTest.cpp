// The rules' tables as the game reads them: the shipped ones load, and a damaged one (a repeated
// row, a card number out of its range, a name that is not there) is refused by the reading
// itself, before a hand is dealt and without anything made of it.
#include "tests/game/GameFixture.h"

#include <functional>

#include "game/rules/RandomBaseMoney.h"
#include "platform/Files.h"
#include "tests/FuzzInput.h"

namespace gametest {
namespace {

class RulesDataTest : public GameTest {
protected:
    static std::string Shipped(const char* name) {
        return platform::Files::ReadAll(platform::Files::AssetsDir() + "/game/" + name).value();
    }
    // The text with its first `from` replaced by `to`.
    static std::string Edit(std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    }
    // The text with the line holding `part` written twice.
    static std::string Repeat(const std::string& text, const std::string& part) {
        const size_t at = text.find(part);
        EXPECT_NE(at, std::string::npos) << part;
        const size_t start = text.rfind('\n', at) + 1, end = text.find('\n', at) + 1;
        return text.substr(0, end) + text.substr(start, end - start) + text.substr(end);
    }
};

TEST_F(RulesDataTest, ADamagedTableIsRefusedByTheReadingThatPlaysIt) {
    const std::string cards = Shipped("cards.json"), combis = Shipped("combinations.json");
    struct Case {
        const char* name;
        std::string cards, combinations;
        const char* says;
    };
    const Case cases[] = {
        {"a repeated combination", cards, Repeat(combis, "\"오광\""), "repeated id: 오광"},
        {"a card set's card made negative", cards, Edit(combis, "[201, 401, 801]", "[-201, 401, 801]"),
         "names an unknown card -201"},
        {"a card set naming a card twice", cards, Edit(combis, "[201, 401, 801]", "[201, 201, 801]"),
         "names the card 201 twice"},
        {"a negative score", cards, Edit(combis, "\"score\": 15", "\"score\": -15"), "오광"},
        {"a repeated deck group", cards, Repeat(combis, "{\"name\": \"Mung\""), "MUNG is in two groups"},
        {"a deck group lost", cards, Edit(combis, "\"types\": [\"DDEE\"]", "\"types\": []"),
         "no group of the deck takes the type DDEE"},
        {"an unknown round combination", cards, Edit(combis, "\"enemy\": \"총통:enemy\"", "\"enemy\": \"x\""),
         "round combination 'x'"},
        {"a card made negative",
         Edit(cards, "{\"number\": 1, \"type\": \"GWANG\"", "{\"number\": -1, \"type\": \"GWANG\""), combis, "1 to 12"},
        {"a card of month 13",
         Edit(cards, "{\"number\": 12, \"type\": \"GWANG\"", "{\"number\": 13, \"type\": \"GWANG\""), combis,
         "1 to 12"},
        {"a card repeated in another's place",
         Edit(cards, "{\"number\": 1, \"type\": \"DDEE\"", "{\"number\": 1, \"type\": \"GWANG\""), combis,
         "lists the card 100 twice"},
        {"a bonus card of a month",
         Edit(cards, "{\"number\": 15, \"type\": \"PEE_A\"", "{\"number\": 5, \"type\": \"PEE_A\""), combis,
         "above 12"},
        {"a negative pee", Edit(cards, "\"pee\": 1", "\"pee\": -1"), combis, "pee value"},
        {"a number as text", Edit(cards, "{\"number\": 1,", "{\"number\": \"1\","), combis, "1 to 12"},
        {"zeros after the table", cards + std::string(64, '\0'), combis, "cards.json is not JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(RulesData::LoadFromText(c.cards, c.combinations, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_TRUE(RulesData::isLoaded()) << "the data loaded before stay";
        EXPECT_NE(RulesData::GetPrefab(100), nullptr);
    }
    std::string error;
    EXPECT_TRUE(RulesData::CheckShipped(&error)) << error;
    EXPECT_TRUE(RulesData::LoadFromText(cards, combis, &error)) << error;
}

// Mutated tables (and the enemy-money tables) read as rules or are refused with a reason; a refused
// one leaves the loaded data as they were.
TEST_F(RulesDataTest, AnyDamageOfTheTablesIsReadOrRefused) {
    const std::string cards = Shipped("cards.json"), combis = Shipped("combinations.json");
    for (const std::string& text : fuzz::Inputs(351, {combis}, 300, fuzz::kJsonAlphabet)) {
        std::string error;
        if (!RulesData::LoadFromText(cards, text, &error)) {
            EXPECT_FALSE(error.empty());
        }
        ASSERT_NE(RulesData::GetPrefab(100), nullptr);
    }
    for (const std::string& text : fuzz::Inputs(352, {cards}, 300, fuzz::kJsonAlphabet)) {
        std::string error;
        if (!RulesData::LoadFromText(text, combis, &error)) {
            EXPECT_FALSE(error.empty());
        }
        ASSERT_TRUE(RulesData::isLoaded());
    }
    for (const std::string& text : fuzz::Inputs(353, {Shipped("enemy_money.json")}, 1000, fuzz::kJsonAlphabet)) {
        if (auto table = RulesData::EnemyMoneyTableFromText(text, "levels")) {
            EXPECT_GE(table->PickValue(), 1);
        }
    }
}

} // namespace
} // namespace gametest
