#pragma once
// The cloud manager: connects the cloud values with the games service. It initialises the service
// when the scene starts, signs in on request, moves every cloud value between the local store, the
// service's cloud preferences and the cloud snapshot, and announces when the values are loaded.
// Every asynchronous operation answers its callers with a RESULT_CODE. It offers ready-made backup
// and restore dialogs (AskSaveCloud, AskLoadCloud, ...) on the framework's OK and Yes/No popups,
// which it reaches through ICloudDialogs (filled by the UI layer, UICloudDialogs), and it keeps the
// analytics' user property "GUEST_USER" on the sign-in state through onUserProperty (heard by the
// service layer, FirebaseManager).
//
// The interface is static; the component (one in the scene) holds the three start flags and
// receives the start and quit callbacks.
//
// Start (the component's start step):
//   - the cloud values get their cloud preferences (once per run);
//   - the service's events are subscribed, once per service (a scene reload does not subscribe a
//     second time);
//   - the service is initialised with (cloudSaveEnabled, autoSignIn, automatic load);
//   - the values are loaded: with automatic cloud load (and sign-in and cloud save) the local
//     copies are first read into the cloud preferences with their write times, then the snapshot
//     loaded automatically is merged with them by each value's rule (highest, lowest, latest);
//     a local copy never reconciled with the snapshot (made while signed out) counts as older
//     than every snapshot entry, so it never overwrites it. When the automatic sign-in or load
//     fails the values come from the local store. Without automatic load they come from the
//     local store at once. Either load raises onLoadComplete, which opens play.
//   An explicit LoadCloud (a restore) always replaces the local values with the snapshot's.
//   A local copy that cannot be read (see CloudValue) takes the snapshot's value at that load, or
//   keeps its default when there is none or none loads. Everything the start finds damaged in the
//   store, from its first step (the component's creation) on, waits for the load: once it is over
//   (or the values come from the local store) and the listeners of onLoadComplete have read what
//   they read then, one line names the store, each such entry and where its value came from, and
//   the store as it was found is set aside (EncryptPrefs::TellDamaged).
//
// The local store names the player it belongs to (the service's player id, kStoreOwnerKey) and the
// cloud folder that player signs in from (kStoreCloudKey); a profile that cannot be read is made
// again for that player when it is this folder (GamesService::SetStorePlayer). At every sign-in a
// store that names no player (a first run, a store made signed out or before stores named their
// player) is adopted for the signed-in player. An owner entry that cannot be read, or whose text is
// no player id, names no one either, but the store is not adopted on that: its player is the one
// the folder names (the player of the other cloud folder the store names, by that folder's profile
// or snapshot; else this folder's snapshot's player; else the signed-in player), told in one line
// with the store as it was found set aside. A store that names another player (an account switch, a
// store copied from another profile) is kept for that player: written whole to players/<id>.json
// beside the store, and its player's part (the cloud values' copies, their write times, the
// reconciled flag and the names above) leaves the store, while the rest (sound, language, rule
// options, frame rate, ...) stays with the device. The signed-in player's own copy kept there
// before comes back in its place when it names them, with one line (one whose entry naming its
// player cannot be read is decided as the store's own is: the player of the other cloud folder it
// names, else the one its file's name names; one that names another player is kept for them under
// their name, never over a file kept for them, or else set aside; a file there that is no store is
// left as it is); its entries come back as they stand, a damaged one damaged, and their snapshot
// is merged with it by each value's
// rule: another player's progress never shows here nor reaches this player's snapshot, and nobody's
// is lost. A snapshot of another player in the cloud folder is kept for them by the service
// (GamesService, players/<id>.snapshot.json) and comes back when they sign in there.
// Signed out nothing is checked.
//
// Quit: the loaded values are written to the local store (nothing before any load).
// Main thread only; the service delivers its events on the main thread.
#include <string>
#include <vector>

#include "data/EncryptPrefs.h"
#include "engine/Component.h"
#include "framework/EventEx.h"

namespace Tamri {

// The outcome of a cloud operation.
enum class RESULT_CODE : int {
    SUCCESS = 0,
    ERROR_UNKNOWN = 1,
    ERROR_NOT_SIGNED_IN = 2,
    ERROR_NETWORK_FAILED = 3,
    ERROR_DATA_NOT_LOADED = 4,
};

const char* ToString(RESULT_CODE code);

// The framework's OK and Yes/No popups as the cloud dialogs open them; the UI layer fills it. With
// none set a dialog opens nothing and its flow ends there, as with a popup nobody listens to.
class ICloudDialogs {
public:
    virtual void OpenOk(const std::string& title, const std::string& message, const EventEx::On<>& onClose) = 0;
    virtual void OpenYesNo(const std::string& title, const std::string& message, const EventEx::On<>& onYes,
                           const EventEx::On<>& onNo) = 0;

protected:
    ~ICloudDialogs() = default;
};

class CloudManager : public engine::Component {
public:
    CloudManager() = default;

