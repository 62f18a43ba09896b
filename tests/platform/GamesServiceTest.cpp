// The games service: delivery on later frames, sign-in, snapshot merge rules between two devices
// sharing one cloud folder, injected failures, unreadable files and leaderboards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/DiskFull.h"
#include "tests/ReadOnlyFolder.h"

#include "engine/Engine.h"
#include "engine/ErrorLog.h"
#include "engine/PlayerPrefs.h"
#include "engine/Time.h"
#include "platform/Crypto.h"
#include "platform/Files.h"
#include "platform/GamesService.h"
#include "platform/Settings.h"

namespace fs = std::filesystem;
using platform::GamesService;
using platform::PersistenceRule;

namespace {

class GamesServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Reset();
        GamesService::Reset();
        platform::Settings::Reset();
        char tmpl[] = "/tmp/pelmora-gs-XXXXXX";
        root = mkdtemp(tmpl);
        platform::Files::SetDataDir(root + "/dataA");
        cloud = root + "/cloud";
        GamesService::SetSnapshotKey(Key());
    }
    static std::vector<uint8_t> Key() { return std::vector<uint8_t>(32, 7); }
    // Another writer with the key (another device, a tool) changes the sealed snapshot.
    static void EditSealed(const std::string& path, const std::function<void(nlohmann::json&)>& change) {
        const nlohmann::json outer = nlohmann::json::parse(platform::Files::ReadAll(path).value());
        nlohmann::json inner =
            nlohmann::json::parse(platform::crypto::Open(Key(), outer["sealed"].get<std::string>()).value());
        change(inner);
        std::ofstream(path, std::ios::trunc)
            << nlohmann::json{{"format", 2}, {"sealed", platform::crypto::Seal(Key(), inner.dump())}}.dump();
    }
    void TearDown() override {
        GamesService::SetSnapshotKey({});
        GamesService::Reset();
        engine::Engine::Reset();
        engine::Engine::SetErrorSink(nullptr);
        engine::PlayerPrefs::Reset();
        engine::ErrorLog::Reset();
        engine::Time::SetFixedClock(false);
        platform::Settings::Reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Tick(1.0 / 60);
    }
    // A device of its own, pumped by hand (Flush) so two can live side by side.
    std::unique_ptr<GamesService> Device() {
        auto d = std::make_unique<GamesService>(GamesService::Options{cloud});
        d->SignIn(false, {});
        d->Flush();
        return d;
    }
    static bool Save(GamesService& d) {
        bool result = false;
        int id = d.onCloudSaveComplete.Add([&](bool ok) { result = ok; });
        d.SaveSnapshot();
        d.Flush();
        d.onCloudSaveComplete.Remove(id);
        return result;
    }
    static bool Load(GamesService& d) {
        bool result = false;
        int id = d.onCloudLoadComplete.Add([&](bool ok) { result = ok; });
        d.LoadSnapshot();
        d.Flush();
        d.onCloudLoadComplete.Remove(id);
        return result;
    }
    std::string root;
    std::string cloud;
};

TEST_F(GamesServiceTest, StartUpEventsArriveOnLaterFramesInOrder) {
    GamesService& gs = GamesService::Instance();
    auto level = gs.CreateInt("CLOUD_LEVEL", PersistenceRule::Highest, 0, 0);
    std::vector<std::string> log;
    gs.onInitializeComplete.Add([&] { log.push_back("init"); });
    gs.onSignedInChanged.Add([&](bool on) { log.push_back(on ? "signed-in" : "signed-out"); });
    gs.onSignInFailed.Add([&] { log.push_back("sign-in-failed"); });
    gs.onCloudLoadComplete.Add([&](bool ok) { log.push_back(ok ? "load-ok" : "load-failed"); });

    gs.Initialize(true, true, true);
    EXPECT_TRUE(log.empty()) << "nothing may arrive inside the call";
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"init", "signed-in"}));
    EXPECT_TRUE(gs.isSignedIn());
    EXPECT_FALSE(gs.playerId().empty());
    Frames(1);
    // No snapshot has ever been saved: the automatic load fails.
    EXPECT_EQ(log, (std::vector<std::string>{"init", "signed-in", "load-failed"}));
    EXPECT_EQ(gs.pendingCount(), 0u);

    // A save, then a load by another instance of the same cloud folder.
    level->value(7);
    bool saved = false;
    gs.onCloudSaveComplete.Add([&](bool ok) { saved = ok; });
    gs.SaveSnapshot();
    EXPECT_FALSE(saved);
    Frames(1);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(fs::exists(root + "/dataA/cloud/snapshot.json"));
}

TEST_F(GamesServiceTest, SignInCallbackFollowsTheStateEventAndCanChainALoad) {
    GamesService& gs = GamesService::Instance();
    std::vector<std::string> log;
    gs.onSignedInChanged.Add([&](bool on) { log.push_back(on ? "changed-true" : "changed-false"); });
    gs.onCloudLoadComplete.Add([&](bool ok) { log.push_back(ok ? "load-ok" : "load-failed"); });
    gs.SignIn(true, [&](bool ok) { log.push_back(ok ? "done-true" : "done-false"); });
    Frames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"changed-true", "done-true", "load-failed"}));

    log.clear();
    gs.SignIn(false, [&](bool ok) { log.push_back(ok ? "done-true" : "done-false"); });
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"done-true"})) << "no change event when already signed in";

    log.clear();
    gs.SignOut();
    EXPECT_FALSE(gs.isSignedIn());
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"changed-false"}));
}

struct FailureCase {
    const char* setting;
    const char* what;
};

TEST_F(GamesServiceTest, InjectedFailuresAndSignedOutOperationsFail) {
    const FailureCase cases[] = {
        {"GAMES_SERVICE_FAIL_SIGNIN", "signin"},
        {"GAMES_SERVICE_FAIL_SAVE", "save"},
        {"GAMES_SERVICE_FAIL_LOAD", "load"},
        {"GAMES_SERVICE_FAIL_SCORE", "score"},
        {"", "signed-out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GamesService d(GamesService::Options{cloud + "-" + c.what});
        auto pref = d.CreateLong("MONEY", PersistenceRule::Latest, 0, 0);
        pref->value(100);
        if (std::string(c.what) != "signed-out") {
            d.SignIn(false, {});
            d.Flush();
            ASSERT_TRUE(d.isSignedIn());
            ASSERT_TRUE(Save(d)) << "a save before the failure is switched on";
            platform::Settings::Set(c.setting, true);
        }
        bool signInResult = true, failedRaised = false;
        d.onSignInFailed.Add([&] { failedRaised = true; });
        if (std::string(c.what) == "signin") {
            d.SignOut();
            d.SignIn(false, [&](bool ok) { signInResult = ok; });
            d.Flush();
            EXPECT_FALSE(signInResult);
            EXPECT_TRUE(failedRaised);
            EXPECT_FALSE(d.isSignedIn());
        } else if (std::string(c.what) == "save") {
            pref->value(200);
            EXPECT_FALSE(Save(d));
        } else if (std::string(c.what) == "load") {
            EXPECT_FALSE(Load(d));
        } else if (std::string(c.what) == "score") {
            bool ok = true;
            d.SubmitScore("TOP_LEVEL", 5, [&](bool r) { ok = r; });
            d.Flush();
            EXPECT_FALSE(ok);
        } else {
            EXPECT_FALSE(Save(d));
            EXPECT_FALSE(Load(d));
            bool ok = true;
            d.SubmitScore("TOP_LEVEL", 5, [&](bool r) { ok = r; });
            d.Flush();
            EXPECT_FALSE(ok);
        }
        platform::Settings::Reset();
    }
}

TEST_F(GamesServiceTest, SaveWithoutCloudSaveFails) {
    GamesService d(GamesService::Options{cloud});
    d.Initialize(false, true, false);
    d.Flush();
    ASSERT_TRUE(d.isSignedIn());
    d.CreateInt("K", PersistenceRule::Latest, 0, 0)->value(3);
    EXPECT_FALSE(Save(d));
    EXPECT_FALSE(Load(d));
    EXPECT_FALSE(fs::exists(cloud + "/snapshot.json"));
}

struct RuleCase {
    PersistenceRule rule;
    int a, b; // device A writes and saves a, then device B writes and saves b
    int snapshot; // what a fresh device then loads
    int aAfterLoad; // what A holds after loading
};

TEST_F(GamesServiceTest, ConflictRulesBetweenTwoDevices) {
    const RuleCase cases[] = {
        {PersistenceRule::Latest, 10, 20, 20, 20}, {PersistenceRule::Latest, 20, 10, 10, 10},
        {PersistenceRule::Highest, 10, 5, 10, 10}, {PersistenceRule::Highest, 5, 10, 10, 10},
        {PersistenceRule::Lowest, 10, 5, 5, 5},    {PersistenceRule::Lowest, 5, 10, 5, 5},
        {PersistenceRule::Lowest, -3, 0, -3, -3},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n);
        cloud = root + "/cloud" + std::to_string(n++);
        auto a = Device();
        auto b = Device();
        EXPECT_EQ(a->playerId(), b->playerId()) << "one player on both devices";
        auto pa = a->CreateInt("V", c.rule, 0, 0);
        auto pb = b->CreateInt("V", c.rule, 0, 0);
        pa->value(c.a);
        ASSERT_TRUE(Save(*a));
        pb->value(c.b);
        ASSERT_TRUE(Save(*b));

        auto fresh = Device();
        auto pf = fresh->CreateInt("V", c.rule, 0, 0);
        ASSERT_TRUE(Load(*fresh));
        EXPECT_EQ(pf->value(), c.snapshot);

        ASSERT_TRUE(Load(*a));
        EXPECT_EQ(pa->value(), c.aAfterLoad);
    }
}

