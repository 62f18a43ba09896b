// Coupons, the mailbox and the notice board against a local configuration server: records read
// from the remote configuration, the player's received lists in the cloud layer, the 5-second
// fetch throttle, and the double-grant guards.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "data/AesEncryptor.h"
#include "data/CloudManager.h"
#include "data/CloudValue.h"
#include "data/EncryptPrefs.h"
#include "engine/DateTime.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Time.h"
#include "engine/ui/Build.h"
#include "framework/MonoSingleton.h"
#include "framework/StaticReset.h"
#include "framework/TimeManager.h"
#include "platform/Files.h"
#include "platform/GamesService.h"
#include "platform/RemoteConfig.h"
#include "platform/Settings.h"
#include "services/FirebaseConfig.h"
#include "services/FirebaseCouponBox.h"
#include "services/FirebaseMailBox.h"
#include "services/FirebaseNoticeBoard.h"
#include "services/UIMailBox.h"
#include "tests/FrameWait.h"

namespace {

using namespace Tamri;
using engine::DateTime;
using nlohmann::json;

// The fixed present of these tests; records are dated relative to it, so limits can be checked to
// the second.
const DateTime kNow(2024, 6, 10, 12, 0, 0);

json Date(const DateTime& d) { return json{{"value", d.Ticks()}}; }

// Runs the inbox services against a real HTTP server on its own thread, with a temporary directory
// for saves and a clock set by hand. A test usually serves a configuration with Config, fetches it
// with Ready, lets the throttle pass with After5s, and then asks the service under test.
class InboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the trailing X characters in place.
        char t[] = "/tmp/pelmora-inbox-XXXXXX";
        m_dir = ::mkdtemp(t);
        // Comes before the settings below, since it ends by clearing them.
        Reset();
        platform::Files::SetDataDir(m_dir);
        engine::PlayerPrefs::SetPath(m_dir + "/prefs.json");
        platform::Settings::Set("CLOUD_DIR", m_dir + "/cloud");
        platform::Settings::Set(AesEncryptor::kKeySetting, "mossyLanternBowl");
        EncryptPrefs::LoadVector();
        platform::GamesService::Instance().Initialize(true, false, false);
        CloudValue::ReqInitialize();
        // The two accessors are called with their results dropped, so whatever their first use
        // sets up is done before a test loads the player's data.
        FirebaseCouponBox::s_couponSaves();
        FirebaseCloudMailBox::s_mailSaves();
        SetNow(kNow);
        engine::PlayerPrefs::SetInt("PREFS_KEY_LANGUAGE", 0); // Korean

        m_server.Get("/config", [this](const httplib::Request&, httplib::Response& res) {
            // The handler runs off the test thread, so the served configuration and the request
            // count are shared under the mutex. Counting here lets a test prove that no request
            // was sent.
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_fetches;
            res.set_content(m_config.dump(), "application/json");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        ASSERT_TRUE(frames::PollUntil([this] { return m_server.is_running(); }));
        platform::Settings::Set("REMOTE_CONFIG_URL", "http://127.0.0.1:" + std::to_string(m_port) + "/config");
    }
    // The server thread is joined first, so no handler is running while state is cleared. The two
    // DateTime overrides are global and would otherwise carry this test's clock into the next.
    // Removing the directory with an error code keeps a file system problem from throwing.
    void TearDown() override {
        m_server.stop();
        m_thread.join();
        Reset();
        DateTime::SetClockOverride(nullptr);
        DateTime::SetLocalOffsetOverride(std::nullopt);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    static void Reset() {
        Tamri::ResetAll();
        // Drops listeners that would otherwise stay subscribed after the test that added them has
        // ended.
        CloudManager::onLoadComplete.DeleteAll();
        engine::Time::SetFixedClock(true);
        platform::Settings::Reset();
    }
    static void SetNow(const DateTime& local) {
        // With a zero offset, local time and UTC coincide, so the given ticks can be returned as
        // UTC: kNow reads as 12:00 either way. The lambda copies `local`, which matters because
        // callers pass temporaries.
        DateTime::SetLocalOffsetOverride(engine::TimeSpan(0));
        DateTime::SetClockOverride([local] { return DateTime(local.Ticks(), engine::DateTimeKind::Utc); });
    }
    // Changes what the server will answer next; values already fetched stay in use until another
    // fetch.
    void Config(json config) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_config = std::move(config);
    }
    int Fetches() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_fetches;
    }
    // The first fetch: the configuration becomes ready with the served values.
    void Ready() {
        bool done = false;
        ASSERT_TRUE(FirebaseConfig::FetchAsync(EventEx::On<bool>([&](bool) { done = true; })));
        ASSERT_TRUE(Until([&] { return done; }));
        // Raised after the values have arrived, because listeners act on it: the mailbox component
        // starts its refresh from this change.
        FirebaseConfig::isInitialized.value(true);
    }
    // Frames (with the completions drained) until done.
    template<class F> static bool Until(F done) {
        // The drain runs ahead of the frame's tick, so what a completion changes is visible to
        // that same frame and to the check of `done` right after it.
        return frames::Until(done, [] { FirebaseConfig::DrainCallbacks(); });
    }
    // Lets the throttle pass.
    static void After5s() {
        // 310 frames of 1/60 s make about 5.17 s, just over the limit, without sleeping. The date
        // set by SetNow does not move with them.
        for (int i = 0; i < 310; ++i) engine::Engine::Tick(1.0 / 60.0);
    }

