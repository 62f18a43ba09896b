#include <cstdio>
#include <string>
#include <vector>

#include "app/HeadlessHands.h"
#include "app/MainScene.h"
#include "app/Options.h"
#include "app/StartRefusal.h"
#include "data/EncryptPrefs.h"
#include "engine/Engine.h"
#include "engine/ErrorBanner.h"
#include "engine/ErrorLog.h"
#include "engine/FileIO.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/audio/Audio.h"
#include "platform/Files.h"

int main(int argc, char** argv) {
    const app::ParseResult parsed = app::ParseOptions(argc, argv);
    if (!parsed.ok) {
        std::fprintf(stderr, "pelmora: %s\n", parsed.error.c_str());
        return app::kUsageError;
    }
    const app::Options& o = parsed.options;
    if (o.help) {
        std::fputs(app::HelpText().c_str(), stdout);
        return 0;
    }
    std::string error;
    std::vector<std::string> notices;
    // Started from a desktop, nobody reads stderr: a refused start is told in a window as well.
    const bool toldInAWindow = !o.headless && o.hands < 0;
    // The tables are checked before the data folder is made: a refused start writes nothing.
    if (!app::ApplySettings(o, &error) || !app::CheckGameTables(&error, &notices) || !app::ApplyDataFolder(o, &error)) {
        std::fprintf(stderr, "pelmora: %s\n", error.c_str());
        if (toldInAWindow) app::ShowStartRefusal(app::StartUpRefusal(error));
        return app::kUsageError;
    }
    if (o.seed) engine::Random::Seed(*o.seed);
    else engine::Random::SeedFromEntropy();

    // Every report of the run is one line on stderr, in every build.
    engine::ErrorLog::SetEcho(true);
    // An optional table that is missing is told, and its default used.
    const auto tellNotices = [&notices] {
        for (const std::string& n : notices) engine::Engine::ReportError("tables", n);
    };
    if (o.headless || o.hands >= 0) engine::Audio::SetSilent(true);
    // The hands run plays on a throw-away profile of its own and never opens the player's files.
    if (o.hands >= 0) {
        tellNotices();
        return app::RunHeadlessHands(o.hands, o.seed.value_or(engine::Random::seed()), o.dt);
    }

    // One game per data folder.
    const std::string dataDir = platform::Files::DataDir();
    if (!platform::Files::LockDataDir(dataDir, &error)) {
        std::fprintf(stderr, "pelmora: %s\n", error.c_str());
        if (toldInAWindow) app::ShowStartRefusal(app::DataDirLockRefusal(dataDir, error));
        return app::kUsageError;
    }
    // The reports go to the log in the data folder too, and in a window onto the screen.
    engine::ErrorLog::SetFile(dataDir + "/pelmora.log");
    engine::ErrorBanner::Show(!o.headless);
    tellNotices();

    // The key-value store lives in the data folder; it loads at once and flushes itself.
    engine::PlayerPrefs::SetPath(dataDir + "/prefs.json");
    // A store made under another key would read as empty: refuse rather than play on a fresh profile.
    if (!Tamri::EncryptPrefs::CheckStoreKey(&error)) {
        std::fprintf(stderr, "pelmora: %s\n", error.c_str());
        if (toldInAWindow) app::ShowStartRefusal(app::StoreKeyRefusal(dataDir, error));
        return app::kUsageError;
    }

    app::RegisterScenes();
    engine::Engine::Settings s;
    s.title = app::kGameName;
    s.headless = o.headless;
    s.mustBeSeen = !o.headless;
    s.fixedDt = o.dt;
    s.maxFrames = o.frames;
    s.firstScene = app::kMainScene;
    s.screenshotFile = o.screenshot;
    const int rc = engine::Engine::Run(s);
    // A lock that no longer holds the folder is told at quit too, whether or not a write met it.
    engine::FileIO::StillHeld();
    // The last flush at quit has run: a fault still standing (work not saved) ends the run non-zero,
    // the screenshot's failure notwithstanding.
    const auto unsaved = engine::ErrorLog::faults();
    for (const std::string& what : unsaved) std::fprintf(stderr, "pelmora: %s\n", what.c_str());
    if (rc == engine::Engine::kNoWindow) return app::kNoWindow;
    if (!unsaved.empty()) return engine::ErrorLog::kFaultExit;
    return rc == engine::Engine::kScreenshotNotSaved ? app::kScreenshotError : 0;
}
