/*
 * Fills the level table from CSV text and answers lookups from it, making up rows past its highest
 * level. Loading also tracks that highest level, which GetLevelNoLimit compares against, so a load
 * has to come first.
 */
#include "game/rules/Level.h"

#include "data/CSVData.h"
#include "framework/Debug.h"
#include "framework/StaticReset.h"
#include "game/rules/Saturate.h"

namespace Pelmora {

namespace {
const Tamri::StaticReset kResetLevel("Level", &Level::Reset, Tamri::StaticReset::Stage::GameRules);
} // namespace

bool Level::LoadLevelData(const std::string& text) { return ParseTable(text, s_dicLevels); }

bool Level::ParseTable(const std::string& text, std::map<int, std::shared_ptr<const Level>>& out) {
    out = {};
    Tamri::CSVData table;
    if (!table.ParseCSV(text)) return false;
    const int levelColumn = table.GetColumnIndex("LEVEL");
    const int betColumn = table.GetColumnIndex("BET");
    for (int line = 1; line < table.GetLineCount(); ++line) {
        int level = 0;
        int64_t bet = 0;
        try {
            level = table.GetInt(line, levelColumn, 0, true);
            bet = table.GetLong(line, betColumn, 0, true);
        } catch (const std::exception& e) {
            Debug::LogErrorFormat("load row failed. table = [{0}], row = [{1}]\nerror = {2}", "Level", line, e.what());
            // A row that cannot be read is logged and left out; the rest still load and the result
            // is still true.
            continue;
        }
        auto row = std::make_shared<const Level>(level, bet);
        // Rows may come in any order. With a repeated level the first row wins, here through the
        // strict comparison and below because emplace keeps the existing entry.
        if (level > s_iMaxLevel) {
            s_iMaxLevel = level;
            s_maxLevel = row;
        }
        if (!out.emplace(level, row).second)
            Debug::LogErrorFormat("load row failed. table = [{0}], row = [{1}]\nerror = {2}", "Level", line,
                                  "an item with the same key has already been added");
    }
    return true;
}

std::shared_ptr<const Level> Level::GetLevel(int level) {
    auto it = s_dicLevels.find(level);
    return it == s_dicLevels.end() ? nullptr : it->second;
}

std::shared_ptr<const Level> Level::GetLevelNoLimit(int level) {
    // A gap inside the table still gives null. If the table ends at 30, level 31 gets a new,
    // unstored row with bet 31 x 10000 = 310000.
    if (level <= s_iMaxLevel || !s_maxLevel) return GetLevel(level);
    return std::make_shared<const Level>(level, Saturate::Mul(level, BET_MONEY_MULTIPLIER_OVER_LEVEL));
}

void Level::Reset() {
    s_iMaxLevel = 0;
    s_maxLevel.reset();
    s_dicLevels.clear();
}

} // namespace Pelmora
