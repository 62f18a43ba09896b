/*
 * Drives the backup, restore and sign-in questions through popups that answer themselves, then
 * checks which popups were raised and whether a snapshot lies on disk. Listen installs the dialogs
 * and puts recording handlers on the popup events; a flow then starts with a CloudManager call,
 * and the frames run after it let the outcome arrive. The popup events, the dialogs, the settings
 * and the quitting state are reached through static calls and outlast a single step, so the order
 * of the steps within a test matters.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "data/CloudManager.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "tests/data/CloudFixture.h"
#include "ui/framework/UICloudDialogs.h"
#include "ui/framework/UIPopupOk.h"
#include "ui/framework/UIPopupYesNo.h"

using namespace Tamri;

namespace {

// Popups that answer at once, as a player pressing yes and OK would.
class CloudDialogTest : public CloudManagerTest {
protected:
    // The handlers capture this test object while the events they sit on are static, so they have
    // to go before the object does; one left behind would write to a destroyed popups vector.
    void TearDown() override {
        UIPopupOk::onReqOpen.DeleteAll();
        UIPopupYesNo::onReqOpen.DeleteAll();
        CloudManagerTest::TearDown();
    }
    void Listen() {
        UICloudDialogs::Install();
        // Clearing after Install leaves the two handlers below as the ones that answer, and a
        // second Listen in the same test does not record a popup twice.
        UIPopupYesNo::onReqOpen.DeleteAll();
        UIPopupOk::onReqOpen.DeleteAll();
        UIPopupYesNo::onReqOpen.Add(EventEx::Check<UIPopupYesNo*, UIPopupYesNo::Info, EventEx::On<>>(
            [this](const UIPopupYesNo::Info& info, const EventEx::On<>&) -> UIPopupYesNo* {
                // Recorded before the answer is given: onYes may raise the next popup from inside
                // this call, which would then be listed ahead of its own question.
                popups.push_back("yesno:" + info.title());
                info.onYes().Invoke();
                return nullptr;
            }));
        UIPopupOk::onReqOpen.Add(EventEx::Check<UIPopupOk*, UIPopupOk::Info, EventEx::On<>>(
            [this](const UIPopupOk::Info& info, const EventEx::On<>& onClose) -> UIPopupOk* {
                popups.push_back("ok:" + info.title() + "|" + info.message());
                onClose.Invoke();
                return nullptr;
            }));
    }
    std::vector<std::string> popups;
};

TEST_F(CloudDialogTest, WithoutPopupsTheFlowsEndAtOnce) {
    // With no handler on the event a request returns null and drops its callbacks, so the FAIL
    // bodies must stay unrun.
    EXPECT_EQ(UIPopupOk::RequestOpen("t", "m", EventEx::On<>([] { FAIL() << "no popup: no callback"; })), nullptr);
    EXPECT_EQ(UIPopupYesNo::RequestOpen("t", "m", EventEx::On<>([] { FAIL(); }), EventEx::On<>([] { FAIL(); })),
              nullptr);
    EXPECT_FALSE(UIPopupOk::RequestClose());
    Start("A");
    Frames(5);
    UICloudDialogs::Install();
    CloudManager::AskSaveCloud();
    CloudManager::AskLoadCloud();
    Frames(3);
    EXPECT_FALSE(std::filesystem::exists(m_root + "/cloud/snapshot.json")) << "no backup without a yes";

    // Popups that would say yes, but no dialogs set: the cloud manager opens nothing.
    Listen();
    // Has to follow Listen, because Listen installs the dialogs again.
    CloudManager::SetDialogs(nullptr);
    CloudManager::AskSaveCloud();
    CloudManager::AskLoadCloud();
    Frames(3);
    EXPECT_TRUE(popups.empty());
    EXPECT_FALSE(std::filesystem::exists(m_root + "/cloud/snapshot.json"));
}

TEST_F(CloudDialogTest, BackupSignInAndRestoreFlows) {
    Start("A", false, [] { platform::Settings::Set("GAMES_SERVICE_FAIL_SIGNIN", true); });
    Frames(3);
    ASSERT_FALSE(CloudManager::isSignedIn());
    Listen();

    // Signed out: the backup asks to sign in; the sign-in fails; nothing is backed up.
    CloudManager::AskSaveCloud();
    Frames(3);
    EXPECT_EQ(popups, (std::vector<std::string>{"yesno:" + CloudManager::CLOUD_BACKUP_TITLE,
                                                "yesno:" + CloudManager::CLOUD_NOT_SIGNED_IN_TITLE,
                                                "ok:" + CloudManager::CLOUD_SIGNED_IN_RESULT_TITLE + "|" +
                                                    CloudManager::CLOUD_FAILED_SIGNED_IN_MESSAGE}));
    popups.clear();
    platform::Settings::Set("GAMES_SERVICE_FAIL_SIGNIN", false);
    CloudManager::SaveCloudOnce();
    Frames(3);
    EXPECT_EQ(popups.back(),
              "ok:" + CloudManager::CLOUD_SIGNED_IN_RESULT_TITLE + "|" + CloudManager::CLOUD_SUCCESS_SIGNED_IN_MESSAGE)
        << "the sign-in does not go on to back up";
    EXPECT_FALSE(std::filesystem::exists(m_root + "/cloud/snapshot.json"));

    // Signed in: backup, then restore with its restart notice, whose close quits.
    popups.clear();
    values->money.SetValue(77);
    CloudManager::AskSaveCloud();
    Frames(3);
    EXPECT_EQ(popups.back(),
              "ok:" + CloudManager::CLOUD_BACKUP_SUCCESS_TITLE + "|" + CloudManager::CLOUD_BACKUP_SUCCESS_MESSAGE);
    popups.clear();
    CloudManager::AskLoadCloud();
    Frames(2);
    EXPECT_EQ(popups,
              (std::vector<std::string>{
                  "yesno:" + CloudManager::CLOUD_LOAD_TITLE,
                  "ok:" + CloudManager::CLOUD_LOAD_SUCCESS_TITLE + "|" + CloudManager::CLOUD_LOAD_SUCCESS_MESSAGE,
                  "ok:" + CloudManager::RESTART_GAME_TITLE + "|" + CloudManager::RESTART_GAME_MESSAGE}));
    // The recording OK handler invokes onClose, and for the restart notice that callback is what
    // makes the engine quit.
    EXPECT_TRUE(engine::Engine::isQuitting());

    // Failures show the network notice.
    ResetRun();
    UseDevice("A");
    values = std::make_unique<GameValues>();
    engine::GameObject::Create("CloudManager")->AddComponent<CloudManager>()->autoCloudLoad = false;
    Frames(3);
    Listen();
    popups.clear();
    platform::Settings::Set("GAMES_SERVICE_FAIL_SAVE", true);
    platform::Settings::Set("GAMES_SERVICE_FAIL_LOAD", true);
    CloudManager::SaveCloudOnce();
    CloudManager::LoadCloudOnce();
    Frames(3);
    // No yes/no entry comes first: the Once calls skip the question that AskSaveCloud and
    // AskLoadCloud put to the player.
    EXPECT_EQ(
        popups,
        (std::vector<std::string>{
            "ok:" + CloudManager::CLOUD_BACKUP_FAILED_TITLE + "|" + CloudManager::CHECK_NETWORK_CONNECTION_MESSAGE,
            "ok:" + CloudManager::CLOUD_LOAD_FAILED_TITLE + "|" + CloudManager::CHECK_NETWORK_CONNECTION_MESSAGE}));
}

} // namespace
