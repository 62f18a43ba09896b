#pragma once
// The result of a hand as the result screens receive it.
#include "game/rules/Saturate.h"
#include <cstdint>

namespace Pelmora {

class ResultInfo {
public:
    ResultInfo() = default;
    ResultInfo(bool bPlayerWin, int iScore, int iMultiplier, int64_t iBetMoney, int64_t iEarnMoney)
        : m_bPlayerWin(bPlayerWin),
          m_iScore(iScore),
          m_iMultiplier(iMultiplier),
          m_iBetMoney(iBetMoney),
          m_iEarnMoney(iEarnMoney) {}

    bool isPlayerWin() const { return m_bPlayerWin; }
    int score() const { return m_iScore; }
    int multiplier() const { return m_iMultiplier; }
    int64_t betMoney() const { return m_iBetMoney; }
    int64_t earnMoeny() const { return m_iEarnMoney; }
    // score x multiplier, clamped to the 32-bit range.
    int totalScore() const { return Saturate::ToInt(Saturate::Mul(m_iScore, m_iMultiplier)); }

    bool m_bPlayerWin = false;
    int m_iScore = 0;
    int m_iMultiplier = 0;
    int64_t m_iBetMoney = 0;
    int64_t m_iEarnMoney = 0;
};

} // namespace Pelmora
