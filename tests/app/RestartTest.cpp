// What the player keeps survives a restart of the real game: the scene the pelmora binary builds,
// quit through the normal quit path, started again on the same data folder — in this process
// after a full reset, and as the pelmora binary itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/res/Resources.h"
#include "tests/DiskFull.h"
#include "tests/FolderContents.h"
#include "tests/ReadOnlyFolder.h"
#include "tests/app/MainSceneFixture.h"
#include "tests/app/ProgressFixture.h"

#include "app/MainScene.h"
#include "app/Options.h"
#include "data/AesEncryptor.h"
#include "data/CloudManager.h"
#include "data/CloudValue.h"
#include "data/EncryptPrefs.h"
#include "data/Prefs.h"
#include "data/SoundObject.h"
#include "data/StringLocalizer.h"
#include "engine/DateTime.h"
#include "engine/Engine.h"
#include "engine/ErrorBanner.h"
#include "engine/ErrorLog.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/EngineManager.h"
#include "framework/HapticManager.h"
#include "framework/StaticReset.h"
#include "framework/TimeManager.h"
#include "game/PlayBoard.h"
#include "game/PlayManager.h"
#include "game/rules/Defines.h"
#include "game/rules/Level.h"
#include "game/rules/RecordSave.h"
#include "platform/Crypto.h"
#include "platform/Files.h"
#include "platform/GamesService.h"
#include "platform/Settings.h"
#include "services/UIRequestReview.h"
#include "sim/HandRunner.h"
#include "ui/game/UICardGuide.h"
#include "ui/game/UIInGame.h"

namespace {

using mainscene::Frame;
using mainscene::PlayUntil;
using mainscene::Press;
using Pelmora::PlayBoard;
using Pelmora::PlayManager;

using progress::Backup;
using progress::PlayAroundABackup;
using progress::PlayHands;
using progress::Progress;

void ResetEverything() { Tamri::ResetAll(); }

class RestartTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pelmora-restart-XXXXXX";
        m_dir = mkdtemp(tmpl);
        m_settings = progress::SettingsWith(m_dir, "test-settings", nlohmann::json::object());
        platform::Files::SetAssetsDir(engine::Resources::SourceAssets());
    }
    void TearDown() override {
        engine::Engine::SetErrorSink(nullptr);
        engine::DateTime::SetClockOverride(nullptr);
        ResetEverything();
        engine::Time::SetFixedClock(false);
        platform::Settings::Reset();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // A process start as main() does it, on the test's data folder, up to the loaded data.
    void Start() {
        mainscene::Start(m_dir, m_settings);
        ASSERT_TRUE(Tamri::CloudManager::isDataLoaded());
    }
    // The normal quit path: the engine's quit at the end of a frame.
    static void Quit() {
        engine::Engine::Quit();
        Frame();
        ASSERT_TRUE(engine::Engine::isQuitting());
    }
    // The pelmora binary itself (or a copy of it), headless for a few seconds of frames on the same
    // data folder.
    int RunBinary(int frames, const std::string& binary = PELMORA_BINARY, std::string settings = "") const {
        return progress::RunBinary(m_dir, settings.empty() ? m_settings : settings, frames, binary);
    }

    // A settings file beside the test's own, with the test's settings and `extra` members.
    std::string SettingsWith(const std::string& name, const nlohmann::json& extra) const {
        return progress::SettingsWith(m_dir, name, extra);
    }
    // The values of the stored snapshot, opened as the games service opens it (null when none).
    static nlohmann::json SnapshotValues() {
        auto text = platform::GamesService::Instance().ReadSnapshotText();
        if (!text) return nullptr;
        const nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
        return j.is_object() && j.contains("values") ? j["values"] : nlohmann::json(nullptr);
    }
    // The settings the store keeps for this device alone, each off its default: two house rules, the
    // last server time, the screen-resolution level and the review flag.
    static void SetDeviceSettings() {
        PlayManager::isOpenShakeCard().Value(true);
        PlayManager::bonesPeeCount().Value(5);
        Tamri::PrefsDateTime("PREFS_LAST_FETCHED_SERVER_TIME", engine::DateTime::MinValue())
            .Value(engine::DateTime(2030, 5, 6, 7, 8, 9));
        Tamri::EncryptPrefs::SetInt(Tamri::EngineManager::KEY_SCREEN_RESOLUTION, 4);
        Tamri::EncryptPrefs::SetBool(Tamri::UIRequestReview::PREFS_KEY_REVIEW, true);
    }
    // Collects what reaches the player through the engine's error path from here on.
    std::vector<std::string>& CollectReports() {
        engine::Engine::SetErrorSink([this](const std::string& line) { m_reports.push_back(line); });
        return m_reports;
    }
    bool Reported(const std::string& part) const {
        for (const auto& r : m_reports)
            if (r.find(part) != std::string::npos) return true;
        return false;
    }
    std::string Reports() const {
        std::string all;
        for (const auto& r : m_reports) all += r + "\n";
        return all;
    }

    // Whether the player was told `words` (a notice not yet shown).
    static bool Told(const std::string& words) {
        const std::vector<std::string> notices = engine::ErrorLog::TakeNotices();
        return std::any_of(notices.begin(), notices.end(),
                           [&](const std::string& n) { return n.find(words) != std::string::npos; });
    }
    // The rows the error banner shows now, and whether one of them holds `words`.
    static std::vector<std::string> BannerRows() {
        std::vector<std::string> out;
        if (engine::GameObject* banner = engine::GameObject::Find("ErrorBanner"))
            for (auto* t : banner->GetComponentsInChildren<engine::ui::Text>())
                if (t->gameObject().activeInHierarchy()) out.push_back(t->text);
        return out;
    }
    static bool BannerShows(const std::string& words) {
        const std::vector<std::string> rows = BannerRows();
        return std::any_of(rows.begin(), rows.end(),
                           [&](const std::string& row) { return row.find(words) != std::string::npos; });
    }
    // The ways an entry of the store can give no value of its kind.
    enum class Damage {
        Undecipherable, // a changed byte: Base64 with its suffix, but it no longer deciphers
        NotAnObject, // it deciphers to a text that is no stored object
        NotBase64, // one character outside Base64
        OtherSuffix, // the suffix of another kind
        NoSuffix,
        Empty, // an empty text
        OtherEntry, // another entry's cipher text, which deciphers to a value of another size
        NoPlayer, // a text that deciphers but names neither a player nor a folder ("../../x")
        // The file stays a store, but the entry's value in it is no text at all:
        JsonNumber, // a number
        JsonNull, // null
        JsonArray, // an array
    };
    static constexpr Damage kDamages[] = {Damage::Undecipherable, Damage::NotAnObject, Damage::NotBase64,
                                          Damage::OtherSuffix,    Damage::NoSuffix,    Damage::Empty,
                                          Damage::OtherEntry,     Damage::NoPlayer,    Damage::JsonNumber,
                                          Damage::JsonNull,       Damage::JsonArray};
    static constexpr unsigned Bit(Damage how) { return 1u << static_cast<int>(how); }
    static std::string Name(Damage how) {
        const char* const names[] = {"does not decipher",
                                     "is no stored object",
                                     "is not Base64",
                                     "has another kind's suffix",
                                     "has no suffix",
                                     "is empty",
                                     "holds another entry's cipher text",
                                     "names no player",
                                     "is a JSON number",
                                     "is JSON null",
                                     "is a JSON array"};
        return names[static_cast<int>(how)];
    }
    // Damages the entry of `key` in the store file (`prefs`, the data folder's by default) in the
    // way `how`: the file stays JSON with the entry in it. Gives the file's bytes after.
    std::string DamageEntry(const std::string& key, Damage how = Damage::Undecipherable, std::string prefs = "") const {
        if (prefs.empty()) prefs = m_dir + "/prefs.json";
        nlohmann::json j = nlohmann::json::parse(std::ifstream(prefs));
        const std::string name = Tamri::EncryptPrefs::EncryptKey(key);
        EXPECT_TRUE(j["string"].contains(name)) << key << " is not stored";
        std::string text = j["string"][name].get<std::string>();
        const std::string suffix = text.substr(text.size() - 2);
        const std::string body = text.substr(0, text.size() - 2);
        switch (how) {
        case Damage::Undecipherable: {
            platform::Bytes raw = platform::crypto::Base64Decode(body).value();
            const platform::Bytes before = raw;
            for (int x = 1; x < 256; ++x) {
                raw = before;
                raw.back() ^= static_cast<uint8_t>(x);
                try {
                    Tamri::AesEncryptor::Decrypt(raw);
                } catch (const std::exception&) {
                    break; // the padding no longer checks
                }
            }
            text = platform::crypto::Base64Encode(raw) + suffix;
            break;
        }
        case Damage::NotAnObject:
            text = Tamri::AesEncryptor::Encrypt(std::string("not a stored object")) + suffix;
            break;
        case Damage::NotBase64: text = body.substr(0, 5) + "*" + body.substr(6) + suffix; break;
        case Damage::OtherSuffix: text = body + (suffix == "!I" ? "!L" : "!I"); break;
        case Damage::NoSuffix: text = body; break;
        case Damage::Empty: text.clear(); break;
        case Damage::OtherEntry: {
            // A text's entry gets a long's cipher text (8 bytes), any other a text's (16 bytes).
            const std::string donor = Tamri::EncryptPrefs::EncryptKey(
                suffix == "!S" ? "CLOUD_PLAYER_MONEY" : Tamri::CloudManager::kStoreOwnerKey);
            const std::string other = j["string"][donor].get<std::string>();
            text = other.substr(0, other.size() - 2) + suffix;
            break;
        }
        case Damage::NoPlayer: text = Tamri::AesEncryptor::Encrypt(std::string("../../x")) + suffix; break;
        case Damage::JsonNumber: j["string"][name] = 7; break;
        case Damage::JsonNull: j["string"][name] = nullptr; break;
        case Damage::JsonArray: j["string"][name] = nlohmann::json::array({text}); break;
        }
        if (j["string"][name].is_string()) j["string"][name] = text;
        std::ofstream(prefs, std::ios::trunc) << j.dump(1, '\t');
        return platform::Files::ReadAll(prefs).value();
    }
    // The copies of the store set aside in the data folder, by name, with their bytes.
    std::map<std::string, std::string> StoresSetAside() const {
        std::map<std::string, std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(m_dir))
            if (e.path().filename().string().rfind("prefs.json.bad-", 0) == 0)
                out[e.path().string()] = platform::Files::ReadAll(e.path().string()).value();
        return out;
    }
    // Whether the store text `copy` holds every entry of the store text `found`: the same text, or
    // for an enciphered one written again since (a new vector) the same value.
    static bool HoldsEveryEntry(const std::string& copy, const std::string& found) {
        const nlohmann::json c = nlohmann::json::parse(copy, nullptr, false);
        const nlohmann::json f = nlohmann::json::parse(found, nullptr, false);
        if (!c.is_object() || !f.is_object()) return false;
        const auto plain = [](const std::string& text) -> std::optional<platform::Bytes> {
            const auto raw = platform::crypto::Base64Decode(text.substr(0, text.size() < 2 ? 0 : text.size() - 2));
            try {
                if (raw) return Tamri::AesEncryptor::Decrypt(*raw);
            } catch (const std::exception&) {}
            return std::nullopt;
        };
        for (const char* section : {"int", "float", "string"})
            for (const auto& [key, value] : f[section].items()) {
                if (!c[section].contains(key)) return false;
                if (c[section][key] == value) continue;
                if (!value.is_string() || !c[section][key].is_string()) return false;
                const std::string a = value.get<std::string>(), b = c[section][key].get<std::string>();
                const auto pa = plain(a), pb = plain(b);
                if (a.substr(a.size() - 2) != b.substr(b.size() - 2) || !pa || pa != pb) return false;
            }
        return true;
    }
    std::string BinaryLog() const {
        return {std::istreambuf_iterator<char>(std::ifstream(m_dir + "/binary.log").rdbuf()), {}};
    }

    std::string m_dir;
    std::string m_settings;
    std::vector<std::string> m_reports;
};

