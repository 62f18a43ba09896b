#pragma once
// Position, rotation and scale of a scene object, and its place in the hierarchy.
// Owned by its GameObject. World values are computed from the parents on demand.
// Euler angles are in degrees and apply Z first, then X, then Y.
#include <cstdint>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class GameObject;
class Transform;

namespace detail {
// Changes with everything a world matrix or a rectangle is computed from: a local position,
// rotation or scale, a rectangle's fields, a parent, the root area (the layout pass compares it).
inline uint64_t g_transformEpoch = 1;
inline void NoteTransformChange() noexcept { ++g_transformEpoch; }
} // namespace detail

// A public value of a transform (localScale, a rectangle's anchors, pivot, position and size)
// that tells its transform of each change. The vector itself is private: it is read as a
// `const V&` (value(), or where a `const V&` is expected) and written only as a whole (=, +=, -=,
// *=, /=, or one component with Set), each write that changes it noted. A component written in
// place, an increment or a non-const reference would change it unseen, so none of them compiles.
template<class V> class Noted {
public:
    explicit Noted(const V& v) : m_value(v) {}
    Noted(const Noted&) = delete;
    // The one assignment (a braced list becomes a vector first).
    Noted& operator=(const V& v) {
        if (std::memcmp(&m_value, &v, sizeof(V)) != 0) {
            m_value = v;
            Changed();
        }
        return *this;
    }
    Noted& operator=(const Noted& o) { return *this = o.m_value; }
    template<class U> Noted& operator+=(const U& u) { return *this = V(m_value + u); }
    template<class U> Noted& operator-=(const U& u) { return *this = V(m_value - u); }
    template<class U> Noted& operator*=(const U& u) { return *this = V(m_value * u); }
    template<class U> Noted& operator/=(const U& u) { return *this = V(m_value / u); }
    auto operator[](typename V::length_type i) const { return m_value[i]; }
    // Writes one component, noted like a whole value.
    template<class T> void Set(typename V::length_type i, T v) {
        V w = m_value;
        w[i] = v;
        *this = w;
    }
    const V& value() const noexcept { return m_value; }
    operator const V&() const noexcept { return m_value; }
    friend bool operator==(const Noted& a, const V& b) noexcept { return a.m_value == b; }

private:
    friend class Transform;
    friend class RectTransform;
    void Changed() noexcept;
    V m_value;
    Transform* m_owner = nullptr;
};

class Transform {
public:
    virtual ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const noexcept { return *m_gameObject; }

    // ----- hierarchy -----
    Transform* parent() const noexcept { return m_parent; }
    // Moves this transform under `p` (none: to the root) as its last child. With keepWorld the
    // world position, rotation and scale stay as they are. Refused (false) when `p` is this
    // transform or lies below it.
    bool SetParent(Transform* p, bool keepWorld = true);
    Transform* root() noexcept;
    int childCount() const noexcept { return static_cast<int>(m_children.size()); }
    Transform* GetChild(int i) const noexcept; // none when out of range
    const std::vector<Transform*>& children() const noexcept { return m_children; }
    void DetachChildren(); // every child becomes a root (world values kept)
    bool IsChildOf(const Transform* p) const noexcept; // true for p itself and anything below it
    Transform* Find(const std::string& path) const; // child by name; "a/b" walks down
    int GetSiblingIndex() const noexcept;
    void SetSiblingIndex(int i); // clamped into the sibling range
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    // ----- local values -----
    virtual glm::vec3 localPosition() const { return m_localPosition; }
    virtual void SetLocalPosition(const glm::vec3& p) {
        if (std::memcmp(&m_localPosition, &p, sizeof p) == 0) return;
        m_localPosition = p;
        NoteChange();
    }
    Noted<glm::vec3> localScale{glm::vec3(1.f)};
    glm::quat localRotation() const noexcept { return m_localRotation; }
    void SetLocalRotation(const glm::quat& q); // clears the Euler hint
    // The angles last set (read-back hint) when present, otherwise the decomposition of the
    // rotation, each angle in [0, 360).
    glm::vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees); // keeps the angles as read-back hint

    // ----- world values -----
    glm::vec3 position() const;
    void SetPosition(const glm::vec3& world);
    glm::quat rotation() const;
    void SetRotation(const glm::quat& world);
    glm::vec3 eulerAngles() const; // decomposition of rotation(), [0, 360)
    void SetEulerAngles(const glm::vec3& degrees);
    glm::vec3 lossyScale() const; // product of the local scales up the hierarchy

    glm::mat4 localMatrix() const; // translation * rotation * scale
    glm::mat4 localToWorld() const;
    glm::mat4 worldToLocal() const;
    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 TransformDirection(const glm::vec3& local) const; // rotation only

    static glm::quat EulerToQuat(const glm::vec3& degrees);
    static glm::vec3 QuatToEuler(const glm::quat& q); // each angle in [0, 360)

