#include "ui/framework/UICloudDialogs.h"

#include "data/CloudManager.h"
#include "ui/framework/UIPopupOk.h"
#include "ui/framework/UIPopupYesNo.h"

namespace Tamri {

void UICloudDialogs::AskSaveCloud() {
    UIPopupYesNo::RequestOpen(CloudManager::CLOUD_BACKUP_TITLE, CloudManager::CLOUD_BACKUP_MESSAGE,
                              EventEx::Bind<&UICloudDialogs::SaveCloudOnce>(), {});
}

void UICloudDialogs::AskLoadCloud() {
    UIPopupYesNo::RequestOpen(CloudManager::CLOUD_LOAD_TITLE, CloudManager::CLOUD_LOAD_MESSAGE,
                              EventEx::Bind<&UICloudDialogs::LoadCloudOnce>(), {});
}

void UICloudDialogs::SaveCloudOnce() {
    if (CloudManager::isSignedIn()) {
        CloudManager::SaveCloud(EventEx::Bind<&UICloudDialogs::OnSaveResultPopup>());
        return;
    }
    UIPopupYesNo::RequestOpen(CloudManager::CLOUD_NOT_SIGNED_IN_TITLE, CloudManager::CLOUD_NOT_SIGNED_IN_MESSAGE,
                              EventEx::Bind<&UICloudDialogs::SignedInCloudOnce>(), {});
}

void UICloudDialogs::LoadCloudOnce() {
    if (CloudManager::isSignedIn()) {
        CloudManager::LoadCloud(EventEx::Bind<&UICloudDialogs::OnLoadResultPopup>());
        return;
    }
    UIPopupYesNo::RequestOpen(CloudManager::CLOUD_NOT_SIGNED_IN_TITLE, CloudManager::CLOUD_NOT_SIGNED_IN_MESSAGE,
                              EventEx::Bind<&UICloudDialogs::SignedInCloudOnce>(), {});
}

void UICloudDialogs::SignedInCloudOnce() {
    CloudManager::SignInCloud(EventEx::Bind<&UICloudDialogs::OnSignInResultPopup>());
}

void UICloudDialogs::OnSignInResultPopup(RESULT_CODE code) {
    const std::string& message = code == RESULT_CODE::SUCCESS ? CloudManager::CLOUD_SUCCESS_SIGNED_IN_MESSAGE
                                 : code == RESULT_CODE::ERROR_NETWORK_FAILED
                                     ? CloudManager::CHECK_NETWORK_CONNECTION_MESSAGE
                                     : CloudManager::CLOUD_FAILED_SIGNED_IN_MESSAGE;
    UIPopupOk::RequestOpen(CloudManager::CLOUD_SIGNED_IN_RESULT_TITLE, message, {});
}

void UICloudDialogs::OnSaveResultPopup(RESULT_CODE code) {
    if (code == RESULT_CODE::SUCCESS)
        UIPopupOk::RequestOpen(CloudManager::CLOUD_BACKUP_SUCCESS_TITLE, CloudManager::CLOUD_BACKUP_SUCCESS_MESSAGE,
                               {});
    else
        UIPopupOk::RequestOpen(CloudManager::CLOUD_BACKUP_FAILED_TITLE, CloudManager::CHECK_NETWORK_CONNECTION_MESSAGE,
                               {});
}

void UICloudDialogs::OnLoadResultPopup(RESULT_CODE code) {
    if (code != RESULT_CODE::SUCCESS) {
        UIPopupOk::RequestOpen(CloudManager::CLOUD_LOAD_FAILED_TITLE, CloudManager::CHECK_NETWORK_CONNECTION_MESSAGE,
                               {});
        return;
    }
    UIPopupOk::RequestOpen(CloudManager::CLOUD_LOAD_SUCCESS_TITLE, CloudManager::CLOUD_LOAD_SUCCESS_MESSAGE,
                           EventEx::Bind<&UICloudDialogs::OnRestoreNoticeClosed>());
}

void UICloudDialogs::OnRestoreNoticeClosed() {
    UIPopupOk::RequestOpen(CloudManager::RESTART_GAME_TITLE, CloudManager::RESTART_GAME_MESSAGE,
                           EventEx::Bind<&CloudManager::QuitApplication>());
}

} // namespace Tamri