TEST_F(RestartTest, ProgressWrittenInOneRunIsKeptByTheBinaryAndReadByTheNext) {
    Start();
    // A first run: the first-run money against the level-1 opponent.
    EXPECT_EQ(PlayManager::userLevel().Value(), 1);
    EXPECT_EQ(PlayManager::playerMoney().Value(), 10000);

    PlayManager::AddPlayerMoney(123456 - PlayManager::playerMoney().Value());
    PlayManager::SetNewEnemy(Pelmora::Level::GetLevelNoLimit(4), 98765);
    PlayManager::playRecord().IncTotalWin(12, 2, 5000);
    PlayManager::playRecord().IncTotalLose(300);
    PlayManager::SavePlayRecord();
    PlayManager::superBetStatus() = {true, false, true};
    PlayManager::SaveSuperBetStatus();
    Frame(240); // four seconds of focused play
    const float focused = Tamri::TimeManager::focusedTimeToday();
    EXPECT_GT(focused, 3.0f);
    const Progress written = Progress::Read();
    Quit();

    // The binary starts on the same folder, plays nothing and quits normally.
    ASSERT_EQ(RunBinary(30), 0) << std::ifstream(m_dir + "/binary.log").rdbuf();

    Start();
    EXPECT_EQ(Progress::Read(), written);
    EXPECT_EQ(PlayManager::userLevel().Value(), 4);
    EXPECT_EQ(PlayManager::playerMoney().Value(), 123456);
    // The clock's day values reached the disk: the stored focused time of today holds at least this
    // run's four seconds (and the binary's half second), counted up to a stored time.
    Tamri::PrefsFloat today("PREFS_FOCUSED_TIME_TODAY", 0.f);
    Tamri::PrefsLong savedAt("PREFS_FOCUSED_TIME_SAVED_TIME", 0);
    EXPECT_GE(today.Value(), focused);
    EXPECT_GT(savedAt.Value(), 0);
}

TEST_F(RestartTest, HandsPlayedOnThePlayersOwnProfileSurviveARestart) {
    Start();
    const int plays0 = PlayManager::playRecord().totalPlayCount();
    ASSERT_TRUE(PlayUntil([&] { return PlayManager::playRecord().totalPlayCount() >= plays0 + 3; }));
    const Progress played = Progress::Read();
    EXPECT_NE(played.money, 10000);
    Quit(); // in the middle of the next hand, as a player may

    Start();
    EXPECT_EQ(Progress::Read(), played);
}

TEST_F(RestartTest, ARestoreReloadsTheSceneWithTheSnapshotAndTheNextStartKeepsIt) {
    Start();
    ASSERT_TRUE(Tamri::CloudManager::isSignedIn());
    PlayManager::AddPlayerMoney(55555 - PlayManager::playerMoney().Value());
    PlayManager::playRecord().IncTotalWin(7, 0, 100);
    PlayManager::SavePlayRecord();
    bool saved = false;
    Tamri::CloudManager::SaveCloud([&](Tamri::RESULT_CODE c) { saved = c == Tamri::RESULT_CODE::SUCCESS; });
    for (int i = 0; i < 30 && !saved; ++i) Frame();
    ASSERT_TRUE(saved);
    const Progress backedUp = Progress::Read();

    PlayManager::AddPlayerMoney(-5555);
    PlayManager::playRecord().IncTotalLose(10);
    PlayManager::SavePlayRecord();

    // The player's restore: the game's question flow, its notices answered, then the reload.
    bool sawUnloaded = false;
    PlayManager::LoadCloudOnce();
    for (int i = 0; i < 600; ++i) {
        Press("PopupCanvas/PopupOk/Root/Ok");
        Frame();
        if (!Tamri::CloudManager::isDataLoaded()) sawUnloaded = true;
        if (sawUnloaded && PlayManager::isDataLoaded && Tamri::CloudManager::isDataLoaded()) break;
    }
    EXPECT_TRUE(sawUnloaded) << "the reload after the restore puts the loaded flag down";
    ASSERT_TRUE(PlayManager::isDataLoaded);
    EXPECT_EQ(Progress::Read(), backedUp);
    Quit();

    Start();
    EXPECT_EQ(Progress::Read(), backedUp);
}

TEST_F(RestartTest, TheSnapshotSavedAfterALevelUpHoldsTheNewLevelAndMoney) {
    Start();
    PlayManager::AddPlayerMoney(77777 - PlayManager::playerMoney().Value());
    Quit();
    // On the next start the level rises; the snapshot then holds this run's values.
    Start();
    ASSERT_TRUE(Tamri::CloudManager::isSignedIn());
    ASSERT_EQ(PlayManager::playerMoney().Value(), 77777);
    // An opponent with almost nothing left: the first lost hand of the opponent raises the level.
    PlayManager::s_iEnemyMoney().SetValue(1);
    ASSERT_TRUE(PlayUntil([] { return PlayManager::userLevel().Value() >= 2; }));
    Frame(10); // the snapshot is written on a later frame
    ASSERT_TRUE(std::filesystem::exists(m_dir + "/cloud/snapshot.json"));
    const nlohmann::json v = SnapshotValues();
    ASSERT_TRUE(v.is_object()) << v.dump();
    ASSERT_TRUE(v.contains("CLOUD_LEVEL") && v.contains("CLOUD_PLAYER_MONEY") && v.contains("CLOUD_ENEMY_MONEY"));
    EXPECT_EQ(v["CLOUD_LEVEL"]["value"], PlayManager::userLevel().Value());
    EXPECT_EQ(v["CLOUD_PLAYER_MONEY"]["value"], PlayManager::playerMoney().Value());
    EXPECT_EQ(v["CLOUD_ENEMY_MONEY"]["value"], PlayManager::enemyMoney().Value());
    EXPECT_TRUE(v.contains("CLOUD_PLAY_RECORD"));
}

// A clock ten minutes, or a hundred years, fast for some hands, then set right: the hands played
// after the correction are this device's latest writes whatever the wall clock says, so neither
// the next start nor a backup made after them gives them up for the fast hands of the snapshot.
TEST_F(RestartTest, HandsPlayedAfterTheClockIsSetRightAreNotRolledBackByFastOnes) {
    const struct {
        const char* what;
        int64_t fastBy; // ticks
    } clocks[] = {{"ten minutes", 10 * engine::TimeSpan::TicksPerMinute},
                  {"a hundred years", 36524 * engine::TimeSpan::TicksPerDay}};
    for (const auto& clock : clocks) {
        SCOPED_TRACE(clock.what);
        const std::string dir = m_dir + "/fast-" + std::to_string(clock.fastBy);
        const std::string settings = SettingsWith("shared-cloud", {{"CLOUD_DIR", dir + "/cloud"}});
        const int64_t fastBy = clock.fastBy;
        engine::DateTime::SetClockOverride([fastBy] {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
            return engine::DateTime(engine::DateTime::UnixEpochTicks + ns / 100 + fastBy, engine::DateTimeKind::Utc);
        });
        mainscene::Start(dir, settings);
        ASSERT_TRUE(Tamri::CloudManager::isSignedIn());
        const int plays0 = PlayManager::playRecord().totalPlayCount();
        ASSERT_TRUE(PlayUntil([&] { return PlayManager::playRecord().totalPlayCount() >= plays0 + 2; }));
        Backup();
        Quit();

        engine::DateTime::SetClockOverride(nullptr); // set right
        mainscene::Start(dir, settings);
        const int plays1 = PlayManager::playRecord().totalPlayCount();
        ASSERT_TRUE(PlayUntil([&] { return PlayManager::playRecord().totalPlayCount() >= plays1 + 2; }));
        const Progress played = Progress::Read();
        Quit();
        mainscene::Start(dir, settings);
        EXPECT_EQ(Progress::Read(), played) << "the next start keeps the hands after the correction";
        Backup();
        Quit();

        mainscene::Start(dir + "/other-device", settings);
        EXPECT_EQ(Progress::Read(), played) << "the backup holds them too";
        Quit();
        ResetEverything();
    }
}

// A write time that no clock can give, put into the store's write times or into one entry of the
// snapshot (sealed with the shipped key), is refused as damaged with one line: it neither stops
// this device's clock nor wins a comparison, so the hands played after it survive a restart and
// reach a second device (a data folder of its own on the same cloud folder). A time a clock can
// give, a hundred years ahead, is taken as it is, and the hands after it come later still.
TEST_F(RestartTest, AWriteTimeNoClockCanGiveIsRefusedAndTheHandsAfterItAreKept) {
    const int64_t now = (engine::DateTime::UtcNow().Ticks() - engine::DateTime::UnixEpochTicks) / 10;
    const struct {
        const char* what;
        nlohmann::json time;
        bool refused;
    } stamps[] = {{"INT64_MAX", INT64_MAX, true},
                  {"INT64_MAX - 1", INT64_MAX - 1, true},
                  {"now + 100 years", now + int64_t{36524} * 86'400'000'000, false},
                  {"negative", -1000, true},
                  {"a text", "soon", true}};
    const char* const kValues[] = {"CLOUD_LEVEL",       "CLOUD_PLAYER_MONEY", "CLOUD_ENEMY_MONEY",
                                   "CLOUD_PLAY_RECORD", "SPECIAL_REWARD",     "CLOUD_SUPER_BET"};
    int n = 0;
    for (const bool inSnapshot : {false, true}) {
        for (const auto& stamp : stamps) {
            SCOPED_TRACE(std::string(inSnapshot ? "snapshot entry: " : "store: ") + stamp.what);
            const std::string dir = m_dir + "/stamp-" + std::to_string(n++);
            const std::string device = dir + "/device";
            const std::string settings = SettingsWith("stamp", {{"CLOUD_DIR", dir + "/cloud"}});
            auto playHand = [] {
                const int plays = PlayManager::playRecord().totalPlayCount();
                return PlayUntil([&] { return PlayManager::playRecord().totalPlayCount() > plays; });
            };
            mainscene::Start(device, settings);
            ASSERT_TRUE(Tamri::CloudManager::isSignedIn());
            ASSERT_TRUE(playHand());
            Backup();
            Quit();

            if (inSnapshot) {
                const std::string path = dir + "/cloud/snapshot.json";
                const std::vector<uint8_t> key = Tamri::AesEncryptor::DeriveKey("cloud snapshot");
                nlohmann::json inner = nlohmann::json::parse(*platform::GamesService::Instance().ReadSnapshotText());
                ASSERT_TRUE(inner["values"].contains("CLOUD_PLAYER_MONEY"));
                inner["values"]["CLOUD_PLAYER_MONEY"]["time"] = stamp.time;
                std::ofstream(path, std::ios::trunc)
                    << nlohmann::json{{"format", 2}, {"sealed", platform::crypto::Seal(key, inner.dump())}}.dump();
            } else {
                // After the quit's last write: the store as the game left it, its times changed.
                for (const char* k : kValues) {
                    const std::string timeKey = Tamri::CloudValue::WriteTimeKey(k);
                    ASSERT_TRUE(Tamri::EncryptPrefs::HasKey(timeKey)) << k;
                    if (stamp.time.is_string()) Tamri::EncryptPrefs::SetString(timeKey, stamp.time.get<std::string>());
                    else Tamri::EncryptPrefs::SetLong(timeKey, stamp.time.get<int64_t>());
                }
                ASSERT_TRUE(engine::PlayerPrefs::Save());
            }

            m_reports.clear();
            CollectReports();
            mainscene::Start(device, settings);
            const auto refusals = [&] {
                return std::count_if(m_reports.begin(), m_reports.end(), [](const std::string& r) {
                    return r.find("refused") != std::string::npos && r.find("write time") != std::string::npos;
                });
            };
            EXPECT_EQ(refusals(), stamp.refused ? 1 : 0) << Reports();
            ASSERT_TRUE(playHand());
            Backup();
            ASSERT_TRUE(playHand()); // after the backup: on this device only
            const Progress played = Progress::Read();
            Quit();

            mainscene::Start(device, settings);
            EXPECT_EQ(Progress::Read(), played) << "the hands after the stamp survive a restart";
            Backup();
            Quit();
            mainscene::Start(dir + "/second-device", settings);
            EXPECT_EQ(Progress::Read(), played) << "and reach a second device";
            Quit();
            EXPECT_EQ(refusals(), stamp.refused ? 1 : 0) << "the next starts refuse nothing: " << Reports();
            engine::Engine::SetErrorSink(nullptr);
            ResetEverything();
        }
    }
}

using testsupport::DiskFull;

// Twice in one run: each time the player is told in words of their own, on the banner, and told
// again when the progress is saved.
TEST_F(RestartTest, HandsPlayedOnAFullDiskAreShownKeptAndSavedWhenSpaceReturns) {
    Start();
    engine::ErrorBanner::Show(true);
    Frame();
    const std::string store = m_dir + "/prefs.json";
    auto read = [&] {
        std::ifstream in(store, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    Progress played;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const std::string good = read();
        ASSERT_FALSE(good.empty());
        const int plays0 = PlayManager::playRecord().totalPlayCount();
        {
            DiskFull full(64);
            ASSERT_TRUE(PlayUntil([&] { return PlayManager::playRecord().totalPlayCount() >= plays0 + 2; }));
            played = Progress::Read();
            Frame();
            EXPECT_EQ(read(), good) << "the last good store stays on the disk";
            ASSERT_FALSE(engine::ErrorLog::faults().empty());
            const auto reports = engine::ErrorLog::reports();
            EXPECT_EQ(std::count_if(
                          reports.begin(), reports.end(),
                          [&](const std::string& r) { return r.find("cannot save " + store) != std::string::npos; }),
                      round);
            // The player sees it on the table for as long as the progress is not saved, without
            // the file's name.
            EXPECT_TRUE(BannerShows("진행 상황을 저장하지 못했습니다")) << testing::PrintToString(BannerRows());
            for (const std::string& row : BannerRows()) EXPECT_EQ(row.find("prefs.json"), std::string::npos) << row;
        }
        // Space is back: a later try writes the hands kept in memory (the tries back off, up to a
        // minute apart, sooner after a change), and the player is told.
        for (int i = 0; i < 62 * 60 && !engine::ErrorLog::faults().empty(); ++i) Frame();
        EXPECT_TRUE(engine::ErrorLog::faults().empty());
        EXPECT_NE(engine::ErrorLog::reports().back().find("again"), std::string::npos);
        EXPECT_TRUE(BannerShows("다시 저장했습니다")) << testing::PrintToString(BannerRows());
        EXPECT_FALSE(BannerShows("저장하지 못했습니다"));
    }
    const Progress saved = Progress::Read();
    EXPECT_GE(saved.plays, played.plays);
    Quit();

    Start();
    EXPECT_EQ(Progress::Read(), saved);
}

// The bests of hands won on a full disk reach the boards (순위표) once space is back, and the player
// is told that everything was saved again only when they are there; a quit while they are still
// not written ends the run as one with unsaved work. The boards keep them across a restart.
TEST_F(RestartTest, BestsOfHandsWonOnAFullDiskReachTheBoardsBeforeTheyAreToldSaved) {
    using Pelmora::RecordSave;
    const char* boards[] = {RecordSave::TOP_WIN_COUNT, RecordSave::BEST_WIN_STREAK, RecordSave::BEST_SCORE,
                            RecordSave::BEST_PRIZE};
    // What the boards hold of this player, and what the records hold.
    auto onBoards = [&] {
        std::map<std::string, int64_t> out;
        platform::GamesService& gs = platform::GamesService::Instance();
        for (const char* board : boards)
            for (const auto& e : gs.ReadLeaderboard(board))
                if (e.playerId == gs.playerId()) out[board] = e.score;
        return out;
    };
    auto bests = [&] {
        const RecordSave& r = PlayManager::playRecord();
        std::map<std::string, int64_t> out{{RecordSave::TOP_WIN_COUNT, r.totalWin()},
                                           {RecordSave::BEST_WIN_STREAK, r.topWinStreak()},
                                           {RecordSave::BEST_SCORE, r.topScore()},
                                           {RecordSave::BEST_PRIZE, r.topEarnMoney()}};
        for (auto it = out.begin(); it != out.end();) it = it->second > 0 ? std::next(it) : out.erase(it);
        return out;
    };
    auto winOnAFullDisk = [&] {
        ASSERT_TRUE(platform::GamesService::Instance().isSignedIn());
        const int wins0 = PlayManager::playRecord().totalWin();
        DiskFull full(64);
        ASSERT_TRUE(PlayUntil([&] { return PlayManager::playRecord().totalWin() > wins0; }));
        Frame();
        EXPECT_NE(onBoards(), bests()) << "nothing of the win reached the boards";
    };

    // A quit while the disk is still full: the boards are named among the faults (exit 3).
    Start();
    winOnAFullDisk();
    {
        DiskFull full(64);
        Quit();
        const auto faults = engine::ErrorLog::faults();
        EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [](const std::string& f) {
            return f.find("leaderboards/BEST_SCORE.json") != std::string::npos;
        })) << testing::PrintToString(faults);
    }

    // Space comes back during the next run: the boards are written on the store's retries, and
    // "saved again" comes only when they hold the records' bests.
    Start();
    CollectReports();
    std::map<std::string, int64_t> boardsWhenToldSaved;
    engine::Engine::SetErrorSink([&](const std::string& line) {
        m_reports.push_back(line);
        if (line.find("nothing was lost") != std::string::npos) boardsWhenToldSaved = onBoards();
    });
    winOnAFullDisk();
    const auto won = bests();
    for (int i = 0; i < 62 * 60 && !engine::ErrorLog::faults().empty(); ++i) Frame();
    EXPECT_TRUE(engine::ErrorLog::faults().empty()) << testing::PrintToString(engine::ErrorLog::faults());
    EXPECT_EQ(onBoards(), won);
    EXPECT_EQ(boardsWhenToldSaved, won) << Reports();
    Quit();

    Start();
    EXPECT_EQ(bests(), won);
    EXPECT_EQ(onBoards(), won);
}

