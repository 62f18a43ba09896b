/*
 * Scrolls by changing the content's anchoredPosition, from drags, the wheel, code and a step in
 * OnLateUpdate. Each path proposes a position, asks CalculateOffset how far that would leave a gap
 * at the view's edge, and applies the answer according to the movement type. A drag only records
 * its start and moves the content; OnLateUpdate measures the speed meanwhile and, after release,
 * coasts or springs back with it. Notify closes each path that moves the content and reports the
 * normalised position when it has changed.
 */
#include "engine/ui/ScrollRect.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/ui/RectUtil.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::ui {

namespace {
// Turns the distance pulled past an edge into the smaller distance shown, which approaches
// viewSize but does not reach it. 100 units over in a 500 unit view show as about 49.5. The sign
// of `over` is kept.
float RubberDelta(float over, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1.f - 1.f / ((std::abs(over) * 0.55f / viewSize) + 1.f)) * viewSize * (over < 0 ? -1.f : 1.f);
}

// A critically damped spring step: `ex` approximates e^-x, so the result depends little on frame
// rate. `vel` is read and updated, and must be carried from one call to the next.
float SmoothDamp(float current, float target, float& vel, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.f / smoothTime;
    const float x = omega * dt;
    const float ex = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float originalTo = target;
    const float temp = (vel + omega * change) * dt;
    vel = (vel - omega * temp) * ex;
    float out = target + (change + temp) * ex;
    // The step has reached or passed the target, so it ends exactly there with zero velocity
    // instead of swinging around it.
    if ((originalTo - current > 0.f) == (out > originalTo)) {
        out = originalTo;
        vel = dt > 0 ? (out - originalTo) / dt : 0.f;
    }
    return out;
}
} // namespace

RectTransform* ScrollRect::Content() const { return content ? content->rectTransform() : nullptr; }

RectTransform* ScrollRect::View() const {
    if (viewport) return viewport->rectTransform();
    return gameObject().rectTransform();
}

bool ScrollRect::Bounds(Rect& cb, Rect& vb) const {
    RectTransform* c = Content();
    RectTransform* v = View();
    if (!c || !v) return false;
    vb = LocalRect(*v);
    const auto inv = WorldAffine(*v).Inverse();
    // An edge-on viewport has no local space to measure in. Callers then get no correction and a
    // normalised position of 0.
    if (!inv) return false;
    glm::vec2 mn(1e30f), mx(-1e30f);
    // All four corners are taken because the content may be rotated or scaled relative to the
    // view.
    for (const glm::vec2& w : WorldCorners(*c)) {
        const glm::vec2 p = inv->Apply(w);
        mn = glm::min(mn, p);
        mx = glm::max(mx, p);
    }
    cb = Rect::MinMax(mn, mx);
    // Content smaller than the view counts as the view's size around its pivot.
    const glm::vec2 excess = vb.size() - cb.size();
    // With a view 300 wide and content 200 wide, pivot 0 adds the missing 100 on the right and
    // pivot 1 on the left. Afterwards the content is at least as large as the view on both axes,
    // which the callers rely on.
    const glm::vec2 pivot = c->pivot;
    if (excess.x > 0) {
        cb.x -= excess.x * pivot.x;
        cb.width += excess.x;
    }
    if (excess.y > 0) {
        cb.y -= excess.y * pivot.y;
        cb.height += excess.y;
    }
    return true;
}

