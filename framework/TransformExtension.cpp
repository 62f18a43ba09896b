/*
 * Coroutines that move, throw, scale, rotate and resize a transform over engine time. The public
 * functions wrap the raw pointer in a Target, pick how the value is read, written and blended, and
 * hand both to a shared coroutine. That coroutine reads the start value once, then computes each
 * step from the start and the elapsed time, so the frame rate does not change the path. After each
 * yield the target is looked up again, and the tween ends quietly when its object is gone.
 */
#include "framework/TransformExtension.h"

#include <algorithm>
#include <functional>

#include <glm/geometric.hpp>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "framework/UtilPhysics.h"
#include "framework/Vector3Extensions.h"

namespace Tamri {

namespace {

// A transform and the liveness of its object, taken when the tween is made.
class Target {
public:
    // A null transform leaves the reference empty, so get() returns null and the tween ends at its
    // first step.
    explicit Target(engine::Transform* t) : m_transform(t), m_object(t ? &t->gameObject() : nullptr) {}
    // None once the object is destroyed.
    engine::Transform* get() const { return m_object ? m_transform : nullptr; }

private:
    // Must be reached through get(), since the pointer itself does not show that the object was
    // destroyed.
    engine::Transform* m_transform;
    engine::Ref<engine::GameObject> m_object;
};

double Now() { return engine::Time::time(); }

// Elapsed share of the duration, held to 0..1: started at 10 with duration 4, time 11 gives 0.25.
// The duration must be above zero, which the coroutines check before they get here.
float Progress(double startTime, float duration) {
    return static_cast<float>(std::clamp((Now() - startTime) / static_cast<double>(duration), 0.0, 1.0));
}

// How one tweened value is read, written and blended.
template<class V> struct Channel {
    // Plain function pointers, so the lambdas given here cannot capture anything.
    V (*get)(engine::Transform&);
    void (*set)(engine::Transform&, const V&);
    V (*lerp)(const V&, const V&, float);
};

template<class V> V Mix(const V& a, const V& b, float t) { return a + (b - a) * t; }

// The parameters are taken by value because the coroutine outlives the call that made it;
// references could dangle after the first yield.
template<class V> engine::Routine CoLinear(Target target, V end, float duration, Channel<V> channel) {
    engine::Transform* t = target.get();
    if (!t) co_return;
    // Finishes without a yield, and keeps a zero duration out of the division in Progress.
    if (duration <= 0.f) {
        channel.set(*t, end);
        co_return;
    }
    // Read once and never refreshed, so whatever else writes this value during the tween is
    // overwritten at the next step.
    const V start = channel.get(*t);
    const double startTime = Now();
    co_yield nullptr;
    for (;;) {
        t = target.get();
        if (!t) co_return; // destroyed on the way: nothing more to move
        const float progress = Progress(startTime, duration);
        // The end value is written as given, because the blend could miss it by a rounding error.
        if (progress >= 1.f) {
            channel.set(*t, end);
            co_return;
        }
        channel.set(*t, channel.lerp(start, end, progress));
        co_yield nullptr;
    }
}

Channel<glm::vec3> PositionChannel() {
    return {[](engine::Transform& t) { return t.position(); },
            [](engine::Transform& t, const glm::vec3& v) { t.SetPosition(v); }, &Mix<glm::vec3>};
}

// Like CoLinear, but the end is read anew each step, so a moving destination is followed. From x =
// 0, with half the time gone and the destination now at 20, x becomes 10. Losing either object
// stops the move where it is.
engine::Routine CoFollow(Target target, Target destination, float duration, glm::vec3 offset) {
    engine::Transform* t = target.get();
    engine::Transform* d = destination.get();
    if (!t || !d) co_return;
    if (duration <= 0.f) {
        t->SetPosition(d->position() + offset);
        co_return;
    }
    const glm::vec3 start = t->position();
    const double startTime = Now();
    co_yield nullptr;
    for (;;) {
        t = target.get();
        d = destination.get();
        if (!t || !d) co_return;
        const float progress = Progress(startTime, duration);
        const glm::vec3 end = d->position() + offset;
        if (progress >= 1.f) {
            t->SetPosition(end);
            co_return;
        }
        t->SetPosition(Mix(start, end, progress));
        co_yield nullptr;
    }
}

engine::Routine CoMoveToImpl(Target target, glm::vec3 destination, float speed) {
    engine::Transform* t = target.get();
    if (!t) co_return;
    // Distance 10 at speed 5 takes 2 seconds. A speed of zero or less gives duration 0, which
    // places the target at the destination at once.
    const float duration = speed > 0.f ? glm::length(t->position() - destination) / speed : 0.f;
    auto inner = CoLinear<glm::vec3>(target, destination, duration, PositionChannel());
    while (inner.MoveNext()) co_yield nullptr;
}

engine::Routine CoJumpImpl(Target target, glm::vec3 destination, JumpData jumpData) {
    engine::Transform* t = target.get();
    if (!t) co_return;
    const float duration = jumpData.duration();
    if (duration <= 0.f) {
        t->SetPosition(destination);
        co_return;
    }
    const glm::vec3 start = t->position();
    float gravity = 0.f;
    const glm::vec2 speed =
        UtilPhysics::GetThrowSpeed(jumpData, glm::vec2(destination.x - start.x, destination.y - start.y), gravity);
    const double startTime = Now();
    co_yield nullptr;
    for (;;) {
        t = target.get();
        if (!t) co_return;
        // Capped so that a long frame cannot carry the jump past its end; the cap also makes the
        // end test below come true.
        const float time = std::min(duration, static_cast<float>(Now() - startTime));
        // Throw formula: with speed.y 10 and gravity -10, the height is 5 after 1 second and back
        // to 0 after 2. z keeps its start value.
        t->SetPosition(start + glm::vec3(speed.x * time, speed.y * time + time * time * gravity * 0.5f, 0.f));
        if (time >= duration) co_return;
        co_yield nullptr;
    }
}

glm::quat Nlerp(const glm::quat& a, const glm::quat& b, float t) {
    // The shorter way round: q and -q are the same rotation.
    const glm::quat to = glm::dot(a, b) < 0.f ? -b : b;
    // Blending components shortens the quaternion (halfway between two at dot 0 its length is
    // about 0.71), so it is normalized to remain a rotation.
    const glm::quat q(a.w + (to.w - a.w) * t, a.x + (to.x - a.x) * t, a.y + (to.y - a.y) * t, a.z + (to.z - a.z) * t);
    return glm::normalize(q);
}

} // namespace

// Reaches every depth below source, but source itself keeps its own layer.
void TransformExtension::SetChildLayer(engine::Transform* source, int argLayer) {
    if (!source) return;
    for (int i = 0; i < source->childCount(); ++i) {
        engine::Transform* child = source->GetChild(i);
        if (!child) continue;
        child->gameObject().layer = argLayer;
        SetChildLayer(child, argLayer);
    }
}

// Not a coroutine itself, so the Target is made at the call and also notices an object destroyed
// before the first step.
engine::Routine TransformExtension::CoMoveTo(engine::Transform* transform, glm::vec3 destination, float speed) {
    return CoMoveToImpl(Target(transform), destination, speed);
}

engine::Routine TransformExtension::CoMoveFor(engine::Transform* transform, glm::vec3 destination, float duration) {
    return CoLinear<glm::vec3>(Target(transform), destination, duration, PositionChannel());
}

engine::Routine TransformExtension::CoMoveFor(engine::Transform* transform, engine::Transform* destination,
                                              float duration) {
    return CoFollow(Target(transform), Target(destination), duration, glm::vec3(0.f));
}

engine::Routine TransformExtension::CoMoveFor(engine::Transform* transform, engine::Transform* destination,
                                              float duration, glm::vec3 offset) {
    return CoFollow(Target(transform), Target(destination), duration, offset);
}

engine::Routine TransformExtension::CoJumpFor(engine::Transform* transform, glm::vec3 destination, JumpData jumpData) {
    return CoJumpImpl(Target(transform), destination, jumpData);
}

engine::Routine TransformExtension::CoScaleFor(engine::Transform* transform, float fScale, float duration) {
    return CoScaleFor(transform, glm::vec3(fScale), duration);
}

engine::Routine TransformExtension::CoScaleFor(engine::Transform* transform, glm::vec3 destScale, float duration) {
    Channel<glm::vec3> channel{[](engine::Transform& t) { return t.localScale.value(); },
                               [](engine::Transform& t, const glm::vec3& v) { t.localScale = v; }, &Mix<glm::vec3>};
    return CoLinear<glm::vec3>(Target(transform), destScale, duration, std::move(channel));
}

// Blends each axis as a plain number and takes destRotation as given: from 0 to 270 it passes 135
// halfway instead of turning back by 90. The quaternion overload takes the shorter way.
engine::Routine TransformExtension::CoRotateFor(engine::Transform* transform, glm::vec3 destRotation, float duration) {
    Channel<glm::vec3> channel{
        [](engine::Transform& t) { return Vector3Extensions::MakeMinAngle(t.localEulerAngles()); },
        [](engine::Transform& t, const glm::vec3& v) { t.SetLocalEulerAngles(v); }, &Mix<glm::vec3>};
    return CoLinear<glm::vec3>(Target(transform), destRotation, duration, std::move(channel));
}

engine::Routine TransformExtension::CoRotateFor(engine::Transform* transform, glm::quat destRotation, float duration) {
    Channel<glm::quat> channel{[](engine::Transform& t) { return t.localRotation(); },
                               [](engine::Transform& t, const glm::quat& q) { t.SetLocalRotation(q); }, &Nlerp};
    return CoLinear<glm::quat>(Target(transform), destRotation, duration, std::move(channel));
}

// Only x and y of destSize are used. The casts in the channel hold because the Target is built
// from a RectTransform.
engine::Routine TransformExtension::CoSizingFor(engine::RectTransform* rectTransform, glm::vec3 destSize,
                                                float duration) {
    Channel<glm::vec2> channel{
        [](engine::Transform& t) { return static_cast<engine::RectTransform&>(t).size(); },
        [](engine::Transform& t, const glm::vec2& v) { static_cast<engine::RectTransform&>(t).SetSize(v); },
        &Mix<glm::vec2>};
    return CoLinear<glm::vec2>(Target(rectTransform), glm::vec2(destSize.x, destSize.y), duration, std::move(channel));
}

} // namespace Tamri