    std::string m_dir;
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    // Guards the two members below, which the server's handler and the test thread both use.
    std::mutex m_mutex;
    json m_config = json::object();
    int m_fetches = 0;
};

// ------------------------------------------------------------------------------------ coupons

struct CouponLog {
    std::vector<std::string> rewarded;
    std::vector<std::pair<std::string, FirebaseCouponBox::ERROR>> failed;
    std::vector<std::string> attachments;
    // The listeners keep the address of this object, so a log must stay in place, uncopied, for as
    // long as the events can fire.
    CouponLog() {
        FirebaseCouponBox::onFirebaseCouponRewarded.Add(
            EventEx::On<FirebaseCouponData>([this](FirebaseCouponData c) { rewarded.push_back(c.m_szID); }));
        FirebaseCouponBox::onFirebaseCouponFailed.Add(EventEx::On<std::string, FirebaseCouponBox::ERROR>(
            [this](std::string code, FirebaseCouponBox::ERROR e) { failed.emplace_back(code, e); }));
        FirebaseCouponBox::s_recvAttachment.Add(EventEx::On<FirebaseCouponData::AttachmentData>(
            [this](FirebaseCouponData::AttachmentData a) { attachments.push_back(a.m_szKey + "=" + a.m_szValue); }));
    }
    size_t outcomes() const { return rewarded.size() + failed.size(); }
};

// The code is the part of the key after COUPON_ID_, while m_szID is chosen to differ from it, so
// the tests can tell which record answered. The EDGE record ends exactly at kNow, and PAST one
// second earlier.
json CouponConfig() {
    return json{
        {"COUPON_ID_GOLD",
         json{{"m_szID", "gold"},
              {"m_lstAttachments", json::array({json{{"m_szKey", "MONEY"}, {"m_szValue", "1000"}}})}}},
        {"COUPON_ID_gold", json{{"m_szID", "lower"}}},
        {"COUPON_ID_PAST", json{{"m_szID", "past"}, {"m_dateEnd", Date(kNow.AddSeconds(-1))}}},
        {"COUPON_ID_EDGE",
         json{{"m_szID", "edge"}, {"m_dateStart", Date(kNow.AddDays(-1))}, {"m_dateEnd", Date(kNow)}}},
        {"COUPON_ID_SOON", json{{"m_szID", "soon"}, {"m_dateStart", Date(kNow.AddSeconds(1))}}},
        {"COUPON_ID_BAD", "{not json"},
    };
}

