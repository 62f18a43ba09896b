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

// Takes the shipped JSON tables as text, damages one spot and hands the result to the loader,
// which has to refuse it with a fitting reason and keep the rules loaded earlier. The helpers make
// the damaged copies; the tests then compare the error with the expected words, in part or in
// full. The last test replaces the hand-picked damage with generated mutations, where either
// outcome is allowed but a refusal needs a reason. Loaded rules are shared static state, so the
// checks after a refusal look at what the fixture or an earlier accepted load put there.
class RulesDataTest : public GameTest {
protected:
    // Callers edit the returned string, so the asset itself stays as it is.
    static std::string Shipped(const char* name) {
        return platform::Files::ReadAll(platform::Files::AssetsDir() + "/game/" + name).value();
    }
    // The text with its first `from` replaced by `to`.
    static std::string Edit(std::string text, const std::string& from, const std::string& to) {
        // The search is literal, spaces included, so a pattern has to follow the layout of the
        // shipped text. One that no longer matches is reported here; otherwise the case would load
        // an undamaged table and fail for an unclear reason.
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    }
    // The text with the line holding `part` written twice.
    static std::string Repeat(const std::string& text, const std::string& part) {
        // Only the first line holding the part is doubled. For the result to stay JSON, that line
        // must be a whole list element with its trailing comma.
        const size_t at = text.find(part);
        EXPECT_NE(at, std::string::npos) << part;
        // For "a\nbX\nc" and part "X", start is 2 and end is 5, which gives "a\nbX\nbX\nc". On the
        // first line rfind finds nothing and npos + 1 wraps to 0, the right start; the line itself
        // must end with a line feed.
        const size_t start = text.rfind('\n', at) + 1, end = text.find('\n', at) + 1;
        return text.substr(0, end) + text.substr(start, end - start) + text.substr(end);
    }
};

