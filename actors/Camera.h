#pragma once
// The scene's view into the 3D layer: a camera component placed by its object's transform
// (position and rotation; it looks along its +z axis with +y up and +x to the right), with a
// vertical field of view and a perspective projection from world space to screen pixels.
// Nothing is drawn through it; the 2D renderer does not use it.
#include <glm/glm.hpp>
#include <string>

#include "engine/Component.h"

namespace Tamri {

class Camera : public engine::Component {
public:
    // The tag that marks the scene's main camera on its object.
    static constexpr const char* MAIN_CAMERA_TAG = "MainCamera";

    Camera() = default;

    float fieldOfView = 60.f; // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.f;

    // The first enabled camera (in enabling order) whose object carries MAIN_CAMERA_TAG; none
    // without one.
    static Camera* main();

    glm::vec3 position() const;
    glm::quat rotation() const;
    // Width over height of the screen.
    static float aspect();

    // Screen pixels, origin at the bottom-left, y up (the UI's screen space); z is the depth in
    // world units along the camera's view direction (negative behind the camera). A point on the
    // camera's plane is taken as lying just in front of it.
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;

protected:
    void OnEnabled() override;
    void OnDisabled() override;
};

} // namespace Tamri