// A backup and a new best that cannot reach a read-only cloud folder each say so in their own
// words while they wait, and the store, written meanwhile, is not blamed. Once the folder takes
// files again both go through, and "saved again" comes once, when both have.
TEST_F(RestartTest, ABackupAndABestThatWaitForTheCloudSayWhichWhileTheStoreIsSaved) {
    using Pelmora::RecordSave;
    const std::string cloud = m_dir + "/cloud";
    const std::string storeSentence = "진행 상황을 저장하지 못했습니다";
    const std::string backupSentence = "클라우드에 백업하지 못했습니다. 게임이 계속 다시 시도합니다.";
    const std::string boardSentence = "순위표에 기록을 올리지 못했습니다. 게임이 계속 다시 시도합니다.";
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    auto standing = [](const std::string& sentence) {
        const auto notices = engine::ErrorLog::faultNotices();
        return std::find(notices.begin(), notices.end(), sentence) != notices.end();
    };
    auto storeBlamed = [&] {
        const auto notices = engine::ErrorLog::faultNotices();
        return std::any_of(notices.begin(), notices.end(),
                           [&](const std::string& n) { return n.find(storeSentence) != std::string::npos; });
    };
    auto bestOnBoard = [] {
        platform::GamesService& gs = platform::GamesService::Instance();
        for (const auto& e : gs.ReadLeaderboard(RecordSave::TOP_WIN_COUNT))
            if (e.playerId == gs.playerId()) return e.score;
        return int64_t(0);
    };

    Start();
    engine::ErrorBanner::Show(true);
    Frame();
    std::filesystem::create_directories(cloud + "/leaderboards");
    const std::string snapshotBefore = read(cloud + "/snapshot.json");
    {
        testsupport::ReadOnlyFolder readOnly({cloud, cloud + "/leaderboards"});
        if (!readOnly.holds()) GTEST_SKIP() << "no folder can be made read-only here";
        // 설정 -> 백업 -> 예.
        ASSERT_TRUE(Press("OptionCanvas/Option/OpenOption"));
        Frame();
        ASSERT_TRUE(Press("OptionCanvas/Option/Root/Contents/Save"));
        Frame();
        ASSERT_TRUE(Press("PopupCanvas/PopupYesNo/Root/Yes"));
        Frame(120);
        EXPECT_TRUE(standing(backupSentence)) << testing::PrintToString(engine::ErrorLog::faultNotices());
        EXPECT_TRUE(BannerShows("클라우드에 백업하지 못했습니다")) << testing::PrintToString(BannerRows());
        EXPECT_FALSE(storeBlamed()) << testing::PrintToString(engine::ErrorLog::faultNotices());
        EXPECT_FALSE(BannerShows(storeSentence)) << testing::PrintToString(BannerRows());
        Press("PopupCanvas/PopupOk/Root/Ok");
        Press("OptionCanvas/Option/Root/Contents/Close");
        Frame();

        // A win: its count is a new best, which the board cannot take.
        const int wins0 = PlayManager::playRecord().totalWin();
        ASSERT_TRUE(PlayUntil([&] { return PlayManager::playRecord().totalWin() > wins0; }));
        Frame(120);
        EXPECT_LT(bestOnBoard(), PlayManager::playRecord().totalWin());
        EXPECT_TRUE(standing(boardSentence)) << testing::PrintToString(engine::ErrorLog::faultNotices());
        EXPECT_TRUE(standing(backupSentence));
        EXPECT_FALSE(storeBlamed()) << testing::PrintToString(engine::ErrorLog::faultNotices());
        EXPECT_FALSE(BannerShows(storeSentence)) << testing::PrintToString(BannerRows());
        EXPECT_EQ(read(cloud + "/snapshot.json"), snapshotBefore);
    }

    // The folder takes files again: the store's retries write both, and only then is the player
    // told that everything was saved.
    int toldSaved = 0;
    bool bothThereWhenTold = false;
    CollectReports();
    engine::Engine::SetErrorSink([&](const std::string& line) {
        m_reports.push_back(line);
        if (line.find("nothing was lost") == std::string::npos) return;
        ++toldSaved;
        bothThereWhenTold =
            read(cloud + "/snapshot.json") != snapshotBefore && bestOnBoard() == PlayManager::playRecord().totalWin();
    });
    for (int i = 0; i < 62 * 60 && !engine::ErrorLog::faults().empty(); ++i) Frame();
    EXPECT_TRUE(engine::ErrorLog::faults().empty()) << testing::PrintToString(engine::ErrorLog::faults());
    EXPECT_EQ(toldSaved, 1) << Reports();
    EXPECT_TRUE(bothThereWhenTold);
    EXPECT_TRUE(BannerShows("다시 저장했습니다")) << testing::PrintToString(BannerRows());
}

// The player's stop and its settlement reach the disk in the same call: a game killed right after
// it (no quit, no frame end) starts again with the hand settled.
TEST_F(RestartTest, AStopIsStoredTogetherWithItsSettlement) {
    Start();
    using PlayBoard = Pelmora::PlayBoard;
    // Hands on auto play, every question answered except go or stop, until the player is asked.
    bool asked = false;
    for (int i = 0; i < 120000 && !asked; ++i) {
        if (PlayBoard::currentStatus.value() != PlayBoard::STATUS::NONE && !PlayBoard::isAutoPlay().Value())
            PlayBoard::SetAutoPlay(true);
        for (const char* p :
             {"PopupCanvas/ResultWin/Root/Ok", "PopupCanvas/ResultLose/Root/Ok", "PopupCanvas/PopupOk/Root/Ok",
              "PopupCanvas/PopupOkMoney/Root/Ok", "PopupCanvas/PopupSpecialOkMoney/Root/Ok",
              "PopupCanvas/PopupLevelUp/Root/Ok", "PopupCanvas/PopupChongtong/Root/Stop",
              "PopupCanvas/PopupSuperBet/Root/Pass", "PopupCanvas/PopupBankruptcy/Root/No",
              "PopupCanvas/PopupCardType/Root/Pee", "PopupCanvas/PopupCardChoice/Root/Slot0",
              "PopupCanvas/PopupShakeAsk/Root/Yes", "GameCanvas/PlayMenu/Play"})
            Press(p);
        Frame();
        asked = mainscene::Shown("PopupCanvas/PopupGoStop");
    }
    ASSERT_TRUE(asked);
    ASSERT_FALSE(engine::PlayerPrefs::isDirty());
    const int plays = PlayManager::playRecord().totalPlayCount();

    // The stop, outside any frame: nothing flushes the store after it.
    PlayManager::ReqStopPlay(true);
    const Progress settled = Progress::Read();
    ASSERT_EQ(settled.plays, plays + 1);

    ResetEverything(); // a kill: no quit, no last flush
    Start();
    EXPECT_EQ(Progress::Read(), settled);
}

