// The queued full-screen effects: reserving on the board's events, superseding combinations,
// playing one after another on game time and answering the board after the last.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "framework/MonoSingleton.h"
#include "framework/StaticReset.h"
#include "framework/TimeManager.h"
#include "game/PlayBoard.h"
#include "game/rules/Calculator.h"
#include "game/rules/Combination.h"
#include "ui/game/UIScreenEffectManager.h"

namespace {

using namespace Pelmora;
using engine::GameObject;

// The events are static and outlive a test, so the handlers on onAddNewCombi are dropped here as
// well; a listener left from one test would otherwise answer NewCombi in the next.
void ResetAll() {
    Tamri::ResetAll();
    Calculator::onAddNewCombi.DeleteAll();
}

// Builds a manager with inactive effects as its children, each lasting 0.5 s, then drives them as
// the game does: static events reserve effects, Request starts the queue and Frames moves time on.
// The pointers are plain references into the scene and own nothing.
class ScreenEffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAll();
        engine::Time::SetFixedClock(true);
        GameObject* go = GameObject::Create("ScreenEffects");
        manager = go->AddComponent<UIScreenEffectManager>();
        go_ = Add<UIScreenEffectGo>("Go", 0.5f);
        auto* count = GameObject::Create("Count", &go_->transform(), true)->AddComponent<engine::ui::Text>();
        go_->m_txtGoCount.emplace_back(count);
        stop = Add<UIScreenEffectStop>("Stop", 0.5f);
        clean = Add<UIScreenEffect>("Clean", 0.5f);
        manager->m_effectCleanBoard = clean;
        // The second argument names the waiting effects that a new combination removes. The lists
        // are spelled out in full: 오광 names 삼광 and 비삼광 as well as 사광.
        sam = AddCombi("삼광", {});
        bisam = AddCombi("비삼광", {});
        hong = AddCombi("홍단", {});
        sa = AddCombi("사광", {"삼광", "비삼광"});
        o = AddCombi("오광", {"사광", "삼광", "비삼광"});
        Frames(1); // the manager's first run
    }
    void TearDown() override {
        ResetAll();
        engine::Time::SetFixedClock(false);
    }

    // The object is deactivated before the component is added, so an effect starts hidden. Being a
    // child of the manager, it is destroyed along with it.
    template<class T> T* Add(const std::string& name, float playTime) {
        GameObject* go = GameObject::Create(name, &manager->transform());
        go->SetActive(false);
        T* fx = go->AddComponent<T>();
        fx->m_fPlayTime = playTime;
        return fx;
    }
    // m_combiCheck names the combination that reserves this effect, m_combiCancel those whose
    // waiting effects it drops. The 3 matches the one NewCombi sends.
    UIScreenEffectCombi* AddCombi(const std::string& name, const std::vector<std::string>& cancels) {
        auto* fx = Add<UIScreenEffectCombi>(name, 0.5f);
        fx->m_combiCheck = std::make_shared<CombiGwang>(name, 3);
        for (const auto& c : cancels) fx->m_combiCancel.push_back(std::make_shared<CombiGwang>(c, 3));
        return fx;
    }

    // One frame is 1/60 s, so a 0.5 s effect takes about 30 frames. The tests step 32 or 33 to
    // leave a margin for the change to the next effect.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Tick(1.0 / 60.0);
    }
    static void NewCombi(const std::string& name) {
        Calculator::onAddNewCombi.Call(nullptr, std::make_shared<CombiInfo>(name, 3));
    }
    // Pops a copy, so looking at the queue leaves the real one as it was. An effect that is
    // already playing is not in the list, because it leaves the queue when it starts.
    static std::vector<UIScreenEffect*> Queue() {
        std::vector<UIScreenEffect*> out;
        for (auto q = UIScreenEffectManager::s_queueEffects; !q.empty(); q.pop()) out.push_back(q.front().get());
        return out;
    }
    // Asks as the board does; the answer count grows when the queue has finished.
    void Request() {
        PlayBoard::onPlayScreenEffects.Call(Tamri::EventEx::On<>([this] { ++answers; }));
    }

    UIScreenEffectManager* manager = nullptr;
    UIScreenEffectGo* go_ = nullptr;
    UIScreenEffectStop* stop = nullptr;
    UIScreenEffect* clean = nullptr;
    UIScreenEffectCombi *sam = nullptr, *bisam = nullptr, *hong = nullptr, *sa = nullptr, *o = nullptr;
    int answers = 0;
};