TEST_F(InboxTest, CouponOutcomesByRecordAndPeriod) {
    Config(CouponConfig());
    Ready();
    // Coupons are refused as NOT_INITIALIZED until the player's data is loaded.
    CloudManager::LoadLocal();
    struct Case {
        const char* code;
        // Null marks a case that must be refused; `error` is compared in those cases alone.
        const char* rewardedId;
        FirebaseCouponBox::ERROR error;
    };
    // SOON starts one second after kNow and still expects EXPIRED: a period not yet begun and one
    // already over share the same error.
    const Case cases[] = {
        {"GOLD", "gold", {}}, // no dates: always available
        {"gold", "lower", {}}, // letter case makes another code
        {"EDGE", "edge", {}}, // the end itself is still inside
        {"PAST", nullptr, FirebaseCouponBox::ERROR::EXPIRED}, // one second past the end
        {"SOON", nullptr, FirebaseCouponBox::ERROR::EXPIRED},
        {"NONE", nullptr, FirebaseCouponBox::ERROR::NOT_EXIST},
        {"BAD", nullptr, FirebaseCouponBox::ERROR::NOT_EXIST},
        {" GOLD", nullptr, FirebaseCouponBox::ERROR::NOT_EXIST}, // used exactly as typed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Without this, a case would fall within five seconds of the previous fetch, and the
        // request would be checked against the values at hand instead of asking for fresh ones.
        After5s();
        CouponLog log;
        FirebaseCouponBox::RequestCouponReward(c.code);
        ASSERT_TRUE(Until([&] { return log.outcomes() > 0; }));
        if (c.rewardedId) {
            // The event carries the record's id, whereas the received list is asked by the code as
            // typed: for GOLD these are "gold" and "GOLD".
            EXPECT_EQ(log.rewarded, std::vector<std::string>{c.rewardedId});
            EXPECT_TRUE(FirebaseCouponBox::IsCouponRewarded(c.code));
        } else {
            ASSERT_EQ(log.failed.size(), 1u);
            EXPECT_EQ(log.failed[0].second, c.error);
            EXPECT_FALSE(FirebaseCouponBox::IsCouponRewarded(c.code));
        }
        // Done while `log` is still in scope, since its listeners point into it and the next case
        // makes a new one.
        FirebaseCouponBox::ResetStatics();
        // Stores a new vector holding the codes the list has at this point, in place of the shared
        // one held until now.
        FirebaseCouponBox::s_couponSaves().value(
            std::make_shared<std::vector<std::string>>(FirebaseCouponBox::couponSaves()));
    }
}

TEST_F(InboxTest, CouponRefusalsBeforeAnyFetch) {
    Config(CouponConfig());
    Ready();
    const int fetches = Fetches();
    // Lets the throttle pass first; otherwise an unchanged request count could be the throttle's
    // doing and would prove nothing about the refusals.
    After5s();
    CouponLog log;
    FirebaseCouponBox::RequestCouponReward("GOLD"); // the player's data is not loaded yet
    FirebaseCouponBox::RequestCouponReward("");
    // No frame has run since the requests, so both refusals must have been reported inside the
    // calls. The second gives a different error although the data is still not loaded, so its code
    // is judged ahead of the load state.
    ASSERT_EQ(log.failed.size(), 2u);
    EXPECT_EQ(log.failed[0].second, FirebaseCouponBox::ERROR::NOT_INITIALIZED);
    EXPECT_EQ(log.failed[1].second, FirebaseCouponBox::ERROR::NOT_EXIST);
    engine::Engine::Tick(1.0 / 60.0);
    EXPECT_EQ(Fetches(), fetches) << "refused before asking for fresh values";
    EXPECT_TRUE(log.attachments.empty());
}

// The first request waits for its fetch while the second, throttled, is judged against the values
// from Ready and can take the coupon. The first must then look at the received list again when its
// fetch completes; a check made only at the start would grant the coupon twice.
TEST_F(InboxTest, ACodeIsGrantedOnceEvenWhenTwoRequestsOverlapAFetch) {
    Config(CouponConfig());
    Ready();
    CloudManager::LoadLocal();
    After5s();
    CouponLog log;
    FirebaseCouponBox::RequestCouponReward("GOLD"); // starts a fetch
    FirebaseCouponBox::RequestCouponReward("GOLD"); // throttled: checked at once
    ASSERT_TRUE(Until([&] { return log.outcomes() == 2; }));
    EXPECT_EQ(log.rewarded.size(), 1u);
    ASSERT_EQ(log.failed.size(), 1u);
    EXPECT_EQ(log.failed[0].second, FirebaseCouponBox::ERROR::REWARDED);
    EXPECT_EQ(log.attachments, std::vector<std::string>{"MONEY=1000"});
    // A later request is refused at once, and the stored list holds the code once.
    FirebaseCouponBox::RequestCouponReward("GOLD");
    EXPECT_EQ(log.failed.back().second, FirebaseCouponBox::ERROR::REWARDED);
    EXPECT_EQ(log.attachments.size(), 1u);
    // Empties the value in memory, so the codes compared next can only come from what was stored.
    FirebaseCouponBox::s_couponSaves().value(nullptr);
    FirebaseCouponBox::s_couponSaves().LoadLocal();
    EXPECT_EQ(FirebaseCouponBox::couponSaves(), std::vector<std::string>{"GOLD"});
}

