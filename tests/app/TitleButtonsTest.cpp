// The table's buttons take a player's tap wherever they show: on the title after the first start's
// consent question as well as during a hand, and a popup or panel above the table takes the taps
// aimed at them. The tapped speed is the one marked, it is stored and in force at once, and the
// pelmora binary and the next start keep it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/res/Resources.h"
#include "tests/app/MainSceneFixture.h"

#include "app/ScreenTour.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/PlayerPrefs.h"
#include "engine/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectUtil.h"
#include "framework/TimeManager.h"
#include "game/FirebaseGostop.h"
#include "game/PlayBoard.h"
#include "game/rules/Card.h"
#include "game/rules/Defines.h"
#include "platform/AdNetwork.h"
#include "platform/Files.h"
#include "ui/game/UICardGuide.h"
#include "ui/game/UIGamePopups.h"
#include "ui/game/UIUserDeck.h"

namespace {

using mainscene::Find;
using mainscene::Frame;
using mainscene::Shown;
using Pelmora::PlayBoard;
using Pelmora::SPEED;

class TitleButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pelmora-title-XXXXXX";
        m_dir = mkdtemp(tmpl);
        m_data = m_dir + "/data";
        platform::Files::SetAssetsDir(engine::Resources::SourceAssets());
    }
    void TearDown() override {
        m_tour.Stop();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // The real scene on the test's data folder, drawn offscreen, up to the loaded data.
    void Start() {
        std::string error;
        ASSERT_TRUE(m_tour.Start(m_data, 1280, 720, &error)) << error;
        Frame(2);
    }
    // The normal quit path, then everything of the process let go.
    void Quit() {
        engine::Engine::Quit();
        Frame();
        ASSERT_TRUE(engine::Engine::isQuitting());
        m_tour.Stop();
    }

    // A tap at the centre of `go` through the toolkit's input path (pointer positions are y down).
    static void Tap(engine::GameObject* go) {
        ASSERT_NE(go, nullptr);
        const glm::vec2 c = engine::ui::WorldBounds(*go->rectTransform()).center();
        engine::Input::InjectTap(glm::vec2(c.x, static_cast<float>(engine::Engine::screenHeight()) - c.y));
        Frame(2);
    }
    static void Tap(const std::string& path) {
        SCOPED_TRACE(path);
        Tap(Find(path));
    }
    // The first start, up to the title with the consent question answered as a player does.
    void StartOnTitle() {
        Start();
        ASSERT_TRUE(platform::AdConsent::isAsking());
        Tap("ConsentQuestion/Deny");
        ASSERT_FALSE(platform::AdConsent::isAsking());
        ASSERT_TRUE(Shown("GameCanvas/PlayMenu"));
    }
    static Pelmora::UIButtonPlaySpeed* Button(SPEED speed) {
        for (auto* b : engine::SceneManager::FindObjectsOfType<Pelmora::UIButtonPlaySpeed>())
            if (b->m_eSpeed == speed) return b;
        return nullptr;
    }
    static void TapSpeed(SPEED speed) {
        Pelmora::UIButtonPlaySpeed* b = Button(speed);
        ASSERT_NE(b, nullptr) << static_cast<int>(speed);
        Tap(&b->gameObject());
    }
    // The speeds whose button shows its on-mark.
    static std::vector<int> Marked() {
        std::vector<int> out;
        for (int s = 0; s < 5; ++s)
            if (auto* b = Button(static_cast<SPEED>(s)); b && b->m_objOn && b->m_objOn->activeInHierarchy())
                out.push_back(s);
        return out;
    }
    // The speed is chosen: marked alone, stored, and its preset in force.
    static void ExpectChosen(SPEED speed) {
        EXPECT_EQ(Marked(), std::vector<int>{static_cast<int>(speed)});
        EXPECT_EQ(engine::PlayerPrefs::GetInt(PlayBoard::PREFS_KEY_PLAY_SPEED, -1), static_cast<int>(speed));
        const Pelmora::PlaySpeed preset = Pelmora::FirebaseGostop::GetSpeed(speed);
        EXPECT_FLOAT_EQ(PlayBoard::speed().turnEndDelay, preset.turnEndDelay);
        EXPECT_FLOAT_EQ(PlayBoard::speed().cardMoveDuration, preset.cardMoveDuration);
        EXPECT_FLOAT_EQ(Pelmora::Card::openSpeed, preset.cardFlipSpeed);
    }
    // The stored speed as the file on disk holds it; -1 when it holds none.
    int StoredOnDisk() const {
        const nlohmann::json j = nlohmann::json::parse(std::ifstream(m_data + "/prefs.json"), nullptr, false);
        const auto* v = j.is_object() && j.contains("int") ? &j["int"] : nullptr;
        return v && v->contains(PlayBoard::PREFS_KEY_PLAY_SPEED) ? (*v)[PlayBoard::PREFS_KEY_PLAY_SPEED].get<int>()
                                                                 : -1;
    }

    // The title as a first start shows it: nothing switched on, nothing open, speed 3 chosen.
    static void ExpectTitleAsFound() {
        EXPECT_TRUE(Shown("GameCanvas/PlayMenu"));
        EXPECT_FALSE(PlayBoard::isPlaying());
        EXPECT_FALSE(PlayBoard::isAutoPlay().Value());
        EXPECT_FALSE(Shown(kControls + "AutoPlay/On"));
        EXPECT_TRUE(Shown(kControls + "CombiProp"));
        EXPECT_FALSE(Pelmora::UICardGuide::isShowProbability());
        EXPECT_FALSE(Shown(kControls + "CombiProp/On"));
        EXPECT_FALSE(Shown(kDetail));
        EXPECT_FALSE(Tamri::TimeManager::isGamePaused());
        EXPECT_EQ(Marked(), std::vector<int>{static_cast<int>(SPEED::SPEED_FAST)});
    }
    // The detail panel shows `title` over a side that has captured nothing, and holds game time.
    static void ExpectEmptyDetail(const std::string& title) {
        ASSERT_TRUE(Shown(kDetail));
        EXPECT_EQ(mainscene::Text(kDetail + "/Title"), title);
        EXPECT_EQ(mainscene::Text(kDetail + "/Score"), "0점");
        int rows = 0;
        for (engine::Transform* child : Find(kDetail)->transform().children())
            if (child->gameObject().name() == "Cards") {
                ++rows;
                EXPECT_EQ(child->childCount(), 0) << "cards in row " << rows;
            }
        EXPECT_EQ(rows, 4);
        EXPECT_TRUE(Tamri::TimeManager::isGamePaused());
    }

    static inline const std::string kControls = "GameCanvas/BoardControls/";
    static inline const std::string kDetail = "PopupCanvas/DeckDetail/Root";
    std::string m_dir, m_data;
    app::ScreenTour m_tour;
};

