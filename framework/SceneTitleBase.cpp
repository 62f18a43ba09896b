/*
 * Runs the title screen's start-up as one chain of nested routines, with m_initProgress as the
 * shared state. A step reports failure by setting an error value and returning; CoGameInitialize
 * reads that value afterwards and stops there. The player's answers arrive from outside through
 * the static entry points, which find the live scene in s_titleScene; StartPredownload changes the
 * same state and so releases a waiting routine.
 */
#include "framework/SceneTitleBase.h"

#include "data/AssetManager.h"
#include "data/BundleManager.h"
#include "framework/Debug.h"
#include "framework/EngineManager.h"
#include "framework/NetworkStatus.h"

namespace Tamri {

namespace {

bool OnLocalNetwork() {
    return NetworkStatus::currentStatus.value() == NetworkReachability::ReachableViaLocalAreaNetwork;
}

void BundlePredownload() {
    if (BundleManager* b = BundleManager::Instance()) b->StartPredownload();
}

void BundleDownloadAll() {
    if (BundleManager* b = BundleManager::Instance()) b->DownloadAllBundles();
}

} // namespace

void SceneTitleBase::initProgress(GAME_INIT_PROGRESS value) {
    if (m_initProgress == value) return;
    // Stored before the event fires, so a listener that reads initProgress() sees the new step.
    m_initProgress = value;
    if (onInitProgress) onInitProgress.Invoke(value);
}

void SceneTitleBase::StartPredownload() {
    SceneTitleBase* scene = s_titleScene.get();
    if (!scene) {
        Debug::LogError("SceneTitleBase.StartPredownload() - SceneTitleBase is not instantiated");
        return;
    }
    // Leaving ASK_DOWNLOAD is what ends the last wait in CoUpdateBundle, so the state changes even
    // when there is no bundle manager to start.
    scene->initProgress(GAME_INIT_PROGRESS::UPDATE_BUNDLE);
    BundlePredownload();
}

void SceneTitleBase::OnPlatformLogin(const std::string& platformID) {
    SceneTitleBase* scene = s_titleScene.get();
    if (!scene) {
        Debug::LogErrorFormat("SceneTitleBase.OnPlatformLogin({0}) - SceneTitleBase is not instantiated", platformID);
        return;
    }
    scene->initProgress(GAME_INIT_PROGRESS::RPY_PLATFORM_LOGIN);
    scene->PlatformLogin(platformID);
}

void SceneTitleBase::OnPlatformFailed(int reqCode, int errCode) {
    SceneTitleBase* scene = s_titleScene.get();
    if (!scene) {
        Debug::LogErrorFormat("SceneTitleBase.OnPlatformFailed({0}, {1}) - SceneTitleBase is not instantiated", reqCode,
                              errCode);
        return;
    }
    scene->PlatformFailed(reqCode, errCode);
}

void SceneTitleBase::StartInitialize() {
    // A running sequence is stopped first, so calling this again after an error restarts from NONE
    // without two sequences sharing the state.
    StopAllRoutines();
    StartRoutine(CoGameInitialize());
}

void SceneTitleBase::OnCreate() {
    if (s_titleScene) {
        Debug::LogError("SceneTitleBase.Awake() - another SceneTitleBase already exists");
        return;
    }
    s_titleScene = this;
}

void SceneTitleBase::OnDestroyed() {
    if (s_titleScene.get() == this) s_titleScene = nullptr;
}

void SceneTitleBase::OnStart() {
    EngineDevice::SetSleepTimeout(EngineDevice::SLEEP_NEVER);
    m_bLogoFinished = isWaitingLogo;
    BundleManager::ClearManager();
    AssetManager::ClearManager();
    StartInitialize();
}

engine::Routine SceneTitleBase::CoGameInitialize() {
    using P = GAME_INIT_PROGRESS;
    initProgress(P::NONE);
    co_yield StartRoutine(CoCheckBuild());
    // The error state stays as the last announced step, for the title screen to show.
    if (m_initProgress == P::CHECK_BUILD_ERROR) co_return;

    initProgress(P::UPDATE_BUNDLE);
    co_yield StartRoutine(CoUpdateBundle());
    if (m_initProgress == P::UPDATE_BUNDLE_ERROR || m_initProgress == P::ASSET_INFO_ERROR) co_return;

    initProgress(P::LOAD_TABLE);
    co_yield StartRoutine(CoLoadTable());
    if (m_initProgress == P::LOAD_TABLE_ERROR) co_return;

    while (!m_bLogoFinished) co_yield nullptr;
    initProgress(P::REQ_PLATFORM_LOGIN);
    co_yield StartRoutine(CoPlatformLogin());
    if (m_initProgress == P::PLATFORM_ERROR || m_initProgress == P::SERVER_INSPECTION_ERROR) co_return;

    // No yield lies between these two: listeners get both steps in turn, while code that polls the
    // state would miss the first.
    initProgress(P::FINISHED);
    initProgress(P::START_LOGIN_PROGRESS);
    co_yield StartRoutine(CoLoginProgress());
}

engine::Routine SceneTitleBase::CoUpdateBundle() {
    using P = GAME_INIT_PROGRESS;
    BundleManager::InitManager(doNotAskDownload);
    // Ends as soon as either the manager is initialised or a predownload can start; an error ends
    // the whole step.
    while (!BundleManager::isInitialized() && !BundleManager::isReadyPredownload()) {
        if (BundleManager::isError()) {
            initProgress(P::UPDATE_BUNDLE_ERROR);
            co_return;
        }
        co_yield nullptr;
    }

    bool asked = false;
    if (!BundleManager::isInitialized()) {
        if (OnLocalNetwork()) {
            StartPredownload();
        } else {
            while (!m_bLogoFinished) co_yield nullptr;
            // Remembers that the player has been asked here, so that the size check below does not
            // ask again.
            asked = true;
            initProgress(P::ASK_DOWNLOAD);
        }
        // This wait watches the manager, not the state: consent leads to StartPredownload(), and
        // the loop ends once initialisation completes.
        while (!BundleManager::isInitialized()) {
            if (BundleManager::isError()) {
                initProgress(P::UPDATE_BUNDLE_ERROR);
                co_return;
            }
            co_yield nullptr;
        }
    }

    AssetManager::InitManager();
    while (!AssetManager::isInitialized()) {
        if (AssetManager::isError()) {
            initProgress(P::ASSET_INFO_ERROR);
            co_return;
        }
        co_yield nullptr;
    }

    BundleManager* bundles = BundleManager::Instance();
    // Without a manager the size counts as 0, which takes the branch that asks nothing.
    const int64_t toDownload = bundles ? bundles->totalDownloadSize() : 0;
    if (asked || toDownload < 1) {
        BundleDownloadAll();
        co_return;
    }
    if (OnLocalNetwork()) {
        StartPredownload();
        BundleDownloadAll();
        co_return;
    }
    while (!m_bLogoFinished) co_yield nullptr;
    initProgress(P::ASK_DOWNLOAD);
    while (m_initProgress == P::ASK_DOWNLOAD) co_yield nullptr;
    // Reached only after the state has left ASK_DOWNLOAD.
    BundleDownloadAll();
}

} // namespace Tamri