protected:
    explicit Transform(GameObject& go) : m_gameObject(&go) { localScale.m_owner = this; }
    // This transform's own values or its parent changed: its matrices and those of everything
    // below it are computed anew when next read.
    void NoteChange() noexcept {
        detail::NoteTransformChange();
        MarkStale();
    }
    // Called after the parent changed.
    virtual void OnParentChanged() {}
    glm::vec3 m_localPosition{0.f};

private:
    friend class GameObject;
    friend struct World;
    friend class RectTransform;
    // The matrices last computed, with what they were computed from (compared bit for bit, so a
    // value read from the cache is the value a new computation would give).
    struct MatrixCache {
        glm::vec3 localPosition{0.f};
        glm::quat localRotation{1.f, 0.f, 0.f, 0.f};
        glm::vec3 localScale{1.f};
        const Transform* parent = nullptr;
        uint64_t parentVersion = 0;
        uint64_t version = 0; // none cached while 0; otherwise unique to this computed value
        // Computed anew when next read. Whenever it is set, it is set on everything below too, so
        // a transform whose cache is current has current ones all the way up.
        bool stale = true;
        bool hasInverse = false;
        bool hasRotation = false; // world rotation and lossy scale, filled on demand
        bool hasScale = false;
        glm::mat4 world{1.f};
        glm::mat4 inverse{1.f};
        glm::quat rotation{1.f, 0.f, 0.f, 0.f};
        glm::vec3 scale{1.f};
        // The rectangle a rectangular child is laid out in, as of the last walk through here.
        float childRect[4] = {0.f, 0.f, 0.f, 0.f};
    };
    static glm::mat4 ComposeLocal(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale);
    void MarkStale() noexcept;
    template<class V> friend class Noted;
    // The world matrix, through the cache of every transform up to the root.
    const glm::mat4& WorldMatrix() const;
    const glm::mat4& WorldInverse() const;
    // rotation(), lossyScale() and the inverse from the cache; only right after WorldMatrix() left a version
    // other than 0 here (every level up to the root checked).
    const glm::quat& CachedRotation() const;
    const glm::vec3& CachedScale() const;
    const glm::mat4& CachedInverse() const;

    GameObject* m_gameObject;
    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
    glm::quat m_localRotation{1.f, 0.f, 0.f, 0.f};
    std::optional<glm::vec3> m_eulerHint;
    mutable MatrixCache m_matrices;
};

// A 2D rectangle for UI, y upwards: anchors in the parent rectangle (0..1), pivot in its own
// rectangle (0..1), the offset of the pivot from the anchor point, and the size added to the
// anchor span. Its local position follows from these values: x and y are the anchor point in the
// parent's rectangle plus anchoredPosition (setting the local position sets anchoredPosition);
// z is kept as set. Without a rectangular parent the parent rectangle is the root area
// (0, 0, rootSize), so a root with anchors 0..1 and no size delta covers the root area.
class RectTransform : public Transform {
public:
    Noted<glm::vec2> anchorMin{glm::vec2(0.5f)};
    Noted<glm::vec2> anchorMax{glm::vec2(0.5f)};
    Noted<glm::vec2> pivot{glm::vec2(0.5f)};
    Noted<glm::vec2> anchoredPosition{glm::vec2(0.f)};
    Noted<glm::vec2> sizeDelta{glm::vec2(100.f)};

    struct Rect {
        float x = 0, y = 0, w = 0, h = 0; // lower-left corner relative to the pivot, and size
        bool operator==(const Rect&) const = default;
    };
    Rect rect() const; // in local space
    glm::vec2 size() const {
        Rect r = rect();
        return {r.w, r.h};
    }
    // Sets sizeDelta so that the rectangle gets this size (anchors unchanged).
    void SetSize(glm::vec2 size);
    // World corners: bottom-left, top-left, top-right, bottom-right.
    void GetWorldCorners(glm::vec3 out[4]) const;

    glm::vec3 localPosition() const override;
    void SetLocalPosition(const glm::vec3& p) override;

    // The root area (default 1280 x 720) for rectangles without a rectangular parent.
    static void SetRootSize(glm::vec2 size);
    static glm::vec2 rootSize();

protected:
    explicit RectTransform(GameObject& go) : Transform(go) {
        for (auto* v : {&anchorMin, &anchorMax, &pivot, &anchoredPosition, &sizeDelta}) v->m_owner = this;
    }

private:
    friend class GameObject;
    friend class Transform;
    Rect ParentRect() const;
    // SetLocalPosition inside a parent rectangle already known.
    void SetLocalPositionIn(const glm::vec3& p, const Rect& pr);
    // The rectangle and local position inside a parent rectangle `pr`.
    Rect RectIn(const Rect& pr) const;
    glm::vec3 LocalPositionIn(const Rect& pr) const;
};

template<class V> void Noted<V>::Changed() noexcept {
    if (m_owner) m_owner->NoteChange();
}

} // namespace engine
