#pragma once
// The command line of the pelmora binary.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
    std::string dataDir; // empty: the default data folder
    std::string settingsFile; // empty: PELMORA_SETTINGS or none
    bool headless = false;
    int64_t frames = -1; // -1: until the window is closed
    double dt = 0.0; // 0: the real clock (headless: 1/60)
    std::optional<uint64_t> seed; // none: drawn from the system's entropy
    int64_t hands = -1; // -1: no auto play
    std::string screenshot; // empty: none
    bool help = false;
};

struct ParseResult {
    bool ok = false;
    Options options;
    std::string error; // one line naming the problem when !ok
};

// Reads the arguments after the program name. "--name value" and "--name=value" both work.
ParseResult ParseOptions(const std::vector<std::string>& args);
ParseResult ParseOptions(int argc, const char* const* argv);

std::string HelpText();

// Loads the shipped settings and the override, and checks the settings key. False with a one-line
// message on failure.
bool ApplySettings(const Options& options, std::string* error);
// Sets up the data folder (created when missing, and it must be writable). False with a one-line
// message on failure.
bool ApplyDataFolder(const Options& options, std::string* error);
// Both, the settings first.
bool ApplyOptions(const Options& options, std::string* error);

// Every table the game reads at start is there and parses: the level table (levels 1 to N in
// order with their bets, its last row whole), cards, combinations, the opponent-money tables, the
// localisation table, the cipher vector of the store and the bundle files on this machine. False
// with a one-line message naming the file. A table the game can do without (the banned words)
// that cannot be read adds a line to `notices` instead, for the caller to report.
bool CheckGameTables(std::string* error, std::vector<std::string>* notices = nullptr);

// Exit codes: no window could be made; an error of the command line or the set-up; a screenshot
// that could not be saved (a run that also ended with progress it could not save ends with
// engine::ErrorLog::kFaultExit, 3, instead).
constexpr int kNoWindow = 1;
constexpr int kUsageError = 2;
constexpr int kScreenshotError = 4;

} // namespace app