// No frame runs between the request and the check: with an empty queue the answer comes inside the
// call itself.
TEST_F(ScreenEffectTest, NothingReservedAnswersTheBoardAtOnce) {
    Request();
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(UIScreenEffectManager::isQueuePlaying());
}

TEST_F(ScreenEffectTest, EffectsPlayOneAfterAnotherAndTheBoardWaitsForTheLast) {
    PlayBoard::onGo.Call(2);
    PlayBoard::onGo.Call(3); // the same effect twice plays twice
    PlayBoard::onStop.Call();
    // The count text follows the go at once; nothing shows before the board asks.
    EXPECT_EQ(go_->m_txtGoCount[0]->text, "3");
    EXPECT_EQ(Queue(), (std::vector<UIScreenEffect*>{go_, go_, stop}));
    EXPECT_FALSE(go_->isPlaying());

    Request();
    EXPECT_TRUE(go_->isPlaying());
    EXPECT_FALSE(stop->isPlaying());
    Frames(33); // past the first play time: the go plays again
    EXPECT_TRUE(go_->isPlaying());
    EXPECT_EQ(Queue(), (std::vector<UIScreenEffect*>{stop}));
    // Reserved while the queue plays: played in the same run.
    PlayBoard::onCleanBoard.Call();
    // 65 frames in all, about 1.08 s: both goes (1.0 s) are over and the stop is showing.
    Frames(32);
    EXPECT_FALSE(go_->isPlaying());
    EXPECT_TRUE(stop->isPlaying());
    // 97 frames, about 1.62 s: past the three effects reserved before the request, so the late one
    // is showing and the board is still unanswered.
    Frames(32);
    EXPECT_TRUE(clean->isPlaying());
    EXPECT_EQ(answers, 0);
    // 129 frames, 2.15 s: past all four effects, and one answer covers the whole run.
    Frames(32);
    EXPECT_FALSE(clean->isPlaying());
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(UIScreenEffectManager::s_queueEffects.empty());
}

TEST_F(ScreenEffectTest, EffectsRunOnGameTime) {
    PlayBoard::onStop.Call();
    Request();
    Tamri::TimeManager::PauseGame(true);
    // Two seconds of frames, four times the play time, yet the effect must not end while the game
    // is paused.
    Frames(120);
    EXPECT_TRUE(stop->isPlaying());
    EXPECT_EQ(answers, 0);
    Tamri::TimeManager::ResumeGame();
    Frames(40);
    EXPECT_EQ(answers, 1);
}

TEST_F(ScreenEffectTest, AnEffectWithoutPlayTimeHoldsTheQueueUntilItIsHidden) {
    // A play time of 0 means no timed end rather than an immediate one: after 300 frames (5 s) the
    // effect still shows. Deactivating its object ends it, and the next frame answers the board.
    stop->m_fPlayTime = 0.f;
    PlayBoard::onStop.Call();
    Request();
    Frames(300);
    EXPECT_TRUE(stop->isPlaying());
    EXPECT_EQ(answers, 0);
    stop->gameObject().SetActive(false);
    Frames(1);
    EXPECT_EQ(answers, 1);
}