TEST_F(InboxTest, CouponPopupShowsTheRefusalAndClosesOnReward) {
    Config(CouponConfig());
    Ready();
    engine::GameObject* canvas = engine::ui::MakeCanvas("Canvas");
    engine::GameObject* go = engine::ui::MakeNode("Coupon", canvas);
    auto* box = go->AddComponent<UICouponBox>();
    box->m_txtMessage = engine::ui::MakeText(go, "Message", "코드를 입력하세요", 20, {}, {300, 40});
    // Distinct words tell the refusals apart: "cloud" shows while the player's data is not loaded,
    // "none" for a code without a record.
    box->Initialize("", "cloud", "none", "expired", "done");
    engine::Engine::Tick(1.0 / 60.0);
    EXPECT_EQ(box->m_szDefaultMsg, "코드를 입력하세요") << "the text's content becomes the default";
    // Compared as a difference, so the test does not depend on pauses held elsewhere. Opening adds
    // one, and closing has to give exactly that one back or the game would stay paused.
    const int pauses = TimeManager::pauseCount();
    UICouponBox::RequestOpen({});
    EXPECT_EQ(TimeManager::pauseCount(), pauses + 1);
    FirebaseCouponBox::RequestCouponReward("");
    EXPECT_EQ(box->m_txtMessage->text, "none");
    FirebaseCouponBox::RequestCouponReward("GOLD");
    EXPECT_EQ(box->m_txtMessage->text, "cloud");
    CloudManager::LoadLocal();
    After5s();
    FirebaseCouponBox::RequestCouponReward("GOLD");
    // The two refusals above left the popup open; a reward closes it, which may take frames
    // because the request waits for a fetch.
    ASSERT_TRUE(Until([&] { return !box->isOpend(); }));
    EXPECT_EQ(TimeManager::pauseCount(), pauses);
}

// ------------------------------------------------------------------------------------ mailbox

json Mail(int id, const DateTime& sent, int expireHours = 0, int type = 0) {
    // Zero expire hours means the mail does not run out, and type 1 is the hidden kind, received
    // without being offered. The attachment's value repeats the id, so a log of attachments shows
    // which mails were granted. The title is itself JSON text by language.
    return json{{"m_iID", id},
                {"m_eType", type},
                {"m_szTitle", R"({"kor":"선물","eng":"Gift"})"},
                {"m_dateSendMail", Date(sent)},
                {"m_iExpireHours", expireHours},
                {"m_lstAttachments", json::array({json{{"m_szKey", "MONEY"}, {"m_szValue", std::to_string(id)}}})}};
}

// Keeps the length of each published list, so a test can wait for a further publication as well as
// look at the attachments. Its listeners hold its address, as in CouponLog.
struct MailLog {
    std::vector<std::string> attachments;
    std::vector<size_t> userLists;
    int received = 0;
    MailLog() {
        FirebaseCloudMailBox::s_recvAttachment.Add(
            EventEx::On<const IAttachment*>([this](const IAttachment* a) { attachments.push_back(a->value()); }));
        FirebaseCloudMailBox::onUserMailList.Add(
            EventEx::On<MailList>([this](MailList l) { userLists.push_back(l.size()); }));
        FirebaseCloudMailBox::onReceivedMail.Add(EventEx::On<MailPtr>([this](MailPtr) { ++received; }));
    }
};

// Keeps the list's order, so comparing the ids checks the sorting too.
std::vector<int> Ids(const MailList& list) {
    std::vector<int> out;
    for (const auto& m : list) out.push_back(m->m_iID);
    return out;
}

FirebaseCloudMailBox* MakeMailBox() {
    return engine::GameObject::Create("MailBox")->AddComponent<FirebaseCloudMailBox>();
}

