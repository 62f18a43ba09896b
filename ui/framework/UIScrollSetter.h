#pragma once
// Brings an item of a scroll view into sight by moving the content over a duration (game time).
#include <glm/vec2.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Transform.h"

namespace Tamri {

class UIScrollSetter : public engine::Component {
public:
    engine::Ref<engine::GameObject> m_transContents; // the scrolled content (a rectangle)
    engine::Ref<engine::GameObject> m_transMask; // the visible window (a rectangle)
    float m_fScrollDuration = 0.5f;
    engine::RoutineHandle m_coScroll;
    engine::Ref<engine::GameObject> m_transScrollTarget;

    glm::vec2 GetContentsPosition() const;
    glm::vec2 GetContentsItemPosition(glm::vec2 itemPosition) const;
    void SetContentsPosition(glm::vec2 position);
    // Stops a running scroll and scrolls to the item (none: to the start).
    void SetScrollPosition(engine::GameObject* item);

protected:
    void OnStart() override;

private:
    engine::Routine CoScroll(engine::Ref<engine::GameObject> item, float duration);
    engine::RectTransform* Contents() const { return m_transContents ? m_transContents->rectTransform() : nullptr; }
    engine::RectTransform* Mask() const { return m_transMask ? m_transMask->rectTransform() : nullptr; }
};

} // namespace Tamri
