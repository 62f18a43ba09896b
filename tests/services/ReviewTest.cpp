// The store-review prompt: the every-Nth-call offer, the listener before the framework popup, and
// the stored yes that ends the questions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/AesEncryptor.h"
#include "data/EncryptPrefs.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Time.h"
#include "framework/MonoSingleton.h"
#include "framework/StaticReset.h"
#include "platform/Settings.h"
#include "platform/UrlOpener.h"
#include "services/UIRequestReview.h"
#include "ui/framework/UIPopupYesNo.h"

namespace {

using Tamri::UIRequestReview;
using Tamri::EventEx::On;

// Records the addresses that would be opened, so a test can check the store link without a browser
// starting.
class ReviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        // The handler holds this fixture's address, so TearDown has to take it away before the
        // fixture is gone.
        platform::UrlOpener::SetHandlerForTests([this](const std::string& url) { m_opened.push_back(url); });
    }
    void TearDown() override {
        Reset();
        platform::UrlOpener::SetHandlerForTests(nullptr);
    }
    static void Reset() {
        Tamri::ResetAll();
        engine::Time::SetFixedClock(true);
        platform::Settings::Reset();
        // The settings were just cleared, so the cipher key is put back before anything reads or
        // writes the enciphered preferences.
        platform::Settings::Set(Tamri::AesEncryptor::kKeySetting, "mossyLanternBowl");
        Tamri::EncryptPrefs::LoadVector();
        // Listeners here capture a test's locals by reference; one left behind would be called
        // with those locals gone.
        Tamri::UIPopupYesNo::onReqOpen.DeleteAll();
        Tamri::UIPopupYesNo::onReqClose.DeleteAll();
    }
    static void Place(int interval) {
        auto* r = engine::GameObject::Create("UIRequestReview")->AddComponent<UIRequestReview>();
        r->m_szUrlGooglePlay = "https://store.example/app";
        r->m_iRepeatInterval = interval;
        // The fields are set before this tick because the requests offer nothing until the
        // component has run.
        engine::Engine::Tick(1.0 / 60.0);
    }
    // The calls (1-based) among `calls` that offered.
    static std::vector<int> Offers(int calls) {
        std::vector<int> offered;
        // Declared outside the loop so that the listener, called from within RequestStoreReview,
        // can read the number of the current call.
        int n = 0;
        UIRequestReview::onRequestStoreReview.Add(On<On<>>([&](On<>) { offered.push_back(n); }));
        for (n = 1; n <= calls; ++n) UIRequestReview::RequestStoreReview();
        // The listener refers to locals of this function, so it must go before the return.
        UIRequestReview::onRequestStoreReview.DeleteAll();
        return offered;
    }
    std::vector<std::string> m_opened;
};

TEST_F(ReviewTest, OffersOnEveryNthCall) {
    struct Case {
        int interval;
        int calls;
        std::vector<int> offers;
    };
    // Interval 3 over 7 calls offers at 3 and 6 and leaves the seventh counted but unoffered.
    // Interval 0 acts like 1 and offers on each call.
    const Case cases[] = {{5, 10, {5, 10}}, {1, 3, {1, 2, 3}}, {0, 2, {1, 2}}, {3, 7, {3, 6}}};
    for (const Case& c : cases) {
        // The call count is static, so without a reset a case would start from what the one before
        // left.
        Reset();
        Place(c.interval);
        EXPECT_EQ(Offers(c.calls), c.offers) << "interval " << c.interval;
    }
}

TEST_F(ReviewTest, NothingCountsBeforeTheComponentRanOrOnceThePlayerAgreed) {
    EXPECT_TRUE(Offers(6).empty()) << "no component: no store link";
    Place(2);
    EXPECT_EQ(Offers(2), (std::vector<int>{2}));
    // Stores the agreement directly, without an offer; the four calls after it neither offer nor
    // move the count.
    Tamri::EncryptPrefs::SetBool(UIRequestReview::PREFS_KEY_REVIEW, true);
    EXPECT_TRUE(Offers(4).empty());
    EXPECT_EQ(UIRequestReview::s_iCurrentCheckCount, 0);
}

TEST_F(ReviewTest, TheListenersYesOpensTheStorePageOnceAndForAll) {
    Place(1);
    On<> yes;
    // The listener only keeps the yes action, so the test decides when the player answers.
    UIRequestReview::onRequestStoreReview.Add(On<On<>>([&](On<> onYes) { yes = onYes; }));
    UIRequestReview::RequestStoreReview();
    ASSERT_TRUE(yes);
    yes.Invoke();
    EXPECT_EQ(m_opened, (std::vector<std::string>{"https://store.example/app"}));
    EXPECT_TRUE(Tamri::EncryptPrefs::GetBool(UIRequestReview::PREFS_KEY_REVIEW, false));
    // Emptied so that a second offer would show up as a filled action again.
    yes = {};
    UIRequestReview::RequestStoreReview();
    EXPECT_FALSE(yes);
}

TEST_F(ReviewTest, WithoutAListenerTheFrameworkYesNoPopupAsksWithTheComponentsTexts) {
    Place(1);
    std::string title, message;
    On<> yes;
    Tamri::UIPopupYesNo::onReqOpen.Add(Tamri::EventEx::Check<Tamri::UIPopupYesNo*, Tamri::UIPopupYesNoInfo, On<>>(
        [&](Tamri::UIPopupYesNoInfo info, On<>) {
        title = info.title();
        message = info.message();
        yes = info.onYes();
        // No real popup is made; the request gets by with a null one.
        return static_cast<Tamri::UIPopupYesNo*>(nullptr);
    }));
    UIRequestReview::RequestStoreReview();
    EXPECT_EQ(title, "Did you enjoy the game?");
    EXPECT_EQ(message, "Please rate the game");
    ASSERT_TRUE(yes);
    // Asking alone must not store the agreement; that belongs to the yes action, which is not
    // invoked here.
    EXPECT_FALSE(Tamri::EncryptPrefs::GetBool(UIRequestReview::PREFS_KEY_REVIEW, false)) << "no answer yet";
}

} // namespace
