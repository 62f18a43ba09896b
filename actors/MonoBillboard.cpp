/*
 * Copies the camera's orientation each late update instead of aiming at its position, so
 * billboards sharing a camera and settings stay parallel.
 */
#include "actors/MonoBillboard.h"

#include "actors/ActorInterfaces.h"
#include "engine/Transform.h"

namespace Tamri {

glm::vec3 MonoBillboard::GetAxis(Axis refAxis) {
    switch (refAxis) {
    case Axis::down: return {0.f, -1.f, 0.f};
    case Axis::left: return {-1.f, 0.f, 0.f};
    case Axis::right: return {1.f, 0.f, 0.f};
    case Axis::forward: return {0.f, 0.f, 1.f};
    case Axis::back: return {0.f, 0.f, -1.f};
    default: return {0.f, 1.f, 0.f};
    }
}

void MonoBillboard::OnCreate() {
    // The main camera is looked up only here; one enabled later is not picked up.
    if (!referenceCamera) referenceCamera = Camera::main();
}

void MonoBillboard::OnLateUpdate() {
    Camera* cam = referenceCamera.get();
    if (!cam) return; // no camera to face: the object keeps its rotation
    const glm::quat q = cam->rotation();
    // Multiplying by q turns a camera-local axis into a world direction.
    const glm::vec3 face = q * (reverseFace ? GetAxis(Axis::forward) : GetAxis(Axis::back));
    transform().SetRotation(LookRotation(face, q * GetAxis(axis)));
}

} // namespace Tamri
