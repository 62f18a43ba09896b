#include "framework/LoadingScene.h"

#include <algorithm>

#include "data/AssetManager.h"
#include "data/ObjectPoolManager.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/res/Resources.h"
#include "framework/Debug.h"
#include "framework/EngineManager.h"
#include "framework/MemoryScope.h"
#include "framework/StaticReset.h"

namespace Tamri {

namespace {
const StaticReset kResetLoadingScene("LoadingScene", &LoadingScene::ResetStatics, StaticReset::Stage::Framework);
} // namespace

namespace {
// A preload asks for a name without knowing what it holds: the request takes any kind of asset.
// The type is never made; the request only needs its kind and a target for its cast.
class AnyAsset : public engine::Asset {
public:
    static constexpr engine::AssetKind Kind = engine::AssetKind::Any;
};
} // namespace

void LoadingScene::AddPrecacheList(const std::string& szName, int iCount) {
    if (szName.empty() || iCount < 1) return;
    for (PrecacheInfo& info : s_lstPrecacheObjects) {
        if (info.Name() == szName) {
            info.IncreaseCount(iCount);
            return;
        }
    }
    s_lstPrecacheObjects.emplace_back(szName, iCount);
}

void LoadingScene::ResetPrecacheCount() {
    for (PrecacheInfo& info : s_lstPrecacheObjects) info.ResetCount();
}

void LoadingScene::AddPreloadList(const std::string& szName) {
    if (szName.empty()) return;
    if (std::find(s_lstPreloadAssets.begin(), s_lstPreloadAssets.end(), szName) != s_lstPreloadAssets.end()) return;
    s_lstPreloadAssets.push_back(szName);
}

void LoadingScene::ClearAllList() {
    s_lstPrecacheObjects.clear();
    s_lstPreloadAssets.clear();
    maxPrecachingCount = 0;
    maxPreloadingCount = 0;
    currentPrecachingCount = 0;
    currentPreloadingCount = 0;
}

float LoadingScene::currentLoadingRate() {
    const int total = maxTotalCount();
    if (total <= 0) return 1.f;
    return static_cast<float>(currentTotalCount()) / static_cast<float>(total);
}

void LoadingScene::RequestSceneAsync(std::shared_ptr<Option> option, const std::string& loadingSceneName,
                                     const std::string& loadingBundleName) {
    if (!option) return;
    s_loadingOption = option;
    EngineManager::RequestSceneAsync(loadingSceneName, engine::LoadMode::Single, loadingBundleName, nullptr,
                                     option->m_onFailed);
}

void LoadingScene::RequestSceneAsync(const std::string& sceneName, const std::string& bundleName, bool autoDestroy,
                                     EventEx::On<> onLoaded, EventEx::On<> onFailed) {
    auto option =
        std::make_shared<Option>(sceneName, bundleName, autoDestroy, std::move(onLoaded), std::move(onFailed));
    RequestSceneAsync(std::move(option), LOADING_SCENE_NAME, LOADING_SCENE_BUNDLE_NAME);
}

void LoadingScene::ExitLoadingScene() {
    if (LoadingScene* live = s_loadingScene.get()) engine::Destroy(&live->gameObject());
    s_loadingScene = nullptr;
}

void LoadingScene::ResetStatics() {
    s_loadingOption.reset();
    s_loadingScene = nullptr;
    s_isPreLoadingCompleted = false;
    ClearAllList();
}

void LoadingScene::OnCreate() {
    ExitLoadingScene();
    s_loadingScene = this;
}

void LoadingScene::OnDestroyed() {
    if (s_loadingScene.get() == this) s_loadingScene = nullptr;
}

void LoadingScene::OnStart() {
    s_isPreLoadingCompleted = false;
    maxPrecachingCount = static_cast<int>(s_lstPrecacheObjects.size());
    maxPreloadingCount = static_cast<int>(s_lstPreloadAssets.size());
    currentPrecachingCount = 0;
    currentPreloadingCount = 0;

    std::shared_ptr<Option> option = s_loadingOption;
    if (!option) return;
    if (!option->m_bAutoDestroy) gameObject().KeepAcrossSceneLoads();
    StartRoutine(
        CoLoadingProcess(option->m_szSceneName, option->m_szSceneBundle, option->m_onLoaded, option->m_onFailed));
}

engine::Routine LoadingScene::CoLoadingProcess(std::string sceneName, std::string sceneBundle, EventEx::On<> onLoaded,
                                               EventEx::On<> onFailed) {
    ObjectPoolManager::PushAllInstaces();
    MemoryScope::BeginNextScope(sceneName);
    co_yield CoPreLoading();

    MemoryScope::EndPrevScope();
    engine::Resources::UnloadUnusedAssets();
    s_isPreLoadingCompleted = true;
    ClearAllList();
    // A refused request gives an empty handle: waiting for it takes one frame.
    co_yield EngineManager::RequestSceneAsync(sceneName, engine::LoadMode::Single, sceneBundle, onLoaded, onFailed);

    // Only a loading scene kept across the load gets here; an auto-destroyed one ended with the
    // old scene. Memory is freed as it is released, so the unload is all that is left to do.
    engine::Resources::UnloadUnusedAssets();
}

engine::Routine LoadingScene::CoPreLoading() {
    // By index: a caller may still add entries while earlier ones are being filled.
    for (size_t i = 0; i < s_lstPrecacheObjects.size(); ++i) {
        const std::string name = s_lstPrecacheObjects[i].Name();
        const int count = s_lstPrecacheObjects[i].Count();
        if (ObjectPoolManager* pools = ObjectPoolManager::Instance()) co_yield pools->CoAdjustPoolSize(name, count);
        ++currentPrecachingCount;
    }
    s_lstPrecacheObjects.clear();

    // Requests are served by the asset manager's frame step: make sure it is there to serve them,
    // or the first name would be waited for forever.
    if (!s_lstPreloadAssets.empty()) AssetManager::Instance();
    for (size_t i = 0; i < s_lstPreloadAssets.size(); ++i) {
        auto request = AssetManager::LoadAssetAsync<AnyAsset>(s_lstPreloadAssets[i]);
        while (request && !request->isDone()) co_yield nullptr;
        if (request && !request->error().empty())
            Debug::LogWarningFormat("LoadingScene.CoPreLoading() - '{0}' : {1}", s_lstPreloadAssets[i],
                                    request->error());
        ++currentPreloadingCount;
        co_yield nullptr;
    }
    s_lstPreloadAssets.clear();
}

} // namespace Tamri
