// Framework popups: open, close, pause tokens and callback order; the one-button named popup;
// the overlay's busy count and fade.
#include <string>
#include <vector>

#include "UiFrameworkFixture.h"
#include "engine/GameObject.h"
#include "engine/ui/Build.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"
#include "ui/framework/GlobalTopUI.h"
#include "ui/framework/UIPopupGlobal.h"
#include "ui/framework/UIPopupOk.h"
#include "ui/framework/UIPopupPause.h"
#include "ui/framework/UIPopupYesNo.h"
#include "ui/framework/UIWindowManager.h"

using namespace Tamri;
using engine::GameObject;

namespace {

// The component a window template carries, to find the window by.
class WindowProbe : public engine::Component {};

// A popup opened by requests with one or two arguments; nothing in the system derives these forms.
class ArgPopup : public UIPopupGlobalArg2<ArgPopup, std::string, int> {
protected:
    // Runs in the popup's first frame, so a test has to let a frame pass after creating the popup
    // before it expects the popup to be closed.
    void OnStart() override { CloseOnFirstRun(); }
};

// A one-button popup with a title and an OK button.
std::shared_ptr<engine::Prefab> SinglePopupPrefab() {
    return std::make_shared<engine::Prefab>(
        "SinglePopup",
        [] {
        // The function builds a new object for each popup made from the template. Only the title
        // and the button are assigned; the popup gets no message text.
        GameObject* go = GameObject::Create("SinglePopup", true);
        auto* popup = go->AddComponent<UIPopupSingle>();
        popup->m_uiPopup.m_txtTitle = engine::ui::MakeText(go, "Title", "", 20, {}, {100, 30});
        popup->m_uiButton.m_btnOK = engine::ui::MakeButton(go, "OK", "OK", {}, {100, 40});
        return go;
        },
        engine::Prefab::Placement{});
}

class FwPopups : public fwtest::FwUiTest {
protected:
    void SetUp() override {
        FwUiTest::SetUp();
        // The request events, the table of open popups and the overlay's state are static and
        // outlive a test. They are cleared before each test as well as after it, so that no
        // listener or popup from an earlier one can answer.
        ClearRequests();
    }
    void TearDown() override {
        // The base tears down first; the clearing afterwards then also removes whatever that step
        // leaves in the statics.
        FwUiTest::TearDown();
        ClearRequests();
    }
    static void ClearRequests() {
        UIPopupOk::onReqOpen.DeleteAll();
        UIPopupOk::onReqClose.DeleteAll();
        UIPopupYesNo::onReqOpen.DeleteAll();
        UIPopupYesNo::onReqClose.DeleteAll();
        UIPopup::ClearPopup();
        GlobalTopUI::ResetStatics();
    }
    template<class T> T* MakePopup(const char* name, bool pause = false) {
        // Each popup gets a canvas of its own, named after it, so that two popups in one test stay
        // independent.
        GameObject* canvas = engine::ui::MakeCanvas(std::string("Canvas_") + name);
        GameObject* root = engine::ui::MakeStretched(name, canvas);
        auto* p = root->AddComponent<T>();
        // Set after the component is added but before any frame or opening, because the flag has
        // to be in place when the popup opens.
        p->m_bPauseOnOpen = pause;
        return p;
    }
};

TEST_F(FwPopups, RequestWithoutPopupReturnsNoneAndRunsNoCallback) {
    bool called = false;
    // With no popup listening the request returns null and drops its callbacks. A caller that must
    // go on in any case has to check the result, not wait for an answer.
    EXPECT_EQ(UIPopupOk::RequestOpen("t", "m", EventEx::On<>([&] { called = true; })), nullptr);
    EXPECT_EQ(UIPopupYesNo::RequestOpen("t", "m", EventEx::On<>([&] { called = true; }),
                                        EventEx::On<>([&] { called = true; })),
              nullptr);
    EXPECT_FALSE(UIPopupOk::RequestClose());
    EXPECT_FALSE(called);
}

TEST_F(FwPopups, StartsHiddenUnlessARequestCameBeforeItsFirstRun) {
    auto* hidden = MakePopup<UIPopupOk>("Hidden");
    Frames(1);
    EXPECT_FALSE(hidden->isOpend());
    // Destroyed, with a frame to finish it, so that only the popup made next can answer the
    // request below.
    engine::Destroy(&hidden->gameObject());
    Frames(1);

    // A request between creation and the first run: the popup stays open and the callback
    // waits for the player's close.
    auto* popup = MakePopup<UIPopupOk>("Early");
    int closed = 0;
    EXPECT_EQ(UIPopupOk::RequestOpen("Backup", "Done", EventEx::On<>([&] { ++closed; })), popup);
    // Covers the first run, in which a popup without a request would have hidden itself, and one
    // frame more.
    Frames(2);
    EXPECT_TRUE(popup->isOpend());
    EXPECT_EQ(closed, 0);
    popup->Close();
    EXPECT_EQ(closed, 1);
}

TEST_F(FwPopups, OkPopupShowsTextsAndRunsTheCallbackAfterClosing) {
    auto* popup = MakePopup<UIPopupOk>("Ok", true);
    popup->m_txtTitle = engine::ui::MakeText(&popup->gameObject(), "Title", "", 20, {}, {200, 40});
    popup->m_txtMessage = engine::ui::MakeText(&popup->gameObject(), "Message", "", 20, {}, {200, 40});
    Frames(1);
    // Both start at values the callback must change, true and -1, so a callback that never runs
    // fails the checks below.
    bool openInCallback = true;
    int pausedInCallback = -1;
    ASSERT_EQ(UIPopupOk::RequestOpen("Backup", "Your data <b>was</b> backed up", EventEx::On<>([&] {
                                         // Read inside the callback to fix the order: the popup is
                                         // already closed and its pause token returned by then, so
                                         // a callback may open the next popup or count on running
                                         // time.
                                         openInCallback = popup->isOpend();
                                         pausedInCallback = TimeManager::pauseCount();
                                     })),
              popup);
    Frames(1);
    EXPECT_EQ(TimeManager::pauseCount(), 1);
    EXPECT_EQ(popup->m_txtTitle->text, "Backup");
    // Not a table text: shown as plain text.
    EXPECT_FALSE(popup->m_txtMessage->richText);
    // The tags stay in the string as they are; with rich text off they are shown as characters
    // instead of making the word bold.
    EXPECT_EQ(popup->m_txtMessage->text, "Your data <b>was</b> backed up");
    EXPECT_TRUE(UIPopupOk::RequestClose());
    EXPECT_FALSE(openInCallback);
    EXPECT_EQ(pausedInCallback, 0);
    // Closing a closed popup does nothing.
    pausedInCallback = -1;
    // The -1 set just before would be overwritten if this second close ran the callback again.
    popup->Close();
    EXPECT_EQ(pausedInCallback, -1);
}

TEST_F(FwPopups, YesNoRunsTheChosenCallbackLastAndCanReopen) {
    auto* popup = MakePopup<UIPopupYesNo>("YesNo", true);
    popup->m_txtMessage = engine::ui::MakeText(&popup->gameObject(), "Message", "", 20, {}, {200, 40});
    Frames(1);
    std::vector<std::string> log;
    EventEx::On<> onNo([&] { log.push_back("no"); });
    // Uses onNo, which must therefore be declared first. Opening again from inside the callback
    // works because the popup has closed before the callback runs; otherwise that closing would
    // undo the new opening.
    EventEx::On<> onYes([&] {
        log.push_back(popup->isOpend() ? "yes-open" : "yes-closed");
        log.push_back("pause " + std::to_string(TimeManager::pauseCount()));
        UIPopupYesNo::RequestOpen("again", "second", {}, onNo);
    });
    // A second opening while open replaces both callbacks and keeps one pause.
    UIPopupYesNo::RequestOpen("t", "first", EventEx::On<>([&] { log.push_back("stale"); }), {});
    UIPopupYesNo::RequestOpen("t", "replaced", onYes, {});
    EXPECT_EQ(TimeManager::pauseCount(), 1);
    Frames(1);
    EXPECT_EQ(popup->m_txtMessage->text, "replaced");

    // Yes closes the popup, returns the pause token and then runs onYes, which logs two entries
    // and opens the popup again. That is why it is open straight after the call, with the text
    // "second".
    popup->OnClickYes();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "yes-closed");
    EXPECT_EQ(log[1], "pause 0");
    EXPECT_TRUE(popup->isOpend());
    EXPECT_EQ(popup->m_txtMessage->text, "second"); // its text component runs already