// Without a usable cipher key nothing could be stored: the binary refuses to start. A key of
// another length than 16 bytes is refused too, never cut to fit.
TEST_F(RestartTest, ACipherKeyThatCannotServeIsAStartUpError) {
    for (const char* key : {"", "fifteen-bytes!!", "seventeen-bytes!!"}) {
        SCOPED_TRACE(std::string("key of ") + std::to_string(std::string(key).size()) + " bytes");
        std::ofstream(m_settings) << nlohmann::json{{"ENCRYPT_PREFS_KEY", key}}.dump();
        EXPECT_NE(RunBinary(5), 0);
        std::ifstream log(m_dir + "/binary.log");
        const std::string text{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
        EXPECT_NE(text.find("ENCRYPT_PREFS_KEY"), std::string::npos) << text;
        EXPECT_EQ(text.find(key[0] ? key : "\x01"), std::string::npos) << "the key itself is never shown";
        EXPECT_FALSE(std::filesystem::exists(m_dir + "/prefs.json"));
    }
}

// A store made under one key, started with another: the binary says so and leaves the store as it
// was, instead of playing on an empty profile or the cloud snapshot.
TEST_F(RestartTest, AStoreMadeUnderAnotherKeyIsAStartUpError) {
    ASSERT_EQ(RunBinary(5), 0) << std::ifstream(m_dir + "/binary.log").rdbuf();
    std::ifstream before(m_dir + "/prefs.json");
    const std::string stored{std::istreambuf_iterator<char>(before), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(stored.empty());

    std::ofstream(m_settings)
        << R"({"AD_CONSENT": "denied", "AD_SPONSOR_SECONDS": 0, "ENCRYPT_PREFS_KEY": "anotherKey123456"})";
    EXPECT_NE(RunBinary(5), 0);
    std::ifstream log(m_dir + "/binary.log");
    const std::string text{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("another key"), std::string::npos) << text;
    std::ifstream after(m_dir + "/prefs.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), std::istreambuf_iterator<char>()), stored);
}

// The store's names are enciphered with the vector in assets/encryptprefs.txt. A copy of the
// binary beside a copy of the assets whose vector file was saved with a byte-order mark, or had
// one of its first 16 bytes changed, refuses the store with exit 2 and one line, and writes
// nothing: the data folder stays as it was. The shipped vector opens it again.
TEST_F(RestartTest, AStoreMadeWithAnotherCipherVectorIsAStartUpError) {
    namespace fs = std::filesystem;
    const std::string game = m_dir + "/game";
    fs::create_directories(game);
    fs::copy_file(PELMORA_BINARY, game + "/pelmora");
    fs::permissions(game + "/pelmora", fs::perms::owner_exec, fs::perm_options::add);
    fs::copy(engine::Resources::SourceAssets(), game + "/assets", fs::copy_options::recursive);
    const std::string binary = game + "/pelmora";
    const std::string vectorFile = game + "/assets/encryptprefs.txt";
    const std::string shipped{std::istreambuf_iterator<char>(std::ifstream(vectorFile, std::ios::binary).rdbuf()), {}};
    ASSERT_GE(shipped.size(), 16u);

    const std::string data = m_dir + "/data";
    const std::string ownSettings = m_settings;
    m_settings = SettingsWith("data-folder", {{"CLOUD_DIR", data + "/cloud"}});
    const auto runOn = [&] {
        const std::string cmd = "'" + binary + "' --headless --frames 5 --data-dir '" + data + "' --settings '" +
                                m_settings + "' >'" + m_dir + "/binary.log' 2>&1";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    ASSERT_EQ(runOn(), 0) << std::ifstream(m_dir + "/binary.log").rdbuf();
    // Everything in the data folder, byte for byte (the lock's content is the game's own).
    const auto before = testsupport::FolderContents(data);
    ASSERT_TRUE(before.count("prefs.json"));

    std::string oneByte = shipped;
    oneByte[3] = static_cast<char>(oneByte[3] ^ 0x20);
    for (const std::string& vector : {"\xEF\xBB\xBF" + shipped, oneByte}) {
        SCOPED_TRACE(vector.substr(0, 16));
        std::ofstream(vectorFile, std::ios::binary | std::ios::trunc) << vector;
        EXPECT_EQ(runOn(), 2);
        const std::string log{std::istreambuf_iterator<char>(std::ifstream(m_dir + "/binary.log").rdbuf()), {}};
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find("made with another vector"), std::string::npos) << log;
        EXPECT_EQ(testsupport::FolderContents(data), before) << "nothing is written";
    }
    std::ofstream(vectorFile, std::ios::binary | std::ios::trunc) << shipped;
    EXPECT_EQ(runOn(), 0) << std::ifstream(m_dir + "/binary.log").rdbuf();
    m_settings = ownSettings;
}

// A store made before stores kept their key check, started under another key: refused with a
// line naming the likely cause, the store left byte for byte; its own key still opens it.
TEST_F(RestartTest, AStoreWithoutItsKeyCheckIsRefusedUnderAnotherKeyAndOpensUnderItsOwn) {
    Start();
    PlayManager::AddPlayerMoney(53095 - PlayManager::playerMoney().Value());
    PlayManager::SetNewEnemy(Pelmora::Level::GetLevelNoLimit(7), 4321);
    const Progress kept = Progress::Read();
    Quit();
    const std::string prefs = m_dir + "/prefs.json";
    nlohmann::json j = nlohmann::json::parse(std::ifstream(prefs));
    j["string"].erase(Tamri::EncryptPrefs::kKeyCheckName);
    std::ofstream(prefs, std::ios::trunc) << j.dump(1, '\t');
    std::ifstream before(prefs);
    const std::string stored{std::istreambuf_iterator<char>(before), std::istreambuf_iterator<char>()};

    const std::string own = m_settings;
    m_settings = SettingsWith("other-key", {{"ENCRYPT_PREFS_KEY", "anotherKey123456"}});
    EXPECT_EQ(RunBinary(5), 2);
    std::ifstream log(m_dir + "/binary.log");
    const std::string text{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("most likely made under another key"), std::string::npos) << text;
    std::ifstream after(prefs);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), std::istreambuf_iterator<char>()), stored);

    m_settings = own;
    ASSERT_EQ(RunBinary(5), 0) << std::ifstream(m_dir + "/binary.log").rdbuf();
    Start();
    EXPECT_EQ(Progress::Read(), kept);
}

// The store names the player it belongs to. Profile A's store copied into profile B's data folder
// (each with a cloud folder of its own) is kept apart for A (players/<A>.json) by the binary's next
// start with one line, and B plays on its own snapshot; B's next backup holds none of A's progress. A start signed out
// cannot tell whose store it is and plays on it as it stands, but never makes it B's: the next
// signed-in start refuses it all the same, and so does a sign-in later in that run. A store that
// names no player (made before stores named theirs) is adopted for the player, as it is.
TEST_F(RestartTest, AStoreOfAnotherPlayerIsKeptApartAndTheOwnSnapshotKept) {
    namespace fs = std::filesystem;
    const std::string a = m_dir + "/profile-a";
    mainscene::Start(a, m_settings);
    ASSERT_TRUE(Tamri::CloudManager::isSignedIn());
    const std::string playerA = platform::GamesService::Instance().playerId();
    PlayManager::AddPlayerMoney(987654 - PlayManager::playerMoney().Value());
    PlayManager::SetNewEnemy(Pelmora::Level::GetLevelNoLimit(9), 8642);
    Quit();

    Start(); // profile B, on the test's own data folder
    const std::string playerB = platform::GamesService::Instance().playerId();
    ASSERT_NE(playerA, playerB);
    PlayManager::AddPlayerMoney(24680 - PlayManager::playerMoney().Value());
    PlayManager::SetNewEnemy(Pelmora::Level::GetLevelNoLimit(3), 1357);
    Backup();
    const Progress own = Progress::Read();
    Quit();

    const std::string store = m_dir + "/prefs.json";
    const auto setAside = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(m_dir))
            if (e.path().filename().string().rfind("prefs.json.bad-", 0) == 0) ++n;
        return n;
    };
    const std::string signedOut = SettingsWith("signed-out", {{"GAMES_SERVICE_FAIL_SIGNIN", true}});
    const std::string keptForA = m_dir + "/players/" + playerA + ".json";
    for (const bool firstSignedOut : {false, true}) {
        SCOPED_TRACE(firstSignedOut ? "a start signed out first" : "signed in");
        fs::copy_file(a + "/prefs.json", store, fs::copy_options::overwrite_existing);
        fs::remove(keptForA);
        const int asideBefore = setAside();
        if (firstSignedOut) {
            mainscene::Start(m_dir, signedOut);
            EXPECT_FALSE(Tamri::CloudManager::isSignedIn());
            EXPECT_EQ(PlayManager::playerMoney().Value(), 987654) << "signed out, whose store it is cannot be told";
            Quit();
            ResetEverything();
        }
        ASSERT_EQ(RunBinary(30), 0) << std::ifstream(m_dir + "/binary.log").rdbuf();
        const std::string log{std::istreambuf_iterator<char>(std::ifstream(m_dir + "/binary.log").rdbuf()), {}};
        const std::string line = "belongs to another player (" + playerA + "), not to " + playerB;
        EXPECT_NE(log.find(line), std::string::npos) << log;
        EXPECT_EQ(log.find(line), log.rfind(line)) << "one line: " << log;
        EXPECT_NE(log.find("kept for that player as " + keptForA), std::string::npos) << log;
        EXPECT_TRUE(fs::exists(keptForA));
        EXPECT_EQ(setAside(), asideBefore) << "kept for its player, not as a damaged file";

        m_reports.clear();
        CollectReports();
        Start();
        EXPECT_EQ(Progress::Read(), own) << "B's own progress, from its snapshot";
        EXPECT_FALSE(Reported("another player")) << Reports();
        Backup();
        const nlohmann::json v = SnapshotValues();
        EXPECT_EQ(v["CLOUD_PLAYER_MONEY"]["value"], 24680);
        EXPECT_EQ(v["CLOUD_LEVEL"]["value"], 3);
        Quit();
        engine::Engine::SetErrorSink(nullptr);
    }

    // Signed out at the start, then signed in while playing: the store is refused at that sign-in,
    // and the game goes on with B's snapshot.
    fs::copy_file(a + "/prefs.json", store, fs::copy_options::overwrite_existing);
    const int asideBefore = setAside();
    m_reports.clear();
    CollectReports();
    mainscene::Start(m_dir, signedOut);
    ASSERT_FALSE(Tamri::CloudManager::isSignedIn());
    EXPECT_EQ(PlayManager::playerMoney().Value(), 987654);
    platform::Settings::Set("GAMES_SERVICE_FAIL_SIGNIN", false);
    bool signedIn = false;
    Tamri::CloudManager::SignInCloud([&](Tamri::RESULT_CODE c) { signedIn = c == Tamri::RESULT_CODE::SUCCESS; });
    for (int i = 0; i < 30 && !(signedIn && Progress::Read() == own); ++i) Frame();
    ASSERT_TRUE(signedIn);
    EXPECT_EQ(Progress::Read(), own);
    EXPECT_EQ(std::count_if(m_reports.begin(), m_reports.end(),
                            [](const std::string& r) { return r.find("another player") != std::string::npos; }),
              1)
        << Reports();
    EXPECT_EQ(setAside(), asideBefore);
    Quit();
    engine::Engine::SetErrorSink(nullptr);
    Start();
    EXPECT_EQ(Progress::Read(), own);
    Quit();

    // A store that names no player: adopted, nothing set aside, nothing said.
    Tamri::EncryptPrefs::DeleteKey(Tamri::CloudManager::kStoreOwnerKey);
    ASSERT_TRUE(engine::PlayerPrefs::Save());
    const int asideBeforeAdopting = setAside();
    m_reports.clear();
    CollectReports();
    Start();
    EXPECT_EQ(Progress::Read(), own);
    EXPECT_TRUE(m_reports.empty()) << Reports();
    EXPECT_EQ(Tamri::EncryptPrefs::GetString(Tamri::CloudManager::kStoreOwnerKey), playerB);
    EXPECT_EQ(setAside(), asideBeforeAdopting);
}

// A device whose first start cannot sign in plays on a first-run profile; the next start, signed
// in, finds another device's snapshot. The snapshot's progress survives, a later level-up save
// keeps it, and hands played after that save are this device's latest and survive the next start.
TEST_F(RestartTest, AProfileMadeWhileSignedOutNeverOverwritesTheSnapshot) {
    const std::string cloud = m_dir + "/shared-cloud";
    const std::string otherDevice = m_dir + "/other-device";
    const std::string signedIn = SettingsWith("signed-in", {{"CLOUD_DIR", cloud}});
    const std::string signedOut =
        SettingsWith("signed-out", {{"CLOUD_DIR", cloud}, {"GAMES_SERVICE_FAIL_SIGNIN", true}});

    // The other device: level 5 with 99,999, backed up.
    mainscene::Start(otherDevice, signedIn);
    PlayManager::SetNewEnemy(Pelmora::Level::GetLevelNoLimit(5), 400000);
    PlayManager::AddPlayerMoney(99999 - PlayManager::playerMoney().Value());
    Backup();
    Quit();

    // This device's first start cannot sign in: the first-run profile.
    CollectReports();
    mainscene::Start(m_dir, signedOut);
    EXPECT_FALSE(Tamri::CloudManager::isSignedIn());
    EXPECT_EQ(PlayManager::userLevel().Value(), 1);
    EXPECT_EQ(PlayManager::playerMoney().Value(), 10000);
    EXPECT_TRUE(Reported("cloud snapshot could not be loaded")) << Reports();
    Quit();

    // The next start is signed in: the snapshot's progress, not the fallback's.
    mainscene::Start(m_dir, signedIn);
    ASSERT_TRUE(Tamri::CloudManager::isSignedIn());
    EXPECT_EQ(PlayManager::userLevel().Value(), 5);
    EXPECT_EQ(PlayManager::playerMoney().Value(), 99999);
    EXPECT_EQ(PlayManager::enemyMoney().Value(), 400000);

    // A level-up saves the snapshot from there on.
    PlayManager::s_iEnemyMoney().SetValue(1);
    ASSERT_TRUE(PlayUntil([] { return PlayManager::userLevel().Value() >= 6; }));
    Frame(10);
    const int64_t afterLevelUp = PlayManager::playerMoney().Value();
    EXPECT_GT(afterLevelUp, 99999);
    const nlohmann::json v = SnapshotValues();
    ASSERT_TRUE(v.is_object());
    EXPECT_EQ(v["CLOUD_LEVEL"]["value"], 6);
    EXPECT_EQ(v["CLOUD_PLAYER_MONEY"]["value"], afterLevelUp);

    // Hands after that save are newer than the snapshot: the next start keeps them.
    const int plays = PlayManager::playRecord().totalPlayCount();
    ASSERT_TRUE(PlayUntil([&] { return PlayManager::playRecord().totalPlayCount() >= plays + 2; }));
    const Progress played = Progress::Read();
    Quit();
    mainscene::Start(m_dir, signedIn);
    EXPECT_EQ(Progress::Read(), played);
}

