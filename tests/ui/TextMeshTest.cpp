// Texts placed like meshes and their outlines: the 2D label that shows a text mesh, the eight
// outline copies (colour, placement, depth, shared material) and the helper that keeps them in step.
#include <glm/glm.hpp>

#include "UiFrameworkFixture.h"
#include "engine/GameObject.h"
#include "engine/ui/Build.h"
#include "engine/ui/Canvas.h"
#include "ui/framework/TextMesh.h"
#include "ui/framework/TextMeshOutline.h"

using namespace Tamri;
using engine::GameObject;
using engine::ui::Color;
using engine::ui::TextAnchor;

namespace {

// Each test sets up a text mesh under a canvas, runs frames and compares the scene objects that
// result. The mesh's settings reach its 2D label with the next frame, or at once through Apply or
// SetOutlineText. An outline added to the same object stays empty until its first frame, then
// builds eight copies as children of the mesh, each a text mesh with a label of its own. Later
// texts and colours are passed on to those copies while their offsets stay as built, so it matters
// which checks stand before and after a call to Frames.
class FwTextMesh : public fwtest::FwUiTest {
protected:
    TextMesh* MakeTextMesh(const std::string& content) {
        GameObject* canvas = engine::ui::MakeCanvas("Canvas");
        GameObject* go = GameObject::Create("title", &canvas->transform(), true);
        auto* mesh = go->AddComponent<TextMesh>();
        mesh->text = content;
        mesh->fontSize = 24;
        return mesh;
    }
    // Picks direct children by name, since the mesh's own label is a child too and must not be
    // counted. Child order is kept, and the tests rely on it when they index a copy by its place
    // in the build order.
    static std::vector<GameObject*> Outlines(TextMesh* mesh) {
        std::vector<GameObject*> out;
        for (engine::Transform* child : mesh->transform().children())
            if (child->gameObject().name() == TextMeshOutline::OUTLINE_NAME) out.push_back(&child->gameObject());
        return out;
    }
};

TEST_F(FwTextMesh, LabelFollowsTheMeshAndItsRenderer) {
    TextMesh* mesh = MakeTextMesh("a\tb");
    ASSERT_TRUE(mesh->renderer()); // added with the text mesh
    ASSERT_TRUE(mesh->label());
    // Anchor and alignment each supply half of the label's alignment: LowerRight gives the row and
    // Center the column, so LowerCenter is expected below. The pivot follows the anchor alone,
    // hence (1, 0).
    mesh->anchor = TextAnchor::LowerRight;
    mesh->alignment = TextAlignment::Center;
    mesh->tabSize = 2;
    mesh->characterSize = 0.5f;
    mesh->color = Color(1, 0, 0, 0.5f);
    Frames(1);

    engine::ui::Text* label = mesh->label();
    // The tab turns into tabSize spaces, two here. Padding to the next multiple of two would leave
    // only one space after the single letter.
    EXPECT_EQ(label->text, "a  b");
    EXPECT_EQ(label->fontSize, 24);
    EXPECT_EQ(label->alignment, TextAnchor::LowerCenter); // rows from the anchor, lines aligned
    EXPECT_EQ(label->color, Color(1, 0, 0, 0.5f));
    auto* rt = label->gameObject().rectTransform();
    ASSERT_TRUE(rt);
    EXPECT_EQ(rt->pivot, glm::vec2(1.f, 0.f)); // the lower right corner at the origin
    EXPECT_EQ(rt->localPosition(), glm::vec3(0.f));
    // characterSize ends up in the transform's scale, which is why the label's font size is still
    // 24.
    EXPECT_FLOAT_EQ(rt->localScale.value().x, 0.5f);
    EXPECT_GT(rt->sizeDelta.value().x, 0.f);

    mesh->fontSize = 0;
    mesh->renderer()->SetEnabled(false);
    Frames(1);
    EXPECT_EQ(label->fontSize, TextMesh::DEFAULT_FONT_SIZE);
    EXPECT_FALSE(label->enabled());
    mesh->renderer()->SetEnabled(true);
    // Apply brings the label up to date by itself: no frame runs between switching the renderer
    // back on and the check.
    mesh->Apply();
    EXPECT_TRUE(label->enabled());

    // Only the component is destroyed, not the object it sits on, so the label's object has to go
    // with the mesh. The Ref can still be tested once its object is gone; the raw label pointer
    // must not be used by then.
    engine::Ref<GameObject> labelObject(&label->gameObject());
    engine::Destroy(mesh);
    Frames(1);
    EXPECT_FALSE(labelObject);
}

TEST_F(FwTextMesh, OutlineCopiesAreBuiltAtTheFirstRun) {
    TextMesh* mesh = MakeTextMesh("Go!");
    mesh->color = Color(1, 1, 1, 0.5f);
    mesh->anchor = TextAnchor::MiddleCenter;
    mesh->font = engine::ui::Font::Default();
    auto material = std::make_shared<Material>();
    material->name = "glyphs";
    mesh->renderer()->sharedMaterial = material;
    mesh->renderer()->sortingLayerName = "Front";
    auto* outline = mesh->gameObject().AddComponent<TextMeshOutline>();
    outline->pixelSize = 2.f;
    EXPECT_TRUE(Outlines(mesh).empty());
    Frames(1);

    EXPECT_TRUE(outline->m_bStarted);
    EXPECT_EQ(outline->outlineColor, Color(0, 0, 0, 0.25f)); // the text's alpha squared
    ASSERT_TRUE(outline->m_matOutline);
    EXPECT_NE(outline->m_matOutline, material); // a copy, shared by the copies
    EXPECT_EQ(outline->m_matOutline->name, "glyphs");

    // Listed in build order, because the copies are matched by index. A pixelSize of 2 moves a
    // copy by 2 on x, on y or on both, so the corner copies lie about 2.83 away and the others 2.
    const std::vector<glm::vec3> expected = {{0, 2, 0.05f},  {2, 2, 0.05f},   {2, 0, 0.05f},  {0, -2, 0.05f},
                                             {2, -2, 0.05f}, {-2, -2, 0.05f}, {-2, 0, 0.05f}, {-2, 2, 0.05f}};
    std::vector<GameObject*> copies = Outlines(mesh);
    ASSERT_EQ(copies.size(), 8u);
    for (size_t i = 0; i < copies.size(); ++i) {
        SCOPED_TRACE(i);
        const glm::vec3 p = copies[i]->transform().localPosition();
        EXPECT_NEAR(p.x, expected[i].x, 1e-5f);
        EXPECT_NEAR(p.y, expected[i].y, 1e-5f);
        EXPECT_NEAR(p.z, expected[i].z, 1e-5f);
        auto* copy = copies[i]->GetComponent<TextMesh>();
        auto* copyRenderer = copies[i]->GetComponent<MeshRenderer>();
        ASSERT_TRUE(copy && copyRenderer);
        EXPECT_EQ(copy->text, "Go!");
        EXPECT_EQ(copy->anchor, TextAnchor::MiddleCenter);
        EXPECT_EQ(copy->fontSize, 24);
        EXPECT_EQ(copy->font, mesh->font);
        EXPECT_EQ(copy->color, Color(0, 0, 0, 0.25f));
        EXPECT_EQ(copyRenderer->sharedMaterial, outline->m_matOutline);
        EXPECT_EQ(copyRenderer->shadowCastingMode, ShadowCastingMode::Off);
        EXPECT_FALSE(copyRenderer->receiveShadows);
        EXPECT_EQ(copyRenderer->sortingLayerName, "Default"); // layers are copied only on request
        EXPECT_EQ(copies[i]->transform().localScale, glm::vec3(1.f));
    }
    // The copy stayed on Default although the mesh's renderer was on Front before the build. An
    // explicit UpdateRenderer call is what carries the layer over.
    outline->m_arrOutlines[0].UpdateRenderer(mesh->renderer());
    EXPECT_EQ(copies[0]->GetComponent<MeshRenderer>()->sortingLayerName, "Front");

    // The copies lie behind the text: its own label is drawn after all of them.
    Frames(1);
    EXPECT_EQ(mesh->label()->transform().GetSiblingIndex(), mesh->transform().childCount() - 1);
}

TEST_F(FwTextMesh, SetOutlineTextShowsAtOnceAndKeepsTheOutlineInStep) {
    TextMesh* mesh = MakeTextMesh("old");
    TextMeshEx::SetOutlineText(mesh, "new");
    EXPECT_EQ(mesh->text, "new");
    // No frame has run since the call, so SetOutlineText itself brought the label up to date.
    EXPECT_EQ(mesh->label()->text, "new");
    auto* outline = mesh->gameObject().GetComponent<TextMeshOutline>();
    ASSERT_TRUE(outline);
    EXPECT_TRUE(Outlines(mesh).empty()); // built when it first runs
    Frames(1);
    ASSERT_EQ(Outlines(mesh).size(), 8u);

    // Later texts and colours reach the copies; positions are not recomputed.
    outline->pixelSize = 5.f;
    // Setting the colour alone is not enough here: the SetOutlineText call that follows hands it
    // to the copies, again with the alpha squared, 0.2 * 0.2 = 0.04.
    mesh->color = Color(1, 1, 1, 0.2f);
    TextMeshEx::SetOutlineText(mesh, "newer");
    EXPECT_EQ(mesh->gameObject().GetComponents<TextMeshOutline>().size(), 1u);
    for (GameObject* copy : Outlines(mesh)) {
        EXPECT_EQ(copy->GetComponent<TextMesh>()->text, "newer");
        EXPECT_EQ(copy->GetComponent<TextMesh>()->label()->text, "newer");
        EXPECT_NEAR(copy->GetComponent<TextMesh>()->color.a, 0.04f, 1e-6f);
    }
    // Index 2 is the copy straight to the right, at x = pixelSize. It was built with a size of 1,
    // and raising the field to 5 afterwards leaves it there.
    EXPECT_NEAR(Outlines(mesh)[2]->transform().localPosition().x, 1.f, 1e-5f);

    TextMeshEx::SetOutlineText(nullptr, "ignored"); // no text: nothing
}

TEST_F(FwTextMesh, OutlineIgnoresUpdatesBeforeItsFirstRun) {
    TextMesh* mesh = MakeTextMesh("text");
    mesh->color = Color(1, 1, 1, 0.5f);
    auto* outline = mesh->gameObject().AddComponent<TextMeshOutline>();
    outline->UpdateText();
    EXPECT_FALSE(outline->m_bStarted);
    EXPECT_EQ(outline->outlineColor, Color::Black());
    EXPECT_TRUE(Outlines(mesh).empty());
    // The outline already knows its text and renderer at this point, even though its colour is
    // untouched and no copy exists.
    EXPECT_EQ(outline->m_txtMesh.get(), mesh);
    EXPECT_EQ(outline->m_meshRenderer.get(), mesh->renderer());
}

} // namespace
