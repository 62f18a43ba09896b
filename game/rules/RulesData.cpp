#include "game/rules/RulesData.h"

#include <algorithm>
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
const Tamri::StaticReset kResetRulesData("RulesData", &RulesData::Reset, Tamri::StaticReset::Stage::GameRules);
} // namespace

namespace {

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
    int ID() const { return number * 100 + static_cast<int>(type); }
};

// What the two files say, read and checked, before anything is made of it.
struct Rules {
    glm::vec2 size{90.f, 144.f};
    std::vector<CardText> cards, bonus;
    std::optional<CardText> bomb;
    std::map<std::string, CombinationPtr> combinations;
    std::vector<std::pair<CombiCards*, std::vector<int>>> cardSets; // each set's cards by ID
    std::vector<GroupLayout> groups;
    std::string roundPlayer, roundEnemy;
};

struct Data {
    bool loaded = false;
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

constexpr std::pair<const char*, Card::TYPE> kTypeNames[] = {
    {"GWANG", Card::TYPE::GWANG}, {"MUNG", Card::TYPE::MUNG},   {"DDEE", Card::TYPE::DDEE},
    {"PEE_A", Card::TYPE::PEE_A}, {"PEE_B", Card::TYPE::PEE_B}, {"PEE_DOUBLE", Card::TYPE::PEE_DOUBLE}};

bool ParseType(const std::string& s, Card::TYPE& out) {
    for (const auto& [n, t] : kTypeNames)
        if (s == n) {
            out = t;
            return true;
        }
    return false;
}

// A whole number of the member `key` from `lowest` on; `def` when the member is missing.
bool WholeNumber(const nlohmann::json& j, const char* key, int lowest, int def, int& out) {
    const auto it = j.find(key);
    if (it == j.end()) {
        out = def;
        return true;
    }
    if (!it->is_number_integer() || it->get<int64_t>() < lowest || it->get<int64_t>() > 1'000'000) return false;
    out = static_cast<int>(it->get<int64_t>());
    return true;
}

// A card of the table: a number (`months`: 1 to 12, a month's card; otherwise above 12, a card of
// no month), a known type, a pee value of 0 to 3 and the name of its face.
bool ReadCard(const nlohmann::json& j, bool months, CardText& out, std::string& error) {
    const std::string shown = j.is_object() ? j.dump().substr(0, 80) : std::string("?");
    if (!j.is_object() || !j.contains("number") || !j.contains("type") || !j["type"].is_string() ||
        !ParseType(j["type"].get<std::string>(), out.type)) {
        error = "a card template needs a number and a known type: " + shown;
        return false;
    }
    if (!WholeNumber(j, "number", 1, 0, out.number) || (months ? out.number > 12 : out.number <= 12)) {
        error = std::string("a card's number must be ") + (months ? "a month, 1 to 12" : "above 12 (no month)") + ": " +
                shown;
        return false;
    }
    if (!WholeNumber(j, "pee", 0, 0, out.pee) || out.pee > 3) {
        error = "a card's pee value must be 0 to 3: " + shown;
        return false;
    }
    if (j.contains("face") && !j["face"].is_string()) {
        error = "a card's face must be a name: " + shown;
        return false;
    }
    out.face = j.value("face", std::string());
    return true;
}

std::vector<std::string> Strings(const nlohmann::json& j, const char* key) {
    std::vector<std::string> out;
    if (j.contains(key) && j[key].is_array())
        for (const auto& s : j[key])
            if (s.is_string()) out.push_back(s.get<std::string>());
    return out;
}

// Reads and checks both files; nothing is made yet. Every fault that would show only once a hand
// is played (a repeated card or definition, a name or card that is not there) is found here.
bool Read(const nlohmann::json& cj, const nlohmann::json& mj, Rules& r, std::string& error) {
    // ---- card templates ----
    if (!cj.is_object() || !mj.is_object()) {
        error = "the card and combination tables must be JSON objects";
        return false;
    }
    if (cj.contains("cardSize")) {
        const auto& s = cj["cardSize"];
        if (!s.is_array() || s.size() != 2 || !s[0].is_number() || !s[1].is_number() || s[0].get<float>() <= 0.f ||
            s[1].get<float>() <= 0.f) {
            error = "cards.json: cardSize must be a width and a height above 0";
            return false;
        }
        r.size = {s[0].get<float>(), s[1].get<float>()};
    }
    if (!cj.contains("cards") || !cj["cards"].is_array() || cj["cards"].size() != 48) {
        error = "cards.json must list the 48 cards";
        return false;
    }
    std::map<int, int> perMonth;
    std::set<int> seen;
    auto add = [&](const nlohmann::json& j, bool months, std::vector<CardText>& list) {
        CardText c;
        if (!ReadCard(j, months, c, error)) return false;
        if (!seen.insert(c.ID()).second) {
            error = "cards.json lists the card " + std::to_string(c.ID()) + " twice";
            return false;
        }
        if (months) ++perMonth[c.number];
        list.push_back(std::move(c));
        return true;
    };
    for (const auto& j : cj["cards"])
        if (!add(j, true, r.cards)) return false;
    for (const auto& [month, count] : perMonth)
        if (count != 4) {
            error =
                "cards.json lists " + std::to_string(count) + " cards of month " + std::to_string(month) + ", not 4";
            return false;
        }
    if (cj.contains("bonus")) {
        if (!cj["bonus"].is_array()) {
            error = "cards.json: bonus must be a list of cards";
            return false;
        }
        for (const auto& j : cj["bonus"])
            if (!add(j, false, r.bonus)) return false;
    }
    if (cj.contains("bomb")) {
        std::vector<CardText> one;
        if (!add(cj["bomb"], false, one)) return false;
        r.bomb = one[0];
    }

    // ---- combinations (two passes: make, then link by id) ----
    if (!mj.contains("combinations") || !mj["combinations"].is_array()) {
        error = "combinations.json lists no combinations";
        return false;
    }
    std::vector<std::pair<const nlohmann::json*, CombinationPtr>> made;
    for (const auto& j : mj["combinations"]) {
        if (!j.is_object()) {
            error = "a combination that is not an object";
            return false;
        }
        const std::string name = j.value("name", "");
        const std::string id = j.value("id", name);
        const std::string kind = j.value("kind", "");
        const std::string test = j.value("test", "");
        if (name.empty() || r.combinations.count(id)) {
            error = "a combination without a name, or a repeated id: " + id;
            return false;
        }
        int score = 0, count = 0, multiplier = 0;
        if (!WholeNumber(j, "score", 0, 0, score) || !WholeNumber(j, "count", 1, 0, count) ||
            !WholeNumber(j, "multiplier", 1, 2, multiplier)) {
            error = "a score, count or multiplier of " + id + " is not a whole number of its range";
            return false;
        }
        CombinationPtr c;
        if (kind == "count") c = std::make_shared<CombiCount>(name, count);
        else if (kind == "gwang") c = std::make_shared<CombiGwang>(name, score);
        else if (kind == "cards") c = std::make_shared<CombiCards>(name, score);
        else if (kind == "group") c = std::make_shared<CombiGroup>(name);
        else if (kind == "bak") c = std::make_shared<CombiBak>(name, multiplier);
        else if (kind == "round") c = std::make_shared<CombiRound>(name, score);
        else if (kind == "warning") c = std::make_shared<CombiWarning>(name);
        if (!c) {
            error = "unknown combination kind '" + kind + "' of " + id;
            return false;
        }
        if (!test.empty() && !c->BindTest(test)) {
            error = "unknown test '" + test + "' of " + id;
            return false;
        }
        r.combinations[id] = c;
        made.emplace_back(&j, c);
    }
    auto find = [&](const std::string& id) -> CombinationPtr {
        auto it = r.combinations.find(id);
        return it == r.combinations.end() ? nullptr : it->second;
    };
    for (auto& [jp, c] : made) {
        const nlohmann::json& j = *jp;
        if (auto* cards = dynamic_cast<CombiCards*>(c.get())) {
            std::vector<int> ids;
            for (const auto& idj : j.value("cards", nlohmann::json::array())) {
                const int cardId = idj.is_number_integer() && idj.get<int64_t>() >= 0 && idj.get<int64_t>() <= INT32_MAX
                                       ? static_cast<int>(idj.get<int64_t>())
                                       : -1;
                const bool known =
                    std::any_of(r.cards.begin(), r.cards.end(), [&](const CardText& x) { return x.ID() == cardId; });
                if (!known) {
                    error = "card set " + c->name() + " names an unknown card " + idj.dump();
                    return false;
                }
                if (std::find(ids.begin(), ids.end(), cardId) != ids.end()) {
                    error = "card set " + c->name() + " names the card " + std::to_string(cardId) + " twice";
                    return false;
                }
                ids.push_back(cardId);
            }
            r.cardSets.emplace_back(cards, std::move(ids));
            if (j.contains("warning")) {
                cards->m_combiWarning = std::dynamic_pointer_cast<CombiWarning>(find(j.value("warning", "")));
                if (!cards->m_combiWarning) {
                    error = "card set " + c->name() + " names an unknown warning";
                    return false;
                }
            }
        } else if (auto* group = dynamic_cast<CombiGroup*>(c.get())) {
            for (const auto& id : Strings(j, "checkers")) {
                CombinationPtr x = find(id);
                if (!x) {
                    error = "group " + c->name() + " names an unknown combination " + id;
                    return false;
                }
                group->m_lstCheckers.push_back(x);
            }
        } else if (auto* bak = dynamic_cast<CombiBak*>(c.get())) {
            for (const auto& id : Strings(j, "enemy")) {
                CombinationPtr x = find(id);
                if (!x) {
                    error = "penalty " + c->name() + " names an unknown combination " + id;
                    return false;
                }
                bak->m_lstEnemyCombination.push_back(x);
            }
        }
    }

    // ---- the layout of a captured-card area: every type in exactly one group ----
    const nlohmann::json deck = mj.value("deck", nlohmann::json::object());
    std::map<Card::TYPE, std::string> grouped;
    for (const auto& g : deck.value("groups", nlohmann::json::array())) {
        GroupLayout layout;
        layout.name = g.value("name", "Group");
        for (const auto& t : Strings(g, "types")) {
            Card::TYPE type;
            if (!ParseType(t, type)) {
                error = "group " + layout.name + " names an unknown type " + t;
                return false;
            }
            if (!grouped.emplace(type, layout.name).second) {
                error =
                    "the type " + t + " is in two groups of the deck (" + grouped[type] + " and " + layout.name + ")";
                return false;
            }
            layout.types.push_back(type);
        }
        layout.own = Strings(g, "own");
        layout.enemy = Strings(g, "enemy");
        for (const auto* list : {&layout.own, &layout.enemy})
            for (const auto& id : *list)
                if (!find(id)) {
                    error = "group " + layout.name + " names an unknown combination " + id;
                    return false;
                }
        r.groups.push_back(std::move(layout));
    }
    for (const auto& [n, type] : kTypeNames)
        if (!grouped.count(type)) {
            error = std::string("no group of the deck takes the type ") + n;
            return false;
        }
    const nlohmann::json round = deck.value("round", nlohmann::json::object());
    r.roundPlayer = round.value("player", "");
    r.roundEnemy = round.value("enemy", "");
    for (const std::string* id : {&r.roundPlayer, &r.roundEnemy})
        if (!std::dynamic_pointer_cast<CombiRound>(find(*id))) {
            error = "the deck's round combination '" + *id + "' is not a round combination of the table";
            return false;
        }
    return true;
}

// Reads both texts (JSON with a nesting limit) and checks them.
bool ReadTexts(const std::string& cardsJson, const std::string& combinationsJson, Rules& r, std::string& error) {
    const nlohmann::json cj = engine::json::Parse(cardsJson);
    const nlohmann::json mj = engine::json::Parse(combinationsJson);
    if (cj.is_discarded() || mj.is_discarded()) {
        error = std::string("unreadable rules data: ") + (cj.is_discarded() ? "cards.json" : "combinations.json") +
                " is not JSON (or is nested too deeply)";
        return false;
    }
    try {
        return Read(cj, mj, r, error);
    } catch (const std::exception& e) { // a member of another type than the table's
        error = std::string("unreadable rules data: ") + e.what();
        return false;
    }
}

Card* MakeTemplate(engine::GameObject& root, const CardText& t, glm::vec2 size, bool bomb) {
    engine::GameObject* go = engine::GameObject::Create("CardTemplate", &root.transform(), true);
    if (auto* rt = go->rectTransform()) rt->sizeDelta = size;
    Card* c = bomb ? static_cast<Card*>(go->AddComponent<CardBomb>()) : go->AddComponent<Card>();
    c->SetData(t.number, t.type, t.pee, t.face);
    go->SetName("CardTemplate_" + std::to_string(c->ID()));
    return c;
}

// Makes the card templates of read rules and links the card sets to them.
void Make(Rules& r, Data& d) {
    engine::GameObject* root = engine::GameObject::Create("CardTemplates");
    root->SetActive(false); // templates never run
    engine::DontDestroyOnLoad(root);
    d.root = root;
    for (const auto& c : r.cards) d.cards.emplace_back(MakeTemplate(*root, c, r.size, false));
    for (const auto& c : r.bonus) d.bonus.emplace_back(MakeTemplate(*root, c, r.size, false));
    if (r.bomb) d.bomb = MakeTemplate(*root, *r.bomb, r.size, true);
    for (auto& [set, ids] : r.cardSets)
        for (int id : ids)
            for (const auto& x : d.cards)
                if (x && x->ID() == id) set->m_lstCheckIDs.emplace_back(x.get());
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
    if (engine::GameObject* r = d.root.get()) engine::Destroy(r);
    d = Data{};
}

bool RulesData::LoadFromText(const std::string& cardsJson, const std::string& combinationsJson, std::string* error) {
    std::string err;
    Rules rules;
    if (!ReadTexts(cardsJson, combinationsJson, rules, err)) {
        Debug::LogErrorFormat("RulesData::Load() is failed! {0}", err);
        if (error) *error = err;
        return false;
    }
    Data fresh;
    Make(rules, fresh);
    Reset();
    D() = std::move(fresh);
    return true;
}

namespace {
// The shipped texts of both files; false with `error` naming the one that cannot be read.
bool ReadShipped(std::string& cards, std::string& combinations, std::string* error) {
    const std::string dir = platform::Files::AssetsDir() + "/game/";
    auto c = platform::Files::ReadAll(dir + "cards.json");
    auto m = platform::Files::ReadAll(dir + "combinations.json");
    if (!c || !m) {
        if (error) *error = "cannot read " + dir + (c ? "combinations.json" : "cards.json");
        return false;
    }
    cards = std::move(*c);
    combinations = std::move(*m);
    return true;
}
} // namespace

bool RulesData::Load(std::string* error) {
    if (isLoaded()) return true;
    std::string cards, combinations;
    return ReadShipped(cards, combinations, error) && LoadFromText(cards, combinations, error);
}

bool RulesData::CheckShipped(std::string* error) {
    std::string cards, combinations;
    if (!ReadShipped(cards, combinations, error)) return false;
    Rules rules;
    std::string err;
    if (ReadTexts(cards, combinations, rules, err)) return true;
    if (error) *error = err;
    return false;
}

const CardList& RulesData::cardPrefabs() { return D().cards; }
const CardList& RulesData::bonusCardPrefabs() { return D().bonus; }
Card* RulesData::bombPrefab() { return D().bomb.get(); }

Card* RulesData::GetPrefab(int id) {
    for (const auto* list : {&D().cards, &D().bonus})
        for (const auto& c : *list)
            if (c && c->ID() == id) return c.get();
    return nullptr;
}

CombinationPtr RulesData::GetCombination(const std::string& id) {
    auto it = D().combinations.find(id);
    return it == D().combinations.end() ? nullptr : it->second;
}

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
    return EnemyMoneyTableFromText(*text, key);
}

