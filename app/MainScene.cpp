#include "app/MainScene.h"

#include "data/AssetManager.h"
#include "data/BundleManager.h"
#include "data/CloudManager.h"
#include "data/ResourceText.h"
#include "data/SoundManager.h"
#include "data/SoundObject.h"
#include "data/StringLocalizer.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/audio/Audio.h"
#include "framework/NetworkStatus.h"
#include "framework/TimeManager.h"
#include "game/GameScene.h"
#include "game/SoundManager.h"
#include "ui/framework/UIEventManager.h"
#include "ui/game/GameScreens.h"

namespace app {
namespace {

Tamri::SoundObject* MakeSoundObject(engine::GameObject* parent, const char* name, Tamri::SoundObjectBase::TYPE type) {
    engine::GameObject* go = engine::GameObject::Create(name, &parent->transform());
    go->AddComponent<engine::AudioSource>();
    auto* sound = go->AddComponent<Tamri::SoundObject>();
    sound->m_szName = name;
    sound->m_eType = type;
    sound->isRegistered(true);
    return sound;
}

// The framework's music and effect channels and the game's card sounds on the effect channel.
void BuildSound() {
    engine::GameObject* root = engine::GameObject::Create("SoundManager");
    Tamri::SoundObject* music = MakeSoundObject(root, "SoundMusic", Tamri::SoundObjectBase::TYPE::MUSIC);
    // The table music loops on the music source from the start; the music switch silences it.
    if (auto* source = music->gameObject().GetComponent<engine::AudioSource>()) {
        source->clip = Tamri::SoundManager::GetAudioClip("sounds/music_loop");
        source->loop = true;
        source->playOnAwake = true;
    }
    Tamri::SoundObject* effect = MakeSoundObject(root, "SoundEffect", Tamri::SoundObjectBase::TYPE::SOUNDS);

    auto* channels = root->AddComponent<Tamri::SoundManager>();
    channels->m_soundMusic = music;
    channels->m_soundEffect = effect;
    channels->m_audioFxOpen = Tamri::SoundManager::GetAudioClip("sounds/popup_open");
    channels->m_audioFxClose = Tamri::SoundManager::GetAudioClip("sounds/popup_close");

    auto* cards = root->AddComponent<Pelmora::SoundManager>();
    cards->m_soundEffect = effect;
    cards->m_soundMusic = music;
    cards->LoadDefaultClips();
}

} // namespace

void BuildMainScene() {
    // The objects of the scene, in build order. Every creation step runs after the whole list
    // is built; the start steps follow at the first frame.
    Tamri::UseAssetsFolderForResources();
    engine::GameObject::Create("TimeManager")->AddComponent<Tamri::TimeManager>();
    engine::GameObject::Create("NetworkStatus")->AddComponent<Tamri::NetworkStatus>();
    engine::GameObject::Create("BundleManager")->AddComponent<Tamri::BundleManager>();
    engine::GameObject::Create("AssetManager")->AddComponent<Tamri::AssetManager>();
    engine::GameObject::Create("StringLocalizer")->AddComponent<Tamri::StringLocalizer>();
    engine::GameObject::Create("CloudManager")->AddComponent<Tamri::CloudManager>();
    BuildSound();
    Pelmora::GameScene::Build();
    engine::GameObject::Create("UIEventManager")->AddComponent<Tamri::UIEventManager>();
    Pelmora::BuildGameScreens();
}

void RegisterScenes() {
    engine::SceneManager::Register(kMainScene, [] { BuildMainScene(); });
}

} // namespace app
