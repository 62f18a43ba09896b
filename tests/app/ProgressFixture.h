#pragma once
// What the player keeps, read from the game at once, to compare across a restart.
#include <cstdint>
#include <ostream>
#include <vector>

#include "game/PlayManager.h"

namespace progress {

struct Progress {
    int level = 0;
    int64_t money = 0;
    int64_t enemyMoney = 0;
    int wins = 0;
    int plays = 0;
    std::vector<bool> superBets;
    int specialReward = 0;

    static Progress Read() {
        using Pelmora::PlayManager;
        Progress p;
        p.level = PlayManager::userLevel().Value();
        p.money = PlayManager::playerMoney().Value();
        p.enemyMoney = PlayManager::enemyMoney().Value();
        p.wins = PlayManager::playRecord().totalWin();
        p.plays = PlayManager::playRecord().totalPlayCount();
        p.superBets = PlayManager::superBetStatus();
        p.specialReward = PlayManager::s_iSpecialReward().value();
        return p;
    }
    bool operator==(const Progress&) const = default;
};

inline std::ostream& operator<<(std::ostream& o, const Progress& p) {
    o << "level " << p.level << ", money " << p.money << ", enemy " << p.enemyMoney << ", wins " << p.wins << " of "
      << p.plays << ", super bets";
    for (bool b : p.superBets) o << (b ? " W" : " L");
    return o << ", special " << p.specialReward;
}

} // namespace progress
