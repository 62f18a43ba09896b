#include "game/rules/RulesData.h"

#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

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

bool ParseType(const std::string& s, Card::TYPE& out) {
    static const std::pair<const char*, Card::TYPE> names[] = {
        {"GWANG", Card::TYPE::GWANG}, {"MUNG", Card::TYPE::MUNG},   {"DDEE", Card::TYPE::DDEE},
        {"PEE_A", Card::TYPE::PEE_A}, {"PEE_B", Card::TYPE::PEE_B}, {"PEE_DOUBLE", Card::TYPE::PEE_DOUBLE}};
    for (const auto& [n, t] : names)
        if (s == n) {
            out = t;
            return true;
        }
    return false;
}

Card* MakeTemplate(engine::GameObject& root, const nlohmann::json& j, glm::vec2 size, bool bomb, std::string& error) {
    Card::TYPE type;
    if (!j.is_object() || !j.contains("number") || !j.contains("type") || !ParseType(j.value("type", ""), type)) {
        error = "a card template needs a number and a known type";
        return nullptr;
    }
    engine::GameObject* go = engine::GameObject::Create("CardTemplate", &root.transform(), true);
    if (auto* rt = go->rectTransform()) rt->sizeDelta = size;
    Card* c = bomb ? static_cast<Card*>(go->AddComponent<CardBomb>()) : go->AddComponent<Card>();
    c->SetData(j.value("number", 0), type, j.value("pee", 0), j.value("face", std::string()));
    go->SetName("CardTemplate_" + std::to_string(c->ID()));
    return c;
}

std::vector<std::string> Strings(const nlohmann::json& j, const char* key) {
    std::vector<std::string> out;
    if (j.contains(key) && j[key].is_array())
        for (const auto& s : j[key])
            if (s.is_string()) out.push_back(s.get<std::string>());
    return out;
}

bool Build(const nlohmann::json& cj, const nlohmann::json& mj, Data& d, std::string& error) {
    // ---- card templates ----
    glm::vec2 size(90.f, 144.f);
    if (cj.contains("cardSize") && cj["cardSize"].is_array() && cj["cardSize"].size() == 2)
        size = {cj["cardSize"][0].get<float>(), cj["cardSize"][1].get<float>()};
    if (!cj.contains("cards") || !cj["cards"].is_array() || cj["cards"].size() != 48) {
        error = "cards.json must list the 48 cards";
        return false;
    }
    engine::GameObject* root = engine::GameObject::Create("CardTemplates");
    root->SetActive(false); // templates never run
    engine::DontDestroyOnLoad(root);
    d.root = root;
    for (const auto& j : cj["cards"]) {
        Card* c = MakeTemplate(*root, j, size, false, error);
        if (!c) return false;
        d.cards.emplace_back(c);
    }
    if (cj.contains("bonus") && cj["bonus"].is_array())
        for (const auto& j : cj["bonus"]) {
            Card* c = MakeTemplate(*root, j, size, false, error);
            if (!c) return false;
            d.bonus.emplace_back(c);
        }
    if (cj.contains("bomb")) {
        Card* c = MakeTemplate(*root, cj["bomb"], size, true, error);
        if (!c) return false;
        d.bomb = c;
    }

    // ---- combinations (two passes: make, then link by id) ----
    if (!mj.contains("combinations") || !mj["combinations"].is_array()) {
        error = "combinations.json lists no combinations";
        return false;
    }
    std::vector<std::pair<const nlohmann::json*, CombinationPtr>> made;
    for (const auto& j : mj["combinations"]) {
        const std::string name = j.value("name", "");
        const std::string id = j.value("id", name);
        const std::string kind = j.value("kind", "");
        const std::string test = j.value("test", "");
        if (name.empty() || d.combinations.count(id)) {
            error = "a combination without a name, or a repeated id: " + id;
            return false;
        }
        CombinationPtr c;
        if (kind == "count") c = std::make_shared<CombiCount>(name, j.value("count", 0));
        else if (kind == "gwang") c = std::make_shared<CombiGwang>(name, j.value("score", 0));
        else if (kind == "cards") c = std::make_shared<CombiCards>(name, j.value("score", 0));
        else if (kind == "group") c = std::make_shared<CombiGroup>(name);
        else if (kind == "bak") c = std::make_shared<CombiBak>(name, j.value("multiplier", 2));
        else if (kind == "round") c = std::make_shared<CombiRound>(name, j.value("score", 0));
        else if (kind == "warning") c = std::make_shared<CombiWarning>(name);
        if (!c) {
            error = "unknown combination kind '" + kind + "' of " + id;
            return false;
        }
        if (!test.empty() && !c->BindTest(test)) {
            error = "unknown test '" + test + "' of " + id;
            return false;
        }
        d.combinations[id] = c;
        made.emplace_back(&j, c);
    }
    auto find = [&](const std::string& id) -> CombinationPtr {
        auto it = d.combinations.find(id);
        return it == d.combinations.end() ? nullptr : it->second;
    };
    for (auto& [jp, c] : made) {
        const nlohmann::json& j = *jp;
        if (auto* cards = dynamic_cast<CombiCards*>(c.get())) {
            for (const auto& idj : j.value("cards", nlohmann::json::array())) {
                const int cardId = idj.is_number_integer() ? idj.get<int>() : -1;
                Card* t = nullptr;
                for (const auto& x : d.cards)
                    if (x && x->ID() == cardId) t = x.get();
                if (!t) {
                    error = "card set " + c->name() + " names an unknown card " + std::to_string(cardId);
                    return false;
                }
                cards->m_lstCheckIDs.emplace_back(t);
            }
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

    // ---- the layout of a captured-card area ----
    const nlohmann::json deck = mj.value("deck", nlohmann::json::object());
    for (const auto& g : deck.value("groups", nlohmann::json::array())) {
        GroupLayout layout;
        layout.name = g.value("name", "Group");
        for (const auto& t : Strings(g, "types")) {
            Card::TYPE type;
            if (!ParseType(t, type)) {
                error = "group " + layout.name + " names an unknown type " + t;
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
        d.groups.push_back(std::move(layout));
    }
    const nlohmann::json round = deck.value("round", nlohmann::json::object());
    d.roundPlayer = round.value("player", "");
    d.roundEnemy = round.value("enemy", "");
    d.loaded = true;
    return true;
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
    Data fresh;
    bool ok = false;
    try {
        if (!engine::json::WithinDepth(cardsJson) || !engine::json::WithinDepth(combinationsJson))
            throw std::invalid_argument("nested too deeply");
        const nlohmann::json cj = nlohmann::json::parse(cardsJson);
        const nlohmann::json mj = nlohmann::json::parse(combinationsJson);
        ok = Build(cj, mj, fresh, err);
    } catch (const std::exception& e) {
        err = std::string("unreadable rules data: ") + e.what();
        ok = false;
    }
    if (!ok) {
        if (engine::GameObject* r = fresh.root.get()) engine::Destroy(r);
        Debug::LogErrorFormat("RulesData::Load() is failed! {0}", err);
        if (error) *error = err;
        return false;
    }
    Reset();
    D() = std::move(fresh);
    return true;
}

bool RulesData::Load(std::string* error) {
    if (isLoaded()) return true;
    const std::string dir = platform::Files::AssetsDir() + "/game/";
    auto cards = platform::Files::ReadAll(dir + "cards.json");
    auto combis = platform::Files::ReadAll(dir + "combinations.json");
    if (!cards || !combis) {
        if (error) *error = "cannot read " + dir + (cards ? "combinations.json" : "cards.json");
        return false;
    }
    return LoadFromText(*cards, *combis, error);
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