TEST_F(GamesServiceTest, LatestWriteWinsOverAnOlderUnsavedWrite) {
    auto a = Device();
    auto b = Device();
    auto pa = a->CreateLong("CLOUD_PLAYER_MONEY", PersistenceRule::Latest, 0, 0);
    auto pb = b->CreateLong("CLOUD_PLAYER_MONEY", PersistenceRule::Latest, 0, 0);
    pb->value(500); // written first, never saved
    pa->value(9000);
    ASSERT_TRUE(Save(*a));
    ASSERT_TRUE(Load(*b));
    EXPECT_EQ(pb->value(), 9000);
    pb->value(700); // a write after the load wins the next save
    ASSERT_TRUE(Save(*b));
    ASSERT_TRUE(Load(*a));
    EXPECT_EQ(pa->value(), 700);
}

TEST_F(GamesServiceTest, LoadReportsChangedKeysAndKeepsUnknownEntries) {
    auto a = Device();
    a->CreateInt("LEVEL", PersistenceRule::Highest, 0, 0)->value(4);
    a->CreateText("NAME", PersistenceRule::Latest, "", "")->value("kim");
    a->CreateBool("FLAG", PersistenceRule::Latest, false, false)->value(false);
    ASSERT_TRUE(Save(*a));

    auto b = Device();
    auto level = b->CreateInt("LEVEL", PersistenceRule::Highest, 0, 0);
    auto name = b->CreateText("NAME", PersistenceRule::Latest, "", "");
    auto flag = b->CreateBool("FLAG", PersistenceRule::Latest, false, false);
    // A key of another kind on this device: the stored entry is ignored, not taken.
    auto other = b->CreateDouble("OTHER", PersistenceRule::Latest, 1.5, 0.0);
    std::vector<std::string> changed;
    std::vector<std::string> order;
    b->onNewCloudValues.Add([&](const std::vector<std::string>& keys) {
        changed = keys;
        order.push_back("new");
    });
    b->onCloudLoadComplete.Add([&](bool) { order.push_back("done"); });
    b->LoadSnapshot();
    b->Flush();
    EXPECT_EQ(order, (std::vector<std::string>{"new", "done"}));
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(changed, (std::vector<std::string>{"LEVEL", "NAME"})) << "FLAG kept its value";
    EXPECT_EQ(level->value(), 4);
    EXPECT_EQ(name->value(), "kim");
    EXPECT_DOUBLE_EQ(other->value(), 1.5);

    // B saves only what it has written; A's entries stay in the snapshot.
    other->value(2.5);
    ASSERT_TRUE(Save(*b));
    auto c = Device();
    auto level2 = c->CreateInt("LEVEL", PersistenceRule::Highest, 0, 0);
    auto other2 = c->CreateDouble("OTHER", PersistenceRule::Latest, 0.0, 0.0);
    ASSERT_TRUE(Load(*c));
    EXPECT_EQ(level2->value(), 4);
    EXPECT_DOUBLE_EQ(other2->value(), 2.5);
}

TEST_F(GamesServiceTest, KindMismatchInTheSnapshotIsIgnored) {
    auto a = Device();
    a->CreateText("K", PersistenceRule::Latest, "", "")->value("text");
    ASSERT_TRUE(Save(*a));
    auto b = Device();
    auto k = b->CreateInt("K", PersistenceRule::Latest, 3, 0);
    ASSERT_TRUE(Load(*b));
    EXPECT_EQ(k->value(), 3);
}

TEST_F(GamesServiceTest, UnreadableSnapshotIsSetAsideAndTheLoadFails) {
    auto a = Device();
    a->CreateInt("K", PersistenceRule::Latest, 0, 0)->value(5);
    ASSERT_TRUE(Save(*a));
    const std::string path = cloud + "/snapshot.json";
    // Unreadable, plain (an older format, or edited by hand), sealed but altered, sealed under
    // another key.
    std::string altered = platform::Files::ReadAll(path).value();
    altered[altered.find("\"sealed\"") + 20] ^= 1;
    const std::vector<std::string> bad = {
        "",
        "{\"format\":1,\"val",
        "[1,2]",
        "\x01\x02garbage",
        R"({"format":1,"values":{"K":{"kind":"int","rule":0,"time":99999999999999,"value":99}}})",
        altered,
        nlohmann::json{{"format", 2},
                       {"sealed", platform::crypto::Seal(std::vector<uint8_t>(32, 8), R"({"values":{}})")}}
            .dump()};
    for (const auto& bytes : bad) {
        { std::ofstream(path, std::ios::binary) << bytes; }
        auto b = Device();
        auto k = b->CreateInt("K", PersistenceRule::Latest, 1, 0);
        EXPECT_FALSE(Load(*b));
        EXPECT_EQ(k->value(), 1);
        EXPECT_FALSE(fs::exists(path)) << "the bad file is moved away";
        // A save after that writes a fresh, readable snapshot.
        k->value(6);
        ASSERT_TRUE(Save(*b));
        auto c = Device();
        auto kc = c->CreateInt("K", PersistenceRule::Latest, 0, 0);
        EXPECT_TRUE(Load(*c));
        EXPECT_EQ(kc->value(), 6);
    }
    int aside = 0;
    for (auto& e : fs::directory_iterator(cloud))
        if (e.path().filename().string().find("snapshot.json.bad") == 0) ++aside;
    EXPECT_EQ(aside, static_cast<int>(bad.size()));
}

// The seal covers the player: a snapshot that names no player is refused with a line and set
// aside; this player's next save starts a snapshot of its own.
TEST_F(GamesServiceTest, ASnapshotThatNamesNoPlayerIsRefusedAndSetAside) {
    auto mine = Device();
    auto level = mine->CreateInt("CLOUD_LEVEL", PersistenceRule::Highest, 7, 0);
    level->value(7);
    ASSERT_TRUE(Save(*mine));
    const std::string path = cloud + "/snapshot.json";
    EditSealed(path, [](nlohmann::json& j) { j.erase("player"); });
    const std::string unnamed = platform::Files::ReadAll(path).value();

    std::vector<std::string> lines;
    engine::Engine::SetErrorSink([&](const std::string& line) { lines.push_back(line); });
    EXPECT_FALSE(Load(*mine));
    EXPECT_TRUE(mine->lastLoadFoundNone());
    EXPECT_EQ(level->value(), 7);
    EXPECT_FALSE(fs::exists(path)) << "set aside";
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("names no player"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("set aside as " + path + ".bad-"), std::string::npos) << lines[0];
    // A save over it: refused as well (never merged into), then a snapshot of this player.
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << unnamed; }
    ASSERT_TRUE(Save(*mine));
    auto again = Device();
    auto seen = again->CreateInt("CLOUD_LEVEL", PersistenceRule::Highest, 0, 0);
    ASSERT_TRUE(Load(*again));
    EXPECT_EQ(seen->value(), 7);
    engine::Engine::SetErrorSink(nullptr);
}

