// The options panel, the rule buttons and the records window on their own (no table): pause
// tokens, the sound, music and frame-rate switches, the cloud questions, the stored rule options
// and the record texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/SoundObject.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Time.h"
#include "engine/res/Resources.h"
#include "engine/ui/Text.h"
#include "framework/FrameRateManager.h"
#include "framework/MonoSingleton.h"
#include "framework/StaticReset.h"
#include "framework/TimeManager.h"
#include "game/CommonUI.h"
#include "game/PlayManager.h"
#include "game/rules/Defines.h"
#include "game/rules/RecordSave.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "ui/game/UIButtonShareGostop.h"
#include "ui/game/UIOptions.h"
#include "ui/game/UIRecords.h"
#include "ui/game/UIRuleToggles.h"

namespace {

using namespace Pelmora;
using engine::GameObject;
using SoundType = Tamri::SoundObjectBase::TYPE;

// Base fixture of the three screen fixtures below. A test gets a fresh data directory and cleared
// statics, builds its scene in code, then steps frames by hand, so nothing stored or subscribed by
// one test should reach the next.
class OptionScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the template must be a writable
        // array and not a string literal.
        char tmpl[] = "/tmp/pelmora-screens2-XXXXXX";
        m_dir = mkdtemp(tmpl);
        platform::Settings::Reset();
        platform::Files::SetAssetsDir(engine::Resources::SourceAssets());
        // A fatal failure here makes gtest skip the test body but still run TearDown, so the
        // directory made above is removed anyway.
        ASSERT_TRUE(platform::Settings::Load(platform::Files::AssetsDir() + "/settings.json", ""));
        platform::Files::SetDataDir(m_dir);
        // The statics are cleared once the settings and the data directory are in place, and again
        // in TearDown, so a test does not depend on which one ran before it.
        ResetAll();
        engine::Time::SetFixedClock(true);
        // A stub in place of the score submission: the wins recorded by the window tests go
        // nowhere.
        RecordSave::submitScore = [](const std::string&, int64_t) {};
    }
    void TearDown() override {
        ResetAll();
        RecordSave::submitScore = nullptr;
        engine::Time::SetFixedClock(false);
        platform::Settings::Reset();
        std::error_code ec;
        // The error_code overload reports a failed removal through ec instead of throwing out of
        // TearDown.
        std::filesystem::remove_all(m_dir, ec);
    }
    static void ResetAll() {
        // The namespace must be spelled out: a plain ResetAll() would find this method itself and
        // recurse without end.
        Tamri::ResetAll();
        Tamri::FrameRateManager::currentFrameRate.value(0);
        // These events are static and outlive a test's objects. Listeners left on them, such as
        // lambdas that capture a test's locals, would be called by a later test.
        RecordSave::onChanged.DeleteAll();
        UIRecord::onShowRecord.DeleteAll();
    }
    // Advances the engine by n steps of 1/60 second. The Build methods end with one such step, so
    // new components have had their first run before a test looks at them.
    static void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) engine::Engine::Tick(1.0 / 60.0);
    }
    static GameObject* Child(GameObject* parent, const std::string& name, bool active) {
        GameObject* go = GameObject::Create(name, &parent->transform(), true);
        go->SetActive(active);
        return go;
    }

    std::string m_dir;
};

// ---------------------------------------------------------------- options panel

class OptionPanelTest : public OptionScreenTest {
protected:
    // The component sits on the active holder and not on the hidden root, so it runs while the
    // panel is closed. SoundOff starts active although the sound is on by default, so finding it
    // inactive later proves that the component set it.
    void Build() {
        GameObject* holder = GameObject::Create("Option", true);
        root = Child(holder, "Root", false);
        button = Child(holder, "OpenOption", true);
        soundOff = Child(root, "SoundOff", true);
        musicOff = Child(root, "MusicOff", true);
        frameDown = Child(root, "FrameDown", false);
        contents = Child(root, "Contents", true);
        // Scrolled away from the top on purpose: opening must bring y from -340 to 0 and leave x
        // at 12.
        contents->rectTransform()->anchoredPosition = glm::vec2(12.f, -340.f);
        option = holder->AddComponent<UIOption>();
        option->m_objRoot = root;
        option->m_objButton = button;
        option->m_objSoundOff = soundOff;
        option->m_objMusicOff = musicOff;
        option->m_objFrameRateDown = frameDown;
        option->m_rtContents = contents;
        Frames();
    }
    // Plain pointers into the scene, null until Build and owned by the engine. They dangle once a
    // test destroys the holder.
    UIOption* option = nullptr;
    GameObject *root = nullptr, *button = nullptr, *soundOff = nullptr, *musicOff = nullptr, *frameDown = nullptr,
               *contents = nullptr;
};

