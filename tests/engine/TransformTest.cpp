/*
 * Checks where transforms and rectangles end up in the world as parents, anchors, rotations and
 * sibling order change. Expected positions are worked out by hand and compared with a tolerance
 * through Near and SameRotation. The cached world matrices are instead compared byte for byte
 * between two equal chains of objects, one read before the change and one not, so a value left
 * stale by a missed change shows up as a difference.
 */
#include <cstring>
#include <functional>

#include <glm/gtc/epsilon.hpp>

#include "EngineFixture.h"

using namespace engine;
using namespace enginetest;

namespace {
// The tolerance is absolute and applies to each component by itself.
bool Near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) { return glm::all(glm::epsilonEqual(a, b, eps)); }
// A quaternion and its negative are the same rotation, hence the abs. For unit quaternions the dot
// product is the cosine of half the angle between them, so the limit allows about half a degree.
bool SameRotation(const glm::quat& a, const glm::quat& b) { return std::abs(glm::dot(a, b)) > 0.99999f; }
} // namespace

TEST_F(EngineTest, ReparentingKeepsWorldValuesOrLocalOnes) {
    auto* p = GameObject::Create("p");
    p->transform().SetLocalPosition({10, 0, 0});
    p->transform().SetLocalEulerAngles({0, 0, 90});
    p->transform().localScale = glm::vec3(2.f);
    auto* c = GameObject::Create("c");
    c->transform().SetLocalPosition({1, 2, 3});
    c->transform().SetLocalEulerAngles({0, 30, 0});
    const glm::quat worldRot = c->transform().rotation();

    ASSERT_TRUE(c->transform().SetParent(&p->transform()));
    EXPECT_TRUE(Near(c->transform().position(), {1, 2, 3}));
    EXPECT_TRUE(SameRotation(c->transform().rotation(), worldRot));
    EXPECT_TRUE(Near(c->transform().lossyScale(), glm::vec3(1.f)));
    // World (1, 2, 3) less the parent's (10, 0, 0) is (-9, 2, 3); turned back by 90 degrees it is
    // (2, 9, 3), and halved for the parent's scale (1, 4.5, 1.5).
    EXPECT_TRUE(Near(c->transform().localPosition(), {1.f, 4.5f, 1.5f}));

    auto* d = GameObject::Create("d");
    d->transform().SetLocalPosition({1, 0, 0});
    // With false the local values stay and the world ones change: (1, 0, 0) is doubled, turned to
    // (0, 2, 0) and moved to (10, 2, 0).
    d->transform().SetParent(&p->transform(), false);
    EXPECT_TRUE(Near(d->transform().position(), {10, 2, 0}));
    EXPECT_TRUE(Near(p->transform().InverseTransformPoint(d->transform().position()), {1, 0, 0}));

    // c already hangs below p, so this would close a loop. The call answers false, as it does for
    // a transform made its own parent.
    EXPECT_FALSE(p->transform().SetParent(&c->transform())) << "no cycles";
    EXPECT_FALSE(p->transform().SetParent(&p->transform()));
    EXPECT_EQ(p->transform().Find("d"), &d->transform());
    EXPECT_EQ(d->transform().GetSiblingIndex(), 1);
    d->transform().SetAsFirstSibling();
    EXPECT_EQ(p->transform().GetChild(0), &d->transform());
}

