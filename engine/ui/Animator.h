#pragma once
// Animation controllers: a small state machine per object, driven by named parameters (bool,
// int, float, trigger) as the screens set them ("Show", "isOpen", ...). Each state plays a clip
// whose tracks move properties of the object or of its children over time (position, size,
// scale, rotation, alpha, active state) and whose events call back at set times (the end of a
// card's turn calls the card's finish step).
//
// Per frame (the update step, or Update(dt) by hand): at most one transition is taken from the
// current state (its conditions all hold and, with hasExitTime, the clip has reached exitTime),
// then the clip advances by dt * speed * state speed, the events passed are called in order, and
// the pose at the new time is applied. A clip that does not loop holds its last pose.
// Enabling the Animator (again) restarts its default state at time 0; parameters keep their
// values. The card flip is a LocalEulerY track: the 2D drawing squeezes the card by cos(ry).
#include "engine/Component.h"
#include "engine/Object.h"
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::ui {

class Animator;

enum class AnimProperty {
    AnchoredPositionX,
    AnchoredPositionY,
    SizeDeltaX,
    SizeDeltaY,
    LocalPositionX,
    LocalPositionY,
    LocalScaleX,
    LocalScaleY,
    LocalScale, // x and y together
    LocalEulerX,
    LocalEulerY,
    LocalEulerZ,
    GraphicAlpha, // alpha of the first Graphic's colour
    CanvasGroupAlpha,
    Active, // active while the value is above 0.5
};

struct Keyframe {
    float time = 0;
    float value = 0;
};

class AnimationCurve {
public:
    enum class Interpolation { Linear, Smooth, Constant };
    Interpolation interpolation = Interpolation::Linear;
    std::vector<Keyframe> keys; // ascending time

    float Evaluate(float t) const;
    float length() const { return keys.empty() ? 0.f : keys.back().time; }

    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
    static AnimationCurve Constant(float v);
    static AnimationCurve Keys(std::vector<Keyframe> keys, Interpolation i = Interpolation::Linear);
};

struct AnimationTrack {
    std::string path; // child path from the animated object ("a/b"); empty: itself
    AnimProperty property = AnimProperty::GraphicAlpha;
    AnimationCurve curve;
};

struct AnimationEvent {
    float time = 0;
    std::function<void(Animator&)> callback;
};

struct AnimationClip {
    std::string name;
    float length = 0; // 0: the longest track
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;

    float duration() const;
};

struct AnimatorParameter {
    enum class Type { Float, Int, Bool, Trigger };
    std::string name;
    Type type = Type::Bool;
    float defaultValue = 0;
};

struct AnimatorCondition {
    enum class Mode { If, IfNot, Greater, Less, Equals, NotEqual };
    std::string parameter;
    Mode mode = Mode::If;
    float threshold = 0;
};

struct AnimatorTransition {
    std::string from; // empty: from any state
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.f; // normalised time of the clip
    bool canTransitionToSelf = false;
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<AnimationClip> clip; // none: an empty state
    float speed = 1.f;
};

// A controller can be shared by many animators (a template); each Animator keeps its own state.
class AnimatorController {
public:
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState; // empty: the first state

    AnimatorController& AddParameter(std::string name, AnimatorParameter::Type type, float defaultValue = 0);
    AnimatorController& AddState(std::string name, std::shared_ptr<AnimationClip> clip, float speed = 1.f);
    AnimatorController& AddTransition(AnimatorTransition t);
    const AnimatorState* FindState(std::string_view name) const;

    // A bool parameter switches between two clips: "On" while true, "Off" while false; the first
    // update enters the state of the current value.
    static std::shared_ptr<AnimatorController> BoolSwitch(const std::string& parameter,
                                                          std::shared_ptr<AnimationClip> onClip,
                                                          std::shared_ptr<AnimationClip> offClip,
                                                          bool defaultValue = false);
    // One state that plays `clip` whenever the Animator is enabled.
    static std::shared_ptr<AnimatorController> PlayOnEnable(std::shared_ptr<AnimationClip> clip);
};

class Animator : public Component {
public:
    enum class UpdateMode { Normal, UnscaledTime };

    float speed = 1.f;
    UpdateMode updateMode = UpdateMode::Normal;

    // The engine-wide identifier of a parameter name (stable across runs).
    static int StringToHash(std::string_view name);

    void SetController(std::shared_ptr<AnimatorController> c);
    const std::shared_ptr<AnimatorController>& controller() const { return m_controller; }

    void SetBool(std::string_view name, bool v) { SetBool(StringToHash(name), v); }
    void SetBool(int id, bool v);
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
    bool GetBool(int id) const;
    void SetInteger(std::string_view name, int v) { SetInteger(StringToHash(name), v); }
    void SetInteger(int id, int v);
    int GetInteger(int id) const;
    void SetFloat(std::string_view name, float v) { SetFloat(StringToHash(name), v); }
    void SetFloat(int id, float v);
    float GetFloat(int id) const;
    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    void SetTrigger(int id);
    void ResetTrigger(int id);

    // Jumps to a state at a normalised time (its pose applies at the next update).
    void Play(std::string_view state, float normalizedTime = 0.f);
    const std::string& currentStateName() const;
    float normalizedTime() const;
    // A clip that does not loop has reached its end.
    bool isFinished() const;

    // Steps the machine by dt seconds (the update step calls it with the frame time).
    void Update(float dt);

protected:
    void OnEnabled() override;
    void OnUpdate() override;

private:
    float Param(int id) const;
    bool Holds(const AnimatorCondition& c) const;
    void Enter(int state, float time);
    void Apply(float t);
    std::shared_ptr<AnimatorController> m_controller;
    std::map<int, float> m_values;
    int m_state = -1;
    float m_time = 0;
    bool m_fireStart = false; // events at time 0 of a state just entered
    std::vector<Ref<GameObject>> m_targets;
};

} // namespace engine::ui
