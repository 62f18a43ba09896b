// The rewarded-video buttons of the real main scene, pressed as a player would: a completed video
// pays its reward once, a video that cannot play shows the notice and pays nothing. The simulated
// ad network loads at once and its sponsor screen lasts no time.
#include <gtest/gtest.h>

#include <httplib.h>
// <arpa/nameser_compat.h>, which the web server library brings in, names a query type STATUS.
#undef STATUS
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/res/Resources.h"
#include "tests/app/MainSceneFixture.h"

#include "app/MainScene.h"
#include "app/Options.h"
#include "data/AssetManager.h"
#include "data/BundleManager.h"
#include "data/CloudManager.h"
#include "data/StringLocalizer.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/ui/Animator.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Screenshot.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/NetworkStatus.h"
#include "framework/StaticReset.h"
#include "framework/TimeManager.h"
#include "game/PlayBoard.h"
#include "game/PlayManager.h"
#include "game/rules/Card.h"
#include "game/rules/CardDeck.h"
#include "game/rules/Defines.h"
#include "game/rules/RulesData.h"
#include "platform/AdNetwork.h"
#include "platform/Analytics.h"
#include "platform/Files.h"
#include "platform/GamesService.h"
#include "platform/Settings.h"
#include "services/AdManager.h"
#include "services/CrossPromotion.h"
#include "services/PrizeManager.h"
#include "services/UIButtonRV.h"
#include "sim/HandRunner.h"
#include "tests/FrameWait.h"
#include "ui/game/UICardGuide.h"
#include "ui/game/UIGamePopups.h"
#include "ui/game/UIInGame.h"

