/*
 * Updates the lifetime record after each result or go/stop choice, sends improved bests to the
 * leaderboards, then tells the listeners. Counters and money totals go through saturating
 * arithmetic.
 */
#include "game/rules/RecordSave.h"

#include <limits>
#include <utility>

#include "game/rules/Saturate.h"
#include "platform/GamesService.h"

namespace Pelmora {

namespace {
// Stops at the largest int, since one more would be signed overflow.
int32_t Inc(int32_t v) { return v == std::numeric_limits<int32_t>::max() ? v : v + 1; }
} // namespace

void RecordSave::Submit(const char* board, int64_t score) {
    if (submitScore) {
        submitScore(board, score);
        return;
    }
    platform::GamesService::Instance().SubmitScore(board, score, nullptr);
}

void RecordSave::SubmitBests() const {
    // The casts to one 64-bit type let the int counts share a list with the prize.
    const std::pair<const char*, int64_t> bests[] = {{TOP_WIN_COUNT, m_iTotalWin},
                                                     {BEST_WIN_STREAK, m_iTopWinStreak},
                                                     {BEST_SCORE, m_iTopScore},
                                                     {BEST_PRIZE, m_iTopEarnMoney}};
    for (const auto& [board, best] : bests)
        if (best > 0) Submit(board, best);
}

// Widened before adding, as two large int counts could overflow an int sum.
int RecordSave::totalPlayCount() const { return Saturate::ToInt(static_cast<int64_t>(m_iTotalWin) + m_iTotalLose); }

// The win count is submitted on every win, the other bests only when beaten: with a best streak of
// 5, a win making it 4 sends nothing, one making it 6 does. The go count's best is only stored.
void RecordSave::IncTotalWin(int newScore, int newGoCount, int64_t newEarns) {
    m_iTotalWin = Inc(m_iTotalWin);
    Submit(TOP_WIN_COUNT, m_iTotalWin);
    m_iCurWinStreak = Inc(m_iCurWinStreak);
    if (m_iCurWinStreak > m_iTopWinStreak) {
        m_iTopWinStreak = m_iCurWinStreak;
        Submit(BEST_WIN_STREAK, m_iTopWinStreak);
    }
    if (newScore > m_iTopScore) {
        m_iTopScore = newScore;
        Submit(BEST_SCORE, m_iTopScore);
    }
    if (newGoCount > m_iTopGoCount) m_iTopGoCount = newGoCount;
    m_iTotalEarnMoney = Saturate::Add(m_iTotalEarnMoney, newEarns);
    if (newEarns > m_iTopEarnMoney) {
        m_iTopEarnMoney = newEarns;
        Submit(BEST_PRIZE, m_iTopEarnMoney);
    }
    // Raised last, so listeners see the record with all of this win's changes.
    onChanged.Call(this);
}

// Ends the current streak but leaves the best one; the loss goes into its own total and does not
// lower the earnings.
void RecordSave::IncTotalLose(int64_t newLoss) {
    m_iCurWinStreak = 0;
    m_iTotalLose = Inc(m_iTotalLose);
    m_iTotalLossMoney = Saturate::Add(m_iTotalLossMoney, newLoss);
    onChanged.Call(this);
}

void RecordSave::IncGoCount() {
    m_iGoCount = Inc(m_iGoCount);
    onChanged.Call(this);
}

void RecordSave::IncStopCount() {
    m_iStopCount = Inc(m_iStopCount);
    onChanged.Call(this);
}

} // namespace Pelmora
