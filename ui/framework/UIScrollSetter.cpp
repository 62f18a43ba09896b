/*
 * Moves the scrolled content so that a chosen item comes to the middle of the window, as far as
 * the clamping allows. SetScrollPosition stores the target and, once the component runs, starts
 * CoScroll; a target stored earlier is picked up by OnStart.
 */
#include "ui/framework/UIScrollSetter.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/ui/Canvas.h"

namespace Tamri {

glm::vec2 UIScrollSetter::GetContentsPosition() const {
    auto* c = Contents();
    return c ? c->anchoredPosition : glm::vec2(0.f);
}

glm::vec2 UIScrollSetter::GetContentsItemPosition(glm::vec2 p) const {
    auto* c = Contents();
    auto* m = Mask();
    if (!c || !m) return glm::vec2(0.f);
    const glm::vec2 content = c->sizeDelta;
    const glm::vec2 window = m->size();
    // The formula takes p from the content's lower left corner. With a 400x200 window, 1000x1000
    // content and an item at (500, 700), x is 300 and y is 1000 - 800 = 200, so the content goes
    // to (-300, 200).
    const float x = std::clamp(p.x - window.x / 2.f, 0.f, std::max(0.f, content.x));
    // The max keeps the upper bound from falling below 0, which std::clamp does not allow.
    const float y = std::clamp(content.y - (p.y + window.y / 2.f), 0.f, std::max(0.f, content.y));
    return {-x, y};
}

void UIScrollSetter::SetContentsPosition(glm::vec2 position) {
    if (auto* c = Contents()) c->anchoredPosition = position;
}

void UIScrollSetter::SetScrollPosition(engine::GameObject* item) {
    // Two scrolls at once would both write the content's position each frame.
    StopRoutine(m_coScroll);
    m_coScroll = {};
    m_transScrollTarget = item;
    if (isActiveAndEnabled() && isStarted())
        m_coScroll = StartRoutine(CoScroll(m_transScrollTarget, m_fScrollDuration));
}

void UIScrollSetter::OnStart() {
    if (m_transScrollTarget) m_coScroll = StartRoutine(CoScroll(m_transScrollTarget, m_fScrollDuration));
}

engine::Routine UIScrollSetter::CoScroll(engine::Ref<engine::GameObject> item, float duration) {
    // Layouts first, so the item's position is current.
    engine::ui::Canvas::ForceUpdateCanvases();
    const glm::vec2 start = GetContentsPosition();
    glm::vec2 end(0.f);
    if (auto* it = item.get())
        if (auto* rt = it->rectTransform()) end = GetContentsItemPosition(rt->anchoredPosition);
    if (duration <= 0.f) {
        SetContentsPosition(end);
        co_return;
    }
    double elapsed = 0;
    for (;;) {
        elapsed += engine::Time::deltaTime();
        // Frame times summed in floating point: within a microsecond counts as there.
        const bool reached = elapsed + 1e-6 >= duration;
        const float t = reached ? 1.f : static_cast<float>(std::clamp(elapsed / duration, 0.0, 1.0));
        SetContentsPosition(start + (end - start) * t);
        if (reached) {
            m_transScrollTarget = nullptr;
            co_return;
        }
        co_yield nullptr;
    }
}

} // namespace Tamri