TEST_F(TitleButtonsTest, ATapOnTheTitleChoosesAndStoresTheSpeedAndTheBinaryKeepsIt) {
    Start();
    // A first start: the consent question, answered as a player does.
    ASSERT_TRUE(platform::AdConsent::isAsking());
    Tap(mainscene::Find("ConsentQuestion/Deny"));
    ASSERT_FALSE(platform::AdConsent::isAsking());
    ASSERT_TRUE(Shown("GameCanvas/PlayMenu"));
    EXPECT_EQ(Marked(), std::vector<int>{static_cast<int>(SPEED::SPEED_FAST)});

    TapSpeed(SPEED::SPEED_FAST_3);
    ExpectChosen(SPEED::SPEED_FAST_3);
    TapSpeed(SPEED::SPEED_FAST_2);
    ExpectChosen(SPEED::SPEED_FAST_2);
    EXPECT_TRUE(Shown("GameCanvas/PlayMenu")); // still the title
    Quit();

    // The binary starts on the same folder, plays nothing and quits normally.
    const std::string log = m_dir + "/binary.log";
    const std::string cmd = std::string("'") + PELMORA_BINARY + "' --headless --frames 30 --data-dir '" + m_data +
                            "' --settings '" + m_data + "/tour-settings.json' >'" + log + "' 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::ifstream(log).rdbuf();
    EXPECT_EQ(StoredOnDisk(), static_cast<int>(SPEED::SPEED_FAST_2));

    // The next start shows the kept speed, and during a hand the buttons still take the tap.
    Start();
    EXPECT_FALSE(platform::AdConsent::isAsking());
    ExpectChosen(SPEED::SPEED_FAST_2);
    Tap(mainscene::Find("GameCanvas/PlayMenu/Play"));
    ASSERT_TRUE(PlayBoard::isPlaying());
    TapSpeed(SPEED::SPEED_SLOW);
    ExpectChosen(SPEED::SPEED_SLOW);
}

