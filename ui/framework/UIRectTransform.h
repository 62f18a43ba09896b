/*
 * Declares a component that pairs screen orientations with anchors, pivot and offsets, and writes
 * the matching set to a rectangle when the orientation changes.
 */
#pragma once
// A rectangle that takes a stored layout per screen orientation.
#include <vector>

#include <glm/vec2.hpp>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/ui/Screen.h"

namespace Tamri {

class UIRectTransform : public engine::Component {
public:
    using Orientation = engine::ui::ScreenOrientation;

    struct TransformSetting {
        Orientation m_orientation = Orientation::Unknown;
        glm::vec2 m_offsetMax{0.f}, m_offsetMin{0.f}, m_pivot{0.5f}, m_anchorMax{0.5f}, m_anchorMin{0.5f};
        void Save(Orientation o, const engine::RectTransform& rt);
        void Apply(engine::RectTransform& rt) const;
    };

    Orientation m_defaultOrientation = Orientation::LandscapeLeft;
    // Filled from the rectangle in OnCreate when there is one, so a value set before that is lost.
    TransformSetting m_defaultSetting;
    std::vector<TransformSetting> m_arrSettings;
    engine::Ref<engine::GameObject> m_transform; // the rectangle's object; its own when not set
    // The last orientation handled, even one without a stored layout; repeats of it are ignored.
    Orientation m_currentOrientation = Orientation::Unknown;

    void ApplyOrientationTransform(Orientation orientation);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroyed() override;

private:
    engine::RectTransform* Rect() const;
};

} // namespace Tamri