// Another player's snapshot in this cloud folder (another account signed in on it) is that
// player's progress: a load or a save of this player keeps it for them in players/<id>.snapshot.json, with
// one line, and starts this player's own. When they sign in on the folder again it comes back,
// merged with what the folder holds of them by each entry's rule, and this player's is kept in
// turn. While players/ takes no file, the other's snapshot stays where it is and no save of this
// player is written over it.
TEST_F(GamesServiceTest, ASnapshotOfAnotherPlayerIsKeptForThemAndComesBack) {
    const std::string path = cloud + "/snapshot.json";
    const std::string profile = cloud + "/profile.json";
    // Another player (a cloud folder of its own) at level 23, with a money entry.
    const std::string mainCloud = cloud;
    cloud = root + "/other-cloud";
    std::string other, foreign;
    {
        auto d = Device();
        other = d->playerId();
        d->CreateInt("CLOUD_LEVEL", PersistenceRule::Highest, 0, 0)->value(23);
        d->CreateLong("CLOUD_PLAYER_MONEY", PersistenceRule::Latest, 0, 0)->value(2300);
        ASSERT_TRUE(Save(*d));
        foreign = platform::Files::ReadAll(cloud + "/snapshot.json").value();
    }
    cloud = mainCloud;
    auto mine = Device();
    const std::string me = mine->playerId();
    ASSERT_NE(me, other);
    const std::string myProfile = platform::Files::ReadAll(profile).value();
    auto level = mine->CreateInt("CLOUD_LEVEL", PersistenceRule::Highest, 7, 0);
    level->value(7);
    const std::string keptForOther = cloud + "/players/" + other + ".snapshot.json";
    const std::string keptForMe = cloud + "/players/" + me + ".snapshot.json";

    std::vector<std::string> lines;
    engine::Engine::SetErrorSink([&](const std::string& line) { lines.push_back(line); });
    const auto asideFiles = [&] {
        int n = 0;
        for (const auto& e : fs::recursive_directory_iterator(cloud))
            if (e.path().filename().string().find(".bad-") != std::string::npos) ++n;
        return n;
    };

    // players/ takes no file: the other's snapshot stays as it is, nothing is written over it.
    fs::create_directories(cloud + "/players");
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << foreign; }
    {
        testsupport::ReadOnlyFolder readOnly({cloud + "/players"});
        if (readOnly.holds()) {
            EXPECT_FALSE(Load(*mine));
            EXPECT_EQ(level->value(), 7);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("could not be kept for that player as " + keptForOther), std::string::npos)
                << lines[0];
            EXPECT_FALSE(Save(*mine));
            EXPECT_EQ(platform::Files::ReadAll(path).value(), foreign);
            EXPECT_FALSE(fs::exists(keptForOther));
            lines.clear();
        }
    }

    // A save of this player over it: kept for its player first, then this player's own.
    ASSERT_TRUE(Save(*mine));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("belongs to another player (" + other + "), not to " + me +
                            "; it was kept for that player as " + keptForOther),
              std::string::npos)
        << lines[0];
    EXPECT_TRUE(fs::exists(keptForOther));
    EXPECT_EQ(asideFiles(), 0) << "kept, not set aside as damaged";
    // A load finds it the same way.
    lines.clear();
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << foreign; }
    EXPECT_FALSE(Load(*mine));
    EXPECT_TRUE(mine->lastLoadFoundNone());
    EXPECT_EQ(level->value(), 7);
    EXPECT_FALSE(fs::exists(path));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("kept for that player as " + keptForOther), std::string::npos) << lines[0];
    ASSERT_TRUE(Save(*mine));

    // Another copy of the other player's snapshot met later (written later: a lower level and
    // other money) is merged with the one kept for them by each entry's rule.
    const std::string mineSaved = platform::Files::ReadAll(path).value();
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << foreign; }
    EditSealed(path, [](nlohmann::json& j) {
        for (const char* key : {"CLOUD_LEVEL", "CLOUD_PLAYER_MONEY"})
            j["values"][key]["time"] = j["values"][key]["time"].get<int64_t>() + 1;
        j["values"]["CLOUD_LEVEL"]["value"] = 20;
        j["values"]["CLOUD_PLAYER_MONEY"]["value"] = 2500;
    });
    EXPECT_FALSE(Load(*mine));
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << mineSaved; }

    // The other player signs in on this folder again: theirs comes back, this player's is kept.
    lines.clear();
    std::ofstream(profile, std::ios::trunc) << nlohmann::json{{"playerId", other}, {"playerName", "B"}}.dump();
    {
        auto theirs = Device();
        ASSERT_EQ(theirs->playerId(), other);
        auto theirLevel = theirs->CreateInt("CLOUD_LEVEL", PersistenceRule::Highest, 0, 0);
        auto theirMoney = theirs->CreateLong("CLOUD_PLAYER_MONEY", PersistenceRule::Latest, 0, 0);
        ASSERT_TRUE(Load(*theirs));
        EXPECT_EQ(theirLevel->value(), 23);
        EXPECT_EQ(theirMoney->value(), 2500);
        EXPECT_FALSE(fs::exists(keptForOther)) << "it came back";
        EXPECT_TRUE(fs::exists(keptForMe));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[0].find("kept for that player as " + keptForMe), std::string::npos) << lines[0];
        EXPECT_NE(lines[1].find("kept for this player (" + other + ") as " + keptForOther + " came back as " + path),
                  std::string::npos)
            << lines[1];
    }
    // And this player's comes back to them in turn.
    std::ofstream(profile, std::ios::trunc) << myProfile;
    auto back = Device();
    ASSERT_EQ(back->playerId(), me);
    auto seen = back->CreateInt("CLOUD_LEVEL", PersistenceRule::Highest, 0, 0);
    ASSERT_TRUE(Load(*back));
    EXPECT_EQ(seen->value(), 7);
    EXPECT_FALSE(fs::exists(keptForMe));
    EXPECT_TRUE(fs::exists(keptForOther));
    EXPECT_EQ(asideFiles(), 0);

    // A kept snapshot that no longer opens is set aside as a damaged one is, with one line.
    std::string kept = platform::Files::ReadAll(keptForOther).value();
    kept[kept.size() / 2] = kept[kept.size() / 2] == 'A' ? 'B' : 'A';
    std::ofstream(keptForOther, std::ios::binary | std::ios::trunc) << kept;
    std::ofstream(profile, std::ios::trunc) << nlohmann::json{{"playerId", other}, {"playerName", "B"}}.dump();
    lines.clear();
    {
        auto theirs = Device();
        EXPECT_FALSE(Load(*theirs));
        EXPECT_FALSE(fs::exists(keptForOther));
        EXPECT_EQ(asideFiles(), 1);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[1].find("refused " + keptForOther), std::string::npos) << lines[1];
    }
    engine::Engine::SetErrorSink(nullptr);
}

// A file kept for this player in players/ is theirs only when it says so. One in their place that
// names another player is not merged into theirs: in the place the service keeps snapshots it is
// set aside with one line; in the place the earlier version kept them (players/<id>.json, where a
// data folder that is the cloud folder keeps a player's store) it is left as it is, as anything
// there that is not their sealed snapshot is. Their own snapshot there comes back.
TEST_F(GamesServiceTest, AKeptFileInPlayersIsThisPlayersOnlyWhenItNamesThem) {
    auto d = Device();
    const std::string me = d->playerId();
    const std::string other = me == "0123456789abcdef" ? "fedcba9876543210" : "0123456789abcdef";
    auto level = d->CreateInt("CLOUD_LEVEL", PersistenceRule::Highest, 0, 0);
    level->value(99);
    ASSERT_TRUE(Save(*d));
    const std::string sealed = platform::Files::ReadAll(cloud + "/snapshot.json").value();
    const auto sealedFor = [&](const std::string& player) {
        const std::string path = cloud + "/snapshot-of-" + player;
        std::ofstream(path, std::ios::trunc) << sealed;
        EditSealed(path, [&](nlohmann::json& j) { j["player"] = player; });
        const std::string text = platform::Files::ReadAll(path).value();
        fs::remove(path);
        return text;
    };
    const std::string theirs = sealedFor(other), mine = sealedFor(me);
    const std::string aStore = R"({"int":{},"float":{},"string":{"x":"AAAA!S"}})";
    fs::remove(cloud + "/snapshot.json");
    fs::create_directories(cloud + "/players");
    const struct {
        const char* what;
        std::string name, text;
        bool taken, setAside;
    } cases[] = {
        {"another player's, where snapshots are kept", me + ".snapshot.json", theirs, false, true},
        {"another player's, where the earlier version kept them", me + ".json", theirs, false, false},
        {"a kept store, where the earlier version kept them", me + ".json", aStore, false, false},
        {"a snapshot that names no player", me + ".json", sealedFor(""), false, false},
        {"this player's own, where the earlier version kept it", me + ".json", mine, true, false},
        {"this player's own, where snapshots are kept", me + ".snapshot.json", mine, true, false},
    };
    std::vector<std::string> lines;
    engine::Engine::SetErrorSink([&](const std::string& line) { lines.push_back(line); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lines.clear();
        fs::remove_all(cloud + "/players");
        fs::remove(cloud + "/snapshot.json");
        fs::create_directories(cloud + "/players");
        const std::string path = cloud + "/players/" + c.name;
        std::ofstream(path, std::ios::binary) << c.text;
        EXPECT_EQ(d->HasSnapshotFor(me), c.taken);
        auto fresh = Device();
        auto seen = fresh->CreateInt("CLOUD_LEVEL", PersistenceRule::Highest, 0, 0);
        EXPECT_EQ(Load(*fresh), c.taken);
        EXPECT_EQ(seen->value(), c.taken ? 99 : 0);
        int aside = 0;
        for (const auto& e : fs::directory_iterator(cloud + "/players"))
            if (e.path().filename().string().find(".bad-") != std::string::npos) ++aside;
        if (c.taken) {
            EXPECT_FALSE(fs::exists(path)) << "it came back";
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("kept for this player (" + me + ") as " + path + " came back"), std::string::npos)
                << lines[0];
        } else if (c.setAside) {
            EXPECT_EQ(aside, 1);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("refused " + path + ": it belongs to another player (" + other + ")"),
                      std::string::npos)
                << lines[0];
        } else {
            EXPECT_EQ(aside, 0);
            EXPECT_EQ(platform::Files::ReadAll(path).value_or(""), c.text) << "left as it is";
            EXPECT_TRUE(lines.empty()) << lines[0];
        }
    }
    engine::Engine::SetErrorSink(nullptr);
}

