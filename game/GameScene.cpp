/*
 * Builds the object tree of the game in code. BuildFlow sets up the flow manager with its level
 * and money tables and adds the service components beside it. BuildBoard loads the rules data,
 * creates piles, draw pile, hands and captured-card areas, and adds the PlayBoard component last,
 * when everything it refers to exists.
 */
#include "game/GameScene.h"

#include "engine/Engine.h"
#include "engine/ErrorLog.h"
#include "engine/GameObject.h"
#include "framework/Debug.h"
#include "game/AIPlayManager.h"
#include "game/CommonUI.h"
#include "game/FirebaseGostop.h"
#include "game/PlayBoard.h"
#include "game/rules/CardDeck.h"
#include "game/rules/CardOpenSpace.h"
#include "game/rules/Defines.h"
#include "game/rules/Level.h"
#include "game/rules/RulesData.h"
#include "game/rules/UserDeck.h"
#include "game/rules/UserHand.h"
#include "services/AdManager.h"
#include "services/FirebaseConfig.h"
#include "services/PrizeManager.h"
#include "services/UIRequestReview.h"

namespace Pelmora {

namespace {

// Builds one hand under root, with a Home child that marks its place and a Cards child whose grid
// holds the cards. The open flag also picks the vertical offset: -200 for the open hand, which
// stands at y -500, and 200 for the closed one at y 500, so both point away from the table.
UserHand* MakeHand(engine::GameObject* root, const char* name, bool open, glm::vec3 home) {
    engine::GameObject* go = engine::GameObject::Create(name, &root->transform());
    UserHand* hand = go->AddComponent<UserHand>();
    engine::GameObject* homeObj = engine::GameObject::Create("Home", &go->transform());
    homeObj->transform().SetLocalPosition(home);
    engine::GameObject* cards = engine::GameObject::Create("Cards", &go->transform(), true);
    engine::GameObject* target = engine::GameObject::Create("Target", &cards->transform(), true);
    hand->SetContainer(&cards->transform(), cards->AddComponent<CardGrid>());
    hand->SetTargetMarker(target->rectTransform());
    hand->SetHomePosition(&homeObj->transform(), glm::vec2(0.f, open ? -200.f : 200.f));
    hand->SetOpen(open);
    return hand;
}

} // namespace

PlayBoard* GameScene::BuildBoard() {
    std::string error;
    // Loading comes before any object is created, so a failure leaves no half-built board behind.
    if (!RulesData::Load(&error)) {
        Debug::LogErrorFormat("GameScene.BuildBoard() is failed! - {0}", error);
        // Without the cards there is no game: the player is told, and the run does not end as a success.
        constexpr const char* kNotice = "카드 자료를 읽지 못해 게임을 시작할 수 없습니다.";
        engine::Engine::ReportError("GameScene", "the game cannot start: " + error, kNotice);
        engine::ErrorLog::SetFault("GameScene", "the game could not start: " + error, kNotice);
        return nullptr;
    }
    engine::GameObject* root = engine::GameObject::Create("PlayBoard");
    // Indexes 0 to 11 become table piles, 12 and 13 temporary ones. PlayBoard takes the first
    // empty pile in this order and so prefers the table piles.
    for (int i = 0; i < kTablePiles + kTemporaryPiles; ++i) {
        engine::GameObject* go = engine::GameObject::Create("CardOpenSpace", &root->transform());
        // Columns are 60 apart from x -330 on: index 0 stands at -330 and index 11 at 330. Indexes
        // 12 and 13 wrap to the first two columns at y -80, which are free because the lower row,
        // 6 to 11, starts at x 30.
        go->transform().SetLocalPosition(
            glm::vec3(-330.f + 60.f * static_cast<float>(i % 12), i < 6 ? 80.f : -80.f, 0.f));
        go->AddComponent<CardOpenSpace>(i >= kTablePiles);
    }
    engine::GameObject* deckObj = engine::GameObject::Create("CardDeck", &root->transform());
    CardDeck* deck = deckObj->AddComponent<CardDeck>();
    RulesData::SetupCardDeck(*deck);
    // The place where a card from the draw pile is shown before it lands; PlayBoard passes it to
    // CoOpenCard.
    engine::GameObject* open = engine::GameObject::Create("OpenPosition", &deckObj->transform());
    deck->SetOpenTransform(&open->transform());

    UserHand* playerHand = MakeHand(root, "PlayerHand", true, glm::vec3(0.f, -500.f, 0.f));
    UserHand* enemyHand = MakeHand(root, "EnemyHand", false, glm::vec3(0.f, 500.f, 0.f));
    PlayerDeck* playerDeck = engine::GameObject::Create("PlayerDeck", &root->transform())->AddComponent<PlayerDeck>();
    EnemyDeck* enemyDeck = engine::GameObject::Create("EnemyDeck", &root->transform())->AddComponent<EnemyDeck>();
    RulesData::BuildDeck(*playerDeck, true);
    RulesData::BuildDeck(*enemyDeck, false);
    RulesData::LinkDecks(*playerDeck, *enemyDeck);

    // The component sits on the root itself, because CollectSpaces looks for the piles among the
    // direct children of its transform.
    PlayBoard* board = root->AddComponent<PlayBoard>();
    board->m_cardDeck = deck;
    board->m_player.m_hand = playerHand;
    board->m_player.m_deck = playerDeck;
    board->m_enemy.m_hand = enemyHand;
    board->m_enemy.m_deck = enemyDeck;
    return board;
}

AIPlayManager* GameScene::BuildFlow() {
    engine::GameObject* go = engine::GameObject::Create("AIPlayManager");
    AIPlayManager* flow = go->AddComponent<AIPlayManager>();
    flow->m_table = RulesData::LevelTableText();
    flow->m_randBaseMoney = RulesData::EnemyMoneyTable("levels");
    flow->m_randBaseMoneyOverLevel = RulesData::EnemyMoneyTable("overLevel");
    // A maximum level of 0 means that no levels are loaded yet; a table already in place is kept.
    if (Level::maxLevel() == 0) Level::LoadLevelData(flow->m_table);
    engine::GameObject::Create("FirebaseGostop")->AddComponent<FirebaseGostop>();
    engine::GameObject::Create("FirebaseConfig")->AddComponent<Tamri::FirebaseConfig>();
    engine::GameObject::Create("AdManager")->AddComponent<Tamri::ADX::AdManager>();
    auto* prize = engine::GameObject::Create("PrizeManager")->AddComponent<Tamri::PrizeManager>();
    // Calls the event directly, not through ShowNotice: there is no callback to complete, so
    // without a listener the notice is simply dropped.
    prize->noticeSink = [](const std::string& title, const std::string& message) {
        CommonUI::onShowNotice.Call(title, message, {});
    };
    auto* review = engine::GameObject::Create("UIRequestReview")->AddComponent<Tamri::UIRequestReview>();
    review->m_szUrlGooglePlay = Defines::Store::MARKET_URL();
    return flow;
}

// The flow objects exist even when BuildBoard then returns null.
PlayBoard* GameScene::Build() {
    BuildFlow();
    return BuildBoard();
}

} // namespace Pelmora
