// The cloud manager: where the values come from at start, the result codes of every operation,
// the order of loads, events and callbacks, quit, scene reloads, two devices sharing one cloud
// folder, the guest property and the dialog flows on the framework popups.
#include "tests/data/CloudFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Scene.h"
#include "platform/Crypto.h"

using namespace Tamri;

namespace {

TEST_F(CloudManagerTest, WithAutomaticLoadOffTheLocalStoreLoadsAtStart) {
    Start("A", false);
    EXPECT_TRUE(CloudManager::isDataLoaded());
    EXPECT_EQ(log, (std::vector<std::string>{"loaded"}));
    EXPECT_FALSE(CloudManager::isSignedIn()) << "before any sign-in";
    Frames(5);
    EXPECT_TRUE(CloudManager::isSignedIn());
    EXPECT_EQ(Count("loaded"), 1);
}

TEST_F(CloudManagerTest, AFreshDeviceFallsBackToTheLocalStoreWhenTheAutomaticLoadFails) {
    const char* cases[] = {"GAMES_SERVICE_FAIL_SIGNIN", "GAMES_SERVICE_FAIL_LOAD", ""};
    for (const char* fail : cases) {
        SCOPED_TRACE(*fail ? fail : "no snapshot yet");
        Start(std::string("fresh-") + fail, true, [&] {
            if (*fail) platform::Settings::Set(fail, true);
        });
        EXPECT_FALSE(CloudManager::isDataLoaded()) << "waits for the automatic load";
        Frames(5);
        EXPECT_TRUE(CloudManager::isDataLoaded());
        EXPECT_EQ(Count("loaded"), 1);
        EXPECT_EQ(values->money.value(), 0);
        EXPECT_EQ(CloudManager::SaveLocal(), RESULT_CODE::SUCCESS);
    }
}

TEST_F(CloudManagerTest, AFreshDeviceLoadsTheSnapshotAndWritesItLocally) {
    Start("A");
    Frames(5);
    PlayAndBackUp(5, 900);

    Start("B");
    Frames(5);
    EXPECT_EQ(Count("loaded"), 1);
    EXPECT_EQ(values->level.value(), 5);
    EXPECT_EQ(values->money.value(), 900);
    EXPECT_EQ(EncryptPrefs::GetLong("CLOUD_PLAYER_MONEY", -1), 900);
    EXPECT_EQ(EncryptPrefs::GetInt("CLOUD_LEVEL", -1), 5);
}

TEST_F(CloudManagerTest, LocalValuesMergeWithTheSnapshotAtStartAndARestoreStillReplacesThem) {
    Start("A");
    Frames(5);
    PlayAndBackUp(5, 900);
    Start("B");
    Frames(5);
    PlayAndBackUp(6, 1200); // B's later backup

    // A starts again: its untouched local money is older than B's backup, which wins; the values
    // count as loaded once the automatic load has merged them.
    Start("A");
    EXPECT_FALSE(CloudManager::isDataLoaded()) << "waits for the automatic load";
    Frames(5);
    EXPECT_EQ(values->money.value(), 1200);
    EXPECT_EQ(values->level.value(), 6);
    // A plays on without a backup: its local money is now newer than the snapshot.
    values->money.SetValue(300);
    Start("A");
    Frames(10);
    EXPECT_EQ(values->money.value(), 300) << "the later local write wins the merge";
    EXPECT_EQ(values->level.value(), 6);
    EXPECT_EQ(Count("loaded"), 1);

    // An explicit restore: values pulled, written locally, the load event, then the callback.
    log.clear();
    auto cb = Recorder("restore");
    CloudManager::LoadCloud(cb);
    EXPECT_TRUE(log.empty());
    Frames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"loaded", "restore:0"}));
    EXPECT_EQ(values->money.value(), 1200);
    EXPECT_EQ(values->level.value(), 6);
    EXPECT_EQ(EncryptPrefs::GetLong("CLOUD_PLAYER_MONEY", -1), 1200);
}