TEST_F(ScreenEffectTest, ANewCombinationDropsTheWaitingEffectsItSupersedes) {
    NewCombi("홍단");
    NewCombi("청단"); // no effect for it
    EXPECT_EQ(Queue(), (std::vector<UIScreenEffect*>{hong}));

    struct Case {
        const char* label;
        std::vector<std::string> waiting;
        std::string made;
        std::vector<UIScreenEffectCombi*> expected;
    };
    // In "two steps up", 사광 already removes 삼광 while the waiting list is being filled, so 오광 finds
    // just 사광 to drop. In "the rest keep their order", 사광 takes out the first and third entries
    // and joins behind 홍단.
    const std::vector<Case> cases = {
        {"a larger set replaces a smaller one", {"삼광"}, "사광", {sa}},
        {"the rest keep their order", {"삼광", "홍단", "비삼광"}, "사광", {hong, sa}},
        {"a cancel list naming nothing waiting changes nothing", {"홍단"}, "오광", {hong, o}},
        {"two steps up", {"삼광", "사광"}, "오광", {o}},
        {"an empty cancel list", {"사광"}, "삼광", {sa, sam}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Also clears the 홍단 reserved above, which would otherwise show up in the first case.
        UIScreenEffectManager::ClearEffectQueue();
        for (const auto& w : c.waiting) NewCombi(w);
        NewCombi(c.made);
        EXPECT_EQ(Queue(), std::vector<UIScreenEffect*>(c.expected.begin(), c.expected.end()));
    }
}

// Superseding searches the waiting queue, and 삼광 left it when it began to play, so 사광 simply lines
// up behind it. The 70 frames (about 1.17 s) cover both effects.
TEST_F(ScreenEffectTest, AnEffectAlreadyPlayingIsNotSuperseded) {
    NewCombi("삼광");
    Request();
    ASSERT_TRUE(sam->isPlaying());
    NewCombi("사광");
    EXPECT_TRUE(sam->isPlaying());
    EXPECT_EQ(Queue(), (std::vector<UIScreenEffect*>{sa}));
    Frames(70);
    EXPECT_EQ(answers, 1);
}

TEST_F(ScreenEffectTest, ANewHandStopsTheShowingEffectAndEmptiesTheQueue) {
    PlayBoard::onGo.Call(1);
    PlayBoard::onStop.Call();
    Request();
    ASSERT_TRUE(go_->isPlaying());
    PlayBoard::onStartPlay.Call();
    EXPECT_FALSE(go_->isPlaying());
    EXPECT_FALSE(UIScreenEffectManager::isQueuePlaying());
    EXPECT_TRUE(UIScreenEffectManager::s_queueEffects.empty());
    // Frames pass here to show that the waiting stop does not start once the go has been cut
    // short.
    Frames(2);
    EXPECT_FALSE(stop->isPlaying());
    // A later request of the new hand finds nothing to play.
    answers = 0;
    // The count was set back to 0 just before, so this check holds whether or not the interrupted
    // request was answered.
    Request();
    EXPECT_EQ(answers, 1);
}

// From go, stop, go the first go is removed, leaving stop, go. A null passed to Cancel or Reserve
// leaves the queue unchanged.
TEST_F(ScreenEffectTest, CancelRemovesOnlyTheFirstOccurrence) {
    PlayBoard::onGo.Call(1);
    PlayBoard::onStop.Call();
    PlayBoard::onGo.Call(2);
    UIScreenEffectManager::Cancel(go_);
    UIScreenEffectManager::Cancel(nullptr);
    UIScreenEffectManager::Reserve(nullptr);
    EXPECT_EQ(Queue(), (std::vector<UIScreenEffect*>{stop, go_}));
}

// The index is the go count less one, held between 0 and the last clip: go 7 of 3 clips gives 2,
// go 0 gives 0. With no clips the result is -1, so a caller must check before indexing.
TEST(ScreenEffectGo, VoiceClipFollowsTheGoCount) {
    struct Case {
        int go, clips, expected;
    };
    for (const Case& c :
         std::vector<Case>{{1, 3, 0}, {2, 3, 1}, {3, 3, 2}, {7, 3, 2}, {0, 3, 0}, {1, 1, 0}, {4, 0, -1}})
        EXPECT_EQ(UIScreenEffectGo::ClipIndex(c.go, c.clips), c.expected) << c.go << " of " << c.clips;
}

TEST_F(ScreenEffectTest, ADestroyedManagerAndItsEffectsStopListening) {
    // The fixture's pointers to the manager and its effects must not be used after this. The
    // events are static and stay callable, so a handler left behind would run on a destroyed
    // object.
    engine::Destroy(&manager->gameObject());
    Frames(1);
    EXPECT_TRUE(PlayBoard::onPlayScreenEffects.isEmpty());
    EXPECT_TRUE(PlayBoard::onStartPlay.isEmpty());
    EXPECT_TRUE(PlayBoard::onCleanBoard.isEmpty());
    EXPECT_TRUE(PlayBoard::onGo.isEmpty());
    EXPECT_TRUE(PlayBoard::onStop.isEmpty());
    EXPECT_TRUE(Calculator::onAddNewCombi.isEmpty());
    PlayBoard::onGo.Call(1);
    NewCombi("삼광");
    EXPECT_TRUE(UIScreenEffectManager::s_queueEffects.empty());
}

} // namespace
