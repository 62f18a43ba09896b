// How the screens of the real game stack: every canvas fits the screen, the panel or popup opened
// last is the one on top and the one the back key closes, the land view hides the table's
// header, the hand cards' hint overlays draw in the cards' order between the table and the
// popups, and the first start's consent question is a popup of the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/res/Resources.h"
#include "tests/app/MainSceneFixture.h"

#include "app/ScreenTour.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectUtil.h"
#include "engine/ui/Selectable.h"
#include "game/PlayBoard.h"
#include "game/PlayManager.h"
#include "game/rules/Calculator.h"
#include "game/rules/CardGroup.h"
#include "game/rules/UserDeck.h"
#include "game/rules/UserHand.h"
#include "platform/AdNetwork.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "ui/framework/UICanvasSafeArea.h"
#include "ui/framework/UICanvasScaler.h"
#include "ui/framework/UIEventManager.h"
#include "ui/game/UIGamePopups.h"
#include "ui/game/UIInGame.h"
#include "ui/game/UIOptions.h"
#include "ui/game/UIPopups.h"
#include "ui/game/UIUserDeck.h"

namespace {

using namespace Pelmora;
using mainscene::Find;
using mainscene::Frame;
using mainscene::Shown;

class ScreenLayersTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pelmora-layers-XXXXXX";
        m_dir = mkdtemp(tmpl);
        platform::Files::SetAssetsDir(engine::Resources::SourceAssets());
    }
    void TearDown() override {
        m_tour.Stop();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // The real scene on a fresh data folder, the consent question answered.
    void Start(int w = 1280, int h = 720) {
        std::string error;
        ASSERT_TRUE(m_tour.Start(m_dir + "/data", w, h, &error)) << error;
        if (platform::AdConsent::isAsking()) platform::AdConsent::Answer(false);
        Frame(2);
    }

    static glm::vec2 Centre(engine::GameObject* go) { return engine::ui::WorldBounds(*go->rectTransform()).center(); }
    // A tap through the toolkit's input path (pointer positions are y down).
    static void Tap(const std::string& path) {
        engine::GameObject* go = Find(path);
        ASSERT_NE(go, nullptr) << path;
        const glm::vec2 c = Centre(go);
        engine::Input::InjectTap(glm::vec2(c.x, static_cast<float>(engine::Engine::screenHeight()) - c.y));
        Frame(2);
    }
    // The object a tap at the object's centre reaches first.
    static engine::GameObject* TopAt(const std::string& path) {
        engine::GameObject* go = Find(path);
        if (!go) return nullptr;
        const engine::ui::RaycastResult hit = engine::ui::UISystem::Raycast(Centre(go));
        return hit.gameObject;
    }
    static void Back() {
        engine::Input::InjectKey(engine::Key::Escape, true);
        Frame();
        engine::Input::InjectKey(engine::Key::Escape, false);
        Frame(2);
    }
    static bool QuitAsked() {
        auto* yesNo = engine::SceneManager::FindObjectOfType<Pelmora::UIPopupManager>();
        return yesNo && yesNo->m_uiPopupYesNo && yesNo->m_uiPopupYesNo->isOpend();
    }

    std::string m_dir;
    app::ScreenTour m_tour;
};

TEST_F(ScreenLayersTest, EveryCanvasFitsTheWholeDesignAreaOnTheScreen) {
    struct Case {
        int w, h;
        float scale; // the design area of 1280 x 720 fits: the smaller of the two ratios
    };
    for (const Case& c : {Case{1280, 720, 1.f}, Case{2340, 1080, 1.5f}, Case{1024, 768, 0.8f}}) {
        Start(c.w, c.h);
        for (const char* name : {"GameCanvas", "PopupCanvas", "EffectCanvas", "OptionCanvas"}) {
            engine::GameObject* go = engine::GameObject::Find(name);
            ASSERT_NE(go, nullptr) << name;
            EXPECT_NE(go->GetComponent<Tamri::UICanvasScaler>(), nullptr) << name;
            EXPECT_NEAR(go->GetComponent<engine::ui::Canvas>()->scaleFactor(), c.scale, 1e-3f)
                << name << " at " << c.w << "x" << c.h;
        }
        m_tour.Stop();
    }
}