    // Answers the opening made inside onYes, so the onNo passed there is the one that runs.
    popup->OnClickNo();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2], "no");

    // A close by request answers no.
    UIPopupYesNo::RequestOpen("t", "m", onYes, onNo);
    UIPopupYesNo::RequestClose();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[3], "no");
    // Every opening in this test has been matched by a close, so no token is left behind, not even
    // by the replaced request or the one made from inside a callback.
    EXPECT_EQ(TimeManager::pauseCount(), 0);
}

TEST_F(FwPopups, YesNoClosedByTheBackKeyAnswersNo) {
    // The event manager has to exist for the back key to reach the focused object.
    GameObject::Create("Events")->AddComponent<UIEventManager>();
    auto* popup = MakePopup<UIPopupYesNo>("YesNo");
    auto* back = popup->gameObject().AddComponent<UIFocusObject>();
    // The escape event is optional and starts without a value, so it is created before a listener
    // can be added.
    back->onEscapeKey.emplace();
    back->onEscapeKey->AddListener([popup] { popup->Close(); });
    Frames(1);
    int yes = 0, no = 0;
    ASSERT_EQ(UIPopupYesNo::RequestOpen("t", "m", EventEx::On<>([&] { ++yes; }), EventEx::On<>([&] { ++no; })), popup);
    Frames(1);
    // The key leads to a plain Close() without any choice made, and the popup counts that as a no.
    PressEscape();
    EXPECT_FALSE(popup->isOpend());
    EXPECT_EQ(no, 1);
    EXPECT_EQ(yes, 0);
}

