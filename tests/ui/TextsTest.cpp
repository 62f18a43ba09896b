// Localised texts, badges, sliding numbers and spinners.
#include <climits>

#include "UiFrameworkFixture.h"
#include "data/StringLocalizer.h"
#include "engine/GameObject.h"
#include "engine/ui/Build.h"
#include "engine/ui/Canvas.h"
#include "ui/framework/UIControlHelpers.h"
#include "ui/framework/UILocalizedText.h"
#include "ui/framework/UISpinner.h"
#include "ui/framework/UITextSlide.h"

using namespace Tamri;
using engine::GameObject;

namespace {

// Drives text helpers and spinners frame by frame and reads back their texts, colours and callback
// counts. Localised texts look an id up in a shared string table and show an id that is not there
// as plain text. Slides and spins are started by a call and then advance with the frames, 60 to
// the second, so a number of frames stands for a known time. Between them, the spinner tests check
// where the motion stops, which item is rewarded and how often the callback runs.
class FwTexts : public fwtest::FwUiTest {
protected:
    // The string table is static, so an entry left by one test would still be found by the next
    // one.
    void TearDown() override {
        StringLocalizer::s_dicLocalStrings.clear();
        FwUiTest::TearDown();
    }
    engine::ui::Text* MakeText(const char* content = "") {
        GameObject* canvas = engine::ui::MakeCanvas("Canvas");
        return engine::ui::MakeText(canvas, "Text", content, 20, {}, {300, 60});
    }
};

TEST_F(FwTexts, TableTextsKeepRichTextOutsideTextsArePlainAndCapped) {
    StringLocalizer::s_dicLocalStrings["HELLO"] = "<color=#ff0000>Hi</color>\nthere";
    engine::ui::Text* t = MakeText();
    TextEx::SetLocalizedText(t, "HELLO");
    EXPECT_EQ(t->text, ""); // shown once the component runs
    Frames(1);
    EXPECT_TRUE(t->richText);
    EXPECT_EQ(t->text, "<color=#ff0000>Hi</color>\nthere");
    // The component has run by now, so this change shows without another frame. The line break is
    // dropped and no space takes its place.
    TextEx::SetLocalizedTextOneLine(t, "HELLO");
    EXPECT_EQ(t->text, "<color=#ff0000>Hi</color>there");
    EXPECT_EQ(TextEx::GetTextID(t), "HELLO");

    const std::string flood(5000, 'x');
    // This string is not a key in the table, so its size tag must stay literal text. At 5010
    // characters it is also long enough to reach the cap.
    TextEx::SetLocalizedText(t, "<size=400>" + flood);
    EXPECT_FALSE(t->richText);
    EXPECT_EQ(t->maxCharacters, UILocalizedText::MAX_PLAIN_TEXT_LENGTH);
    EXPECT_EQ(t->displayedText().size(), static_cast<size_t>(UILocalizedText::MAX_PLAIN_TEXT_LENGTH));

    // Back to a table text: the text's own settings return.
    TextEx::SetLocalizedText(t, "HELLO");
    EXPECT_TRUE(t->richText);
    EXPECT_EQ(t->maxCharacters, 0);
    TextEx::ClearText(t);
    EXPECT_EQ(t->text, "");
}

TEST_F(FwTexts, MissingFormatShowsItselfWithTheIdInItsPlaceholder) {
    engine::ui::Text* t = MakeText();
    Frames(1);
    // The table has no entry for either string. The format therefore stands for itself, and the id
    // fills {0}.
    TextEx::SetLocalizedTextFormat(t, "ID", "Value: {0}!");
    Frames(1);
    EXPECT_EQ(t->text, "Value: ID!");
}

TEST_F(FwTexts, BadgeHidesAtZeroAndNotifiesOnChangesOnly) {
    GameObject* go = GameObject::Create("Badge", true);
    auto* badge = go->AddComponent<UIBaseIndicator>();
    badge->m_objIndicator = GameObject::Create("Dot", &go->transform(), true);
    badge->m_txtIndicatorCount = MakeText();
    int calls = 0;
    EventEx::On<int32_t> observer([&](int32_t) { ++calls; });
    // The total of 2 checked below leaves no room for a call at subscription: the change to 3 is
    // one, the change to 0 is the second, and the repeated 0 adds none.
    badge->Subscribe(observer, false);
    badge->UpdateCount(3);
    EXPECT_TRUE(badge->m_objIndicator->activeSelf());
    badge->UpdateCount(0);
    badge->UpdateCount(0);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(badge->m_objIndicator->activeSelf());
    // The count text is still written at zero; it is the indicator object that gets hidden.
    EXPECT_EQ(badge->m_txtIndicatorCount->text, "0");
}

TEST_F(FwTexts, IntSlideRisesByWholeStepsAndResetsItsTint) {
    engine::ui::Text* t = MakeText();
    t->color = engine::ui::Color::White();
    auto* slide = t->gameObject().AddComponent<UITextSlideInt>();
    Frames(1);
    // The start value is shown by the call itself, before a frame runs.
    slide->SetDelayValue(0, 10);
    EXPECT_EQ(t->text, "0");
    int last = 0;
    // Sixty frames are one second, by which time the slide has arrived. Values may repeat between
    // frames but must not drop, and the tint is still on at the end of the loop.
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        EXPECT_GE(slide->curValue(), last);
        last = slide->curValue();
    }
    EXPECT_EQ(slide->curValue(), 10);
    EXPECT_EQ(t->color, engine::ui::Color::Green());
    Frames(15); // 1.25 s: past the 0.2 s after the end
    EXPECT_EQ(t->color, engine::ui::Color::White());

