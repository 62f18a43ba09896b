// Cross-promotion against a local server: the day rule with its rate, the popup of the promoted
// app with its referrer link and click event, the picture cache and its versions, the
// other-game button's choice, failures that keep everything hidden, and the file-name guard.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "engine/DateTime.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/ui/Build.h"
#include "engine/ui/Screenshot.h"
#include "framework/MonoSingleton.h"
#include "framework/StaticReset.h"
#include "platform/Analytics.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "platform/UrlOpener.h"
#include "services/CrossPromotion.h"
#include "services/FirebaseManager.h"
#include "services/UIButtonOtherGame.h"
#include "tests/FrameWait.h"

namespace {

using Tamri::CrossPromotion;
using Tamri::CrossPromotionInfo;
using Tamri::UIButtonOtherGame;
using Kind = Tamri::CrossPromotion::ImageKind;

// Makes real PNG bytes by saving a picture and reading the file back, so the data directory must
// be set first. Both calls use the same scratch file, which is why the bytes are returned and not
// the path.
std::string PngBytes(int w, int h) {
    const std::string path = platform::Files::DataDir() + "/pixel.png";
    engine::ui::SavePNG(engine::ui::PixelBuffer(w, h, 0xFF3366CCu), path);
    return *platform::Files::ReadAll(path);
}

// Runs a real HTTP server on a thread of its own while the test drives the frames. The request
// handlers share the reply text, the hit counts and the gate with the test through m_mutex.
class CrossPromotionTest : public ::testing::Test {
public:
    void SetUp() override {
        char t[] = "/tmp/pelmora-xpromo-XXXXXX";
        m_dir = ::mkdtemp(t);
        // Comes before the directory, the handler and the settings, because it clears state they
        // rely on.
        Reset();
        platform::Files::SetDataDir(m_dir);
        platform::UrlOpener::SetHandlerForTests([this](const std::string& u) { m_opened.push_back(u); });
        SetDay(2024, 5, 7);
        // The two pictures differ in size, so the width of the shown texture, 2 or 3, tells which
        // one arrived.
        m_png = PngBytes(2, 2);
        m_png2 = PngBytes(3, 3);

        m_server.Get("/config", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Counted before the reply is sent, so a failed reply counts as a hit too.
            ++m_configHits;
            res.status = m_configStatus;
            res.set_content(m_config, "application/json");
        });
        m_server.Get(R"(/img/(\w+)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The key is the file name without its ending: a request for /img/v2.png counts under
            // "v2" and is the only one answered with the 3 by 3 picture.
            ++m_imageHits[req.matches[1]];
            res.set_content(req.matches[1] == "v2" ? m_png2 : m_png, "image/png");
        });
        // The request itself succeeds; only reading the body as a picture can fail.
        m_server.Get("/junk.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html>not a picture</html>", "text/html");
        });
        // The configuration, held back until the test opens the gate.
        m_server.Get("/gated", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Waiting gives up the mutex, so the other routes keep answering while this one is
            // held. The flag in the condition lets a request that comes after the gate has opened
            // pass straight through.
            m_gateOpened.wait(lock, [this] { return m_gateOpen; });
            res.set_content(m_config, "application/json");
        });
        // Bound before the thread starts, so the port is known when Url() builds the first
        // address.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // This call blocks until the server is stopped, hence the thread.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        platform::Settings::Set("CROSS_PROMOTION_CONFIG_URL", Url("/config"));
    }
    void TearDown() override {
        // A request still waiting at the gate would keep the server from finishing, and the join
        // below would hang, so the gate opens first.
        OpenGate();
        m_server.stop();
        // The handlers use members of this fixture, so the server's thread must have ended before
        // those are destroyed.
        m_thread.join();
        Reset();
        platform::UrlOpener::SetHandlerForTests(nullptr);
        engine::DateTime::SetClockOverride(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // Clears everything between tests, statics included; EndScene is the lighter form for a new
    // scene within one test.
    static void Reset() {
        Tamri::ResetAll();
        engine::Time::SetFixedClock(true);
        platform::Settings::Reset();
    }
    static void SetDay(int y, int m, int d) {
        // The date is captured by value and the clock stands still at 13:00 UTC, so the day cannot
        // change while a test waits for a download.
        engine::DateTime::SetClockOverride(
            [=] { return engine::DateTime(y, m, d, 13, 0, 0, 0, engine::DateTimeKind::Utc); });
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

    // Has no switch and no target, so an app built from this alone promotes nothing. Config adds
    // both to this app's entry.
    static nlohmann::json Entry(const std::string& name, int version, const std::string& image,
                                const std::string& banner) {
        return {{"name", name},
                {"version", version},
                {"imageUrl", image},
                {"imageUrlBanner", banner},
                {"urlGooglePlay", "https://store.example/details?id=" + name}};
    }
    // This app promotes "Orchard"; "Harbor" has a banner only; "Quiet" has neither picture.
    void Config(int orchardVersion = 1, const std::string& orchardImage = "/img/a.png") {
        // This app has pictures as well, so choosing itself by mistake would show as a hit on
        // "self".
        nlohmann::json self = Entry("Pelmora", 0, Url("/img/self.png"), Url("/img/self.png"));
        self["enable_GooglePlay"] = true;
        self["targetProductName_GooglePlay"] = "Orchard";
        SetConfig(nlohmann::json{
            {"items",
             {self, Entry("Orchard", orchardVersion, Url(orchardImage), Url("/img/b.png")), Entry("Quiet", 0, "", "")}}}
                      .dump());
    }
    void SetConfig(const std::string& text) {
        // The server's thread may be reading the text for a reply at this moment.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_config = text;
    }
    int Hits(const std::string& image) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A picture nobody has asked for gets an entry of 0, so the result needs no check.
        return m_imageHits[image];
    }
    int ConfigHits() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_configHits;
    }

    // Borrowed pointers into the running scene. EndScene destroys what they point to, so a test
    // takes a new Scene from Start before it looks again.
    struct Scene {
        CrossPromotion* cross = nullptr;
        engine::GameObject* popup = nullptr;
    };
    // One scene start: the component with its popup, run until the configuration download ends.
    Scene Start(float showRate) {
        Scene s;
        engine::GameObject* canvas = engine::ui::MakeCanvas("Canvas");
        s.popup = engine::ui::MakeNode("CrossPopup", canvas);
        engine::GameObject* go = engine::GameObject::Create("CrossPromotion");
        s.cross = go->AddComponent<CrossPromotion>();
        s.cross->ShowRate = showRate;
        // The popup and its parts are connected before the first frame, so the component finds
        // them when it starts.
        s.cross->m_objPopup = s.popup;
        s.cross->m_txtCrossGame = engine::ui::MakeText(s.popup, "Name", "", 20, {}, {300, 40});
        s.cross->ImgCrossGame = engine::ui::MakeNode("Picture", s.popup)->AddComponent<engine::ui::RawImage>();
        s.cross->m_btnCrossLink = engine::ui::MakeButton(s.popup, "Link", "", {}, {200, 60});
        // The name of the loading address is empty before a download begins as well as after it
        // ends. Waiting for that alone could return at once, so one more hit on the server is
        // required too.
        const int before = ConfigHits();
        EXPECT_TRUE(Until([&] { return ConfigHits() > before && CrossPromotion::s_szLoadingConfigUrl.empty(); }))
            << "the configuration's download did not end";
        return s;
    }
    // Ends the scene: everything is destroyed, the statics stay.
    static void EndScene() {
        // Resets the engine only. The stored day, the cached versions and the settings carry over,
        // as they would from one scene to the next. The fixed clock is set again afterwards.
        engine::Engine::Reset();
        engine::Time::SetFixedClock(true);
    }
    template<class F> static bool Until(F done) { return frames::Until(done); }
    // Waits for the popup's preparation (opened or given up). After Start, whose download has
    // ended: a preparation begins in the download's last step, so once this holds the popup has
    // opened if it ever will for this start.
    static void WaitPrepared() {
        // Holds at once if no preparation was begun, which is the case for a start that is not to
        // show the popup.
        EXPECT_TRUE(Until([] { return CrossPromotion::s_szLoadingCrossName.empty(); }))
            << "the popup's preparation did not end";
    }
    void OpenGate() {
        {
            // The flag changes under the mutex, so a request cannot check it, miss the change and
            // then sleep through the notification.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_gateOpen = true;
        }
        m_gateOpened.notify_all();
    }

    // The other-game button on a holder of its own, built inactive; its banner object starts shown.
    struct OtherGame {
        engine::GameObject* holder = nullptr;
        UIButtonOtherGame* button = nullptr;
        engine::GameObject* banner = nullptr;
    };
    static OtherGame MakeOtherGame(const char* name) {
        OtherGame o;
        o.holder = engine::GameObject::Create(name);
        // Switched off before the component is added, so the button is not enabled until its
        // fields are set and the test turns the holder on.
        o.holder->SetActive(false);
        o.button = o.holder->AddComponent<UIButtonOtherGame>();
        // The banner sits on a canvas of its own and not under the holder, so switching the holder
        // does not switch the banner with it.
        o.banner = engine::ui::MakeNode("Banner", engine::ui::MakeCanvas((std::string(name) + "Canvas").c_str()));
        o.button->m_objButton = o.banner;
        o.button->m_imgCrossGame = o.banner->AddComponent<engine::ui::RawImage>();
        o.button->m_btnCrossLink = engine::ui::MakeButton(o.banner, "Link", "", {}, {200, 60});
        return o;
    }

    std::string m_dir, m_png, m_png2, m_config = "{}";
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_gateOpened;
    bool m_gateOpen = false;
    std::map<std::string, int> m_imageHits;
    int m_configHits = 0;
    int m_configStatus = 200;
    std::vector<std::string> m_opened;
};

