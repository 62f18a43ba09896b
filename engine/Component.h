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
#include <memory>
#include "engine/Object.h"
#include "engine/Routine.h"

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

protected:
    Component();

    virtual void OnCreate() {}
    virtual void OnEnabled() {}
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnLateUpdate() {}
    virtual void OnDisabled() {}
    virtual void OnDestroyed() {}
    virtual void OnAppPause(bool /*paused*/) {}
    virtual void OnAppFocus(bool /*focused*/) {}
    virtual void OnAppQuit() {}

private:
    friend class GameObject;
    friend struct World;
    GameObject* m_gameObject = nullptr;
    bool m_enabled = true;
    bool m_created = false;
    bool m_started = false;
    bool m_enabledCalled = false;   // OnEnabled ran and OnDisabled has not yet
    bool m_destroying = false;
    bool m_destroyed = false;
    bool m_deferCreate = false;     // added while a scene is built: created after the build
    int m_routineCount = 0;         // running routines hosted here
};

} // namespace engine