TEST_F(EngineTest, EulerAnglesReadBackAsSetAndDecomposeIntoRange) {
    auto* go = GameObject::Create("e");
    go->transform().SetLocalEulerAngles({-90, 400, 10});
    // Angles set directly are handed back as given, not wrapped: 400 stays 400.
    EXPECT_EQ(go->transform().localEulerAngles(), glm::vec3(-90, 400, 10)) << "the hint";
    // With X at 90 or 270 the Y and Z turns share one axis, so many angle triples give the same
    // rotation. That is why the loop compares rotations and not angles.
    const glm::vec3 cases[] = {{10, 20, 30}, {0, 0, 0}, {350, 180, 5}, {90, 45, 0}, {270, 10, 0}, {45, 300, 200}};
    for (const auto& deg : cases) {
        const glm::quat q = Transform::EulerToQuat(deg);
        // Setting a quaternion replaces the angles kept from before; those read next are computed
        // from it and lie in [0, 360).
        go->transform().SetLocalRotation(q);
        const glm::vec3 back = go->transform().localEulerAngles();
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.f);
            EXPECT_LT(back[i], 360.f);
        }
        EXPECT_TRUE(SameRotation(Transform::EulerToQuat(back), q)) << deg.x << "," << deg.y << "," << deg.z;
    }
    EXPECT_TRUE(Near(Transform::QuatToEuler(Transform::EulerToQuat({10, 20, 30})), {10, 20, 30}));

    // Zero angles (of either sign) are exactly the turn through the full formula.
    for (const glm::vec3 deg : {glm::vec3(0.f), glm::vec3(-0.f, 0.f, -0.f), glm::vec3(0.f, 180.f, 0.f),
                                glm::vec3(-0.f, 33.f, 270.f), glm::vec3(45.f, -0.f, 0.f)}) {
        const glm::vec3 r = glm::radians(deg);
        // Z is applied first, then X, then Y.
        const glm::quat want = glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
                               glm::angleAxis(r.z, glm::vec3(0, 0, 1));
        const glm::quat got = Transform::EulerToQuat(deg);
        // Compared as bytes because == treats 0 and -0 as equal.
        EXPECT_EQ(std::memcmp(&got, &want, sizeof(glm::quat)), 0) << deg.x << "," << deg.y << "," << deg.z;
    }
}

TEST_F(EngineTest, RectTransformPlacesItselfByAnchorsAndPivot) {
    RectTransform::SetRootSize({1280, 720});
    auto* canvas = GameObject::Create("canvas", true);
    RectTransform* c = canvas->rectTransform();
    ASSERT_NE(c, nullptr);
    // Anchors on opposite corners with no sizeDelta make the canvas fill the 1280 x 720 root.
    c->anchorMin = {0, 0};
    c->anchorMax = {1, 1};
    c->sizeDelta = {0, 0};
    glm::vec3 corners[4];
    c->GetWorldCorners(corners);
    EXPECT_TRUE(Near(corners[0], {0, 0, 0}));
    EXPECT_TRUE(Near(corners[2], {1280, 720, 0}));

    auto* item = GameObject::Create("item", &canvas->transform(), true);
    RectTransform* r = item->rectTransform();
    r->sizeDelta = {100, 50};
    r->anchoredPosition = {10, 0};
    r->GetWorldCorners(corners);
    // A new rectangle has its anchors and pivot in the middle: the pivot lands at (640 + 10, 360),
    // and half of 100 x 50 to each side gives 600 to 700 and 335 to 385.
    EXPECT_TRUE(Near(corners[0], {600, 335, 0}));
    EXPECT_TRUE(Near(corners[2], {700, 385, 0}));

    // Stretch horizontally with a margin, pivot at the top-left.
    r->anchorMin = {0, 1};
    r->anchorMax = {1, 1};
    r->pivot = {0, 1};
    r->sizeDelta = {-20, 40};
    r->anchoredPosition = {10, -5};
    // The rectangle is relative to the pivot, so with the pivot at the top-left it reaches down to
    // -40. Its width is the anchored 1280 less 20; its height is sizeDelta alone, as both anchors
    // share one y.
    EXPECT_EQ(r->rect(), (RectTransform::Rect{0, -40, 1260, 40}));
    r->GetWorldCorners(corners);
    // The anchor point (0, 720) plus (10, -5). Corners run from the bottom-left through top-left
    // and top-right to the bottom-right.
    EXPECT_TRUE(Near(corners[1], {10, 715, 0}));
    EXPECT_TRUE(Near(corners[3], {1270, 675, 0}));

    r->SetLocalPosition(r->localPosition() + glm::vec3(5, 5, 0));
    // Moving the local position is carried over to the anchored one: (10, -5) + (5, 5).
    EXPECT_EQ(r->anchoredPosition, glm::vec2(15, 0));
    // Sets the resulting size, not sizeDelta, which for this stretched width has to become 200 -
    // 1280 = -1080.
    r->SetSize({200, 60});
    EXPECT_EQ(r->size(), glm::vec2(200, 60));
}