TEST_F(CrossPromotionTest, TheFirstStartOfADayShowsThePopupAndLaterStartsFollowTheRate) {
    Config();
    int opened = 0;
    // Kept in a variable because Delete needs the same handler that was added.
    const auto counter = Tamri::EventEx::On<>([&] { ++opened; });
    CrossPromotion::onOpenedCrossPromotion.Add(counter);

    // A rate of 0 still shows the popup here: the first start of a day does not ask the rate.
    Scene s = Start(0.f);
    ASSERT_TRUE(Until([&] { return s.popup->activeSelf(); }));
    EXPECT_EQ(CrossPromotion::CrossPromotionDay(), 7);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(s.cross->m_txtCrossGame->text, "Orchard");
    EXPECT_EQ(s.cross->m_currentCrossItem.name, "Orchard");
    EXPECT_TRUE(s.cross->ImgCrossGame->enabled());
    ASSERT_TRUE(s.cross->ImgCrossGame->texture);
    // Two pixels wide, so this is the picture the server sent for "a".
    EXPECT_EQ(s.cross->ImgCrossGame->texture->width(), 2);
    s.cross->OnClickClose();
    EXPECT_FALSE(s.popup->activeSelf());

    // Same day (and the same day number a month later): the rate decides; 0 never shows, 1 always.
    struct Case {
        int month;
        float rate;
        bool shows;
    };
    // Only the day number is stored. 7 June therefore counts as the same day as 7 May, and the
    // rate decides there too.
    const Case cases[] = {{5, 0.f, false}, {5, 1.f, true}, {6, 0.f, false}, {6, 1.f, true}};
    for (const Case& c : cases) {
        EndScene();
        SetDay(2024, c.month, 7);
        const int hits = ConfigHits();
        Scene again = Start(c.rate);
        EXPECT_EQ(ConfigHits(), hits + 1) << "every scene start downloads again";
        // Without this wait a popup that is merely not open yet would pass for one that stays
        // hidden.
        WaitPrepared();
        EXPECT_EQ(again.popup->activeSelf(), c.shows) << "month " << c.month << " rate " << c.rate;
    }
    // One opening on the first start and two from the cases with rate 1.
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(CrossPromotion::CrossPromotionDay(), 7);
    // The handler refers to a local variable, so it must be gone before the test returns.
    CrossPromotion::onOpenedCrossPromotion.Delete(counter);
}