// Opening twice must take one pause and closing twice must give back just that one, so the count
// goes 0, 1, 1, 0, 0. A count kept per call would read 2 after the second Open.
TEST_F(OptionPanelTest, OneOpenPanelHoldsOnePauseAndStartsAtTheTop) {
    Build();
    EXPECT_FALSE(option->m_bShow); // taken from the hidden root
    option->Open();
    option->Open();
    EXPECT_EQ(Tamri::TimeManager::pauseCount(), 1);
    EXPECT_TRUE(root->activeSelf());
    EXPECT_FALSE(button->activeSelf());
    EXPECT_EQ(contents->rectTransform()->anchoredPosition, glm::vec2(12.f, 0.f));
    option->Close();
    option->Close();
    EXPECT_EQ(Tamri::TimeManager::pauseCount(), 0);
    EXPECT_FALSE(root->activeSelf());
    EXPECT_TRUE(button->activeSelf());

    // Destroyed while open, with no Close: the panel itself has to give its pause back, or the
    // game would stay paused with nothing left to release it.
    option->Open();
    engine::Destroy(&option->gameObject());
    Frames();
    EXPECT_EQ(Tamri::TimeManager::pauseCount(), 0);
}

TEST_F(OptionPanelTest, SoundAndMusicMarkersFollowTheStoredSwitches) {
    // Switched off before the panel exists, so the marker can only be right if the panel reads the
    // stored state at its first run and does not just wait for a change.
    Tamri::SoundObjectBase::SetOn(SoundType::MUSIC, false);
    Build();
    EXPECT_FALSE(soundOff->activeSelf());
    EXPECT_TRUE(musicOff->activeSelf());

    option->OnClickSound();
    EXPECT_FALSE(Tamri::SoundObjectBase::IsOn(SoundType::SOUNDS));
    // The default passed here is 1, so a 0 can only come from a value that the click really
    // stored.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("SOUNDS", 1), 0);
    EXPECT_TRUE(soundOff->activeSelf());
    option->OnClickMusic();
    EXPECT_TRUE(Tamri::SoundObjectBase::IsOn(SoundType::MUSIC));
    EXPECT_FALSE(musicOff->activeSelf());

    // Changed by another screen.
    Tamri::SoundObjectBase::SetOn(SoundType::SOUNDS, true);
    // No click and no frame in between: the marker is updated within the SetOn call.
    EXPECT_FALSE(soundOff->activeSelf());
}

TEST_F(OptionPanelTest, FrameRateSwitchesBetweenHighAndLow) {
    Tamri::FrameRateManager::currentFrameRate.value(60);
    Build();
    EXPECT_FALSE(frameDown->activeSelf());
    option->OnClickFrameRate();
    EXPECT_EQ(Tamri::FrameRateManager::currentFrameRate.value(), 30);
    EXPECT_TRUE(frameDown->activeSelf());
    option->OnClickFrameRate();
    EXPECT_EQ(Tamri::FrameRateManager::currentFrameRate.value(), 60);
    EXPECT_FALSE(frameDown->activeSelf());

    // A rate need not be exactly 60 to count as high: at 75 the marker stays off, and the next
    // click goes down to 30 instead of up to 60.
    Tamri::FrameRateManager::currentFrameRate.value(75);
    EXPECT_FALSE(frameDown->activeSelf());
    option->OnClickFrameRate();
    EXPECT_EQ(Tamri::FrameRateManager::currentFrameRate.value(), 30);
}

