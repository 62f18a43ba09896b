// The options panel, rule buttons, records window and screen effects in the whole game scene,
// driven by taps as a player would.
#include "tests/ui/ScreenFixture.h"

#include "game/rules/RecordSave.h"
#include "ui/game/UIPopups.h"
#include "ui/game/UIScreenEffectManager.h"

namespace screentest {
namespace {

class SideScreenTest : public ScreenTest {
protected:
    void SetUp() override { ScreenTest::SetUp(); }
    void TearDown() override { ScreenTest::TearDown(); }
};

TEST_F(SideScreenTest, OptionsPanelPausesAndItsButtonsWork) {
    Start();
    ASSERT_TRUE(Shown("OptionCanvas/Option/OpenOption"));
    EXPECT_FALSE(Shown("OptionCanvas/Option/Root"));
    ASSERT_TRUE(Tap(Find("OptionCanvas/Option/OpenOption")));
    ASSERT_TRUE(Shown("OptionCanvas/Option/Root"));
    EXPECT_FALSE(Shown("OptionCanvas/Option/OpenOption"));
    EXPECT_TRUE(Tamri::TimeManager::isGamePaused());
    // The scene's frame-rate manager started the switch at the high rate.
    EXPECT_FALSE(Shown("OptionCanvas/Option/Root/Contents/FrameRate/Off"));

    // A rule button changes the stored option and shows its marker.
    ASSERT_TRUE(PlayManager::stealOnKiss().Value());
    ASSERT_TRUE(Tap(Find("OptionCanvas/Option/Root/Contents/StealOnKiss")));
    EXPECT_FALSE(PlayManager::stealOnKiss().Value());
    EXPECT_TRUE(Shown("OptionCanvas/Option/Root/Contents/StealOnKiss/Off"));
    ASSERT_TRUE(Tap(Find("OptionCanvas/Option/Root/Contents/BonusCount2")));
    EXPECT_EQ(PlayManager::bonesPeeCount().Value(), 2);
    EXPECT_TRUE(Shown("OptionCanvas/Option/Root/Contents/BonusCount2/On"));
    EXPECT_FALSE(Shown("OptionCanvas/Option/Root/Contents/BonusCount3/On"));

    // The backup question shows over the panel; a no closes it and does nothing else.
    auto* yesNo = engine::SceneManager::FindObjectOfType<UIPopupYesNo>();
    ASSERT_NE(yesNo, nullptr);
    ASSERT_TRUE(Tap(Find("OptionCanvas/Option/Root/Contents/Save")));
    ASSERT_TRUE(yesNo->isOpend());
    EXPECT_EQ(yesNo->m_txtTitle->text, "백업");
    EXPECT_EQ(yesNo->m_txtMessage->text, "데이터를 클라우드에 백업 하시겠습니까?");
    ASSERT_TRUE(Tap(Find("PopupCanvas/PopupYesNo/Root/No")));
    EXPECT_FALSE(yesNo->isOpend());
    EXPECT_TRUE(Shown("OptionCanvas/Option/Root"));

    // The records window opens over the panel with the record, and closes alone.
    ASSERT_TRUE(Tap(Find("OptionCanvas/Option/Root/Contents/Record")));
    ASSERT_TRUE(Shown("OptionCanvas/Record/Root"));
    EXPECT_EQ(
        Find("OptionCanvas/Record/Root/Value1")->GetComponent<engine::ui::Text>()->text,
        Defines::Text::GetRecordText(PlayManager::playRecord().totalWin(), PlayManager::playRecord().totalLose()));
    ASSERT_TRUE(Tap(Find("OptionCanvas/Record/Root/Close")));
    EXPECT_FALSE(Shown("OptionCanvas/Record/Root"));
    EXPECT_TRUE(Shown("OptionCanvas/Option/Root"));
    EXPECT_TRUE(Tamri::TimeManager::isGamePaused());

    ASSERT_TRUE(Tap(Find("OptionCanvas/Option/Root/Contents/Close")));
    EXPECT_FALSE(Shown("OptionCanvas/Option/Root"));
    EXPECT_TRUE(Shown("OptionCanvas/Option/OpenOption"));
    EXPECT_FALSE(Tamri::TimeManager::isGamePaused());
}

TEST_F(SideScreenTest, TheBoardWaitsForTheSceneEffects) {
    Start();
    PlayBoard::onGo.Call(2);
    EXPECT_EQ(Find("EffectCanvas/ScreenEffects/Go/Count")->GetComponent<engine::ui::Text>()->text, "2");
    int answers = 0;
    PlayBoard::onPlayScreenEffects.Call(Tamri::EventEx::On<>([&] { ++answers; }));
    EXPECT_TRUE(Shown("EffectCanvas/ScreenEffects/Go"));
    EXPECT_EQ(answers, 0);
    ASSERT_TRUE(RunUntil([&] { return answers > 0; }, 600));
    EXPECT_FALSE(Shown("EffectCanvas/ScreenEffects/Go"));
    EXPECT_EQ(answers, 1);
}

} // namespace
} // namespace screentest