// A profile made while signed out was never reconciled with the snapshot: at the next signed-in
// start the snapshot's entries win by their rules (highest level, and every latest-rule value,
// however late the fallback wrote), and a backup from there on keeps them.
TEST_F(CloudManagerTest, AProfileMadeWhileSignedOutNeverOverwritesTheSnapshot) {
    Start("A");
    Frames(5);
    PlayAndBackUp(5, 99999);

    Start("B", true, [] { platform::Settings::Set("GAMES_SERVICE_FAIL_SIGNIN", true); });
    Frames(5);
    ASSERT_TRUE(CloudManager::isDataLoaded());
    values->level.SetValue(1);
    values->money.SetValue(10000);
    values->bets.SetValue(std::make_shared<Bools>(Bools{true}));

    Start("B");
    Frames(5);
    EXPECT_EQ(values->level.value(), 5);
    EXPECT_EQ(values->money.value(), 99999);
    EXPECT_EQ(values->bets.value(), nullptr) << "the snapshot's entry (A's empty history) wins over the fallback's";
    EXPECT_TRUE(CloudValue::isReconciled());
    values->level.SetValue(6);
    PlayAndBackUp(6, 100500);

    Start("C");
    Frames(5);
    EXPECT_EQ(values->level.value(), 6);
    EXPECT_EQ(values->money.value(), 100500);
}

TEST_F(CloudManagerTest, HighestAndLatestRulesAcrossTwoDevices) {
    Start("A");
    Frames(5);
    PlayAndBackUp(8, 100);
    Start("B");
    Frames(5);
    values->level.SetValue(3); // lower level, later money
    values->money.SetValue(700);
    RESULT_CODE code = RESULT_CODE::ERROR_UNKNOWN;
    CloudManager::SaveCloud(EventEx::On<RESULT_CODE>([&](RESULT_CODE c) { code = c; }));
    Frames(3);
    ASSERT_EQ(code, RESULT_CODE::SUCCESS);

    Start("C"); // a third, fresh device sees the merged snapshot
    Frames(5);
    EXPECT_EQ(values->level.value(), 8) << "highest wins";
    EXPECT_EQ(values->money.value(), 700) << "latest wins";
}

TEST_F(CloudManagerTest, ResultCodesOfEveryOperation) {
    // Not loaded and signed out (the automatic sign-in has not answered yet): 4, the first check.
    Start("A", true, [] { platform::Settings::Set("GAMES_SERVICE_FAIL_SIGNIN", true); });
    ASSERT_FALSE(CloudManager::isSignedIn());
    ASSERT_FALSE(CloudManager::isDataLoaded());
    CloudManager::SaveCloud(Recorder("save"));
    EXPECT_EQ(log, (std::vector<std::string>{"save:4"}));
    platform::Settings::Set("GAMES_SERVICE_FAIL_SIGNIN", false);

    // Not loaded yet (the automatic load is pending): 4, even when signed in.
    Start("A", true, [] { platform::Settings::Set("GAMES_SERVICE_FAIL_LOAD", true); });
    Frames(1);
    ASSERT_TRUE(CloudManager::isSignedIn());
    ASSERT_FALSE(CloudManager::isDataLoaded());
    CloudManager::SaveCloud(Recorder("save"));
    EXPECT_EQ(CloudManager::SaveLocal(), RESULT_CODE::ERROR_DATA_NOT_LOADED);
    EXPECT_EQ(log, (std::vector<std::string>{"save:4"})) << "answered at once";
    Frames(3);
    ASSERT_TRUE(CloudManager::isDataLoaded());

    // Signed out: 2 at once for save and load, even with the data loaded.
    platform::GamesService::Instance().SignOut();
    log.clear();
    CloudManager::SaveCloud(Recorder("save"));
    CloudManager::LoadCloud(Recorder("load"));
    EXPECT_EQ(log, (std::vector<std::string>{"save:2", "load:2"}));

    // Failures: 1 without a network status instance, 3 with one that reads not reachable, 1 with
    // one that reads reachable.
    struct Case {
        bool instance;
        NetworkReachability reach;
        int code;
    };
    const Case cases[] = {
        {false, NetworkReachability::NotReachable, 1},
        {true, NetworkReachability::NotReachable, 3},
        {true, NetworkReachability::ReachableViaLocalAreaNetwork, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "instance " << c.instance << " reach " << static_cast<int>(c.reach));
        platform::Network::SetOverride(c.reach);
        NetworkStatus::UpdateNetworkStatus();
        engine::GameObject* go = nullptr;
        if (c.instance) go = engine::GameObject::Create("NetworkStatus");
        if (go) go->AddComponent<NetworkStatus>();
        ASSERT_EQ(NetworkStatus::IsInstantiated(), c.instance);

        platform::Settings::Set("GAMES_SERVICE_FAIL_SIGNIN", true);
        platform::Settings::Set("GAMES_SERVICE_FAIL_SAVE", true);
        platform::Settings::Set("GAMES_SERVICE_FAIL_LOAD", true);
        log.clear();
        CloudManager::SignInCloud(Recorder("signin"));
        Frames(2);
        platform::Settings::Set("GAMES_SERVICE_FAIL_SIGNIN", false);
        CloudManager::SignInCloud(Recorder("signin-ok"));
        Frames(2);
        ASSERT_TRUE(CloudManager::isSignedIn());
        CloudManager::SaveCloud(Recorder("save"));
        CloudManager::LoadCloud(Recorder("load"));
        Frames(2);
        const std::string n = std::to_string(c.code);
        EXPECT_EQ(log, (std::vector<std::string>{"signin:" + n, "signin-ok:0", "save:" + n, "load:" + n}));
        platform::Settings::Set("GAMES_SERVICE_FAIL_SAVE", false);
        platform::Settings::Set("GAMES_SERVICE_FAIL_LOAD", false);
        platform::GamesService::Instance().SignOut();
        if (go) {
            engine::Destroy(go);
            Frames(1);
            NetworkStatus::ResetStatics();
        }
    }
}