// Ids the service never makes (it makes 16 hex digits) are no player's: IsPlayerId refuses them,
// and no file is read or written at a path built from one. A player signed in on a profile that
// names one gets nothing of a snapshot planted where a kept snapshot of that id would lie, and when
// another player signs in, their snapshot is refused and set aside rather than kept under a name
// made from the id.
TEST_F(GamesServiceTest, IdsTheServiceNeverMakesAreRefusedAndNameNoFile) {
    EXPECT_TRUE(GamesService::IsPlayerId("0123456789abcdef"));
    EXPECT_TRUE(GamesService::IsPlayerId(Device()->playerId()));
    fs::remove_all(cloud);
    const std::string good = "0123456789abcdef";
    const struct {
        const char* what;
        std::string id;
    } cases[] = {
        {"empty", ""},
        {"a folder", "01234567/9abcdef"},
        {"up a folder", "../3456789abcdef"},
        {"up a folder alone", ".."},
        {"too long", "0123456789abcdef0"},
        {"far too long", std::string(65, 'a')},
        {"too short", "0123456789abcde"},
        {"not hex", "0123456789abcdeg"},
        {"upper case", "0123456789ABCDEF"},
        {"a space", "0123456789abcde "},
        {"a line break", "0123456789abcde\n"},
        {"a zero byte", std::string("0123456789abcde\0", 16)},
    };
    std::vector<std::string> lines;
    engine::Engine::SetErrorSink([&](const std::string& line) { lines.push_back(line); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(GamesService::IsPlayerId(c.id));
        if (c.id.find('\0') != std::string::npos) continue; // names no file at all
        fs::remove_all(cloud);
        fs::create_directories(cloud + "/players");
        // A sealed snapshot naming the id wherever a kept file of the id would lie.
        {
            auto planter = Device();
            planter->CreateInt("CLOUD_LEVEL", PersistenceRule::Highest, 0, 0)->value(77);
            ASSERT_TRUE(Save(*planter));
        }
        EditSealed(cloud + "/snapshot.json", [&](nlohmann::json& j) { j["player"] = c.id; });
        const std::string planted = platform::Files::ReadAll(cloud + "/snapshot.json").value();
        fs::remove(cloud + "/snapshot.json");
        for (const std::string& name : {c.id + ".snapshot.json", c.id + ".json"}) {
            const fs::path at = fs::path(cloud + "/players/" + name).lexically_normal();
            std::error_code ec;
            fs::create_directories(at.parent_path(), ec);
            std::ofstream(at, std::ios::binary) << planted;
        }
        std::ofstream(cloud + "/profile.json", std::ios::trunc)
            << nlohmann::json{{"playerId", c.id}, {"playerName", "Odd"}}.dump();
        const auto listing = [&] {
            std::vector<std::string> files;
            for (const auto& e : fs::recursive_directory_iterator(root))
                if (e.is_regular_file()) files.push_back(e.path().string());
            std::sort(files.begin(), files.end());
            return files;
        };
        const auto plantedFiles = listing();
        {
            auto odd = Device();
            EXPECT_FALSE(odd->HasSnapshotFor(c.id));
            if (odd->playerId() != c.id) continue; // the profile is made again: the id signs in nowhere
            auto seen = odd->CreateInt("CLOUD_LEVEL", PersistenceRule::Highest, 0, 0);
            EXPECT_FALSE(Load(*odd));
            EXPECT_EQ(seen->value(), 0) << "nothing of a file named by the id";
            seen->value(5);
            ASSERT_TRUE(Save(*odd));
        }
        // A player of the service signs in: the odd player's snapshot is set aside, not kept.
        std::ofstream(cloud + "/profile.json", std::ios::trunc)
            << nlohmann::json{{"playerId", good}, {"playerName", "Good"}}.dump();
        lines.clear();
        auto next = Device();
        ASSERT_TRUE(Save(*next));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("refused " + cloud + "/snapshot.json: it belongs to another player, not to " + good),
                  std::string::npos)
            << lines[0];
        std::vector<std::string> made;
        for (const std::string& f : listing())
            if (!std::binary_search(plantedFiles.begin(), plantedFiles.end(), f) && f != cloud + "/snapshot.json" &&
                f.rfind(cloud + "/snapshot.json.bad-", 0) != 0)
                made.push_back(f);
        EXPECT_EQ(made, std::vector<std::string>{}) << "no file named by the id";
        for (const std::string& f : plantedFiles) {
            if (f.find(cloud + "/players/") == 0 || f.find(".snapshot.json") != std::string::npos) {
                EXPECT_EQ(platform::Files::ReadAll(f).value_or(""), planted) << f;
            }
        }
    }
    engine::Engine::SetErrorSink(nullptr);
}

// A best kept for its player waits for that player: a score of another player signed in since,
// whether it fails to be written too or goes through, neither drops it nor takes its place. Once
// space is back the board holds both players' bests.
TEST_F(GamesServiceTest, AKeptBestWaitsForItsOwnPlayerWhateverAnotherPlayerScores) {
    engine::Time::SetFixedClock(true);
    engine::Engine::SetErrorSink([](const std::string&) {});
    engine::PlayerPrefs::SetPath(root + "/dataA/prefs.json");
    const std::string idB = "0123456789abcdef";
    for (const bool bFails : {true, false}) {
        SCOPED_TRACE(bFails ? "B's score fails too" : "B's score goes through");
        cloud = root + (bFails ? "/cloud-fails" : "/cloud-through");
        auto d = Device();
        const std::string idA = d->playerId();
        ASSERT_NE(idA, idB);
        {
            testsupport::DiskFull full(16);
            d->SubmitScore("BEST_SCORE", 900, {});
            d->Flush();
        }
        // B signs in on the device.
        const std::string profileA = platform::Files::ReadAll(cloud + "/profile.json").value();
        d->SignOut();
        std::ofstream(cloud + "/profile.json", std::ios::trunc)
            << nlohmann::json{{"playerId", idB}, {"playerName", "B"}}.dump();
        d->SignIn(false, {});
        d->Flush();
        ASSERT_EQ(d->playerId(), idB);
        std::vector<bool> results;
        {
            std::optional<testsupport::DiskFull> full;
            if (bFails) full.emplace(16);
            d->SubmitScore("BEST_SCORE", 100, [&](bool ok) { results.push_back(ok); });
            d->Flush();
        }
        EXPECT_EQ(results, std::vector<bool>{!bFails});
        EXPECT_EQ(d->unwrittenBoards(), std::vector<std::string>{"BEST_SCORE"}) << "A's best still waits";
        for (int i = 0; i < 62 * 60 && !d->unwrittenBoards().empty(); ++i) Frames(1);
        std::map<std::string, int64_t> board;
        for (const auto& e : d->ReadLeaderboard("BEST_SCORE")) board[e.playerId] = e.score;
        EXPECT_EQ(board, (std::map<std::string, int64_t>{{idA, 900}, {idB, 100}}));
        std::ofstream(cloud + "/profile.json", std::ios::trunc) << profileA;
    }
}

