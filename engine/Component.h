#pragma once
// Behaviour attached to a GameObject. Every callback runs on the main thread and is optional.
//
// Lifecycle:
//   OnCreate     once, when the component is added to an object active in the hierarchy, or at
//                the object's first activation; during a scene load every OnCreate of the scene
//                runs after the whole scene is built.
//   OnEnabled    after OnCreate when enabled, and each time it becomes active and enabled again.
//   OnStart      once, before its first OnUpdate, at the start of a frame; after every OnCreate
//                of its load batch.
//   OnUpdate, OnLateUpdate   once per frame while active and enabled (started ones).
//   OnDisabled   when it stops being active and enabled (also before destruction); its routines end.
//   OnDestroyed  once, when its destruction completes at the end of the frame (if it was created).
//   OnAppPause(bool), OnAppFocus(bool)   application paused / focus changed.
//   OnAppQuit    the application is quitting (before everything is destroyed).
#include "engine/Object.h"
#include "engine/Routine.h"
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

namespace engine {

class GameObject;
class Transform;

class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const noexcept { return *m_gameObject; }
    Transform& transform() const noexcept;

    bool enabled() const noexcept { return m_enabled; }
    void SetEnabled(bool on);
    void enabled(bool on) { SetEnabled(on); }
    // Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const noexcept;
    // True between OnCreate and destruction.
    bool isCreated() const noexcept { return m_created; }
    bool isStarted() const noexcept { return m_started; }
    // Destroy was called on it (or its object); destruction completes at the end of the frame.
    bool isDestroying() const noexcept { return m_destroying; }

    // Starts a routine hosted by this component: the first step runs inside this call.
    // Refused (empty handle, routine dropped) when the component is not active and enabled or is
    // being destroyed.
    RoutineHandle StartRoutine(Routine r);
    RoutineHandle StartRoutine(std::unique_ptr<IEnumerator> r);
    // Safe from inside the routine itself and with an empty or finished handle.
    void StopRoutine(const RoutineHandle& h);
    void StopAllRoutines();

    // A small number for the component's own class, the same for every component of that class;
    // given at the first call (after construction). Lookups by type cache their casts under it.
    int typeIndex() const {
        if (m_typeIndex < 0) m_typeIndex = ClassIndexOf(*this);
        return m_typeIndex;
    }

protected:
    Component();

    virtual void OnCreate() {}
    virtual void OnEnabled() {}
    virtual void OnStart() {}
    virtual void OnDisabled() {}
    virtual void OnDestroyed() {}
    virtual void OnAppPause(bool /*paused*/) {}
    virtual void OnAppFocus(bool /*focused*/) {}
    virtual void OnAppQuit() {}

private:
    // A class without its own update: the first call marks the component, and the frame passes
    // call it no more. Private, so an override never calls them as a base (which would mark it).
    virtual void OnUpdate();
    virtual void OnLateUpdate();

    static int ClassIndexOf(const Component& c);
    friend class GameObject;
    friend struct World;
    GameObject* m_gameObject = nullptr;
    mutable int m_typeIndex = -1;
    bool m_enabled = true;
    bool m_created = false;
    bool m_started = false;
    bool m_enabledCalled = false; // OnEnabled ran and OnDisabled has not yet
    bool m_destroying = false;
    bool m_destroyed = false;
    bool m_deferCreate = false; // added while a scene is built: created after the build
    int m_routineCount = 0; // running routines hosted here
    bool m_noUpdate = false; // its class has no OnUpdate of its own
    bool m_noLateUpdate = false; // nor an OnLateUpdate
};

namespace detail {
inline constexpr std::ptrdiff_t kCastUnknown = std::numeric_limits<std::ptrdiff_t>::min();
inline constexpr std::ptrdiff_t kCastNone = kCastUnknown + 1;
// Per class index: not looked up yet, not a T, or the offset of the T inside the component.
template<class T> std::vector<std::ptrdiff_t>& CastOffsets() {
    static std::vector<std::ptrdiff_t> v;
    return v;
}
} // namespace detail

// The component as a T (a subtype, or a class it also derives from), or none: the same answer as
// dynamic_cast, which runs once per pair of classes; later lookups read the cached result.
template<class T> T* ComponentCast(Component* c) {
    if constexpr (std::is_base_of_v<T, Component>) {
        return c;
    } else {
        if (!c) return nullptr;
        constexpr std::ptrdiff_t kUnknown = detail::kCastUnknown, kNone = detail::kCastNone;
        auto& v = detail::CastOffsets<T>();
        const auto i = static_cast<size_t>(c->typeIndex());
        if (i >= v.size()) v.resize(i + 1, kUnknown);
        std::ptrdiff_t off = v[i];
        if (off == kUnknown) {
            T* t = dynamic_cast<T*>(c);
            off = t ? static_cast<std::ptrdiff_t>(reinterpret_cast<std::uintptr_t>(t) -
                                                  reinterpret_cast<std::uintptr_t>(c))
                    : kNone;
            v[i] = off;
        }
        return off == kNone
                   ? nullptr
                   : reinterpret_cast<T*>(reinterpret_cast<std::uintptr_t>(c) + static_cast<std::uintptr_t>(off));
    }
}

} // namespace engine