// Two devices of one player: the one behind backs up after the one ahead reached its level. The
// device ahead keeps its level at its next start (the highest of the two wins), takes the later
// money, and its next backup holds its level again.
TEST_F(RestartTest, ALaterBackupAtALowerLevelDoesNotLowerTheLevel) {
    const std::string shared = SettingsWith("shared", {{"CLOUD_DIR", m_dir + "/shared-cloud"}});

    mainscene::Start(m_dir, shared);
    ASSERT_TRUE(Tamri::CloudManager::isSignedIn());
    PlayManager::SetNewEnemy(Pelmora::Level::GetLevelNoLimit(8), 400000);
    Quit();

    mainscene::Start(m_dir + "/other-device", shared);
    ASSERT_TRUE(Tamri::CloudManager::isSignedIn());
    ASSERT_LT(PlayManager::userLevel().Value(), 3) << "level 8 was never backed up";
    PlayManager::SetNewEnemy(Pelmora::Level::GetLevelNoLimit(3), 1357);
    PlayManager::AddPlayerMoney(55555 - PlayManager::playerMoney().Value());
    Backup();
    Quit();

    mainscene::Start(m_dir, shared);
    ASSERT_TRUE(Tamri::CloudManager::isDataLoaded());
    EXPECT_EQ(PlayManager::userLevel().Value(), 8);
    EXPECT_EQ(PlayManager::playerMoney().Value(), 55555) << "the later money";
    Backup();
    EXPECT_EQ(SnapshotValues()["CLOUD_LEVEL"]["value"], 8);
}

// The snapshot beside the store is sealed: a damaged store is restored from a snapshot that checks,
// with a word to the player, and never from one edited by hand.
TEST_F(RestartTest, ADamagedStoreIsRestoredOnlyFromASnapshotThatChecks) {
    enum class Edit { None, PlainText, OneCharacter };
    for (Edit edit : {Edit::None, Edit::PlainText, Edit::OneCharacter}) {
        SCOPED_TRACE(static_cast<int>(edit));
        std::filesystem::remove_all(m_dir + "/cloud");
        std::filesystem::remove(m_dir + "/prefs.json");
        m_reports.clear();
        Start();
        PlayManager::AddPlayerMoney(55555 - PlayManager::playerMoney().Value());
        Backup();
        Quit();

        const std::string snapshot = m_dir + "/cloud/snapshot.json";
        std::ifstream in(snapshot);
        std::string sealed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        in.close();
        ASSERT_EQ(sealed.find("55555"), std::string::npos) << "the money is not readable in the file";
        if (edit == Edit::PlainText) {
            nlohmann::json plain = nlohmann::json::parse(*platform::GamesService::Instance().ReadSnapshotText());
            plain["values"]["CLOUD_PLAYER_MONEY"]["value"] = 999999999;
            std::ofstream(snapshot) << plain.dump();
        } else if (edit == Edit::OneCharacter) {
            const size_t at = sealed.find("\"sealed\"") + 20;
            sealed[at] = sealed[at] == 'A' ? 'B' : 'A';
            std::ofstream(snapshot) << sealed;
        }
        std::ofstream(m_dir + "/prefs.json") << "{ damaged";

        CollectReports();
        Start();
        if (edit == Edit::None) {
            EXPECT_EQ(PlayManager::playerMoney().Value(), 55555);
            EXPECT_TRUE(Reported("restored from the cloud snapshot")) << Reports();
        } else {
            EXPECT_EQ(PlayManager::playerMoney().Value(), 10000) << "a fresh profile, not the edited money";
            EXPECT_TRUE(Reported("refused")) << Reports();
            bool setAside = false;
            for (const auto& e : std::filesystem::directory_iterator(m_dir + "/cloud"))
                if (e.path().filename().string().rfind("snapshot.json.bad", 0) == 0) setAside = true;
            EXPECT_TRUE(setAside);
        }
        Quit();
        ResetEverything();
    }
}

// A store that is not there at all is filled from the backup, and the binary says so in one line:
// on a new device that is the player's progress coming back, and where the store was removed it is
// the hands since the backup that the player misses. A first run, with no backup, says nothing.
TEST_F(RestartTest, ANoStoreStartFilledFromTheBackupSaysSo) {
    Start();
    ASSERT_TRUE(PlayHands(2));
    Backup();
    const Progress backedUp = Progress::Read();
    Quit();
    std::filesystem::remove(m_dir + "/prefs.json");
    ASSERT_EQ(RunBinary(60), 0) << BinaryLog();
    const std::string log = BinaryLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("there is no local store on this device (a new device, or the store was removed); the "
                       "progress was restored from the cloud snapshot"),
              std::string::npos)
        << log;
    Start();
    EXPECT_EQ(Progress::Read(), backedUp);
    Quit();

    std::filesystem::remove_all(m_dir + "/cloud");
    std::filesystem::remove(m_dir + "/prefs.json");
    ASSERT_EQ(RunBinary(60), 0) << BinaryLog();
    EXPECT_EQ(BinaryLog(), "");
}

// The player is who the data folder names, not one small file: a profile removed, damaged, cut
// short or over its bound is made again, at the binary's next start, for the player the snapshot
// names (or, never backed up, the one the store names), with one line; every hand is kept.
TEST_F(RestartTest, AProfileThatCannotBeReadIsMadeAgainForThePlayerTheFolderNames) {
    namespace fs = std::filesystem;
    enum class Damage { Removed, Garbage, CutShort, OverItsBound };
    const struct {
        Damage damage;
        bool backedUp;
    } cases[] = {{Damage::Removed, true},      {Damage::Garbage, true},  {Damage::CutShort, true},
                 {Damage::OverItsBound, true}, {Damage::Removed, false}, {Damage::Garbage, false}};
    const std::string profile = m_dir + "/cloud/profile.json";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.damage)) + (c.backedUp ? " backed up" : " never backed up"));
        fs::remove_all(m_dir + "/cloud");
        fs::remove(m_dir + "/prefs.json");
        Start();
        const std::string id = platform::GamesService::Instance().playerId();
        ASSERT_TRUE(PlayHands(3));
        PlayManager::SetNewEnemy(Pelmora::Level::GetLevelNoLimit(7), 123456);
        if (c.backedUp) Backup();
        const Progress played = Progress::Read();
        Quit();
        if (!c.backedUp) fs::remove(m_dir + "/cloud/snapshot.json");

        const std::string good = platform::Files::ReadAll(profile).value();
        switch (c.damage) {
        case Damage::Removed: fs::remove(profile); break;
        case Damage::Garbage: std::ofstream(profile, std::ios::trunc) << "garbage"; break;
        case Damage::CutShort: fs::resize_file(profile, 10); break;
        case Damage::OverItsBound:
            std::ofstream(profile, std::ios::app) << std::string((size_t{64} << 10) + 1 - good.size(), ' ');
            break;
        }
        ASSERT_EQ(RunBinary(60), 0) << BinaryLog();
        const std::string log = BinaryLog();
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find("made again for the player " + id + " whom " +
                           (c.backedUp ? "the cloud snapshot" : "this device's store") + " names"),
                  std::string::npos)
            << log;

        Start();
        EXPECT_EQ(platform::GamesService::Instance().playerId(), id);
        EXPECT_EQ(Progress::Read(), played);
        Quit();
    }
}

// A first run whose cloud folder takes no file (read-only, full) plays signed in on a profile kept
// in memory and ends unsaved for it; the next start, on a working disk, finds the player again by
// the store, which names them, and keeps every hand.
TEST_F(RestartTest, AProfileThatCouldNotBeWrittenIsFoundAgainAtTheNextStart) {
    namespace fs = std::filesystem;
    const std::string cloud = m_dir + "/cloud";
    fs::create_directories(cloud);
    std::string id;
    Progress played;
    {
        testsupport::ReadOnlyFolder readOnly({cloud});
        Start();
        ASSERT_TRUE(Tamri::CloudManager::isSignedIn());
        id = platform::GamesService::Instance().playerId();
        ASSERT_TRUE(PlayHands(10));
        played = Progress::Read();
        Quit();
        EXPECT_FALSE(fs::exists(cloud + "/profile.json"));
        ASSERT_FALSE(engine::ErrorLog::faults().empty());
        EXPECT_NE(engine::ErrorLog::faults()[0].find("the profile"), std::string::npos)
            << engine::ErrorLog::faults()[0];
    }
    ASSERT_EQ(played.plays, 10);

    ASSERT_EQ(RunBinary(60), 0) << BinaryLog();
    EXPECT_NE(BinaryLog().find("made again for the player " + id + " whom this device's store names"),
              std::string::npos)
        << BinaryLog();
    Start();
    EXPECT_EQ(platform::GamesService::Instance().playerId(), id);
    EXPECT_EQ(Progress::Read(), played);
}

// Two accounts on one device (a cloud folder each, one data folder). A plays 10 hands, backs up,
// plays 8 more; B signs in and plays 5: A's store is kept for A, B starts afresh. A signs in again:
// A's own store comes back and is merged with A's snapshot, all 18 hands; B again: B's 5. The
// device's options (sound, vibration, language, frame rate, rule options) stay with the device.
TEST_F(RestartTest, AnAccountSwitchKeepsEachPlayersProgressForThemAndTheOptionsOnTheDevice) {
    using Tamri::SoundObjectBase;
    using Tamri::StringLocalizer;
    const std::string accountA = SettingsWith("account-a", {{"CLOUD_DIR", m_dir + "/cloud-a"}});
    const std::string accountB = SettingsWith("account-b", {{"CLOUD_DIR", m_dir + "/cloud-b"}});
    mainscene::Start(m_dir, accountA);
    const std::string idA = platform::GamesService::Instance().playerId();
    Progress a;
    ASSERT_NO_FATAL_FAILURE(PlayAroundABackup(10, 8, a));
    Quit();

    CollectReports();
    mainscene::Start(m_dir, accountB);
    EXPECT_EQ(Progress::Read().plays, 0);
    EXPECT_EQ(PlayManager::userLevel().Value(), 1);
    EXPECT_TRUE(Told("다른 플레이어의 진행 상황은 그 플레이어가 다시 로그인할 때까지 보관해 두고")) << Reports();
    ASSERT_TRUE(PlayHands(5));
    const Progress b = Progress::Read();
    // The device's options, set while B plays.
    SoundObjectBase::SetOn(SoundObjectBase::TYPE::MUSIC, false);
    Tamri::HapticManager::isVibrationOn(false);
    StringLocalizer::currentLanguage(StringLocalizer::ENGLISH);
    Tamri::EncryptPrefs::SetInt(Tamri::EngineManager::KEY_FRAME_RATE, 1);
    Tamri::PrefsBool("OPEN_SHAKE_CARD", false).Value(true);
    Quit();

    m_reports.clear();
    mainscene::Start(m_dir, accountA);
    EXPECT_EQ(Progress::Read(), a) << "A's own store came back, with every hand since the backup";
    EXPECT_TRUE(Told("이 플레이어의 진행 상황을 되찾았습니다")) << Reports();
    EXPECT_FALSE(SoundObjectBase::IsOn(SoundObjectBase::TYPE::MUSIC));
    EXPECT_FALSE(Tamri::HapticManager::isVibrationOn());
    EXPECT_EQ(StringLocalizer::currentLanguage(), StringLocalizer::ENGLISH);
    EXPECT_EQ(Tamri::EncryptPrefs::GetInt(Tamri::EngineManager::KEY_FRAME_RATE, -1), 1);
    EXPECT_TRUE(Tamri::PrefsBool("OPEN_SHAKE_CARD", false).Value());
    Quit();

    mainscene::Start(m_dir, accountB);
    EXPECT_EQ(Progress::Read(), b);
    Quit();

    // A's profile and backup lost while the store is B's: the store kept here for A names A and A's
    // cloud folder, so A is found again, with every hand.
    std::filesystem::remove(m_dir + "/cloud-a/profile.json");
    std::filesystem::remove(m_dir + "/cloud-a/snapshot.json");
    mainscene::Start(m_dir, accountA);
    EXPECT_EQ(platform::GamesService::Instance().playerId(), idA);
    EXPECT_EQ(Progress::Read(), a);
    Quit();
    engine::Engine::SetErrorSink(nullptr);
}

