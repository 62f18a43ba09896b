#pragma once
// Switching scene objects on and off without failing on missing ones ("missing": none, or an
// engine object that has been destroyed), showing one of a set, and putting one text on several
// labels. Sequences are any range of raw pointers or engine::Ref; the pointer forms take none as
// "no sequence".
//
// SetActiveWithPause holds one counted pause of the clock while the object is active through it:
// activating takes it, deactivating gives it back, and an object destroyed while it holds the
// pause gives it back as well.
#include <cstdint>
#include <ranges>
#include <string>
#include <type_traits>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/Text.h"
#include "framework/TimeManager.h"

namespace Tamri {

namespace detail {

template<class T> T* Resolve(T* p) { return engine::IsAlive(p) ? p : nullptr; }
template<class T> T* Resolve(const engine::Ref<T>& r) { return r.get(); }

// The pause token that SetActiveWithPause keeps on the object it shows.
class ActivePauseHolder : public engine::Component {
public:
    TimeManager::PauseHandler m_pauseHandler;
    // Also when the object is freed without its destroy step (never active in the hierarchy).
    ~ActivePauseHolder() override { m_pauseHandler.Resume(); }

protected:
    void OnDestroyed() override { m_pauseHandler.Resume(); }
};

} // namespace detail

class GameObjectExtensions {
public:
    static void SafeSetActive(engine::GameObject* gameObject, bool bActive) {
        if (auto* go = detail::Resolve(gameObject)) go->SetActive(bActive);
    }
    static void SafeSetActive(const engine::Ref<engine::GameObject>& gameObject, bool bActive) {
        SafeSetActive(gameObject.get(), bActive);
    }

    template<std::ranges::range Range> static void SetActiveAll(const Range& gameObjects, bool bActive) {
        for (const auto& go : gameObjects) SafeSetActive(detail::Resolve(go), bActive);
    }
    template<class Range> static void SetActiveAll(const Range* gameObjects, bool bActive) {
        if (gameObjects) SetActiveAll(*gameObjects, bActive);
    }

    // Only the element at iIndex ends up active (none of them for an index outside the list).
    template<std::ranges::range Range> static void SetActiveIndex(const Range& gameObjects, int32_t iIndex) {
        int32_t i = 0;
        for (const auto& go : gameObjects) SafeSetActive(detail::Resolve(go), i++ == iIndex);
    }
    template<class Range> static void SetActiveIndex(const Range* gameObjects, int32_t iIndex) {
        if (gameObjects) SetActiveIndex(*gameObjects, iIndex);
    }
    template<std::ranges::range Range, class E>
    requires std::is_enum_v<E>
    static void SetActiveIndex(const Range& gameObjects, E eIndex) {
        SetActiveIndex(gameObjects, static_cast<int32_t>(eIndex));
    }
    template<class Range, class E>
    requires std::is_enum_v<E>
    static void SetActiveIndex(const Range* gameObjects, E eIndex) {
        if (gameObjects) SetActiveIndex(*gameObjects, static_cast<int32_t>(eIndex));
    }

    template<std::ranges::range Range> static void SetTextAll(const Range& texts, const std::string& newText) {
        for (const auto& t : texts)
            if (auto* text = detail::Resolve(t)) text->text = newText;
    }
    template<class Range> static void SetTextAll(const Range* texts, const std::string& newText) {
        if (texts) SetTextAll(*texts, newText);
    }

    // Nothing for a missing object or when its own active flag already is bActive. Otherwise it
    // sets the flag, then takes the object's pause (activating) or gives it back (deactivating).
    static void SetActiveWithPause(engine::GameObject* gameObject, bool bActive);
    static void SetActiveWithPause(const engine::Ref<engine::GameObject>& gameObject, bool bActive) {
        SetActiveWithPause(gameObject.get(), bActive);
    }
};

class ComponentExtensions {
public:
    static void SafeSetActive(engine::Component* source, bool bActive) {
        if (auto* c = detail::Resolve(source)) c->gameObject().SetActive(bActive);
    }
    template<class T> static void SafeSetActive(const engine::Ref<T>& source, bool bActive) {
        SafeSetActive(static_cast<engine::Component*>(source.get()), bActive);
    }
};

class MonoBehaviourExtensions {
public:
    template<std::ranges::range Range> static void SetActiveAll(const Range& monoBehaviour, bool bActive) {
        for (const auto& b : monoBehaviour) ComponentExtensions::SafeSetActive(detail::Resolve(b), bActive);
    }
    template<class Range> static void SetActiveAll(const Range* monoBehaviour, bool bActive) {
        if (monoBehaviour) SetActiveAll(*monoBehaviour, bActive);
    }

    template<std::ranges::range Range> static void SetActiveIndex(const Range& monoBehaviour, int32_t iIndex) {
        int32_t i = 0;
        for (const auto& b : monoBehaviour) ComponentExtensions::SafeSetActive(detail::Resolve(b), i++ == iIndex);
    }
    template<class Range> static void SetActiveIndex(const Range* monoBehaviour, int32_t iIndex) {
        if (monoBehaviour) SetActiveIndex(*monoBehaviour, iIndex);
    }

    // Destroys the object of every child of the behaviour's transform and detaches them all at
    // once; the engine completes the destruction at the end of the frame.
    static void SafeDestroyChildren(engine::Component* source);
};

} // namespace Tamri
