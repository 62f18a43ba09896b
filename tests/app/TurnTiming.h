#pragma once
// The pace of a hand as a player watches it: the main scene that the pelmora binary builds,
// without a screen, on fixed 1/60 s frames with cards really moving, the human on auto play and
// every question answered as a player would. Measures in game time the computer's turns (from
// its turn's start to the next turn), each card move that begins in them, and the deal. Free of
// the test framework, so a benchmark can take the same measures.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "tests/app/WindowDriverFixture.h"

#include "app/MainScene.h"
#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "game/PlayBoard.h"
#include "game/PlayManager.h"
#include "game/PlaySpeed.h"
#include "game/rules/Card.h"

namespace turntiming {

struct Figures {
    std::vector<double> enemyTurns; // seconds of game time, turns that led to another turn
    std::vector<double> enemyMoves; // card moves begun in those turns
    double deal = 0; // from the deal's start to the first turn
    bool handEnded = false;
};

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) * 0.5;
}

// Watches the board and every card once a frame, before the frame's routines run: a move begun
// in one frame's routines is seen in the next frame, and seen ended one frame after its last
// step, so a move's measure is its length in whole frames.
class Probe : public engine::Component {
public:
    Figures figures;

protected:
    void OnUpdate() override {
        using S = Pelmora::PlayBoard::STATUS;
        const S status = Pelmora::PlayBoard::currentStatus.value();
        const double now = engine::Time::time();
        if (status != m_status) {
            if (status == S::DISTRIBUTE) m_dealStart = now;
            if ((status == S::PLAYER_TURN || status == S::ENEMY_TURN) && m_dealStart >= 0) {
                figures.deal = now - m_dealStart;
                m_dealStart = -1;
            }
            if (m_status == S::ENEMY_TURN && (status == S::PLAYER_TURN || status == S::START_ROUND))
                figures.enemyTurns.push_back(now - m_turnStart);
            if (status == S::ENEMY_TURN) m_turnStart = now;
            if (status == S::WIN || status == S::LOSE || status == S::DRAW) figures.handEnded = true;
            m_status = status;
        }
        for (Pelmora::Card* c : engine::SceneManager::FindObjectsOfType<Pelmora::Card>()) {
            auto it = m_moving.find(c);
            if (c->isMoving()) {
                if (it == m_moving.end()) m_moving.emplace(c, Move{now, status == S::ENEMY_TURN});
            } else if (it != m_moving.end()) {
                if (it->second.enemy) figures.enemyMoves.push_back(now - it->second.start);
                m_moving.erase(it);
            }
        }
    }

private:
    struct Move {
        double start;
        bool enemy;
    };
    Pelmora::PlayBoard::STATUS m_status = Pelmora::PlayBoard::STATUS::NONE;
    double m_turnStart = 0, m_dealStart = -1;
    std::unordered_map<const Pelmora::Card*, Move> m_moving;
};

inline void Frame() { engine::Engine::Tick(1.0 / 60.0); }

using windowdriver::Press;

// One hand on a fresh data folder (named from `tmpl`, ending in XXXXXX) at `speed` with the
// game's random source seeded by `seed`, until its result. Empty figures with `error` set when the
// game does not start or the hand does not end.
inline Figures PlayOneHand(Pelmora::SPEED speed, uint64_t seed, const std::string& tmpl, std::string* error,
                           std::string* dir) {
    Figures none;
    *dir = windowdriver::StartOnFreshFolder(tmpl, error);
    if (dir->empty()) return none;
    engine::Random::Seed(seed);
    engine::Time::SetFixedClock(true);
    app::RegisterScenes();
    engine::SceneManager::LoadScene(app::kMainScene);
    for (int i = 0; i < 600 && !Pelmora::PlayManager::isDataLoaded; ++i) Frame();
    if (!Pelmora::PlayManager::isDataLoaded) {
        *error = "the saved data did not load";
        return none;
    }
    Pelmora::PlayBoard::playSpeedIndex(speed);
    Probe* probe = engine::GameObject::Create("TurnTimingProbe")->AddComponent<Probe>();
    engine::Ref<Probe> alive(probe);
    using Pelmora::PlayBoard;
    for (int i = 0; i < 60 * 60 * 10 && alive && !alive->figures.handEnded; ++i) {
        if (PlayBoard::currentStatus.value() != PlayBoard::STATUS::NONE && !PlayBoard::isAutoPlay().Value())
            PlayBoard::SetAutoPlay(true);
        for (const char* p : {"PopupCanvas/PopupGoStop/Root/InfoFrame/Stop", "PopupCanvas/PopupOk/Root/Ok",
                              "PopupCanvas/PopupOkMoney/Root/Ok", "PopupCanvas/PopupSpecialOkMoney/Root/Ok",
                              "PopupCanvas/PopupChongtong/Root/Stop", "PopupCanvas/PopupSuperBet/Root/Pass",
                              "PopupCanvas/PopupCardType/Root/Pee", "PopupCanvas/PopupCardChoice/Root/Slot0",
                              "PopupCanvas/PopupShakeAsk/Root/Yes", "GameCanvas/PlayMenu/Play"})
            Press(p);
        Frame();
    }
    if (!alive || !alive->figures.handEnded) {
        *error = "the hand did not end";
        return none;
    }
    return alive->figures;
}

} // namespace turntiming
