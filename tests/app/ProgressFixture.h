#pragma once
// What the player keeps, read from the game at once, to compare across a restart; the hands and
// the backup that make it; and the pelmora binary started on a data folder, with a settings file
// beside it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/MainSceneFixture.h"

#include "data/CloudManager.h"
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

// Plays `n` more hands through the screens on auto play.
inline bool PlayHands(int n) {
    using Pelmora::PlayManager;
    const int target = PlayManager::playRecord().totalPlayCount() + n;
    return mainscene::PlayUntil([&] { return PlayManager::playRecord().totalPlayCount() >= target; });
}

// Backs the current progress up to the cloud snapshot.
inline void Backup() {
    bool saved = false;
    Tamri::CloudManager::SaveCloud([&](Tamri::RESULT_CODE c) { saved = c == Tamri::RESULT_CODE::SUCCESS; });
    for (int i = 0; i < 30 && !saved; ++i) mainscene::Frame();
    ASSERT_TRUE(saved);
}

// From a first start, `before` hands, a backup and `after` hands more, which only the store holds:
// `played` is the progress then.
inline void PlayAroundABackup(int before, int after, Progress& played) {
    ASSERT_TRUE(PlayHands(before));
    Backup();
    ASSERT_TRUE(PlayHands(after));
    played = Progress::Read();
    ASSERT_EQ(played.plays, before + after);
}

// A settings file `name`.json in `dir` with the tests' settings (the advertising consent answered
// beforehand, so its question waits for no tap; no sponsor countdown) and `extra` members.
inline std::string SettingsWith(const std::string& dir, const std::string& name, const nlohmann::json& extra) {
    nlohmann::json j = {{"AD_CONSENT", "denied"}, {"AD_SPONSOR_SECONDS", 0}};
    j.update(extra);
    const std::string path = dir + "/" + name + ".json";
    std::ofstream(path) << j.dump();
    return path;
}

// The pelmora binary (or a copy of it), headless for `frames` frames on the data folder `dir`, its
// output in `dir`/binary.log; its exit code, or -1 when it did not exit.
inline int RunBinary(const std::string& dir, const std::string& settings, int frames,
                     const std::string& binary = PELMORA_BINARY) {
    const std::string cmd = "'" + binary + "' --headless --frames " + std::to_string(frames) + " --data-dir '" + dir +
                            "' --settings '" + settings + "' >'" + dir + "/binary.log' 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace progress