// Each case changes one table and passes the other as shipped, so the refusal can only come from
// that change.
TEST_F(RulesDataTest, ADamagedTableIsRefusedByTheReadingThatPlaysIt) {
    const std::string cards = Shipped("cards.json"), combis = Shipped("combinations.json");
    // The last member is a piece of the expected message, not all of it.
    struct Case {
        const char* name;
        std::string cards, combinations;
        const char* says;
    };
    // Some damage keeps other checks satisfied on purpose. Moving a card from month 2 to month 1
    // leaves the total unchanged, so only the count per month (5, not 4) shows it. Turning month
    // 1's DDEE into a second GWANG keeps four cards in the month but gives the id 100 twice. The
    // zeros after the table catch a reader that would stop at the first NUL and take the text
    // before it as complete.
    const Case cases[] = {
        {"a repeated combination", cards, Repeat(combis, "\"오광\""), "lists the combination 오광 twice"},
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
        {"five cards of one month and three of another",
         Edit(cards, "{\"number\": 2, \"type\": \"PEE_B\"", "{\"number\": 1, \"type\": \"PEE_DOUBLE\""), combis,
         "lists 5 cards of month 1, not 4"},
        {"a card repeated in another's place",
         Edit(cards, "{\"number\": 1, \"type\": \"DDEE\"", "{\"number\": 1, \"type\": \"GWANG\""), combis,
         "lists the card 100 twice"},
        {"a bonus card of a month",
         Edit(cards, "{\"number\": 15, \"type\": \"PEE_A\"", "{\"number\": 5, \"type\": \"PEE_A\""), combis,
         "\"number\" that is not 15"},
        {"a negative pee", Edit(cards, "\"pee\": 1", "\"pee\": -1"), combis,
         "\"pee\" that is not a whole number from 0 to 3"},
        {"a number as text", Edit(cards, "{\"number\": 1,", "{\"number\": \"1\","), combis, "1 to 12"},
        {"zeros after the table", cards + std::string(64, '\0'), combis, "cards.json: the text is not JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh string for each case keeps an earlier message from satisfying the search below.
        std::string error;
        EXPECT_FALSE(RulesData::LoadFromText(c.cards, c.combinations, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_TRUE(RulesData::isLoaded()) << "the data loaded before stay";
        // Card 100 is looked up as well, since a load that cleared the cards before failing could
        // still leave the loaded flag set.
        EXPECT_NE(RulesData::GetPrefab(100), nullptr);
    }
    std::string error;
    EXPECT_TRUE(RulesData::CheckShipped(&error)) << error;
    // The same two texts without an edit must load, which shows that the refusals above came from
    // the damage and not from the texts themselves.
    EXPECT_TRUE(RulesData::LoadFromText(cards, combis, &error)) << error;
}

// Every member the play reads must be in the tables: a missing one (or one of another kind) is
// refused with the table and the member named, never filled in.
TEST_F(RulesDataTest, EveryMemberThePlayReadsIsRequired) {
    const std::string cards = Shipped("cards.json"), combis = Shipped("combinations.json");
    struct Case {
        std::string cards, combinations;
        const char* says;
    };
    // The two helpers put the edit into one table and the shipped text into the other, so a case
    // names only the change and its message.
    auto card = [&](const std::string& from, const std::string& to, const char* says) {
        return Case{Edit(cards, from, to), combis, says};
    };
    auto combi = [&](const std::string& from, const std::string& to, const char* says) {
        return Case{cards, Edit(combis, from, to), says};
    };
    // A member is either renamed or cut out together with its comma, which keeps the text valid
    // JSON and lets the check for members be reached. An entry that still has its name is reported
    // by it; cards, and entries that lost their name, are printed as JSON with the keys in
    // alphabetical order. As an edit hits the first match, the message tells which entry that was:
    // removing "count": 5 concerns the combination 멍.
    const Case cases[] = {
        card("\"cardSize\"", "\"size\"", "cards.json: the table has no \"cardSize\""),
        card("\"cards\": [", "\"card\": [", "cards.json: the table has no \"cards\""),
        card("{\"number\": 1, \"type\": \"GWANG\", ", "{\"type\": \"GWANG\", ",
             "cards.json: the card {\"face\":\"card_0100\",\"pee\":0,\"type\":\"GWANG\"} has no \"number\""),
        card("{\"number\": 1, \"type\": \"GWANG\", ", "{\"number\": 1, ",
             "cards.json: the card {\"face\":\"card_0100\",\"number\":1,\"pee\":0} has no \"type\""),
        card("\"type\": \"PEE_A\", \"pee\": 1, ", "\"type\": \"PEE_A\", ",
             "cards.json: the card {\"face\":\"card_0103\",\"number\":1,\"type\":\"PEE_A\"} has no \"pee\""),
        card(", \"face\": \"card_0100\"", "",
             "cards.json: the card {\"number\":1,\"pee\":0,\"type\":\"GWANG\"} has no \"face\""),
        card("\"bonus\"", "\"bonuses\"", "cards.json: the table has no \"bonus\""),
        card("\"type\": \"PEE_A\", \"pee\": 2, ", "\"type\": \"PEE_A\", ",
             "cards.json: the bonus card {\"face\":\"card_1503\",\"number\":15,\"type\":\"PEE_A\"} has no \"pee\""),
        card("{\"number\": 15, ", "{\"number\": 1200, ",
             "cards.json: the bonus card {\"face\":\"card_1503\",\"number\":1200,\"pee\":2,\"type\":\"PEE_A\"} has "
             "\"number\" that is not 15"),
        card("\"bomb\"", "\"bombs\"", "cards.json: the table has no \"bomb\""),
        card("{\"number\": 20, ", "{\"number\": 21, ",
             "cards.json: the bomb card {\"face\":\"card_bomb\",\"number\":21,\"pee\":0,\"type\":\"GWANG\"} has "
             "\"number\" that is not 20"),
        combi("\"combinations\": [", "\"combination\": [", "combinations.json: the table has no \"combinations\""),
        combi("{\"name\": \"오광\", ", "{",
              "combinations.json: the combination {\"kind\":\"gwang\",\"score\":15,\"test\":\"Check5Gwang\"} has no "
              "\"name\""),
        combi("\"kind\": \"gwang\", \"score\": 15, ", "\"score\": 15, ",
              "combinations.json: the combination 오광 has no \"kind\""),
        combi(", \"test\": \"Check5Gwang\"", "", "combinations.json: the combination 오광 has no \"test\""),
        combi("\"Check5Gwang\"", "\"Check6Gwang\"",
              "combinations.json: the combination 오광 has the unknown test \"Check6Gwang\""),
        combi("\"score\": 15, ", "", "combinations.json: the combination 오광 has no \"score\""),
        combi("\"count\": 5, ", "", "combinations.json: the combination 멍 has no \"count\""),
        combi("\"multiplier\": 2, ", "", "combinations.json: the combination 광박 has no \"multiplier\""),
        combi(", \"checkers\": [\"오광\", \"사광\", \"비삼광\", \"삼광\"]", "",
              "combinations.json: the combination 광 has no \"checkers\""),
        combi("\"cards\": [201, 401, 801], ", "", "combinations.json: the card set 고도리 has no \"cards\""),
        combi(", \"warning\": \"고도리 주의\"", "", "combinations.json: the card set 고도리 has no \"warning\""),
        combi("\"enemy\": [\"오광\", \"사광\", \"비삼광\", \"삼광\"], ", "",
              "combinations.json: the combination 광박 has no \"enemy\""),
        combi("\"deck\"", "\"decks\"", "combinations.json: the table has no \"deck\""),
        combi("\"groups\"", "\"group\"", "combinations.json: the deck has no \"groups\""),
        combi("{\"name\": \"Gwang\", ", "{",
              "combinations.json: the deck group {\"enemy\":[\"광박\"],\"own\":[\"광\"],\"types\":[\"GWANG\"]} has no "
              "\"name\""),
        combi("\"types\": [\"GWANG\"], ", "", "combinations.json: the deck group Gwang has no \"types\""),
        combi("\"own\": [\"멍\"], ", "", "combinations.json: the deck group Mung has no \"own\""),
        combi("\"enemy\": [\"피박\"]", "\"enemy\": 7",
              "combinations.json: the deck group Pee has \"enemy\" that is not a list of names"),
        combi("\"round\": {", "\"rounds\": {", "combinations.json: the deck has no \"round\""),
        combi("\"player\": \"총통:player\", ", "", "combinations.json: the deck's round has no \"player\""),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        std::string error;
        EXPECT_FALSE(RulesData::LoadFromText(c.cards, c.combinations, &error));
        // The whole message is compared, so a refusal for another reason, or one that names the
        // wrong entry, fails.
        EXPECT_EQ(error, c.says);
    }

    // The opponent-money tables: a row's weight and multiplier in each (its name, which no pick
    // reads, may be left out).
    const std::string money = Shipped("enemy_money.json");
    // The key selects which of the two tables in the one text is read; the damage has to lie in
    // that table to be noticed.
    struct MoneyCase {
        const char* key;
        std::string text;
        const char* says;
    };
    // Row numbers in the messages count from 0, so the row "richer" is m_lstBetMoney[1]. Both
    // tables have a list of the same name and an edit changes the first match, so the pattern for
    // overLevel includes the line that opens it; the bare name would damage levels instead.
    const MoneyCase moneyCases[] = {
        {"levels", Edit(money, "\"levels\": {", "\"level\": {"), "the text has no \"levels\""},
        {"levels", Edit(money, "\"m_lstBetMoney\"", "\"m_lstBetMoney_\""), "levels has no \"m_lstBetMoney\""},
        {"levels", Edit(money, "\"usual\", \"m_fProportion\": 50", "\"usual\", \"m_fProportion_\": 50"),
         "levels.m_lstBetMoney[0] has no \"m_fProportion\""},
        {"levels", Edit(money, "\"richer\", \"m_fProportion\": 30", "\"richer\""),
         "levels.m_lstBetMoney[1] has no \"m_fProportion\""},
        {"levels", Edit(money, "\"m_fProportion\": 5, \"m_value\": 300", "\"m_fProportion\": 5"),
         "levels.m_lstBetMoney[3] has no \"m_value\""},
        {"overLevel",
         Edit(money, "\"overLevel\": {\n    \"m_lstBetMoney\"", "\"overLevel\": {\n    \"m_lstBetMoney_\""),
         "overLevel has no \"m_lstBetMoney\""},
        {"overLevel", Edit(money, "\"m_fProportion\": 60, ", ""),
         "overLevel.m_lstBetMoney[0] has no \"m_fProportion\""},
        {"overLevel", Edit(money, "\"m_fProportion\": 10, \"m_value\": 150", "\"m_fProportion\": 10, \"m_valu\": 150"),
         "overLevel.m_lstBetMoney[2] has no \"m_value\""},
    };
    for (const MoneyCase& c : moneyCases) {
        SCOPED_TRACE(c.says);
        std::string error;
        // A refused table gives null, so no partly read one reaches the caller.
        EXPECT_EQ(RulesData::EnemyMoneyTableFromText(c.text, c.key, &error), nullptr);
        EXPECT_EQ(error, c.says);
    }
    std::string error;
    // Both tables must read from the unedited text, or the refusals above would prove nothing.
    for (const char* key : {"levels", "overLevel"}) {
        EXPECT_NE(RulesData::EnemyMoneyTableFromText(money, key, &error), nullptr) << error;
        // The closing quote after rich keeps the pattern from matching "richer".
        EXPECT_NE(RulesData::EnemyMoneyTableFromText(Edit(money, "\"m_szName\": \"rich\", ", ""), key, &error), nullptr)
            << error;
    }
}

// Mutated tables (and the enemy-money tables) read as rules or are refused with a reason; a refused
// one leaves the loaded data as they were.
TEST_F(RulesDataTest, AnyDamageOfTheTablesIsReadOrRefused) {
    const std::string cards = Shipped("cards.json"), combis = Shipped("combinations.json");
    // Only the combinations are mutated here, and some mutations still make valid rules.
    // Acceptance is therefore no failure; only a refusal without a reason is.
    for (const std::string& text : fuzz::Inputs(351, {combis}, 300, fuzz::kJsonAlphabet)) {
        std::string error;
        if (!RulesData::LoadFromText(cards, text, &error)) {
            EXPECT_FALSE(error.empty());
        }
        // The cards are the shipped ones in every round, so card 100 has to exist whether the
        // mutated combinations were taken or refused.
        ASSERT_NE(RulesData::GetPrefab(100), nullptr);
    }
    for (const std::string& text : fuzz::Inputs(352, {cards}, 300, fuzz::kJsonAlphabet)) {
        std::string error;
        if (!RulesData::LoadFromText(text, combis, &error)) {
            EXPECT_FALSE(error.empty());
        }
        // An accepted mutation may have changed the cards themselves, so this loop asks only that
        // rules are still loaded and not for a certain card.
        ASSERT_TRUE(RulesData::isLoaded());
    }
    // This reading returns a table of its own, so there are no loaded rules to check after a
    // refusal.
    for (const std::string& text : fuzz::Inputs(353, {Shipped("enemy_money.json")}, 1000, fuzz::kJsonAlphabet)) {
        std::string error;
        if (auto table = RulesData::EnemyMoneyTableFromText(text, "levels", &error)) {
            // Parsing alone is not enough: an accepted table must also yield a value when picked
            // from, and a multiplier of 0 or less would make the opponent's money worthless.
            EXPECT_GE(table->PickValue(), 1);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

} // namespace
} // namespace gametest