namespace {

using mainscene::Find;
using mainscene::Frame;
using mainscene::PlayUntil;
using mainscene::Press;
using mainscene::Shown;
using mainscene::Text;
using Pelmora::PlayBoard;
using Pelmora::PlayManager;

class MainSceneTest : public ::testing::Test {
public:
    void SetUp() override {
        char tmpl[] = "/tmp/pelmora-rv-XXXXXX";
        m_dir = mkdtemp(tmpl);
        platform::Files::SetAssetsDir(engine::Resources::SourceAssets());
    }
    void TearDown() override {
        Reset();
        engine::Time::SetFixedClock(false);
        platform::Settings::Reset();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    static void Reset() { Tamri::ResetAll(); }

    // Starts the scene of the pelmora binary with these extra settings, up to the loaded data.
    void Start(const std::string& extraSettings = "") {
        const std::string settings = m_dir + "/test-settings.json";
        std::ofstream(settings) << R"({"AD_CONSENT": "denied", "AD_SPONSOR_SECONDS": 0, "AD_LOAD_DELAY_MS": 0,)"
                                << R"("NETWORK_REACHABILITY": 2)" << extraSettings << "}";
        mainscene::Start(m_dir, settings);
    }

    // A video button of a screen that has just opened starts on the next frame, as a player's
    // tap always comes after the screen was drawn.
    static bool PressVideo(const std::string& path) {
        Frame(2);
        return Press(path);
    }
    // Frames until `done` holds; the ad network and the local servers answer from their own
    // threads, so each frame also gives them a moment of real time.
    static bool WaitFor(const std::function<bool()>& done) {
        return frames::Until(done, &frames::NoStep, std::chrono::milliseconds(1));
    }
    // The network loads on its own thread: frames go on until it has a video.
    static bool VideoReady() {
        Frame(2); // a screen that has just opened starts its buttons on the next frame
        return frames::Until(
            [] { return platform::AdNetwork::HasRewardedVideo(Tamri::ADX::AdManager::rewardVideoUnit()); });
    }
    static bool NoticeShown() {
        return Shown("PopupCanvas/PopupOk/Root") &&
               Text("PopupCanvas/PopupOk/Root/Title") == Pelmora::Defines::Text::RV_UNAVAILABLE_TITLE;
    }

    std::string m_dir;
};

constexpr const char* kWinRoot = "PopupCanvas/ResultWin/Root";
constexpr const char* kWinVideo = "PopupCanvas/ResultWin/Root/Video/Button";
constexpr const char* kLoseRoot = "PopupCanvas/ResultLose/Root";

// The next hands deal the computer all four January cards, so each ends at once in its
// chongtong, a loss of ten points. The rest of the pile runs month after month, so no other hand
// and not the table holds four of a month.
void StackTheComputersChongtong() {
    PlayBoard::shuffleOverride = [](Pelmora::CardDeck& deck) {
        std::vector<const Pelmora::Card*> rest, seq;
        for (const auto& c : Pelmora::RulesData::cardPrefabs())
            if (c->ID() / 100 != 1) rest.push_back(c.get());
        std::stable_sort(rest.begin(), rest.end(), [](const Pelmora::Card* a, const Pelmora::Card* b) {
            return std::pair(a->ID() % 100, a->ID() / 100) < std::pair(b->ID() % 100, b->ID() / 100);
        });
        // The computer's first five cards come after the human's five when the human plays first.
        const size_t at = PlayBoard::instance()->isPlayerFirst() ? 5 : 0;
        seq.assign(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(at));
        for (int id : {100, 102, 103, 104}) seq.push_back(Pelmora::RulesData::GetPrefab(id));
        seq.insert(seq.end(), rest.begin() + static_cast<std::ptrdiff_t>(at), rest.end());
        for (const auto& c : Pelmora::RulesData::bonusCardPrefabs()) seq.push_back(c.get());
        deck.Shuffle(seq);
    };
}

// A win screen that offers its video (a hand that was not a super-bet hand).
bool WinWithVideo() { return mainscene::Shown(kWinRoot) && mainscene::Shown(kWinVideo); }

// The win video pays the stop total once more (total score x bet), once, and its popup's OK
// finishes the hand.
TEST_F(MainSceneTest, WinVideoPaysTheStopTotalOnce) {
    Start();
    ASSERT_TRUE(PlayUntil(WinWithVideo));
    ASSERT_TRUE(VideoReady());
    const Pelmora::ResultInfo r = PlayManager::s_lastResult;
    const int64_t before = PlayManager::playerMoney().Value();
    const int64_t prize = static_cast<int64_t>(r.score()) * r.multiplier() * r.betMoney();
    ASSERT_TRUE(PressVideo(kWinVideo));
    ASSERT_TRUE(WaitFor([] { return !Shown(kWinRoot); }));
    Frame(5);
    EXPECT_EQ(PlayManager::playerMoney().Value(), before + prize);
    // The reward popup shows the amount; a second grant of the same hand pays nothing.
    PlayManager::ReqRvWinPrize();
    EXPECT_EQ(PlayManager::playerMoney().Value(), before + prize);
    const int plays = PlayManager::playRecord().totalPlayCount();
    ASSERT_TRUE(PlayUntil(
        [&] {
        return Shown("GameCanvas/PlayMenu") || PlayBoard::currentStatus.value() == PlayBoard::STATUS::NONE ||
               PlayManager::playRecord().totalPlayCount() > plays;
        },
        6000));
}

// A video that cannot play shows the ad-unavailable notice, pays nothing and leaves the screen
// open; with no network the notice names the connection.
TEST_F(MainSceneTest, AVideoThatCannotPlayShowsTheNoticeAndPaysNothing) {
    Start(R"(, "AD_FAIL_PLAY": true)");
    ASSERT_TRUE(PlayUntil(WinWithVideo));
    ASSERT_TRUE(VideoReady());
    const int64_t before = PlayManager::playerMoney().Value();
    ASSERT_TRUE(PressVideo(kWinVideo));
    ASSERT_TRUE(WaitFor(NoticeShown));
    EXPECT_EQ(Text("PopupCanvas/PopupOk/Root/Message"), Pelmora::Defines::Text::RV_LOADING_MESSAGE);
    EXPECT_EQ(PlayManager::playerMoney().Value(), before);
    EXPECT_TRUE(Shown(kWinRoot));
    ASSERT_TRUE(Press("PopupCanvas/PopupOk/Root/Ok"));
    Frame(2);

    // Offline, the press finds no video and the notice asks to check the connection.
    Tamri::NetworkStatus::currentStatus.value(Tamri::NetworkReachability::NotReachable);
    platform::Settings::Set("NETWORK_REACHABILITY", "0");
    ASSERT_TRUE(PressVideo(kWinVideo));
    ASSERT_TRUE(WaitFor(NoticeShown));
    EXPECT_EQ(Text("PopupCanvas/PopupOk/Root/Message"), Pelmora::Defines::Text::CHECK_NETWORK_CONNECTION_MESSAGE);
    EXPECT_EQ(PlayManager::playerMoney().Value(), before);
}

// The loss video gives back half of what the hand cost, once.
TEST_F(MainSceneTest, LossVideoGivesBackHalfTheLoss) {
    Start();
    StackTheComputersChongtong();
    ASSERT_TRUE(PlayUntil([] { return Shown(kLoseRoot); }, 6000));
    ASSERT_TRUE(VideoReady());
    // The recover button is the screen's offer after a big loss; here it is shown for any loss.
    auto* lose = Find("PopupCanvas/ResultLose")->GetComponent<Pelmora::UIResultLose>();
    ASSERT_NE(lose, nullptr);
    lose->SetMode(Pelmora::UIResultLose::MODE::RECOVER);
    const int64_t before = PlayManager::playerMoney().Value();
    const int64_t lost = PlayManager::s_lastResult.earnMoeny();
    ASSERT_TRUE(PressVideo("PopupCanvas/ResultLose/Root/Recover/Button"));
    ASSERT_TRUE(WaitFor([] { return !Shown(kLoseRoot); }));
    Frame(5);
    EXPECT_EQ(PlayManager::playerMoney().Value(), before + lost / 2);
    PlayManager::ReqRvRestoreLoss();
    EXPECT_EQ(PlayManager::playerMoney().Value(), before + lost / 2);
}

// After a hand that left the player with nothing, the bankruptcy video restores the money held
// before that hand; the popup closes by itself when the money arrives.
TEST_F(MainSceneTest, BankruptcyVideoRestoresTheMoneyHeldBeforeTheHand) {
    Start();
    PlayManager::playerMoney().Value(20 * PlayManager::currentBet()); // more than a new player's money
    StackTheComputersChongtong();
    ASSERT_TRUE(PlayUntil([] { return Shown(kLoseRoot); }, 6000));
    ASSERT_TRUE(VideoReady());
    // Everything left is gone before the next hand is readied.
    PlayManager::AddPlayerMoney(-PlayManager::playerMoney().Value());
    const int64_t beforeHand = PlayManager::s_iPlayerMoneyBeforeSettle;
    ASSERT_GT(beforeHand, PlayManager::defaultGameMoney());
    ASSERT_TRUE(Press("PopupCanvas/ResultLose/Root/Ok"));
    ASSERT_TRUE(WaitFor([] { return Shown("PopupCanvas/PopupBankruptcy/Root"); }));
    ASSERT_TRUE(PressVideo("PopupCanvas/PopupBankruptcy/Root/Video/Button"));
    ASSERT_TRUE(WaitFor([] { return !Shown("PopupCanvas/PopupBankruptcy/Root"); }));
    Frame(5);
    EXPECT_EQ(PlayManager::playerMoney().Value(), beforeHand);
}

// The super-bet video starts the hand with ten times the offer after the banner.
TEST_F(MainSceneTest, SuperBetVideoMultipliesTheOfferByTen) {
    Start();
    ASSERT_TRUE(VideoReady());
    // A full super-bet gauge makes the next ready step offer a super bet.
    PlayManager::superBetStatus() = {true, true, false, true, false};
    PlayManager::SaveSuperBetStatus();
    ASSERT_TRUE(Press("GameCanvas/PlayMenu/Play"));
    ASSERT_TRUE(WaitFor([] { return Shown("PopupCanvas/PopupSuperBet/Root"); }));
    const int offer = PlayBoard::superBetMultiplier().Value();
    ASSERT_TRUE(PressVideo("PopupCanvas/PopupSuperBet/Root/Video/Button"));
    ASSERT_TRUE(WaitFor([] { return Shown("PopupCanvas/MultiSuperBet/Root"); }));
    // The banner goes by itself, in the game's own time.
    for (int i = 0; i < 400 && Shown("PopupCanvas/MultiSuperBet/Root"); ++i) Frame();
    ASSERT_FALSE(Shown("PopupCanvas/MultiSuperBet/Root"));
    EXPECT_EQ(PlayBoard::superBetMultiplier().Value(), offer * 10);
}

// The go/stop popup's peek at the opponent's hand shows it after the video, and its button goes.
TEST_F(MainSceneTest, GoStopPeekShowsTheOpponentsHand) {
    Start();
    ASSERT_TRUE(PlayUntil([] { return Shown("PopupCanvas/PopupGoStop/Root/InfoFrame"); }));
    ASSERT_TRUE(VideoReady());
    ASSERT_TRUE(Shown("PopupCanvas/PopupGoStop/Root/InfoFrame/SeeEnemy"));
    ASSERT_FALSE(PlayBoard::isSeeThroughEnemyCards.value());
    ASSERT_TRUE(PressVideo("PopupCanvas/PopupGoStop/Root/InfoFrame/SeeEnemy/Button"));
    ASSERT_TRUE(WaitFor([] { return PlayBoard::isSeeThroughEnemyCards.value(); }));
    EXPECT_FALSE(Shown("PopupCanvas/PopupGoStop/Root/InfoFrame/SeeEnemy"));
    EXPECT_TRUE(Shown("PopupCanvas/PopupGoStop/Root/InfoFrame")); // watching does not close it
}

// The peek at the draw pile's next card: after the video the card is shown, its button goes, and
// the information frame folds away for a button that brings it back.
TEST_F(MainSceneTest, GoStopDeckPeekShowsTheNextCardAndFoldsTheFrame) {
    Start();
    ASSERT_TRUE(PlayUntil([] { return Shown("PopupCanvas/PopupGoStop/Root/InfoFrame"); }));
    ASSERT_TRUE(VideoReady());
    ASSERT_FALSE(Pelmora::CardDeck::isSeeThroughDeckCard.value());
    ASSERT_TRUE(Shown("PopupCanvas/PopupGoStop/Root/InfoFrame/SeeDeck"));
    EXPECT_FALSE(Shown("PopupCanvas/PopupGoStop/Root/Show"));
    ASSERT_TRUE(PressVideo("PopupCanvas/PopupGoStop/Root/InfoFrame/SeeDeck/Button"));
    ASSERT_TRUE(WaitFor([] { return Pelmora::CardDeck::isSeeThroughDeckCard.value(); }));
    EXPECT_FALSE(Shown("PopupCanvas/PopupGoStop/Root/InfoFrame"));
    ASSERT_TRUE(Shown("PopupCanvas/PopupGoStop/Root/Show"));
    ASSERT_TRUE(Press("PopupCanvas/PopupGoStop/Root/Show"));
    EXPECT_TRUE(Shown("PopupCanvas/PopupGoStop/Root/InfoFrame"));
    EXPECT_FALSE(Shown("PopupCanvas/PopupGoStop/Root/InfoFrame/SeeDeck")) << "granted for the rest of the hand";
    EXPECT_FALSE(Shown("PopupCanvas/PopupGoStop/Root/Show"));
}

// The scene's services are up: the network status, the bundle and asset managers and the
// texts; the table music loops on the music source.
TEST_F(MainSceneTest, TheScenesServicesStart) {
    Start();
    EXPECT_TRUE(Tamri::NetworkStatus::IsInstantiated());
    EXPECT_EQ(Tamri::NetworkStatus::currentStatus.value(), Tamri::NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_TRUE(WaitFor([] { return Tamri::AssetManager::isInitialized() || Tamri::AssetManager::isError(); }));
    EXPECT_TRUE(Tamri::AssetManager::isInitialized()) << Tamri::AssetManager::error();
    EXPECT_TRUE(Tamri::BundleManager::isInitialized()) << Tamri::BundleManager::error();
    EXPECT_FALSE(Tamri::StringLocalizer::s_dicLocalStrings.empty());
    engine::GameObject* music = Find("SoundManager/SoundMusic");
    ASSERT_NE(music, nullptr);
    auto* source = music->GetComponent<engine::AudioSource>();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->clip, nullptr);
    EXPECT_TRUE(source->loop);
    EXPECT_TRUE(source->isPlaying());
}

// The cloud manager's dialogs open on the scene's framework popups and a yes backs up; the
// analytics' guest-user property follows the sign-in, a sign-out, then a sign-in again.
TEST_F(MainSceneTest, CloudDialogsOpenOnTheScenesPopupsAndTheGuestUserFollowsTheSignIn) {
    Start();
    ASSERT_TRUE(WaitFor([] { return Tamri::CloudManager::isSignedIn(); }));
    auto guest = [] {
        std::vector<std::string> out;
        std::ifstream analytics(platform::Files::DataDir() + "/analytics.jsonl");
        for (std::string line; std::getline(analytics, line);)
            if (auto j = nlohmann::json::parse(line, nullptr, false); j.value("property", "") == "GUEST_USER")
                out.push_back(j.value("value", ""));
        return out;
    };
    // The analytics service starts on a worker and drops what is set before it is up, which on a
    // busy machine can be both values of the start. Once it is up, each change is recorded.
    platform::Analytics::WaitIdle();
    const size_t before = guest().size();
    platform::GamesService::Instance().SignOut();
    ASSERT_TRUE(WaitFor([&] { return guest().size() == before + 1; }));
    Tamri::CloudManager::SignInCloud({});
    ASSERT_TRUE(WaitFor([] { return Tamri::CloudManager::isSignedIn(); }));
    const std::vector<std::string> after = guest();
    ASSERT_EQ(after.size(), before + 2);
    EXPECT_EQ(std::vector<std::string>(after.begin() + before, after.end()),
              (std::vector<std::string>{"true", "false"}));

    Tamri::CloudManager::AskSaveCloud();
    Frame();
    ASSERT_TRUE(Shown("PopupCanvas/FrameworkPopupYesNo/Root"));
    EXPECT_EQ(Text("PopupCanvas/FrameworkPopupYesNo/Root/Title"), Tamri::CloudManager::CLOUD_BACKUP_TITLE);
    EXPECT_EQ(Text("PopupCanvas/FrameworkPopupYesNo/Root/Message"), Tamri::CloudManager::CLOUD_BACKUP_MESSAGE);
    ASSERT_TRUE(Press("PopupCanvas/FrameworkPopupYesNo/Root/Yes"));
    ASSERT_TRUE(WaitFor([] { return Shown("PopupCanvas/FrameworkPopupOk/Root"); }));
    Frame();
    EXPECT_EQ(Text("PopupCanvas/FrameworkPopupOk/Root/Title"), Tamri::CloudManager::CLOUD_BACKUP_SUCCESS_TITLE);
    EXPECT_EQ(Text("PopupCanvas/FrameworkPopupOk/Root/Message"), Tamri::CloudManager::CLOUD_BACKUP_SUCCESS_MESSAGE);
    ASSERT_TRUE(Press("PopupCanvas/FrameworkPopupOk/Root/Ok"));
    Frame();
    EXPECT_FALSE(Shown("PopupCanvas/FrameworkPopupOk/Root"));
}

// The clock's time-out opens the pause only during a hand.
TEST_F(MainSceneTest, TheTimeOutPausesOnlyDuringAHand) {
    Start();
    ASSERT_FALSE(PlayBoard::isPlaying());
    Tamri::TimeManager::onTimeOut.Call();
    Frame();
    EXPECT_FALSE(Shown("PopupCanvas/PopupPause/Root"));
    ASSERT_TRUE(PlayUntil([] { return PlayBoard::isPlaying(); }));
    Tamri::TimeManager::onTimeOut.Call();
    Frame();
    EXPECT_TRUE(Shown("PopupCanvas/PopupPause/Root"));
    ASSERT_TRUE(Press("PopupCanvas/PopupPause/Root/Resume"));
    Frame();
    EXPECT_FALSE(Shown("PopupCanvas/PopupPause/Root"));
}

// The prize draw's winner form on the real screens: nothing is sent before the terms are accepted
// and every field is filled; then the answer is posted once.
TEST_F(MainSceneTest, PrizeWinnerFormPostsOnlyAfterTheTermsAreAccepted) {
    httplib::Server server;
    std::mutex mutex;
    std::vector<std::string> posts;
    std::string config = "{}", png;
    server.Get("/config", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(mutex);
        res.set_content(config, "application/json");
    });
    server.Get("/img.png", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(mutex);
        res.set_content(png, "image/png");
    });
    server.Post("/winner", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(mutex);
        posts.push_back(req.body);
        res.status = 200;
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    struct Stop {
        httplib::Server& s;
        std::thread& t;
        ~Stop() {
            s.stop();
            if (t.joinable()) t.join();
        }
    } stop{server, thread};
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    {
        const std::string path = m_dir + "/pixel.png";
        engine::ui::SavePNG(engine::ui::PixelBuffer(2, 2, 0xFF00FF00u), path);
        std::lock_guard<std::mutex> lock(mutex);
        png = *platform::Files::ReadAll(path);
        const nlohmann::json item = {{"name", "Pelmora"},
                                     {"eventName", "봄"},
                                     {"version", 3},
                                     {"imageUrl", base + "/img.png"},
                                     {"urlGoogleForm_Winner", base + "/winner"},
                                     {"urlUserNumber_Winner", "wid"},
                                     {"urlName_Winner", "name"},
                                     {"urlPhoneNumber_Winner", "phone"},
                                     {"urlEmailAddress_Winner", "mail"},
                                     {"urlRejection_Winner", "no"},
                                     {"winnerPopupTitle", "당첨"},
                                     {"enable_Winner", true}};
        config = nlohmann::json{{"items", {item}}}.dump();
    }
    Start(R"(, "PRIZE_CONFIG_URL": ")" + base + R"(/config")");
    auto* prize = Tamri::PrizeManager::instance();
    ASSERT_NE(prize, nullptr);
    ASSERT_TRUE(WaitFor([] { return Tamri::PrizeManager::s_PrizeInfo.enable_Winner; }));
    prize->m_Winners = {platform::GamesService::Instance().playerId()};
    prize->RequestShowNotice();
    ASSERT_TRUE(WaitFor([] { return Shown("PopupCanvas/PrizeWinner/Root"); }));
    EXPECT_EQ(Text("PopupCanvas/PrizeWinner/Root/Title"), "당첨");

    auto field = [](const char* name) {
        return Find(std::string("PopupCanvas/PrizeWinner/Root/") + name)->GetComponent<engine::ui::InputField>();
    };
    field("Name")->SetText("홍길동");
    field("Phone")->SetText("01012345678");
    Frame(2);
    ASSERT_TRUE(Press("PopupCanvas/PrizeWinner/Root/Confirm")); // terms not accepted
    EXPECT_TRUE(Shown("PopupCanvas/PopupOk/Root"));
    EXPECT_EQ(Text("PopupCanvas/PopupOk/Root/Message"), Tamri::PrizeManager::NOTICE_AGREE);
    ASSERT_TRUE(Press("PopupCanvas/PopupOk/Root/Ok"));
    ASSERT_TRUE(Press("PopupCanvas/PrizeWinner/Root/Agree"));
    EXPECT_TRUE(Shown("PopupCanvas/PrizeWinner/Root/Agree/Ok"));
    ASSERT_TRUE(Press("PopupCanvas/PrizeWinner/Root/Confirm")); // the e-mail is missing
    EXPECT_EQ(Text("PopupCanvas/PopupOk/Root/Message"), Tamri::PrizeManager::NOTICE_FILL_ALL);
    ASSERT_TRUE(Press("PopupCanvas/PopupOk/Root/Ok"));
    field("Email")->SetText("hong@example.com");
    ASSERT_TRUE(Press("PopupCanvas/PrizeWinner/Root/Confirm"));
    EXPECT_FALSE(Shown("PopupCanvas/PrizeWinner/Root"));
    // Once the answer is taken (its post answered, the version kept), any post of the refused
    // presses before it would have arrived too.
    ASSERT_TRUE(WaitFor(
        [&] { return Tamri::PrizeManager::WinnerInputVersion().value() == 3 && !prize->m_IsInProgress_GoogleForm; }));
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_NE(posts[0].find("phone=01012345678"), std::string::npos) << posts[0];
    EXPECT_NE(posts[0].find("mail=hong%40example.com"), std::string::npos) << posts[0];
}

// Cross-promotion on the real screens: on the first start of a day its popup opens with the
// other game's picture, which starts the rating badge's animation; the play menu's banner of the
// other game appears once its picture is there.
// The title's rating badge stands over the table until play begins, then fades away for the run.
TEST_F(MainSceneTest, TheRatingBadgeFadesWhenPlayBegins) {
    Start();
    ASSERT_TRUE(Shown("GameCanvas/RatingBadge"));
    ASSERT_TRUE(Press("GameCanvas/PlayMenu/Play"));
    Frame(60);
    EXPECT_FALSE(Shown("GameCanvas/PlayMenu"));
    EXPECT_FALSE(Shown("GameCanvas/RatingBadge"));
}

TEST_F(MainSceneTest, CrossPromotionOpensItsPopupAndShowsTheBanner) {
    httplib::Server server;
    std::string png;
    {
        const std::string path = m_dir + "/pixel.png";
        engine::ui::SavePNG(engine::ui::PixelBuffer(4, 2, 0xFF0000FFu), path);
        png = *platform::Files::ReadAll(path);
    }
    std::string config;
    server.Get("/config",
               [&](const httplib::Request&, httplib::Response& res) { res.set_content(config, "application/json"); });
    server.Get("/img.png", [&](const httplib::Request&, httplib::Response& res) { res.set_content(png, "image/png"); });
    const int port = server.bind_to_any_port("127.0.0.1");
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    nlohmann::json self = {
        {"name", "Pelmora"}, {"enable_GooglePlay", true}, {"targetProductName_GooglePlay", "Orchard"}};
    nlohmann::json other = {{"name", "Orchard"},
                            {"version", 1},
                            {"imageUrl", base + "/img.png"},
                            {"imageUrlBanner", base + "/img.png"},
                            {"urlGooglePlay", "https://store.example/details?id=orchard"}};
    config = nlohmann::json{{"items", {self, other}}}.dump();
    std::thread thread([&] { server.listen_after_bind(); });
    struct Stop {
        httplib::Server& s;
        std::thread& t;
        ~Stop() {
            s.stop();
            if (t.joinable()) t.join();
        }
    } stop{server, thread};

    Start(R"(, "CROSS_PROMOTION_CONFIG_URL": ")" + base + R"(/config")");
    // The title's rating badge, to see its animation start.
    auto* inGame = Find("GameCanvas")->GetComponent<Pelmora::UIInGame>();
    ASSERT_NE(inGame, nullptr);
    engine::ui::Animator* badge = inGame->m_uiHandle.m_aniGRAC.get();
    ASSERT_NE(badge, nullptr);
    ASSERT_EQ(&badge->gameObject(), Find("GameCanvas/RatingBadge"));
    EXPECT_TRUE(Shown("GameCanvas/RatingBadge"));
    ASSERT_TRUE(WaitFor([] { return Shown("PopupCanvas/CrossPromotion/Root"); }));
    ASSERT_TRUE(Press("PopupCanvas/CrossPromotion/Root/Close"));
    EXPECT_FALSE(Shown("PopupCanvas/CrossPromotion/Root"));
    // Opened again (the popup may have opened before the badge was in place).
    auto* cross = Find("PopupCanvas/CrossPromotion")->GetComponent<Tamri::CrossPromotion>();
    ASSERT_NE(cross, nullptr);
    cross->ShowCrossPromotion();
    ASSERT_TRUE(WaitFor([] { return Shown("PopupCanvas/CrossPromotion/Root"); }));
    EXPECT_TRUE(badge->enabled());
    ASSERT_TRUE(Press("PopupCanvas/CrossPromotion/Root/Close"));
    mainscene::Frame(60);
    EXPECT_FALSE(Shown("GameCanvas/RatingBadge")) << "faded away";

    // The banner under the play menu: re-chosen when the group is shown again.
    engine::GameObject* group = Find("GameCanvas/PlayMenu/Firebase");
    ASSERT_NE(group, nullptr);
    group->SetActive(false);
    group->SetActive(true);
    EXPECT_TRUE(WaitFor([] { return Shown("GameCanvas/PlayMenu/Firebase/OtherGame"); }));
}

} // namespace