TEST_F(InboxTest, MailListEntriesAndRecordsAreFiltered) {
    json wrong = Mail(6, kNow.AddHours(-1));
    // The entries x, -2 and the blank one are dropped, and 1 is listed twice but must appear once.
    // Mail 9 was sent 30 hours ago with a life of 24, so it ended 6 hours before kNow. Mails 1 and
    // 3 remain.
    Config(json{{"MAIL_ID_LIST", "3,1,x,-2,,1, 9"},
                {"MAIL_ID_3", Mail(3, kNow.AddHours(-3))},
                {"MAIL_ID_1", Mail(1, kNow.AddHours(-1))},
                {"MAIL_ID_5", wrong},
                {"MAIL_ID_9", Mail(9, kNow.AddHours(-30), 24)}, // expired
                {"MAIL_ID_7", json{{"m_iID", 7}}}}); // never sent
    Ready();
    // Ready has just fetched, so an immediate refresh would be refused by the throttle.
    After5s();
    FirebaseMailBox::RefreshMailBox();
    ASSERT_TRUE(Until([] { return FirebaseMailBox::isInitialized(); }));
    EXPECT_EQ(Ids(*FirebaseMailBox::sortedMailData()), (std::vector<int>{1, 3})) << "latest send time first";
    EXPECT_EQ(FirebaseMailBox::GetMailData(5), nullptr);
    EXPECT_EQ(FirebaseMailBox::GetMailData(1)->title(), "선물");
    // Refused by the throttle while initialised: nothing new is announced.
    int nones = 0;
    // A null list is how the event says there is nothing new, so this counts nulls alone. The
    // check below runs no frames, so the answer must come within the call.
    FirebaseMailBox::onFirebaseMailList.Add(EventEx::On<std::shared_ptr<const MailList>>([&](auto l) { nones += !l; }));
    FirebaseMailBox::RefreshMailBox();
    EXPECT_EQ(nones, 1);
}

TEST_F(InboxTest, FutureMailsBecomeCurrentAtTheirSendTimeAndExpiredOnesLeave) {
    // Mail 2 was sent at noon the day before with 24 hours to live, so it ends exactly at kNow.
    // Mails 8 and 7 begin 10 and 20 minutes after kNow. The steps below cross these three moments
    // with a single frame after each clock change and no new fetch.
    Config(json{{"MAIL_ID_LIST", "7,8,2"},
                {"MAIL_ID_7", Mail(7, kNow.AddMinutes(20))},
                {"MAIL_ID_8", Mail(8, kNow.AddMinutes(10))},
                {"MAIL_ID_2", Mail(2, DateTime(2024, 6, 9, 12, 0, 0), 24)}}); // sent yesterday noon, 24 h
    CloudManager::LoadLocal();
    SetNow(kNow.AddSeconds(-1));
    // Has to exist before Ready, as it is the change to ready that sets off its first refresh.
    MakeMailBox();
    Ready(); // the component refreshes once the configuration is ready
    ASSERT_TRUE(Until([] { return FirebaseMailBox::isInitialized(); }));
    engine::Engine::Tick(1.0 / 60.0);
    EXPECT_EQ(Ids(FirebaseCloudMailBox::userMails()), std::vector<int>{2});
    SetNow(kNow);
    engine::Engine::Tick(1.0 / 60.0);
    EXPECT_EQ(Ids(FirebaseCloudMailBox::userMails()), std::vector<int>{2}) << "the end itself is still inside";
    SetNow(kNow.AddSeconds(1));
    engine::Engine::Tick(1.0 / 60.0);
    EXPECT_TRUE(FirebaseCloudMailBox::userMails().empty());
    SetNow(kNow.AddMinutes(10));
    engine::Engine::Tick(1.0 / 60.0);
    EXPECT_EQ(Ids(FirebaseCloudMailBox::userMails()), std::vector<int>{8});
    SetNow(kNow.AddMinutes(20));
    engine::Engine::Tick(1.0 / 60.0);
    // Mail 7 joined last but stands first: the order is latest send time first, not order of
    // arrival.
    EXPECT_EQ(Ids(FirebaseCloudMailBox::userMails()), (std::vector<int>{7, 8}));
}

