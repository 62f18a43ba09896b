// The title scene's whole start-up sequence on the real bundle and asset managers: the bundle
// step (streaming bundles on a local network, a download that asks first, a broken asset-info
// table), the tables, the wait for the logo, the platform login, and FINISHED followed at once
// by START_LOGIN_PROGRESS.
#include <httplib.h>

#include <string>
#include <thread>
#include <vector>

#include "ContentFixture.h"
#include "engine/GameObject.h"
#include "framework/NetworkStatus.h"
#include "framework/SceneTitleBase.h"

using namespace contenttest;
using Tamri::AssetManager;
using Tamri::BundleManager;
using Tamri::GAME_INIT_PROGRESS;
using Tamri::SceneTitleBase;
using P = GAME_INIT_PROGRESS;

namespace {

// A title whose own steps record themselves with the state they began in, and end with the
// state the case asks for.
class RecordingTitle : public SceneTitleBase {
public:
    // NONE lets the step end without touching the state, so the sequence goes on; any other value
    // is set by the table step after its first yield.
    P tableResult = P::NONE;
    P loginResult = P::NONE;
    std::vector<std::string> calls;

protected:
    // Ends without a yield and sets no state, so the sequence passes straight on to the bundle
    // step.
    engine::Routine CoCheckBuild() override {
        Record("build");
        co_return;
    }
    engine::Routine CoLoadTable() override {
        Record("table");
        // The tables come from the asset manager the bundle step started.
        co_yield nullptr;
        // The step reports failure only through the state. With LOAD_TABLE_ERROR here the base
        // class never reaches CoPlatformLogin(), so no "login" entry follows.
        if (tableResult != P::NONE) initProgress(tableResult);
    }
    engine::Routine CoPlatformLogin() override {
        Record("login");
        co_yield nullptr;
        if (loginResult != P::NONE) initProgress(loginResult);
    }
    engine::Routine CoLoginProgress() override {
        Record("progress");
        co_return;
    }
    void PlatformLogin(const std::string&) override {}
    void PlatformFailed(int, int) override {}

private:
    // Writes the step and the numeric state it began in, so "table@11" means the table step
    // started in LOAD_TABLE. The expected strings below depend on the enum's numbers and change
    // with them.
    void Record(const char* step) { calls.push_back(std::string(step) + "@" + std::to_string(int(initProgress()))); }
};

platform::BundleSource Bundle(std::string name, bool preload) {
    platform::BundleSource b;
    b.name = std::move(name);
    // Reads b.name, since the parameter has already been moved from. The text names its bundle:
    // "texts" holds "bundle texts", which tells a test where a loaded asset came from.
    b.entries = {{"readme.txt", "bundle " + b.name}};
    b.preload = preload;
    return b;
}

class TitleStartUpTest : public ContentCase {
protected:
    void SetUp() override {
        ContentCase::SetUp();
        // The hook is static and captures this fixture, so TearDown() has to clear it before the
        // fixture dies.
        SceneTitleBase::onInitProgress = Tamri::EventEx::On<P>([this](P p) { states.push_back(p); });
    }
    void TearDown() override {
        SceneTitleBase::onInitProgress = {};
        // A std::thread destroyed while still joinable ends the program, so the server has to be
        // stopped and joined even after a failed case.
        StopServer();
        ContentCase::TearDown();
    }
    static void Reachability(Tamri::NetworkReachability r) { Tamri::NetworkStatus::currentStatus.value(r); }
    // Adds the component while the object is inactive, so that both flags are in place before
    // activation lets the title start.
    RecordingTitle* MakeTitle(bool waitingLogo, bool doNotAskDownload = false) {
        engine::GameObject* go = engine::GameObject::Create("Title");
        go->SetActive(false);
        auto* t = go->AddComponent<RecordingTitle>();
        t->isWaitingLogo = waitingLogo;
        t->doNotAskDownload = doNotAskDownload;
        go->SetActive(true);
        return t;
    }
    // True in the states where the sequence rests for good. FINISHED is not among them because
    // START_LOGIN_PROGRESS follows at once. A title stopped in SERVER_INSPECTION_ERROR does not
    // count as ended, so the case that expects it pumps a fixed number of frames.
    static bool Ended(RecordingTitle* t) {
        const P p = t->initProgress();
        return p == P::START_LOGIN_PROGRESS || p == P::UPDATE_BUNDLE_ERROR || p == P::ASSET_INFO_ERROR ||
               p == P::LOAD_TABLE_ERROR || p == P::PLATFORM_ERROR;
    }