TEST_F(CrossPromotionTest, TheLinkCarriesTheReferrerAndTheClickIsLogged) {
    Config();
    // The service has to be up before the click: an event logged while it is down is dropped and
    // would not reach the file.
    Tamri::FirebaseManager::InitFirebase();
    platform::Analytics::WaitIdle();
    Scene s = Start(0.f);
    ASSERT_TRUE(Until([&] { return s.popup->activeSelf(); }));

    const std::string store = "https://store.example/details?id=Orchard";
    // The store link already has a query, so the referrer is joined with "&". Inside it "=" is
    // written %3D and "&" is %26, which keeps the three utm values together as one parameter.
    const std::string expected =
        store + "&referrer=utm_source%3DCrossPromotion%26utm_medium%3Dpopup%26utm_campaign%3Dcom.tamri.pelmora";
    EXPECT_EQ(s.cross->m_szReferrerUrl, expected);
    s.cross->m_btnCrossLink->Press();
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0], expected);
    EXPECT_TRUE(s.popup->activeSelf()) << "the popup stays open after the click";

    std::ifstream in(m_dir + "/analytics.jsonl");
    // Only the last line is compared, since the click is the latest thing logged and other events
    // may come before it.
    std::string line, last;
    while (std::getline(in, line)) last = line;
    ASSERT_FALSE(last.empty());
    const auto j = nlohmann::json::parse(last);
    EXPECT_EQ(j["event"], "CROSS_PROMOTION_CLICKED");
    EXPECT_EQ(j["params"]["CROSS_PROMOTION_NAME"], "Orchard");
    // The event carries the plain store link, while the opener got the one with the referrer.
    EXPECT_EQ(j["params"]["CROSS_PROMOTION_URL"], store);
}

