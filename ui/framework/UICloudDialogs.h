#pragma once
// The cloud manager's ready-made backup and restore dialogs on the framework's OK and Yes/No
// popups: ask, sign in when needed, run the operation and show its outcome. A restore ends with
// the restart notice, whose close quits the application. Without popups every question ends at
// once unanswered (nothing is saved or loaded).
//
//     Tamri::UICloudDialogs::AskSaveCloud();   // "Backup" yes/no, then the backup and its notice
namespace Tamri {

enum class RESULT_CODE : int;

class UICloudDialogs {
public:
    UICloudDialogs() = delete;

    static void AskSaveCloud();
    static void AskLoadCloud();
    // Backs up (or restores) at once when signed in; otherwise asks to sign in first.
    static void SaveCloudOnce();
    static void LoadCloudOnce();
    static void SignedInCloudOnce();

private:
    static void OnSignInResultPopup(RESULT_CODE code);
    static void OnSaveResultPopup(RESULT_CODE code);
    static void OnLoadResultPopup(RESULT_CODE code);
    static void OnRestoreNoticeClosed();
};

} // namespace Tamri