// The cloud folder moved away while the service runs: nothing is made at its path, and a score
// and a backup that meet it wait, with one line; a load fails as one that cannot reach the folder,
// and the boards read as empty. Another folder put at the path is not the service's: nothing goes
// into it. The folder back, what waited is written on the store's retries, each board merged with
// what it holds there now.
TEST_F(GamesServiceTest, ACloudFolderMovedAwayIsNotMadeAgainAndGetsWhatWaitedWhenItIsBack) {
    engine::Time::SetFixedClock(true);
    engine::PlayerPrefs::SetPath(root + "/dataA/prefs.json");
    std::vector<std::string> lines;
    engine::Engine::SetErrorSink([&](const std::string& line) { lines.push_back(line); });
    auto d = Device();
    auto coins = d->CreateInt("coins", PersistenceRule::Latest, 0, 0);
    coins->value(1);
    ASSERT_TRUE(Save(*d));
    d->SubmitScore("BEST_SCORE", 10, {});
    d->Flush();
    const std::string moved = root + "/moved";
    fs::rename(cloud, moved);

    std::vector<bool> results;
    d->SubmitScore("BEST_SCORE", 40, [&](bool ok) { results.push_back(ok); });
    coins->value(2);
    results.push_back(Save(*d));
    results.push_back(Load(*d));
    EXPECT_EQ(results, (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(d->lastLoadFoundNone()) << "the folder was not reached; nothing says there is no backup";
    EXPECT_TRUE(d->ReadLeaderboard("BEST_SCORE").empty());
    Frames(5 * 60);
    EXPECT_FALSE(fs::exists(cloud)) << "nothing is made where the folder was";
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("the cloud folder " + cloud + " is gone"), std::string::npos) << lines[0];
    EXPECT_EQ(engine::ErrorLog::faults().size(), 2u) << testing::PrintToString(engine::ErrorLog::faults());

    fs::create_directory(cloud);
    d->SubmitScore("BEST_SCORE", 50, {});
    d->Flush();
    Frames(5 * 60);
    EXPECT_TRUE(fs::is_empty(cloud)) << "another folder: nothing goes into it";
    ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
    EXPECT_NE(lines[1].find("another folder stands at " + cloud), std::string::npos) << lines[1];

    fs::remove(cloud);
    {
        const std::string path = moved + "/leaderboards/BEST_SCORE.json";
        nlohmann::json j = nlohmann::json::parse(platform::Files::ReadAll(path).value());
        j["scores"]["0123456789abcdef"] = {{"name", "Other"}, {"score", 7}};
        std::ofstream(path, std::ios::trunc) << j.dump();
    }
    fs::rename(moved, cloud);
    for (int i = 0; i < 62 * 60 && !engine::ErrorLog::faults().empty(); ++i) Frames(1);
    EXPECT_TRUE(engine::ErrorLog::faults().empty()) << testing::PrintToString(engine::ErrorLog::faults());
    std::map<std::string, int64_t> board;
    for (const auto& e : d->ReadLeaderboard("BEST_SCORE")) board[e.playerId] = e.score;
    EXPECT_EQ(board, (std::map<std::string, int64_t>{{d->playerId(), 50}, {"0123456789abcdef", 7}}));
    EXPECT_EQ(nlohmann::json::parse(d->ReadSnapshotText().value())["values"]["coins"]["value"], 2);
    engine::Engine::SetErrorSink(nullptr);
}

// A file of the cloud folder padded with zeros (as `truncate -s` leaves it), or larger than what it
// may hold (its JSON value followed by spaces), is set aside with one line, as a damaged file is,
// and the service goes on with a fresh one. A file over its bound is not read.
TEST_F(GamesServiceTest, APaddedOrOversizedCloudFileIsSetAsideWithOneLine) {
    enum class Damage { Zeros, OverItsBound };
    struct File {
        const char* name;
        size_t bound;
    } files[] = {{"profile.json", size_t{64} << 10},
                 {"snapshot.json", size_t{1} << 20},
                 {"leaderboards/TOP_LEVEL.json", size_t{1} << 20}};
    std::vector<std::string> lines;
    engine::Engine::SetErrorSink([&](const std::string& line) { lines.push_back(line); });
    for (const File& f : files)
        for (Damage damage : {Damage::Zeros, Damage::OverItsBound}) {
            SCOPED_TRACE(std::string(f.name) + (damage == Damage::Zeros ? " padded with zeros" : " over its bound"));
            fs::remove_all(cloud);
            auto a = Device();
            a->CreateInt("K", PersistenceRule::Latest, 0, 0)->value(5);
            ASSERT_TRUE(Save(*a));
            a->SubmitScore("TOP_LEVEL", 8, nullptr);
            a->Flush();
            const std::string path = cloud + "/" + f.name;
            const std::string good = platform::Files::ReadAll(path).value();
            {
                std::ofstream out(path, std::ios::binary | std::ios::app);
                if (damage == Damage::Zeros) out << std::string(4096, '\0');
                else out << std::string(f.bound + 1 - good.size(), ' ');
            }
            lines.clear();
            if (std::string(f.name) == "profile.json") {
                auto b = Device(); // signs in: the profile made again for the player the snapshot names
                EXPECT_EQ(b->playerId(), a->playerId());
                EXPECT_EQ(nlohmann::json::parse(platform::Files::ReadAll(path).value())["playerId"], a->playerId());
            } else if (std::string(f.name) == "snapshot.json") {
                EXPECT_FALSE(Load(*a));
                EXPECT_FALSE(fs::exists(path));
                ASSERT_TRUE(Save(*a)) << "a fresh snapshot is written";
            } else {
                EXPECT_TRUE(a->ReadLeaderboard("TOP_LEVEL").empty());
                EXPECT_FALSE(fs::exists(path));
                a->SubmitScore("TOP_LEVEL", 9, nullptr);
                a->Flush();
                ASSERT_EQ(a->ReadLeaderboard("TOP_LEVEL").size(), 1u) << "a fresh board is written";
            }
            EXPECT_EQ(lines.size(), 1u);
            if (lines.empty()) continue;
            EXPECT_NE(lines[0].find("set aside as " + path + ".bad-"), std::string::npos) << lines[0];
            if (damage == Damage::OverItsBound) {
                EXPECT_NE(lines[0].find("larger than " + std::to_string(f.bound)), std::string::npos) << lines[0];
            }
        }
    engine::Engine::SetErrorSink(nullptr);
}

// An entry whose write time no clock can give (sealed under the key, by a tool or an edit) is
// refused as damaged with one line: it does not win the load, this device's clock does not follow
// it, so the writes after it keep growing below the latest time a clock gives, and a save puts a
// usable entry in its place.
TEST_F(GamesServiceTest, AnEntryTimeNoClockCanGiveIsRefusedAndTheClockGoesOn) {
    const nlohmann::json times[] = {
        INT64_MAX, INT64_MAX - 1, platform::CloudPreferenceBase::kLatestWriteTime + 1, -5, 0, "soon", nullptr, 1.5};
    std::vector<std::string> lines;
    engine::Engine::SetErrorSink([&](const std::string& line) { lines.push_back(line); });
    for (const auto& time : times) {
        SCOPED_TRACE(time.dump());
        cloud = root + "/cloud-" + std::to_string(lines.size());
        auto a = Device();
        a->CreateLong("MONEY", PersistenceRule::Latest, 0, 0)->value(900);
        ASSERT_TRUE(Save(*a));
        EditSealed(cloud + "/snapshot.json", [&](nlohmann::json& j) { j["values"]["MONEY"]["time"] = time; });

        auto b = Device();
        auto money = b->CreateLong("MONEY", PersistenceRule::Latest, 0, 0);
        money->value(1200);
        const int64_t before = money->writeTime();
        lines.clear();
        EXPECT_TRUE(Load(*b));
        EXPECT_EQ(money->value(), 1200) << "the refused entry does not win";
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("refused 1 entry"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("MONEY"), std::string::npos) << lines[0];
        money->value(1300);
        EXPECT_GT(money->writeTime(), before);
        EXPECT_LT(money->writeTime(), platform::CloudPreferenceBase::kLatestWriteTime);
        ASSERT_TRUE(Save(*b));

        auto c = Device();
        auto seen = c->CreateLong("MONEY", PersistenceRule::Latest, 0, 0);
        lines.clear();
        EXPECT_TRUE(Load(*c));
        EXPECT_EQ(seen->value(), 1300);
        EXPECT_TRUE(lines.empty()) << lines[0];
    }
    engine::Engine::SetErrorSink(nullptr);
}

TEST_F(GamesServiceTest, WithoutASnapshotKeyNothingIsSavedOrLoaded) {
    auto a = Device();
    a->CreateInt("K", PersistenceRule::Latest, 0, 0)->value(5);
    ASSERT_TRUE(Save(*a));
    GamesService::SetSnapshotKey({});
    EXPECT_FALSE(Save(*a));
    EXPECT_FALSE(Load(*a));
    EXPECT_TRUE(fs::exists(cloud + "/snapshot.json")) << "the stored snapshot is left alone";
}

TEST_F(GamesServiceTest, CreatingAKeyAgainGivesTheSamePreference) {
    GamesService d(GamesService::Options{cloud});
    auto p1 = d.CreateInt("K", PersistenceRule::Latest, 3, 1);
    p1->value(9);
    auto p2 = d.CreateInt("K", PersistenceRule::Latest, 0, 0);
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(p2->value(), 9);
    EXPECT_EQ(p2->defaultValue(), 1);
    auto p3 = d.CreateLong("K", PersistenceRule::Latest, 4, 0);
    EXPECT_EQ(d.Find("K"), p3);
    EXPECT_EQ(p3->value(), 4);
    EXPECT_EQ(p3->writeTime(), 0) << "an initial value counts as unwritten";
}

TEST_F(GamesServiceTest, LeaderboardKeepsTheBestScoreAndRefusesBadBoardIds) {
    auto a = Device();
    std::vector<bool> results;
    auto done = [&](bool ok) { results.push_back(ok); };
    a->SubmitScore("TOP_LEVEL", 5, done);
    a->SubmitScore("TOP_LEVEL", 3, done);
    a->SubmitScore("TOP_LEVEL", 8, done);
    // A score no better than the board's entry writes nothing (a start offers every best again).
    const std::string file = cloud + "/leaderboards/TOP_LEVEL.json";
    const auto written = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(file.c_str(), &st), 0);
        return std::make_tuple(st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    };
    const auto before = written();
    a->SubmitScore("TOP_LEVEL", 8, done);
    a->SubmitScore("TOP_LEVEL", 2, done);
    EXPECT_EQ(written(), before);
    a->SubmitScore("../escape", 1, done);
    a->SubmitScore("", 1, done);
    a->SubmitScore("a/b", 1, done);
    EXPECT_TRUE(results.empty());
    a->Flush();
    EXPECT_EQ(results, (std::vector<bool>{true, true, true, true, true, false, false, false}));
    auto board = a->ReadLeaderboard("TOP_LEVEL");
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].score, 8);
    EXPECT_EQ(board[0].playerId, a->playerId());
    EXPECT_FALSE(fs::exists(root + "/escape.json"));
    EXPECT_TRUE(a->ReadLeaderboard("../escape").empty());
    EXPECT_TRUE(a->ReadLeaderboard("BEST_SCORE").empty());
}