// A cached picture is two things under one name: the file, and a preference holding its version.
// The cache is used only when the version matches and the file reads as a picture; otherwise the
// picture is downloaded and both are stored.
TEST_F(CrossPromotionTest, PicturesAreCachedPerVersionAndAMissingOrUnreadableFileIsFetchedOnceAndStoredAgain) {
    Config(1);
    Scene s = Start(1.f);
    ASSERT_TRUE(Until([&] { return s.popup->activeSelf(); }));
    const std::string file = CrossPromotion::GetImageSavePath("Orchard_Standard");
    EXPECT_TRUE(platform::Files::Exists(file));
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Orchard_Standard", -1), 1);
    EXPECT_EQ(Hits("a"), 1);

    // Same version: read from the cache.
    EndScene();
    // A rate of 1 is needed from the second start on, because the day has already been used up.
    s = Start(1.f);
    ASSERT_TRUE(Until([&] { return s.popup->activeSelf(); }));
    EXPECT_EQ(Hits("a"), 1);
    EXPECT_TRUE(s.cross->ImgCrossGame->texture);

    // The stored version without its file, or with a file that no longer reads as a picture:
    // downloaded once and written anew, then read from the cache again.
    int hits = Hits("a");
    // The stored version stays 1 while the file is damaged, so the version alone would still call
    // the cache current.
    for (const char* damage : {"removed", "garbage"}) {
        SCOPED_TRACE(damage);
        if (std::string(damage) == "removed") std::filesystem::remove(file);
        else ASSERT_TRUE(platform::Files::WriteAtomic(file, "garbage"));
        // The first run has to download and the second must find the repaired file. Two runs
        // therefore add one hit: the count goes from 1 to 2 for the removed file and to 3 for the
        // garbage.
        for (int run = 0; run < 2; ++run) {
            EndScene();
            s = Start(1.f);
            ASSERT_TRUE(Until([&] { return s.popup->activeSelf(); }));
            EXPECT_TRUE(s.cross->ImgCrossGame->texture);
        }
        EXPECT_EQ(Hits("a"), ++hits);
        ASSERT_TRUE(platform::Files::Exists(file));
        // The stored file is the reply byte for byte, not a picture encoded again.
        EXPECT_EQ(*platform::Files::ReadAll(file), m_png);
    }

    // A new version replaces the cached picture.
    Config(2, "/img/v2.png");
    // The file name does not contain the version, so the new picture overwrites the old one in the
    // same file.
    EndScene();
    s = Start(1.f);
    ASSERT_TRUE(Until([&] { return s.popup->activeSelf(); }));
    EXPECT_EQ(Hits("v2"), 1);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Orchard_Standard", -1), 2);
    EXPECT_EQ(*platform::Files::ReadAll(file), m_png2);
    EXPECT_EQ(s.cross->ImgCrossGame->texture->width(), 3);
}