TEST_F(CloudManagerTest, SaveOrderAndOneCallbackPerQueue) {
    Start("A");
    Frames(5);
    ASSERT_TRUE(CloudManager::isDataLoaded());
    log.clear();
    values->bets.value(std::make_shared<Bools>(Bools{true})); // changed in place, not yet saved
    auto pref = values->bets.cloudPreference();
    const auto cb = Recorder("save");
    CloudManager::SaveCloud(cb);
    EXPECT_EQ(pref->value(), CloudData<Bools>::ToCloudString(values->bets.value())) << "committed before the save";
    EXPECT_TRUE(EncryptPrefs::HasKey("CLOUD_SUPER_BET")) << "written locally at once";
    CloudManager::SaveCloud(cb); // the same callback, queued once
    platform::Settings::Set("GAMES_SERVICE_FAIL_SAVE", true);
    CloudManager::SaveCloud(Recorder("third")); // fails, completes after the first two
    EXPECT_TRUE(log.empty());
    Frames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"save:0", "third:0"}))
        << "every queued callback is served by the first completion";
}

TEST_F(CloudManagerTest, QuitWritesTheLoadedValuesOnly) {
    // Before any load: the quit step writes nothing.
    Start("A");
    values->bets.value(std::make_shared<Bools>(Bools{true, true}));
    engine::Engine::Quit();
    Frames(1);
    EXPECT_FALSE(EncryptPrefs::HasKey("CLOUD_SUPER_BET"));

    Start("A");
    Frames(5);
    ASSERT_TRUE(CloudManager::isDataLoaded());
    values->bets.value(std::make_shared<Bools>(Bools{false, true}));
    engine::Engine::Quit();
    Frames(1);
    Start("A");
    ASSERT_TRUE(values->bets.value());
    EXPECT_EQ(*values->bets.value(), (Bools{false, true}));
}

TEST_F(CloudManagerTest, FirstRunMoneySetOnTheObserverSurvivesACrash) {
    Start("A");
    Frames(5);
    ASSERT_TRUE(CloudManager::isDataLoaded());
    values->money.observer().Value(10000); // the flow manager's first-run set-up
    values->level.observer().Value(1);
    engine::PlayerPrefs::Save(); // the store's own flush at the frame end
    // Killed here: no quit step. The next start reads what the store file holds.
    values.reset();
    ResetRun();
    UseDevice("A");
    values = std::make_unique<GameValues>();
    engine::GameObject::Create("CloudManager")->AddComponent<CloudManager>();
    Frames(1);
    EXPECT_EQ(values->money.value(), 10000);
    EXPECT_EQ(values->level.value(), 1);
}