    // Scene values; each true unless the scene sets otherwise.
    bool cloudSaveEnabled = true;
    bool autoSignIn = true;
    bool autoCloudLoad = true;

    // Raised each time the values have been loaded (after isDataLoaded became true).
    static inline EventEx::Type<> onLoadComplete;
    // The callbacks of the pending operation of each kind; a callback is queued once.
    static inline EventEx::Type<RESULT_CODE> callbackSignIn;
    static inline EventEx::Type<RESULT_CODE> callbackSaveCloud;
    static inline EventEx::Type<RESULT_CODE> callbackLoadCloud;

    // Texts of the cloud dialogs (English, fixed).
    static inline const std::string CLOUD_NAME = "'Google Play Game Service'";
    static inline const std::string APP_QUIT_TITLE = "Quit";
    static inline const std::string APP_QUIT_MESSAGE = "Are you really want to quit?";
    static inline const std::string CLIENT_UPDATE_NEEDED_TITLE = "Update";
    static inline const std::string CLIENT_UPDATE_NEEDED_MESSAGE = "Go to update";
    static inline const std::string CLOUD_SIGNED_IN_RESULT_TITLE = CLOUD_NAME;
    static inline const std::string CLOUD_NOT_SIGNED_IN_TITLE = "You need to sign-in to the " + CLOUD_NAME;
    static inline const std::string CLOUD_NOT_SIGNED_IN_MESSAGE =
        "Would you like to sign in to the " + CLOUD_NAME + "?";
    static inline const std::string CLOUD_SUCCESS_SIGNED_IN_MESSAGE = "Sign-in succeeded";
    static inline const std::string CLOUD_FAILED_SIGNED_IN_MESSAGE = "Sign-in failed with " + CLOUD_NAME;
    static inline const std::string CLOUD_BACKUP_SUCCESS_TITLE = "Backup";
    static inline const std::string CLOUD_BACKUP_SUCCESS_MESSAGE = "Your data has been backed up to the " + CLOUD_NAME;
    static inline const std::string CLOUD_LOAD_SUCCESS_TITLE = "Restore";
    static inline const std::string CLOUD_LOAD_SUCCESS_MESSAGE = "Restored with data from the " + CLOUD_NAME;
    static inline const std::string CLOUD_BACKUP_TITLE = "Backup";
    static inline const std::string CLOUD_BACKUP_MESSAGE = "Are you sure you want to back up your data to the cloud?";
    static inline const std::string CLOUD_LOAD_TITLE = "Restore";
    static inline const std::string CLOUD_LOAD_MESSAGE = "Do you want to recover data from the cloud?";
    static inline const std::string CLOUD_BACKUP_FAILED_TITLE = "Backup failed";
    static inline const std::string CLOUD_LOAD_FAILED_TITLE = "Restore failed";
    static inline const std::string RESTART_GAME_TITLE = "Exit the game";
    static inline const std::string RESTART_GAME_MESSAGE = "Relaunch the app.";
    static inline const std::string CHECK_NETWORK_CONNECTION_MESSAGE = "Please check your internet connection.";

    // The local store's keys of the player it belongs to and of the cloud folder that player signs
    // in from (its path, relative to the data folder when it lies inside).
    static constexpr const char* kStoreOwnerKey = "STORE_PLAYER_ID";
    static constexpr const char* kStoreCloudKey = "STORE_PLAYER_CLOUD";

    // True once a load has completed.
    static bool isDataLoaded() noexcept { return s_bDataLoaded; }
    // Whether the player is signed in to the games service.
    static bool isSignedIn();

    // Signs in (without an automatic cloud load); the callback gets SUCCESS or the failure code.
    static void SignInCloud(const EventEx::On<RESULT_CODE>& callback);
    // Not loaded: ERROR_DATA_NOT_LOADED at once. Signed out: ERROR_NOT_SIGNED_IN at once.
    // Otherwise commits every loaded value, saves the snapshot and writes every loaded value to the
    // local store; the callback (may be none) gets the save's outcome.
    static void SaveCloud(const EventEx::On<RESULT_CODE>& callback = {});
    // Signed out: ERROR_NOT_SIGNED_IN at once. Otherwise loads the snapshot; on success every
    // value is pulled from it and written locally, onLoadComplete is raised, then the callback.
    static void LoadCloud(const EventEx::On<RESULT_CODE>& callback = {});
    // Writes every loaded value to the local store; ERROR_DATA_NOT_LOADED before any load.
    static RESULT_CODE SaveLocal();
    // Reads every value from the local store, then the load completes.
    static void LoadLocal();