namespace {
// A root, a rectangle below it, a rectangle below that and a plain leaf, all set off from zero.
struct Chain {
    GameObject *root, *panel, *slot, *leaf;
    // The tag only keeps the names of two chains apart; the tests reach the objects through the
    // pointers.
    explicit Chain(const std::string& tag) {
        root = GameObject::Create(tag + "root");
        root->transform().SetLocalPosition({5, 6, 0});
        root->transform().SetLocalEulerAngles({0, 0, 30});
        panel = GameObject::Create(tag + "panel", &root->transform(), true);
        RectTransform& p = *panel->rectTransform();
        p.anchorMin = {0.f, 0.f};
        p.anchorMax = {1.f, 1.f};
        p.sizeDelta = {-40.f, -20.f};
        slot = GameObject::Create(tag + "slot", &panel->transform(), true);
        RectTransform& s = *slot->rectTransform();
        // Pinned to the panel's bottom-right corner, so a change of the panel's size also moves
        // the slot and the leaf.
        s.anchorMin = s.anchorMax = {1.f, 0.f};
        s.anchoredPosition = {-15.f, 25.f};
        s.localScale = {1.5f, 1.5f, 1.f};
        leaf = GameObject::Create(tag + "leaf", &slot->transform());
        leaf->transform().SetLocalPosition({3, -2, 1});
    }
    // Gives three matrices for each object, in the order root, panel, slot, leaf. A failing index
    // i belongs to object i / 3: matrix 7 is the slot's worldToLocal.
    std::vector<glm::mat4> Matrices() const {
        std::vector<glm::mat4> out;
        for (GameObject* g : {root, panel, slot, leaf}) {
            out.push_back(g->transform().localToWorld());
            out.push_back(g->transform().worldToLocal());
            const glm::quat q = g->transform().rotation();
            // Not a transform but a container for the rotation, rectangle and local position.
            // Zeroed first, so that columns left unset compare equal.
            glm::mat4 r(0.f);
            r[0] = glm::vec4(q.x, q.y, q.z, q.w);
            if (const RectTransform* rt = g->rectTransform()) {
                const RectTransform::Rect rc = rt->rect();
                r[1] = glm::vec4(rc.x, rc.y, rc.w, rc.h);
            }
            r[2] = glm::vec4(g->transform().localPosition(), 0.f);
            out.push_back(r);
        }
        return out;
    }
};
} // namespace