TEST_F(FwPopups, PauseTokensOfTwoPopupsAndOfDestroyedOnes) {
    auto* ok = MakePopup<UIPopupOk>("Ok", true);
    auto* yn = MakePopup<UIPopupYesNo>("YesNo", true);
    Frames(1);
    ok->Open();
    yn->Open();
    // Each popup holds its own token, so the count is 2, and time stays stopped until both are
    // back: closing one leaves 1.
    EXPECT_EQ(TimeManager::pauseCount(), 2);
    ok->Close();
    EXPECT_TRUE(TimeManager::isGamePaused());
    // The silent close gives its token back just as the normal one does.
    yn->CloseSilently();
    EXPECT_FALSE(TimeManager::isGamePaused());

    ok->Open();
    EXPECT_TRUE(TimeManager::isGamePaused());
    // Destroyed while still open: the popup must return its token, or the game would stay paused
    // with nothing left to close. It must also stop listening, so the request below returns null.
    engine::Destroy(&ok->gameObject());
    Frames(1);
    EXPECT_FALSE(TimeManager::isGamePaused());
    EXPECT_EQ(UIPopupOk::RequestOpen("t", "m"), nullptr);
}

TEST_F(FwPopups, PausePopupOpensOnTimeOutAndGivesTimeBackOnAdClose) {
    auto* pause = MakePopup<UIPopupPause>("Pause", true);
    Frames(1);
    EXPECT_FALSE(pause->isOpend());
    TimeManager::onTimeOut.Call();
    EXPECT_TRUE(pause->isOpend());
    EXPECT_EQ(TimeManager::pauseCount(), 2); // its own token and the base's
    // This one call has to give back both tokens, taking the count from 2 to 0; returning just one
    // would leave the game paused behind a closed popup.
    pause->OnClosedRewardVideo();
    EXPECT_FALSE(pause->isOpend());
    EXPECT_FALSE(TimeManager::isGamePaused());
}

TEST_F(FwPopups, SingleButtonPopupRunsItsCallbackOncePerClick) {
    auto prefab = SinglePopupPrefab();
    GameObject* parent = engine::ui::MakeCanvas("Canvas");
    int first = 0, second = 0;
    auto* popup =
        UIPopupSingle::CreatePopup(prefab, &parent->transform(), "notice", "T", "M", EventEx::On<>([&] { ++first; }));
    ASSERT_NE(popup, nullptr);
    // The same name again while open reuses the popup and replaces its handler.
    EXPECT_EQ(UIPopupSingle::CreatePopup(prefab, &parent->transform(), "notice", "T2", "M2",
                                         EventEx::On<>([&] { ++second; })),
              popup);
    // Presses the real button, so it runs whatever handler is attached. Only the second may run,
    // which shows that the first was removed and not kept beside it.
    popup->m_uiButton.m_btnOK->Press();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(UIPopup::IsPopupOpened("notice"));
    // Closing removed the handler: a stray press does nothing.
    popup->m_uiButton.m_btnOK->Press();
    EXPECT_EQ(second, 1);
}

