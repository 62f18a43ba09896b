#pragma once
// One row of the level table: a level and its bet per point. The table is read from a CSV text
// (columns "LEVEL" and "BET") into static fields; past its last row the levels go on without
// limit with a bet of level x 10000.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Pelmora {

class Level {
public:
    static constexpr int BET_MONEY_MULTIPLIER_OVER_LEVEL = 10000;

    Level(int level, int64_t bet) : m_iLevel(level), m_iBetMoney(bet) {}

    int no() const { return m_iLevel; }
    // A money amount: 64-bit, so the levels past the table never wrap.
    int64_t betMoney() const { return m_iBetMoney; }
    bool isOverMaxLevel() const { return m_iLevel > s_iMaxLevel; }

    static int maxLevel() { return s_iMaxLevel; }
    static std::shared_ptr<const Level> maxLevelRow() { return s_maxLevel; }
    static bool LoadLevelData(const std::string& text);
    static bool ParseTable(const std::string& text, std::map<int, std::shared_ptr<const Level>>& out);
    static std::shared_ptr<const Level> GetLevel(int level);
    static std::shared_ptr<const Level> GetLevelNoLimit(int level);
    // Back to the start state (Tamri::ResetAll).
    static void Reset();

private:
    int m_iLevel;
    int64_t m_iBetMoney;
    static inline int s_iMaxLevel = 0;
    static inline std::shared_ptr<const Level> s_maxLevel;
    static inline std::map<int, std::shared_ptr<const Level>> s_dicLevels;
};

} // namespace Pelmora