// One entry of the store that is there but gives no value of its kind (it no longer deciphers, is
// not Base64, has another kind's suffix or none, is empty, holds another entry's cipher text, or an
// object's text does not decode), of every kind the store holds: the binary's next start keeps
// every entry that reads, takes the backup's value for the damaged one where there is a backup (by
// the value's own rule) and its default otherwise (or what stands in for it: level 1, the money a
// new player starts with), never starts a first run over intact values, sets the store as it was
// found aside and says so in one line naming the entry and where its value came from. The store's
// own bookkeeping (whose it is, its cloud folder, the reconciled mark, a write time) is decided
// from the rest of the folder and costs no value. The start after it reads what that start wrote,
// with nothing more to say.
TEST_F(RestartTest, ADamagedEntryTakesTheBackupOrItsDefaultAndEveryOtherValueIsKept) {
    namespace fs = std::filesystem;
    using Tamri::CloudManager;
    using Tamri::EncryptPrefs;
    struct Kept {
        Progress progress;
        bool openShakeCard = false;
        int bonusCards = 0;
        int64_t lastFetched = 0; // the clock's date of the last server time, in ticks
        int resolution = 0; // the device's stored screen-resolution level
        bool reviewed = false;
        std::string owner, cloud; // whose the store is, and the cloud folder they sign in from
        static Kept Read() {
            return {
                Progress::Read(),
                PlayManager::isOpenShakeCard().Value(),
                PlayManager::bonesPeeCount().Value(),
                Tamri::PrefsDateTime("PREFS_LAST_FETCHED_SERVER_TIME", engine::DateTime::MinValue()).Value().Ticks(),
                EncryptPrefs::GetInt(Tamri::EngineManager::KEY_SCREEN_RESOLUTION, -1),
                EncryptPrefs::GetBool(Tamri::UIRequestReview::PREFS_KEY_REVIEW, false),
                EncryptPrefs::GetString(CloudManager::kStoreOwnerKey),
                EncryptPrefs::GetString(CloudManager::kStoreCloudKey)};
        }
        bool operator==(const Kept&) const = default;
    };
    const auto print = [](const Kept& k) {
        return testing::PrintToString(k.progress) + ", open shake " + std::to_string(k.openShakeCard) + ", bonus " +
               std::to_string(k.bonusCards) + ", fetched " + std::to_string(k.lastFetched) + ", resolution " +
               std::to_string(k.resolution) + ", reviewed " + std::to_string(k.reviewed) + ", store of " + k.owner +
               " at " + k.cloud;
    };
    const std::string snapshotValue = "took the cloud snapshot's value";
    const std::string noSnapshot = "took its default (there is no cloud snapshot)";
    const std::string deviceSetting = "took its default (a setting of this device, kept in the store only)";
    // A write time says nothing of when its intact copy was written: the copy takes the newest
    // time of the values written with it, and loses no hand to an older backup.
    const auto newestTime = [](const std::string& key) {
        return "was refused as damaged: the copy of " + key +
               " takes the newest write time of the store's other values, with which it was written";
    };
    // The store's own bookkeeping is decided from the rest of the folder and changes no value: it
    // never reads as "no player", as "not reconciled" or as a time that lets a backup win alone.
    const std::string rewrittenCloud = "was written again with this cloud folder (cloud), the signed-in player's";
    const std::string reconciled =
        "was taken as reconciled with the cloud snapshot: write times of this device's clock stand beside the values";
    const std::string signedIn =
        "was taken to name the signed-in player {player}, whom this cloud folder's snapshot names too";
    // The kinds of damage of a row, one start each: U does not decipher, O no stored object, B not
    // Base64, S another kind's suffix, N no suffix, E an empty text, X another entry's cipher text,
    // P a text that names no player (nor a folder); in the file, no text at all: J a number, Z null,
    // A an array.
    constexpr unsigned U = Bit(Damage::Undecipherable), O = Bit(Damage::NotAnObject), B = Bit(Damage::NotBase64),
                       S = Bit(Damage::OtherSuffix), N = Bit(Damage::NoSuffix), E = Bit(Damage::Empty),
                       X = Bit(Damage::OtherEntry), P = Bit(Damage::NoPlayer), J = Bit(Damage::JsonNumber),
                       Z = Bit(Damage::JsonNull), A = Bit(Damage::JsonArray);
    constexpr unsigned every = U | B | S | N | E | X | J | Z | A;
    struct Row {
        std::string key;
        unsigned kinds;
        bool backedUp;
        std::string cameFrom; // "{player}" stands for the player's id
        std::function<void(Kept&, const Kept& backup)> damaged; // what the damage changes
    };
    const Row rows[] = {
        // No backup: level 0 is no level to play; the player goes on from level 1 with their money.
        {"CLOUD_LEVEL", U | S | J, false, "took level 1 (there is no cloud snapshot)",
         [](Kept& k, const Kept&) { k.progress.level = 1; }},
        {"CLOUD_LEVEL", every, true, snapshotValue,
         [](Kept& k, const Kept& b) { k.progress.level = b.progress.level; }},
        // No backup: the money a new player starts with, not 0.
        {"CLOUD_PLAYER_MONEY", U | B | Z, false,
         "took the money a new player starts with, 10000 (there is no cloud snapshot)",
         [](Kept& k, const Kept&) { k.progress.money = 10000; }},
        {"CLOUD_PLAYER_MONEY", every, true, snapshotValue,
         [](Kept& k, const Kept& b) { k.progress.money = b.progress.money; }},
        {"CLOUD_ENEMY_MONEY", U | S, true, snapshotValue,
         [](Kept& k, const Kept& b) { k.progress.enemyMoney = b.progress.enemyMoney; }},
        {"SPECIAL_REWARD", U, false, noSnapshot, [](Kept& k, const Kept&) { k.progress.specialReward = 0; }},
        {"CLOUD_PLAY_RECORD", every | O, true, snapshotValue,
         [](Kept& k, const Kept& b) { k.progress.wins = b.progress.wins, k.progress.plays = b.progress.plays; }},
        {"CLOUD_PLAY_RECORD", O | A, false, noSnapshot,
         [](Kept& k, const Kept&) { k.progress.wins = k.progress.plays = 0; }},
        {"CLOUD_SUPER_BET", O | B | N, true, snapshotValue,
         [](Kept& k, const Kept& b) { k.progress.superBets = b.progress.superBets; }},
        // A text that names no player is damage, not another player's store.
        {CloudManager::kStoreOwnerKey, U | P, false,
         "was taken to name the signed-in player {player}: nothing in the folder names another player",
         [](Kept&, const Kept&) {}},
        {CloudManager::kStoreOwnerKey, every | P, true, signedIn, [](Kept&, const Kept&) {}},
        {CloudManager::kStoreCloudKey, U | E | P, false, rewrittenCloud, [](Kept&, const Kept&) {}},
        {Tamri::CloudValue::kReconciledKey, U | X, false, reconciled, [](Kept&, const Kept&) {}},
        {Tamri::CloudValue::kReconciledKey, U | Z, true, reconciled, [](Kept&, const Kept&) {}},
        {Tamri::CloudValue::WriteTimeKey("CLOUD_PLAYER_MONEY"), U, false, newestTime("CLOUD_PLAYER_MONEY"),
         [](Kept&, const Kept&) {}},
        // The money played on after the backup is kept: its copy is newer than the backup's.
        {Tamri::CloudValue::WriteTimeKey("CLOUD_PLAYER_MONEY"), every, true, newestTime("CLOUD_PLAYER_MONEY"),
         [](Kept&, const Kept&) {}},
        {Tamri::CloudValue::WriteTimeKey("CLOUD_LEVEL"), U, true, newestTime("CLOUD_LEVEL"), [](Kept&, const Kept&) {}},
        {"OPEN_SHAKE_CARD", U, false, deviceSetting, [](Kept& k, const Kept&) { k.openShakeCard = false; }},
        {"BONUS_PEE_COUNT", every, false, deviceSetting, [](Kept& k, const Kept&) { k.bonusCards = 3; }},
        {"PREFS_LAST_FETCHED_SERVER_TIME", U | S, false, deviceSetting,
         [](Kept& k, const Kept&) { k.lastFetched = engine::DateTime::MinValue().Ticks(); }},
        {Tamri::EngineManager::KEY_SCREEN_RESOLUTION, U | E, false, deviceSetting,
         [](Kept& k, const Kept&) { k.resolution = -1; }},
        {Tamri::UIRequestReview::PREFS_KEY_REVIEW, U | X, false, deviceSetting,
         [](Kept& k, const Kept&) { k.reviewed = false; }},
    };
    std::vector<std::pair<const Row*, Damage>> cases;
    for (const Row& row : rows)
        for (const Damage how : kDamages)
            if (row.kinds & Bit(how)) cases.emplace_back(&row, how);
    for (const auto& [rowOf, how] : cases) {
        const Row& row = *rowOf;
        SCOPED_TRACE(row.key + " " + Name(how) + (row.backedUp ? ", backed up" : ", no backup"));
        for (const auto& e : fs::directory_iterator(m_dir))
            if (e.path() != m_settings) fs::remove_all(e.path());
        m_reports.clear();

        // Level 7, 777,777, a record, super bets, two house rules and a server time.
        Start();
        PlayManager::SetNewEnemy(Pelmora::Level::GetLevelNoLimit(7), 4321);
        PlayManager::AddPlayerMoney(777777 - PlayManager::playerMoney().Value());
        PlayManager::playRecord().IncTotalWin(9, 1, 3000);
        PlayManager::playRecord().IncTotalLose(200);
        PlayManager::SavePlayRecord();
        PlayManager::superBetStatus() = {true, false, true};
        PlayManager::SaveSuperBetStatus();
        SetDeviceSettings();
        const std::string player = platform::GamesService::Instance().playerId();
        std::string cameFrom = row.cameFrom;
        if (const size_t at = cameFrom.find("{player}"); at != std::string::npos) cameFrom.replace(at, 8, player);
        Kept backup;
        if (row.backedUp) {
            Backup();
            backup = Kept::Read();
            // Played on after the backup: every value differs from the backup's.
            PlayManager::SetNewEnemy(Pelmora::Level::GetLevelNoLimit(9), 5555);
            PlayManager::AddPlayerMoney(111111);
            PlayManager::playRecord().IncTotalWin(7, 0, 900);
            PlayManager::SavePlayRecord();
            PlayManager::superBetStatus() = {false};
            PlayManager::SaveSuperBetStatus();
        }
        Kept expected = Kept::Read();
        Quit();
        const std::string found = DamageEntry(row.key, how);

        ASSERT_EQ(RunBinary(60), 0) << BinaryLog();
        const std::string log = BinaryLog();
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find("the store " + m_dir + "/prefs.json held 1 entry that could not be read"), std::string::npos)
            << log;
        EXPECT_NE(log.find(row.key + " " + cameFrom), std::string::npos) << log;
        const auto aside = StoresSetAside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(HoldsEveryEntry(aside.begin()->second, found)) << "the store as it was found";
        EXPECT_NE(log.find("set aside as " + aside.begin()->first), std::string::npos) << log;

        CollectReports();
        Start();
        row.damaged(expected, backup);
        const Kept now = Kept::Read();
        EXPECT_TRUE(now == expected) << print(now) << "\n expected " << print(expected);
        EXPECT_FALSE(Reported("could not be read")) << Reports();
        Quit();
        engine::Engine::SetErrorSink(nullptr);
    }

    // In a window the player reads it in the corner, in their own words: what they have now.
    DamageEntry("SPECIAL_REWARD");
    Start();
    EXPECT_TRUE(
        Told("저장 파일의 일부 값을 읽을 수 없어 처음 값으로 되돌렸습니다. 원래 파일은 따로 보관해 두었습니다."));
    Quit();
    DamageEntry("CLOUD_PLAYER_MONEY");
    Start();
    EXPECT_EQ(PlayManager::playerMoney().Value(), 10000);
    EXPECT_TRUE(
        Told("저장 파일의 일부 값을 읽을 수 없어 현금은 처음 시작할 때의 1만냥으로 맞췄습니다. 원래 파일은 "
             "따로 보관해 두었습니다."));
    Quit();
    // The opponent's money read as 0 would hand the player the next level for any win: the
    // opponent is a new one of the player's level instead.
    const int level = PlayManager::userLevel().Value();
    DamageEntry("CLOUD_ENEMY_MONEY");
    CollectReports();
    Start();
    const int64_t enemy = PlayManager::enemyMoney().Value();
    EXPECT_GT(enemy, 0);
    EXPECT_EQ(PlayManager::userLevel().Value(), level);
    EXPECT_TRUE(Reported("CLOUD_ENEMY_MONEY took the money of a new opponent of the level, " + std::to_string(enemy) +
                         " (there is no cloud snapshot)"))
        << Reports();
    EXPECT_TRUE(Told("저장 파일의 일부 값을 읽을 수 없어 상대 현금은 이 레벨의 새 상대처럼 " +
                     Pelmora::Defines::Text::GetMoneyText(enemy) + "으로 맞췄습니다."));
    Quit();
    engine::Engine::SetErrorSink(nullptr);
}

