#pragma once
// A scene switch through an intermediate loading scene:
//
//     LoadingScene::AddPrecacheList("actors/body", 4);     // pools to fill for the target
//     LoadingScene::AddPreloadList("ui/portraits/hero");   // assets to load for it
//     LoadingScene::RequestSceneAsync(option, "Loading", "");
//
// The loading scene (a scene that carries this component) is loaded first. When it starts it
// returns every pooled instance, opens the target's memory scope, fills the pools and loads the
// assets while counting progress, closes the previous scope (what the target did not reuse is
// unloaded) and loads the target scene. The pending switch and the lists are static: a caller fills
// them before the request. Main thread only; nothing raises.
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "framework/EventEx.h"

namespace Tamri {

class LoadingScene : public engine::Component {
public:
    static constexpr const char* LOADING_SCENE_NAME = "";
    static constexpr const char* LOADING_SCENE_BUNDLE_NAME = "";

    // A pending switch: the target scene, its bundle (may be empty), whether the loading scene's
    // object goes away with the target's load, and the load's callbacks (may be absent).
    class Option {
    public:
        Option() = default;
        Option(std::string sceneName, std::string sceneBundle, bool autoDestroy = true,
               EventEx::On<> onLoaded = nullptr, EventEx::On<> onFailed = nullptr)
            : m_szSceneName(std::move(sceneName)),
              m_szSceneBundle(std::move(sceneBundle)),
              m_bAutoDestroy(autoDestroy),
              m_onLoaded(std::move(onLoaded)),
              m_onFailed(std::move(onFailed)) {}

        const std::string& sceneName() const noexcept { return m_szSceneName; }
        const std::string& sceneBundle() const noexcept { return m_szSceneBundle; }
        bool isAutoDestroy() const noexcept { return m_bAutoDestroy; }
        const EventEx::On<>& onLoaded() const noexcept { return m_onLoaded; }
        const EventEx::On<>& onFailed() const noexcept { return m_onFailed; }

        std::string m_szSceneName;
        std::string m_szSceneBundle;
        bool m_bAutoDestroy = true;
        EventEx::On<> m_onLoaded;
        EventEx::On<> m_onFailed;
    };

    // A pool to fill: its name and requested size. The size never drops below the one remembered
    // by the last reset.
    class PrecacheInfo {
    public:
        PrecacheInfo(std::string objectName, int count) : m_szObjectName(std::move(objectName)), m_iCount(count) {}

        const std::string& Name() const noexcept { return m_szObjectName; }
        int Count() const noexcept { return m_iResetCount > m_iCount ? m_iResetCount : m_iCount; }
        void IncreaseCount(int iCount) { m_iCount += iCount; }
        void ResetCount() {
            m_iResetCount = Count();
            m_iCount = 0;
        }

        std::string m_szObjectName;
        int m_iCount = 0;
        int m_iResetCount = 0;
    };

    // The pending switch; it stays set after the switch and serves any later loading scene.
    static inline std::shared_ptr<Option> s_loadingOption;
    static inline engine::Ref<LoadingScene> s_loadingScene;
    static inline bool s_isPreLoadingCompleted = false;
    // Pools to fill, in the order they were first asked for (one entry per pool name).
    static inline std::vector<PrecacheInfo> s_lstPrecacheObjects;
    // Managed names of the assets to load, without duplicates.
    static inline std::vector<std::string> s_lstPreloadAssets;
    static inline int maxPrecachingCount = 0;
    static inline int maxPreloadingCount = 0;
    static inline int currentPrecachingCount = 0;
    static inline int currentPreloadingCount = 0;

    // Nothing for an empty name or a count below 1; adds the count to the pool's entry.
    static void AddPrecacheList(const std::string& szName, int iCount);
    // Every entry remembers its size and starts counting requests anew.
    static void ResetPrecacheCount();
    // Appends the name unless it is empty or already listed.
    static void AddPreloadList(const std::string& szName);
    // Empties both lists and sets the four counts to 0.
    static void ClearAllList();

    static int maxTotalCount() { return maxPrecachingCount + maxPreloadingCount; }
    static int currentTotalCount() { return currentPrecachingCount + currentPreloadingCount; }
    // 1 when there is nothing to count.
    static float currentLoadingRate();
    static bool isPreLoadingCompleted() { return s_isPreLoadingCompleted; }

    // Stores the option and asks the engine manager to load the loading scene (single mode, from
    // the given bundle, the option's onFailed as failure callback). Nothing without an option.
    static void RequestSceneAsync(std::shared_ptr<Option> option, const std::string& loadingSceneName,
                                  const std::string& loadingBundleName);
    // The same with an option of these values and the constant loading-scene name and bundle;
    // while those are empty the engine manager refuses the request and nothing is loaded.
    static void RequestSceneAsync(const std::string& sceneName, const std::string& bundleName, bool autoDestroy = true,
                                  EventEx::On<> onLoaded = nullptr, EventEx::On<> onFailed = nullptr);
    // Destroys the live loading scene's object, if any, and forgets it.
    static void ExitLoadingScene();

    // Every static back to its start state (Tamri::ResetAll).
    static void ResetStatics();

protected:
    // Fills the pools and loads the assets; a subclass may do more.
    virtual engine::Routine CoPreLoading();

    void OnCreate() override;
    void OnStart() override;
    void OnDestroyed() override;

private:
    engine::Routine CoLoadingProcess(std::string sceneName, std::string sceneBundle, EventEx::On<> onLoaded,
                                     EventEx::On<> onFailed);
};

} // namespace Tamri