    // Serves an empty folder under the case's root and returns its base address. The port is bound
    // before the thread starts, so it is known here and a free one is picked for each run.
    std::string StartServer() {
        served = (root / "served").string();
        fs::create_directories(served);
        server.set_mount_point("/", served);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // EXPECT rather than ASSERT, because a fatal gtest assertion needs a function that returns
        // void.
        EXPECT_TRUE(frames::PollUntil([this] { return server.is_running(); })) << "the server never started";
        return "http://127.0.0.1:" + std::to_string(port);
    }
    void StopServer() {
        // Cases that started no server have no thread to join.
        if (!thread.joinable()) return;
        // Makes listen_after_bind() return; without it the join would wait forever.
        server.stop();
        thread.join();
    }

    // The states notified so far, in order; a state set twice in a run appears twice.
    std::vector<P> states;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::string served;
};

TEST_F(TitleStartUpTest, LocalNetworkWithNothingToDownloadRunsEveryStepAfterTheLogo) {
    UseSettings(true);
    // The table maps the managed name "title/readme" to readme.txt in the bundle "texts", which
    // the load further down relies on.
    BuildBundles(StreamingDir(),
                 R"({"a": {"bundleName": "texts", "assetPath": "readme.txt", "managedName": "title/readme"}})",
                 {Bundle("texts", false)});
    Reachability(Tamri::NetworkReachability::ReachableViaLocalAreaNetwork);
    RecordingTitle* title = MakeTitle(false);

    // Bundles and tables are done, then the sequence waits for the logo.
    ASSERT_TRUE(FramesUntil([&] { return title->calls.size() == 2; }));
    // Thirty more frames give a login that does not wait for the logo the time to show up in
    // calls.
    Frame(30);
    EXPECT_EQ(title->calls, (std::vector<std::string>{"build@0", "table@11"}));
    EXPECT_EQ(states, (std::vector<P>{P::UPDATE_BUNDLE, P::LOAD_TABLE})) << "the first NONE notifies nobody";
    EXPECT_TRUE(BundleManager::isInitialized()) << BundleManager::error();
    EXPECT_TRUE(AssetManager::isInitialized()) << AssetManager::error();
    // The asset-info table was read: a listed name loads from its bundle.
    auto readme = AssetManager::LoadAssetAsync<engine::TextAsset>("title/readme");
    ASSERT_TRUE(FramesUntil([&] { return readme->isDone(); }));
    ASSERT_TRUE(readme->asset()) << readme->error();
    EXPECT_EQ(readme->asset()->text(), "bundle texts");

    // Opens the gate between the tables and the login.
    title->isLogoFinished(true);
    ASSERT_TRUE(FramesUntil([&] { return Ended(title); }));
    EXPECT_EQ(states, (std::vector<P>{P::UPDATE_BUNDLE, P::LOAD_TABLE, P::REQ_PLATFORM_LOGIN, P::FINISHED,
                                      P::START_LOGIN_PROGRESS}));
    // FINISHED is followed at once by START_LOGIN_PROGRESS, in which the login progress runs.
    EXPECT_EQ(title->calls, (std::vector<std::string>{"build@0", "table@11", "login@1", "progress@14"}));
    EXPECT_EQ(SceneTitleBase::currentInitProgress(), P::START_LOGIN_PROGRESS);
}

TEST_F(TitleStartUpTest, WaitingLogoCountsAsFinishedAndErrorsOfTheOwnStepsEndTheSequence) {
    UseSettings(true);
    BuildBundles(StreamingDir(), "{}", {});
    Reachability(Tamri::NetworkReachability::ReachableViaLocalAreaNetwork);
    struct Case {
        P table, login, last;
        std::vector<std::string> calls;
    };
    // Each row gives the results of the two steps, the state the title must rest in and the steps
    // that ran: a table error leaves out the login, a login error leaves out the progress.
    const Case cases[] = {
        {P::LOAD_TABLE_ERROR, P::NONE, P::LOAD_TABLE_ERROR, {"build@0", "table@11"}},
        {P::NONE, P::PLATFORM_ERROR, P::PLATFORM_ERROR, {"build@0", "table@11", "login@1"}},
        {P::NONE, P::SERVER_INSPECTION_ERROR, P::SERVER_INSPECTION_ERROR, {"build@0", "table@11", "login@1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.last));
        // The three titles share one fixture, so the states of the title before have to go.
        states.clear();
        RecordingTitle* title = MakeTitle(true);
        // Setting the results after activation is still in time: the steps read them only after a
        // yield, and no frame has run yet.
        title->tableResult = c.table;
        title->loginResult = c.login;
        Frame(60);
        EXPECT_EQ(title->initProgress(), c.last);
        EXPECT_EQ(title->calls, c.calls);
        EXPECT_EQ(states.back(), c.last);
        // Destruction is completed by a frame, so the one below keeps this title from overlapping
        // the next.
        engine::Destroy(&title->gameObject());
        Frame();
    }
}

TEST_F(TitleStartUpTest, ABrokenAssetInfoTableEndsTheSequenceBeforeTheTables) {
    UseSettings(true);
    BuildBundles(StreamingDir(), "{ not json", {});
    Reachability(Tamri::NetworkReachability::ReachableViaLocalAreaNetwork);
    RecordingTitle* title = MakeTitle(true);
    ASSERT_TRUE(FramesUntil([&] { return Ended(title); }));
    // Ten frames past the error show that neither another state nor the table step follows it.
    Frame(10);
    EXPECT_EQ(states, (std::vector<P>{P::UPDATE_BUNDLE, P::ASSET_INFO_ERROR}));
    EXPECT_EQ(title->calls, (std::vector<std::string>{"build@0"}));
}

// Off a local network the bundle step asks before the download, once the logo has finished, and
// goes on when the title screen gives consent.
TEST_F(TitleStartUpTest, ADownloadOffALocalNetworkWaitsForConsentAfterTheLogo) {
    // The server comes first because its port is part of the address the settings need.
    const std::string base = StartServer();
    UseSettings(false, base);
    // The bundle is marked for preload, which gives the step something to download before it can
    // go on.
    BuildBundles(served + "/Standalones", "{}", {Bundle("cards", true)});
    Reachability(Tamri::NetworkReachability::ReachableViaCarrierDataNetwork);
    RecordingTitle* title = MakeTitle(false);

    // An error ends the wait as well, so a failed bundle step shows in the checks below instead of
    // using up the wait.
    ASSERT_TRUE(FramesUntil([] { return BundleManager::isReadyPredownload() || BundleManager::isError(); }))
        << BundleManager::error();
    // The download is ready by now, so only the unfinished logo can be holding back the question.
    Frame(30);
    EXPECT_EQ(states, (std::vector<P>{P::UPDATE_BUNDLE})) << "no question before the logo has finished";
    title->isLogoFinished(true);
    Frame(2);
    EXPECT_EQ(states, (std::vector<P>{P::UPDATE_BUNDLE, P::ASK_DOWNLOAD}));
    Frame(30);
    EXPECT_EQ(title->initProgress(), P::ASK_DOWNLOAD) << "nothing is downloaded without consent";
    EXPECT_FALSE(BundleManager::isInitialized());

    // Static, as the title screen calls it without a title at hand; the waiting step picks the
    // consent up in a later frame.
    SceneTitleBase::StartPredownload(); // the player said yes
    ASSERT_TRUE(FramesUntil([&] { return Ended(title); }));
    // UPDATE_BUNDLE appears twice: before the question, and again when the step resumes to do the
    // download.
    EXPECT_EQ(states, (std::vector<P>{P::UPDATE_BUNDLE, P::ASK_DOWNLOAD, P::UPDATE_BUNDLE, P::LOAD_TABLE,
                                      P::REQ_PLATFORM_LOGIN, P::FINISHED, P::START_LOGIN_PROGRESS}));
    EXPECT_TRUE(BundleManager::isInitialized()) << BundleManager::error();
    EXPECT_TRUE(AssetManager::isInitialized()) << AssetManager::error();
}

} // namespace