    // Equal start and destination change nothing.
    slide->SetDelayValue(4, 4);
    EXPECT_EQ(t->text, "10");
}

TEST_F(FwTexts, IntSlideComputesIn64Bits) {
    struct Case {
        int32_t s, d;
        float t;
        int32_t expect;
    };
    // The first distance is 4294967295, too large for int32_t. Half of it is 2147483647.5, and
    // added to INT_MIN that gives -0.5, which floors to -1; cutting off the fraction would give 0.
    // The third case covers 0.75 * 4000000000 = 3000000000, again beyond 32 bits, and lands on
    // 1000000000.
    const Case cases[] = {
        {INT_MIN, INT_MAX, 0.5f, -1},
        {INT_MAX, INT_MIN, 0.5f, -1}, // floor(-2147483647.5)
        {-2000000000, 2000000000, 0.75f, 1000000000},
        {10, 0, 0.25f, 7}, // floor(10 - 2.5)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.s << " -> " << c.d);
        EXPECT_EQ(UITextSlideInt::LerpValue(c.s, c.d, 0.f, 1.f, c.t), c.expect);
    }
    EXPECT_EQ(UITextSlideInt::LerpValue(0, 10, 0.f, 0.f, 0.f), 10); // duration 0: the destination
}

TEST_F(FwTexts, MoneySlideShowsSeparatorsAndPostfix) {
    engine::ui::Text* t = MakeText();
    auto* money = t->gameObject().AddComponent<UITextSliderMoney>();
    money->Initialize(1000.0, nullptr, " won");
    EXPECT_EQ(t->text, "1,000 won");
    // Only a destination is given, so the slide sets out from the 1000 set by Initialize. Seventy
    // frames are about 1.17 s.
    money->SetDelayValue(2000.0);
    Frames(70);
    EXPECT_EQ(t->text, "2,000 won");
}

// Counts only the calls that switch a state on, so switching it off again leaves the totals alone
// and a rewarded count of 1 means rewarded exactly once.
struct SeqItem : UISequentialSpinItem {
    int selected = 0, rewarded = 0;
    void SetSelected(bool on) override { selected += on ? 1 : 0; }
    void SetRewarded(bool on) override { rewarded += on ? 1 : 0; }
};

TEST_F(FwTexts, WheelLandsOnTheChosenItem) {
    GameObject* go = GameObject::Create("Wheel", true);
    auto* wheel = go->AddComponent<UIRotationalSpinner<UIRotationalSpinItem>>();
    wheel->m_transSpinner = GameObject::Create("Disc", &go->transform(), true);
    for (int i = 0; i < 8; ++i)
        wheel->m_lstItems.push_back(
            GameObject::Create("I", &wheel->m_transSpinner->transform(), true)->AddComponent<UIRotationalSpinItem>());
    int done = 0, stale = 0;
    wheel->Spin(5, EventEx::On<>([&] { ++stale; }));
    Frames(10);
    wheel->Spin(3, EventEx::On<>([&] { ++done; })); // starts over; the first callback never runs
    // Starts below zero so that an angle of 0 passes the first comparison. The first spin's angles
    // are not compared, since the second spin begins again from the start.
    float last = -1;
    for (int i = 0; i < 200 && done == 0; ++i) {
        Frames(1);
        EXPECT_GE(wheel->currentAngle(), last);
        last = wheel->currentAngle();
    }
    EXPECT_EQ(done, 1);
    EXPECT_EQ(stale, 0);
    // Eight items lie 45 degrees apart, so item 3 is at 135. The rest, 7335 - 135 = 7200, is
    // twenty full turns.
    EXPECT_FLOAT_EQ(wheel->currentAngle(), 7335.f);

    // One item: at once.
    auto* single = GameObject::Create("One", true)->AddComponent<UIRotationalSpinner<UIRotationalSpinItem>>();
    // This spinner has no m_transSpinner set and no frame is run for it, so with a single item
    // Spin must call back before it returns.
    single->m_lstItems.push_back(wheel->m_lstItems[0]);
    int once = 0;
    single->Spin(0, EventEx::On<>([&] { ++once; }));
    EXPECT_EQ(once, 1);
}

