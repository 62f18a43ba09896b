#pragma once
// The root component of a play scene: it registers itself as the current scene (a later root does
// not replace a live one), keeps two scene-wide switches (automatic play and speed-up) with change
// events and storage hooks for subclasses, and at start puts a list of extra objects under itself.
// The switches are static and keep their values when the root changes. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/res/Resources.h"
#include "framework/EventEx.h"

namespace Tamri {

class SceneObject : public engine::Component {
public:
    struct SceneValue {
        std::string m_szKey;
        EventEx::On<bool> m_onBool;
    };

    static inline EventEx::On<bool> onToggleAutoPlay;
    static inline EventEx::On<bool> onToggleSpeedUp;

    static SceneObject* currentScene() { return s_curScene.get(); }
    static bool IsAutoPlay() { return s_bAutoPlay; }
    static bool IsSpeedUp() { return s_bSpeedUp; }
    template<class T> static bool IsScene() { return dynamic_cast<T*>(s_curScene.get()) != nullptr; }
    static void ToggleAutoPlay();
    static void ToggleSpeedUp();

    void SetAutoPlay(bool bAutoPlay);
    void SetSpeedUp(bool bSpeedUp);
    void LoadAutoPlay() { SetAutoPlay(LoadAutoPlaySetting()); }
    void LoadSpeedUp() { SetSpeedUp(LoadSpeedUpSetting()); }

    // Scene values.
    std::vector<std::shared_ptr<engine::Prefab>> arrPostScenePrefabs; // entries may be none
    std::string pathBgmClip;
    std::string bgmClip; // data for subclasses; nothing here reads it

    // Both switches back to off and no root registered (Tamri::ResetAll).
    static void ResetStatics();

protected:
    virtual bool LoadAutoPlaySetting() { return false; }
    virtual void SaveAutoPlaySetting() {}
    virtual bool LoadSpeedUpSetting() { return false; }
    virtual void SaveSpeedUpSetting() {}

    void OnCreate() override;
    void OnDestroyed() override;
    void OnStart() override;

private:
    static inline engine::Ref<SceneObject> s_curScene;
    static inline bool s_bAutoPlay = false;
    static inline bool s_bSpeedUp = false;
};

} // namespace Tamri