TEST_F(CrossPromotionTest, FailuresKeepThePopupHidden) {
    struct Case {
        const char* what;
        // Gets the fixture as an argument, so the table's entries need no captures.
        std::function<void(CrossPromotionTest&)> arrange;
    };
    // The cases follow the path of a start: the reply, its parsing, this app's entry, the switch,
    // the target's entry and last the picture. Each one stops at its own stage.
    const Case cases[] =
        {
            {"server error",
             [](CrossPromotionTest& t) {
        t.Config();
        t.m_configStatus = 500;
             }},
            {"malformed json", [](CrossPromotionTest& t) { t.SetConfig("{\"items\": [ {\"name\": "); }},
            {"empty reply", [](CrossPromotionTest& t) { t.SetConfig(""); }},
            {"wrong value type",
             [](CrossPromotionTest& t) { t.SetConfig(R"({"items":[{"name":"Pelmora","version":"x"}]})"); }},
            {"no entry for this app",
             [](CrossPromotionTest& t) { t.SetConfig(R"({"items":[{"name":"Orchard","imageUrl":"x"}]})"); }},
            {"promotion switched off",
             [](CrossPromotionTest& t) {
        t.SetConfig(
            R"({"items":[{"name":"Pelmora","enable_GooglePlay":false,"targetProductName_GooglePlay":"Orchard"}]})");
             }},
               {"target without entry",
                [](CrossPromotionTest& t) {
        t.SetConfig(
            R"({"items":[{"name":"Pelmora","enable_GooglePlay":true,"targetProductName_GooglePlay":"Nowhere"}]})");
                }},
        {"picture is not a picture", [](CrossPromotionTest& t) { t.Config(1, "/junk.png"); }},
        };
    for (const Case& c : cases) {
        m_configStatus = 200;
        // Forgets the configuration of the case before; left in place, it could stand in for the
        // download that is meant to fail.
        CrossPromotion::ResetStatics();
        // Clears the stored day and picture versions, so each case is the first start of the day.
        engine::PlayerPrefs::Reset();
        c.arrange(*this);
        // First start of the day and a rate of 1: nothing but the failure can keep the popup
        // hidden.
        Scene s = Start(1.f);
        WaitPrepared();
        EXPECT_FALSE(s.popup->activeSelf()) << c.what;
        // A start that fails still counts as the day's first, so later starts on that day follow
        // the rate.
        EXPECT_EQ(CrossPromotion::CrossPromotionDay(), 7) << c.what << ": the day is used up before the download";
        EndScene();
    }
    // The last case is the only one that gets as far as asking for a picture, so this checks that
    // its reply was not written.
    EXPECT_FALSE(platform::Files::Exists(CrossPromotion::GetImageSavePath("Orchard_Standard")))
        << "a reply that is no picture is not cached";
}

TEST_F(CrossPromotionTest, TheOtherGameButtonShowsAnotherAppsBanner) {
    Config();
    ASSERT_NE(Start(0.f).cross, nullptr); // the scene's component that loads and keeps the banner
    const OtherGame o = MakeOtherGame("OtherGame");
    engine::GameObject* holder = o.holder;
    UIButtonOtherGame* button = o.button;
    engine::GameObject* banner = o.banner;

    // Only "Orchard" has a banner and is not this app: it is always chosen.
    for (int round = 0; round < 3; ++round) {
        // A different seed each round, so the result does not hang on one lucky draw.
        engine::Random::Seed(static_cast<uint64_t>(round));
        holder->SetActive(true);
        // The banner object was built shown, so enabling the button must hide it until the picture
        // is there.
        EXPECT_FALSE(banner->activeSelf());
        ASSERT_TRUE(Until([&] { return banner->activeSelf(); }));
        EXPECT_EQ(button->m_currentCrossItem.name, "Orchard");
        EXPECT_TRUE(button->m_imgCrossGame->texture);
        // The button chooses on being enabled, so it has to be switched off before the next round
        // can make it choose again.
        holder->SetActive(false);
    }
    EXPECT_EQ(Hits("self"), 0) << "this app's own entry is never chosen";
    EXPECT_EQ(Hits("b"), 1) << "later choices read the cache";

    holder->SetActive(true);
    ASSERT_TRUE(Until([&] { return banner->activeSelf(); }));
    // The link is built as for the popup, but utm_medium names the button, so the two sources can
    // be told apart.
    button->m_btnCrossLink->Press();
    ASSERT_FALSE(m_opened.empty());
    EXPECT_EQ(
        m_opened.back(),
        "https://store.example/details?id=Orchard&referrer=utm_source%3DCrossPromotion%26utm_medium%3DUIButtonOtherGame"
        "%26utm_campaign%3Dcom.tamri.pelmora");
}