// A's store, whose entry naming A no longer deciphers (or is no text in the file), and another
// account B signs in on the data folder (B with a cloud folder of its own, or B's profile in A's
// cloud folder): the store is not adopted for B. The binary decides from the folder that it is A's
// (the cloud folder it names, whose profile names A; or the cloud folder's snapshot, which names
// A), says so with the store set aside, and keeps it for A. B starts afresh and plays; A signs in
// again and has every hand, and so has B after them.
TEST_F(RestartTest, AStoreWhoseOwnerCannotBeReadIsKeptForThePlayerTheFolderNames) {
    namespace fs = std::filesystem;
    const std::string other = "0123456789abcdef";
    const std::string profileB = nlohmann::json{{"playerId", other}, {"playerName", "Player"}}.dump();
    const struct {
        const char* how;
        std::string cloudA, cloudB; // CLOUD_DIR of each account, relative to the data folder
        std::string decided; // "{A}" and "{B}" stand for the ids
    } rows[] = {
        {"B with a cloud folder of its own", "cloud-a", "cloud-b",
         "was taken to name the player {A}, whom the cloud folder it names (cloud-a) names, not the signed-in "
         "player {B}"},
        {"B on A's cloud folder", "cloud", "cloud",
         "was taken to name the player {A}, whom this cloud folder's snapshot names, not the signed-in player {B}"},
    };
    for (const auto& row : rows)
        for (const Damage how : {Damage::Undecipherable, Damage::JsonNumber}) {
            SCOPED_TRACE(std::string(row.how) + ", the entry " + Name(how));
            for (const auto& e : fs::directory_iterator(m_dir))
                if (e.path() != m_settings) fs::remove_all(e.path());
            const std::string accountA = SettingsWith("account-a", {{"CLOUD_DIR", m_dir + "/" + row.cloudA}});
            const std::string accountB = SettingsWith("account-b", {{"CLOUD_DIR", m_dir + "/" + row.cloudB}});
            mainscene::Start(m_dir, accountA);
            const std::string idA = platform::GamesService::Instance().playerId();
            Progress a;
            ASSERT_NO_FATAL_FAILURE(PlayAroundABackup(3, 2, a));
            Quit();
            const std::string profileA = platform::Files::ReadAll(m_dir + "/" + row.cloudA + "/profile.json").value();
            const std::string found = DamageEntry(Tamri::CloudManager::kStoreOwnerKey, how);
            // B signs in: the other cloud folder has B's profile, or B's profile replaces A's.
            fs::create_directories(m_dir + "/" + row.cloudB);
            std::ofstream(m_dir + "/" + row.cloudB + "/profile.json", std::ios::trunc) << profileB;

            ASSERT_EQ(RunBinary(60, PELMORA_BINARY, accountB), 0) << BinaryLog();
            const std::string log = BinaryLog();
            std::string decided = row.decided;
            decided.replace(decided.find("{A}"), 3, idA);
            decided.replace(decided.find("{B}"), 3, other);
            EXPECT_NE(log.find("held 1 entry that could not be read"), std::string::npos) << log;
            EXPECT_NE(log.find(std::string(Tamri::CloudManager::kStoreOwnerKey) + " " + decided), std::string::npos)
                << log;
            const auto aside = StoresSetAside();
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_TRUE(HoldsEveryEntry(aside.begin()->second, found)) << "the store as it was found";
            EXPECT_NE(log.find("set aside as " + aside.begin()->first), std::string::npos) << log;
            EXPECT_NE(log.find("belongs to another player (" + idA + "), not to " + other +
                               "; it was kept for that player as " + m_dir + "/players/" + idA + ".json"),
                      std::string::npos)
                << log;

            mainscene::Start(m_dir, accountB);
            EXPECT_EQ(platform::GamesService::Instance().playerId(), other);
            EXPECT_EQ(Progress::Read().plays, 0) << "A's progress is not B's";
            ASSERT_TRUE(PlayHands(2));
            const Progress b = Progress::Read();
            Quit();

            std::ofstream(m_dir + "/" + row.cloudA + "/profile.json", std::ios::trunc) << profileA;
            mainscene::Start(m_dir, accountA);
            EXPECT_EQ(platform::GamesService::Instance().playerId(), idA);
            EXPECT_EQ(Progress::Read(), a) << "A has every hand, the two after the backup too";
            Quit();
            std::ofstream(m_dir + "/" + row.cloudB + "/profile.json", std::ios::trunc) << profileB;
            mainscene::Start(m_dir, accountB);
            EXPECT_EQ(Progress::Read(), b);
            Quit();
        }
}

// The store kept for a player who signed out of this device, with one entry damaged (its text, or
// its value in the file no text at all): when they sign in again it comes back with every other
// value, the damaged one takes their backup's value (not the default, which is no write of
// theirs), the store's own bookkeeping is decided from the rest of the folder (its player from the
// file's name, the reconciled mark from the write times), one line says so, and the kept store as
// it was found is set aside beside it.
TEST_F(RestartTest, ADamagedEntryOfAStoreKeptForAPlayerTakesTheirBackupWhenTheyComeBack) {
    namespace fs = std::filesystem;
    const struct {
        std::string key;
        Damage how;
        bool takesTheBackup; // the money: the backup's
        std::string cameFrom; // "{kept}" stands for the kept store's path
    } rows[] = {
        {"CLOUD_PLAYER_MONEY", Damage::Undecipherable, true, "took the cloud snapshot's value"},
        {"CLOUD_PLAYER_MONEY", Damage::JsonNull, true, "took the cloud snapshot's value"},
        {Tamri::CloudValue::kReconciledKey, Damage::JsonNull, false,
         "was taken as reconciled with the cloud snapshot: write times of this device's clock stand beside the "
         "values"},
        {Tamri::CloudManager::kStoreOwnerKey, Damage::NotBase64, false,
         "whom the name of the store kept for them ({kept}) names: nothing in it names another player"},
        {Tamri::CloudManager::kStoreOwnerKey, Damage::OtherSuffix, false,
         "whom the name of the store kept for them ({kept}) names: nothing in it names another player"},
        {Tamri::CloudManager::kStoreOwnerKey, Damage::JsonNumber, false,
         "whom the name of the store kept for them ({kept}) names: nothing in it names another player"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key + " " + Name(row.how));
        for (const auto& e : fs::directory_iterator(m_dir))
            if (e.path() != m_settings) fs::remove_all(e.path());
        const std::string accountA = SettingsWith("account-a", {{"CLOUD_DIR", m_dir + "/cloud-a"}});
        const std::string accountB = SettingsWith("account-b", {{"CLOUD_DIR", m_dir + "/cloud-b"}});
        mainscene::Start(m_dir, accountA);
        const std::string idA = platform::GamesService::Instance().playerId();
        ASSERT_TRUE(PlayHands(3));
        Backup();
        ASSERT_TRUE(PlayHands(2));
        PlayManager::AddPlayerMoney(12345);
        Progress expected = Progress::Read();
        // The backup's money: the backup's, or a level-up's in the two hands after it.
        const int64_t backedUpMoney = SnapshotValues()["CLOUD_PLAYER_MONEY"]["value"].get<int64_t>();
        ASSERT_NE(expected.money, backedUpMoney);
        Quit();
        mainscene::Start(m_dir, accountB);
        Quit();
        const std::string kept = m_dir + "/players/" + idA + ".json";
        const std::string found = DamageEntry(row.key, row.how, kept);

        m_reports.clear();
        CollectReports();
        mainscene::Start(m_dir, accountA);
        EXPECT_EQ(platform::GamesService::Instance().playerId(), idA);
        if (row.takesTheBackup) expected.money = backedUpMoney;
        EXPECT_EQ(Progress::Read(), expected);
        EXPECT_EQ(std::count_if(m_reports.begin(), m_reports.end(),
                                [](const std::string& r) { return r.find("could not be read") != std::string::npos; }),
                  1)
            << Reports();
        std::string cameFrom = row.cameFrom;
        if (const size_t at = cameFrom.find("{kept}"); at != std::string::npos) cameFrom.replace(at, 6, kept);
        EXPECT_TRUE(Reported(row.key + " ")) << Reports();
        EXPECT_TRUE(Reported(cameFrom)) << Reports();
        std::vector<std::string> copies;
        for (const auto& e : fs::directory_iterator(m_dir + "/players"))
            if (e.path().filename().string().rfind(idA + ".json.bad-", 0) == 0) copies.push_back(e.path().string());
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(platform::Files::ReadAll(copies[0]).value(), found) << "the kept store as it was found";
        EXPECT_TRUE(Reported("the store kept as " + kept + " as it was found was set aside as " + copies[0]))
            << Reports();
        Quit();
        engine::Engine::SetErrorSink(nullptr);

        // The next start has nothing more to say, and the progress stands.
        m_reports.clear();
        CollectReports();
        mainscene::Start(m_dir, accountA);
        EXPECT_EQ(Progress::Read(), expected);
        EXPECT_FALSE(Reported("could not be read")) << Reports();
        Quit();
        engine::Engine::SetErrorSink(nullptr);
    }
}

// A damaged entry found while nothing can be written (a full disk): the line says the store could
// not be set aside yet, and the store is not written over until it has been. Once space is back
// the store as it was found is set aside first, then the store is saved.
TEST_F(RestartTest, AStoreWithADamagedEntryIsSetAsideBeforeItIsWrittenOver) {
    Start();
    PlayManager::AddPlayerMoney(777777 - PlayManager::playerMoney().Value());
    PlayManager::SetNewEnemy(Pelmora::Level::GetLevelNoLimit(7), 4321);
    Quit();
    const std::string found = DamageEntry("CLOUD_ENEMY_MONEY");
    int64_t standIn = 0; // the new opponent's money that takes the damaged one's place
    const std::string prefs = m_dir + "/prefs.json";
    CollectReports();
    {
        testsupport::DiskFull full(found.size() / 2);
        Start();
        EXPECT_TRUE(Reported("CLOUD_ENEMY_MONEY took the money of a new opponent of the level, " +
                             std::to_string(PlayManager::enemyMoney().Value())))
            << Reports();
        EXPECT_TRUE(Reported("could not be set aside yet")) << Reports();
        standIn = PlayManager::enemyMoney().Value();
        EXPECT_GT(standIn, 0);
        PlayManager::AddPlayerMoney(1); // a change to save
        Frame(120);
        EXPECT_EQ(platform::Files::ReadAll(prefs).value(), found) << "not written over";
        EXPECT_TRUE(StoresSetAside().empty());
    }
    for (int i = 0; i < 62 * 60 && !engine::ErrorLog::faults().empty(); ++i) Frame();
    EXPECT_TRUE(engine::ErrorLog::faults().empty()) << testing::PrintToString(engine::ErrorLog::faults());
    const auto aside = StoresSetAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(HoldsEveryEntry(aside.begin()->second, found));
    EXPECT_TRUE(Reported("set aside as " + aside.begin()->first + " before it was written again")) << Reports();
    Quit();
    engine::Engine::SetErrorSink(nullptr);

    Start();
    EXPECT_EQ(PlayManager::playerMoney().Value(), 777778);
    EXPECT_EQ(PlayManager::userLevel().Value(), 7);
    EXPECT_EQ(PlayManager::enemyMoney().Value(), standIn);
}

