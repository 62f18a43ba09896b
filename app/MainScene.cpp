#include "app/MainScene.h"

#include "engine/Scene.h"

namespace app {

void BuildMainScene() {
    // The objects of the scene, in build order. Every creation step runs after the whole list
    // is built; the start steps follow at the first frame.
}

void RegisterScenes() {
    engine::SceneManager::Register(kMainScene, [] { BuildMainScene(); });
}

} // namespace app
