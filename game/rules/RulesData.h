#pragma once
// The rules' editor data, read at start from the assets folder: the card templates
// (game/cards.json), the combination definitions and the layout of a captured-card area
// (game/combinations.json), the level table (game/level.csv) and the opponent-money tables
// (game/enemy_money.json). Also the helpers that build a
// draw pile's templates and a captured-card area's groups and calculators from them.
#include <memory>
#include <string>
#include <vector>

#include "game/rules/Card.h"
#include "game/rules/Combination.h"

namespace Pelmora {

class CardDeck;
class RandomBaseMoney;
class UserDeck;

class RulesData {
public:
    RulesData() = delete;

    // Reads the shipped files. True when both JSON files were read; on a failure the previous
    // data stay and `error` names the problem. Cheap when already loaded. Every member the play
    // reads must be in the tables: none is filled in.
    static bool Load(std::string* error = nullptr);
    // The same from texts (tests and tools); `error` begins with the table's file name
    // ("cards.json: the card ... has no \"pee\"").
    static bool LoadFromText(const std::string& cardsJson, const std::string& combinationsJson,
                             std::string* error = nullptr);
    // Reads and checks the shipped files as Load does, without making anything of them (the
    // start-up check): false with `error`, one line naming the table's path and what a hand
    // would meet in it.
    static bool CheckShipped(std::string* error = nullptr);
    // Loaded, and the templates still exist (an engine reset destroys them).
    static bool isLoaded();
    static void Reset();

    static const CardList& cardPrefabs();
    static const CardList& bonusCardPrefabs();
    static Card* bombPrefab();
    // A card template by ID (cards and bonus cards); none when there is none.
    static Card* GetPrefab(int id);
    // A definition by its id (its name where it has no id of its own).
    static CombinationPtr GetCombination(const std::string& id);
    // The level table (CSV with LEVEL and BET); empty when it cannot be read.
    static std::string LevelTableText();
    // An opponent-money table of game/enemy_money.json by its key ("levels": levels 2 up to the
    // table's last, "overLevel": past it); none when the file, the key or the table is unusable
    // (so is a row that lacks a member a draw reads), with what is wrong in `error`, naming the
    // row and the member ("levels.m_lstBetMoney[1] has no \"m_fProportion\"").
    static std::shared_ptr<RandomBaseMoney> EnemyMoneyTable(const std::string& key);
    static std::shared_ptr<RandomBaseMoney> EnemyMoneyTableFromText(const std::string& json, const std::string& key,
                                                                    std::string* error = nullptr);

    // Gives the draw pile its card, bonus and bomb templates.
    static void SetupCardDeck(CardDeck& deck);
    // Makes the captured-card groups with their calculators under the deck's object and the round
    // calculator on the deck's own object, as the deck layout says. False without data.
    static bool BuildDeck(UserDeck& deck, bool playerSide);
    // Each calculator of one deck watches the other deck's group of the same types.
    static void LinkDecks(UserDeck& player, UserDeck& enemy);
};

} // namespace Pelmora
