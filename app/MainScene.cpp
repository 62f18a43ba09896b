#include "app/MainScene.h"

#include "data/CloudManager.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "framework/TimeManager.h"
#include "game/GameScene.h"

namespace app {

void BuildMainScene() {
    // The objects of the scene, in build order. Every creation step runs after the whole list
    // is built; the start steps follow at the first frame.
    engine::GameObject::Create("TimeManager")->AddComponent<Tamri::TimeManager>();
    engine::GameObject::Create("CloudManager")->AddComponent<Tamri::CloudManager>();
    Pelmora::GameScene::Build();
}

void RegisterScenes() {
    engine::SceneManager::Register(kMainScene, [] { BuildMainScene(); });
}

} // namespace app
