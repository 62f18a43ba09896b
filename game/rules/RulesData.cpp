/*
 * Turns the rules' JSON tables into the card templates, combination definitions and deck layout
 * that a hand is played with. Data moves in two steps: the readers fill a plain Rules value and
 * stop at the first fault, then Make builds the game objects from it and the result replaces the
 * one shared Data behind D(). Because of that split, a damaged table leaves the loaded data
 * untouched. Load or LoadFromText has to succeed before SetupCardDeck or BuildDeck has anything to
 * give, and LinkDecks comes after both decks are built. The level and opponent-money tables are
 * read on demand and keep no state here.
 */
#include "game/rules/RulesData.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "engine/GameObject.h"
#include "engine/Json.h"
#include "engine/Scene.h"
#include "framework/Debug.h"
#include "framework/StaticReset.h"
#include "game/rules/Calculator.h"
#include "game/rules/CardDeck.h"
#include "game/rules/CardGroup.h"
#include "game/rules/RandomBaseMoney.h"
#include "game/rules/UserDeck.h"
#include "platform/Files.h"

namespace Pelmora {

namespace {
// Constructed during static initialization. Reset reaches its state only through D(), which builds
// the Data on first use, so the order in which static objects are initialized does not matter.
const Tamri::StaticReset kResetRulesData("RulesData", &RulesData::Reset, Tamri::StaticReset::Stage::GameRules);
} // namespace

namespace {

// Holds combination ids, not the definitions, so one layout serves both decks: BuildDeck looks the
// ids up anew for each deck it fills.
struct GroupLayout {
    std::string name;
    std::vector<Card::TYPE> types;
    std::vector<std::string> own;
    std::vector<std::string> enemy;
};

// One card as the card table describes it.
struct CardText {
    int number = 0;
    Card::TYPE type = Card::TYPE::GWANG;
    int pee = 0;
    std::string face;
    // A number of 3 with a type whose enum value is 2 gives 302. The card sets of
    // combinations.json name cards by this value, and Make matches it against Card::ID(), so both
    // formulas must agree.
    int ID() const { return number * 100 + static_cast<int>(type); }
};

// What the two files say, read and checked, before anything is made of it.
struct Rules {
    glm::vec2 size{90.f, 144.f};
    std::vector<CardText> cards, bonus;
    // Set whenever ReadCardTable succeeds; empty only in Rules whose reading stopped early.
    std::optional<CardText> bomb;
    std::map<std::string, CombinationPtr> combinations;
    // The raw pointers refer to objects owned by `combinations`, so they are valid only while that
    // map, or the one it is moved into, holds them.
    std::vector<std::pair<CombiCards*, std::vector<int>>> cardSets; // each set's cards by ID
    std::vector<GroupLayout> groups;
    std::string roundPlayer, roundEnemy;
};

// What the accessors serve. The templates live under `root`, so destroying that one object takes
// them all, and the lists here merely refer to them.
struct Data {
    bool loaded = false;
    // Tested by isLoaded: the object can be destroyed by the engine while `loaded` still says
    // true.
    engine::Ref<engine::GameObject> root;
    CardList cards;
    CardList bonus;
    CardRef bomb;
    std::map<std::string, CombinationPtr> combinations;
    std::vector<GroupLayout> groups;
    std::string roundPlayer, roundEnemy;
};

Data& D() {
    static Data d;
    return d;
}

// Used in both directions: ParseType accepts only these names, and ReadDeckLayout demands a group
// for each type listed. A new card type needs a row here, or no table can name it and its absence
// from the deck goes unnoticed.
constexpr std::pair<const char*, Card::TYPE> kTypeNames[] = {
    {"GWANG", Card::TYPE::GWANG}, {"MUNG", Card::TYPE::MUNG},   {"DDEE", Card::TYPE::DDEE},
    {"PEE_A", Card::TYPE::PEE_A}, {"PEE_B", Card::TYPE::PEE_B}, {"PEE_DOUBLE", Card::TYPE::PEE_DOUBLE}};

// The match is exact, including upper case, and `out` keeps its value when the name is unknown.
bool ParseType(const std::string& s, Card::TYPE& out) {
    for (const auto& [n, t] : kTypeNames)
        if (s == n) {
            out = t;
            return true;
        }
    return false;
}

constexpr const char* kCardsTable = "cards.json";
constexpr const char* kCombinationsTable = "combinations.json";
// Upper bound for a combination's count, score or multiplier, well inside the range of int.
constexpr int kLargestNumber = 1'000'000;

// What is wrong with the tables: the table, and what in it.
struct Fault {
    const char* table = kCardsTable;
    std::string what;
};

// An entry of a table as a fault shows it: its text, cut short (at a whole character).
std::string Shown(const nlohmann::json& j) {
    std::string text = j.dump();
    if (text.size() <= 80) return text;
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut steps back until it stands
    // on a first byte. With a three-byte character at bytes 79 to 81, byte 80 is a continuation,
    // the cut moves to 79 and the whole character is left out.
    size_t cut = 80;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "...";
}

// Every member the play reads is required: the readers below give what is wrong with the member
// `key` of the entry `j` in `what` ("has no "pee"", "has "pee" that is not ...") and false.
const nlohmann::json* Member(const nlohmann::json& j, const char* key, std::string& what) {
    // The pointer returned leads into `j` itself, so it is good only as long as the parsed
    // document lives. `what` is written only when the member is absent.
    const auto it = j.find(key);
    if (it != j.end()) return &*it;
    what = std::string("has no \"") + key + "\"";
    return nullptr;
}

bool WholeNumber(const nlohmann::json& j, const char* key, int lowest, int highest, int& out, std::string& what) {
    const nlohmann::json* m = Member(j, key, what);
    if (!m) return false;
    // Both bounds are allowed values. The comparison is made in 64 bits before narrowing, so
    // 5000000000 is refused instead of wrapping into range. A value written as 3.0 is a
    // floating-point number to the JSON library and is refused too.
    if (!m->is_number_integer() || m->get<int64_t>() < lowest || m->get<int64_t>() > highest) {
        // Where only one value is possible, as for the number of a bonus card, the message gives
        // that value instead of a range.
        what = std::string("has \"") + key + "\" that is not " +
               (lowest == highest ? std::to_string(lowest)
                                  : "a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest));
        return false;
    }
    out = static_cast<int>(m->get<int64_t>());
    return true;
}

bool Name(const nlohmann::json& j, const char* key, std::string& out, std::string& what) {
    const nlohmann::json* m = Member(j, key, what);
    if (!m) return false;
    // An empty string counts as no name, which guarantees that ids and names of combinations are
    // never empty.
    if (!m->is_string() || m->get_ref<const std::string&>().empty()) {
        what = std::string("has \"") + key + "\" that is not a name";
        return false;
    }
    out = m->get<std::string>();
    return true;
}

bool Names(const nlohmann::json& j, const char* key, std::vector<std::string>& out, std::string& what) {
    const nlohmann::json* m = Member(j, key, what);
    if (!m) return false;
    // An empty list passes, and so does an empty string inside the list; the callers look up each
    // entry, and an empty one then fails as unknown.
    if (!m->is_array() || !std::all_of(m->begin(), m->end(), [](const nlohmann::json& s) { return s.is_string(); })) {
        what = std::string("has \"") + key + "\" that is not a list of names";
        return false;
    }
    out.clear();
    for (const auto& s : *m) out.push_back(s.get<std::string>());
    return true;
}

// A card of the table: a number from `lowest` to `highest` (a month, 1 to 12, for the 48 cards;
// the bonus cards' and the bomb's own number), a known type, a pee value of 0 to 3 and the name
// of its face.
bool ReadCard(const nlohmann::json& j, int lowest, int highest, CardText& out, std::string& what) {
    if (!j.is_object()) {
        what = "is not an object";
        return false;
    }
    std::string type;
    // The checks run in order and stop at the first failure, so `what` describes the first bad
    // member. Members with other keys are ignored.
    if (!WholeNumber(j, "number", lowest, highest, out.number, what) || !Name(j, "type", type, what)) return false;
    if (!ParseType(type, out.type)) {
        what = "has the unknown type \"" + type + "\"";
        return false;
    }
    return WholeNumber(j, "pee", 0, 3, out.pee, what) && Name(j, "face", out.face, what);
}

// A reader of one table: the table its faults name, and what the last member reader found wrong.
struct TableReader {
    const char* table;
    // A reference to the caller's fault, so even a temporary reader leaves its message behind.
    Fault& fault;
    // Holds only the tail of a sentence, such as has no "pee"; the caller of Fail puts the entry
    // it was reading in front.
    std::string what;
    // Tells `text` as the table's fault; false, for the reader to return at once.
    bool Fail(std::string text) {
        fault = {table, std::move(text)};
        return false;
    }
};

// The card templates: their size, the 48 cards (four of each month), the bonus cards and the bomb.
bool ReadCardTable(const nlohmann::json& cj, Rules& r, Fault& fault) {
    TableReader t{kCardsTable, fault, {}};
    const nlohmann::json* size = Member(cj, "cardSize", t.what);
    if (!size) return t.Fail("the table " + t.what);
    // The test is made on the float value that will be used: 1e300 is a valid JSON number but
    // becomes infinite as a float, and 1e-60 becomes 0, so both are refused.
    auto positive = [](const nlohmann::json& v) {
        return v.is_number() && std::isfinite(v.get<float>()) && v.get<float>() > 0.f;
    };
    if (!size->is_array() || size->size() != 2 || !positive((*size)[0]) || !positive((*size)[1]))
        return t.Fail("the table has \"cardSize\" that is not a width and a height above 0");
    r.size = {(*size)[0].get<float>(), (*size)[1].get<float>()};
    const nlohmann::json* cards = Member(cj, "cards", t.what);
    if (!cards) return t.Fail("the table " + t.what);
    if (!cards->is_array() || cards->size() != 48)
        return t.Fail("the table has \"cards\" that is not a list of the 48 cards");
    // Shared by the month cards, the bonus cards and the bomb, so an ID is unique across all three
    // and a search by ID has one possible answer.
    std::set<int> seen;
    // A card of `kind`, numbered as `number` says (from, to), added to `list`.
    auto add = [&](const char* kind, const nlohmann::json& j, int from, int to, std::vector<CardText>& list) {
        CardText c;
        if (!ReadCard(j, from, to, c, t.what))
            return t.Fail(std::string("the ") + kind + " " + Shown(j) + " " + t.what);
        // The ID joins number and type, so two cards of one month are distinct only if their types
        // differ.
        if (!seen.insert(c.ID()).second) return t.Fail("the table lists the card " + std::to_string(c.ID()) + " twice");
        list.push_back(std::move(c));
        return true;
    };
    for (const auto& j : *cards)
        if (!add("card", j, 1, 12, r.cards)) return false;
    // A missing month needs no test of its own. The 48 cards have numbers from 1 to 12; if one
    // month were absent, the other 11 could hold only 44 at four each, so some month would exceed
    // 4 and fail here.
    std::map<int, int> perMonth;
    for (const CardText& c : r.cards) ++perMonth[c.number];
    for (const auto& [month, count] : perMonth)
        if (count != 4)
            return t.Fail("the table lists " + std::to_string(count) + " cards of month " + std::to_string(month) +
                          ", not 4");
    // The board knows a bonus card and the bomb placeholder by their numbers.
    const nlohmann::json* bonus = Member(cj, "bonus", t.what);
    if (!bonus) return t.Fail("the table " + t.what);
    // The list may be empty. All bonus cards share one number, so the duplicate check in `add`
    // requires each to have a different type.
    if (!bonus->is_array()) return t.Fail("the table has \"bonus\" that is not a list of cards");
    for (const auto& j : *bonus)
        if (!add("bonus card", j, Defines::Card::Number::JOKER, Defines::Card::Number::JOKER, r.bonus)) return false;
    const nlohmann::json* bomb = Member(cj, "bomb", t.what);
    if (!bomb) return t.Fail("the table " + t.what);
    // A list of one, so that the bomb passes through the same reading and duplicate check as the
    // other cards.
    std::vector<CardText> one;
    if (!add("bomb card", *bomb, Defines::Card::Number::BOMB, Defines::Card::Number::BOMB, one)) return false;
    r.bomb = one[0];
    return true;
}

// Searches the definitions still being read; GetCombination is the counterpart for data already
// loaded.
CombinationPtr FindCombination(const Rules& r, const std::string& id) {
    auto it = r.combinations.find(id);
    return it == r.combinations.end() ? nullptr : it->second;
}

// One definition of the combination table, made into `c` (and kept in `r` by its id) but not yet
// linked to the definitions it names.
bool MakeCombination(const nlohmann::json& j, Rules& r, TableReader& t, CombinationPtr& c) {
    if (!j.is_object()) return t.Fail("the combination " + Shown(j) + " is not an object");
    std::string name, kind, test;
    if (!Name(j, "name", name, t.what)) return t.Fail("the combination " + Shown(j) + " " + t.what);
    // An id of its own only where two definitions share one displayed name.
    std::string id = name;
    // The id defaults to the name, but an "id" that is present and not a proper name is a fault,
    // not a reason to fall back.
    if (j.contains("id") && !Name(j, "id", id, t.what)) return t.Fail("the combination " + name + " " + t.what);
    // Without this check a second definition would silently replace the first in the map, and
    // links by id would reach the wrong one.
    if (r.combinations.count(id)) return t.Fail("the table lists the combination " + id + " twice");
    if (!Name(j, "kind", kind, t.what)) return t.Fail("the combination " + id + " " + t.what);
    // Each kind is made with its own number; all but a group and a warning are decided by a test.
    int number = 0;
    // On failure this leaves the reason in t.what and the branch leaves `c` null; both are picked
    // up together after the chain of kinds.
    auto read = [&](const char* key, int lowest) {
        return WholeNumber(j, key, lowest, kLargestNumber, number, t.what);
    };
    bool tested = true;
    if (kind == "count") {
        if (read("count", 1)) c = std::make_shared<CombiCount>(name, number);
    } else if (kind == "gwang") {
        if (read("score", 0)) c = std::make_shared<CombiGwang>(name, number);
    } else if (kind == "cards") {
        if (read("score", 0)) c = std::make_shared<CombiCards>(name, number);
    } else if (kind == "bak") {
        if (read("multiplier", 1)) c = std::make_shared<CombiBak>(name, number);
    } else if (kind == "round") {
        if (read("score", 0)) c = std::make_shared<CombiRound>(name, number);
    } else if (kind == "group") {
        // Takes neither number nor test here; its checkers are filled in by the second pass of
        // ReadCombinations.
        c = std::make_shared<CombiGroup>(name);
        tested = false;
    } else if (kind == "warning") {
        c = std::make_shared<CombiWarning>(name);
        tested = false;
    } else {
        // Returns at once because no reader has run for this fault, so t.what would hold nothing
        // fitting.
        return t.Fail("the combination " + id + " has the unknown kind \"" + kind + "\"");
    }
    // Covers two failures with one message: a null `c` means the kind's number was bad, otherwise
    // the test name was. The order of the conditions keeps the first reason from being
    // overwritten.
    if (!c || (tested && !Name(j, "test", test, t.what))) return t.Fail("the combination " + id + " " + t.what);
    // The test is bound by name while loading, so a misspelt one is reported now and not in the
    // middle of a hand.
    if (tested && !c->BindTest(test)) return t.Fail("the combination " + id + " has the unknown test \"" + test + "\"");
    // The key is the id while the object was built with the displayed name, which lets two
    // definitions show the same name.
    r.combinations[id] = c;
    return true;
}

// The combinations named by `key` of `j` (the definition `c`), each one of the table.
bool LinkNamed(const nlohmann::json& j, const char* key, const Combination& c, const Rules& r, TableReader& t,
               std::vector<CombinationPtr>& out) {
    std::vector<std::string> ids;
    if (!Names(j, key, ids, t.what)) return t.Fail("the combination " + c.name() + " " + t.what);
    for (const auto& id : ids) {
        // Appends in the order of the table. The definition found is shared, not copied, so the
        // one that names it keeps it alive as well.
        CombinationPtr x = FindCombination(r, id);
        if (!x) return t.Fail("the combination " + c.name() + " names an unknown combination " + id);
        out.push_back(std::move(x));
    }
    return true;
}

// A card set's cards, each a card of the table and named once, and its warning.
bool LinkCardSet(const nlohmann::json& j, CombiCards& set, Rules& r, TableReader& t) {
    const nlohmann::json* list = Member(j, "cards", t.what);
    if (!list) return t.Fail("the card set " + set.name() + " " + t.what);
    if (!list->is_array()) return t.Fail("the card set " + set.name() + " has \"cards\" that is not a list");
    std::vector<int> ids;
    for (const auto& idj : *list) {
        // Anything that is not an integer in range becomes -1, which matches no card. Without the
        // range test 4294967597 would wrap to 301 and could pass for a real card.
        const int cardId = idj.is_number_integer() && idj.get<int64_t>() >= 0 && idj.get<int64_t>() <= INT32_MAX
                               ? static_cast<int>(idj.get<int64_t>())
                               : -1;
        // Only the 48 month cards are searched, so a set cannot name a bonus card or the bomb.
        // This relies on the card table having been read first.
        const bool known =
            std::any_of(r.cards.begin(), r.cards.end(), [&](const CardText& x) { return x.ID() == cardId; });
        if (!known) return t.Fail("the card set " + set.name() + " names an unknown card " + idj.dump());
        if (std::find(ids.begin(), ids.end(), cardId) != ids.end())
            return t.Fail("the card set " + set.name() + " names the card " + std::to_string(cardId) + " twice");
        ids.push_back(cardId);
    }
    // Only the IDs are kept, since the templates do not exist yet; Make turns them into cards.
    r.cardSets.emplace_back(&set, std::move(ids));
    std::string warning;
    if (!Name(j, "warning", warning, t.what)) return t.Fail("the card set " + set.name() + " " + t.what);
    // The cast gives null both when the id is unknown and when it belongs to a combination of
    // another kind, so either is reported as an unknown warning.
    set.m_combiWarning = std::dynamic_pointer_cast<CombiWarning>(FindCombination(r, warning));
    if (!set.m_combiWarning) return t.Fail("the card set " + set.name() + " names an unknown warning " + warning);
    return true;
}

// The combination definitions, in two passes: each made, then each linked to what it names by id.
bool ReadCombinations(const nlohmann::json& mj, Rules& r, Fault& fault) {
    TableReader t{kCombinationsTable, fault, {}};
    const nlohmann::json* combis = Member(mj, "combinations", t.what);
    if (!combis) return t.Fail("the table " + t.what);
    if (!combis->is_array()) return t.Fail("the table has \"combinations\" that is not a list");
    // Pairs each definition with its JSON entry so the second pass can read the links. The
    // pointers lead into `mj`, which outlives this list.
    std::vector<std::pair<const nlohmann::json*, CombinationPtr>> made;
    for (const auto& j : *combis) {
        CombinationPtr c;
        if (!MakeCombination(j, r, t, c)) return false;
        made.emplace_back(&j, std::move(c));
    }
    // Linking starts only when every definition is in the map, so an entry may name one that
    // stands later in the table. Kinds that link to nothing fall through the casts.
    for (auto& [j, c] : made) {
        if (auto* set = dynamic_cast<CombiCards*>(c.get())) {
            if (!LinkCardSet(*j, *set, r, t)) return false;
        } else if (auto* group = dynamic_cast<CombiGroup*>(c.get())) {
            if (!LinkNamed(*j, "checkers", *c, r, t, group->m_lstCheckers)) return false;
        } else if (auto* bak = dynamic_cast<CombiBak*>(c.get())) {
            if (!LinkNamed(*j, "enemy", *c, r, t, bak->m_lstEnemyCombination)) return false;
        }
    }
    return true;
}

// One group of a captured-card area: its name, its types (none in an earlier group) and the
// combinations its calculator checks.
bool ReadDeckGroup(const nlohmann::json& g, Rules& r, std::map<Card::TYPE, std::string>& grouped, TableReader& t) {
    if (!g.is_object()) return t.Fail("the deck group " + Shown(g) + " is not an object");
    GroupLayout layout;
    if (!Name(g, "name", layout.name, t.what)) return t.Fail("the deck group " + Shown(g) + " " + t.what);
    std::vector<std::string> types;
    // All three lists must be present, though each may be empty.
    if (!Names(g, "types", types, t.what) || !Names(g, "own", layout.own, t.what) ||
        !Names(g, "enemy", layout.enemy, t.what))
        return t.Fail("the deck group " + layout.name + " " + t.what);
    for (const auto& n : types) {
        Card::TYPE type;
        if (!ParseType(n, type)) return t.Fail("the deck group " + layout.name + " names an unknown type " + n);
        // emplace leaves an existing entry alone, so on a clash grouped[type] still names the
        // earlier group for the message. A type repeated within one group fails the same way, with
        // that group named twice.
        if (!grouped.emplace(type, layout.name).second)
            return t.Fail("the type " + n + " is in two groups of the deck (" + grouped[type] + " and " + layout.name +
                          ")");
        layout.types.push_back(type);
    }
    // Checked here so that the lookups in BuildDeck find a definition for each id.
    for (const auto* list : {&layout.own, &layout.enemy})
        for (const auto& id : *list)
            if (!FindCombination(r, id))
                return t.Fail("the deck group " + layout.name + " names an unknown combination " + id);
    r.groups.push_back(std::move(layout));
    return true;
}

// The layout of a captured-card area: every type in exactly one group, and the round combinations.
bool ReadDeckLayout(const nlohmann::json& mj, Rules& r, Fault& fault) {
    TableReader t{kCombinationsTable, fault, {}};
    const nlohmann::json* deck = Member(mj, "deck", t.what);
    if (!deck) return t.Fail("the table " + t.what);
    if (!deck->is_object()) return t.Fail("the table has \"deck\" that is not an object");
    const nlohmann::json* groups = Member(*deck, "groups", t.what);
    if (!groups) return t.Fail("the deck " + t.what);
    if (!groups->is_array()) return t.Fail("the deck has \"groups\" that is not a list");
    std::map<Card::TYPE, std::string> grouped;
    for (const auto& g : *groups)
        if (!ReadDeckGroup(g, r, grouped, t)) return false;
    // ReadDeckGroup has ruled out a type in two groups; this rules out a type in none. LinkDecks
    // depends on both when it looks up the opposing group by type.
    for (const auto& [n, type] : kTypeNames)
        if (!grouped.count(type)) return t.Fail(std::string("no group of the deck takes the type ") + n);
    const nlohmann::json* round = Member(*deck, "round", t.what);
    if (!round) return t.Fail("the deck " + t.what);
    if (!round->is_object()) return t.Fail("the deck has \"round\" that is not an object");
    if (!Name(*round, "player", r.roundPlayer, t.what) || !Name(*round, "enemy", r.roundEnemy, t.what))
        return t.Fail("the deck's round " + t.what);
    // Existence is not enough: BuildDeck casts to CombiRound, and another kind of combination
    // would leave the deck with a null round combination.
    for (const std::string* id : {&r.roundPlayer, &r.roundEnemy})
        if (!std::dynamic_pointer_cast<CombiRound>(FindCombination(r, *id)))
            return t.Fail("the deck's round combination '" + *id + "' is not a round combination of the table");
    return true;
}

// Reads and checks both files; nothing is made yet. Every fault that would show only once a hand
// is played (a member missing or of another kind, a repeated card or definition, a name or card
// that is not there) is found here.
bool Read(const nlohmann::json& cj, const nlohmann::json& mj, Rules& r, Fault& fault) {
    if (!cj.is_object()) return TableReader{kCardsTable, fault, {}}.Fail("the table is not a JSON object");
    if (!mj.is_object()) return TableReader{kCombinationsTable, fault, {}}.Fail("the table is not a JSON object");
    // The order matters: card sets are checked against the cards already read, and the deck layout
    // against the combinations. The first failure skips the rest.
    return ReadCardTable(cj, r, fault) && ReadCombinations(mj, r, fault) && ReadDeckLayout(mj, r, fault);
}

// Reads both texts (JSON with a nesting limit) and checks them.
bool ReadTexts(const std::string& cardsJson, const std::string& combinationsJson, Rules& r, Fault& fault) {
    const nlohmann::json cj = engine::json::Parse(cardsJson);
    const nlohmann::json mj = engine::json::Parse(combinationsJson);
    // Parse reports bad text through a discarded value. If both texts are bad, only the card table
    // is named.
    if (cj.is_discarded() || mj.is_discarded()) {
        fault = {cj.is_discarded() ? kCardsTable : kCombinationsTable,
                 "the text is not JSON (or is nested too deeply)"};
        return false;
    }
    try {
        return Read(cj, mj, r, fault);
    } catch (const std::exception& e) { // cannot happen: every member's kind is checked before it is read
        fault = {kCardsTable, std::string("unreadable rules data: ") + e.what()};
        return false;
    }
}

Card* MakeTemplate(engine::GameObject& root, const CardText& t, glm::vec2 size, bool bomb) {
    engine::GameObject* go = engine::GameObject::Create("CardTemplate", &root.transform(), true);
    if (auto* rt = go->rectTransform()) rt->sizeDelta = size;
    Card* c = bomb ? static_cast<Card*>(go->AddComponent<CardBomb>()) : go->AddComponent<Card>();
    // Has to come before the object is named, because the ID in the name is derived from this
    // data.
    c->SetData(t.number, t.type, t.pee, t.face);
    go->SetName("CardTemplate_" + std::to_string(c->ID()));
    return c;
}

// Makes the card templates of read rules and links the card sets to them.
void Make(Rules& r, Data& d) {
    // Moves the contents out of `r`, so the rules are spent once this returns.
    engine::GameObject* root = engine::GameObject::Create("CardTemplates");
    // Done before MakeTemplate adds any card beneath it.
    root->SetActive(false); // templates never run
    engine::DontDestroyOnLoad(root);
    d.root = root;
    for (const auto& c : r.cards) d.cards.emplace_back(MakeTemplate(*root, c, r.size, false));
    for (const auto& c : r.bonus) d.bonus.emplace_back(MakeTemplate(*root, c, r.size, false));
    if (r.bomb) d.bomb = MakeTemplate(*root, *r.bomb, r.size, true);
    // IDs are unique, so each one adds exactly one template and the set keeps the order of the
    // table. `set` points at a combination still owned by `r` at this step.
    for (auto& [set, ids] : r.cardSets)
        for (int id : ids)
            for (const auto& x : d.cards)
                if (x && x->ID() == id) set->m_lstCheckIDs.emplace_back(x.get());
    // Moving the map hands over the shared pointers and not the objects, so the links made above
    // and between definitions stay valid.
    d.combinations = std::move(r.combinations);
    d.groups = std::move(r.groups);
    d.roundPlayer = std::move(r.roundPlayer);
    d.roundEnemy = std::move(r.roundEnemy);
    d.loaded = true;
}

} // namespace

bool RulesData::isLoaded() {
    const Data& d = D();
    return d.loaded && d.root;
}

void RulesData::Reset() {
    Data& d = D();
    // The templates are children of the root and go with it. If the engine has already destroyed
    // the root, get() gives null and only the bookkeeping is cleared.
    if (engine::GameObject* r = d.root.get()) engine::Destroy(r);
    d = Data{};
}

// Replaces whatever is loaded each time it is called, unlike Load, which returns early.
bool RulesData::LoadFromText(const std::string& cardsJson, const std::string& combinationsJson, std::string* error) {
    Rules rules;
    Fault fault;
    if (!ReadTexts(cardsJson, combinationsJson, rules, fault)) {
        const std::string err = std::string(fault.table) + ": " + fault.what;
        Debug::LogErrorFormat("RulesData::Load() is failed! {0}", err);
        if (error) *error = err;
        return false;
    }
    // The new data are complete before the old are dropped. Reset must come before the assignment,
    // since it destroys the root that D() holds at that moment and would otherwise take the new
    // templates.
    Data fresh;
    Make(rules, fresh);
    Reset();
    D() = std::move(fresh);
    return true;
}

namespace {
std::string TablesDir() { return platform::Files::AssetsDir() + "/game/"; }

// The shipped texts of both files; false with `error` naming the one that cannot be read.
bool ReadShipped(std::string& cards, std::string& combinations, std::string* error) {
    const std::string dir = TablesDir();
    auto c = platform::Files::ReadAll(dir + kCardsTable);
    auto m = platform::Files::ReadAll(dir + kCombinationsTable);
    // When both files are missing, the card table is the one named. The two output texts are
    // untouched on failure.
    if (!c || !m) {
        if (error) *error = "cannot read " + dir + (c ? kCombinationsTable : kCardsTable);
        return false;
    }
    cards = std::move(*c);
    combinations = std::move(*m);
    return true;
}
} // namespace

bool RulesData::Load(std::string* error) {
    // Asks isLoaded and not just the flag, so a call made after the templates were destroyed reads
    // the files again.
    if (isLoaded()) return true;
    std::string cards, combinations;
    return ReadShipped(cards, combinations, error) && LoadFromText(cards, combinations, error);
}

bool RulesData::CheckShipped(std::string* error) {
    std::string cards, combinations;
    if (!ReadShipped(cards, combinations, error)) return false;
    // Dropped on return, and D() is not touched, so the check can run whether or not rules are
    // loaded.
    Rules rules;
    Fault fault;
    if (ReadTexts(cards, combinations, rules, fault)) return true;
    if (error) *error = "the rules table " + TablesDir() + fault.table + " is damaged: " + fault.what;
    return false;
}

// The reference stays valid for the whole run, but Reset or a new load changes the list behind it.
const CardList& RulesData::cardPrefabs() { return D().cards; }
const CardList& RulesData::bonusCardPrefabs() { return D().bonus; }
Card* RulesData::bombPrefab() { return D().bomb.get(); }

// Searches the month cards and then the bonus cards, passing over references whose template is
// gone. The bomb is not included; bombPrefab gives it.
Card* RulesData::GetPrefab(int id) {
    for (const auto* list : {&D().cards, &D().bonus})
        for (const auto& c : *list)
            if (c && c->ID() == id) return c.get();
    return nullptr;
}

// Gives the shared definition itself, so all calculators holding an id work with the same object.
// An unknown id gives null.
CombinationPtr RulesData::GetCombination(const std::string& id) {
    auto it = D().combinations.find(id);
    return it == D().combinations.end() ? nullptr : it->second;
}

// Read from disk on each call and independent of Load. An empty file and an unreadable one look
// the same to the caller.
std::string RulesData::LevelTableText() {
    auto text = platform::Files::ReadAll(platform::Files::AssetsDir() + "/game/level.csv");
    return text ? *text : std::string();
}

std::shared_ptr<RandomBaseMoney> RulesData::EnemyMoneyTable(const std::string& key) {
    auto text = platform::Files::ReadAll(platform::Files::AssetsDir() + "/game/enemy_money.json");
    if (!text) {
        Debug::LogWarningFormat("RulesData.EnemyMoneyTable({0}) - game/enemy_money.json cannot be read", key);
        return nullptr;
    }
    // Passes no error string, so a fault in the table shows only as a warning in the log.
    return EnemyMoneyTableFromText(*text, key);
}

std::shared_ptr<RandomBaseMoney> RulesData::EnemyMoneyTableFromText(const std::string& json, const std::string& key,
                                                                    std::string* error) {
    // Logs the fault, passes it on if the caller asked, and returns null. The return type is
    // spelled out because a bare nullptr would give the lambda a type that does not convert back
    // to a table.
    auto fail = [&](std::string what) -> std::shared_ptr<RandomBaseMoney> {
        Debug::LogWarningFormat("RulesData.EnemyMoneyTable({0}) - {1}", key, what);
        if (error) *error = std::move(what);
        return nullptr;
    };
    const nlohmann::json j = engine::json::Parse(json);
    if (j.is_discarded()) return fail("the text is not JSON (or is nested too deeply)");
    if (!j.is_object()) return fail("the text is not a JSON object");
    const auto it = j.find(key);
    if (it == j.end()) return fail("the text has no \"" + key + "\"");
    auto table = std::make_shared<RandomBaseMoney>();
    std::string what;
    // The table must first be read and then also pass its own usability test; whichever fails
    // leaves its reason in `what`. The key is handed along so that messages can start with it.
    if (!ReadRandomBaseMoney(*it, *table, what, key) || !table->IsUsable(&what, key)) return fail(what);
    return table;
}

// With nothing loaded this assigns empty lists and an empty bomb reference, without reporting it.
void RulesData::SetupCardDeck(CardDeck& deck) {
    deck.m_lstCardPrefabs = D().cards;
    deck.m_lstBonusCardPrefabs = D().bonus;
    deck.m_prefabBombCard = D().bomb;
}

// Meant to be called once for a deck: each call creates the groups again, while the round
// calculator is reused if present.
bool RulesData::BuildDeck(UserDeck& deck, bool playerSide) {
    const Data& d = D();
    // Returns before any object is created, so a failed call leaves the deck as it was.
    if (!d.loaded) return false;
    for (const auto& layout : d.groups) {
        engine::GameObject* go = engine::GameObject::Create(layout.name, &deck.transform());
        CardGroup* group = go->AddComponent<CardGroup>(layout.types);
        Calculator* calc = go->AddComponent<Calculator>();
        calc->SetGroup(group);
        // Both decks receive the same shared definitions; only the calculators and groups are made
        // separately for each.
        for (const auto& id : layout.own) calc->m_lstCombinations.push_back(GetCombination(id));
        for (const auto& id : layout.enemy) calc->m_lstEnemyRelatedCombinations.push_back(GetCombination(id));
    }
    CalculatorDeck* round = deck.gameObject().GetComponent<CalculatorDeck>();
    if (!round) round = deck.gameObject().AddComponent<CalculatorDeck>();
    // The only place where the two sides differ; groups and calculators are built alike for both.
    round->m_combiRound =
        std::dynamic_pointer_cast<CombiRound>(GetCombination(playerSide ? d.roundPlayer : d.roundEnemy));
    // Comes last, when all groups and calculators already stand under the deck.
    deck.CollectParts();
    return true;
}

void RulesData::LinkDecks(UserDeck& player, UserDeck& enemy) {
    // Runs the same linking twice with the roles exchanged, so each deck is once the watcher and
    // once the watched.
    for (auto [self, other] : {std::pair<UserDeck*, UserDeck*>{&player, &enemy}, {&enemy, &player}}) {
        for (const auto& c : self->calculators()) {
            Calculator* calc = c.get();
            if (!calc || !calc->group()) continue;
            // Finds the opposing group by card type. This pairs up because both decks are built
            // from one layout in which a type belongs to a single group, so both must have been
            // built before this call.
            calc->SetEnemy(other->GetGroup(calc->group()->cardType()), other);
        }
    }
}

} // namespace Pelmora