// The device insets move the table's cards and controls away from a cut-out, while the felt and
// the full-screen play menu keep covering the whole screen.
TEST_F(ScreenLayersTest, DeviceInsetsMoveTheTableIntoTheSafeArea) {
    Start(2340, 1080);
    auto* fitter = Find("GameCanvas")->GetComponent<Tamri::UICanvasSafeArea>();
    ASSERT_NE(fitter, nullptr);
    const char* moving[] = {"GameCanvas/SafeArea/PlayerPanel", "GameCanvas/BoardControls/AutoPlay", "PlayBoard"};
    const char* staying[] = {"GameCanvas/Felt", "GameCanvas/PlayMenu/Panel"};
    auto centres = [&](const auto& paths) {
        std::vector<glm::vec2> out;
        for (const char* p : paths) {
            engine::GameObject* go = Find(p);
            EXPECT_NE(go, nullptr) << p;
            out.push_back(go ? (go->rectTransform() ? Centre(go) : glm::vec2(go->transform().position()))
                             : glm::vec2(0.f));
        }
        return out;
    };
    const std::vector<glm::vec2> moving0 = centres(moving), staying0 = centres(staying);

    struct Case {
        double left, right, top, bottom;
        glm::vec2 shift; // screen pixels: half the difference of the opposite insets
    };
    for (const Case& c :
         {Case{120, 0, 0, 0, {60.f, 0.f}}, Case{0, 90, 40, 0, {-45.f, -20.f}}, Case{0, 0, 0, 0, {0.f, 0.f}}}) {
        platform::Settings::Set(Tamri::UICanvasSafeArea::INSET_LEFT_SETTING, c.left);
        platform::Settings::Set(Tamri::UICanvasSafeArea::INSET_RIGHT_SETTING, c.right);
        platform::Settings::Set(Tamri::UICanvasSafeArea::INSET_TOP_SETTING, c.top);
        platform::Settings::Set(Tamri::UICanvasSafeArea::INSET_BOTTOM_SETTING, c.bottom);
        fitter->ApplySafeArea(Tamri::UIEventManager::orientation());
        Frame(2);
        const std::vector<glm::vec2> movingNow = centres(moving), stayingNow = centres(staying);
        for (size_t i = 0; i < movingNow.size(); ++i) {
            EXPECT_NEAR(movingNow[i].x - moving0[i].x, c.shift.x, 0.5f) << moving[i] << " left " << c.left;
            EXPECT_NEAR(movingNow[i].y - moving0[i].y, c.shift.y, 0.5f) << moving[i] << " left " << c.left;
        }
        for (size_t i = 0; i < stayingNow.size(); ++i) {
            EXPECT_NEAR(stayingNow[i].x, staying0[i].x, 0.5f) << staying[i];
            EXPECT_NEAR(stayingNow[i].y, staying0[i].y, 0.5f) << staying[i];
        }
        const engine::ui::Rect area = engine::ui::WorldBounds(*Find("GameCanvas/SafeArea")->rectTransform());
        EXPECT_NEAR(area.x, c.left, 0.5f);
        EXPECT_NEAR(area.x + area.width, 2340.0 - c.right, 0.5f);
        EXPECT_NEAR(area.y + area.height, 1080.0 - c.top, 0.5f);
    }
}