    // The dialog flows: a backup (restore) question whose yes backs up (restores) at once when
    // signed in and otherwise asks to sign in first; each outcome shows in an OK popup, and a
    // restore ends with the restart notice, whose close quits. After a sign-in through the question
    // the backup or restore is not repeated: the player asks again.
    static void AskSaveCloud();
    static void AskLoadCloud();
    static void SaveCloudOnce();
    static void LoadCloudOnce();
    static void SignedInCloudOnce();
    // Where the dialogs open (none: nowhere).
    static void SetDialogs(ICloudDialogs* dialogs) noexcept { s_dialogs = dialogs; }
    static ICloudDialogs* dialogs() noexcept { return s_dialogs; }
    // An analytics user property (name, value) to set: "GUEST_USER", "true" or "false", when the
    // service has started and whenever the sign-in state changes.
    static inline EventEx::Type<std::string, std::string> onUserProperty;

    // Clears isDataLoaded and loads the active scene again.
    static void ReloadScene();
    static void QuitApplication();

    // Tamri::ResetAll: forgets the loaded flag, the queued callbacks, the subscriptions, the pending
    // automatic load, the dialogs and onUserProperty's listeners (onLoadComplete's listeners are
    // their owners' business).
    static void ResetStatics();

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnAppQuit() override;

private:
    void Initialize();
    static void Subscribe();
    static RESULT_CODE FailureCode();
    static void OnPullComplete();
    static void RunAndClear(EventEx::Type<RESULT_CODE>& queue, RESULT_CODE code);
    static void FallBackToLocal(const char* why, bool report);
    // LoadLocal, with why no snapshot gives the values (for the line on copies that cannot be read).
    static void LoadLocalFor(const std::string& why);

    // The service's events.
    static void OnInitializeComplete();
    static void OnSignedInChanged(bool signedIn);
    static void OnSignInFailed();
    static void OnSignedInResult(bool signedIn);
    static void OnCloudSaveComplete(bool success);
    static void OnCloudLoadComplete(bool success);
    static void OnCloudNewCloudValues(const std::vector<std::string>& keys);
    static void SetGuestUser();
    static void CheckStoreOwner();
    // Whose the store is when its owner entry cannot be read, from what the folder says: the player
    // of the other cloud folder it names (`named`), else this folder's snapshot's player, else the
    // signed-in player. `decided` tells what was decided, for the line.
    static std::string OwnerFromFolder(const std::string& player, const std::string& named, std::string& decided);
    // The player the store names when it is one of the service's cloud folder (or the store names
    // no folder), else the player of this folder whose store is kept here; empty otherwise.
    static std::string StorePlayer();
    // The folder of the stores kept for the players who signed out of this device (empty while the
    // store lives in memory only).
    static std::string KeptStoresFolder();
    // Keeps the store of `owner` for them and brings back the one kept for `player`.
    static void SwitchStore(const std::string& owner, const std::string& player);
    // Whose the store kept as `kept` under the name of the player `id` is: the player its entry
    // names; when that entry cannot be read (or names no player id), the player of the other cloud
    // folder it names, by that folder's profile or snapshot, else `id`, whom its file's name names
    // (`decided` then tells what was decided, for the line); none when it names no player.
    static std::string KeptStoreOwner(const engine::PlayerPrefs::Copy& kept, const std::string& id,
                                      std::string& decided);
    // The player a cloud folder as the store names it (CloudFolderName) names; empty when none.
    static std::string FolderPlayer(const std::string& named);
    // A store kept as `file` for `player` that is another's (`named`, as KeptStoreOwner decided it,
    // `decided` telling how when it did): kept for the player it names when no file is kept for
    // them yet, else set aside. What became of it, for the line.
    static std::string KeepNotMine(const std::string& file, const std::string& named, const std::string& decided,
                                   const std::string& player);

    // The steps of the dialog flows.
    static void OnSignInResultPopup(RESULT_CODE code);
    static void OnSaveResultPopup(RESULT_CODE code);
    static void OnLoadResultPopup(RESULT_CODE code);
    static void OnRestoreNoticeClosed();
    static void OpenOk(const std::string& title, const std::string& message, const EventEx::On<>& onClose = {});
    static void OpenYesNo(const std::string& title, const std::string& message, const EventEx::On<>& onYes);

    static inline bool s_bDataLoaded = false;
    // A start without local values asked the service for an automatic sign-in and load.
    static inline bool s_bAwaitingAutoLoad = false;
    // The local store could not be read as a store at this start (told once a run).
    static inline bool s_bLocalLost = false;
    static inline bool s_lostStoreSeen = false;
    // No local store was found at this start (told once a run when a snapshot fills it).
    static inline bool s_bLocalMissing = false;
    static inline bool s_missingStoreSeen = false;
    static inline int s_subscribedService = 0;
    static inline std::vector<int> s_subscriptions;
    static inline ICloudDialogs* s_dialogs = nullptr;
};

} // namespace Tamri