// Returns what must be added, after moving by `delta`, for the content to cover the view again.
// With view 0..300 and content 0..500, a delta of 50 opens a gap on the left and gives -50; a
// delta of -250 opens one on the right and gives 50. Bounds pads small content, so two opposite
// edges cannot both have a gap. The 0.001 margin absorbs rounding.
glm::vec2 ScrollRect::CalculateOffset(glm::vec2 delta) const {
    glm::vec2 offset(0.f);
    if (movementType == MovementType::Unrestricted) return offset;
    Rect cb, vb;
    if (!Bounds(cb, vb)) return offset;
    glm::vec2 mn = cb.min(), mx = cb.max();
    if (horizontal) {
        mn.x += delta.x;
        mx.x += delta.x;
        const float maxOffset = vb.xMax() - mx.x, minOffset = vb.xMin() - mn.x;
        if (minOffset < -0.001f) offset.x = minOffset;
        else if (maxOffset > 0.001f) offset.x = maxOffset;
    }
    if (vertical) {
        mn.y += delta.y;
        mx.y += delta.y;
        const float maxOffset = vb.yMax() - mx.y, minOffset = vb.yMin() - mn.y;
        if (maxOffset > 0.001f) offset.y = maxOffset;
        else if (minOffset < -0.001f) offset.y = minOffset;
    }
    return offset;
}

void ScrollRect::SetContentAnchoredPosition(glm::vec2 p) {
    RectTransform* c = Content();
    if (!c) return;
    if (!horizontal) p.x = c->anchoredPosition[0];
    if (!vertical) p.y = c->anchoredPosition[1];
    c->anchoredPosition = p;
}

glm::vec2 ScrollRect::normalizedPosition() {
    Rect cb, vb;
    if (!Bounds(cb, vb)) return {0, 0};
    glm::vec2 out;
    for (int axis = 0; axis < 2; ++axis) {
        const float cs = cb.size()[axis], vs = vb.size()[axis];
        // Nothing is hidden on this axis, so the division below would be by about zero; the answer
        // is one end or the other.
        if (cs <= vs + 0.001f) out[axis] = vb.min()[axis] > cb.min()[axis] + 0.001f ? 1.f : 0.f;
        else out[axis] = (vb.min()[axis] - cb.min()[axis]) / (cs - vs);
    }
    return out;
}

void ScrollRect::SetNormalizedPosition(glm::vec2 p) {
    SetNormalizedPositionAxis(p.x, 0);
    SetNormalizedPositionAxis(p.y, 1);
}

// Places the content so that `value` of its hidden length lies before the view: with 500 in a view
// of 300, 0.25 puts the content's low edge 50 below the view's. `value` is not clamped. It writes
// the axis directly, so it also works where `horizontal` or `vertical` is off.
void ScrollRect::SetNormalizedPositionAxis(float value, int axis) {
    RectTransform* c = Content();
    Rect cb, vb;
    if (!c || axis < 0 || axis > 1 || !Bounds(cb, vb)) return;
    const float hidden = cb.size()[axis] - vb.size()[axis];
    const float wantMin = vb.min()[axis] - value * hidden;
    const float move = wantMin - cb.min()[axis];
    if (std::abs(move) > 0.01f) {
        c->anchoredPosition.Set(axis, c->anchoredPosition[axis] + move);
        m_velocity[axis] = 0;
    }
    Notify();
}

