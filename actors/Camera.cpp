/*
 * Tracks enabled cameras in a shared list, from which main() picks the first usable one with the
 * main tag, and projects world points to screen pixels. The near and far planes take no part in
 * the projection.
 */
#include "actors/Camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/Screen.h"

namespace Tamri {

namespace {
std::vector<engine::Ref<Camera>>& Enabled() {
    static std::vector<engine::Ref<Camera>> s_cameras;
    return s_cameras;
}
} // namespace

void Camera::OnEnabled() {
    auto& list = Enabled();
    // Dropping the camera's own entry first prevents duplicates and puts a re-enabled camera at
    // the end; dead references go in the same pass.
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& r) { return !r || r.get() == this; }),
               list.end());
    list.emplace_back(this);
}

void Camera::OnDisabled() {
    auto& list = Enabled();
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& r) { return !r || r.get() == this; }),
               list.end());
}

Camera* Camera::main() {
    for (const auto& r : Enabled()) {
        Camera* c = r.get();
        if (c && c->isActiveAndEnabled() && !c->isDestroying() && c->gameObject().tag == MAIN_CAMERA_TAG) return c;
    }
    return nullptr;
}

glm::vec3 Camera::position() const { return transform().position(); }
glm::quat Camera::rotation() const { return transform().rotation(); }

float Camera::aspect() {
    const float w = static_cast<float>(engine::ui::Screen::width());
    const float h = static_cast<float>(engine::ui::Screen::height());
    // A screen of zero height gives 1 instead of dividing by zero.
    return h > 0.f ? w / h : 1.f;
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const glm::vec3 view = glm::inverse(rotation()) * (world - position());
    constexpr float kPlane = 1e-6f;
    float depth = view.z;
    // Only the divisor is moved off zero; the returned z keeps the real depth. Behind the camera
    // the divisor is negative and mirrors x and y, so callers should check z.
    if (std::abs(depth) < kPlane) depth = kPlane;
    const float halfHeight = std::tan(glm::radians(fieldOfView) * 0.5f);
    const float halfWidth = halfHeight * aspect();
    const float w = static_cast<float>(engine::ui::Screen::width());
    const float h = static_cast<float>(engine::ui::Screen::height());
    // At 60 degrees halfHeight is about 0.577, so a point 10 deep and 5.77 up gives ny = 1, the
    // top edge.
    const float nx = view.x / (depth * halfWidth); // -1 .. 1 across the view
    const float ny = view.y / (depth * halfHeight);
    return {(nx + 1.f) * 0.5f * w, (ny + 1.f) * 0.5f * h, view.z};
}

} // namespace Tamri
