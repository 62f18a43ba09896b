#pragma once
// The player's lifetime play record: wins and losses, money won and lost, best results and go/stop
// counts. Four bests go to the games service's leaderboards as they improve (and again at a start,
// SubmitBests). Stored as cloud data
// in the binary object format (the traits below).
#include <cstdint>
#include <functional>
#include <string>

#include "game/rules/GameEvents.h"
#include "platform/Nrbf.h"

namespace Pelmora {

class RecordSave {
public:
    // Raised after every change with the record.
    static inline EventType<RecordSave*> onChanged;

    // The leaderboards: the level one is submitted by the game flow at a level-up, the others here.
    static constexpr const char* TOP_LEVEL = "TOP_LEVEL";
    static constexpr const char* TOP_WIN_COUNT = "TOP_WIN_COUNT";
    static constexpr const char* BEST_WIN_STREAK = "BEST_WIN_STREAK";
    static constexpr const char* BEST_SCORE = "BEST_SCORE";
    static constexpr const char* BEST_PRIZE = "BEST_PRIZE";

    // Where leaderboard scores go (no completion callback); unset: the games service.
    static inline std::function<void(const std::string& board, int64_t score)> submitScore;

    int totalWin() const { return m_iTotalWin; }
    int totalLose() const { return m_iTotalLose; }
    int64_t totalEarnMoney() const { return m_iTotalEarnMoney; }
    int64_t totalLossMoney() const { return m_iTotalLossMoney; }
    int64_t topEarnMoney() const { return m_iTopEarnMoney; }
    int topWinStreak() const { return m_iTopWinStreak; }
    int curWinStreak() const { return m_iCurWinStreak; }
    int topScore() const { return m_iTopScore; }
    int topGo() const { return m_iTopGoCount; }
    int totalGoCount() const { return m_iGoCount; }
    int totalStopCount() const { return m_iStopCount; }
    int totalPlayCount() const;

    // Offers each best that play has earned (above 0) to its board again. A board keeps every
    // player's better entry, so this changes one only where a best never reached it (a run that
    // ended before it could be written).
    void SubmitBests() const;

    void IncTotalWin(int newScore, int newGoCount, int64_t newEarns);
    void IncTotalLose(int64_t newLoss);
    void IncGoCount();
    void IncStopCount();

    bool operator==(const RecordSave&) const = default;

private:
    friend struct platform::nrbf::Traits<RecordSave>;
    static void Submit(const char* board, int64_t score);

    int32_t m_iTotalWin = 0;
    int32_t m_iTotalLose = 0;
    int64_t m_iTotalEarnMoney = 0;
    int64_t m_iTotalLossMoney = 0;
    int64_t m_iTopEarnMoney = 0;
    int32_t m_iTopWinStreak = 0;
    int32_t m_iCurWinStreak = 0;
    int32_t m_iTopScore = 0;
    int32_t m_iTopGoCount = 0;
    int32_t m_iGoCount = 0;
    int32_t m_iStopCount = 0;
};

} // namespace Pelmora

// The stored form: the eleven fields in declaration order.
template<>
struct platform::nrbf::Traits<Pelmora::RecordSave> : RecordTraits<Pelmora::RecordSave, Traits<Pelmora::RecordSave>> {
    static constexpr const char* kName = "Pelmora.RecordSave";
    static constexpr const char* kLibrary = "Pelmora, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
    static void Write(const Pelmora::RecordSave& r, ClassBuilder& b) {
        b.Add("m_iTotalWin", r.m_iTotalWin).Add("m_iTotalLose", r.m_iTotalLose);
        b.Add("m_iTotalEarnMoney", r.m_iTotalEarnMoney).Add("m_iTotalLossMoney", r.m_iTotalLossMoney);
        b.Add("m_iTopEarnMoney", r.m_iTopEarnMoney).Add("m_iTopWinStreak", r.m_iTopWinStreak);
        b.Add("m_iCurWinStreak", r.m_iCurWinStreak).Add("m_iTopScore", r.m_iTopScore);
        b.Add("m_iTopGoCount", r.m_iTopGoCount).Add("m_iGoCount", r.m_iGoCount).Add("m_iStopCount", r.m_iStopCount);
    }
    static void Read(const ClassReader& r, Pelmora::RecordSave& o) {
        r.Get("m_iTotalWin", o.m_iTotalWin);
        r.Get("m_iTotalLose", o.m_iTotalLose);
        r.Get("m_iTotalEarnMoney", o.m_iTotalEarnMoney);
        r.Get("m_iTotalLossMoney", o.m_iTotalLossMoney);
        r.Get("m_iTopEarnMoney", o.m_iTopEarnMoney);
        r.Get("m_iTopWinStreak", o.m_iTopWinStreak);
        r.Get("m_iCurWinStreak", o.m_iCurWinStreak);
        r.Get("m_iTopScore", o.m_iTopScore);
        r.Get("m_iTopGoCount", o.m_iTopGoCount);
        r.Get("m_iGoCount", o.m_iGoCount);
        r.Get("m_iStopCount", o.m_iStopCount);
    }
};