// Local copies that do not decipher, of an int, a long and a date: at the start each waits,
// uncommitted, for the automatic load and takes the backup's value there, in one line with the
// store set aside; the copies that read keep theirs. When the load fails the defaults stand and
// count as older than the backup: a backup made then keeps the backup's values, and the next load
// gives them back.
TEST_F(CloudManagerTest, ADamagedLocalCopyTakesTheBackupsValueOrItsDefaultUntilOneLoads) {
    std::unique_ptr<CloudValueDateTime> date;
    const auto makeDate = [&] {
        date = std::make_unique<CloudValueDateTime>("CLOUD_DATE", PersistenceType::Latest, engine::DateTime(1),
                                                    engine::DateTime(1));
    };
    const engine::DateTime backedUpDate(2030, 1, 2);
    Start("A", true, makeDate);
    Frames(5);
    date->SetValue(backedUpDate);
    values->bets.value(std::make_shared<Bools>(Bools{true}));
    PlayAndBackUp(5, 900);
    values->level.SetValue(6); // played on after the backup
    values->money.SetValue(950);
    date->SetValue(engine::DateTime(2031, 1, 1));
    std::vector<std::string> lines;
    engine::Engine::SetErrorSink([&](const std::string& line) { lines.push_back(line); });
    const auto aside = [&] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(m_root + "/dataA"))
            if (e.path().filename().string().rfind("prefs.json.bad-", 0) == 0) ++n;
        return n;
    };

    DamageEntry("CLOUD_LEVEL", "!I");
    DamageEntry("CLOUD_DATE", "!L");
    date.reset();
    Start("A", true, makeDate);
    Frames(5);
    ASSERT_TRUE(CloudManager::isDataLoaded());
    EXPECT_EQ(values->level.value(), 5);
    EXPECT_EQ(date->value().Ticks(), backedUpDate.Ticks());
    EXPECT_EQ(values->money.value(), 950) << "a copy that reads keeps its value";
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("held 2 entries that could not be read"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("CLOUD_DATE took the cloud snapshot's value, CLOUD_LEVEL took the cloud snapshot's value"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("set aside as " + m_root + "/dataA/prefs.json.bad-"), std::string::npos) << lines[0];
    EXPECT_EQ(aside(), 1);

    // The load fails: the defaults stand, and a backup made then does not put them over the
    // backup's values.
    lines.clear();
    DamageEntry("CLOUD_PLAYER_MONEY", "!L");
    DamageEntry("CLOUD_DATE", "!L");
    date.reset();
    Start("A", true, [&] {
        makeDate();
        platform::Settings::Set("GAMES_SERVICE_FAIL_LOAD", true);
    });
    Frames(5);
    ASSERT_TRUE(CloudManager::isDataLoaded());
    EXPECT_EQ(values->money.value(), 0);
    EXPECT_EQ(date->value().Ticks(), 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("CLOUD_PLAYER_MONEY took its default (the cloud snapshot could not be loaded)"),
              std::string::npos)
        << lines.back();
    RESULT_CODE code = RESULT_CODE::ERROR_UNKNOWN;
    CloudManager::SaveCloud(EventEx::On<RESULT_CODE>([&](RESULT_CODE c) { code = c; }));
    Frames(3);
    ASSERT_EQ(code, RESULT_CODE::SUCCESS);
    platform::Settings::Set("GAMES_SERVICE_FAIL_LOAD", false);
    engine::Engine::Quit();
    Frames(1);
    date.reset();
    Start("A", true, makeDate);
    Frames(5);
    EXPECT_EQ(values->money.value(), 900);
    EXPECT_EQ(date->value().Ticks(), backedUpDate.Ticks());
    EXPECT_EQ(values->level.value(), 5);
    engine::Engine::SetErrorSink(nullptr);
    date.reset();
}

