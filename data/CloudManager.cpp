#include "data/CloudManager.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "data/AesEncryptor.h"
#include "data/CloudValue.h"
#include "data/EncryptPrefs.h"
#include "engine/Engine.h"
#include "engine/FileIO.h"
#include "engine/PlayerPrefs.h"
#include "engine/Scene.h"
#include "framework/Debug.h"
#include "framework/NetworkStatus.h"
#include "framework/StaticReset.h"
#include "platform/Files.h"
#include "platform/GamesService.h"

namespace Tamri {

namespace {
const StaticReset kResetCloudManager("CloudManager", &CloudManager::ResetStatics, StaticReset::Stage::BeforeEngine);
} // namespace

namespace {

platform::GamesService& Service() { return platform::GamesService::Instance(); }

const char* BoolText(bool b) { return b ? "True" : "False"; }

// The service's cloud folder as the store names it: its real path, relative to the data folder
// when it lies inside, so that a data folder moved with its cloud folder still names it.
std::string CloudFolderName() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path cloud = fs::weakly_canonical(Service().cloudDir(), ec);
    if (ec) return Service().cloudDir();
    const fs::path data = fs::weakly_canonical(platform::Files::DataDir(), ec);
    if (!ec && !data.empty()) {
        const fs::path inside = cloud.lexically_relative(data);
        if (!inside.empty() && *inside.begin() != "..") return inside.generic_string();
    }
    return cloud.generic_string();
}

// Whether `name` can be a cloud folder as the store names it (CloudFolderName): a path of
// printable characters, absolute or inside the data folder.
bool IsFolderName(const std::string& name) {
    if (name.empty() ||
        std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return false;
    const std::filesystem::path path(name);
    return path.is_absolute() || std::none_of(path.begin(), path.end(), [](const auto& part) { return part == ".."; });
}

} // namespace

const char* ToString(RESULT_CODE code) {
    switch (code) {
    case RESULT_CODE::SUCCESS: return "SUCCESS";
    case RESULT_CODE::ERROR_UNKNOWN: return "ERROR_UNKNOWN";
    case RESULT_CODE::ERROR_NOT_SIGNED_IN: return "ERROR_NOT_SIGNED_IN";
    case RESULT_CODE::ERROR_NETWORK_FAILED: return "ERROR_NETWORK_FAILED";
    case RESULT_CODE::ERROR_DATA_NOT_LOADED: return "ERROR_DATA_NOT_LOADED";
    }
    return "?";
}

bool CloudManager::isSignedIn() { return Service().isSignedIn(); }

// ---------------------------------------------------------------------------------------------
// Start and quit

void CloudManager::OnCreate() {
    // What the start finds damaged in the store, from the first start step on, is told in one
    // line once the values are loaded.
    EncryptPrefs::HoldDamaged();
}

void CloudManager::OnStart() { Initialize(); }

void CloudManager::OnAppQuit() {
    SaveLocal();
    EncryptPrefs::TellDamaged(); // a start that never loaded still tells what it found
}

void CloudManager::Initialize() {
    CloudValue::ReqInitialize();
    Subscribe();
    // The snapshot is sealed under a key of its own made from the settings key.
    platform::GamesService::SetSnapshotKey(AesEncryptor::DeriveKey("cloud snapshot"));

    const bool canAutoLoad = autoCloudLoad && autoSignIn && cloudSaveEnabled;
    s_bAwaitingAutoLoad = canAutoLoad;
    Debug::LogFormat("CloudManager.Initialize() - {0}", canAutoLoad ? "automatic cloud load" : "local store");
    if (canAutoLoad) {
        // The local copies go into the cloud preferences first, with their write times, so that
        // the automatic load merges the snapshot with them by each value's rule; the values count
        // as loaded only when that load (or the fall-back to the local store) completes.
        CloudValue::ReqPullLocal();
        CloudValue::AwaitMerge(true);
        // Told once a run, not again at a scene reload.
        s_bLocalLost = engine::PlayerPrefs::foundUnreadable() && !s_lostStoreSeen;
        s_lostStoreSeen = true;
        s_bLocalMissing =
            !engine::PlayerPrefs::foundFile() && !engine::PlayerPrefs::path().empty() && !s_missingStoreSeen;
        s_missingStoreSeen = true;
    }
    Service().SetStorePlayer(&CloudManager::StorePlayer);
    Service().Initialize(cloudSaveEnabled, autoSignIn, canAutoLoad);
    if (!canAutoLoad) LoadLocalFor("the cloud snapshot is not loaded at the start");
}

void CloudManager::Subscribe() {
    platform::GamesService& gs = Service();
    if (s_subscribedService == gs.serial()) return;
    s_subscribedService = gs.serial();
    s_subscriptions = {
        gs.onInitializeComplete.Add(&CloudManager::OnInitializeComplete),
        gs.onSignedInChanged.Add(&CloudManager::OnSignedInChanged),
        gs.onSignInFailed.Add(&CloudManager::OnSignInFailed),
        gs.onCloudSaveComplete.Add(&CloudManager::OnCloudSaveComplete),
        gs.onCloudLoadComplete.Add(&CloudManager::OnCloudLoadComplete),
        gs.onNewCloudValues.Add(&CloudManager::OnCloudNewCloudValues),
    };
}

void CloudManager::ResetStatics() {
    if (platform::GamesService::HasInstance() && s_subscribedService == Service().serial()) {
        platform::GamesService& gs = Service();
        gs.onInitializeComplete.Remove(s_subscriptions[0]);
        gs.onSignedInChanged.Remove(s_subscriptions[1]);
        gs.onSignInFailed.Remove(s_subscriptions[2]);
        gs.onCloudSaveComplete.Remove(s_subscriptions[3]);
        gs.onCloudLoadComplete.Remove(s_subscriptions[4]);
        gs.onNewCloudValues.Remove(s_subscriptions[5]);
    }
    s_subscriptions.clear();
    s_subscribedService = 0;
    s_bDataLoaded = false;
    s_bAwaitingAutoLoad = false;
    s_bLocalLost = false;
    s_lostStoreSeen = false;
    s_bLocalMissing = false;
    s_missingStoreSeen = false;
    callbackSignIn.DeleteAll();
    callbackSaveCloud.DeleteAll();
    callbackLoadCloud.DeleteAll();
    onUserProperty.DeleteAll();
    s_dialogs = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Operations

RESULT_CODE CloudManager::FailureCode() {
    if (NetworkStatus::IsInstantiated() && NetworkStatus::currentStatus.value() == NetworkReachability::NotReachable)
        return RESULT_CODE::ERROR_NETWORK_FAILED;
    return RESULT_CODE::ERROR_UNKNOWN;
}

void CloudManager::RunAndClear(EventEx::Type<RESULT_CODE>& queue, RESULT_CODE code) {
    // The queue is emptied before the callbacks run, so a callback that starts a new operation of
    // the same kind is kept for that operation's completion.
    const EventEx::On<RESULT_CODE> callbacks = queue.Get();
    queue.DeleteAll();
    callbacks.Invoke(code);
}

void CloudManager::SignInCloud(const EventEx::On<RESULT_CODE>& callback) {
    callbackSignIn.Add(callback);
    Service().SignIn(false, &CloudManager::OnSignedInResult);
}

void CloudManager::SaveCloud(const EventEx::On<RESULT_CODE>& callback) {
    if (!s_bDataLoaded) {
        Debug::LogWarning("SaveCloud() - failed! : isDataLoaded == false");
        callback.Invoke(RESULT_CODE::ERROR_DATA_NOT_LOADED);
        return;
    }
    if (!isSignedIn()) {
        callback.Invoke(RESULT_CODE::ERROR_NOT_SIGNED_IN);
        return;
    }
    CloudValue::ReqCommitCloud();
    Debug::Log("SaveCloud()");
    callbackSaveCloud.Add(callback);
    Service().SaveSnapshot();
    CloudValue::ReqPushLocal();
}

void CloudManager::LoadCloud(const EventEx::On<RESULT_CODE>& callback) {
    if (!isSignedIn()) {
        callback.Invoke(RESULT_CODE::ERROR_NOT_SIGNED_IN);
        return;
    }
    Debug::Log("LoadCloud()");
    callbackLoadCloud.Add(callback);
    // A restore takes every value the snapshot holds, whatever was written here since.
    CloudValue::ReqForgetWrites();
    Service().LoadSnapshot();
}

RESULT_CODE CloudManager::SaveLocal() {
    if (!s_bDataLoaded) {
        Debug::LogWarning("SaveLocal() - failed! : isDataLoaded == false");
        return RESULT_CODE::ERROR_DATA_NOT_LOADED;
    }
    Debug::Log("SaveLocal()");
    CloudValue::ReqPushLocal();
    return RESULT_CODE::SUCCESS;
}

void CloudManager::LoadLocal() { LoadLocalFor("the values were read from this device only"); }

void CloudManager::LoadLocalFor(const std::string& why) {
    Debug::Log("LoadLocal()");
    CloudValue::ReqPullLocal();
    CloudValue::AwaitMerge(false);
    CloudValue::ReqNoteDamaged(false, why);
    OnPullComplete();
}

void CloudManager::OnPullComplete() {
    Debug::Log("OnPullComplete()");
    s_bDataLoaded = true;
    onLoadComplete.Call();
    // Everything the load found damaged, and what the listeners read on it (the house rules),
    // in one line.
    EncryptPrefs::TellDamaged();
}

void CloudManager::FallBackToLocal(const char* why, bool report) {
    if (!s_bAwaitingAutoLoad) return;
    s_bAwaitingAutoLoad = false;
    Debug::LogWarningFormat("CloudManager - automatic cloud load failed ({0}); loading the local store", why);
    const bool signInFailed = std::string(why) == "sign-in failed";
    if (report)
        engine::Engine::ReportError("CloudManager",
                                    std::string("the cloud snapshot could not be loaded (") + why +
                                        "); playing on the progress kept on this device",
                                    std::string(signInFailed ? "게임 서비스에 로그인하지 못했습니다."
                                                             : "클라우드 백업을 불러오지 못했습니다.") +
                                        " 이 기기에 저장된 진행 상황으로 계속합니다.");
    LoadLocalFor(signInFailed                        ? "the games service could not be signed in to"
                 : std::string(why) == "no snapshot" ? "there is no cloud snapshot"
                                                     : "the cloud snapshot could not be loaded");
}

// ---------------------------------------------------------------------------------------------
// The service's events

void CloudManager::OnInitializeComplete() {
    Debug::Log("OnInitializeComplete()");
    SetGuestUser();
}

void CloudManager::OnSignedInChanged(bool signedIn) {
    Debug::LogFormat("OnSignedInChanged({0})", BoolText(signedIn));
    if (signedIn) CheckStoreOwner();
    SetGuestUser();
}

void CloudManager::CheckStoreOwner() {
    using Source = EncryptPrefs::DamagedEntry::Source;
    const std::string player = Service().playerId();
    if (player.empty()) return;
    const std::string cloud = CloudFolderName();
    // An entry that gives no player id (or no folder) names nobody, as one that does not decipher.
    const Stored<std::string> ownerEntry = EncryptPrefs::ReadString(kStoreOwnerKey);
    const Stored<std::string> cloudEntry = EncryptPrefs::ReadString(kStoreCloudKey);
    const bool ownerDamaged =
        ownerEntry.damaged() || (ownerEntry.hasValue() && !platform::GamesService::IsPlayerId(ownerEntry.value));
    const bool cloudDamaged = cloudEntry.damaged() || (cloudEntry.hasValue() && !IsFolderName(cloudEntry.value));
    std::string owner = ownerDamaged ? std::string() : ownerEntry.Or("");
    if (ownerDamaged || cloudDamaged) {
        // Taken as naming no player, the store would be adopted for whoever signs in: whose it is
        // is decided from what the folder says, and noted with the store as it was found.
        std::vector<EncryptPrefs::DamagedEntry> entries;
        if (ownerDamaged) {
            std::string decided;
            owner = OwnerFromFolder(player, cloudDamaged ? std::string() : cloudEntry.Or(""), decided);
            entries.push_back({kStoreOwnerKey,
                               decided + (ownerEntry.hasValue() ? " (its text names no player id)" : ""),
                               Source::Decided});
        }
        if (cloudDamaged)
            entries.push_back({kStoreCloudKey,
                               (owner.empty() || owner == player
                                    ? "was written again with this cloud folder (" + cloud + "), the signed-in player's"
                                    : std::string("goes as it was with the store of its player")) +
                                   (cloudEntry.hasValue() ? " (its text names no folder)" : ""),
                               Source::Decided});
        EncryptPrefs::NoteDamaged(std::move(entries));
        if (ownerDamaged) EncryptPrefs::SetString(kStoreOwnerKey, owner);
    }
    if (!owner.empty() && owner != player) SwitchStore(owner, player);
    if (owner != player) EncryptPrefs::SetString(kStoreOwnerKey, player);
    if (EncryptPrefs::ReadString(kStoreCloudKey).Or("") != cloud) EncryptPrefs::SetString(kStoreCloudKey, cloud);
}

std::string CloudManager::OwnerFromFolder(const std::string& player, const std::string& named, std::string& decided) {
    const std::string here = CloudFolderName();
    std::string silent; // the other cloud folder the store names, when it names no player
    if (!named.empty() && named != here) {
        // Made signed in from another cloud folder: the store is the player's of that folder.
        const std::string id = FolderPlayer(named);
        if (id == player) {
            decided = "was taken to name the signed-in player " + player + ", whom the cloud folder it names (" +
                      named + ") names too";
            return id;
        }
        if (!id.empty()) {
            decided = "was taken to name the player " + id + ", whom the cloud folder it names (" + named +
                      ") names, not the signed-in player " + player;
            return id;
        }
        silent = " (the cloud folder it names, " + named + ", names no player)";
    }
    // The player of this cloud folder: its snapshot's, else the one signed in (the profile's).
    const std::string snapshot = Service().SnapshotPlayer();
    if (!snapshot.empty() && snapshot != player) {
        decided = "was taken to name the player " + snapshot +
                  ", whom this cloud folder's snapshot names, not the signed-in player " + player + silent;
        return snapshot;
    }
    decided = "was taken to name the signed-in player " + player +
              (snapshot == player ? ", whom this cloud folder's snapshot names too"
                                  : ": nothing in the folder names another player") +
              silent;
    return player;
}

std::string CloudManager::StorePlayer() {
    const std::string here = CloudFolderName();
    const std::string cloud = EncryptPrefs::ReadString(kStoreCloudKey).Or("");
    if (cloud.empty() || cloud == here) {
        const std::string owner = EncryptPrefs::ReadString(kStoreOwnerKey).Or("");
        return platform::GamesService::IsPlayerId(owner) ? owner : std::string();
    }
    // The store is a player's of another cloud folder; this folder's player may be one whose store
    // is kept here. A few accounts per device: the search stops after a bound.
    const std::string folder = KeptStoresFolder();
    if (folder.empty()) return {};
    std::error_code ec;
    int read = 0;
    for (auto it = std::filesystem::directory_iterator(folder, ec);
         !ec && it != std::filesystem::directory_iterator() && read < 100; it.increment(ec)) {
        const std::string id = it->path().stem().string();
        if (it->path().extension() != ".json" || !platform::GamesService::IsPlayerId(id)) continue;
        ++read;
        std::string why;
        bool notAStore = false;
        const auto kept = engine::PlayerPrefs::ReadCopy(it->path().string(), &why, &notAStore);
        if (!why.empty() && !notAStore)
            engine::Engine::ReportError("CloudManager", "the store kept for the player " + id + " " + why,
                                        "보관해 둔 다른 플레이어의 저장 파일이 손상되어 따로 옮겨 두었습니다.");
        std::string decided;
        if (kept && EncryptPrefs::ReadStringFrom(*kept, kStoreCloudKey).Or("") == here &&
            KeptStoreOwner(*kept, id, decided) == id)
            return id;
    }
    return {};
}

std::string CloudManager::KeptStoresFolder() {
    const std::string store = engine::PlayerPrefs::path();
    if (store.empty()) return {};
    const std::string dir = std::filesystem::path(store).parent_path().string();
    return (dir.empty() ? std::string(".") : dir) + "/players";
}

void CloudManager::SwitchStore(const std::string& owner, const std::string& player) {
    const std::string store = engine::PlayerPrefs::path();
    // Where the store of a player who signed out of this device is kept: beside the store, by id.
    const auto keptFor = [&](const std::string& id) {
        if (store.empty() || !platform::GamesService::IsPlayerId(id)) return std::string();
        return KeptStoresFolder() + "/" + id + ".json";
    };
    // The player's part of a store, by stored name; the rest belongs to the device.
    std::set<std::string> part;
    try {
        for (const std::string& key : CloudValue::ReqLocalKeys()) part.insert(EncryptPrefs::StoredName(key));
        part.insert(EncryptPrefs::StoredName(kStoreOwnerKey));
        part.insert(EncryptPrefs::StoredName(kStoreCloudKey));
    } catch (const std::exception& e) {
        Debug::LogErrorFormat("CloudManager - the store's names cannot be enciphered : {0}", e.what());
    }

    const std::string keptAs = keptFor(owner);
    std::string error = store.empty() ? "" : "its player id is not one the service makes";
    const bool kept = !keptAs.empty() && engine::PlayerPrefs::WriteCopy(keptAs, &error);
    std::string asideError;
    const std::string movedAside =
        kept || store.empty() ? std::string() : engine::PlayerPrefs::SetAsideWhole(&asideError);
    for (const std::string& name : part) engine::PlayerPrefs::DeleteKey(name);
    // This player's own store, kept here when they last signed out of this device, comes back: a
    // file kept under their name is theirs only if it says so, or, when its entry naming its player
    // cannot be read, if nothing else in the folder names another player.
    const std::string mine = keptFor(player);
    std::string unreadable;
    bool notAStore = false;
    auto back = engine::PlayerPrefs::ReadCopy(mine, &unreadable, &notAStore);
    if (notAStore) unreadable.clear(); // another file kept under the name, left alone
    std::string notMine, decided;
    if (back) {
        const std::string whose = KeptStoreOwner(*back, player, decided);
        if (whose != player) {
            back.reset();
            notMine = KeepNotMine(mine, whose, decided, player);
        }
    }
    if (back) {
        engine::PlayerPrefs::TakeFrom(*back, {part.begin(), part.end()});
        if (!decided.empty())
            EncryptPrefs::NoteDamaged({kStoreOwnerKey, decided, EncryptPrefs::DamagedEntry::Source::Decided});
    }

    std::string fate;
    if (kept) fate = "it was kept for that player as " + keptAs;
    else if (store.empty()) fate = "it is kept in memory only, so that player's progress leaves it";
    else if (!movedAside.empty())
        fate = "it could not be kept for that player (" + error + ") and was set aside as " + movedAside;
    else if (!asideError.empty())
        fate = "it could not be kept for that player (" + error + ") nor set aside yet (" + asideError +
               "); it is set aside before it is written again";
    else
        fate = "it could not be kept for that player (" + error +
               ") nor set aside, and nothing of this run is written over it";
    engine::Engine::ReportError(
        "CloudManager",
        "the store " + (store.empty() ? std::string("in memory") : store) + " belongs to another player" +
            (platform::GamesService::IsPlayerId(owner) ? " (" + owner + ")" : std::string()) + ", not to " + player +
            "; " + fate +
            (back ? "; this player's own store kept here before (" + mine +
                        ") came back and is merged with their cloud snapshot"
             : Service().HasSnapshotFor(player)
                 ? "; this player's progress comes from their cloud snapshot"
                 : "; this player has no store kept here and no cloud snapshot, so they start as a new player") +
            (unreadable.empty() ? std::string() : "; the store kept here for this player " + unreadable) + notMine,
        !kept  ? "다른 플레이어의 저장 파일이라 따로 옮겨 두고 이 플레이어의 진행 상황을 불러왔습니다."
        : back ? "다른 플레이어의 진행 상황은 그 플레이어가 다시 로그인할 때까지 보관해 두고, 이 플레이어의 "
                 "진행 상황을 되찾았습니다."
               : "다른 플레이어의 진행 상황은 그 플레이어가 다시 로그인할 때까지 보관해 두고, 이 플레이어의 "
                 "진행 상황을 불러왔습니다.");

    // The values start again from what the store now holds of this player (their cloud
    // preferences count as unwritten, or as written when the copies were), and this player's
    // snapshot is merged into them by each value's rule (at the start the service loads it next).
    CloudValue::ReqForgetWrites();
    // Damage met in the player's part of the store as it was is not this player's: it went, as it
    // was, with the store kept for its player (told when they come back). What this player's
    // values find is told once their snapshot is merged.
    EncryptPrefs::ForgetDamaged(CloudValue::ReqLocalKeys());
    EncryptPrefs::HoldDamaged();
    CloudValue::ReqPullLocal();
    CloudValue::AwaitMerge(true);
    CloudValue::ReqCommitCloud();
    if (!s_bAwaitingAutoLoad) {
        s_bAwaitingAutoLoad = true;
        Service().LoadSnapshot();
    }
}

std::string CloudManager::KeptStoreOwner(const engine::PlayerPrefs::Copy& kept, const std::string& id,
                                         std::string& decided) {
    decided.clear();
    const Stored<std::string> whose = EncryptPrefs::ReadStringFrom(kept, kStoreOwnerKey);
    if (whose.hasValue() && platform::GamesService::IsPlayerId(whose.value)) return whose.value;
    if (whose.missing()) return {}; // a store that names no player is no one's to take back
    // Its entry names nobody: whose it is, is what the rest of the folder says.
    const std::string why = whose.hasValue() ? " (its text names no player id)" : "";
    const Stored<std::string> cloud = EncryptPrefs::ReadStringFrom(kept, kStoreCloudKey);
    if (cloud.hasValue() && IsFolderName(cloud.value) && cloud.value != CloudFolderName()) {
        const std::string named = FolderPlayer(cloud.value);
        if (!named.empty()) {
            decided = "was taken to name the player " + named + ", whom the cloud folder it names (" + cloud.value +
                      ") names" + why;
            return named;
        }
    }
    decided = "was taken to name the player " + id + ", whom the name of the store kept for them (" + kept.path() +
              ") names: nothing in it names another player" + why;
    return id;
}

std::string CloudManager::FolderPlayer(const std::string& named) {
    std::filesystem::path folder(named);
    if (folder.is_relative()) folder = std::filesystem::path(platform::Files::DataDir()) / folder;
    return platform::GamesService::FolderPlayer(folder.string());
}

std::string CloudManager::KeepNotMine(const std::string& file, const std::string& named, const std::string& decided,
                                      const std::string& player) {
    const bool other = platform::GamesService::IsPlayerId(named) && named != player;
    std::string fate;
    if (other) {
        // Another player's store: kept for them under their name, never over a file kept there.
        const std::string theirs = KeptStoresFolder() + "/" + named + ".json";
        std::string error;
        if (!engine::FileIO::Exists(theirs) && engine::FileIO::Rename(file, theirs, &error))
            fate = "was kept for that player as " + theirs;
    }
    if (fate.empty()) {
        const std::string moved = engine::FileIO::SetAside(file);
        fate = moved.empty() ? "could not be set aside, and is left as it is" : "was set aside as " + moved;
    }
    return "; the store kept here as " + file + " is not this player's (" +
           (!decided.empty() ? "its player entry cannot be read, and it " + decided
            : other          ? "it names the player " + named
                             : std::string("it names no player")) +
           ") and " + fate;
}

void CloudManager::SetGuestUser() { onUserProperty.Call("GUEST_USER", isSignedIn() ? "false" : "true"); }

void CloudManager::OnSignInFailed() {
    Debug::Log("OnSignInFailed()");
    FallBackToLocal("sign-in failed", true);
}

void CloudManager::OnSignedInResult(bool signedIn) {
    Debug::LogFormat("OnSignedInResult({0})", BoolText(signedIn));
    RunAndClear(callbackSignIn, signedIn ? RESULT_CODE::SUCCESS : FailureCode());
}

void CloudManager::OnCloudSaveComplete(bool success) {
    Debug::LogFormat("OnCloudSaveComplete({0})", BoolText(success));
    RunAndClear(callbackSaveCloud, success ? RESULT_CODE::SUCCESS : FailureCode());
}

void CloudManager::OnCloudLoadComplete(bool success) {
    Debug::LogFormat("OnCloudOnceLoadComplete({0})", BoolText(success));
    RESULT_CODE code;
    if (success) {
        const bool atStart = s_bAwaitingAutoLoad;
        s_bAwaitingAutoLoad = false;
        CloudValue::ReqPullCloud();
        CloudValue::AwaitMerge(false);
        CloudValue::ReqNoteDamaged(true, "the cloud snapshot holds none");
        CloudValue::MarkReconciled();
        CloudValue::ReqPushLocal();
        if (atStart && s_bLocalLost)
            engine::Engine::ReportError(
                "CloudManager", "the local store could not be read; the progress was restored from the cloud snapshot",
                "이 기기의 저장 파일을 읽을 수 없어 클라우드 백업으로 되살렸습니다.");
        else if (atStart && s_bLocalMissing)
            engine::Engine::ReportError(
                "CloudManager",
                "there is no local store on this device (a new device, or the store was removed); the progress "
                "was restored from the cloud snapshot",
                "이 기기에 저장 파일이 없어 클라우드 백업으로 진행 상황을 되살렸습니다.");
        s_bLocalLost = false;
        s_bLocalMissing = false;
        OnPullComplete();
        code = RESULT_CODE::SUCCESS;
    } else {
        code = FailureCode();
        // Signed in with no snapshot to merge: the local copies are all there is, so they are
        // reconciled (a later save starts the snapshot with them).
        // (A snapshot that was refused has been reported as such by the service.)
        const bool none = Service().isSignedIn() && Service().lastLoadFoundNone();
        if (none) CloudValue::MarkReconciled();
        FallBackToLocal(none ? "no snapshot" : "load failed", !none);
    }
    RunAndClear(callbackLoadCloud, code);
}

void CloudManager::OnCloudNewCloudValues(const std::vector<std::string>& keys) {
    if (keys.empty()) return;
    std::string list;
    for (const auto& k : keys) list += (list.empty() ? "" : ", ") + k;
    Debug::LogFormat("OnCloudNewCloudValues({0})", list);
}

// ---------------------------------------------------------------------------------------------
// Dialogs

void CloudManager::OpenOk(const std::string& title, const std::string& message, const EventEx::On<>& onClose) {
    if (s_dialogs) s_dialogs->OpenOk(title, message, onClose);
}

void CloudManager::OpenYesNo(const std::string& title, const std::string& message, const EventEx::On<>& onYes) {
    if (s_dialogs) s_dialogs->OpenYesNo(title, message, onYes, {});
}

void CloudManager::AskSaveCloud() {
    OpenYesNo(CLOUD_BACKUP_TITLE, CLOUD_BACKUP_MESSAGE, EventEx::Bind<&CloudManager::SaveCloudOnce>());
}

void CloudManager::AskLoadCloud() {
    OpenYesNo(CLOUD_LOAD_TITLE, CLOUD_LOAD_MESSAGE, EventEx::Bind<&CloudManager::LoadCloudOnce>());
}

void CloudManager::SaveCloudOnce() {
    if (isSignedIn()) {
        SaveCloud(EventEx::Bind<&CloudManager::OnSaveResultPopup>());
        return;
    }
    OpenYesNo(CLOUD_NOT_SIGNED_IN_TITLE, CLOUD_NOT_SIGNED_IN_MESSAGE,
              EventEx::Bind<&CloudManager::SignedInCloudOnce>());
}

void CloudManager::LoadCloudOnce() {
    if (isSignedIn()) {
        LoadCloud(EventEx::Bind<&CloudManager::OnLoadResultPopup>());
        return;
    }
    OpenYesNo(CLOUD_NOT_SIGNED_IN_TITLE, CLOUD_NOT_SIGNED_IN_MESSAGE,
              EventEx::Bind<&CloudManager::SignedInCloudOnce>());
}

void CloudManager::SignedInCloudOnce() { SignInCloud(EventEx::Bind<&CloudManager::OnSignInResultPopup>()); }

void CloudManager::OnSignInResultPopup(RESULT_CODE code) {
    const std::string& message = code == RESULT_CODE::SUCCESS                ? CLOUD_SUCCESS_SIGNED_IN_MESSAGE
                                 : code == RESULT_CODE::ERROR_NETWORK_FAILED ? CHECK_NETWORK_CONNECTION_MESSAGE
                                                                             : CLOUD_FAILED_SIGNED_IN_MESSAGE;
    OpenOk(CLOUD_SIGNED_IN_RESULT_TITLE, message);
}

void CloudManager::OnSaveResultPopup(RESULT_CODE code) {
    if (code == RESULT_CODE::SUCCESS) OpenOk(CLOUD_BACKUP_SUCCESS_TITLE, CLOUD_BACKUP_SUCCESS_MESSAGE);
    else OpenOk(CLOUD_BACKUP_FAILED_TITLE, CHECK_NETWORK_CONNECTION_MESSAGE);
}

void CloudManager::OnLoadResultPopup(RESULT_CODE code) {
    if (code != RESULT_CODE::SUCCESS) {
        OpenOk(CLOUD_LOAD_FAILED_TITLE, CHECK_NETWORK_CONNECTION_MESSAGE);
        return;
    }
    OpenOk(CLOUD_LOAD_SUCCESS_TITLE, CLOUD_LOAD_SUCCESS_MESSAGE, EventEx::Bind<&CloudManager::OnRestoreNoticeClosed>());
}

void CloudManager::OnRestoreNoticeClosed() {
    OpenOk(RESTART_GAME_TITLE, RESTART_GAME_MESSAGE, EventEx::Bind<&CloudManager::QuitApplication>());
}

// ---------------------------------------------------------------------------------------------
// Scene

void CloudManager::ReloadScene() {
    s_bDataLoaded = false;
    engine::SceneManager::ReloadActiveScene();
}

void CloudManager::QuitApplication() { engine::Engine::Quit(); }

} // namespace Tamri