// The prize notice is built hidden: its event button's label is still the one the notice fills.
TEST_F(MainSceneTest, PrizeNoticeFillsItsEventButtonsLabel) {
    Start();
    auto* prize = Tamri::PrizeManager::instance();
    ASSERT_NE(prize, nullptr);
    engine::GameObject* label = Find("PopupCanvas/PrizeNotice/Root/Event/Text");
    ASSERT_NE(label, nullptr);
    ASSERT_NE(prize->NoticeButtonText.get(), nullptr);
    EXPECT_EQ(prize->NoticeButtonText.get(), label->GetComponent<engine::ui::Text>());
}

// Every switch of the options says its state in words: "켬" while on, "끔" while off, and the
// frame-rate button the rate it runs at; a press turns the look over and a second turns it back.
TEST_F(MainSceneTest, OptionsShowTheirStateInWords) {
    Start();
    ASSERT_TRUE(Press("OptionCanvas/Option/OpenOption"));
    Frame(2);
    const std::string root = "OptionCanvas/Option/Root/Contents/";
    auto look = [&](const std::string& name) {
        const bool on = Shown(root + name + "/On"), off = Shown(root + name + "/Off");
        if (on == off) return std::string("both or neither");
        return Text(root + name + (on ? "/On/State" : "/Off/State"));
    };
    // The first run: sounds on, shown hands off, the other rules on.
    const std::pair<const char*, const char*> switches[] = {
        {"Sound", "켬"},           {"Music", "켬"},       {"ShakeOpen", "끔"},     {"ShakeConfirm", "켬"},
        {"StealOnBonusPee", "켬"}, {"StealOnKiss", "켬"}, {"StealOnDouble", "켬"}, {"StealOnClean", "켬"},
    };
    for (const auto& [name, first] : switches) {
        const std::string other = std::string(first) == "켬" ? "끔" : "켬";
        EXPECT_EQ(look(name), first) << name;
        ASSERT_TRUE(Press(root + name)) << name;
        Frame();
        EXPECT_EQ(look(name), other) << name;
        ASSERT_TRUE(Press(root + name)) << name;
        Frame();
        EXPECT_EQ(look(name), first) << name;
    }
    EXPECT_EQ(Text(root + "FrameRate/Rate"), "60");
    EXPECT_FALSE(Shown(root + "FrameRate/Down"));
    ASSERT_TRUE(Press(root + "FrameRate"));
    Frame();
    EXPECT_EQ(Text(root + "FrameRate/Rate"), "30");
    EXPECT_TRUE(Shown(root + "FrameRate/Down"));
    ASSERT_TRUE(Press(root + "FrameRate"));
    Frame();
    EXPECT_EQ(Text(root + "FrameRate/Rate"), "60");
}
