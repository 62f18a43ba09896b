/*
 * Reads the command line into Options, applies the settings and the data folder, and checks the
 * game's tables. ParseOptions only fills in values, apart from testing the screenshot path on
 * disk. ApplyOptions then takes the settings first and the data folder second, while
 * CheckGameTables goes through the files in turn and stops at the first bad one. Nothing here
 * prints: a failure comes back as a false result with a message, and the caller may pass a null
 * `error` when it does not want the text.
 */
#include "app/Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "data/AesEncryptor.h"
#include "data/BundleManager.h"
#include "data/CSVData.h"
#include "data/ResourceText.h"
#include "data/StringLocalizer.h"
#include "game/rules/Level.h"
#include "game/rules/RulesData.h"
#include "platform/Files.h"
#include "platform/Settings.h"

namespace app {

namespace {

// Takes digits only and leaves `out` alone on failure. The digit test has to come before strtoull,
// which by itself skips leading spaces and accepts a minus sign, wrapping the value around.
bool ParseInt(const std::string& text, int64_t min, int64_t& out) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    // strtoull sets errno on overflow but never clears it, so a leftover ERANGE would reject a
    // good number.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    // ERANGE catches numbers too large for 64 bits; the INT64_MAX test catches those that fit
    // unsigned but not signed, such as 9223372036854775808.
    if (errno == ERANGE || *end != '\0' || v > static_cast<unsigned long long>(INT64_MAX)) return false;
    if (static_cast<int64_t>(v) < min) return false;
    out = static_cast<int64_t>(v);
    return true;
}

// Works like ParseInt but over the whole unsigned range: 18446744073709551615 passes, and one more
// is refused through ERANGE.
bool ParseU64(const std::string& text, uint64_t& out) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (errno == ERANGE || *end != '\0') return false;
    out = static_cast<uint64_t>(v);
    return true;
}

bool ParseSeconds(const std::string& text, double& out) {
    // strtod would skip leading white space, so it is refused here; anything left after the number
    // is caught by the *end test.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod also reads "nan" and "inf", which isfinite turns away. Zero must fail because a dt of
    // 0 in Options stands for no fixed frame time.
    if (errno == ERANGE || *end != '\0' || !std::isfinite(v) || v <= 0.0 || v > 3600.0) return false;
    out = v;
    return true;
}

} // namespace

ParseResult ParseOptions(int argc, const char* const* argv) {
    std::vector<std::string> args;
    // Starts at 1 to leave out the program name. A null entry becomes an empty text, since a
    // std::string cannot be built from null; the other overload then refuses it as an unexpected
    // argument.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return ParseOptions(args);
}