// Every button the title shows takes its tap there and does what it does during a hand; a second
// tap (or the panel's close button) leaves the title as it was found.
TEST_F(TitleButtonsTest, EveryButtonTheTitleShowsTakesItsTap) {
    struct Case {
        const char* name;
        std::function<engine::GameObject*()> button;
        std::function<void()> expectDone;
        std::function<engine::GameObject*()> undo;
    };
    auto at = [](const std::string& path) { return [path] { return Find(path); }; };
    auto speed = [](SPEED s) {
        return [s]() -> engine::GameObject* {
            Pelmora::UIButtonPlaySpeed* b = Button(s);
            return b ? &b->gameObject() : nullptr;
        };
    };
    auto autoPlayOn = [] {
        EXPECT_TRUE(PlayBoard::isAutoPlay().Value());
        EXPECT_TRUE(Shown(kControls + "AutoPlay/On"));
        EXPECT_FALSE(Shown(kControls + "CombiProp")) << "auto play hides the probabilities' button";
    };
    auto probabilitiesOn = [] {
        EXPECT_TRUE(Pelmora::UICardGuide::isShowProbability());
        EXPECT_TRUE(Shown(kControls + "CombiProp/On"));
    };
    auto enemyDetail = [] { ExpectEmptyDetail(Pelmora::Defines::Text::ENEMY_DECK_DETAIL_TITLE); };
    auto playerDetail = [] { ExpectEmptyDetail(Pelmora::Defines::Text::PLAYER_DECK_DETAIL_TITLE); };
    auto speed5 = [] { ExpectChosen(SPEED::SPEED_FAST_3); };
    const Case cases[] = {
        {"자동", at(kControls + "AutoPlay"), autoPlayOn, at(kControls + "AutoPlay")},
        {"확률", at(kControls + "CombiProp"), probabilitiesOn, at(kControls + "CombiProp")},
        {"상세 of the opponent", at(kControls + "EnemyDetail"), enemyDetail, at(kDetail + "/Close")},
        {"상세 of the player", at(kControls + "PlayerDetail"), playerDetail, at(kDetail + "/Close")},
        {"속도 5", speed(SPEED::SPEED_FAST_3), speed5, speed(SPEED::SPEED_FAST)},
    };
    StartOnTitle();
    ExpectTitleAsFound();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::GameObject* button = c.button();
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->activeInHierarchy());
        Tap(button);
        c.expectDone();
        Tap(c.undo());
        ExpectTitleAsFound();
    }
}

// During a hand the popups and panels above the table still take a tap aimed at the table's
// buttons beneath them.
TEST_F(TitleButtonsTest, PopupsAboveTheTableTakeTheTapsOfItsButtons) {
    StartOnTitle();
    Tap("GameCanvas/PlayMenu/Play");
    ASSERT_TRUE(PlayBoard::isPlaying());
    PlayBoard* board = PlayBoard::instance();
    auto* goStop = engine::SceneManager::FindObjectOfType<Pelmora::UIPopupGoStop>();
    ASSERT_TRUE(board && goStop);
    struct Cover {
        const char* root;
        std::function<void()> open, close;
    };
    auto openGoStop = [&] {
        goStop->OnChoiceGoStop(board->playerDeck(), board->enemyDeck(), {}, {});
        Frame();
    };
    auto closeGoStop = [&] {
        goStop->Close();
        Frame();
    };
    const Cover covers[] = {
        {"OptionCanvas/Option/Root", [] { Tap("OptionCanvas/Option/OpenOption"); },
         [] { Tap("OptionCanvas/Option/Root/Contents/Close"); }},
        {"PopupCanvas/DeckDetail/Root", [] { Tap(kControls + "PlayerDetail"); }, [] { Tap(kDetail + "/Close"); }},
        {"PopupCanvas/PopupGoStop/Root", openGoStop, closeGoStop},
    };
    std::vector<engine::GameObject*> buttons = {Find(kControls + "AutoPlay"), Find(kControls + "CombiProp"),
                                                Find(kControls + "EnemyDetail"), Find(kControls + "PlayerDetail")};
    for (int s = 0; s < 5; ++s)
        if (Pelmora::UIButtonPlaySpeed* b = Button(static_cast<SPEED>(s))) buttons.push_back(&b->gameObject());
    ASSERT_EQ(buttons.size(), 9u);
    for (const Cover& c : covers) {
        SCOPED_TRACE(c.root);
        c.open();
        ASSERT_TRUE(Shown(c.root));
        const engine::Transform* root = &Find(c.root)->transform();
        for (engine::GameObject* b : buttons) {
            ASSERT_NE(b, nullptr);
            const engine::ui::RaycastResult hit =
                engine::ui::UISystem::Raycast(engine::ui::WorldBounds(*b->rectTransform()).center());
            EXPECT_TRUE(hit.gameObject && hit.gameObject->transform().IsChildOf(root)) << b->name();
        }
        c.close();
        ASSERT_FALSE(Shown(c.root));
    }
    EXPECT_TRUE(PlayBoard::isPlaying());
    EXPECT_FALSE(PlayBoard::isAutoPlay().Value());
}

} // namespace
