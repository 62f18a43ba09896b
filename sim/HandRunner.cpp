/*
 * Plays whole hands without a player and checks the rules' bookkeeping after each one. Run
 * switches the process-wide state (data folder, settings, clock, random seed) to a simulation
 * profile, builds a scene with a HeadlessAnswerer and ticks the engine until enough hands have
 * ended or a check fails. The answerer's callbacks do the checking: they compare the money moved
 * with a baseline taken at the start of the hand, and CheckCards counts the cards. The first
 * failure stops the run and becomes the summary's error. Since the state is shared by the whole
 * process, runs must not overlap.
 */
#include "sim/HandRunner.h"

#include <algorithm>
#include <sstream>

#include "data/AssetManager.h"
#include "data/BundleManager.h"
#include "data/CloudManager.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "framework/StaticReset.h"
#include "game/AIPlayManager.h"
#include "game/FirebaseGostop.h"
#include "game/GameScene.h"
#include "game/PlayBoard.h"
#include "game/PlayManager.h"
#include "game/rules/CardGroup.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "sim/HeadlessAnswerer.h"

namespace Pelmora {

namespace {

constexpr const char* kScene = "PelmoraHands";
// The longest frame a skip makes (a wait longer than that takes more than one).
constexpr double kLongestSkip = 3600.0;

// How long the next frame must be for the earliest wake-up noted in the last one to be due;
// 0 when something polled or nothing waits on time.
double IdleSpan() {
    const engine::RoutineWakes& w = engine::RoutineWakes::Noted();
    // Something that polls has to see ordinary frames, so nothing is skipped.
    if (w.polling) return 0.0;
    double span = kLongestSkip;
    // Scaled waits are turned into real frame length: 10 s of game time at scale 2 needs a 5 s
    // frame. At scale 0 game time stands still, so only unscaled waits count.
    const double scale = engine::Time::timeScale();
    if (w.wakeTime < 1e299 && scale > 0.0) span = std::min(span, (w.wakeTime - engine::Time::time()) / scale);
    if (w.wakeUnscaledTime < 1e299) span = std::min(span, w.wakeUnscaledTime - engine::Time::unscaledTime());
    // Covers both a wake-up that is already due and a span that stayed at the limit because
    // nothing nearer was noted; the caller then uses its normal step.
    if (span >= kLongestSkip || span <= 0.0) return 0.0;
    // A hair beyond the wake-up, so that rounding never leaves it just short.
    return span + 1e-7;
}

} // namespace

namespace {

// Every card of the draw pile's last build is in exactly one place.
std::string CheckCards(const PlayBoard& board) {
    // Gathers the cards from the pile, both hands, the open spaces and both captured decks. Bomb
    // cards are left out, so they enter neither the duplicate test nor the count.
    std::vector<const Card*> seen;
    seen.reserve(static_cast<size_t>(std::max(0, CardDeck::totalCardCount())) + 8);
    auto add = [&](const CardList& list) {
        for (const auto& c : list)
            if (const Card* x = c.get(); x && !x->isBombCard()) seen.push_back(x);
    };
    if (const CardDeck* d = board.cardDeck()) add(d->stack());
    if (const UserHand* h = board.playerHand()) add(h->cards());
    if (const UserHand* h = board.enemyHand()) add(h->cards());
    for (const auto& s : board.openSpaces())
        if (const CardOpenSpace* x = s.get()) add(x->cards());
    for (const UserDeck* deck : {board.playerDeck(), board.enemyDeck()})
        if (deck)
            for (const auto& g : deck->groups())
                if (const CardGroup* group = g.get()) add(group->cards());
    // Sorting puts equal pointers side by side, which is what adjacent_find looks for.
    std::sort(seen.begin(), seen.end());
    // Tested before the count, because one card held twice and another one missing would still add
    // up to the right total.
    if (std::adjacent_find(seen.begin(), seen.end()) != seen.end()) return "a card is in two places";
    if (static_cast<int>(seen.size()) != CardDeck::totalCardCount())
        return "cards in place " + std::to_string(seen.size()) + " of " + std::to_string(CardDeck::totalCardCount());
    return {};
}

} // namespace

// One line of key=value pairs. The frame count, ok and error are not part of it.
std::string HandRunSummary::ToText() const {
    std::ostringstream o;
    o << "hands=" << hands << " wins=" << wins << " losses=" << losses << " draws=" << draws << " money=" << playerMoney
      << " enemy_money=" << enemyMoney << " level=" << level << " level_ups=" << levelUps
      << " bankruptcies=" << bankruptcies;
    return o.str();
}

HandRunSummary HandRunner::Run(const HandRunOptions& opt) {
    HandRunSummary sum;
    // Everything the run changes and later puts back is remembered here. Whether a setting existed
    // is kept apart from its value, so that an unset one is erased at the end and not left as an
    // empty string.
    const std::string dataDir = platform::Files::DataDir();
    const std::string simDir = dataDir + "/hands-sim";
    const std::string oldCloud = platform::Settings::GetString("CLOUD_DIR", "");
    const bool hadCloud = platform::Settings::Has("CLOUD_DIR");
    const std::string oldAnalytics = platform::Settings::GetString("ANALYTICS_FILE", "");
    const bool hadAnalytics = platform::Settings::Has("ANALYTICS_FILE");

    Tamri::ResetAll();
    // The simulation profile lives in memory only: nothing of it is read from or written to the
    // disk, so a run never waits on the disk and leaves no trace in the data folder.
    platform::Files::KeepInMemory(simDir);
    if (!platform::Files::MakeDirs(simDir)) {
        // Nothing but the in-memory folder has to be undone at this point; the other switches come
        // later.
        platform::Files::KeepInMemory("");
        sum.error = "cannot create the simulation folder " + simDir;
        return sum;
    }
    platform::Files::SetDataDir(simDir);
    platform::Settings::Set("CLOUD_DIR", simDir + "/cloud");
    // Nobody reads the simulation's analytics lines, and kept in memory they would grow with
    // every hand: the run writes none.
    platform::Settings::Set("ANALYTICS_FILE", "");
    // Seeded before the scene is built, so that random draws made while building follow the seed
    // too.
    engine::Random::Seed(opt.seed);
    engine::Time::SetFixedClock(true);
    // Raised above the longest skip, so that the limit on a frame's length does not cut a skipped
    // wait short.
    if (opt.skipIdleTime) engine::Time::SetMaximumDeltaTime(kLongestSkip + 1.0);
    const bool oldInstant = Card::instantMotion;
    Card::instantMotion = opt.instantMotion;
    FirebaseGostop::InstallBuiltInPresets();
    engine::PlayerPrefs::SetInt(PlayBoard::PREFS_KEY_PLAY_SPEED, static_cast<int>(opt.speed));

    HeadlessAnswerer* answerer = nullptr;
    // The builder sets answerer, which stays null until the scene has been built; the check after
    // loading relies on that.
    engine::SceneManager::Register(kScene, [&answerer] {
        engine::GameObject::Create("CloudManager")->AddComponent<Tamri::CloudManager>();
        GameScene::Build();
        answerer = engine::GameObject::Create("HeadlessAnswerer")->AddComponent<HeadlessAnswerer>();
    });
    engine::SceneManager::LoadScene(kScene);

    // Keeps only the first reason, since later failures are often just its consequences. The
    // filled error also ends the main loop.
    auto fail = [&](std::string why) {
        if (sum.error.empty()) sum.error = std::move(why);
        if (answerer) answerer->Halt();
    };
    // A frame is never shorter than opt.dt. With a step of 0.02 and the next wake-up 2 s away, one
    // frame of about 2 s replaces a hundred.
    auto tick = [&] {
        engine::Engine::Tick(opt.skipIdleTime ? std::max(opt.dt, IdleSpan()) : opt.dt);
        ++sum.frames;
    };

    tick();
    // Loading takes several frames; the limit turns a load that never finishes into an error
    // instead of an endless loop.
    for (int i = 0; i < 10000 && !PlayManager::isDataLoaded; ++i) tick();
    PlayBoard* board = PlayBoard::instance();
    if (!PlayManager::isDataLoaded || !board || !answerer) {
        fail(!board ? "the board could not be built" : "the saved data did not load");
    } else {
        // The money of player and enemy that the next check measures from. The callbacks below
        // share it by reference: set at the start of a hand and moved forward after a first ppeok.
        int64_t p0 = 0, e0 = 0;
        int ended = 0;
        auto moneyOk = [&] {
            if (PlayManager::playerMoney().Value() < 0 || PlayManager::enemyMoney().Value() < 0) fail("money below 0");
        };
        answerer->onHandStart = [&] {
            p0 = PlayManager::playerMoney().Value();
            e0 = PlayManager::enemyMoney().Value();
            moneyOk();
        };
        // The sign tells who made it: 0 or more means the player. With a bet of 100 and a payer
        // who has 500, the maker must gain 700 while the payer loses 500.
        answerer->onFirstPpeok = [&](int64_t signedAmount) {
            // The maker receives the full 7 x bet; the payer gives what it has, down to 0.
            const int64_t bet7 = Saturate::Mul(PlayManager::currentBet(), 7);
            const bool playerMade = signedAmount >= 0;
            const int64_t payer = playerMade ? e0 : p0;
            const int64_t dp = PlayManager::playerMoney().Value() - p0;
            const int64_t de = PlayManager::enemyMoney().Value() - e0;
            const int64_t gained = playerMade ? dp : de;
            const int64_t paid = playerMade ? -de : -dp;
            if ((playerMade ? signedAmount : -signedAmount) != bet7 || gained != bet7 || paid != std::min(bet7, payer))
                fail("a first ppeok moved the wrong amount");
            // The baseline moves on, so that the check at the end of the hand sees only the
            // settlement and not this payment again.
            p0 = PlayManager::playerMoney().Value();
            e0 = PlayManager::enemyMoney().Value();
            moneyOk();
        };
        answerer->onHandEnd = [&](const char* how) {
            ++ended;
            // The run ends with this hand: its result is left unanswered, so nothing of the next
            // hand (nor the level-up or restored money that would come before it) is played.
            if (ended >= opt.hands) answerer->Halt();
            PlayBoard* b = PlayBoard::instance();
            if (!b) return fail("the board is gone");
            if (std::string why = CheckCards(*b); !why.empty())
                return fail("hand " + std::to_string(ended) + ": " + why);
            moneyOk();
            const int64_t p = PlayManager::playerMoney().Value();
            const int64_t e = PlayManager::enemyMoney().Value();
            const std::string what = how;
            if (what == "draw") {
                if (p != p0 || e != e0) fail("a draw moved money");
                return;
            }
            const ResultInfo& r = PlayManager::s_lastResult;
            int64_t expect = 0;
            if (what == "three-ppeok") {
                // Seven times the bet multiplier times the bet, capped by what the loser has: bet
                // 100 and multiplier 2 give 1400, but a loser with 900 pays 900.
                const int64_t a =
                    Saturate::Mul(Saturate::Mul(7, PlayBoard::totalBetMultiplier()), PlayManager::currentBet());
                expect = std::min(a, r.isPlayerWin() ? e0 : p0);
            } else {
                const UserDeck* winner = r.isPlayerWin() ? b->playerDeck() : b->enemyDeck();
                const UserDeck* loser = r.isPlayerWin() ? b->enemyDeck() : b->playerDeck();
                // Worked out again from the captured cards. The loser's money comes from the
                // baseline, because the current amounts already include the settlement.
                const auto s = AIPlayManager::CalcSettlement(winner, loser, r.isPlayerWin() ? e0 : p0);
                if (s.score != r.score() || Saturate::ToInt(s.multiplier) != r.multiplier())
                    return fail("hand " + std::to_string(ended) + ": the result does not match the captured cards");
                expect = s.amount;
            }
            // Seen from the winner, so a correct settlement is positive whoever won.
            const int64_t moved = r.isPlayerWin() ? p - p0 : p0 - p;
            // Three amounts must agree: the reported one, the player's change and the enemy's
            // opposite change. If the player loses 300, p0 - p is 300 and e0 - e is -300.
            if (r.earnMoeny() != expect || moved != expect || (e0 - e) != (r.isPlayerWin() ? expect : -expect))
                fail("hand " + std::to_string(ended) + ": the settlement moved " + std::to_string(moved) +
                     " instead of " + std::to_string(expect));
        };

        // Called after the callbacks are set, so that the start of the first hand is not missed
        // and its baseline is right.
        PlayManager::ReqReadyGame();
        int64_t handStartFrame = sum.frames;
        int lastEnded = 0;
        while (sum.error.empty() && ended < opt.hands) {
            tick();
            if (ended != lastEnded) {
                lastEnded = ended;
                handStartFrame = sum.frames;
            }
            // The limit counts frames since the last finished hand, not seconds; a long skipped
            // wait counts as one frame.
            if (sum.frames - handStartFrame > opt.maxFramesPerHand)
                fail("hand " + std::to_string(ended + 1) + " did not end");
        }
        answerer->Halt();
        const auto& c = answerer->counts();
        // Filled in after a failed check as well, so the summary shows how far the run got.
        sum.hands = ended;
        sum.wins = c.wins;
        sum.losses = c.losses;
        sum.draws = c.draws;
        sum.levelUps = c.levelUps;
        sum.bankruptcies = c.bankruptcies;
        sum.playerMoney = PlayManager::playerMoney().Value();
        sum.enemyMoney = PlayManager::enemyMoney().Value();
        sum.level = PlayManager::userLevel().Value();
    }
    sum.ok = sum.error.empty();

    // The statics are reset while the data folder and the settings still point at the simulation,
    // so whatever the reset touches is not the real profile. Only then does the in-memory folder
    // end and the remembered values return.
    Tamri::ResetAll();
    platform::Files::KeepInMemory("");
    Card::instantMotion = oldInstant;
    engine::Time::SetFixedClock(false);
    platform::Files::SetDataDir(dataDir);
    if (hadCloud) platform::Settings::Set("CLOUD_DIR", oldCloud);
    else platform::Settings::Erase("CLOUD_DIR");
    if (hadAnalytics) platform::Settings::Set("ANALYTICS_FILE", oldAnalytics);
    else platform::Settings::Erase("ANALYTICS_FILE");
    return sum;
}

} // namespace Pelmora
