#pragma once
// Tweens of a transform over frames, measured in game time (they stand still while the game is
// paused and follow the game speed), and the layer of a subtree.
//
//     MonoCoroutineExtension::SafeStopCo(this, m_moveCo, true);
//     MonoCoroutineExtension::SafeStartCo(this, m_moveCo,
//         TransformExtension::CoMoveFor(&transform(), target, 0.3f), [this] { OnArrived(); });
//
// Step contract of every tween: the first step only records the start (nothing moves) unless the
// duration is 0 or less, which sets the end value at once and ends; each later step sets the
// interpolated value; the first step at or after the end time sets the exact end value and ends.
// A target that is none or destroyed ends the tween at once and is left as it is, in the first
// step and in every later one; the following tweens end the same way when their destination goes.
// The target is captured when the tween is made, so pass a transform that is alive at that moment.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/Routine.h"
#include "engine/Transform.h"
#include "framework/JumpData.h"

namespace Tamri {

class TransformExtension {
public:
    // Sets the layer of every descendant's object, depth first, children in index order; the
    // source's own layer stays.
    static void SetChildLayer(engine::Transform* source, int argLayer);

    // World position to a point at a speed (0 or less: at once).
    static engine::Routine CoMoveTo(engine::Transform* transform, glm::vec3 destination, float speed);
    // World position to a fixed point.
    static engine::Routine CoMoveFor(engine::Transform* transform, glm::vec3 destination, float duration);
    // World position to another object's position (plus an offset), read again at every step.
    static engine::Routine CoMoveFor(engine::Transform* transform, engine::Transform* destination, float duration);
    static engine::Routine CoMoveFor(engine::Transform* transform, engine::Transform* destination, float duration,
                                     glm::vec3 offset);
    // World x and y along a parabola (z stays); the last step is at the jump's duration.
    static engine::Routine CoJumpFor(engine::Transform* transform, glm::vec3 destination, JumpData jumpData);
    // Local scale.
    static engine::Routine CoScaleFor(engine::Transform* transform, float fScale, float duration);
    static engine::Routine CoScaleFor(engine::Transform* transform, glm::vec3 destScale, float duration);
    // Local rotation: by Euler angles (the start folded into -180..180 per angle, the destination
    // as given, so (0, 370, 0) turns a full turn more than (0, 10, 0)), or by quaternion.
    static engine::Routine CoRotateFor(engine::Transform* transform, glm::vec3 destRotation, float duration);
    static engine::Routine CoRotateFor(engine::Transform* transform, glm::quat destRotation, float duration);
    // The rectangle's size (x and y of destSize).
    static engine::Routine CoSizingFor(engine::RectTransform* rectTransform, glm::vec3 destSize, float duration);
};

} // namespace Tamri