// A start that finds an entry its file reader cannot take copies the store aside and keeps the
// file where it is until its rewrite replaces it in one step: killed at any moment of it, or run on
// a full disk (it ends unsaved), it leaves the store as it was found or its rewrite, never neither,
// and one copy of the store as it was found; the next start has every hand, none from the backup.
TEST_F(RestartTest, AStartOnADamagedStoreKilledOrOnAFullDiskLeavesTheStoreOrItsRewrite) {
    namespace fs = std::filesystem;
    Progress played;
    Start();
    ASSERT_NO_FATAL_FAILURE(PlayAroundABackup(3, 2, played));
    Quit();
    const std::string prefs = m_dir + "/prefs.json";
    const std::string found = DamageEntry(Tamri::CloudValue::kReconciledKey, Damage::JsonNull);
    const auto isStore = [](const std::string& text) {
        const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        return j.is_object() && j.value("format", "") == "pelmora-prefs";
    };
    const auto copiesAre = [&](const std::string& text) {
        const auto aside = StoresSetAside();
        return aside.size() <= 1 &&
               std::all_of(aside.begin(), aside.end(), [&](const auto& copy) { return copy.second == text; });
    };

    // Killed at a random moment of a start (a headless start of 60 frames takes some 50 ms), on the
    // store with the damaged entry or on one cut short (damaged as a whole).
    std::mt19937 rng(53);
    const std::string cutShort = found.substr(0, found.size() / 2);
    for (const std::string* text : {&found, &cutShort})
        for (int kill = 0; kill < 30; ++kill) {
            SCOPED_TRACE((text == &found ? "an entry damaged, kill " : "cut short, kill ") + std::to_string(kill));
            // Every other start a fresh folder: the store as it was found has no copy yet.
            std::ofstream(prefs, std::ios::binary | std::ios::trunc) << *text;
            if (kill % 2 == 0)
                for (const auto& copy : StoresSetAside()) fs::remove(copy.first);
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, 1);
                ::dup2(null, 2);
                ::execl(PELMORA_BINARY, PELMORA_BINARY, "--headless", "--frames", "60", "--data-dir", m_dir.c_str(),
                        "--settings", m_settings.c_str(), static_cast<char*>(nullptr));
                ::_exit(127);
            }
            ::usleep(static_cast<useconds_t>(rng() % 60'000));
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            const auto now = platform::Files::ReadAll(prefs);
            ASSERT_TRUE(now.has_value()) << "no store after the kill";
            EXPECT_TRUE(*now == *text || isStore(*now)) << *now;
            EXPECT_TRUE(copiesAre(*text));
        }

    // A full disk: the copy cannot be made, so the store is not written over; the run ends unsaved.
    std::ofstream(prefs, std::ios::binary | std::ios::trunc) << found;
    for (const auto& copy : StoresSetAside()) fs::remove(copy.first);
    {
        testsupport::DiskFull full(found.size() / 2);
        EXPECT_EQ(RunBinary(60), 3) << BinaryLog();
    }
    EXPECT_EQ(platform::Files::ReadAll(prefs).value(), found);
    EXPECT_NE(BinaryLog().find("could not be set aside yet"), std::string::npos) << BinaryLog();
    EXPECT_TRUE(StoresSetAside().empty());
    // Space is back: the copy is made, the store written, and every hand is there.
    ASSERT_EQ(RunBinary(60), 0) << BinaryLog();
    EXPECT_TRUE(copiesAre(found));
    EXPECT_EQ(StoresSetAside().size(), 1u);
    Start();
    EXPECT_EQ(Progress::Read(), played);
    Quit();
}

// A player backs up at 12 hands; on a new device (no store) another account is signed in on the
// cloud folder: the backup is that player's, kept for them in the cloud folder's players/, not set
// aside as damaged. When they sign in again, it comes back with all 12 hands, and each line says
// what happened. While players/ takes no file, the backup stays where it is until it can be kept.
TEST_F(RestartTest, AnotherPlayersBackupOnAStartWithNoStoreIsKeptForThemAndComesBack) {
    namespace fs = std::filesystem;
    const std::string cloud = m_dir + "/cloud";
    const std::string other = "0123456789abcdef";
    for (const bool keptFolderWritable : {true, false}) {
        SCOPED_TRACE(keptFolderWritable ? "players/ takes files" : "players/ takes no file at first");
        for (const auto& e : fs::directory_iterator(m_dir))
            if (e.path() != m_settings) fs::remove_all(e.path());
        Start();
        const std::string player = platform::GamesService::Instance().playerId();
        ASSERT_TRUE(PlayHands(12));
        Backup();
        const Progress backedUp = Progress::Read();
        Quit();
        const std::string profile = platform::Files::ReadAll(cloud + "/profile.json").value();
        const std::string snapshot = platform::Files::ReadAll(cloud + "/snapshot.json").value();
        const std::string keptAs = cloud + "/players/" + player + ".snapshot.json";

        // A new device, and another account signed in on the cloud folder.
        fs::remove(m_dir + "/prefs.json");
        std::ofstream(cloud + "/profile.json", std::ios::trunc)
            << nlohmann::json{{"playerId", other}, {"playerName", "Player"}}.dump();
        if (!keptFolderWritable) {
            fs::create_directories(cloud + "/players");
            testsupport::ReadOnlyFolder readOnly({cloud + "/players"});
            if (!readOnly.holds()) continue;
            ASSERT_EQ(RunBinary(60), 0) << BinaryLog();
            const std::string log = BinaryLog();
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
            EXPECT_NE(log.find("belongs to another player (" + player + "), not to " + other +
                               ", and could not be kept for that player as " + keptAs),
                      std::string::npos)
                << log;
            EXPECT_EQ(platform::Files::ReadAll(cloud + "/snapshot.json").value(), snapshot) << "left as it is";
        }
        ASSERT_EQ(RunBinary(60), 0) << BinaryLog();
        std::string log = BinaryLog();
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find("the cloud snapshot " + cloud + "/snapshot.json belongs to another player (" + player +
                           "), not to " + other + "; it was kept for that player as " + keptAs),
                  std::string::npos)
            << log;
        EXPECT_TRUE(fs::exists(keptAs));
        for (const auto& e : fs::directory_iterator(cloud))
            EXPECT_EQ(e.path().filename().string().find(".bad-"), std::string::npos) << e.path();

        // The first player signs in again: the other's store is kept for them, and the backup comes
        // back with every hand.
        std::ofstream(cloud + "/profile.json", std::ios::trunc) << profile;
        ASSERT_EQ(RunBinary(60), 0) << BinaryLog();
        log = BinaryLog();
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
        EXPECT_NE(log.find("belongs to another player (" + other + "), not to " + player), std::string::npos) << log;
        EXPECT_NE(log.find("this player's progress comes from their cloud snapshot"), std::string::npos) << log;
        EXPECT_EQ(log.find("first-run"), std::string::npos) << log;
        EXPECT_EQ(log.find("new player"), std::string::npos) << log;
        EXPECT_NE(log.find("the cloud snapshot kept for this player (" + player + ") as " + keptAs + " came back as " +
                           cloud + "/snapshot.json"),
                  std::string::npos)
            << log;
        EXPECT_FALSE(fs::exists(keptAs));
        EXPECT_TRUE(fs::exists(m_dir + "/players/" + other + ".json"));

        CollectReports();
        Start();
        EXPECT_EQ(platform::GamesService::Instance().playerId(), player);
        EXPECT_EQ(Progress::Read(), backedUp);
        EXPECT_EQ(Progress::Read().plays, 12);
        EXPECT_TRUE(m_reports.empty()) << Reports();
        Quit();
        engine::Engine::SetErrorSink(nullptr);
    }
}

// Damaged entries of one store, whoever reads them and whenever in the start (the clock, the
// cloud values and their bookkeeping, the owner's entries, the house rules read once the values
// are loaded, the device's levels, the review flag): one line names them all, with one copy of the
// store as it was found set aside, and the next start has nothing to say.
TEST_F(RestartTest, EveryDamagedEntryOfAStartIsToldInOneLine) {
    using Tamri::EncryptPrefs;
    Start();
    SetDeviceSettings();
    PlayManager::confirmShake().Value(false);
    Backup();
    PlayManager::AddPlayerMoney(1234);
    Quit();
    const std::pair<std::string, Damage> damaged[] = {
        {"OPEN_SHAKE_CARD", Damage::Undecipherable},
        {"CONFIRM_SHAKE", Damage::OtherSuffix},
        {"BONUS_PEE_COUNT", Damage::Empty},
        {"CLOUD_PLAYER_MONEY", Damage::NotBase64},
        {Tamri::CloudValue::WriteTimeKey("CLOUD_PLAY_RECORD"), Damage::OtherEntry},
        {Tamri::CloudValue::kReconciledKey, Damage::NoSuffix},
        {Tamri::CloudManager::kStoreCloudKey, Damage::NoPlayer},
        {Tamri::UIRequestReview::PREFS_KEY_REVIEW, Damage::Undecipherable},
        {Tamri::EngineManager::KEY_SCREEN_RESOLUTION, Damage::OtherSuffix},
        {"PREFS_LAST_FETCHED_SERVER_TIME", Damage::Empty},
    };
    std::string found;
    for (const auto& [key, how] : damaged) found = DamageEntry(key, how);

    ASSERT_EQ(RunBinary(60), 0) << BinaryLog();
    const std::string log = BinaryLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("held 10 entries that could not be read"), std::string::npos) << log;
    for (const auto& [key, how] : damaged) EXPECT_NE(log.find(" " + key + " "), std::string::npos) << key << log;
    const auto aside = StoresSetAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(HoldsEveryEntry(aside.begin()->second, found));

    CollectReports();
    Start();
    EXPECT_TRUE(m_reports.empty()) << Reports();
    Quit();
    engine::Engine::SetErrorSink(nullptr);
}

// A start that sets the store aside and is killed before it writes the store again finds the same
// store the next time: it names the copy it made before instead of making another.
TEST_F(RestartTest, AStoreSetAsideByAStartThatWasKilledIsKeptOnce) {
    Start();
    PlayManager::AddPlayerMoney(777777 - PlayManager::playerMoney().Value());
    Quit();
    ASSERT_EQ(RunBinary(30), 0) << BinaryLog(); // the store as the binary keeps it, its key check in it
    const std::string found = DamageEntry("CLOUD_ENEMY_MONEY");
    std::string copy;
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        ASSERT_EQ(RunBinary(60), 0) << BinaryLog();
        const auto aside = StoresSetAside();
        ASSERT_EQ(aside.size(), 1u);
        if (copy.empty()) copy = aside.begin()->first;
        EXPECT_EQ(aside.begin()->first, copy);
        EXPECT_NE(BinaryLog().find("set aside as " + copy + ";"), std::string::npos) << BinaryLog();
        // Killed before the store was written again: the file is as it was found.
        std::ofstream(m_dir + "/prefs.json", std::ios::trunc) << found;
    }
}

// A store kept for A under A's name that says it is another player's (its entry names them) is not
// taken as A's when A signs in again: A goes on from their own backup, and the file is kept for
// the player it names under their name when nothing is kept for them yet, and set aside otherwise
// (never over what is kept for them), with a line.
TEST_F(RestartTest, AKeptStoreThatNamesAnotherPlayerIsNotTakenAsThisPlayers) {
    namespace fs = std::filesystem;
    const std::string third = "fedcba9876543210";
    for (const bool namesB : {false, true}) {
        SCOPED_TRACE(namesB ? "it names B, whose own store is kept" : "it names a player with nothing kept");
        for (const auto& e : fs::directory_iterator(m_dir))
            if (e.path() != m_settings) fs::remove_all(e.path());
        const std::string accountA = SettingsWith("account-a", {{"CLOUD_DIR", m_dir + "/cloud-a"}});
        const std::string accountB = SettingsWith("account-b", {{"CLOUD_DIR", m_dir + "/cloud-b"}});
        mainscene::Start(m_dir, accountA);
        const std::string idA = platform::GamesService::Instance().playerId();
        ASSERT_TRUE(PlayHands(3));
        Backup();
        const Progress a = Progress::Read();
        Quit();
        mainscene::Start(m_dir, accountB);
        const std::string idB = platform::GamesService::Instance().playerId();
        ASSERT_TRUE(PlayHands(2));
        const Progress b = Progress::Read();
        Quit();
        // The file kept for A now holds B's store, its entry naming B or a third player.
        const std::string keptA = m_dir + "/players/" + idA + ".json";
        ASSERT_TRUE(fs::exists(keptA));
        nlohmann::json store = nlohmann::json::parse(std::ifstream(m_dir + "/prefs.json"));
        const std::string named = namesB ? idB : third;
        store["string"][Tamri::EncryptPrefs::EncryptKey(Tamri::CloudManager::kStoreOwnerKey)] =
            Tamri::AesEncryptor::Encrypt(named) + "!S";
        std::ofstream(keptA, std::ios::trunc) << store.dump(1, '\t');
        const std::string forged = platform::Files::ReadAll(keptA).value();

        ASSERT_EQ(RunBinary(60, PELMORA_BINARY, accountA), 0) << BinaryLog();
        const std::string log = BinaryLog();
        const std::string keptThird = m_dir + "/players/" + third + ".json";
        EXPECT_NE(
            log.find("the store kept here as " + keptA + " is not this player's (it names the player " + named +
                     ") and " +
                     (namesB ? "was set aside as " + keptA + ".bad-" : "was kept for that player as " + keptThird)),
            std::string::npos)
            << log;
        mainscene::Start(m_dir, accountA);
        EXPECT_EQ(Progress::Read(), a) << "A goes on from their own backup, not from another player's store";
        Quit();
        if (namesB) {
            // B's own store, kept when A signed in, is as B left it.
            mainscene::Start(m_dir, accountB);
            EXPECT_EQ(Progress::Read(), b);
            Quit();
        } else {
            EXPECT_EQ(platform::Files::ReadAll(keptThird).value(), forged);
        }
    }
}

} // namespace
