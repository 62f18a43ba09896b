// The buttons take a player's tap through the toolkit's input path wherever they show: every control
// of the title (the consent question and another game's promotion and banner among them), the
// table's during a hand, and a popup or panel above the table takes the taps aimed at them. The
// tapped speed is the one marked, it is stored and in force at once, and the pelmora binary and the
// next start keep it.
#include <gtest/gtest.h>

#include <httplib.h>
// <arpa/nameser_compat.h>, which the web server library brings in, names a query type STATUS.
#undef STATUS

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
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
#include "engine/ui/Screenshot.h"
#include "engine/ui/Selectable.h"
#include "framework/TimeManager.h"
#include "game/FirebaseGostop.h"
#include "game/PlayBoard.h"
#include "game/rules/Card.h"
#include "game/rules/Defines.h"
#include "platform/AdNetwork.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "platform/UrlOpener.h"
#include "services/CrossPromotion.h"
#include "tests/FrameWait.h"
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

// The title on a first start of the day with the services up: the consent question, another
// game's promotion and its banner come with the table's buttons.
class TitleTapsTest : public TitleButtonsTest {
protected:
    void SetUp() override {
        TitleButtonsTest::SetUp();
        platform::UrlOpener::SetHandlerForTests([this](const std::string& u) { m_opened.push_back(u); });
        const std::string picture = m_dir + "/pixel.png";
        engine::ui::SavePNG(engine::ui::PixelBuffer(4, 2, 0xFF0000FFu), picture);
        m_png = *platform::Files::ReadAll(picture);
        m_server.Get("/config", [this](const httplib::Request&, httplib::Response& res) {
            const std::string base = "http://127.0.0.1:" + std::to_string(m_port);
            const nlohmann::json self = {
                {"name", "Pelmora"}, {"enable_GooglePlay", true}, {"targetProductName_GooglePlay", "Orchard"}};
            const nlohmann::json other = {{"name", "Orchard"},
                                          {"version", 1},
                                          {"imageUrl", base + "/img.png"},
                                          {"imageUrlBanner", base + "/img.png"},
                                          {"urlGooglePlay", std::string(kStore)}};
            res.set_content(nlohmann::json{{"items", {self, other}}}.dump(), "application/json");
        });
        m_server.Get("/img.png",
                     [this](const httplib::Request&, httplib::Response& res) { res.set_content(m_png, "image/png"); });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    void TearDown() override {
        Tamri::ResetAll();
        platform::UrlOpener::SetHandlerForTests(nullptr);
        engine::Time::SetFixedClock(false);
        platform::Settings::Reset();
        m_server.stop();
        if (m_thread.joinable()) m_thread.join();
        TitleButtonsTest::TearDown();
    }
    // The scene of the pelmora binary on a new data folder, asking the consent question.
    void StartWithServices() {
        const std::string settings = m_dir + "/settings.json";
        std::ofstream(settings) << R"({"AD_SPONSOR_SECONDS": 0, "AD_LOAD_DELAY_MS": 0, )"
                                << R"("CROSS_PROMOTION_CONFIG_URL": "http://127.0.0.1:)" << m_port << R"(/config"})";
        mainscene::Start(m_data, settings);
    }
    // The object's path from its root.
    static std::string PathOf(const engine::GameObject& go) {
        std::string path = go.name();
        for (const engine::Transform* t = go.transform().parent(); t; t = t->parent())
            path = t->gameObject().name() + "/" + path;
        return path;
    }
    // The controls a player can press on the screen as it stands.
    static std::vector<std::string> ShownControls() {
        std::vector<std::string> out;
        for (auto* c : engine::SceneManager::FindObjectsOfType<engine::ui::Selectable>())
            if (c->gameObject().activeInHierarchy() && c->IsInteractable()) out.push_back(PathOf(c->gameObject()));
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::string Referrer(const char* medium) {
        return std::string(kStore) + "&referrer=utm_source%3DCrossPromotion%26utm_medium%3D" + medium +
               "%26utm_campaign%3Dcom.tamri.pelmora";
    }

    static constexpr const char* kStore = "https://store.example/details?id=orchard";
    static inline const std::string kPromotion = "PopupCanvas/CrossPromotion/Root";
    static inline const std::string kBanner = "GameCanvas/PlayMenu/Firebase/OtherGame";
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::string m_png;
    std::vector<std::string> m_opened;
};

// Every button the title shows takes a tap at its centre through the toolkit's input path, and
// does what it does: anything laid over one, seen or not, takes the tap instead and fails its row.
TEST_F(TitleTapsTest, EveryButtonTheTitleShowsTakesATapThroughTheInputPath) {
    using Object = std::function<engine::GameObject*()>;
    struct Row {
        const char* name;
        Object button;
        std::function<void()> expectDone;
        Object undo; // tapped after the check, when the button opened something over the title
    };
    auto at = [](const std::string& path) -> Object { return [path] { return Find(path); }; };
    auto speed = [](SPEED s) -> Object {
        return [s]() -> engine::GameObject* {
            Pelmora::UIButtonPlaySpeed* b = Button(s);
            return b ? &b->gameObject() : nullptr;
        };
    };
    auto chosen = [](SPEED s) { return [s] { ExpectChosen(s); }; };
    auto opened = [this](const char* medium) {
        return [this, medium] {
            ASSERT_FALSE(m_opened.empty()) << "no link was opened";
            EXPECT_EQ(m_opened.back(), Referrer(medium));
            m_opened.clear();
        };
    };
    auto run = [](const Row& r) {
        SCOPED_TRACE(r.name);
        engine::GameObject* button = r.button();
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->activeInHierarchy());
        Tap(button);
        r.expectDone();
        if (r.undo) Tap(r.undo());
    };
    const std::string options = "OptionCanvas/Option/Root";

    StartWithServices();
    // First the question, then the promotion that a first start of the day opens over the title.
    ASSERT_TRUE(platform::AdConsent::isAsking());
    run({"허용",
         at("ConsentQuestion/Grant"),
         [] {
        EXPECT_FALSE(platform::AdConsent::isAsking());
        EXPECT_EQ(platform::AdConsent::GetConsentState(), platform::AdConsent::Granted);
         },
         {}});
    ASSERT_TRUE(frames::Until([&] {
        engine::GameObject* picture = Find(kPromotion + "/Picture");
        return Shown(kPromotion) && picture->GetComponent<engine::ui::RawImage>()->enabled();
    }));
    run({"the promotion's picture",
         at(kPromotion + "/Picture"),
         [&] {
        opened("popup")();
        EXPECT_TRUE(Shown(kPromotion)) << "the popup stays open";
         },
         {}});
    run({"닫기 of the promotion", at(kPromotion + "/Close"), [&] { EXPECT_FALSE(Shown(kPromotion)); }, {}});

    // The banner is chosen when the services' group is shown, as at their start, once the
    // configuration is there.
    ASSERT_TRUE(Tamri::CrossPromotion::info());
    engine::GameObject* group = Find("GameCanvas/PlayMenu/Firebase");
    ASSERT_NE(group, nullptr);
    group->SetActive(false);
    group->SetActive(true);
    ASSERT_TRUE(frames::Until([&] { return Shown(kBanner); }));

    // The title itself: each button does there what it does during a hand, and a second tap (or
    // the panel's close button) leaves the title as it was found. Each speed is tapped while
    // another one is chosen, so that each tap shows, and the first one chosen comes last.
    auto autoPlayOn = [] {
        EXPECT_TRUE(PlayBoard::isAutoPlay().Value());
        EXPECT_TRUE(Shown(kControls + "AutoPlay/On"));
        EXPECT_FALSE(Shown(kControls + "CombiProp")) << "auto play hides the probabilities' button";
    };
    auto probabilitiesOn = [] {
        EXPECT_TRUE(Pelmora::UICardGuide::isShowProbability());
        EXPECT_TRUE(Shown(kControls + "CombiProp/On"));
    };
    const Row title[] = {
        {"the other game's banner", at(kBanner), opened("UIButtonOtherGame"), {}},
        {"설정", at("OptionCanvas/Option/OpenOption"), [&] { EXPECT_TRUE(Shown(options)); },
         at(options + "/Contents/Close")},
        {"자동", at(kControls + "AutoPlay"), autoPlayOn, at(kControls + "AutoPlay")},
        {"확률", at(kControls + "CombiProp"), probabilitiesOn, at(kControls + "CombiProp")},
        {"상세 of the opponent", at(kControls + "EnemyDetail"),
         [] { ExpectEmptyDetail(Pelmora::Defines::Text::ENEMY_DECK_DETAIL_TITLE); }, at(kDetail + "/Close")},
        {"상세 of the player", at(kControls + "PlayerDetail"),
         [] { ExpectEmptyDetail(Pelmora::Defines::Text::PLAYER_DECK_DETAIL_TITLE); }, at(kDetail + "/Close")},
        {"속도 1", speed(SPEED::SPEED_SLOW), chosen(SPEED::SPEED_SLOW), {}},
        {"속도 2", speed(SPEED::SPEED_NORMAL), chosen(SPEED::SPEED_NORMAL), {}},
        {"속도 4", speed(SPEED::SPEED_FAST_2), chosen(SPEED::SPEED_FAST_2), {}},
        {"속도 5", speed(SPEED::SPEED_FAST_3), chosen(SPEED::SPEED_FAST_3), {}},
        {"속도 3", speed(SPEED::SPEED_FAST), chosen(SPEED::SPEED_FAST), {}},
        {"게임 시작", at("GameCanvas/PlayMenu/Play"), [] { EXPECT_TRUE(PlayBoard::isPlaying()); }, {}},
    };
    // The rows are every control the title shows.
    std::vector<std::string> rows;
    for (const Row& r : title)
        if (engine::GameObject* go = r.button()) rows.push_back(PathOf(*go));
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(ShownControls(), rows);
    ExpectTitleAsFound();
    for (const Row& r : title) {
        run(r);
        if (r.undo) {
            SCOPED_TRACE(r.name);
            ExpectTitleAsFound();
        }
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