std::shared_ptr<RandomBaseMoney> RulesData::EnemyMoneyTableFromText(const std::string& json, const std::string& key) {
    const nlohmann::json j = engine::json::Parse(json);
    if (!j.is_object() || !j.contains(key)) return nullptr;
    try {
        auto table = std::make_shared<RandomBaseMoney>(j.at(key).get<RandomBaseMoney>());
        if (table->IsUsable()) return table;
    } catch (const nlohmann::json::exception& e) {
        Debug::LogWarningFormat("RulesData.EnemyMoneyTable({0}) - {1}", key, std::string(e.what()));
    }
    return nullptr;
}

void RulesData::SetupCardDeck(CardDeck& deck) {
    deck.m_lstCardPrefabs = D().cards;
    deck.m_lstBonusCardPrefabs = D().bonus;
    deck.m_prefabBombCard = D().bomb;
}

bool RulesData::BuildDeck(UserDeck& deck, bool playerSide) {
    const Data& d = D();
    if (!d.loaded) return false;
    for (const auto& layout : d.groups) {
        engine::GameObject* go = engine::GameObject::Create(layout.name, &deck.transform());
        CardGroup* group = go->AddComponent<CardGroup>(layout.types);
        Calculator* calc = go->AddComponent<Calculator>();
        calc->SetGroup(group);
        for (const auto& id : layout.own) calc->m_lstCombinations.push_back(GetCombination(id));
        for (const auto& id : layout.enemy) calc->m_lstEnemyRelatedCombinations.push_back(GetCombination(id));
    }
    CalculatorDeck* round = deck.gameObject().GetComponent<CalculatorDeck>();
    if (!round) round = deck.gameObject().AddComponent<CalculatorDeck>();
    round->m_combiRound =
        std::dynamic_pointer_cast<CombiRound>(GetCombination(playerSide ? d.roundPlayer : d.roundEnemy));
    deck.CollectParts();
    return true;
}

void RulesData::LinkDecks(UserDeck& player, UserDeck& enemy) {
    for (auto [self, other] : {std::pair<UserDeck*, UserDeck*>{&player, &enemy}, {&enemy, &player}}) {
        for (const auto& c : self->calculators()) {
            Calculator* calc = c.get();
            if (!calc || !calc->group()) continue;
            calc->SetEnemy(other->GetGroup(calc->group()->cardType()), other);
        }
    }
}

} // namespace Pelmora