// The button chooses when it is enabled: enabled before the configuration has arrived, it stays
// hidden when the configuration comes.
TEST_F(CrossPromotionTest, AButtonEnabledBeforeTheConfigurationArrivesStaysHidden) {
    Config();
    CrossPromotion::CrossPromotionDay(7); // shown today already: the scene downloads only
    // Set before the component's first frame, since the start of the download reads the address.
    platform::Settings::Set("CROSS_PROMOTION_CONFIG_URL", Url("/gated"));
    engine::GameObject::Create("CrossPromotion")->AddComponent<CrossPromotion>();
    engine::Engine::Tick(1.0 / 60.0);
    // The request is now held at the gate, so the button below is enabled with no configuration
    // present.
    ASSERT_FALSE(CrossPromotion::s_szLoadingConfigUrl.empty());

    const OtherGame early = MakeOtherGame("Early");
    early.holder->SetActive(true);
    EXPECT_FALSE(early.banner->activeSelf());
    OpenGate();
    // Both parts are needed: the configuration has been taken over and its download has ended.
    ASSERT_TRUE(Until([] { return CrossPromotion::info() && CrossPromotion::s_szLoadingConfigUrl.empty(); }));
    // A button enabled now shows its banner: by then the early one would have shown its own.
    const OtherGame late = MakeOtherGame("Late");
    late.holder->SetActive(true);
    // The late button proves that the configuration, the picture and the component all work. That
    // the early banner is still hidden is then a result and not just a matter of waiting longer.
    ASSERT_TRUE(Until([&] { return late.banner->activeSelf(); }));
    EXPECT_FALSE(early.banner->activeSelf());
    EXPECT_TRUE(early.button->m_currentCrossItem.name.empty()) << "nothing was chosen";
}

TEST_F(CrossPromotionTest, ADestroyedSceneDoesNotBlockTheNextDownloadOrPopup) {
    Config();
    // The configuration is held back: the scene ends before it arrives, and it is still held while
    // the next scene downloads and opens its popup.
    platform::Settings::Set("CROSS_PROMOTION_CONFIG_URL", Url("/gated"));
    engine::GameObject::Create("CrossPromotion")->AddComponent<CrossPromotion>();
    engine::Engine::Tick(1.0 / 60.0);
    EXPECT_FALSE(CrossPromotion::s_szLoadingConfigUrl.empty());
    // The scene goes while its request still waits on the server, so the download has no chance to
    // finish in the usual way.
    EndScene();
    // The name must be cleared by the destruction itself. Left set, it would mark a download as
    // running that nobody will end, and Start below waits for it to be empty.
    EXPECT_TRUE(CrossPromotion::s_szLoadingConfigUrl.empty());

    platform::Settings::Set("CROSS_PROMOTION_CONFIG_URL", Url("/config"));
    // A stored day other than 7 makes the next start the first of its day.
    CrossPromotion::CrossPromotionDay(1);
    Scene s = Start(1.f);
    ASSERT_TRUE(Until([&] { return s.popup->activeSelf(); }));
}