TEST_F(OptionPanelTest, CloudQuestionsHandAYesToTheGameFlow) {
    Build();
    struct Asked {
        std::string title, message;
        CommonUI::On yes, no;
    };
    std::vector<Asked> asked;
    // Takes the place of the question popup: it keeps the texts and both callbacks, so the test
    // can answer by itself.
    CommonUI::onShowYesNo.Add([&](std::string t, std::string m, CommonUI::On yes, CommonUI::On no) {
        asked.push_back({t, m, yes, no});
    });

    struct Case {
        std::function<void(UIOption&)> click;
        std::string title, message;
    };
    // Each case pairs a button with the exact title and message it must ask: 백업 is the backup, 복구
    // the restore.
    for (const Case& c :
         std::vector<Case>{{[](UIOption& o) { o.OnClickSave(); }, "백업", "데이터를 클라우드에 백업 하시겠습니까?"},
                           {[](UIOption& o) { o.OnClickLoad(); }, "복구", "클라우드의 데이터로 복구 하시겠습니까?"}}) {
        SCOPED_TRACE(c.title);
        // The case before leaves two entries behind, its own question and the sign-in offer, which
        // would break the count of 1 below.
        asked.clear();
        c.click(*option);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].title, c.title);
        EXPECT_EQ(asked[0].message, c.message);
        EXPECT_FALSE(asked[0].no); // a no does nothing
        // A yes goes to the flow, which (signed out) offers the sign-in first.
        // Copied first: the answer asks again, which grows the list that holds it.
        const CommonUI::On yes = asked[0].yes;
        yes.Invoke();
        // Entry 0 is the question of the button, entry 1 the one raised by answering yes.
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[1].title, Defines::Text::CLOUD_NOT_SIGNED_IN_TITLE);
    }
}

TEST_F(OptionPanelTest, RecordButtonOpensTheRecordsWindowAndKeepsThePanel) {
    Build();
    int requests = 0;
    // No records window exists in this test, so the counter is the listener that shows the button
    // sent its request.
    UIRecord::onShowRecord.Add([&] { ++requests; });
    option->Open();
    option->onClickRecord();
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(option->m_bShow);
}

// ---------------------------------------------------------------- rule buttons

class RuleToggleTest : public OptionScreenTest {
protected:
    // Makes a button whose marker starts on. A marker found off after Build was therefore switched
    // off by the button's own first run.
    template<class T> T* Toggle(const std::string& name) {
        GameObject* go = GameObject::Create(name, true);
        T* t = go->AddComponent<T>();
        GameObject* on = Child(go, "On", true);
        t->m_objOn = on;
        return t;
    }
    void Build() {
        shakeOpen = Toggle<UIButtonShakeRule>("ShakeOpen");
        bonusSteal = Toggle<UIButtonJokerRule>("BonusSteal");
        kiss = Toggle<UIButtonKissRule>("Kiss");
        dbl = Toggle<UIButtonDoubleRule>("Double");
        clean = Toggle<UIButtonCleanRule>("Clean");
        confirm = Toggle<UIButtonShakeConfirm>("Confirm");
        for (int c = 0; c <= 3; ++c) {
            GameObject* go = GameObject::Create("Count" + std::to_string(c), true);
            auto* b = go->AddComponent<UIButtonJokerCount>();
            b->m_iBonusPeeCount = c;
            // Markers 0 and 2 start on, 1 and 3 off. With the default count of 3 the first run
            // must turn two of them off and one on, so both directions are covered.
            b->m_objOn = Child(go, "On", c % 2 == 0);
            counts.push_back(b);
        }
        Frames();
    }
    std::vector<bool> CountMarkers() const {
        std::vector<bool> out;
        for (auto* c : counts) out.push_back(c->m_objOn->activeSelf());
        return out;
    }
    template<class T> static bool Marker(T* t) { return t->m_objOn->activeSelf(); }

