/*
 * Builds an outline from eight child TextMesh copies around a source text. OnStart gives the
 * copies one material of their own, then creates, positions and fills each of them. Later changes
 * go through UpdateText, which refreshes the alpha first and then every copy. SetOutlineText
 * writes the source text and either refreshes an existing outline or adds one, which reads the
 * text when it starts.
 */
#include "ui/framework/TextMeshOutline.h"

#include <glm/gtc/quaternion.hpp>

namespace Tamri {

// ---------------------------------------------------------------- one copy

void TextMeshOutline::Outline::Initialize(engine::Transform* parent, const std::shared_ptr<Material>& material) {
    // The new object is a rectangle only when the parent is one, and the use of parentRect below
    // relies on that.
    const bool rect = parent && dynamic_cast<engine::RectTransform*>(parent) != nullptr;
    engine::GameObject* go = engine::GameObject::Create(OUTLINE_NAME, parent, rect);
    if (auto* rt = go->rectTransform()) {
        // Local positions count from the parent's origin, as for a plain transform.
        const auto* parentRect = dynamic_cast<const engine::RectTransform*>(parent);
        rt->anchorMin = parentRect->pivot;
        rt->anchorMax = parentRect->pivot;
        rt->sizeDelta = glm::vec2(0.f);
    }
    go->transform().localScale = glm::vec3(1.f);
    go->transform().SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
    TextMesh* mesh = go->AddComponent<TextMesh>();
    MeshRenderer* meshRenderer = go->GetComponent<MeshRenderer>();
    // TextMesh adds a renderer in its own creation step. Adding one here covers the case where
    // none is present yet, and that step then keeps it.
    if (!meshRenderer) meshRenderer = go->AddComponent<MeshRenderer>();

    m_object = go;
    m_transform = &go->transform();
    m_txtMesh = mesh;
    m_meshRenderer = meshRenderer;
    meshRenderer->sharedMaterial = material;
    meshRenderer->shadowCastingMode = ShadowCastingMode::Off;
    meshRenderer->receiveShadows = false;
}

void TextMeshOutline::Outline::UpdatePosition(float fPixelSize) {
    if (!m_object) return;
    // With a pixelSize of 2 the offset (1, -1) becomes (2, -2), so diagonal copies lie about 1.41
    // times as far out as straight ones. The positive z makes the source text's PlaceLabel put its
    // label after the copies.
    m_transform->SetLocalPosition(glm::vec3(m_offset.x * fPixelSize, m_offset.y * fPixelSize, OUTLINE_DEPTH));
}

void TextMeshOutline::Outline::UpdateText(const TextMesh* source, const engine::ui::Color& color) {
    TextMesh* copy = m_txtMesh.get();
    // Either side may have been destroyed since the outline was built; the copy then keeps what it
    // last showed.
    if (!engine::IsAlive(source) || !copy) return;
    copy->color = color;
    copy->text = source->text;
    copy->alignment = source->alignment;
    copy->anchor = source->anchor;
    copy->characterSize = source->characterSize;
    copy->font = source->font;
    copy->fontSize = source->fontSize;
    copy->fontStyle = source->fontStyle;
    copy->richText = source->richText;
    copy->tabSize = source->tabSize;
    copy->lineSpacing = source->lineSpacing;
    copy->offsetZ = source->offsetZ;
    // Applied at once, so the copy does not wait for its own late update to match the source.
    copy->Apply();
}

void TextMeshOutline::Outline::UpdateRenderer(const MeshRenderer* source) {
    MeshRenderer* copy = m_meshRenderer.get();
    if (!engine::IsAlive(source) || !copy) return;
    copy->sortingLayerID = source->sortingLayerID;
    copy->sortingLayerName = source->sortingLayerName;
}

// ---------------------------------------------------------------- the outline

TextMeshOutline::TextMeshOutline() {
    m_arrOutlines = {
        Outline({0.f, 1.f, 0.f}),  Outline({1.f, 1.f, 0.f}),   Outline({1.f, 0.f, 0.f}),  Outline({0.f, -1.f, 0.f}),
        Outline({1.f, -1.f, 0.f}), Outline({-1.f, -1.f, 0.f}), Outline({-1.f, 0.f, 0.f}), Outline({-1.f, 1.f, 0.f}),
    };
}

void TextMeshOutline::OnCreate() {
    m_txtMesh = gameObject().GetComponent<TextMesh>();
    m_meshRenderer = gameObject().GetComponent<MeshRenderer>();
}

void TextMeshOutline::OnStart() {
    // UpdateText returns early until this is set, because the copies have no objects before then.
    // Text set in the meantime is not lost: the loop below reads the source's current fields.
    m_bStarted = true;
    if (m_arrOutlines.empty()) return;

    const MeshRenderer* textRenderer = m_meshRenderer.get();
    // A duplicate of the text's material, shared by the eight copies, so changing the outline's
    // material leaves the text's own untouched.
    m_matOutline = textRenderer && textRenderer->sharedMaterial
                       ? std::make_shared<Material>(*textRenderer->sharedMaterial)
                       : std::make_shared<Material>();
    // Must come before the loop, which hands outlineColor to each copy.
    UpdateOutlineAlpha();
    for (Outline& outline : m_arrOutlines) {
        outline.Initialize(&transform(), m_matOutline);
        outline.UpdatePosition(pixelSize);
        outline.UpdateText(m_txtMesh.get(), outlineColor);
    }
}

void TextMeshOutline::UpdateText() {
    if (!m_bStarted || m_arrOutlines.empty()) return;
    UpdateOutlineAlpha();
    for (Outline& outline : m_arrOutlines) outline.UpdateText(m_txtMesh.get(), outlineColor);
}

void TextMeshOutline::UpdateOutlineAlpha() {
    // A text without its mesh keeps the outline's own alpha.
    if (const TextMesh* mesh = m_txtMesh.get()) outlineColor.a = mesh->color.a * mesh->color.a;
}

// ---------------------------------------------------------------- helper

void TextMeshEx::SetOutlineText(TextMesh* text, const std::string& newText) {
    if (!engine::IsAlive(text)) return;
    text->text = newText;
    text->Apply();
    // A newly added outline needs no UpdateText call, since its OnStart copies the text just set.
    if (auto* outline = text->gameObject().GetComponent<TextMeshOutline>()) outline->UpdateText();
    else text->gameObject().AddComponent<TextMeshOutline>();
}

} // namespace Tamri