TEST_F(FwPopups, OverlayPutsItsNoticeUnderItsOwnPanelWithoutPopupRoot) {
    auto* top = GlobalTopUI::Instance();
    ASSERT_NE(top, nullptr);
    top->transformParentPanel = GameObject::Create("Panel", true);
    // This template assigns no texts, so opening the notice also shows that a popup without a
    // title and a message is accepted.
    top->m_popupTemplate = std::make_shared<engine::Prefab>(
        "Notice",
        [] {
        GameObject* go = GameObject::Create("Notice", true);
        auto* popup = go->AddComponent<UIPopupSingle>();
        popup->m_uiButton.m_btnOK = engine::ui::MakeButton(go, "OK", "OK", {}, {100, 40});
        return go;
        },
        engine::Prefab::Placement{});
    int clicked = 0;
    top->OpenOkPopUp("Saved", EventEx::On<>([&] { ++clicked; }), false);
    ASSERT_TRUE(UIPopup::IsPopupOpened(GlobalTopUI::DEFAULT_OK_POPUP_NAME));
    // The static table finds an open popup by its name; the check before makes sure the entry
    // exists, as this lookup would otherwise add an empty one.
    UIPopup* popup = UIPopup::s_dicPopUp[GlobalTopUI::DEFAULT_OK_POPUP_NAME];
    EXPECT_EQ(popup->transform().parent(), &top->transformParentPanel->transform());
    // Closing from code is not a click, so the callback stays unused and the counter remains 0.
    top->CloseOkPopup();
    EXPECT_FALSE(UIPopup::IsPopupOpened(GlobalTopUI::DEFAULT_OK_POPUP_NAME));
    EXPECT_EQ(clicked, 0);
}

TEST_F(FwPopups, BusyCountByName) {
    // A name counts once however often it is added: the first call makes 1, the repeat changes
    // nothing, and a single removal brings the count back to 0.
    GlobalTopUI::IncWaiting(1, "load");
    GlobalTopUI::IncWaiting(1, "load");
    GlobalTopUI::DecWaiting(1, "load");
    EXPECT_EQ(GlobalTopUI::s_waitingCount, 0);
    GlobalTopUI::IncWaiting(2, "");
    // Removing a name that was never added leaves the count at 2. Taking 5 from 2 then stops at 0
    // instead of going negative.
    GlobalTopUI::DecWaiting(1, "never");
    EXPECT_EQ(GlobalTopUI::s_waitingCount, 2);
    GlobalTopUI::DecWaiting(5, "");
    EXPECT_EQ(GlobalTopUI::s_waitingCount, 0);
    // An amount of zero is no wait, so its name must not be remembered; if it were, a later real
    // wait under that name would look like a repeat.
    GlobalTopUI::IncWaiting(0, "zero");
    EXPECT_EQ(GlobalTopUI::s_waitingSet.count("zero"), 0u);
}

TEST_F(FwPopups, FadeWithoutDurationEndsAtOnce) {
    auto* top = GlobalTopUI::Instance();
    auto* group = top->gameObject().AddComponent<engine::ui::CanvasGroup>();
    top->m_objCanvasGroup = group;
    // With a duration of zero the alpha has its final value when the call returns, before any
    // frame has run.
    top->SetVisibility(0.f, 0.f);
    EXPECT_FLOAT_EQ(group->alpha, 0.f);
    // ... and turns back towards visible, as the blink does.
    Frames(60);
    // Only the direction is checked, because the exact alpha depends on how much time the 60
    // frames cover.
    EXPECT_GT(group->alpha, 0.f);
}

