/*
 * Holds the current play scene and its two switches. The static toggles go through the registered
 * root, because saving is a virtual hook of that object; without a live root they do nothing. A
 * setter stores the flag, saves it and then tells listeners, so a listener already reads the new
 * value.
 */
#include "framework/SceneObject.h"

#include "framework/Debug.h"
#include "framework/StaticReset.h"

namespace Tamri {

namespace {
const StaticReset kResetSceneObject("SceneObject", &SceneObject::ResetStatics, StaticReset::Stage::Framework);
} // namespace

void SceneObject::ToggleAutoPlay() {
    if (SceneObject* s = s_curScene.get()) s->SetAutoPlay(!IsAutoPlay());
}

void SceneObject::ToggleSpeedUp() {
    if (SceneObject* s = s_curScene.get()) s->SetSpeedUp(!IsSpeedUp());
}

void SceneObject::SetAutoPlay(bool bAutoPlay) {
    // An equal value is neither saved nor announced.
    if (s_bAutoPlay == bAutoPlay) return;
    s_bAutoPlay = bAutoPlay;
    Debug::LogFormat("SceneObject.SetAutoPlay('{0}')", bAutoPlay);
    SaveAutoPlaySetting();
    if (onToggleAutoPlay) onToggleAutoPlay.Invoke(bAutoPlay);
}

void SceneObject::SetSpeedUp(bool bSpeedUp) {
    if (s_bSpeedUp == bSpeedUp) return;
    s_bSpeedUp = bSpeedUp;
    Debug::LogFormat("SceneObject.SetSpeedUp('{0}')", bSpeedUp);
    SaveSpeedUpSetting();
    if (onToggleSpeedUp) onToggleSpeedUp.Invoke(bSpeedUp);
}

void SceneObject::OnCreate() {
    if (!s_curScene) s_curScene = this;
}

void SceneObject::OnDestroyed() {
    // A root that was never registered leaves the current one in place.
    if (s_curScene.get() == this) s_curScene = nullptr;
}

void SceneObject::OnStart() {
    for (const auto& prefab : arrPostScenePrefabs)
        if (prefab) prefab->Instantiate(&transform());
}

void SceneObject::ResetStatics() {
    s_curScene = nullptr;
    s_bAutoPlay = false;
    s_bSpeedUp = false;
    onToggleAutoPlay = {};
    onToggleSpeedUp = {};
}

} // namespace Tamri