// A damaged copy takes the snapshot's value only where the snapshot holds one: a value the backup
// lacks (made after it) keeps its default, and the line says so and why.
TEST_F(CloudManagerTest, ADamagedCopyTheSnapshotLacksKeepsItsDefaultAndTheLineSaysWhy) {
    std::unique_ptr<CloudObEncInt> extra;
    Start("A");
    Frames(5);
    PlayAndBackUp(5, 900);
    const auto makeExtra = [&] {
        extra = std::make_unique<CloudObEncInt>("CLOUD_EXTRA", PersistenceType::Latest, 0, 0);
    };
    Start("A", true, makeExtra);
    Frames(5);
    extra->SetValue(9); // stored here only
    DamageEntry("CLOUD_LEVEL", "!I");
    DamageEntry("CLOUD_EXTRA", "!I");
    std::vector<std::string> lines;
    engine::Engine::SetErrorSink([&](const std::string& line) { lines.push_back(line); });
    extra.reset();
    Start("A", true, makeExtra);
    Frames(5);
    ASSERT_TRUE(CloudManager::isDataLoaded());
    EXPECT_EQ(values->level.value(), 5);
    EXPECT_EQ(extra->value(), 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("held 2 entries that could not be read"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("CLOUD_EXTRA took its default (the cloud snapshot holds none), CLOUD_LEVEL took the "
                            "cloud snapshot's value"),
              std::string::npos)
        << lines[0];
    engine::Engine::SetErrorSink(nullptr);
    extra.reset();
}

// A file in the folder of the stores kept for other players that is not a store (a cloud snapshot
// kept there under the same name) is neither set aside nor written over when the store changes
// hands: the store that could not be kept there is set aside whole instead, with a line.
TEST_F(CloudManagerTest, AFileOfAnotherKindUnderAKeptStoresNameIsLeftAsItIs) {
    Start("A");
    Frames(5);
    const std::string player = platform::GamesService::Instance().playerId();
    const std::string other = "0123456789abcdef";
    ASSERT_NE(player, other);
    EncryptPrefs::SetString(CloudManager::kStoreOwnerKey, other); // the store is another player's
    const std::string players = m_root + "/dataA/players";
    std::filesystem::create_directories(players);
    const std::string notAStore = R"({"format": 2, "sealed": "a snapshot kept here"})";
    for (const std::string& id : {player, other}) std::ofstream(players + "/" + id + ".json") << notAStore;
    std::vector<std::string> lines;
    engine::Engine::SetErrorSink([&](const std::string& line) { lines.push_back(line); });
    Start("A");
    Frames(5);
    ASSERT_TRUE(CloudManager::isDataLoaded());
    for (const std::string& id : {player, other})
        EXPECT_EQ(platform::Files::ReadAll(players + "/" + id + ".json").value(), notAStore) << id;
    for (const auto& e : std::filesystem::directory_iterator(players))
        EXPECT_EQ(e.path().filename().string().find(".bad-"), std::string::npos) << e.path();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("belongs to another player (" + other + "), not to " + player +
                            "; it could not be kept for that player (" + players + "/" + other +
                            ".json holds a file that is not a store, which is left as it is) and was set aside as " +
                            m_root + "/dataA/prefs.json.bad-"),
              std::string::npos)
        << lines[0];
    engine::Engine::SetErrorSink(nullptr);
}

TEST_F(CloudManagerTest, ASceneReloadDoesNotSubscribeTwice) {
    platform::GamesService::Instance();
    engine::SceneManager::Register("Play",
                                   [] { engine::GameObject::Create("CloudManager")->AddComponent<CloudManager>(); });
    values = std::make_unique<GameValues>();
    engine::SceneManager::LoadScene("Play");
    Frames(6);
    ASSERT_TRUE(CloudManager::isDataLoaded());
    ASSERT_TRUE(CloudManager::isSignedIn());
    values->money.SetValue(50);
    CloudManager::SaveCloud();
    Frames(3);

    engine::SceneManager::ReloadActiveScene();
    Frames(6);
    log.clear();
    int calls = 0;
    CloudManager::LoadCloud(EventEx::On<RESULT_CODE>([&](RESULT_CODE) { ++calls; }));
    Frames(3);
    EXPECT_EQ(Count("loaded"), 1) << "one pull per completed load";
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(platform::GamesService::Instance().onCloudLoadComplete.size(), 1u);
}

// Nothing in the game reloads through the cloud layer; its reload forgets the loaded data at once
// and builds the scene again, whose start loads them anew.
TEST_F(CloudManagerTest, ReloadSceneForgetsTheLoadedDataAndBuildsTheSceneAgain) {
    platform::GamesService::Instance();
    engine::SceneManager::Register("Play", [] {
        engine::GameObject::Create("CloudManager")->AddComponent<CloudManager>();
        engine::GameObject::Create("Marker");
    });
    values = std::make_unique<GameValues>();
    engine::SceneManager::LoadScene("Play");
    Frames(6);
    ASSERT_TRUE(CloudManager::isDataLoaded());
    const engine::Ref<engine::GameObject> marker(engine::GameObject::Find("Marker"));
    ASSERT_TRUE(marker);
    CloudManager::ReloadScene();
    EXPECT_FALSE(CloudManager::isDataLoaded());
    Frames(6);
    EXPECT_FALSE(marker) << "the old scene's objects are gone";
    EXPECT_NE(engine::GameObject::Find("Marker"), nullptr);
    EXPECT_TRUE(CloudManager::isDataLoaded());
}

} // namespace