TEST_F(InboxTest, HiddenMailsAreReceivedOnceAndAMailIsNeverGrantedTwice) {
    Config(json{{"MAIL_ID_LIST", "1,2"},
                {"MAIL_ID_1", Mail(1, kNow.AddHours(-1), 0, 1)},
                {"MAIL_ID_2", Mail(2, kNow.AddHours(-2))}});
    MailLog log;
    engine::GameObject* canvas = engine::ui::MakeCanvas("Canvas");
    auto* badge = engine::ui::MakeNode("Badge", canvas)->AddComponent<UIMailIndicator>();
    MakeMailBox();
    Ready();
    ASSERT_TRUE(Until([] { return FirebaseMailBox::isInitialized(); }));
    EXPECT_TRUE(log.attachments.empty()) << "nothing before the player's data is loaded";
    // This early request is dropped rather than queued: after the load below, mail 2 is still on
    // offer and has granted nothing.
    FirebaseCloudMailBox::RequestRecvMail(2);
    EXPECT_TRUE(log.attachments.empty()) << "receiving waits for the received list";
    EXPECT_EQ(badge->counter(), 0);

    // Loading publishes the lists at once, without a frame: the hidden mail 1 is granted by
    // itself, while mail 2 is left for the player and counted by the badge.
    CloudManager::LoadLocal();
    EXPECT_EQ(log.attachments, std::vector<std::string>{"1"}) << "the hidden mail, once";
    EXPECT_EQ(Ids(FirebaseCloudMailBox::userMails()), std::vector<int>{2});
    EXPECT_EQ(badge->counter(), 1);

    // The first call grants the mail, the second finds it already received, and 99 belongs to no
    // mail, so just one attachment is added.
    FirebaseCloudMailBox::RequestRecvMail(2);
    FirebaseCloudMailBox::RequestRecvMail(2);
    FirebaseCloudMailBox::RequestRecvMail(99);
    EXPECT_EQ(log.attachments, (std::vector<std::string>{"1", "2"}));
    // One, although two mails have been granted: the hidden mail does not raise this event.
    EXPECT_EQ(log.received, 1);
    EXPECT_EQ(badge->counter(), 0);
    EXPECT_EQ(FirebaseCloudMailBox::mailSaves(), (std::vector<int32_t>{1, 2}));

    // A rebuild on another run finds both received: nothing offered, nothing granted.
    FirebaseCloudMailBox::s_mailSaves().value(nullptr);
    // Reads back the stored list after the one in memory was cleared, as a new run would.
    FirebaseCloudMailBox::s_mailSaves().LoadLocal();
    After5s();
    FirebaseMailBox::RefreshMailBox();
    // Waits for another published list, because isInitialized has been true since the first
    // refresh and would end the wait at once.
    ASSERT_TRUE(Until([&] { return log.userLists.size() >= 3; }));
    EXPECT_TRUE(FirebaseCloudMailBox::userMails().empty());
    EXPECT_EQ(log.attachments.size(), 2u);
}

TEST_F(InboxTest, MailExpiryTimes) {
    FirebaseMailData m;
    EXPECT_EQ(m.expireTime(), DateTime::MaxValue()) << "no send time: never";
    // A mail without a send time counts as still to come, so it is not offered.
    EXPECT_TRUE(m.IsReserved(kNow));
    m.m_dateSendMail = DateTimeExtensions::JsonData(kNow);
    m.m_iExpireHours = 24;
    EXPECT_EQ(m.expireTime(), kNow.AddHours(24));
    m.m_iExpireHours = 0;
    EXPECT_EQ(m.expireTime(), DateTime::MaxValue());
    // One hour before the largest date plus two hours would go past what DateTime can hold; the
    // result stops at the maximum, the same value that stands for no expiry.
    m.m_dateSendMail = DateTimeExtensions::JsonData(DateTime::MaxValue().AddHours(-1));
    m.m_iExpireHours = 2;
    EXPECT_EQ(m.expireTime(), DateTime::MaxValue()) << "no room before the end of time";
}

// ------------------------------------------------------------------------------------ notices

json Notice(const DateTime& start, bool repeat = false) {
    return json{{"m_dateStart", Date(start)}, {"m_szTitle", "공지"}, {"m_bRepeat", repeat}};
}

// The key ends in the ticks of the notice's start, the same number the id list holds and ID()
// returns, so a record whose start differs from its key can be recognised.
std::string Key(const DateTime& d) { return "NOTICE_ID_" + std::to_string(d.Ticks()); }

