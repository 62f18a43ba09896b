#pragma once
// The cloud manager's dialogs on the framework's popups: its OK notices open UIPopupOk and its
// questions UIPopupYesNo, through the static requests (a request nobody hears opens nothing and
// the flow ends there). The flows themselves are the cloud manager's (CloudManager::AskSaveCloud,
// ...); the screens install these dialogs where they make the popups.
//
//     Tamri::UICloudDialogs::Install();
//     Tamri::CloudManager::AskSaveCloud();   // "Backup" yes/no, then the backup and its notice
#include <string>

#include "data/CloudManager.h"

namespace Tamri {

class UICloudDialogs final : public ICloudDialogs {
public:
    // Makes these the cloud manager's dialogs.
    static void Install();

    void OpenOk(const std::string& title, const std::string& message, const EventEx::On<>& onClose) override;
    void OpenYesNo(const std::string& title, const std::string& message, const EventEx::On<>& onYes,
                   const EventEx::On<>& onNo) override;
};

} // namespace Tamri