TEST_F(ScreenLayersTest, TheBackKeyClosesTheTopPanelBeforeAskingToQuit) {
    Start();
    auto* option = engine::SceneManager::FindObjectOfType<UIOption>();
    ASSERT_NE(option, nullptr);
    option->Open();
    Frame();
    option->onClickRecord();
    Frame();
    ASSERT_TRUE(Shown("OptionCanvas/Record/Root"));

    Back(); // the records, opened last
    EXPECT_FALSE(Shown("OptionCanvas/Record/Root"));
    EXPECT_TRUE(Shown("OptionCanvas/Option/Root"));
    EXPECT_FALSE(QuitAsked());
    Back(); // then the options
    EXPECT_FALSE(Shown("OptionCanvas/Option/Root"));
    EXPECT_FALSE(QuitAsked());
    Back(); // with nothing open, the quit question
    EXPECT_TRUE(QuitAsked());
}

TEST_F(ScreenLayersTest, TheDetailOpensAboveTheGoStopPopupAndClosesThere) {
    Start();
    PlayBoard* board = PlayBoard::instance();
    auto* goStop = engine::SceneManager::FindObjectOfType<UIPopupGoStop>();
    ASSERT_TRUE(board && goStop);
    goStop->OnChoiceGoStop(board->playerDeck(), board->enemyDeck(), {}, {});
    Frame();
    Tap("PopupCanvas/PopupGoStop/Root/InfoFrame/Detail");
    ASSERT_TRUE(Shown("PopupCanvas/DeckDetail/Root"));
    EXPECT_EQ(TopAt("PopupCanvas/DeckDetail/Root/Close"), Find("PopupCanvas/DeckDetail/Root/Close"));

    Back(); // the detail, not the question beneath
    EXPECT_FALSE(Shown("PopupCanvas/DeckDetail/Root"));
    EXPECT_TRUE(goStop->isOpend());
    EXPECT_FALSE(QuitAsked());

    Tap("PopupCanvas/PopupGoStop/Root/InfoFrame/Detail");
    ASSERT_TRUE(Shown("PopupCanvas/DeckDetail/Root"));
    Tap("PopupCanvas/DeckDetail/Root/Close");
    EXPECT_FALSE(Shown("PopupCanvas/DeckDetail/Root"));
    EXPECT_TRUE(goStop->isOpend());

    // A popup opened while the detail shows draws above it.
    UIUserDeck::onDeckDetail.Call(board->enemyDeck());
    Frame();
    goStop->OnChoiceGoStop(board->playerDeck(), board->enemyDeck(), {}, {});
    Frame();
    EXPECT_EQ(TopAt("PopupCanvas/PopupGoStop/Root/InfoFrame/Go"), Find("PopupCanvas/PopupGoStop/Root/InfoFrame/Go"));
}

TEST_F(ScreenLayersTest, TheLandViewFadesTheHeaderAndTheBoardBringsItBack) {
    Start();
    engine::GameObject* header = Find("GameCanvas/SafeArea/BoardHeader");
    ASSERT_NE(header, nullptr);
    auto* group = header->GetComponent<engine::ui::CanvasGroup>();
    ASSERT_NE(group, nullptr);
    Frame(30);
    EXPECT_NEAR(group->alpha, 1.f, 1e-3f);
    UIInGame::currentMode.value(UIInGame::MODE::LAND);
    Frame(30);
    EXPECT_NEAR(group->alpha, 0.f, 1e-3f);
    Back(); // the back key returns to the board
    EXPECT_EQ(UIInGame::currentMode.value(), UIInGame::MODE::BOARD);
    Frame(30);
    EXPECT_NEAR(group->alpha, 1.f, 1e-3f);
    EXPECT_FALSE(QuitAsked());
}