// A score whose board cannot be written (a full disk, then too little space for it), or a snapshot,
// completes with false but is kept, and written again with the store's retries on the store's
// back-off, not at every frame. The fault stands, and "saved again" is told, once, only when the board holds it.
TEST_F(GamesServiceTest, AScoreThatCannotBeWrittenIsKeptAndWrittenWithTheStoresRetries) {
    engine::Time::SetFixedClock(true);
    std::vector<std::string> reports;
    engine::Engine::SetErrorSink([&](const std::string& r) { reports.push_back(r); });
    auto told = [&](const std::string& part) {
        return std::count_if(reports.begin(), reports.end(),
                             [&](const std::string& r) { return r.find(part) != std::string::npos; });
    };
    engine::PlayerPrefs::SetPath(root + "/dataA/prefs.json");
    auto a = Device();
    auto coins = a->CreateInt("coins", PersistenceRule::Latest, 0, 0);
    a->SubmitScore("BEST_SCORE", 5, {});
    engine::PlayerPrefs::SetInt("hands", 1);
    ASSERT_TRUE(engine::PlayerPrefs::Save());
    const std::string boards = cloud + "/leaderboards";
    auto best = [&](const char* board) { // the player's own
        for (const auto& e : a->ReadLeaderboard(board))
            if (e.playerId == a->playerId()) return e.score;
        return int64_t(-1);
    };
    std::vector<bool> results;
    {
        testsupport::DiskFull full(16);
        a->SubmitScore("BEST_SCORE", 40, [&](bool ok) { results.push_back(ok); });
        a->SubmitScore("TOP_WIN_COUNT", 7, [&](bool ok) { results.push_back(ok); });
        a->Flush();
        coins->value(3);
        EXPECT_FALSE(Save(*a));
        engine::PlayerPrefs::SetInt("hands", 2);
        EXPECT_FALSE(engine::PlayerPrefs::Save());
    }
    EXPECT_EQ(results, (std::vector<bool>{false, false}));
    EXPECT_FALSE(a->ReadSnapshotText());
    EXPECT_EQ(best("BEST_SCORE"), 5);
    EXPECT_EQ(told("cannot write " + boards + "/BEST_SCORE.json"), 1) << "told once, not at each try";
    ASSERT_FALSE(engine::ErrorLog::faults().empty());
    EXPECT_EQ(engine::ErrorLog::faultNotices()[0], "진행 상황을 저장하지 못했습니다. 게임이 계속 다시 시도합니다.");

    // Some space is back, but not enough for one board that holds many other players: the store
    // and the other board are written at the next due try; that board stays pending, tried on
    // the back-off.
    nlohmann::json others = nlohmann::json::object();
    for (int i = 0; i < 100; ++i) others["other" + std::to_string(i)] = {{"name", "Other"}, {"score", i}};
    std::ofstream(boards + "/TOP_WIN_COUNT.json") << nlohmann::json{{"board", "TOP_WIN_COUNT"}, {"scores", others}};
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, boards.c_str(), IN_CREATE), 0);
    {
        testsupport::DiskFull some(1024);
        Frames(20 * 60);
    }
    int tries = 0;
    alignas(inotify_event) char buf[8192];
    for (ssize_t len; (len = ::read(watch, buf, sizeof buf)) > 0;)
        for (char* p = buf; p < buf + len;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            if (e->len > 0 && std::string(e->name).rfind(".TOP_WIN_COUNT.json.tmp-", 0) == 0) ++tries;
            p += sizeof(inotify_event) + e->len;
        }
    ::close(watch);
    EXPECT_GE(tries, 2);
    EXPECT_LE(tries, 6) << "the store's back-off, not every frame";
    EXPECT_FALSE(engine::PlayerPrefs::isDirty());
    EXPECT_EQ(best("BEST_SCORE"), 40);
    ASSERT_TRUE(a->ReadSnapshotText());
    EXPECT_EQ(nlohmann::json::parse(*a->ReadSnapshotText())["values"]["coins"]["value"], 3);
    EXPECT_EQ(told("cannot write " + cloud + "/snapshot.json"), 1);
    ASSERT_EQ(engine::ErrorLog::faults().size(), 1u);
    EXPECT_NE(engine::ErrorLog::faults()[0].find("TOP_WIN_COUNT"), std::string::npos) << engine::ErrorLog::faults()[0];
    EXPECT_EQ(engine::ErrorLog::faults()[0].find("BEST_SCORE"), std::string::npos) << engine::ErrorLog::faults()[0];
    EXPECT_EQ(told("nothing was lost"), 0) << "not saved again while a board is pending";

    // Space for everything: the board is written at a later try, and only then is the player told.
    Frames(61 * 60);
    EXPECT_TRUE(engine::ErrorLog::faults().empty());
    EXPECT_EQ(best("TOP_WIN_COUNT"), 7);
    EXPECT_EQ(a->ReadLeaderboard("TOP_WIN_COUNT").size(), 101u);
    EXPECT_EQ(told("nothing was lost"), 1);
    EXPECT_TRUE(a->unwrittenBoards().empty());
}

// A best kept from a write that failed (a full disk) goes with the next score of its board once
// space is back: a lower later score does not replace it, a higher one does.
TEST_F(GamesServiceTest, ABestThatWaitedForTheDiskIsNotReplacedByALowerLaterScore) {
    engine::Time::SetFixedClock(true);
    engine::Engine::SetErrorSink([](const std::string&) {});
    engine::PlayerPrefs::SetPath(root + "/dataA/prefs.json");
    struct Case {
        int64_t waited, later, best;
    };
    for (const Case& c : {Case{900, 100, 900}, Case{900, 1000, 1000}}) {
        SCOPED_TRACE(testing::Message() << c.waited << " waited, then " << c.later);
        cloud = root + "/cloud-" + std::to_string(c.later);
        auto a = Device();
        {
            testsupport::DiskFull full(16);
            a->SubmitScore("BEST_SCORE", c.waited, {});
            a->Flush();
        }
        ASSERT_EQ(a->unwrittenBoards(), std::vector<std::string>{"BEST_SCORE"});
        std::vector<bool> results;
        a->SubmitScore("BEST_SCORE", c.later, [&](bool ok) { results.push_back(ok); });
        a->Flush();
        EXPECT_EQ(results, std::vector<bool>{true});
        const auto board = a->ReadLeaderboard("BEST_SCORE");
        ASSERT_EQ(board.size(), 1u);
        EXPECT_EQ(board[0].score, c.best);
        EXPECT_TRUE(a->unwrittenBoards().empty());
    }
}

// A profile that is not there is made again for the player the folder names: the snapshot's, else
// the one the device's store names (an id of the service's shape only), with one line; a new
// player only where nothing names one, and a first run says nothing.
TEST_F(GamesServiceTest, AMissingProfileIsMadeAgainForThePlayerTheFolderNames) {
    const std::string snapshotOf = [&] {
        auto x = Device();
        x->CreateInt("K", PersistenceRule::Latest, 0, 0)->value(1);
        EXPECT_TRUE(Save(*x));
        return x->playerId();
    }();
    const std::string snapshot = platform::Files::ReadAll(cloud + "/snapshot.json").value();
    const struct {
        bool withSnapshot;
        std::string storeNames;
        std::string expected; // empty: a new id
    } cases[] = {{true, "0123456789abcdef", snapshotOf},
                 {false, "0123456789abcdef", "0123456789abcdef"},
                 {false, "../../elsewhere", ""},
                 {false, "", ""}};
    std::vector<std::string> lines;
    engine::Engine::SetErrorSink([&](const std::string& line) { lines.push_back(line); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storeNames + (c.withSnapshot ? " with a snapshot" : ""));
        fs::remove_all(cloud);
        fs::create_directories(cloud);
        if (c.withSnapshot) std::ofstream(cloud + "/snapshot.json") << snapshot;
        lines.clear();
        GamesService d(GamesService::Options{cloud});
        d.SetStorePlayer([&] { return c.storeNames; });
        d.SignIn(false, {});
        d.Flush();
        ASSERT_TRUE(d.isSignedIn());
        const auto profile = nlohmann::json::parse(platform::Files::ReadAll(cloud + "/profile.json").value());
        EXPECT_EQ(profile["playerId"], d.playerId());
        if (c.expected.empty()) {
            EXPECT_NE(d.playerId(), snapshotOf);
            EXPECT_NE(d.playerId(), c.storeNames);
            EXPECT_TRUE(lines.empty()) << lines[0];
        } else {
            EXPECT_EQ(d.playerId(), c.expected);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("made again for the player " + c.expected), std::string::npos) << lines[0];
        }
    }
    engine::Engine::SetErrorSink(nullptr);
}