TEST(CrossPromotionInfoTest, ItemsMapTheirKeysAndFindEntries) {
    // Covers a full entry with an unknown key, which is ignored, an entry with nothing but a name,
    // and a second "A" that differs in its version.
    const auto info = nlohmann::json::parse(R"({"items":[
        {"name":"A","version":3,"imageUrl":"i","imageUrlBanner":"b","urlGooglePlay":"g",
         "enable_GooglePlay":true,"targetProductName_GooglePlay":"B","unknown":1},
        {"name":"B"}, {"name":"A","version":9}]})")
                          .get<CrossPromotionInfo>();
    ASSERT_TRUE(info.items);
    const CrossPromotionInfo::Item a = info.GetItem("A");
    EXPECT_EQ(a.version, 3) << "the first of a name";
    EXPECT_EQ(a.targetProductName(), "B");
    // The referrer is joined with "&" even where the link has no query, as "g" shows.
    EXPECT_EQ(a.GetReferrerUrl("s", "m", "c"), "g&referrer=utm_source%3Ds%26utm_medium%3Dm%26utm_campaign%3Dc");
    const CrossPromotionInfo::Item b = info.GetItem("B");
    EXPECT_FALSE(b.enable_GooglePlay) << "a missing key reads as false";
    EXPECT_TRUE(b.imageUrl.empty());
    // A name that is not found gives a new item with that name instead of an error. Its store
    // switches are all on, unlike those of a parsed entry with missing keys, but it has no target
    // and so promotes nothing.
    const CrossPromotionInfo::Item none = info.GetItem("a");
    EXPECT_EQ(none.name, "a") << "names match exactly";
    EXPECT_TRUE(none.enable_GooglePlay && none.enable_AppStore && none.enable_OneStore);
    EXPECT_TRUE(none.targetProductName().empty());
    // Without a list the lookups still answer: by name with an item of that name, and for a random
    // banner with an unnamed one.
    EXPECT_EQ(CrossPromotionInfo{}.GetItem("X").name, "X");
    EXPECT_TRUE(CrossPromotionInfo{}.GetItem_RandomBanner().name.empty());
    // A reply without "items" leaves the list unset, which differs from a list that is empty.
    EXPECT_FALSE(nlohmann::json::parse("{}").get<CrossPromotionInfo>().items);
}

TEST(CrossPromotionInfoTest, SavedFileNamesRefuseNamesThatLeaveTheFolder) {
    struct Case {
        std::string name;
        Kind kind;
        std::string file;
    };
    // An empty file name means refused. That goes for a kind with no suffix and for names with a
    // slash, a backslash, two dots in a row or a line break. "a..b" is refused although it leads
    // nowhere, while spaces and Korean letters pass unchanged.
    const Case cases[] = {
        {"Orchard", Kind::Standard, "Orchard_Standard"},
        {"Orchard", Kind::Banner, "Orchard_Banner"},
        {"Orchard", static_cast<Kind>(7), ""},
        {"../Orchard", Kind::Standard, ""},
        {"a/b", Kind::Banner, ""},
        {"a\\b", Kind::Standard, ""},
        {"a..b", Kind::Standard, ""},
        {std::string("a\nb"), Kind::Banner, ""},
        {"과수원 2", Kind::Banner, "과수원 2_Banner"},
    };
    for (const Case& c : cases) {
        CrossPromotionInfo::Item item(c.name);
        EXPECT_EQ(CrossPromotion::GetSavedImageFileName(item, c.kind), c.file) << c.name;
    }
    engine::PlayerPrefs::Reset();
    // The refused name must stop the saving as a whole. The key checked below is the one that
    // would appear if the suffix were simply added to the name.
    CrossPromotion::SaveImage("bytes", CrossPromotionInfo::Item("../x"), Kind::Standard);
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("../x_Standard"));
}

// Nothing sets a picture from outside; set, it is the one its kind answers, and the other kinds
// stay without one.
TEST(CrossPromotionPicture, ASetPictureIsAnsweredForItsKindOnly) {
    // This test stands outside the fixture, so it clears the shared state itself, before and
    // after.
    Tamri::ResetAll();
    auto* promo = engine::GameObject::Create("CrossPromotion")->AddComponent<CrossPromotion>();
    auto picture = engine::ui::Texture::White();
    // No frame is run in this test, so the picture answered below is the one set here and not one
    // that was loaded.
    promo->SetTexture(Kind::Banner, picture);
    EXPECT_EQ(promo->GetTexture(Kind::Banner), picture);
    EXPECT_EQ(promo->GetTexture(Kind::Standard), nullptr);
    // Null takes the picture away again; the kind then answers like one that was not set.
    promo->SetTexture(Kind::Banner, nullptr);
    EXPECT_EQ(promo->GetTexture(Kind::Banner), nullptr);
    Tamri::ResetAll();
}

} // namespace
