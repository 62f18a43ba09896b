#include <glm/gtc/epsilon.hpp>

#include "EngineFixture.h"

using namespace engine;
using namespace enginetest;

namespace {
bool Near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    return glm::all(glm::epsilonEqual(a, b, eps));
}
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
    EXPECT_TRUE(Near(c->transform().localPosition(), {1.f, 4.5f, 1.5f}));

    auto* d = GameObject::Create("d");
    d->transform().SetLocalPosition({1, 0, 0});
    d->transform().SetParent(&p->transform(), false);
    EXPECT_TRUE(Near(d->transform().position(), {10, 2, 0}));
    EXPECT_TRUE(Near(p->transform().InverseTransformPoint(d->transform().position()), {1, 0, 0}));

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
    EXPECT_EQ(go->transform().localEulerAngles(), glm::vec3(-90, 400, 10)) << "the hint";
    const glm::vec3 cases[] = {{10, 20, 30}, {0, 0, 0}, {350, 180, 5}, {90, 45, 0}, {270, 10, 0}, {45, 300, 200}};
    for (const auto& deg : cases) {
        const glm::quat q = Transform::EulerToQuat(deg);
        go->transform().SetLocalRotation(q);
        const glm::vec3 back = go->transform().localEulerAngles();
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.f);
            EXPECT_LT(back[i], 360.f);
        }
        EXPECT_TRUE(SameRotation(Transform::EulerToQuat(back), q)) << deg.x << "," << deg.y << "," << deg.z;
    }
    EXPECT_TRUE(Near(Transform::QuatToEuler(Transform::EulerToQuat({10, 20, 30})), {10, 20, 30}));
}

TEST_F(EngineTest, RectTransformPlacesItselfByAnchorsAndPivot) {
    RectTransform::SetRootSize({1280, 720});
    auto* canvas = GameObject::Create("canvas", true);
    RectTransform* c = canvas->rectTransform();
    ASSERT_NE(c, nullptr);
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
    EXPECT_TRUE(Near(corners[0], {600, 335, 0}));
    EXPECT_TRUE(Near(corners[2], {700, 385, 0}));

    // Stretch horizontally with a margin, pivot at the top-left.
    r->anchorMin = {0, 1};
    r->anchorMax = {1, 1};
    r->pivot = {0, 1};
    r->sizeDelta = {-20, 40};
    r->anchoredPosition = {10, -5};
    EXPECT_EQ(r->rect(), (RectTransform::Rect{0, -40, 1260, 40}));
    r->GetWorldCorners(corners);
    EXPECT_TRUE(Near(corners[1], {10, 715, 0}));
    EXPECT_TRUE(Near(corners[3], {1270, 675, 0}));

    r->SetLocalPosition(r->localPosition() + glm::vec3(5, 5, 0));
    EXPECT_EQ(r->anchoredPosition, glm::vec2(15, 0));
    r->SetSize({200, 60});
    EXPECT_EQ(r->size(), glm::vec2(200, 60));
}
