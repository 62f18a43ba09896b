#pragma once
// Base of per-scene single components: the first copy created in a scene becomes the static
// current instance until it is destroyed; a second copy stays alive but unregistered.
//
//     class UIInGame : public Tamri::StaticMonoBehaviour<UIInGame> {
//     protected:
//         void OnCreate() override { StaticMonoBehaviour::OnCreate(); ... }     // call the base
//         void OnDestroyed() override { ...; StaticMonoBehaviour::OnDestroyed(); }
//     };
//     if (auto* screen = UIInGame::instance()) ...
//
// The current instance is a weak reference: a destroyed one reads as none even if a derived
// destroy step forgot the base call.
#include "framework/CachedMonoBehaviour.h"
#include "framework/Debug.h"
#include "framework/TypeName.h"

namespace Tamri {

template<class T> class StaticMonoBehaviour : public CachedMonoBehaviour {
public:
    // The current instance, or none.
    static T* instance() { return currentInstance.get(); }
    // The current instance when it is a U, otherwise none.
    template<class U> static U* GetInstance() { return dynamic_cast<U*>(currentInstance.get()); }

protected:
    StaticMonoBehaviour() = default;

    void OnCreate() override {
        if (currentInstance) {
            Debug::LogErrorFormat("StaticMonoBehaviour<{0}> is already exist!!", TypeName<T>());
            return;
        }
        currentInstance = static_cast<T*>(this);
    }
    void OnDestroyed() override {
        if (currentInstance.get() == static_cast<T*>(this)) currentInstance = nullptr;
    }

private:
    static inline engine::Ref<T> currentInstance;
};

} // namespace Tamri