// World matrices are kept between reads: whatever changes in between, by any write to a field
// that compiles (the others do not: NotedWritesTest), a read gives exactly what a chain that was
// never read before gives.
TEST_F(EngineTest, WorldValuesFollowEveryChangeAboveAndBelow) {
    struct Case {
        const char* name;
        // Runs once on each chain, so it has to work through the chain it is given and have the
        // same effect both times.
        std::function<void(Chain&)> change;
    };
    const std::vector<Case> cases =
        {
            {"leaf scale field",
             [](Chain& c) {
        c.leaf->transform().localScale = {2.f, 1.f, 1.f};
             }},
            {"root moved",
             [](Chain& c) {
        c.root->transform().SetLocalPosition({-7, 1, 2});
             }},
                            {"root rotated",
                             [](Chain& c) {
        c.root->transform().SetLocalRotation(glm::angleAxis(0.4f, glm::vec3(0, 1, 0)));
                             }},
        {"panel size field",
         [](Chain& c) {
        c.panel->rectTransform()->sizeDelta = {-100.f, 60.f};
         }},
        {"panel anchors",
         [](Chain& c) {
        c.panel->rectTransform()->anchorMax = {0.5f, 1.f};
         }},
        {"panel grown", [](Chain& c) { c.panel->rectTransform()->sizeDelta += glm::vec2(12.f, -4.f); }},
        {"slot moved back", [](Chain& c) { c.slot->rectTransform()->anchoredPosition -= glm::vec2(5.f, 3.f); }},
        {"leaf scale doubled, then a third",
         [](Chain& c) {
        // Two compound writes with no read in between; both must count.
        c.leaf->transform().localScale *= 2.f;
        c.leaf->transform().localScale /= 3.f;
         }},
        {"one anchor component of the slot", [](Chain& c) { c.slot->rectTransform()->anchorMin.Set(0, 0.25f); }},
        {"one scale component of the leaf", [](Chain& c) { c.leaf->transform().localScale.Set(1, 3.f); }},
        {"panel scale copied from the slot",
         [](Chain& c) { c.panel->transform().localScale = c.slot->transform().localScale; }},
        {"panel grown, the slot read, then the leaf moved",
         [](Chain& c) {
        // Reading the slot brings it up to date while the leaf below is still behind. The leaf
        // then also moves by itself, and the final read has to show both changes.
        c.panel->rectTransform()->sizeDelta = {-50.f, 30.f};
        (void)c.slot->transform().position();
        c.leaf->transform().SetLocalPosition({-1, 4, 0});
         }},
        {"a second leaf read under the panel, then the panel turned",
         [](Chain& c) {
        // Gives the panel a second branch that has been read, so the turn has to reach both
        // children and not just the chain.
        GameObject* other = GameObject::Create(c.root->name() + "other", &c.panel->transform());
        (void)other->transform().position();
        c.panel->transform().SetLocalEulerAngles({0.f, 0.f, 12.f});
        (void)other->transform().position();
         }},
        {"slot pivot",
         [](Chain& c) {
        c.slot->rectTransform()->pivot = {0.f, 1.f};
         }},
        {"slot turned",
         [](Chain& c) {
        c.slot->transform().SetLocalEulerAngles({10.f, 0.f, 45.f});
         }},
        {"slot world position",
         [](Chain& c) {
        c.slot->transform().SetPosition({100, 200, 0});
         }},
        {"root area",
         [](Chain&) {
        // Touches no object of the chain: the area is shared by all rectangles, and kept values
        // that depend on it must still follow.
        RectTransform::SetRootSize({1000.f, 500.f});
         }},
        {"slot moved under the root", [](Chain& c) { c.slot->transform().SetParent(&c.root->transform(), false); }},
        {"panel detached", [](Chain& c) { c.panel->transform().SetParent(nullptr, true); }},
        {"root scale field, then slot under the root with the world kept",
         [](Chain& c) {
        // Keeping the world values means computing new local ones from the root's matrix, which
        // must already include the scale written just before.
        c.root->transform().localScale = {2.f, 3.f, 1.f};
        c.slot->transform().SetParent(&c.root->transform(), true);
         }},
        {"root rotated, then leaf under the root with the world kept",
         [](Chain& c) {
        c.root->transform().SetLocalEulerAngles({0.f, 20.f, -60.f});
        c.leaf->transform().SetParent(&c.root->transform(), true);
         }},
        {"panel size field, then slot out and back in with the world kept",
         [](Chain& c) {
        // Leaving the panel needs the slot's world values under the new panel size, and coming
        // back needs the panel's own, both without a read in between.
        c.panel->rectTransform()->sizeDelta = {-60.f, 10.f};
        c.slot->transform().SetParent(nullptr, true);
        c.slot->transform().SetParent(&c.panel->transform(), true);
         }},
        };
    const glm::vec2 rootSize = RectTransform::rootSize();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // An earlier case may have left another root area behind, and both chains must start from
        // the same one.
        RectTransform::SetRootSize(rootSize);
        // Only the first chain is read before the change; the second has no kept values that could
        // be stale.
        Chain read("a"), fresh("b");
        (void)read.Matrices();
        (void)read.leaf->transform().position();
        k.change(read);
        k.change(fresh);
        // No tolerance is used: a kept matrix must have exactly the bits that a first computation
        // gives.
        const auto got = read.Matrices(), want = fresh.Matrices();
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(std::memcmp(&got[i], &want[i], sizeof(glm::mat4)), 0) << "matrix " << i;
    }
    RectTransform::SetRootSize(rootSize);
}

// The target is the index the child has after the move: b taken out of abcd leaves acd, and put at
// 3 gives acdb. Targets outside the list go to the nearest end, so 99 means last and -5 first.
TEST_F(EngineTest, SiblingIndexMovesAChildAndClampsOutOfRange) {
    struct Case {
        int child, to;
        std::string order;
    };
    const std::vector<Case> cases = {
        {1, 1, "abcd"},  {1, 0, "bacd"},  {1, 3, "acdb"}, {3, 3, "abcd"},
        {0, 99, "bcda"}, {3, -5, "dabc"}, {2, 2, "abcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.child) + " to " + std::to_string(c.to));
        auto* p = GameObject::Create("p");
        std::vector<GameObject*> kids;
        for (const char* n : {"a", "b", "c", "d"}) kids.push_back(GameObject::Create(n, &p->transform()));
        kids[static_cast<size_t>(c.child)]->transform().SetSiblingIndex(c.to);
        std::string order;
        for (Transform* t : p->transform().children()) order += t->gameObject().name();
        EXPECT_EQ(order, c.order);
    }
}
