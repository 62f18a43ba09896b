// The back key, escape receivers and the focus stack of windows.
#include "UiFrameworkFixture.h"
#include "engine/GameObject.h"

using namespace Tamri;
using engine::GameObject;

namespace {

class FwFocus : public fwtest::FwUiTest {
protected:
    void SetUp() override {
        FwUiTest::SetUp();
        GameObject::Create("Events")->AddComponent<UIEventManager>();
        UIEventManager::onInputEscape.Add(m_onEscape);
    }
    UIFocusObject* Receiver(const char* name, int* counter) {
        auto* r = GameObject::Create(name)->AddComponent<UIFocusObject>();
        r->onEscapeKey.emplace();
        if (counter) r->onEscapeKey->AddListener([counter] { ++*counter; });
        return r;
    }
    int m_escapes = 0;
    EventEx::On<> m_onEscape{[this] { ++m_escapes; }};
};

TEST_F(FwFocus, BackKeyGoesToTheMostRecentlyEnabledReceiver) {
    int first = 0, second = 0;
    UIFocusObject* a = Receiver("A", &first);
    UIFocusObject* b = Receiver("B", &second);
    Frames(1);
    PressEscape();
    EXPECT_EQ(second, 1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(m_escapes, 0);

    // Re-enabling the first puts it at the head again.
    a->SetEnabled(false);
    a->SetEnabled(true);
    PressEscape();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);

    a->gameObject().SetActive(false);
    b->SetEnabled(false);
    PressEscape();
    EXPECT_EQ(m_escapes, 1);
}

TEST_F(FwFocus, ReceiverWithAnEmptyEventTakesTheKey) {
    Receiver("Empty", nullptr);
    Frames(1);
    PressEscape();
    EXPECT_EQ(m_escapes, 0);
}

TEST_F(FwFocus, ReceiverWithoutEventIsPassedOver) {
    int behind = 0;
    Receiver("Behind", &behind);
    GameObject::Create("NoEvent")->AddComponent<UIFocusObject>();
    Frames(1);
    PressEscape();
    EXPECT_EQ(behind, 1);
}

TEST_F(FwFocus, NoReceiverRaisesEscapeOncePerRelease) {
    Frames(1);
    PressEscape();
    Frames(3);
    PressEscape();
    EXPECT_EQ(m_escapes, 2);
}

TEST_F(FwFocus, FocusStackOfWindows) {
    GameObject* parent = GameObject::Create("Windows");
    auto* w1 = GameObject::Create("W1", &parent->transform())->AddComponent<UIFocusWindow>();
    auto* w2 = GameObject::Create("W2", &parent->transform())->AddComponent<UIFocusWindow>();
    std::vector<std::string> log;
    UIFocusWindow::onWindowFocused.Add(
        EventEx::On<UIFocusWindow*>([&log](UIFocusWindow* w) { log.push_back("+" + w->gameObject().name()); }));
    UIFocusWindow::onWindowUnfocused.Add(
        EventEx::On<UIFocusWindow*>([&log](UIFocusWindow* w) { log.push_back("-" + w->gameObject().name()); }));
    // W1 was enabled beneath an active later sibling... but W2 did not exist yet, so W1 took
    // focus first and W2 then took it over.
    EXPECT_EQ(UIFocusWindow::GetFocusedWindow(), w2);

    // Opening the window below moves it on top; the previous head is unfocused first.
    w1->OpenWindow();
    EXPECT_EQ(UIFocusWindow::GetFocusedWindow(), w1);
    EXPECT_EQ(parent->transform().GetChild(1), &w1->transform());
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "-W2");
    EXPECT_EQ(log[1], "+W1");

    // Disabling a window that is not the head raises nothing; closing the head refocuses.
    log.clear();
    w2->CloseWindow();
    EXPECT_TRUE(log.empty());
    w2->OpenWindow();
    log.clear();
    w2->CloseWindow();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "-W2");
    EXPECT_EQ(log[1], "+W1");

    UIFocusWindow::CloseAllWindow();
    EXPECT_FALSE(w1->gameObject().activeSelf());
    EXPECT_EQ(UIFocusWindow::GetFocusedWindow(), nullptr);
    UIFocusWindow::onWindowFocused.DeleteAll();
    UIFocusWindow::onWindowUnfocused.DeleteAll();
}

} // namespace