TEST_F(FwTexts, HighlightLandsOnTheChosenItem) {
    GameObject* go = GameObject::Create("Seq", true);
    auto* seq = go->AddComponent<UISequentialSpinner<SeqItem>>();
    seq->m_iMinSpinRound = 2;
    std::vector<SeqItem*> items;
    for (int i = 0; i < 5; ++i) {
        items.push_back(GameObject::Create("I", &go->transform(), true)->AddComponent<SeqItem>());
        seq->m_lstItems.push_back(items.back());
    }
    int done = 0;
    seq->Spin(3, EventEx::On<>([&] { ++done; }));
    // 200 frames are about 3.3 s, enough for the spin to end. The count of 1 also shows that the
    // frames left over do not call back again.
    Frames(200);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(seq->currentIndex(), 3);
    EXPECT_EQ(items[3]->rewarded, 1);

    // No items: it ends without calling back.
    auto* empty = GameObject::Create("Empty", true)->AddComponent<UISequentialSpinner<SeqItem>>();
    empty->Spin(0, EventEx::On<>([&] { ++done; }));
    Frames(5);
    // The callback would have raised the same counter, so the 1 left by the first spinner proves
    // that it did not run.
    EXPECT_EQ(done, 1);
}

// The motion: from 0 it covers exactly the distance at the duration, slowing evenly from
// 2D/T - v; the highlight counts whole steps. A spin runs over the items it is given.
TEST_F(FwTexts, SpinDistanceAndASpinOverTheGivenItems) {
    auto* wheel = GameObject::Create("Wheel", true)->AddComponent<UIRotationalSpinner<UIRotationalSpinItem>>();
    // Here D = 7335, T = 3 and v = 1, so the start speed is 4890 - 1 = 4889. It falls to v, not to
    // zero, by the end: (4889 - 1) / 3 is lost each second. Halfway through the time about 5500
    // degrees are already covered.
    const detail::SpinMotion turn(7335.f, 3.f, 1.f);
    EXPECT_NEAR(turn.startSpeed, 2.f * 7335.f / 3.f - 1.f, 1e-2f);
    EXPECT_FLOAT_EQ(wheel->GetSpinDistance(0.f, turn.accel, turn.startSpeed), 0.f);
    EXPECT_NEAR(wheel->GetSpinDistance(3.f, turn.accel, turn.startSpeed), 7335.f, 0.05f);
    EXPECT_GT(wheel->GetSpinDistance(1.5f, turn.accel, turn.startSpeed), 7335.f / 2.f) << "faster at the start";

    auto* seq = GameObject::Create("Seq", true)->AddComponent<UISequentialSpinner<SeqItem>>();
    const detail::SpinMotion steps(23.f, 3.f, 1.f); // a = 40/9, s = 43/3: 12.1 steps after 1 s
    // Distance is s * t - a * t * t / 2: 14.33 - 2.22 = 12.11 after one second and 28.67 - 8.89 =
    // 19.78 after two.
    EXPECT_EQ(seq->GetSpinDistance(1.f, steps.accel, steps.startSpeed), 12);
    EXPECT_EQ(seq->GetSpinDistance(2.f, steps.accel, steps.startSpeed), 19) << "19.8, floored";

    // The spinner's own list is empty; the items passed in are the ones stepped and rewarded.
    std::vector<SeqItem*> items;
    std::vector<engine::Ref<SeqItem>> refs;
    for (int i = 0; i < 3; ++i) {
        items.push_back(GameObject::Create("I", &seq->transform(), true)->AddComponent<SeqItem>());
        refs.emplace_back(items.back());
    }
    int done = 0;
    // Seven steps over three items starting at index 0 end at 7 % 3 = 1, which is the item
    // rewarded below.
    engine::Routine spin = seq->CoSpin(refs, 0.f, 1.f, 7, EventEx::On<>([&] { ++done; }));
    // Steps the routine by hand instead of through Frames, so the loop ends only because this spin
    // does not wait for frames to pass.
    while (spin.MoveNext()) {}
    EXPECT_EQ(done, 1);
    EXPECT_EQ(seq->currentIndex(), 1);
    EXPECT_EQ(items[1]->rewarded, 1);
}

// Nothing in the game makes a floating "+N" text; given a rise it shows it in the rise colour, a
// fall hides it, and the text's object goes away once its life is over.
TEST_F(FwTexts, ValueChangedShowsARiseAndGoesAwayAfterItsLife) {
    GameObject* go = GameObject::Create("Diff", true);
    auto* v = go->AddComponent<UIValueChanged>();
    v->m_objDiff = GameObject::Create("Shown", &go->transform(), true);
    v->m_txtDiff = engine::ui::MakeText(go, "Text", "", 20, {}, {100, 30});
    v->m_fLifeDuration = 0.5f;
    v->SetDiffValue(7);
    EXPECT_EQ(v->m_txtDiff->text, "+7");
    EXPECT_EQ(v->m_txtDiff->color, v->m_colIncrease);
    EXPECT_TRUE(v->m_objDiff->activeSelf());
    // A fall hides only m_objDiff. The owning object stays until its life runs out.
    v->SetDiffValue(-2);
    EXPECT_FALSE(v->m_objDiff->activeSelf());
    const engine::Ref<GameObject> ref(go);
    Frames(3);
    EXPECT_TRUE(ref);
    // A life of 0.5 s is about 30 frames, so 60 is a generous limit. The loop watches the Ref
    // because go and v dangle once the object is destroyed.
    for (int i = 0; i < 60 && ref; ++i) Frames(1);
    EXPECT_FALSE(ref);
}

} // namespace