// Pressing on a coasting view stops it, even if no drag follows.
void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    m_velocity = glm::vec2(0.f);
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !isActiveAndEnabled()) return;
    RectTransform* v = View();
    RectTransform* c = Content();
    if (!v || !c) return;
    const auto local = ScreenToLocal(*v, e.position);
    if (!local) return;
    m_pointerStart = *local;
    m_contentStart = c->anchoredPosition;
    m_dragging = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!m_dragging || e.button != PointerEventData::InputButton::Left || !isActiveAndEnabled()) return;
    RectTransform* v = View();
    RectTransform* c = Content();
    if (!v || !c) return;
    const auto local = ScreenToLocal(*v, e.position);
    if (!local) return;
    // Measured from where the drag began, not from the last event, so edge corrections do not add
    // up over the drag.
    glm::vec2 position = m_contentStart + (*local - m_pointerStart);
    const glm::vec2 offset = CalculateOffset(position - c->anchoredPosition.value());
    position += offset;
    // `position` now sits exactly at the edge. Subtracting the damped offset puts it back past the
    // edge by the smaller distance: an offset of -100 in a 500 unit view leaves it about 49.5
    // over.
    if (movementType == MovementType::Elastic) {
        const Rect vb = LocalRect(*v);
        if (offset.x != 0) position.x -= RubberDelta(offset.x, vb.width);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, vb.height);
    }
    SetContentAnchoredPosition(position);
    Notify();
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    m_dragging = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
    RectTransform* c = Content();
    if (!c || !isActiveAndEnabled()) return;
    glm::vec2 delta = e.scrollDelta;
    // Canvas y points up, so a positive wheel y lowers the content and brings its upper part into
    // view.
    delta.y *= -1.f;
    // With one free axis the stronger wheel axis drives it, so a sideways wheel also scrolls a
    // vertical list.
    if (vertical && !horizontal) {
        if (std::abs(delta.x) > std::abs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::abs(delta.y) > std::abs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    glm::vec2 position = c->anchoredPosition.value() + delta * scrollSensitivity;
    // Elastic content may pass the edge here; OnLateUpdate brings it back.
    if (movementType == MovementType::Clamped) position += CalculateOffset(position - c->anchoredPosition.value());
    SetContentAnchoredPosition(position);
    Notify();
}

void ScrollRect::OnDisabled() {
    m_dragging = false;
    m_velocity = glm::vec2(0.f);
}

void ScrollRect::OnLateUpdate() {
    RectTransform* c = Content();
    if (!c) return;
    const float dt = static_cast<float>(Time::unscaledDeltaTime());
    const glm::vec2 offset = CalculateOffset(glm::vec2(0.f));
    if (!m_dragging && dt > 0 && (offset != glm::vec2(0.f) || m_velocity != glm::vec2(0.f))) {
        glm::vec2 position = c->anchoredPosition;
        for (int axis = 0; axis < 2; ++axis) {
            // Chosen per axis: one can spring back while the other still coasts.
            if (movementType == MovementType::Elastic && offset[axis] != 0) {
                float speed = m_velocity[axis];
                position[axis] = SmoothDamp(position[axis], position[axis] + offset[axis], speed, elasticity, dt);
                if (std::abs(speed) < 1.f) speed = 0;
                m_velocity[axis] = speed;
            } else if (inertia) {
                // Raising the rate to the power of dt makes the decay independent of frame rate:
                // at 0.135, a speed of 1000 is about 367 after half a second. Speeds below 1
                // become 0, so the motion ends.
                m_velocity[axis] *= std::pow(decelerationRate, dt);
                if (std::abs(m_velocity[axis]) < 1.f) m_velocity[axis] = 0;
                position[axis] += m_velocity[axis] * dt;
            } else {
                m_velocity[axis] = 0;
            }
        }
        if (movementType == MovementType::Clamped) position += CalculateOffset(position - c->anchoredPosition.value());
        SetContentAnchoredPosition(position);
    }
    if (m_dragging && inertia && dt > 0) {
        // Blends the measured drag speed into the velocity, which becomes the coasting speed on
        // release. At 60 frames per second each frame counts for about a sixth, which evens out
        // jitter; from 0.1 s upwards the new value replaces the old.
        const glm::vec2 v = (c->anchoredPosition.value() - m_prevPosition) / dt;
        m_velocity = m_velocity + (v - m_velocity) * std::min(1.f, dt * 10.f);
    }
    // Recorded every frame, dragging or not, so the first frame of a drag does not measure older
    // movement.
    m_prevPosition = c->anchoredPosition;
    Notify();
}

void ScrollRect::Notify() {
    const glm::vec2 n = normalizedPosition();
    if (m_seen && n == m_lastNotified) return;
    const bool first = !m_seen;
    m_seen = true;
    // Stored before the event is raised, so a listener that sets the same position again does not
    // trigger another call.
    m_lastNotified = n;
    if (!first) onValueChanged.Invoke(n);
}

} // namespace engine::ui
