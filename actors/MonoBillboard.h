#pragma once
// Turns its object to face a camera after every frame's updates: by default the object's
// forward axis points back towards the camera's side (against the view direction), with
// reverseFace along it; the chosen axis of the camera is the object's up direction.
#include <cstdint>
#include <glm/glm.hpp>

#include "actors/Camera.h"
#include "framework/CachedMonoBehaviour.h"

namespace Tamri {

class MonoBillboard : public CachedMonoBehaviour {
public:
    enum class Axis : int32_t { up = 0, down = 1, left = 2, right = 3, forward = 4, back = 5 };

    MonoBillboard() = default;

    // Scene set-up; an empty camera is the scene's main camera at creation.
    engine::Ref<Camera> referenceCamera;
    bool reverseFace = false;
    Axis axis = Axis::up;

    // The unit vector of the axis; up for up and for any value outside the enumeration.
    static glm::vec3 GetAxis(Axis refAxis);

protected:
    void OnCreate() override;
    void OnLateUpdate() override;
};

} // namespace Tamri
