#pragma once
// Base of the run-long single managers:
//
//     class SoundManager : public Tamri::MonoSingleton<SoundManager> {
//     public:
//         SoundManager() = default;            // public: the engine creates it on first use
//     protected:
//         void OnAwake() override { ... }      // creation work of the one registered instance
//         void OnQuit() override { ... }       // teardown when that instance is destroyed
//     };
//     if (auto* m = SoundManager::Instance()) m->Play(...);   // none once destroyed at quit
//
// The instance is the first copy whose creation step runs (or that Instance() finds among the
// active objects); otherwise Instance() creates an object named after the type
// ("Pelmora::PlayManager") that carries it. The instance's object is kept across scene loads; a
// second copy destroys its own object and never calls OnAwake. Once the instance has been
// destroyed (at quit) Instance() answers none for the rest of the run and creates nothing, and it
// creates nothing while the engine is quitting.
//
// The base creation and destroy steps cannot be overridden: derived managers put their work in
// OnAwake and OnQuit. Static forwarders of a manager test Instance() for none before using it.
// Main thread only.
#include <functional>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "framework/Debug.h"
#include "framework/StaticReset.h"
#include "framework/TypeName.h"

namespace Tamri {

template<class T> class MonoSingleton : public engine::Component {
public:
    // The single instance: found among the active objects or created on first use. None after
    // the instance was destroyed, and none while the engine is quitting.
    static T* Instance() {
        if (T* t = singleInstance.get()) return t;
        RegisterReset();
        if (onQuit) {
            Debug::LogErrorFormat("MonoSingleton<{0}> - can't not created on application quit", TypeName<T>());
            return nullptr;
        }
        if (engine::Engine::isQuitting()) {
            Debug::LogErrorFormat("MonoSingleton<{0}> - can't not created on application quit", TypeName<T>());
            return nullptr;
        }
        singleInstance = engine::SceneManager::FindObjectOfType<T>();
        if (singleInstance) {
            Debug::LogErrorFormat("MonoSingleton<{0}> - found in the scene", TypeName<T>());
        } else {
            Debug::LogErrorFormat("MonoSingleton<{0}> - created", TypeName<T>());
            engine::GameObject* go = engine::GameObject::Create(TypeName<T>());
            T* created = go->template AddComponent<T>();
            singleInstance = created;
        }
        if (T* t = singleInstance.get()) static_cast<MonoSingleton<T>*>(t)->AwakeStep();
        return singleInstance.get();
    }

    // True when the instance exists; never finds or creates it.
    static bool IsInstantiated() { return static_cast<bool>(singleInstance); }

    // Forgets the instance and the quit flag (registered with ResetAll on the type's first use, so
    // that one run's quit does not stop the next from creating managers).
    static void ResetStatics() {
        singleInstance = nullptr;
        onQuit = false;
    }

protected:
    MonoSingleton() = default;

    // Creation work of the registered instance (runs once).
    virtual void OnAwake() {}
    // Teardown when the registered instance is destroyed.
    virtual void OnQuit() {}

    void OnCreate() final { AwakeStep(); }

    void OnDestroyed() final {
        if (singleInstance.get() != static_cast<T*>(this)) return; // a duplicate changes nothing
        Debug::LogFormat("MonoSingleton<{0}> - destroyed", TypeName<T>());
        onQuit = true;
        OnQuit();
        singleInstance = nullptr;
    }

private:
    void AwakeStep() {
        if (m_isAwake) return;
        m_isAwake = true;
        RegisterReset();
        T* self = static_cast<T*>(this);
        if (singleInstance.get() == self) {
            Debug::LogFormat("MonoSingleton<{0}> - awake", TypeName<T>());
            gameObject().KeepAcrossSceneLoads();
            OnAwake();
        } else if (singleInstance) {
            Debug::LogErrorFormat("MonoSingleton<{0}> - one instance too many; destroying the copy", TypeName<T>());
            engine::Destroy(&gameObject());
        } else {
            Debug::LogFormat("MonoSingleton<{0}> - awake", TypeName<T>());
            gameObject().KeepAcrossSceneLoads();
            singleInstance = self;
            OnAwake();
        }
    }

    static void RegisterReset() {
        static const bool registered =
            (StaticReset::Register("MonoSingleton", &MonoSingleton<T>::ResetStatics, StaticReset::Stage::Framework),
             true);
        (void)registered;
    }

    static inline engine::Ref<T> singleInstance;
    static inline bool onQuit = false;
    bool m_isAwake = false;
};

} // namespace Tamri
