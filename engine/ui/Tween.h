#pragma once
// Tweens are routines: start one on any component (`owner->StartRoutine(ui::TweenAlpha(...))`).
// The first step applies the start (progress 0), every frame after it advances by the frame
// time, and the last step applies the end value exactly. A duration of 0 or less applies the end
// at once. The typed forms end early when their target is destroyed.
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/ui/Color.h"
#include <functional>
#include <glm/glm.hpp>

namespace engine::ui {

class Graphic;
class CanvasGroup;

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InOutSine, OutBack };
// The eased value of t (clamped to 0..1); 0 at 0 and 1 at 1.
float EaseValue(Ease e, float t);

enum class TimeBase { Game, Unscaled };

// Calls apply(eased progress) once per frame for `duration` seconds.
Routine Tween(float duration, std::function<void(float)> apply, Ease ease = Ease::Linear,
              TimeBase base = TimeBase::Game);

Routine TweenAnchoredPosition(GameObject* target, glm::vec2 to, float duration, Ease ease = Ease::Linear,
                              TimeBase base = TimeBase::Game);
Routine TweenLocalScale(GameObject* target, glm::vec3 to, float duration, Ease ease = Ease::Linear,
                        TimeBase base = TimeBase::Game);
Routine TweenLocalEuler(GameObject* target, glm::vec3 to, float duration, Ease ease = Ease::Linear,
                        TimeBase base = TimeBase::Game);
Routine TweenSizeDelta(GameObject* target, glm::vec2 to, float duration, Ease ease = Ease::Linear,
                       TimeBase base = TimeBase::Game);
Routine TweenAlpha(CanvasGroup* target, float to, float duration, Ease ease = Ease::Linear,
                   TimeBase base = TimeBase::Game);
Routine TweenColor(Graphic* target, Color to, float duration, Ease ease = Ease::Linear, TimeBase base = TimeBase::Game);

} // namespace engine::ui