// A cloud folder that is missing at a sign-in while the device's store names its player from it
// was moved away or removed: the sign-in fails with one line, and nothing is made at its path (nor
// at a missing parent's). Where the store names no player of it (a first run, a new cloud folder),
// or an empty folder stands at the path, it is a new folder: signed in, the profile made (for the
// store's player, with its line). The folder moved back, the next sign-in goes on as before.
TEST_F(GamesServiceTest, ACloudFolderMissingWhereTheStoreNamesItsPlayerIsGoneNotNew) {
    const std::string id = "0123456789abcdef";
    enum class At { Nothing, NothingAboveIt, AnEmptyFolder };
    const struct {
        At at;
        std::string storeNames;
        bool gone;
    } cases[] = {{At::Nothing, id, true},
                 {At::NothingAboveIt, id, true},
                 {At::Nothing, "", false},
                 {At::Nothing, "../../elsewhere", false},
                 {At::AnEmptyFolder, id, false}};
    std::vector<std::string> lines;
    engine::Engine::SetErrorSink([&](const std::string& line) { lines.push_back(line); });
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.at)) + " " + c.storeNames);
        fs::remove_all(root + "/above");
        const std::string dir = root + "/above" + (c.at == At::NothingAboveIt ? "/gone" : "") + "/cloud";
        if (c.at != At::NothingAboveIt) fs::create_directories(root + "/above");
        if (c.at == At::AnEmptyFolder) fs::create_directories(dir);
        lines.clear();
        GamesService d(GamesService::Options{dir});
        d.SetStorePlayer([&] { return c.storeNames; });
        std::vector<std::string> outcome;
        d.onSignInFailed.Add([&] { outcome.push_back("failed"); });
        d.onSignedInChanged.Add([&](bool in) { outcome.push_back(in ? "in" : "out"); });
        d.SignIn(false, [&](bool ok) { outcome.push_back(ok ? "done" : "not done"); });
        d.Flush();
        if (c.gone) {
            EXPECT_EQ(outcome, (std::vector<std::string>{"failed", "not done"}));
            EXPECT_FALSE(d.isSignedIn());
            EXPECT_FALSE(fs::exists(root + "/above/gone")) << "nothing is made, not even the folder above";
            EXPECT_FALSE(fs::exists(root + "/above/cloud"));
            ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
            EXPECT_NE(lines[0].find("the cloud folder " + dir +
                                    " is missing, and this device's store names its "
                                    "player (" +
                                    id + ") from it"),
                      std::string::npos)
                << lines[0];
            EXPECT_NE(lines[0].find("make an empty folder at that path"), std::string::npos) << lines[0];
            const auto notices = engine::ErrorLog::TakeNotices();
            EXPECT_EQ(notices,
                      std::vector<std::string>{
                          "클라우드 폴더가 없어 이 기기의 진행 상황으로 계속합니다. 폴더가 돌아오면 다시 백업합니다."});
            continue;
        }
        EXPECT_EQ(outcome, (std::vector<std::string>{"in", "done"}));
        ASSERT_TRUE(d.isSignedIn());
        EXPECT_EQ(nlohmann::json::parse(platform::Files::ReadAll(dir + "/profile.json").value())["playerId"],
                  d.playerId());
        if (c.at == At::AnEmptyFolder) {
            EXPECT_EQ(d.playerId(), id);
            ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
            EXPECT_NE(lines[0].find("made again for the player " + id + " whom this device's store names"),
                      std::string::npos)
                << lines[0];
        } else {
            EXPECT_NE(d.playerId(), id) << "a first run: a new player";
            EXPECT_TRUE(lines.empty()) << testing::PrintToString(lines);
        }
    }

    // The folder moved away before the start comes back: a sign-in (this run's, and the next
    // start's) signs in on it as before.
    const std::string here = root + "/above/cloud", away = root + "/away";
    fs::remove_all(root + "/above");
    fs::create_directories(root + "/above");
    cloud = here;
    const std::string player = Device()->playerId();
    fs::rename(here, away);
    GamesService d(GamesService::Options{here});
    d.SetStorePlayer([&] { return player; });
    d.SignIn(false, {});
    d.Flush();
    ASSERT_FALSE(d.isSignedIn());
    fs::rename(away, here);
    lines.clear();
    d.SignIn(false, {});
    d.Flush();
    EXPECT_TRUE(d.isSignedIn());
    EXPECT_EQ(d.playerId(), player);
    GamesService next(GamesService::Options{here});
    next.SetStorePlayer([&] { return player; });
    next.SignIn(false, {});
    next.Flush();
    EXPECT_EQ(next.playerId(), player);
    EXPECT_TRUE(lines.empty()) << testing::PrintToString(lines);
    engine::Engine::SetErrorSink(nullptr);
}

// A first sign-in on a full disk signs in on a profile kept in memory; it is written with the
// store's retries, and its id is the one the scores of the run name.
TEST_F(GamesServiceTest, AProfileMadeOnAFullDiskIsKeptAndWrittenWhenSpaceReturns) {
    engine::Time::SetFixedClock(true);
    engine::PlayerPrefs::SetPath(root + "/dataA/prefs.json");
    GamesService a(GamesService::Options{cloud});
    {
        testsupport::DiskFull full(16);
        a.SignIn(false, {});
        a.Flush();
        ASSERT_TRUE(a.isSignedIn());
        a.SubmitScore("BEST_SCORE", 9, {});
        a.Flush();
    }
    EXPECT_FALSE(fs::exists(cloud + "/profile.json"));
    const auto faults = engine::ErrorLog::faults();
    ASSERT_EQ(faults.size(), 2u) << testing::PrintToString(faults);
    EXPECT_NE(faults[0].find("profile.json"), std::string::npos) << faults[0];
    EXPECT_NE(faults[1].find("BEST_SCORE"), std::string::npos) << faults[1];
    a.SignIn(false, {}); // a sign-in again keeps the same player
    a.Flush();
    const std::string id = a.playerId();
    Frames(3 * 60);
    EXPECT_TRUE(engine::ErrorLog::faults().empty());
    const auto profile = nlohmann::json::parse(platform::Files::ReadAll(cloud + "/profile.json").value());
    EXPECT_EQ(profile["playerId"], id);
    const auto board = a.ReadLeaderboard("BEST_SCORE");
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].playerId, id);
    EXPECT_EQ(board[0].score, 9);
}

// A profile that cannot reach the cloud folder while the boards' folder is writable: no board
// names the player before the profile that names them is written, on a first sign-in and on the
// retries. Each waits with its own sentence, and both go through once the folder takes files.
TEST_F(GamesServiceTest, AScoreWaitsForTheProfileThatNamesItsPlayer) {
    engine::Time::SetFixedClock(true);
    engine::PlayerPrefs::SetPath(root + "/dataA/prefs.json");
    fs::create_directories(cloud + "/leaderboards");
    const std::string board = cloud + "/leaderboards/BEST_SCORE.json";
    GamesService a(GamesService::Options{cloud});
    std::vector<bool> results;
    {
        testsupport::ReadOnlyFolder readOnly({cloud}); // the boards' own folder stays writable
        if (!readOnly.holds()) GTEST_SKIP() << "no folder can be made read-only here";
        a.SignIn(false, {});
        a.Flush();
        ASSERT_TRUE(a.isSignedIn());
        a.SubmitScore("BEST_SCORE", 9, [&](bool ok) { results.push_back(ok); });
        a.Flush();
        Frames(5 * 60); // the store's retries meet the profile still unwritten
        EXPECT_FALSE(fs::exists(cloud + "/profile.json"));
        EXPECT_FALSE(fs::exists(board)) << "a board names a player whose profile is not written";
        EXPECT_EQ(engine::ErrorLog::faultNotices(),
                  (std::vector<std::string>{"게임 서비스 프로필을 저장하지 못했습니다. 게임이 계속 다시 시도합니다.",
                                            "순위표에 기록을 올리지 못했습니다. 게임이 계속 다시 시도합니다."}));
    }
    EXPECT_EQ(results, std::vector<bool>{false});
    for (int i = 0; i < 62 * 60 && !engine::ErrorLog::faults().empty(); ++i) Frames(1);
    EXPECT_TRUE(engine::ErrorLog::faults().empty()) << testing::PrintToString(engine::ErrorLog::faults());
    const auto profile = nlohmann::json::parse(platform::Files::ReadAll(cloud + "/profile.json").value());
    EXPECT_EQ(profile["playerId"], a.playerId());
    const auto entries = a.ReadLeaderboard("BEST_SCORE");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].playerId, a.playerId());
    EXPECT_EQ(entries[0].score, 9);
}

