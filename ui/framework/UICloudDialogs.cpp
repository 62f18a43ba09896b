/*
 * Forwards the cloud manager's notices and questions to popup requests, handing the caller's
 * handlers on unchanged.
 */
#include "ui/framework/UICloudDialogs.h"

#include "ui/framework/UIPopupOk.h"
#include "ui/framework/UIPopupYesNo.h"

namespace Tamri {

void UICloudDialogs::Install() {
    // The function-local static lives until program exit, so the manager's pointer stays valid
    // after this returns.
    static UICloudDialogs s_dialogs;
    CloudManager::SetDialogs(&s_dialogs);
}

void UICloudDialogs::OpenOk(const std::string& title, const std::string& message, const EventEx::On<>& onClose) {
    UIPopupOk::RequestOpen(title, message, onClose);
}

void UICloudDialogs::OpenYesNo(const std::string& title, const std::string& message, const EventEx::On<>& onYes,
                               const EventEx::On<>& onNo) {
    UIPopupYesNo::RequestOpen(title, message, onYes, onNo);
}

} // namespace Tamri