    UIButtonShakeRule* shakeOpen = nullptr;
    UIButtonJokerRule* bonusSteal = nullptr;
    UIButtonKissRule* kiss = nullptr;
    UIButtonDoubleRule* dbl = nullptr;
    UIButtonCleanRule* clean = nullptr;
    UIButtonShakeConfirm* confirm = nullptr;
    // Index equals the button's bonus card count, which the tests rely on when they click
    // counts[3] or counts[1].
    std::vector<UIButtonJokerCount*> counts;
};

// For the yes/no rules the marker is lit while the stored option is false, so these values mean
// that OPEN_SHAKE_CARD starts false and the other five true. The count starts at 3.
TEST_F(RuleToggleTest, FirstRunMarkersMatchTheDefaults) {
    Build();
    EXPECT_TRUE(Marker(shakeOpen));
    EXPECT_FALSE(Marker(bonusSteal));
    EXPECT_FALSE(Marker(kiss));
    EXPECT_FALSE(Marker(dbl));
    EXPECT_FALSE(Marker(clean));
    EXPECT_FALSE(Marker(confirm));
    EXPECT_EQ(CountMarkers(), (std::vector<bool>{false, false, false, true}));
}

TEST_F(RuleToggleTest, EachYesNoRuleFlipsItsStoredOptionAndComesBackAfterTwoClicks) {
    Build();
    struct Case {
        const char* key;
        // A pointer to the accessor, not the setting itself; the loop calls it once per case and
        // works on the returned reference.
        Tamri::PrefsBool& (*setting)();
        std::function<void()> click;
        std::function<bool()> marker;
    };
    const std::vector<Case> cases = {
        {"OPEN_SHAKE_CARD", &PlayManager::isOpenShakeCard, [&] { shakeOpen->OnClick(); },
         [&] { return Marker(shakeOpen); }},
        {"STEAL_ON_BONUS_PEE", &PlayManager::stealOnBonusPee, [&] { bonusSteal->OnClick(); },
         [&] { return Marker(bonusSteal); }},
        {"STEAL_ON_KISS", &PlayManager::stealOnKiss, [&] { kiss->OnClick(); }, [&] { return Marker(kiss); }},
        {"STEAL_ON_DOUBLE", &PlayManager::stealOnDouble, [&] { dbl->OnClick(); }, [&] { return Marker(dbl); }},
        {"STEAL_ON_CLEAN", &PlayManager::stealOnClean, [&] { clean->OnClick(); }, [&] { return Marker(clean); }},
        {"CONFIRM_SHAKE", &PlayManager::confirmShake, [&] { confirm->OnClick(); }, [&] { return Marker(confirm); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Tamri::PrefsBool& s = c.setting();
        EXPECT_EQ(s.key(), c.key);
        const bool before = s.Value();
        // Marker and option are opposites. With before = true the marker is off; the first click
        // stores false and lights it, the second restores true and turns it off.
        EXPECT_EQ(c.marker(), !before);
        c.click();
        EXPECT_EQ(s.Value(), !before);
        EXPECT_EQ(c.marker(), before);
        c.click();
        EXPECT_EQ(s.Value(), before);
        EXPECT_EQ(c.marker(), !before);
    }
    // A change made elsewhere reaches the marker.
    PlayManager::stealOnKiss().Value(false);
    EXPECT_TRUE(Marker(kiss));
}

TEST_F(RuleToggleTest, CountButtonsChooseTheBonusCardCountTogether) {
    Build();
    int changes = 0;
    // The false means no call at subscription: the counter is still 0 after the first click below.
    PlayManager::bonesPeeCount().Subscribe(Tamri::EventEx::On<int>([&](int) { ++changes; }), false);
    // The count is already 3, so this click stores nothing new and must raise no change.
    counts[3]->OnClick(); // already chosen
    EXPECT_EQ(changes, 0);
    counts[1]->OnClick();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(PlayManager::bonesPeeCount().Value(), 1);
    EXPECT_EQ(CountMarkers(), (std::vector<bool>{false, true, false, false}));
    // Set directly, without a click: the buttons follow the value, so marker 1 goes off and marker
    // 0 on.
    PlayManager::bonesPeeCount().Value(0);
    EXPECT_EQ(CountMarkers(), (std::vector<bool>{true, false, false, false}));
}

TEST_F(RuleToggleTest, ADestroyedButtonStopsFollowing) {
    Build();
    GameObject* marker = kiss->m_objOn.get();
    engine::Ref<GameObject> markerRef(marker);
    // Only the component is destroyed. Its game object and the marker below it live on, which is
    // why the marker can still be examined.
    engine::Destroy(kiss);
    Frames();
    // The marker is off here, since the option defaults to true. A listener left behind would
    // light it, so a marker still off shows that the button unsubscribed.
    PlayManager::stealOnKiss().Value(false); // must not reach the destroyed button
    ASSERT_TRUE(markerRef);
    EXPECT_FALSE(marker->activeSelf());
}

TEST_F(RuleToggleTest, ShareButtonCarriesTheGameTextsAndStoreLink) {
    GameObject* go = GameObject::Create("Share", true);
    go->AddComponent<engine::ui::Button>();
    auto* share = go->AddComponent<UIButtonShareGostop>();
    Frames();
    EXPECT_EQ(share->m_szShareText, "편하고 가볍게 무료 고스톱 같이해요~");
    EXPECT_EQ(share->m_szShareSubject, "#Kuvan");
    EXPECT_EQ(share->m_szChooserTitle, "공유하기");
    EXPECT_EQ(share->shareUrl(), Defines::Store::MARKET_URL());
    // Without this check the comparison above would also pass if both links were empty.
    EXPECT_FALSE(share->shareUrl().empty());
    EXPECT_EQ(share->ShareBody(), share->m_szShareText + "\n" + Defines::Store::MARKET_URL());
}

// ---------------------------------------------------------------- records window

class RecordWindowTest : public OptionScreenTest {
protected:
    void Build() {
        GameObject* holder = GameObject::Create("Record", true);
        root = Child(holder, "Root", false);
        record = holder->AddComponent<UIRecord>();
        record->m_objRoot = root;
        // Holds the addresses of the fields, so the loop below can assign each of them through *f.
        // A text field added to the window belongs here too if a test is to read it.
        engine::Ref<engine::ui::Text>* fields[] = {
            &record->m_txtLevel,        &record->m_txtTotalWinLose, &record->m_txtTotalWinRate,
            &record->m_txtTotalEarns,   &record->m_txtTotalLoss,    &record->m_txtTopEarn,
            &record->m_txtTopScore,     &record->m_txtTopGo,        &record->m_txtTopWinStreak,
            &record->m_txtCurWinStreak, &record->m_txtTotalGoCount, &record->m_txtTotalStopCount};
        for (auto* f : fields) {
            auto* t = Child(root, "Text", true)->AddComponent<engine::ui::Text>();
            // A placeholder the window would not write itself, so a test can tell an untouched
            // text from a filled one.
            t->text = "scene";
            *f = t;
        }
        Frames();
    }
    // Imitates the end of a load without reading a file. The flag is set before the event so that
    // a listener checking it already sees the data as loaded.
    static void LoadData() {
        PlayManager::isDataLoaded = true;
        PlayManager::onLoadComplete.Call();
    }
    UIRecord* record = nullptr;
    GameObject* root = nullptr;
};

TEST_F(RecordWindowTest, TextsKeepTheSceneUntilLoadedThenShowTheRecord) {
    Build();
    EXPECT_EQ(record->m_txtTotalWinLose->text, "scene");
    RecordSave& r = PlayManager::playRecord();
    // The arguments are points, go calls and money. The three wins earn 12345 + 100000000 + 500 =
    // 100012845, shown in units of 억 (100000000) and 만 (10000) as 1억1만2845냥.
    r.IncTotalWin(12, 3, 12345);
    r.IncTotalWin(7, 1, 100000000);
    r.IncTotalWin(9, 0, 500);
    // The loss ends the streak of three: the current streak falls to 0 while the best one stays at
    // 3.
    r.IncTotalLose(20000);
    r.IncGoCount();
    r.IncStopCount();
    r.IncStopCount();
    PlayManager::userLevel().Value(4);
    LoadData();

    EXPECT_EQ(record->m_txtLevel->text, "4");
    EXPECT_EQ(record->m_txtTotalWinLose->text, "3승 1패");
    EXPECT_EQ(record->m_txtTotalWinRate->text, Defines::Text::GetWinRate(3, 1));
    EXPECT_EQ(record->m_txtTotalEarns->text, "1억1만2845냥");
    EXPECT_EQ(record->m_txtTotalLoss->text, "2만냥");
    EXPECT_EQ(record->m_txtTopEarn->text, "1억냥");
    EXPECT_EQ(record->m_txtTopScore->text, "12점");
    EXPECT_EQ(record->m_txtTopGo->text, "3고");
    EXPECT_EQ(record->m_txtTopWinStreak->text, "3연승");
    EXPECT_EQ(record->m_txtCurWinStreak->text, Defines::Text::GetWinStreakText(0));
    // Only the IncGoCount call counts here. The 3 and 1 go calls passed with the wins feed the
    // best go count, not this total.
    EXPECT_EQ(record->m_txtTotalGoCount->text, "1고");
    EXPECT_EQ(record->m_txtTotalStopCount->text, "2스톱");

    // Kept up to date: a win after the loss gives a current streak of 1, still no streak.
    r.IncTotalWin(5, 0, 10);
    EXPECT_EQ(record->m_txtTotalWinLose->text, "4승 1패");
    EXPECT_EQ(record->m_txtCurWinStreak->text, "연승 없음");
    PlayManager::userLevel().Value(5);
    EXPECT_EQ(record->m_txtLevel->text, "5");
}

TEST_F(RecordWindowTest, AlreadyLoadedDataShowAtTheFirstRunAndARecordOfNoneShowsZeros) {
    // Only the flag is set and no load event is raised, so the window has to check the flag at its
    // first run; waiting for the event alone would leave the scene's texts.
    PlayManager::isDataLoaded = true;
    PlayManager::userLevel().Value(2);
    Build();
    EXPECT_EQ(record->m_txtLevel->text, "2");
    EXPECT_EQ(record->m_txtTotalWinLose->text, "0승 0패");
    // A null record is valid input and is shown as zeros.
    record->OnChangedRecord(nullptr);
    EXPECT_EQ(record->m_txtTopScore->text, "0점");
    EXPECT_EQ(record->m_txtTotalEarns->text, "0냥");
    // A second load completion refreshes the texts and adds no second listener.
    LoadData();
    int calls = 0;
    // Added after the second load completion, so it counts only what the single IncGoCount below
    // raises.
    RecordSave::onChanged.Add([&](RecordSave*) { ++calls; });
    PlayManager::playRecord().IncGoCount();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(record->m_txtTotalGoCount->text, "1고");
}

TEST_F(RecordWindowTest, ShowRequestOpensWithOnePauseAndCloseGivesItBack) {
    UIRecord::ShowRecord(); // no window yet: nothing happens
    Build();
    UIRecord::ShowRecord();
    // A repeated request while the window is open must not take a second pause.
    UIRecord::ShowRecord();
    EXPECT_TRUE(root->activeSelf());
    EXPECT_EQ(Tamri::TimeManager::pauseCount(), 1);
    record->OnClickClose();
    EXPECT_FALSE(root->activeSelf());
    EXPECT_EQ(Tamri::TimeManager::pauseCount(), 0);
    // Closing a closed window must leave the count at 0 and not give back a pause it does not
    // hold.
    record->OnClickClose();
    EXPECT_EQ(Tamri::TimeManager::pauseCount(), 0);

    UIRecord::ShowRecord();
    engine::Destroy(&record->gameObject());
    Frames();
    EXPECT_EQ(Tamri::TimeManager::pauseCount(), 0);
    // The event is static and outlives the window, so the destroyed window must have removed its
    // listener, or the next request would call into a dead object.
    EXPECT_TRUE(UIRecord::onShowRecord.isEmpty());
}

} // namespace