// A board whose file would grow past its bound keeps its best entries: the lowest go, with one
// line, and nothing is left standing. A score below every other is the one that goes.
TEST_F(GamesServiceTest, ABoardAtItsBoundKeepsItsBestAndDropsTheLowestWithOneLine) {
    engine::PlayerPrefs::SetPath(root + "/dataA/prefs.json");
    std::vector<std::string> reports;
    engine::Engine::SetErrorSink([&](const std::string& r) { reports.push_back(r); });
    constexpr size_t kBound = size_t{1} << 20;
    // Other players of one shape (ids and scores of fixed width), as many as the bound holds.
    const auto id = [](int i) {
        char b[16];
        std::snprintf(b, sizeof b, "p%05d", i);
        return std::string(b);
    };
    const auto boardOf = [&](int n) {
        nlohmann::json scores = nlohmann::json::object();
        for (int i = 0; i < n; ++i) scores[id(i)] = {{"name", "Other"}, {"score", 10000 + i}};
        return nlohmann::json{{"board", "BEST_SCORE"}, {"scores", scores}};
    };
    const size_t one = boardOf(1).dump(1).size();
    const size_t each = boardOf(2).dump(1).size() - one;
    const int others = static_cast<int>(1 + (kBound - one) / each);
    const std::string path = cloud + "/leaderboards/BEST_SCORE.json";
    fs::create_directories(cloud + "/leaderboards");
    std::ofstream(path) << boardOf(others).dump(1);
    ASSERT_LE(fs::file_size(path), kBound);
    ASSERT_GT(fs::file_size(path) + each, kBound);

    auto a = Device();
    std::vector<bool> results;
    a->SubmitScore("BEST_SCORE", 50000, [&](bool ok) { results.push_back(ok); });
    a->Flush();
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_LE(fs::file_size(path), kBound);
    auto entries = a->ReadLeaderboard("BEST_SCORE");
    ASSERT_GE(entries.size(), static_cast<size_t>(others - 3));
    EXPECT_EQ(entries.front().playerId, a->playerId());
    EXPECT_EQ(entries.front().score, 50000);
    const int dropped = others + 1 - static_cast<int>(entries.size());
    EXPECT_GE(dropped, 1);
    // The best of the others are all there; the ones gone are the lowest.
    EXPECT_EQ(entries[1].playerId, id(others - 1));
    EXPECT_EQ(entries.back().playerId, id(dropped));
    ASSERT_EQ(std::count_if(reports.begin(), reports.end(),
                            [](const std::string& r) { return r.find("BEST_SCORE") != std::string::npos; }),
              1)
        << testing::PrintToString(reports);
    EXPECT_NE(reports.back().find("lowest"), std::string::npos) << reports.back();
    EXPECT_TRUE(engine::ErrorLog::faults().empty()) << testing::PrintToString(engine::ErrorLog::faults());

    // A player below every other: their score is the one that goes, and nothing stands.
    const auto before = a->ReadLeaderboard("BEST_SCORE");
    // A long name: the board has no room for the entry without dropping one.
    std::ofstream(cloud + "/profile.json", std::ios::trunc)
        << nlohmann::json{{"playerId", "low"}, {"playerName", std::string(200, 'L')}}.dump();
    auto low = Device();
    ASSERT_EQ(low->playerId(), "low");
    low->SubmitScore("BEST_SCORE", 1, [&](bool ok) { results.push_back(ok); });
    low->Flush();
    EXPECT_EQ(results, (std::vector<bool>{true, true}));
    entries = a->ReadLeaderboard("BEST_SCORE");
    EXPECT_EQ(entries.size(), before.size());
    EXPECT_TRUE(std::none_of(entries.begin(), entries.end(),
                             [&](const platform::LeaderboardEntry& e) { return e.playerId == low->playerId(); }));
    EXPECT_TRUE(engine::ErrorLog::faults().empty());
}

// The service keeps what it last wrote to each file; whatever else changed a file in between (a
// hand, another device) is read again.
TEST_F(GamesServiceTest, RepeatedSavesAndScoresSeeEveryOtherWriterOfTheirFiles) {
    auto a = Device();
    auto coins = a->CreateInt("coins", PersistenceRule::Latest, 0, 0);
    coins->value(1);
    ASSERT_TRUE(Save(*a));
    const std::string snapshot = cloud + "/snapshot.json";
    auto edit = [](const std::string& path, auto change) {
        nlohmann::json j = nlohmann::json::parse(platform::Files::ReadAll(path).value());
        change(j);
        std::ofstream(path, std::ios::trunc) << j.dump(1);
    };
    EditSealed(snapshot, [](nlohmann::json& j) {
        j["values"]["byHand"] = {{"kind", "int"}, {"rule", 0}, {"time", 1}, {"value", 7}};
    });
    coins->value(2);
    ASSERT_TRUE(Save(*a));
    auto b = Device();
    auto bCoins = b->CreateInt("coins", PersistenceRule::Latest, 0, 0);
    auto byHand = b->CreateInt("byHand", PersistenceRule::Latest, 0, 0);
    ASSERT_TRUE(Load(*b));
    EXPECT_EQ(bCoins->value(), 2);
    EXPECT_EQ(byHand->value(), 7) << "the entry written by hand was kept";
    bCoins->value(3);
    ASSERT_TRUE(Save(*b));
    ASSERT_TRUE(Save(*a)) << "A's coins are older than B's";
    ASSERT_TRUE(Load(*a));
    EXPECT_EQ(coins->value(), 3);

    const std::string board = cloud + "/leaderboards/BEST.json";
    auto scores = [&] {
        std::map<std::string, int64_t> out;
        for (const auto& e : a->ReadLeaderboard("BEST")) out[e.playerId] = e.score;
        return out;
    };
    const std::string me = a->playerId();
    a->SubmitScore("BEST", 5, {});
    edit(board, [](nlohmann::json& j) { j["scores"]["other"] = {{"name", "O"}, {"score", 100}}; });
    a->SubmitScore("BEST", 3, {}); // not better: the file stays as it is
    EXPECT_EQ(scores(), (std::map<std::string, int64_t>{{me, 5}, {"other", 100}}));
    edit(board, [](nlohmann::json& j) { j["scores"].erase("other"); });
    a->SubmitScore("BEST", 4, {});
    a->SubmitScore("BEST", 9, {});
    EXPECT_EQ(scores(), (std::map<std::string, int64_t>{{me, 9}}));
    edit(board, [&](nlohmann::json& j) { j["scores"][me]["score"] = 20; });
    a->SubmitScore("BEST", 10, {});
    EXPECT_EQ(scores(), (std::map<std::string, int64_t>{{me, 20}}));
    a->Flush();
}

// The snapshot's texts are made by hand for speed: both must be exactly what the JSON library
// writes for them, so a reader of either form (this one before, any other) reads them alike.
TEST_F(GamesServiceTest, TheSnapshotIsWrittenAsTheJsonLibraryWritesIt) {
    auto a = Device();
    a->CreateText("text", PersistenceRule::Latest, "", "")->value("쿠폰 \"quoted\" \\ \n tab\t");
    a->CreateDouble("double", PersistenceRule::Highest, 0, 0)->value(0.1);
    a->CreateBool("bool", PersistenceRule::Latest, false, false)->value(true);
    a->CreateLong("long", PersistenceRule::Lowest, 0, 0)->value(-9000000000LL);
    ASSERT_TRUE(Save(*a));
    const std::string file = platform::Files::ReadAll(cloud + "/snapshot.json").value();
    const nlohmann::json outer = nlohmann::json::parse(file);
    EXPECT_EQ(file, outer.dump());
    EXPECT_EQ(outer["format"], 2);
    const std::string inner = platform::crypto::Open(Key(), outer["sealed"].get<std::string>()).value();
    EXPECT_EQ(inner, nlohmann::json::parse(inner).dump());
    auto b = Device();
    auto text = b->CreateText("text", PersistenceRule::Latest, "", "");
    ASSERT_TRUE(Load(*b));
    EXPECT_EQ(text->value(), "쿠폰 \"quoted\" \\ \n tab\t");
}

TEST_F(GamesServiceTest, CloudFolderComesFromTheSetting) {
    platform::Settings::Set("CLOUD_DIR", root + "/shared");
    EXPECT_EQ(GamesService::Instance().cloudDir(), root + "/shared");
    GamesService::Reset();
    platform::Settings::Erase("CLOUD_DIR");
    EXPECT_EQ(GamesService::Instance().cloudDir(), root + "/dataA/cloud");
}

} // namespace

// A folder kept in memory: everything the service keeps there works as on the disk, and nothing
// of it reaches the disk.
TEST_F(GamesServiceTest, AFolderKeptInMemoryNeverReachesTheDisk) {
    const std::string mem = root + "/mem";
    platform::Files::KeepInMemory(mem);
    {
        GamesService gs(GamesService::Options{mem + "/cloud"});
        gs.Initialize(true, true, false);
        gs.Flush();
        ASSERT_TRUE(gs.isSignedIn());
        gs.CreateInt("coins", PersistenceRule::Latest, 0, 0)->value(42);
        gs.SaveSnapshot();
        bool submitted = false;
        gs.SubmitScore("TOP", 10, [&](bool ok) { submitted = ok; });
        gs.Flush();
        EXPECT_TRUE(submitted);
        ASSERT_EQ(gs.ReadLeaderboard("TOP").size(), 1u);
        EXPECT_EQ(gs.ReadLeaderboard("TOP")[0].score, 10);
        EXPECT_TRUE(platform::Files::Exists(mem + "/cloud/snapshot.json"));
    }
    EXPECT_TRUE(platform::Files::Append(mem + "/log/a.txt", "one\n"));
    EXPECT_TRUE(platform::Files::Append(mem + "/log/a.txt", "two\n"));
    EXPECT_EQ(platform::Files::ReadAll(mem + "/log/a.txt").value_or(""), "one\ntwo\n");
    EXPECT_FALSE(platform::Files::WriteAtomic(mem + "/missing/x.json", "{}")) << "no such folder";
    const std::string aside = platform::Files::SetAside(mem + "/log/a.txt");
    EXPECT_FALSE(aside.empty());
    EXPECT_FALSE(platform::Files::Exists(mem + "/log/a.txt"));
    EXPECT_TRUE(platform::Files::Exists(aside));
    EXPECT_FALSE(fs::exists(mem)) << "nothing on the disk";
    // Paths beside the folder still go to the disk.
    ASSERT_TRUE(platform::Files::MakeDirs(root + "/memo"));
    EXPECT_TRUE(platform::Files::WriteAtomic(root + "/memo/x.json", "{}"));
    EXPECT_TRUE(fs::exists(root + "/memo/x.json"));
    platform::Files::KeepInMemory("");
    EXPECT_FALSE(platform::Files::Exists(mem + "/cloud/snapshot.json")) << "ending it drops the files";
}
