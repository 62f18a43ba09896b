/*
 * Plays keyframe clips on an object and its children, with a small state machine choosing the
 * clip. Update enters the default state if none is active, takes at most one transition, advances
 * the state's clock, writes the sampled values to the targets and then fires the events passed.
 * Enter looks the targets up once per state entry, and Apply relies on that list following the
 * order of the clip's tracks. A state index of -1 means not started: SetController and OnEnabled
 * set it, and the next Update begins again. Callbacks may switch state or destroy the animator, so
 * Update checks before each event.
 */
#include "engine/ui/Animator.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include <algorithm>
#include <cmath>

namespace engine::ui {

// ---------------------------------------------------------------- curves and clips

float AnimationCurve::Evaluate(float t) const {
    // Needs the keys in time order, which Keys() ensures. An empty curve is 0, and outside the
    // keys the end values hold.
    if (keys.empty()) return 0.f;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // Finds the first key later than t. The two checks above put t strictly between the first and
    // last key, so both it and its predecessor exist. Where two keys share a time, the later one
    // becomes a, which gives a clean jump: with values 10 and 20 both at time 1, t = 1 gives 20.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
    const Keyframe& b = *it;
    const Keyframe& a = *(it - 1);
    if (interpolation == Interpolation::Constant) return a.value;
    const float span = b.time - a.time;
    float u = span > 0 ? (t - a.time) / span : 1.f;
    // Eases in and out while keeping 0 and 1 fixed. Between value 0 at time 0 and value 10 at time
    // 2, t = 0.5 gives u = 0.25, so 2.5 when linear and 1.5625 when smooth.
    if (interpolation == Interpolation::Smooth) u = u * u * (3.f - 2.f * u);
    return a.value + (b.value - a.value) * u;
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    return Keys({{t0, v0}, {t1, v1}}, Interpolation::Linear);
}
AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return Keys({{t0, v0}, {t1, v1}}, Interpolation::Smooth);
}
AnimationCurve AnimationCurve::Constant(float v) { return Keys({{0.f, v}}, Interpolation::Constant); }
AnimationCurve AnimationCurve::Keys(std::vector<Keyframe> k, Interpolation i) {
    AnimationCurve c;
    // Stable, so keys with equal times keep the order they were given in, and with it the
    // direction of a jump.
    std::stable_sort(k.begin(), k.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    c.keys = std::move(k);
    c.interpolation = i;
    return c;
}

// An explicit positive length wins. Otherwise the clip lasts to its longest curve or its latest
// event, so an event after the last key is still reached.
float AnimationClip::duration() const {
    if (length > 0) return length;
    float d = 0;
    for (const auto& t : tracks) d = std::max(d, t.curve.length());
    for (const auto& e : events) d = std::max(d, e.time);
    return d;
}

// ---------------------------------------------------------------- controller

AnimatorController& AnimatorController::AddParameter(std::string name, AnimatorParameter::Type type, float def) {
    parameters.push_back({std::move(name), type, def});
    return *this;
}
AnimatorController& AnimatorController::AddState(std::string name, std::shared_ptr<AnimationClip> clip, float speed) {
    states.push_back({std::move(name), std::move(clip), speed});
    return *this;
}
AnimatorController& AnimatorController::AddTransition(AnimatorTransition t) {
    transitions.push_back(std::move(t));
    return *this;
}
// The pointer goes into the states vector, so a later AddState may invalidate it. Null when no
// state has the name.
const AnimatorState* AnimatorController::FindState(std::string_view name) const {
    for (const auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

// Builds a two-way switch on the bool p. Entry has no clip and only routes: the first Update
// enters it and in the same step moves on to On or Off, whichever fits the value at that moment.
// Later changes of p swap the two states, each starting from time 0.
std::shared_ptr<AnimatorController> AnimatorController::BoolSwitch(const std::string& p,
                                                                   std::shared_ptr<AnimationClip> on,
                                                                   std::shared_ptr<AnimationClip> off, bool def) {
    auto c = std::make_shared<AnimatorController>();
    using M = AnimatorCondition::Mode;
    c->AddParameter(p, AnimatorParameter::Type::Bool, def ? 1.f : 0.f);
    c->AddState("Entry", nullptr).AddState("On", std::move(on)).AddState("Off", std::move(off));
    c->defaultState = "Entry";
    c->AddTransition({"Entry", "On", {{p, M::If}}});
    c->AddTransition({"Entry", "Off", {{p, M::IfNot}}});
    c->AddTransition({"On", "Off", {{p, M::IfNot}}});
    c->AddTransition({"Off", "On", {{p, M::If}}});
    return c;
}

// A single state without transitions. It restarts at each enabling because OnEnabled clears the
// current state.
std::shared_ptr<AnimatorController> AnimatorController::PlayOnEnable(std::shared_ptr<AnimationClip> clip) {
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Play", std::move(clip));
    c->defaultState = "Play";
    return c;
}

// ---------------------------------------------------------------- Animator

int Animator::StringToHash(std::string_view name) {
    uint32_t h = 2166136261u; // FNV-1a
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

// Stops the current state, and the next Update starts the new controller's default one. Parameter
// values already set are kept and apply to the new controller under the same names.
void Animator::SetController(std::shared_ptr<AnimatorController> c) {
    m_controller = std::move(c);
    m_state = -1;
    m_time = 0;
    m_targets.clear();
}

// A value that was set comes first, then the controller's default for that id, then 0. Bools,
// integers and triggers share this float storage, with nonzero as true.
float Animator::Param(int id) const {
    auto it = m_values.find(id);
    if (it != m_values.end()) return it->second;
    if (m_controller)
        for (const auto& p : m_controller->parameters)
            if (StringToHash(p.name) == id) return p.defaultValue;
    return 0.f;
}

void Animator::SetBool(int id, bool v) { m_values[id] = v ? 1.f : 0.f; }
bool Animator::GetBool(int id) const { return Param(id) != 0.f; }
void Animator::SetInteger(int id, int v) { m_values[id] = static_cast<float>(v); }
// Rounds to the nearest integer, so a stored 2.6 reads as 3 rather than 2.
int Animator::GetInteger(int id) const { return static_cast<int>(std::lround(Param(id))); }
void Animator::SetFloat(int id, float v) { m_values[id] = v; }
float Animator::GetFloat(int id) const { return Param(id); }
void Animator::SetTrigger(int id) { m_values[id] = 1.f; }
void Animator::ResetTrigger(int id) { m_values[id] = 0.f; }

bool Animator::Holds(const AnimatorCondition& c) const {
    const float v = Param(StringToHash(c.parameter));
    switch (c.mode) {
    case AnimatorCondition::Mode::If: return v != 0.f;
    case AnimatorCondition::Mode::IfNot: return v == 0.f;
    case AnimatorCondition::Mode::Greater: return v > c.threshold;
    case AnimatorCondition::Mode::Less: return v < c.threshold;
    case AnimatorCondition::Mode::Equals: return v == c.threshold;
    case AnimatorCondition::Mode::NotEqual: return v != c.threshold;
    }
    return false;
}

const std::string& Animator::currentStateName() const {
    static const std::string none;
    if (!m_controller || m_state < 0 || m_state >= static_cast<int>(m_controller->states.size())) return none;
    return m_controller->states[static_cast<size_t>(m_state)].name;
}

// Counts loops as well, since m_time is not wrapped: 5 seconds into a 2 second loop is 2.5. A
// state with no clip or no length reads as 1, so an exit time up to 1 does not hold it back.
float Animator::normalizedTime() const {
    if (!m_controller || m_state < 0) return 0.f;
    const auto& clip = m_controller->states[static_cast<size_t>(m_state)].clip;
    const float d = clip ? clip->duration() : 0.f;
    return d > 0 ? m_time / d : 1.f;
}

// A looping clip never finishes, a state without a clip is finished at once, and before any state
// is entered the answer is false.
bool Animator::isFinished() const {
    if (!m_controller || m_state < 0) return false;
    const auto& clip = m_controller->states[static_cast<size_t>(m_state)].clip;
    return !clip || (!clip->loop && m_time >= clip->duration());
}

// The caller guarantees a controller and a valid state index.
void Animator::Enter(int state, float time) {
    m_state = state;
    m_time = time;
    // Events at time 0 belong only to a start from the beginning; entering partway must not fire
    // them.
    m_fireStart = time <= 0.f;
    m_targets.clear();
    const auto& clip = m_controller->states[static_cast<size_t>(state)].clip;
    if (!clip) return;
    for (const auto& tr : clip->tracks) {
        GameObject* g = &gameObject();
        if (!tr.path.empty()) {
            // An empty path means the animator's own object. A path that finds nothing still adds
            // an empty entry, because Apply pairs targets with tracks by index.
            Transform* t = transform().Find(tr.path);
            g = t ? &t->gameObject() : nullptr;
        }
        m_targets.emplace_back(g);
    }
}

// Starts a state directly, without looking at transitions; 0.5 on a 2 second clip begins at 1
// second. An unknown name changes nothing. The pose itself is written by the next Update.
void Animator::Play(std::string_view name, float normalizedTime) {
    if (!m_controller) return;
    for (size_t i = 0; i < m_controller->states.size(); ++i)
        if (m_controller->states[i].name == name) {
            const auto& clip = m_controller->states[i].clip;
            Enter(static_cast<int>(i), clip ? normalizedTime * clip->duration() : 0.f);
            return;
        }
}

void Animator::OnEnabled() {
    // Starting over from the default state also looks the targets up again, so children changed
    // while disabled are picked up.
    m_state = -1;
    m_time = 0;
}

void Animator::OnUpdate() {
    const double dt = updateMode == UpdateMode::UnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    Update(static_cast<float>(dt));
}

void Animator::Update(float dt) {
    if (!m_controller || m_controller->states.empty()) return;
    // Reads none once the animator is destroyed, which an event callback below may do.
    Ref<Animator> self(this);
    if (m_state < 0) {
        int def = 0;
        for (size_t i = 0; i < m_controller->states.size(); ++i)
            if (m_controller->states[i].name == m_controller->defaultState) def = static_cast<int>(i);
        Enter(def, 0.f);
    }
    // One transition per step.
    for (const AnimatorTransition& t : m_controller->transitions) {
        const std::string& cur = currentStateName();
        // Transitions are tried in list order and the first that passes is taken. An empty from
        // matches whatever state is current, and then a move to that same state needs
        // canTransitionToSelf.
        if (!t.from.empty() && t.from != cur) continue;
        if (t.from.empty() && t.to == cur && !t.canTransitionToSelf) continue;
        // Compares the time reached by earlier steps, because this step's dt is added further
        // down.
        if (t.hasExitTime && normalizedTime() < t.exitTime) continue;
        bool ok = true;
        for (const auto& c : t.conditions)
            if (!Holds(c)) {
                ok = false;
                break;
            }
        if (!ok) continue;
        int to = -1;
        for (size_t i = 0; i < m_controller->states.size(); ++i)
            if (m_controller->states[i].name == t.to) to = static_cast<int>(i);
        // An unknown target is passed over before the triggers are reset, so they remain available
        // to later transitions.
        if (to < 0) continue;
        for (const auto& c : t.conditions) // triggers are used up by the transition
            for (const auto& p : m_controller->parameters)
                if (p.name == c.parameter && p.type == AnimatorParameter::Type::Trigger)
                    ResetTrigger(StringToHash(p.name));
        Enter(to, 0.f);
        break;
    }
    const AnimatorState& st = m_controller->states[static_cast<size_t>(m_state)];
    std::shared_ptr<AnimationClip> clip = st.clip; // kept while callbacks run
    if (!clip) return;
    const float len = clip->duration();
    const float prev = m_time;
    const bool fireStart = m_fireStart;
    m_fireStart = false;
    // Negative speeds hold the clock in place instead of playing backwards.
    float now = prev + std::max(0.f, dt * speed * st.speed);
    // A clip that does not loop stays at its end, and its last values go on being written each
    // step. A loop's clock keeps growing and is wrapped only for sampling: 5 seconds in a 2 second
    // clip samples at 1.
    if (!clip->loop) now = std::min(now, len);
    m_time = now;
    Apply(clip->loop && len > 0 ? std::fmod(now, len) : now);
    // Events passed in (prev, now], with the wrap of a loop; those at 0 when the state began.
    const int state = m_state;
    auto fire = [&](float from, float to, bool includeFrom) {
        for (const AnimationEvent& e : clip->events) {
            if (!self || !isActiveAndEnabled() || m_state != state) return;
            // The start of a range is normally left out because the previous step already covered
            // it as its end.
            if ((e.time > from || (includeFrom && e.time >= from)) && e.time <= to && e.callback) e.callback(*this);
        }
    };
    if (!clip->loop || len <= 0) {
        fire(prev, now, fireStart);
    } else {
        float from = std::fmod(prev, len);
        // Splits the step at the loop's end. With a length of 2, going from 1.5 to 2.5 fires the
        // events in (1.5, 2] and then those in [0, 0.5]. A step longer than the clip goes round
        // several times and fires its events again on each pass.
        float remaining = now - prev;
        bool include = fireStart;
        while (remaining > 0 && self) {
            const float to = std::min(len, from + remaining);
            fire(from, to, include);
            remaining -= to - from;
            from = 0;
            include = true;
            // A pass that ends before the clip's end is the last one; stopping here keeps a
            // rounding remainder from starting another.
            if (to < len) break;
        }
    }
}

void Animator::Apply(float t) {
    const AnimatorState& st = m_controller->states[static_cast<size_t>(m_state)];
    if (!st.clip) return;
    const auto& tracks = st.clip->tracks;
    // Bounded by both lists, since the targets date from Enter and the clip's tracks could have
    // grown since.
    for (size_t i = 0; i < tracks.size() && i < m_targets.size(); ++i) {
        GameObject* g = m_targets[i].get();
        // The target was not found or has been destroyed; the other tracks still play.
        if (!g) continue;
        const float v = tracks[i].curve.Evaluate(t);
        Transform& tr = g->transform();
        RectTransform* rt = g->rectTransform();
        switch (tracks[i].property) {
        case AnimProperty::AnchoredPositionX:
            // The RectTransform properties are skipped on objects that have none.
            if (rt) rt->anchoredPosition.Set(0, v);
            break;
        case AnimProperty::AnchoredPositionY:
            if (rt) rt->anchoredPosition.Set(1, v);
            break;
        case AnimProperty::SizeDeltaX:
            if (rt) rt->sizeDelta.Set(0, v);
            break;
        case AnimProperty::SizeDeltaY:
            if (rt) rt->sizeDelta.Set(1, v);
            break;
        case AnimProperty::LocalPositionX: {
            // Reads the vector, changes one axis and writes it back, so tracks on the other axes
            // and values set elsewhere are kept. The Euler cases below do the same.
            glm::vec3 p = tr.localPosition();
            p.x = v;
            tr.SetLocalPosition(p);
            break;
        }
        case AnimProperty::LocalPositionY: {
            glm::vec3 p = tr.localPosition();
            p.y = v;
            tr.SetLocalPosition(p);
            break;
        }
        case AnimProperty::LocalScaleX: tr.localScale.Set(0, v); break;
        case AnimProperty::LocalScaleY: tr.localScale.Set(1, v); break;
        // Scales x and y together and leaves z as it is.
        case AnimProperty::LocalScale: tr.localScale = glm::vec3(v, v, tr.localScale[2]); break;
        case AnimProperty::LocalEulerX: {
            glm::vec3 e = tr.localEulerAngles();
            e.x = v;
            tr.SetLocalEulerAngles(e);
            break;
        }
        case AnimProperty::LocalEulerY: {
            glm::vec3 e = tr.localEulerAngles();
            e.y = v;
            tr.SetLocalEulerAngles(e);
            break;
        }
        case AnimProperty::LocalEulerZ: {
            glm::vec3 e = tr.localEulerAngles();
            e.z = v;
            tr.SetLocalEulerAngles(e);
            break;
        }
        case AnimProperty::GraphicAlpha:
            if (auto* gr = g->GetComponent<Graphic>()) gr->color.a = v;
            break;
        case AnimProperty::CanvasGroupAlpha:
            if (auto* cg = g->GetComponent<CanvasGroup>()) cg->alpha = v;
            break;
        case AnimProperty::Active:
            // A curve acts as a switch with its threshold at 0.5: a linear 0 to 1 over one second
            // turns the object on just after half a second. SetActive is called only on a change,
            // not on each step.
            if (g->activeSelf() != (v > 0.5f)) g->SetActive(v > 0.5f);
            break;
        }
    }
}

} // namespace engine::ui