// Goes from left to right and stops at the first bad argument, so `options` may be partly filled
// when ok is false. A repeated option overwrites the earlier value.
ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    auto fail = [&](std::string msg) {
        r.ok = false;
        r.error = std::move(msg);
        return r;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        if (name.rfind("--", 0) != 0) return fail("unexpected argument: " + name);
        // Splits at the first '=' only, so "--data-dir=a=b" names the folder "a=b". "--data-dir="
        // carries an empty value, which is not the same as having none.
        if (const size_t eq = name.find('='); eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        auto flag = [&]() { return !inlineValue.has_value(); };
        // Uses the text after '=' if there is one, otherwise takes the next argument and moves i
        // past it, so the loop does not read that value as an option. False means the arguments
        // ran out.
        auto value = [&](std::string& out) {
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (name == "--help") {
            if (!flag()) return fail("--help takes no value");
            o.help = true;
        } else if (name == "--headless") {
            if (!flag()) return fail("--headless takes no value");
            o.headless = true;
        } else if (name == "--data-dir") {
            if (!value(v) || v.empty()) return fail("--data-dir needs a folder");
            o.dataDir = v;
        } else if (name == "--settings") {
            if (!value(v) || v.empty()) return fail("--settings needs a file");
            o.settingsFile = v;
        } else if (name == "--frames") {
            if (!value(v)) return fail("--frames needs a number of frames");
            // A minus sign is refused, so the -1 that means "no limit" in Options cannot be typed;
            // 0 is accepted.
            if (!ParseInt(v, 0, o.frames)) return fail("--frames: not a whole number of frames: '" + v + "'");
        } else if (name == "--dt") {
            if (!value(v)) return fail("--dt needs a number of seconds");
            if (!ParseSeconds(v, o.dt))
                return fail("--dt: not a frame time in seconds (above 0, at most 3600): '" + v + "'");
        } else if (name == "--seed") {
            if (!value(v)) return fail("--seed needs a number");
            // Parsed into a local first because o.seed is optional: an empty one means no seed was
            // given, which keeps 0 usable as a real seed.
            uint64_t s = 0;
            if (!ParseU64(v, s)) return fail("--seed: not a whole number from 0 to 18446744073709551615: '" + v + "'");
            o.seed = s;
        } else if (name == "--hands") {
            if (!value(v)) return fail("--hands needs a number of hands");
            if (!ParseInt(v, 1, o.hands)) return fail("--hands: not a whole number of hands (1 or more): '" + v + "'");
        } else if (name == "--screenshot") {
            if (!value(v) || v.empty()) return fail("--screenshot needs a file");
            const std::filesystem::path p(v);
            std::error_code ec;
            // A bare name such as "shot.png" has an empty parent path, which is no directory, so
            // the current folder is tested instead. Testing now shows a wrong folder before the
            // run rather than at its end.
            const auto dir = p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
            if (!std::filesystem::is_directory(dir, ec)) return fail("--screenshot: no such folder: " + dir.string());
            if (std::filesystem::is_directory(p, ec)) return fail("--screenshot: is a folder: " + v);
            o.screenshot = v;
        } else {
            return fail("unknown option: " + name + " (see --help)");
        }
    }
    r.ok = true;
    return r;
}

// The exit codes in this text repeat the constants in Options.h and engine::ErrorLog::kFaultExit,
// so a change to either has to be made here as well.
std::string HelpText() {
    return "Usage: pelmora [options]\n"
           "\n"
           "  --data-dir DIR       where everything is stored (default $XDG_DATA_HOME/pelmora)\n"
           "  --settings FILE      a settings file that overrides the shipped one\n"
           "  --headless           no window; everything else runs as usual\n"
           "  --frames N           quit after N frames\n"
           "  --dt SECONDS         a fixed frame time instead of the real clock (headless default 1/60)\n"
           "  --seed N             seeds the random source, so a run can be repeated exactly\n"
           "  --hands N            plays N hands with auto play, then quits and prints a summary\n"
           "  --screenshot FILE    saves the last frame as PNG\n"
           "  --help               shows this text\n"
           "\n"
           "Exit codes: 0 a clean end, 1 no window could be made, 2 a bad option or a start-up error,\n"
           "3 the run ended with progress it could not save (also when the screenshot failed too),\n"
           "4 the screenshot could not be saved.\n";
}

bool ApplySettings(const Options& o, std::string* error) {
    auto fail = [&](std::string msg) {
        if (error) *error = std::move(msg);
        return false;
    };
    std::string overrideFile = o.settingsFile;
    // The command line wins over the environment variable, and a variable set to an empty text
    // counts as unset.
    if (overrideFile.empty())
        if (const char* env = std::getenv("PELMORA_SETTINGS"); env && *env) overrideFile = env;
    const std::string shipped = platform::Files::AssetsDir() + "/settings.json";
    std::string why;
    if (!platform::Settings::Load(platform::Files::Exists(shipped) ? shipped : std::string(), overrideFile, &why))
        return fail("cannot read the settings: " + (why.empty() ? overrideFile : why));
    // Without a usable key nothing could be stored: refuse to start rather than lose progress.
    if (!Tamri::AesEncryptor::CheckKey(&why)) return fail(why);
    return true;
}

bool ApplyDataFolder(const Options& o, std::string* error) {
    auto fail = [&](std::string msg) {
        if (error) *error = std::move(msg);
        return false;
    };
    const std::string dir = o.dataDir.empty() ? platform::Files::DataDir() : o.dataDir;
    if (dir.empty()) return fail("no data folder: HOME and XDG_DATA_HOME are not set; name one with --data-dir DIR");
    std::error_code ec;
    // The error_code forms do not throw. If the path cannot be examined, exists gives false and
    // the steps below decide.
    if (std::filesystem::exists(dir, ec) && !std::filesystem::is_directory(dir, ec))
        return fail("the data folder is not a folder: " + dir);
    if (!platform::Files::MakeDirs(dir)) return fail("cannot create the data folder: " + dir);
    // Creating files in a folder takes both write and search permission, so W_OK alone would not
    // be enough.
    if (::access(dir.c_str(), W_OK | X_OK) != 0) return fail("cannot write to the data folder: " + dir);
    // Set only after the checks above have passed, so a failure leaves the previous data folder in
    // force.
    platform::Files::SetDataDir(dir);
    return true;
}

// && stops at the first failure: with bad settings no data folder is created.
bool ApplyOptions(const Options& o, std::string* error) { return ApplySettings(o, error) && ApplyDataFolder(o, error); }

namespace {

// A whole number of digits only (at most 18), as the tables spell their numbers.
bool WholeNumber(const Tamri::CsvCell& cell, int64_t* out) {
    if (!cell || cell->empty() || cell->size() > 18) return false;
    int64_t v = 0;
    for (char c : *cell) {
        if (c < '0' || c > '9') return false;
        // Cannot overflow: 18 digits reach at most 999999999999999999, well below INT64_MAX, while
        // 19 digits could pass it.
        v = v * 10 + (c - '0');
    }
    *out = v;
    return true;
}

// A CSV table with the named columns whose last row ends with a line end (a table cut short loses
// it); empty when it is, otherwise what is wrong. The table is read into `table`, a fresh one.
std::string CheckCsv(const std::string& text, std::initializer_list<const char*> columns, Tamri::CSVData& table) {
    if (!table.ParseCSV(text)) return "is not a table";
    for (const char* c : columns) {
        int index = 0;
        if (!table.TryParseColumnIndex(c, index)) return std::string("has no ") + c + " column";
    }
    // A file with CRLF line ends passes too, since its last character is still '\n'.
    if (text.back() != '\n') return "is cut short (its last row has no line end)";
    return {};
}

// The level table: levels 1 to N in order, each with a bet above 0 and not below the one before,
// and the levels past the table (which bet a fixed amount per level) no more than twice the last
// one: a table that ends far below them has lost its last rows.
std::string CheckLevelTable(const std::string& text) {
    Tamri::CSVData table;
    if (std::string why = CheckCsv(text, {"LEVEL", "BET"}, table); !why.empty()) return why;
    if (table.GetLineCount() < 2) return "has no levels";
    int levelColumn = 0, betColumn = 0;
    int64_t lastBet = 0;
    // The results need no test, as CheckCsv has already found both columns.
    table.TryParseColumnIndex("LEVEL", levelColumn);
    table.TryParseColumnIndex("BET", betColumn);
    for (int line = 1; line < table.GetLineCount(); ++line) {
        int64_t level = 0, bet = 0;
        // The level must equal its row number, so a missing, doubled or swapped row shows at once:
        // with levels 1, 2, 4 the third row fails because 4 is not 3.
        if (!WholeNumber(table.GetString(line, levelColumn), &level) || level != line)
            return "does not hold levels 1 to " + std::to_string(table.GetLineCount() - 1) + " in order (row " +
                   std::to_string(line) + ")";
        if (!WholeNumber(table.GetString(line, betColumn), &bet) || bet <= 0 || bet > INT32_MAX)
            return "has no bet for level " + std::to_string(line);
        // Equal bets on neighbouring levels pass. The first row is compared with 0, which its bet
        // is already known to exceed.
        if (bet < lastBet) return "has a bet for level " + std::to_string(line) + " below the level before";
        lastBet = bet;
    }
    const int64_t last = table.GetLineCount() - 1;
    // The bet of the first level past the table. If the table ended at level 10 and the multiplier
    // were 100, level 11 would bet 1100, so the last bet in the table would have to be at least
    // 550.
    const int64_t past = (last + 1) * Pelmora::Level::BET_MONEY_MULTIPLIER_OVER_LEVEL;
    if (past > 2 * lastBet)
        return "ends at level " + std::to_string(last) + " with a bet of " + std::to_string(lastBet) + ", but level " +
               std::to_string(last + 1) + " past it bets " + std::to_string(past) + " (is the table cut short?)";
    return {};
}

} // namespace

bool CheckGameTables(std::string* error, std::vector<std::string>* notices) {
    std::string why;
    // Captures `why` by reference, so each failing step fills it before calling this. The cast to
    // unsigned char matters: where char is signed, the bytes of non-ASCII text are negative and
    // would be replaced as control characters.
    auto fail = [&] {
        // One line, whatever a damaged file holds.
        for (char& c : why)
            if (static_cast<unsigned char>(c) < 0x20) c = '?';
        if (error) *error = why;
        return false;
    };
    const std::string assets = platform::Files::AssetsDir();
    const std::string dir = assets + "/game/";
    const auto level = platform::Files::ReadAll(dir + "level.csv");
    if (!level) {
        why = "cannot read the level table " + dir + "level.csv";
        return fail();
    }
    if (std::string wrong = CheckLevelTable(*level); !wrong.empty()) {
        why = "the level table " + dir + "level.csv " + wrong;
        return fail();
    }
    // The cards and combinations are read as a hand reads them, only nothing is made of them.
    if (!Pelmora::RulesData::CheckShipped(&why)) return fail();
    const std::string money = dir + "enemy_money.json";
    const auto moneyText = platform::Files::ReadAll(money);
    if (!moneyText) {
        why = "cannot read the opponent-money table " + money;
        return fail();
    }
    // Both tables sit in the same text and are checked one by one under their keys.
    for (const char* key : {"levels", "overLevel"})
        if (std::string wrong; !Pelmora::RulesData::EnemyMoneyTableFromText(*moneyText, key, &wrong)) {
            why = "the opponent-money table " + money + " is damaged: " + wrong;
            return fail();
        }

    using Tamri::StringLocalizer;
    // This path serves only the messages; the table itself is read through ResourceText by its
    // name.
    const std::string texts = assets + "/" + StringLocalizer::DEFAULT_TABLE;
    const auto textsText = Tamri::ResourceText::Read(StringLocalizer::DEFAULT_TABLE);
    if (!textsText) {
        why = "cannot read the localisation table " + texts;
        return fail();
    }
    Tamri::CSVData table;
    if (std::string wrong = CheckCsv(
            *textsText,
            {StringLocalizer::KEY_COL_NAME, StringLocalizer::KOREAN_COL_NAME, StringLocalizer::ENGLISH_COL_NAME},
            table);
        !wrong.empty()) {
        why = "the localisation table " + texts + " " + wrong;
        return fail();
    }
    // Without banned words nothing is masked: the game can do without them.
    const std::string banned = assets + "/" + StringLocalizer::DEFAULT_BANNED_WORD_TABLE;
    const auto bannedText = Tamri::ResourceText::Read(StringLocalizer::DEFAULT_BANNED_WORD_TABLE);
    Tamri::CSVData words;
    // Only a table that cannot be read is excused, with a notice if the caller passed a list. One
    // that can be read but is damaged still fails the check.
    if (!bannedText) {
        if (notices)
            notices->push_back("the banned-word table " + banned +
                               " cannot be read; it is optional, and no words are masked");
    } else if (std::string wrong =
                   CheckCsv(*bannedText, {StringLocalizer::KOREAN_COL_NAME, StringLocalizer::ENGLISH_COL_NAME}, words);
               !wrong.empty()) {
        why = "the banned-word table " + banned + " " + wrong;
        return fail();
    }

    // The store's names are enciphered with this vector: without it nothing could be kept.
    const std::string vector = assets + "/encryptprefs.txt";
    const auto vectorText = platform::Files::ReadAll(vector);
    // Only the minimum length is tested, so a longer file passes.
    if (!vectorText || vectorText->size() < 16) {
        why = "the cipher vector " + vector + (vectorText ? " is shorter than 16 bytes" : " cannot be read");
        return fail();
    }

    // Comes last, so `notices` may already hold a line when this check fails.
    if (!Tamri::BundleManager::CheckLocalFiles(&why)) return fail();
    return true;
}

} // namespace app
