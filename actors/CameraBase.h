#pragma once
// Camera rigs: a base that finds its camera, a third-person follow rig and a first-person rig.
// Both rigs place their own object after each frame's updates and stand still while the game is
// paused; neither ever turns.
#include <glm/glm.hpp>

#include "actors/ActorInterfaces.h"
#include "actors/Camera.h"
#include "framework/CachedMonoBehaviour.h"

namespace Tamri {

// What a third-person camera follows: a placement and, optionally, another subject it faces.
class ISubjectTPS {
public:
    virtual ~ISubjectTPS() = default;
    virtual engine::Transform& transform() const = 0;
    virtual ISubjectTPS* targetSubject() const = 0;
};

// What a first-person camera sits in: a placement and the point the camera is put at.
class ISubjectFPS {
public:
    virtual ~ISubjectFPS() = default;
    virtual engine::Transform& transform() const = 0;
    virtual glm::vec3 posCameraFocus() const = 0;
};

class CameraBase : public CachedMonoBehaviour {
public:
    // Scene set-up: the camera; when left empty, the first camera on this object or its active
    // descendants is taken at creation.
    engine::Ref<Tamri::Camera> m_camera;

    Tamri::Camera* Camera() const { return m_camera.get(); }
    // The camera object's component of type T; none without a camera.
    template<class T> T* GetCameraComponent() const {
        Tamri::Camera* c = m_camera.get();
        return c ? c->gameObject().GetComponent<T>() : nullptr;
    }
    engine::Transform* cameraTransform() const { return m_camera ? m_transCamera : nullptr; }

protected:
    CameraBase() = default;
    // Derived rigs that override it call this one.
    void OnCreate() override;

    engine::Transform* m_transCamera = nullptr; // the camera's transform, kept at creation
};

class CameraFollow : public CameraBase {
public:
    CameraFollow() = default;

    // Scene set-up.
    InterfaceRef<ISubjectTPS> m_cameraSubject;
    glm::vec3 m_offsetPosition{0.f};
    // The largest pull towards the subject's target; 0 or less turns the pull off.
    float m_fTargetSubjectOffset = 0.f;

protected:
    void OnLateUpdate() override;
};

class CameraFPS : public CameraBase {
public:
    CameraFPS() = default;

    // Scene set-up.
    glm::vec3 m_offsetPosition{0.f};

    void SetSubject(ISubjectFPS* newSubject) { m_cameraSubject = newSubject; }
    ISubjectFPS* subject() const { return m_cameraSubject.get(); }

protected:
    void OnCreate() override;
    void OnLateUpdate() override;

private:
    InterfaceRef<ISubjectFPS> m_cameraSubject;
};

} // namespace Tamri