TEST_F(InboxTest, NoticesAreHandedOutOnceInListOrder) {
    // Two notices have started, one starts the day after kNow, and the last is served with a start
    // one second off its key.
    const DateTime a(2024, 6, 1), b(2024, 6, 5), tomorrow = kNow.AddDays(1), wrong(2024, 6, 2);
    const std::string list = std::to_string(a.Ticks()) + "," + std::to_string(b.Ticks()) + "," +
                             std::to_string(tomorrow.Ticks()) + "," + std::to_string(wrong.Ticks());
    Config(json{{"NOTICE_ID_LIST", list},
                {Key(a), Notice(a)},
                {Key(b), Notice(b)},
                {Key(tomorrow), Notice(tomorrow)},
                {Key(wrong), Notice(wrong.AddSeconds(1))}});
    Ready();
    After5s();
    FirebaseConfig::RefreshNoticeBoard();
    ASSERT_TRUE(Until([] { return FirebaseNoticeBoard::isInitializedNotice(); }));
    ASSERT_EQ(FirebaseConfig::notices().size(), 2u) << "the future and the mismatched notice are left out";
    const std::optional<FirebaseNoticeData> first = FirebaseConfig::PopNextNotice();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->ID(), a.Ticks());
    const std::optional<FirebaseNoticeData> second = FirebaseConfig::PopNextNotice();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->ID(), b.Ticks());
    // Still the first notice's time after two were handed out: taking a notice confirms the one
    // before it. The call below returns none but confirms b, so a notice still on screen is not
    // yet counted as seen.
    EXPECT_EQ(FirebaseConfig::noticeCheckTime(), a);
    EXPECT_FALSE(FirebaseConfig::PopNextNotice());
    EXPECT_EQ(FirebaseConfig::noticeCheckTime(), b);

    // The next day a rebuild brings the notice that has started, and nothing already confirmed.
    SetNow(tomorrow);
    Config(json{
        {"NOTICE_ID_LIST", list}, {Key(a), Notice(a, true)}, {Key(b), Notice(b)}, {Key(tomorrow), Notice(tomorrow)}});
    After5s();
    FirebaseConfig::RefreshNoticeBoard();
    // The board has been initialised since the first refresh, so the wait looks at the size
    // instead, which goes from two to three.
    ASSERT_TRUE(Until([] { return FirebaseConfig::notices().size() == 3; }));
    std::vector<int64_t> walk;
    while (const std::optional<FirebaseNoticeData> n = FirebaseConfig::PopNextNotice()) walk.push_back(n->ID());
    // Notice b is passed over because the check time already reached its start. Notice a is older
    // still but returns because it now repeats. Walking until nothing is left also confirms the
    // last notice, which moves the check time to tomorrow.
    EXPECT_EQ(walk, (std::vector<int64_t>{a.Ticks(), tomorrow.Ticks()})) << "the repeating one and the new one";
    EXPECT_EQ(FirebaseConfig::noticeCheckTime(), tomorrow);
}

TEST_F(InboxTest, AHandedOutNoticeStaysItselfWhenTheBoardIsRebuilt) {
    const DateTime a(2024, 6, 1), b(2024, 6, 5);
    auto titled = [](const DateTime& d, const char* title) {
        json n = Notice(d);
        n["m_szTitle"] = title;
        return n;
    };
    Config(json{{"NOTICE_ID_LIST", std::to_string(a.Ticks())}, {Key(a), titled(a, "첫째")}});
    Ready();
    After5s();
    FirebaseConfig::RefreshNoticeBoard();
    ASSERT_TRUE(Until([] { return FirebaseNoticeBoard::isInitializedNotice(); }));
    // Holds the notice itself instead of a place in the board's list, so replacing that list must
    // leave its id and title as they were.
    const auto held = FirebaseConfig::PopNextNotice();
    ASSERT_TRUE(held);

    // The rebuild replaces the board's list while the notice is still on screen.
    Config(json{{"NOTICE_ID_LIST", std::to_string(b.Ticks())}, {Key(b), titled(b, "둘째")}});
    After5s();
    FirebaseConfig::RefreshNoticeBoard();
    // Waits for the new id as well as the size, because the old board also held one notice and the
    // size alone would be satisfied before the rebuild.
    ASSERT_TRUE(
        Until([&] { return FirebaseConfig::notices().size() == 1 && FirebaseConfig::notices()[0].ID() == b.Ticks(); }));
    EXPECT_EQ(held->ID(), a.Ticks());
    EXPECT_EQ(held->title(), "첫째");
}

} // namespace
