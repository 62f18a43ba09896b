#pragma once
// Shared set-up of the rules tests: a clean engine and the shipped rules data for every case,
// instant card motion, and a small table (two captured-card areas, two hands, piles and a draw
// pile) behind a board stand-in.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/res/Resources.h"
#include "framework/StaticReset.h"
#include "game/rules/Calculator.h"
#include "game/rules/Card.h"
#include "game/rules/CardDeck.h"
#include "game/rules/CardGroup.h"
#include "game/rules/CardOpenSpace.h"
#include "game/rules/IPlayBoard.h"
#include "game/rules/RulesData.h"
#include "game/rules/UserDeck.h"
#include "game/rules/UserHand.h"
#include "platform/Files.h"
#include "platform/Settings.h"

namespace gametest {

using namespace Pelmora;

// The board as the rules see it: hands, captured-card areas, piles, round and first player, and
// what the rules ask of the game (an unset hook keeps the interface's default).
class FakeBoard : public IPlayBoard {
public:
    int round = 1;
    bool playerFirst = true;
    UserHand* pHand = nullptr;
    UserHand* eHand = nullptr;
    UserDeck* pDeck = nullptr;
    UserDeck* eDeck = nullptr;
    CardSpaceList spaces;

    std::optional<bool> confirmShake;
    std::optional<int> bonusCards;
    std::optional<bool> openShakeCard;
    std::function<void(Card*)> onThrow;
    std::function<void(Card*)> onShake;
    std::function<void(Card*)> onShakeChoice;
    std::function<void(CombiInfoPtr, bool)> onChongtong;
    std::function<void(float)> onTimeScale;
    std::function<void()> onTakeSound;

    int roundNo() const override { return round; }
    bool isPlayerFirst() const override { return playerFirst; }
    UserHand* playerHand() const override { return pHand; }
    UserHand* enemyHand() const override { return eHand; }
    UserDeck* playerDeck() const override { return pDeck; }
    UserDeck* enemyDeck() const override { return eDeck; }
    const CardSpaceList& openSpaces() const override { return spaces; }

    bool isConfirmShake() const override { return confirmShake.value_or(IPlayBoard::isConfirmShake()); }
    int bonusCardCount() const override { return bonusCards.value_or(IPlayBoard::bonusCardCount()); }
    bool isOpenShakeCard() const override { return openShakeCard.value_or(IPlayBoard::isOpenShakeCard()); }
    void RequestThrowCard(Card* c) override {
        if (onThrow) onThrow(c);
    }
    void RequestShake(Card* c) override {
        if (onShake) onShake(c);
    }
    void RequestShakeChoice(Card* c) override {
        if (onShakeChoice) onShakeChoice(c);
    }
    void RequestChongtong(CombiInfoPtr info, bool playerWin) override {
        if (onChongtong) onChongtong(std::move(info), playerWin);
    }
    void SetTimeScale(float f) override {
        if (onTimeScale) onTimeScale(f);
        else IPlayBoard::SetTimeScale(f);
    }
    void PlayTakeSound() override {
        if (onTakeSound) onTakeSound();
    }
};

class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tamri::ResetAll();
        platform::Settings::Reset();
        platform::Files::SetAssetsDir(engine::Resources::SourceAssets());
        std::string error;
        ASSERT_TRUE(RulesData::Load(&error)) << error;
        Card::instantMotion = true;
        CardDeck::isSeeThroughDeckCard.value(false);
        engine::Random::Seed(12345);
    }
    void TearDown() override {
        Tamri::ResetAll();
        Card::instantMotion = false;
    }

    static void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) engine::Engine::Tick(1.0 / 60.0);
    }
    // Steps a routine to its end (frames run between steps).
    static void Run(engine::Routine r, int maxFrames = 1000) {
        for (int i = 0; r.MoveNext() && i < maxFrames; ++i) Frame();
    }

    // A new card copied from the template of that ID.
    static Card* MakeCard(int id, engine::Transform* parent = nullptr) {
        Card* prefab = RulesData::GetPrefab(id);
        EXPECT_NE(prefab, nullptr) << "no template " << id;
        return Card::Instantiate(prefab, parent);
    }
    static CardList MakeCards(std::initializer_list<int> ids, engine::Transform* parent = nullptr) {
        CardList out;
        for (int id : ids) out.emplace_back(MakeCard(id, parent));
        return out;
    }

    // The rules' board; current only after UseBoard() (TableTest uses it).
    void UseBoard() { IPlayBoard::SetCurrent(&board); }
    FakeBoard board;
};

// Two captured-card areas built from the shipped layout, two hands, eight piles and a draw pile.
class TableTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        engine::GameObject* root = engine::GameObject::Create("Board");
        board.pDeck = engine::GameObject::Create("PlayerDeck", &root->transform())->AddComponent<PlayerDeck>();
        board.eDeck = engine::GameObject::Create("EnemyDeck", &root->transform())->AddComponent<EnemyDeck>();
        ASSERT_TRUE(RulesData::BuildDeck(*board.pDeck, true));
        ASSERT_TRUE(RulesData::BuildDeck(*board.eDeck, false));
        RulesData::LinkDecks(*board.pDeck, *board.eDeck);
        board.pHand = engine::GameObject::Create("PlayerHand", &root->transform())->AddComponent<UserHand>();
        board.pHand->SetOpen(true);
        board.eHand = engine::GameObject::Create("EnemyHand", &root->transform())->AddComponent<UserHand>();
        for (int i = 0; i < 8; ++i)
            board.spaces.emplace_back(
                engine::GameObject::Create("Space", &root->transform())->AddComponent<CardOpenSpace>());
        drawPile = engine::GameObject::Create("Deck", &root->transform())->AddComponent<CardDeck>();
        RulesData::SetupCardDeck(*drawPile);
        UseBoard();
        Frame(); // every part runs its first step
        board.pDeck->InitDeck(); // as at the start of a hand
        board.eDeck->InitDeck();
    }

    // Puts a new card of that ID into the deck's group for its type (as a take does).
    Card* Give(UserDeck* deck, int id) {
        Card* c = MakeCard(id);
        CardGroup* g = deck->GetGroup(c->type());
        EXPECT_NE(g, nullptr);
        if (g) g->SetCard(c);
        return c;
    }
    void Give(UserDeck* deck, std::initializer_list<int> ids) {
        for (int id : ids) Give(deck, id);
    }
    Card* ToHand(UserHand* hand, int id) {
        Card* c = MakeCard(id);
        hand->AddCard(c);
        return c;
    }
    Card* ToSpace(int space, int id) {
        Card* c = MakeCard(id);
        board.spaces[static_cast<size_t>(space)]->SetCard(c);
        return c;
    }

    CardDeck* drawPile = nullptr;
};

} // namespace gametest
