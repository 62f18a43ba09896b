/*
 * Drives values over time as coroutines. A core tween turns accumulated frame time into eased
 * progress and hands it to a callback; the typed tweens wrap it with a getter and setter for one
 * property. Each of them reads its start value once, then steps the core tween itself until it
 * finishes or the target's Ref turns empty.
 */
#include "engine/ui/Tween.h"
#include "engine/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include <algorithm>
#include <cmath>

namespace engine::ui {

// Only the input is clamped: OutBack passes 1 on the way, about 1.088 at t = 0.5. The in-out
// curves join two halves at 0.5, so InOutQuad gives 0.125 at 0.25 and 0.875 at 0.75.
float EaseValue(Ease e, float t) {
    t = std::clamp(t, 0.f, 1.f);
    constexpr float kPi = 3.14159265358979f;
    switch (e) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1.f - (1.f - t) * (1.f - t);
    case Ease::InOutQuad: return t < 0.5f ? 2.f * t * t : 1.f - std::pow(-2.f * t + 2.f, 2.f) / 2.f;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1.f - std::pow(1.f - t, 3.f);
    case Ease::InOutCubic: return t < 0.5f ? 4.f * t * t * t : 1.f - std::pow(-2.f * t + 2.f, 3.f) / 2.f;
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1.f) / 2.f;
    case Ease::OutBack: {
        const float c1 = 1.70158f, c3 = c1 + 1.f;
        return 1.f + c3 * std::pow(t - 1.f, 3.f) + c1 * std::pow(t - 1.f, 2.f);
    }
    }
    return t;
}

Routine Tween(float duration, std::function<void(float)> apply, Ease ease, TimeBase base) {
    if (!apply) co_return;
    // The negated test also catches a NaN duration, which would otherwise apply the start and
    // never reach the end.
    if (!(duration > 0.f)) {
        apply(1.f);
        co_return;
    }
    double elapsed = 0;
    apply(EaseValue(ease, 0.f));
    while (elapsed < duration) {
        // Nothing to do before the end but follow the frames: a run that skips frames goes there.
        const bool unscaled = base == TimeBase::Unscaled;
        co_yield WakeAt{(unscaled ? Time::unscaledTime() : Time::time()) + (duration - elapsed), unscaled};
        elapsed += base == TimeBase::Unscaled ? Time::unscaledDeltaTime() : Time::deltaTime();
        // The literal 1 makes the end exact whatever the curve rounds to: 0.4 s frames over 1 s
        // give linear progress 0.4, 0.8, then 1.
        apply(elapsed >= duration ? 1.f : EaseValue(ease, static_cast<float>(elapsed / duration)));
    }
}

namespace {
// A tween of one value read from and written to a live target.
template<class T, class V, class Get, class Set>
Routine TweenOf(T* target, V to, float duration, Ease ease, TimeBase base, Get get, Set set) {
    // Later accesses go through the Ref, not the raw pointer, because the target may be destroyed
    // between frames.
    Ref<T> ref(target);
    if (!ref) co_return;
    const V from = get(*ref);
    Routine inner = Tween(
        duration,
        [ref, from, to, set](float k) mutable {
        if (T* t = ref.get()) set(*t, k >= 1.f ? to : from + (to - from) * k);
        },
        ease, base);
    while (ref && inner.MoveNext()) co_yield nullptr;
}
} // namespace

// Without a RectTransform the start counts as zero and writes are skipped, but the tween still
// runs its full time.
Routine TweenAnchoredPosition(GameObject* g, glm::vec2 to, float d, Ease e, TimeBase b) {
    return TweenOf(
        g, to, d, e, b,
        [](GameObject& o) { return o.rectTransform() ? o.rectTransform()->anchoredPosition : glm::vec2(0.f); },
        [](GameObject& o, glm::vec2 v) {
        if (auto* rt = o.rectTransform()) rt->anchoredPosition = v;
        });
}

Routine TweenLocalScale(GameObject* g, glm::vec3 to, float d, Ease e, TimeBase b) {
    return TweenOf(
        g, to, d, e, b, [](GameObject& o) { return o.transform().localScale.value(); },
        [](GameObject& o, glm::vec3 v) { o.transform().localScale = v; });
}

// Angles blend per component without wrapping: 350 to 10 turns back through 180 instead of
// crossing 360.
Routine TweenLocalEuler(GameObject* g, glm::vec3 to, float d, Ease e, TimeBase b) {
    return TweenOf(
        g, to, d, e, b, [](GameObject& o) { return o.transform().localEulerAngles(); },
        [](GameObject& o, glm::vec3 v) { o.transform().SetLocalEulerAngles(v); });
}

Routine TweenSizeDelta(GameObject* g, glm::vec2 to, float d, Ease e, TimeBase b) {
    return TweenOf(
        g, to, d, e, b, [](GameObject& o) { return o.rectTransform() ? o.rectTransform()->sizeDelta : glm::vec2(0.f); },
        [](GameObject& o, glm::vec2 v) {
        if (auto* rt = o.rectTransform()) rt->sizeDelta = v;
        });
}

Routine TweenAlpha(CanvasGroup* g, float to, float d, Ease e, TimeBase b) {
    return TweenOf(
        g, to, d, e, b, [](CanvasGroup& c) { return c.alpha; }, [](CanvasGroup& c, float v) { c.alpha = v; });
}

// The colour becomes a vec4 so that the shared arithmetic blends alpha like the other channels.
Routine TweenColor(Graphic* g, Color to, float d, Ease e, TimeBase b) {
    return TweenOf(
        g, glm::vec4(to.r, to.g, to.b, to.a), d, e, b,
        [](Graphic& gr) { return glm::vec4(gr.color.r, gr.color.g, gr.color.b, gr.color.a); },
        [](Graphic& gr, glm::vec4 v) { gr.color = Color(v.x, v.y, v.z, v.w); });
}

} // namespace engine::ui
