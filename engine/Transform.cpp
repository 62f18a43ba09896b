/*
 * Keeps the parent and child links and derives world matrices from local values, on demand.
 * WorldMatrix climbs to the nearest ancestor whose cache is current, then walks back down and
 * rebuilds the matrices whose inputs differ. Inverse, rotation and scale are derived from that
 * cache when first asked for. A rectangle has no fixed local position: it follows from the
 * parent's rectangle, which the same walk leaves in childRect. Code that changes a local value
 * must note the change, or readers keep getting the old matrix.
 */
#include "engine/Transform.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/GameObject.h"
#include "engine/World.h"

namespace engine {

namespace {
glm::vec2 g_rootSize{1280.f, 720.f};

// The result lies in [0, 360): -30 gives 330 and 725 gives 5.
float Wrap360(float deg) {
    float r = std::fmod(deg, 360.f);
    if (r < 0.f) r += 360.f;
    if (r >= 360.f) r -= 360.f; // fmod of a tiny negative value
    return r;
}

// A zero divisor gives 0 instead of infinity or NaN, so a child moved under a flattened parent
// gets a finite local scale.
glm::vec3 SafeDiv(const glm::vec3& a, const glm::vec3& b) {
    glm::vec3 r;
    for (int i = 0; i < 3; ++i) r[i] = b[i] != 0.f ? a[i] / b[i] : 0.f;
    return r;
}
} // namespace

Transform::~Transform() = default;

// ---------------------------------------------------------------- hierarchy

bool Transform::SetParent(Transform* p, bool keepWorld) {
    if (p == m_parent) return true;
    // IsChildOf counts a transform as its own child, so this refuses `p == this` as well as a
    // descendant. Either would close a loop that the upward walks never leave.
    if (p && p->IsChildOf(this)) return false;
    glm::vec3 wPos{0.f}, wScale{1.f};
    glm::quat wRot{1.f, 0.f, 0.f, 0.f};
    if (keepWorld) {
        wPos = glm::vec3(WorldMatrix()[3]);
        // The world values have to be read before the links change. Version 0 means WorldMatrix
        // did not cache this chain, so rotation and scale are then computed by recursion.
        if (m_matrices.version != 0) {
            wRot = CachedRotation();
            wScale = CachedScale();
        } else {
            wRot = rotation();
            wScale = lossyScale();
        }
    }
    GameObject& go = gameObject();
    World::Get().Restamp(go);
    Scene* const oldScene = p ? nullptr : go.scene(); // only a new root needs it
    if (m_parent) {
        // A child is in its parent's list once; the one moved is most often the last.
        auto& sib = m_parent->m_children;
        for (size_t i = sib.size(); i-- > 0;)
            if (sib[i] == this) {
                sib.erase(sib.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
    }
    m_parent = p;
    NoteChange();
    if (p) p->m_children.push_back(this);
    else go.m_scene = oldScene; // a new root stays in the scene it was in
    if (keepWorld) {
        // The new parent's chain is checked once; its rotation, scale and inverse are
        // then read from the cache (the writes below touch only this transform).
        const bool parentCached = p && (p->WorldMatrix(), p->m_matrices.version != 0);
        const glm::quat oldLocal = m_localRotation;
        // World rotation is parent times local, so local is the parent's inverse times world: a
        // world turn of 90 degrees about Y under a parent turned the same way becomes no turn.
        const glm::quat newLocal =
            p ? glm::normalize(glm::inverse(parentCached ? p->CachedRotation() : p->rotation()) * wRot) : wRot;
        // q and -q are the same rotation, hence the absolute dot product. When the local turn is
        // practically unchanged, the Euler angles last set remain valid and are kept.
        if (std::abs(glm::dot(oldLocal, newLocal)) < 0.999999f) m_eulerHint.reset();
        m_localRotation = newLocal;
        NoteChange();
        // Undoes the product in lossyScale per component: a world scale of 6 under a parent scale
        // of 2 becomes 3.
        localScale = p ? SafeDiv(wScale, parentCached ? p->CachedScale() : p->lossyScale()) : wScale;
        if (parentCached) {
            const glm::vec3 lp(p->CachedInverse() * glm::vec4(wPos, 1.f));
            if (RectTransform* rt = go.rectTransform()) {
                // The parent's walk just now left the rectangle this one is laid out in.
                const float* r = p->m_matrices.childRect;
                rt->SetLocalPositionIn(lp, {r[0], r[1], r[2], r[3]});
            } else {
                SetLocalPosition(lp);
            }
        } else {
            SetPosition(wPos);
        }
    }
    OnParentChanged();
    World::Get().HierarchyChanged(go);
    return true;
}

Transform* Transform::root() noexcept {
    Transform* t = this;
    while (t->m_parent) t = t->m_parent;
    return t;
}

Transform* Transform::GetChild(int i) const noexcept {
    if (i < 0 || i >= childCount()) return nullptr;
    return m_children[static_cast<size_t>(i)];
}

void Transform::DetachChildren() {
    // A copy, because each SetParent erases its transform from m_children.
    auto kids = m_children;
    for (Transform* t : kids) t->SetParent(nullptr, true);
}

bool Transform::IsChildOf(const Transform* p) const noexcept {
    if (!p) return false;
    for (const Transform* t = this; t; t = t->m_parent)
        if (t == p) return true;
    return false;
}

// Follows one child name per '/' part and takes the first match at each level without going back:
// with two children "Arm", "Arm/Hand" is searched in the first alone. An empty part, as after a
// trailing slash, matches only a child with an empty name.
Transform* Transform::Find(const std::string& path) const {
    const Transform* cur = this;
    size_t start = 0;
    while (cur) {
        const size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const Transform* next = nullptr;
        for (Transform* c : cur->m_children)
            if (c->gameObject().name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        if (slash == std::string::npos) return const_cast<Transform*>(next);
        cur = next;
        start = slash + 1;
    }
    return nullptr;
}

int Transform::GetSiblingIndex() const noexcept {
    if (!m_parent) {
        // Among the roots of its scene, in creation order.
        int i = 0;
        // For a root this walks World's object list, so the cost grows with the number of objects.
        for (auto& o : World::Get().objects) {
            if (!o || o->transform().m_parent || o->m_scene != m_gameObject->m_scene) continue;
            if (&o->transform() == this) return i;
            ++i;
        }
        return 0;
    }
    auto& sib = m_parent->m_children;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(int i) {
    if (!m_parent) return; // roots keep creation order
    auto& sib = m_parent->m_children;
    const auto at = std::find(sib.begin(), sib.end(), this);
    if (at == sib.end()) return; // cannot happen: a child is in its parent's list
    // Out-of-range indices are clamped: -5 becomes the first place and 99 the last.
    const auto to = sib.begin() + std::clamp(i, 0, static_cast<int>(sib.size()) - 1);
    // Rotating the span keeps the order of the others. Moving A to index 2 in A B C D gives B C A
    // D; moving D to index 1 gives A D B C. No change is noted, as matrices do not depend on
    // sibling order.
    if (to > at) std::rotate(at, at + 1, to + 1);
    else if (to < at) std::rotate(to, at, at + 1);
}

void Transform::SetAsLastSibling() {
    if (!m_parent || m_parent->m_children.back() == this) return;
    SetSiblingIndex(static_cast<int>(m_parent->m_children.size()));
}

// ---------------------------------------------------------------- rotation

namespace {
// glm::angleAxis without the sine and cosine of a zero angle (1 and the half angle itself, signed
// zero included), which most Euler angles of a scene are.
glm::quat AxisTurn(float angle, const glm::vec3& axis) {
    const float half = angle * 0.5f;
    if (half == 0.f) return glm::quat(1.f, axis * half);
    return glm::angleAxis(angle, axis);
}
} // namespace

glm::quat Transform::EulerToQuat(const glm::vec3& deg) {
    // No turn at all (+0 each, the usual case): the product below is exactly this.
    static constexpr glm::vec3 kNone{0.f};
    // Compared as bits because -0 equals 0 under ==. A -0 angle goes through the product below,
    // which may carry the sign on.
    if (std::memcmp(&deg, &kNone, sizeof deg) == 0) return glm::quat(1.f, 0.f, 0.f, 0.f);
    const glm::vec3 r = glm::radians(deg);
    const glm::quat qx = AxisTurn(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = AxisTurn(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = AxisTurn(r.z, glm::vec3(0, 0, 1));
    return qy * qx * qz; // Z first, then X, then Y
}

// Reads the angles back from the matrix of Y times X times Z, the order used in EulerToQuat.
// There, entry (1,2) is -sin x, while (0,2) and (2,2) are sin y and cos y times cos x, so atan2
// cancels the common factor. The lambda swaps the indices because glm stores columns first.
glm::vec3 Transform::QuatToEuler(const glm::quat& q) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    auto R = [&](int row, int col) { return m[col][row]; };
    // Rounding can push the sine just past 1, where asin would return NaN.
    const float sx = std::clamp(-R(1, 2), -1.f, 1.f);
    float x = std::asin(sx), y, z;
    if (std::abs(sx) < 0.9999995f) {
        y = std::atan2(R(0, 2), R(2, 2));
        z = std::atan2(R(1, 0), R(1, 1));
    } else { // gimbal lock: the Z angle is folded into Y
        y = std::atan2(-R(2, 0), R(0, 0));
        z = 0.f;
    }
    const glm::vec3 d = glm::degrees(glm::vec3(x, y, z));
    return {Wrap360(d.x), Wrap360(d.y), Wrap360(d.z)};
}

// The Euler hint is dropped even if the rotation turns out unchanged, so later angles come from
// the quaternion. Equal bits skip the note and leave cached matrices current.
void Transform::SetLocalRotation(const glm::quat& q) {
    const glm::quat n = glm::normalize(q);
    m_eulerHint.reset();
    if (std::memcmp(&n, &m_localRotation, sizeof n) == 0) return;
    m_localRotation = n;
    NoteChange();
}

// The hint returns angles as they were set: 370 reads back as 370, where the quaternion would give
// 10.
glm::vec3 Transform::localEulerAngles() const { return m_eulerHint ? *m_eulerHint : QuatToEuler(m_localRotation); }

void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
    const glm::quat q = EulerToQuat(degrees);
    // Stored before the bit test, so the new angles read back even when they describe the same
    // turn as before.
    m_eulerHint = degrees;
    if (std::memcmp(&q, &m_localRotation, sizeof q) == 0) return;
    m_localRotation = q;
    NoteChange();
}

// ---------------------------------------------------------------- world values

glm::mat4 Transform::ComposeLocal(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale) {
    glm::mat4 m = glm::translate(glm::mat4(1.f), position);
    m *= glm::mat4_cast(rotation);
    return glm::scale(m, scale);
}

glm::mat4 Transform::localMatrix() const { return ComposeLocal(localPosition(), m_localRotation, localScale); }

namespace {
// Unlike ==, this tells -0 from 0 and finds a NaN equal to itself, so a NaN value does not force a
// rebuild on each walk.
template<class T> bool SameBits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }
// Raised before each use, so a built matrix has a version of at least 1 and 0 is free to mean "not
// cached".
uint64_t g_matrixVersion = 0;
constexpr int kCachedDepth = 64;
} // namespace

// Stopping early relies on WorldMatrix clearing the flag from the top down: a current transform
// has no stale ancestor, so a stale one has no current descendant.
void Transform::MarkStale() noexcept {
    if (m_matrices.stale) return; // everything below is stale already
    m_matrices.stale = true;
    for (Transform* c : m_children) c->MarkStale();
}

// Returns a reference into the cache, whose contents a later walk may overwrite; copy it if the
// old value is needed after a change. The method is const but writes the caches of this transform
// and of its stale ancestors.
const glm::mat4& Transform::WorldMatrix() const {
#ifndef NDEBUG
    // Debug builds check every cached matrix against one computed from scratch, the same way.
    if (!m_matrices.stale) {
        const Transform* up[kCachedDepth];
        int k = 0;
        for (const Transform* t = this; t && k < kCachedDepth; t = t->m_parent) up[k++] = t;
        if (k < kCachedDepth) {
            RectTransform::Rect pr{0.f, 0.f, g_rootSize.x, g_rootSize.y};
            glm::mat4 world(1.f);
            for (int i = k - 1; i >= 0; --i) {
                const Transform* t = up[i];
                glm::vec3 lp = t->m_localPosition;
                if (const RectTransform* rt = t->m_gameObject->rectTransform()) {
                    lp = rt->LocalPositionIn(pr);
                    pr = rt->RectIn(pr);
                } else {
                    pr = {0.f, 0.f, g_rootSize.x, g_rootSize.y};
                }
                const glm::mat4 local = ComposeLocal(lp, t->m_localRotation, t->localScale);
                world = i == k - 1 ? local : world * local;
            }
            assert(SameBits(world, m_matrices.world) &&
                   "a transform value changed without a note (a vector component written?)");
        }
    }
#endif
    if (!m_matrices.stale) return m_matrices.world;
    // Up to the first transform whose cache is current (everything above it is current too).
    const Transform* chain[kCachedDepth];
    int n = 0;
    const Transform* top = this;
    for (; top && top->m_matrices.stale; top = top->m_parent) {
        if (n == kCachedDepth) { // deeper than any real scene: computed without the cache
            MatrixCache& c = m_matrices;
            // The stale flag stays set, so the next call tries again. Version 0 warns callers off
            // the cached inverse, rotation and scale, which may belong to an older matrix.
            c.world = m_parent ? m_parent->localToWorld() * localMatrix() : localMatrix();
            c.version = 0;
            return c.world;
        }
        chain[n++] = top;
    }
    // From there down: a rectangle's local position follows from its parent's rectangle.
    RectTransform::Rect parentRect{0.f, 0.f, g_rootSize.x, g_rootSize.y};
    const Transform* parent = top;
    const MatrixCache* above = top ? &top->m_matrices : nullptr;
    if (above) parentRect = {above->childRect[0], above->childRect[1], above->childRect[2], above->childRect[3]};
    for (int i = n - 1; i >= 0; --i) {
        const Transform* t = chain[i];
        glm::vec3 lp;
        if (const RectTransform* rt = t->m_gameObject->rectTransform()) {
            lp = rt->LocalPositionIn(parentRect);
            parentRect = rt->RectIn(parentRect);
        } else {
            lp = t->m_localPosition;
            parentRect = {0.f, 0.f, g_rootSize.x, g_rootSize.y};
        }
        MatrixCache& c = t->m_matrices;
        const uint64_t parentVersion = above ? above->version : 0;
        // Stale means "look again", not "rebuild". The parent pointer catches a move in the
        // hierarchy, and the version catches a rebuilt parent: if it went from 7 to 8, a child
        // that recorded 7 rebuilds though its own values are the same. If nothing differs, the
        // matrix and its derived values are kept.
        if (c.version == 0 || c.parent != parent || c.parentVersion != parentVersion ||
            !SameBits(c.localPosition, lp) || !SameBits(c.localRotation, t->m_localRotation) ||
            !SameBits(c.localScale, t->localScale.value())) {
            const glm::mat4 local = ComposeLocal(lp, t->m_localRotation, t->localScale);
            c.world = above ? above->world * local : local;
            c.localPosition = lp;
            c.localRotation = t->m_localRotation;
            c.localScale = t->localScale;
            c.parent = parent;
            c.parentVersion = parentVersion;
            c.version = ++g_matrixVersion;
            c.hasInverse = false;
            c.hasRotation = false;
            c.hasScale = false;
        }
        c.stale = false;
        // Written even when the matrix was kept: a new sizeDelta changes this rectangle but not
        // its own local position, and the children are laid out from the rectangle.
        c.childRect[0] = parentRect.x;
        c.childRect[1] = parentRect.y;
        c.childRect[2] = parentRect.w;
        c.childRect[3] = parentRect.h;
        parent = t;
        above = &c;
    }
    return m_matrices.world;
}

const glm::mat4& Transform::WorldInverse() const {
    const glm::mat4& world = WorldMatrix();
    MatrixCache& c = m_matrices;
    if (c.version == 0) { // not cached: computed anew
        c.inverse = glm::inverse(world);
        return c.inverse;
    }
    return CachedInverse();
}

// Needs a WorldMatrix call just before that left a non-zero version, as it inverts the stored
// matrix without checking that it is current. CachedRotation and CachedScale have the same
// precondition.
const glm::mat4& Transform::CachedInverse() const {
    MatrixCache& c = m_matrices;
    if (!c.hasInverse) {
        c.inverse = glm::inverse(c.world);
        c.hasInverse = true;
    }
    return c.inverse;
}

const glm::quat& Transform::CachedRotation() const {
    MatrixCache& c = m_matrices;
    if (!c.hasRotation) {
        // The recursion may read the parent's cache without a check, because the walk that made
        // this one current did the same for those above.
        c.rotation = m_parent ? glm::normalize(m_parent->CachedRotation() * m_localRotation) : m_localRotation;
        c.hasRotation = true;
    }
    return c.rotation;
}

const glm::vec3& Transform::CachedScale() const {
    MatrixCache& c = m_matrices;
    if (!c.hasScale) {
        c.scale = m_parent ? m_parent->CachedScale() * localScale.value() : localScale.value();
        c.hasScale = true;
    }
    return c.scale;
}

glm::mat4 Transform::localToWorld() const { return WorldMatrix(); }

glm::mat4 Transform::worldToLocal() const { return WorldInverse(); }

glm::vec3 Transform::position() const { return glm::vec3(WorldMatrix()[3]); }

void Transform::SetPosition(const glm::vec3& world) {
    if (!m_parent) {
        SetLocalPosition(world);
        return;
    }
    // This call has to come first: it brings the parent's matrix and childRect up to date. If the
    // parent is still stale afterwards, its chain was too deep to cache and childRect cannot be
    // used.
    const glm::vec3 local(m_parent->WorldInverse() * glm::vec4(world, 1.f));
    const MatrixCache& pc = m_parent->m_matrices;
    if (RectTransform* rt = m_gameObject->rectTransform(); rt && !pc.stale) {
        // The parent's walk just now left the rectangle this one is laid out in.
        rt->SetLocalPositionIn(local, {pc.childRect[0], pc.childRect[1], pc.childRect[2], pc.childRect[3]});
        return;
    }
    SetLocalPosition(local);
}

// Recurses to the root without the cache. Normalizing at each level keeps rounding errors from
// building up.
glm::quat Transform::rotation() const {
    return m_parent ? glm::normalize(m_parent->rotation() * m_localRotation) : m_localRotation;
}

void Transform::SetRotation(const glm::quat& world) {
    SetLocalRotation(m_parent ? glm::inverse(m_parent->rotation()) * world : world);
}

glm::vec3 Transform::eulerAngles() const { return QuatToEuler(rotation()); }

// Leaves no Euler hint behind, since SetRotation ends in SetLocalRotation. Angles read later are
// computed from the quaternion, so 370 comes back as about 10.
void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(EulerToQuat(degrees)); }

// A product per component that ignores rotation, so under a turned parent with unequal scales it
// does not describe the skew held in the matrix.
glm::vec3 Transform::lossyScale() const {
    return m_parent ? m_parent->lossyScale() * localScale.value() : localScale.value();
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(WorldMatrix() * glm::vec4(local, 1.f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(WorldInverse() * glm::vec4(world, 1.f));
}

// Scale and position are left out, so the length of the vector is kept.
glm::vec3 Transform::TransformDirection(const glm::vec3& local) const { return rotation() * local; }

// ---------------------------------------------------------------- RectTransform

void RectTransform::SetRootSize(glm::vec2 size) {
    if (size == g_rootSize) return;
    g_rootSize = size;
    // Every rectangle without a rectangular parent is laid out in the root area.
    detail::NoteTransformChange();
    // Marking the roots is enough, as MarkStale carries on down through the children.
    for (auto& o : World::Get().objects)
        if (o && !o->transform().parent()) o->transform().MarkStale();
}
glm::vec2 RectTransform::rootSize() { return g_rootSize; }

RectTransform::Rect RectTransform::ParentRect() const {
    // The parent's last walk left it, and nothing has changed since.
    const Transform* p = parent();
    // Release builds return the kept rectangle at once. Debug builds compute it anyway and compare
    // the two below.
    const bool known = p && !p->m_matrices.stale;
    const float* kept = p ? p->m_matrices.childRect : nullptr;
#ifdef NDEBUG
    if (known) return {kept[0], kept[1], kept[2], kept[3]};
#endif
    // Up the unbroken run of rectangles above, then their rectangles from the top down.
    const RectTransform* chain[kCachedDepth];
    int n = 0;
    for (const Transform* t = parent(); t; t = t->parent()) {
        const RectTransform* rt = t->gameObject().rectTransform();
        if (!rt) break;
        if (n == kCachedDepth)
            return static_cast<const RectTransform*>(parent())->rect(); // needlessly deep: one level at a time
        chain[n++] = rt;
    }
    Rect r{0.f, 0.f, g_rootSize.x, g_rootSize.y};
    for (int i = n - 1; i >= 0; --i) r = chain[i]->RectIn(r);
#ifndef NDEBUG
    assert((!known || r == Rect{kept[0], kept[1], kept[2], kept[3]}) &&
           "a rectangle changed without a note (a vector component written?)");
#endif
    return r;
}

// The result is relative to the rectangle's own pivot. In a parent 1280 wide, anchors 0 to 1 with
// sizeDelta -100 give a width of 1180, and pivot 0.5 puts the left edge at -590. With equal
// anchors the size is sizeDelta itself.
RectTransform::Rect RectTransform::RectIn(const Rect& pr) const {
    const glm::vec2 &amin = anchorMin, &amax = anchorMax, &size = sizeDelta, &piv = pivot;
    const float w = pr.w * (amax.x - amin.x) + size.x;
    const float h = pr.h * (amax.y - amin.y) + size.y;
    return {-piv.x * w, -piv.y * h, w, h};
}

RectTransform::Rect RectTransform::rect() const { return RectIn(ParentRect()); }

void RectTransform::SetSize(glm::vec2 size) {
    const Rect pr = ParentRect();
    const glm::vec2 span = anchorMax.value() - anchorMin.value();
    // Solves RectIn for sizeDelta: a width of 300 in a parent 1280 wide with anchors 0 to 1 needs
    // -980.
    sizeDelta = glm::vec2(size.x - pr.w * span.x, size.y - pr.h * span.y);
}

glm::vec3 RectTransform::localPosition() const { return LocalPositionIn(ParentRect()); }

glm::vec3 RectTransform::LocalPositionIn(const Rect& pr) const {
    const glm::vec2 &amin = anchorMin, &amax = anchorMax;
    // The pivot picks the reference point between the two anchors. In a parent from -640 to 640,
    // anchors 0 to 1 and pivot 0.5 give 0, so an anchoredPosition of 10 lands at 10; with both
    // anchors at 0 the reference is -640 and the result -630.
    const glm::vec2 anchor = amin + (amax - amin) * pivot.value();
    const glm::vec2 ref{pr.x + pr.w * anchor.x, pr.y + pr.h * anchor.y};
    return {ref + anchoredPosition.value(), m_localPosition.z};
}

void RectTransform::SetLocalPosition(const glm::vec3& p) { SetLocalPositionIn(p, ParentRect()); }

void RectTransform::SetLocalPositionIn(const glm::vec3& p, const Rect& pr) {
    const glm::vec3 cur = LocalPositionIn(pr);
    // Moves by the difference, which leaves anchors and pivot alone: going from x 10 to x 25 adds
    // 15.
    anchoredPosition += glm::vec2(p) - glm::vec2(cur); // noted when it moves
    if (std::memcmp(&m_localPosition, &p, sizeof p) == 0) return;
    m_localPosition = p; // only z is read back; x and y follow from the rectangle
    NoteChange();
}

void RectTransform::GetWorldCorners(glm::vec3 out[4]) const {
    const Rect r = rect();
    const glm::mat4& m = WorldMatrix();
    // The corners run around the outline from the minimum x and y, with maximum y next. They are
    // relative to the pivot, so this transform's own matrix takes them to the world.
    const glm::vec4 local[4] = {
        {r.x, r.y, 0, 1}, {r.x, r.y + r.h, 0, 1}, {r.x + r.w, r.y + r.h, 0, 1}, {r.x + r.w, r.y, 0, 1}};
    for (int i = 0; i < 4; ++i) out[i] = glm::vec3(m * local[i]);
}

} // namespace engine