// 둘러보기 on the win screen keeps the table's header hidden through the next hands. A button on the
// screen, where the header was, brings the board back as the back key does.
TEST_F(ScreenLayersTest, TheLandViewShowsAButtonBackToTheBoardThroughTheNextHands) {
    const std::string back = "GameCanvas/LandView/Return";
    Start();
    ASSERT_TRUE(mainscene::PlayUntil([] { return Shown("PopupCanvas/ResultWin/Root/Land"); }));
    EXPECT_FALSE(Shown(back)) << "the board is in front";
    Tap("PopupCanvas/ResultWin/Root/Land");
    ASSERT_EQ(UIInGame::currentMode.value(), UIInGame::MODE::LAND);

    // Through the next hand and the one after it.
    const int plays = PlayManager::playRecord().totalPlayCount();
    for (int hand = 0; hand < 2; ++hand) {
        SCOPED_TRACE(hand);
        ASSERT_TRUE(mainscene::PlayUntil(
            [&] { return PlayBoard::isPlaying() && PlayManager::playRecord().totalPlayCount() == plays + hand; }));
        Frame(30);
        ASSERT_EQ(UIInGame::currentMode.value(), UIInGame::MODE::LAND);
        EXPECT_TRUE(Shown(back));
        EXPECT_EQ(mainscene::Text(back + "/Text"), "돌아가기");
        EXPECT_EQ(TopAt(back), Find(back)) << "a tap on it reaches it";
    }

    Tap(back);
    EXPECT_EQ(UIInGame::currentMode.value(), UIInGame::MODE::BOARD);
    EXPECT_FALSE(Shown(back));
    Frame(30);
    auto* group = Find("GameCanvas/SafeArea/BoardHeader")->GetComponent<engine::ui::CanvasGroup>();
    EXPECT_NEAR(group->alpha, 1.f, 1e-3f) << "the header is back";
    EXPECT_FALSE(QuitAsked());
}

TEST_F(ScreenLayersTest, HintOverlaysFollowTheCardsPlacesBetweenTheTableAndThePopups) {
    Start();
    auto* inGame = engine::SceneManager::FindObjectOfType<UIInGame>();
    ASSERT_NE(inGame, nullptr);
    inGame->OnClickPlay();
    PlayBoard* board = PlayBoard::instance();
    ASSERT_NE(board, nullptr);
    for (int i = 0;
         i < 20000 && !(PlayBoard::currentStatus.value() == PlayBoard::STATUS::PLAYER_TURN && board->isWaitingTurn());
         ++i)
        Frame();
    ASSERT_TRUE(board->isWaitingTurn());
    Frame(3);
    const int popups = engine::GameObject::Find("PopupCanvas")->GetComponent<engine::ui::Canvas>()->renderOrder();
    const int effects = engine::GameObject::Find("EffectCanvas")->GetComponent<engine::ui::Canvas>()->renderOrder();
    const int table = engine::GameObject::Find("GameCanvas")->GetComponent<engine::ui::Canvas>()->renderOrder();
    std::vector<int> orders;
    for (const auto& c : board->playerHand()->cards()) {
        engine::Transform* guide = c->transform().Find("Guide");
        if (!guide) continue; // a bonus card has no hints
        auto* canvas = guide->gameObject().GetComponent<engine::ui::Canvas>();
        ASSERT_NE(canvas, nullptr);
        const engine::Transform* row = c->transform().parent();
        // The first card of the row on top of the next, and so on.
        EXPECT_EQ(canvas->renderOrder() - table - 1, row->childCount() - c->transform().GetSiblingIndex());
        EXPECT_LT(canvas->renderOrder(), std::min(popups, effects));
        orders.push_back(canvas->renderOrder());
    }
    ASSERT_GT(orders.size(), 1u);
    std::sort(orders.begin(), orders.end());
    EXPECT_EQ(std::adjacent_find(orders.begin(), orders.end()), orders.end()) << "two overlays share a drawing order";
}