TEST_F(FwPopups, RequestsWithArgumentsOpenTheListeningPopup) {
    EXPECT_FALSE(ArgPopup::RequestOpen(std::string("a"), EventEx::On<>())) << "no popup listens";
    auto* popup = MakePopup<ArgPopup>("Arg");
    Frames(1);
    int closed = 0;
    // These requests return whether a popup took them, not the popup itself. The form with one
    // argument and the form with two below reach the same popup, each with its own callback.
    EXPECT_TRUE(ArgPopup::RequestOpen(std::string("a"), EventEx::On<>([&] { ++closed; })));
    EXPECT_TRUE(popup->isOpend());
    popup->Close();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(ArgPopup::RequestOpen(std::string("b"), 2, EventEx::On<>([&] { ++closed; })));
    EXPECT_TRUE(popup->isOpend());
    // Closing by request runs the waiting callback too, which takes the count from 1 to 2.
    EXPECT_TRUE(ArgPopup::RequestClose());
    EXPECT_EQ(closed, 2);
    // Once destroyed, the popup no longer listens, and requests fail as they did before it was
    // made.
    engine::Destroy(&popup->gameObject());
    Frames(1);
    EXPECT_FALSE(ArgPopup::RequestOpen(std::string("c"), 3, EventEx::On<>()));
}

TEST_F(FwPopups, SingleButtonPopupClosesThenCallsBackOnItsOkHandler) {
    auto prefab = SinglePopupPrefab();
    GameObject* parent = engine::ui::MakeCanvas("Canvas");
    auto* popup = UIPopupSingle::CreatePopup(prefab, &parent->transform(), "notice", "T", "M", EventEx::On<>());
    ASSERT_NE(popup, nullptr);
    bool openWhenCalled = true;
    // Calls the handler directly with a callback of its own. The name must already be gone from
    // the open popups when the callback runs, so the callback can open the same name again.
    popup->OnClickOK(EventEx::On<>([&] { openWhenCalled = UIPopup::IsPopupOpened("notice"); }));
    EXPECT_FALSE(openWhenCalled);
    EXPECT_FALSE(UIPopup::IsPopupOpened("notice"));
    popup->OnClickOK(EventEx::On<>()); // no callback: only the closing
}

// Nothing in the game opens a named window; a manager makes it from its template on the first
// opening and reuses it, a search never makes one, closing hides it, and with two managers holding
// the same name the one made last answers.
TEST_F(FwPopups, NamedWindowsAreMadeOnceReusedAndTheLastManagerAnswers) {
    auto makeManager = [](const char* name) {
        GameObject* root = engine::ui::MakeCanvas(name);
        // Inactive while its fields are filled in, so that the manager wakes only when its root
        // and its list of windows are ready.
        root->SetActive(false);
        auto* m = root->AddComponent<UIWindowManager>();
        m->m_transRootWindows = root;
        auto info = std::make_shared<UIWindowManager::WindowInfo>();
        info->m_szWindowName = "options";
        info->m_prefabResource = std::make_shared<engine::Prefab>(
            std::string("Window_") + name,
            [name] {
            GameObject* go = GameObject::Create(std::string("Window_") + name, true);
            go->AddComponent<WindowProbe>();
            return go;
            },
            engine::Prefab::Placement{});
        // The null entry stands for an unused slot in the list; looking up a name has to pass over
        // it.
        m->m_arrWindowInfos = {info, nullptr};
        root->SetActive(true);
        return m;
    };
    UIWindowManager* first = makeManager("First");
    EXPECT_EQ(UIWindowManager::Find<WindowProbe>("options"), nullptr) << "a search makes no window";
    WindowProbe* w = UIWindowManager::Open<WindowProbe>("options");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->gameObject().name(), "Window_First");
    EXPECT_TRUE(w->gameObject().activeSelf());
    // The same pointer shows that the second opening reuses the window instead of making another
    // from the template.
    EXPECT_EQ(UIWindowManager::Open<WindowProbe>("options"), w);
    EXPECT_EQ(UIWindowManager::Find<WindowProbe>("options"), w);
    UIWindowManager::Close("options");
    // Closing only deactivates the window, so w stays valid and can still be read here.
    EXPECT_FALSE(w->gameObject().activeSelf());
    EXPECT_EQ(UIWindowManager::Open<WindowProbe>("nothing"), nullptr);

    makeManager("Second");
    WindowProbe* second = UIWindowManager::Open<WindowProbe>("options");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->gameObject().name(), "Window_Second");
    // The static calls now go to the second manager, so the first is asked directly: it still
    // holds its own window under the same name.
    EXPECT_NE(first->GetWindow("options"), nullptr);
}

} // namespace