TEST_F(ScreenLayersTest, TheFirstStartAsksForConsentInAGamePopup) {
    std::string error;
    ASSERT_TRUE(m_tour.Start(m_dir + "/data", 1280, 720, &error)) << error;
    Frame(2);
    ASSERT_TRUE(platform::AdConsent::isAsking());
    engine::GameObject* question = engine::GameObject::Find("ConsentQuestion");
    ASSERT_NE(question, nullptr);
    EXPECT_NE(question->GetComponent<Tamri::UICanvasScaler>(), nullptr);
    EXPECT_TRUE(Shown("ConsentQuestion/Panel"));
    // Above the table and its popups: the answer buttons take the tap.
    EXPECT_EQ(TopAt("ConsentQuestion/Deny"), Find("ConsentQuestion/Deny"));
    Back(); // no answer: the question stays, and nothing asks to quit beneath it
    EXPECT_TRUE(platform::AdConsent::isAsking());
    EXPECT_FALSE(QuitAsked());
    Tap("ConsentQuestion/Deny");
    EXPECT_FALSE(platform::AdConsent::isAsking());
    EXPECT_EQ(platform::AdConsent::GetConsentState(), platform::AdConsent::Denied);
    EXPECT_EQ(engine::GameObject::Find("ConsentQuestion"), nullptr);
}

} // namespace

// Warnings on the table: while a side is one card short of godori or a ribbon set, its tag shows
// beside a card of the set, on the screen, and only the warnings a side holds are shown.
TEST_F(ScreenLayersTest, ASideOneCardShortOfASetIsTaggedBesideItsCard) {
    Start();
    PlayBoard* board = PlayBoard::instance();
    ASSERT_NE(board, nullptr);
    struct Tag {
        std::string path;
        Calculator* calc;
        std::string name;
    };
    std::vector<Tag> tags;
    for (const auto& [side, deck] :
         {std::pair<std::string, UserDeck*>{"Player", board->playerDeck()}, {"Enemy", board->enemyDeck()}})
        for (const auto& [type, name] : {std::pair<Card::TYPE, std::string>{Card::TYPE::MUNG, "고도리 주의"},
                                         {Card::TYPE::DDEE, "홍단 주의"},
                                         {Card::TYPE::DDEE, "청단 주의"},
                                         {Card::TYPE::DDEE, "초단 주의"}}) {
            ASSERT_NE(Find("GameCanvas/SafeArea/" + side + "Combi" + name + "/Tag"), nullptr) << side << name;
            tags.push_back({"GameCanvas/SafeArea/" + side + "Combi" + name + "/Tag", deck->GetCalculator(type), name});
        }
    auto held = [&]() -> const Tag* {
        for (const Tag& t : tags)
            if (t.calc && t.calc->GetCombiInfo(t.name)) return &t;
        return nullptr;
    };
    for (const Tag& t : tags) EXPECT_FALSE(Shown(t.path)) << t.path;
    ASSERT_TRUE(mainscene::PlayUntil([&] { return held() != nullptr; }, 400000));
    PlayBoard::SetAutoPlay(false);
    Frame(2);
    for (const Tag& t : tags) EXPECT_EQ(Shown(t.path), t.calc->GetCombiInfo(t.name) != nullptr) << t.path;
    const Tag* t = held();
    ASSERT_NE(t, nullptr);
    // Beside one of the side's captured cards of the set: the tag's left-middle on that card's
    // bottom-left corner.
    const glm::vec3 at = Find(t->path)->transform().position();
    const CardList* set = t->calc->GetCombiInfo(t->name)->cards();
    ASSERT_NE(set, nullptr);
    ASSERT_NE(t->calc->cards(), nullptr);
    bool beside = false;
    for (const auto& card : *t->calc->cards()) {
        if (!CardExtension::IsCardContains(set, card.get())) continue;
        glm::vec3 corners[4];
        card->gameObject().rectTransform()->GetWorldCorners(corners);
        beside = beside || (std::abs(at.x - corners[0].x) < 0.5f && std::abs(at.y - corners[0].y) < 0.5f);
    }
    EXPECT_TRUE(beside) << t->path << " at " << at.x << "," << at.y;
    const engine::ui::Rect box = engine::ui::WorldBounds(*Find(t->path)->rectTransform());
    EXPECT_GE(box.x, 0.f);
    EXPECT_LE(box.x + box.width, static_cast<float>(engine::Engine::screenWidth()));
    EXPECT_GE(box.y, 0.f);
    EXPECT_LE(box.y + box.height, static_cast<float>(engine::Engine::screenHeight()));
}
