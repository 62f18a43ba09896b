/*
 * Shows a TextMesh through a 2D text on a child object. OnCreate builds the child, then Apply
 * copies the fields to it, works out its pivot, scale and size, and ends with PlaceLabel, which
 * picks its place in the drawing order. OnLateUpdate runs Apply again, so a field changed earlier
 * in the frame shows without an explicit call. Apply does nothing once the label is gone.
 */
#include "ui/framework/TextMesh.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace Tamri {

namespace {

using engine::ui::TextAnchor;

// Tabs as runs of spaces (the 2D text has no tab stops).
std::string ExpandTabs(const std::string& s, int tabSize) {
    if (s.find('\t') == std::string::npos) return s;
    // A tabSize of 0 or less makes this empty, which drops the tabs from the text.
    const std::string spaces(static_cast<size_t>(tabSize > 0 ? tabSize : 0), ' ');
    std::string out;
    out.reserve(s.size() + spaces.size() * 4);
    for (char c : s) {
        if (c == '\t') out += spaces;
        else out += c;
    }
    return out;
}

// Anchors a rectangle child at its parent's origin, so that its local position means what it does
// for a plain transform.
void AnchorAtParentOrigin(engine::RectTransform& rt) {
    const auto* parent = rt.parent() ? dynamic_cast<const engine::RectTransform*>(rt.parent()) : nullptr;
    // The pivot is the parent's origin as a fraction of its rectangle, the same unit anchors use.
    // Without a rectangle parent the centre is taken.
    const glm::vec2 origin = parent ? parent->pivot.value() : glm::vec2(0.5f);
    rt.anchorMin = origin;
    rt.anchorMax = origin;
}

} // namespace

MeshRenderer* TextMesh::renderer() const { return gameObject().GetComponent<MeshRenderer>(); }

void TextMesh::OnCreate() {
    // The renderer must exist before Apply runs, because Apply hides the label when there is none.
    if (!gameObject().GetComponent<MeshRenderer>()) gameObject().AddComponent<MeshRenderer>();
    engine::GameObject* go = engine::GameObject::Create(LABEL_NAME, &transform(), true);
    if (auto* rt = go->rectTransform()) {
        AnchorAtParentOrigin(*rt);
        rt->anchoredPosition = glm::vec2(0.f);
    }
    auto* label = go->AddComponent<engine::ui::Text>();
    label->raycastTarget = false;
    label->horizontalOverflow = engine::ui::Text::HorizontalWrapMode::Overflow;
    label->verticalOverflow = engine::ui::Text::VerticalWrapMode::Overflow;
    label->text.clear();
    m_label = label;
    Apply();
}

void TextMesh::OnLateUpdate() { Apply(); }

void TextMesh::OnDestroyed() {
    // The label is a child: it goes with the object. Removing only this component takes it too.
    if (engine::ui::Text* label = m_label.get()) engine::Destroy(&label->gameObject());
    m_label = nullptr;
}

void TextMesh::Apply() {
    engine::ui::Text* label = m_label.get();
    if (!label) return;

    const std::string shown = ExpandTabs(text, tabSize);
    const int size = fontSize > 0 ? fontSize : DEFAULT_FONT_SIZE;
    // Compared before the assignments below overwrite the label's old values. Colour is left out
    // because it does not alter the measured size.
    const bool reshaped = label->text != shown || label->font != font || label->fontSize != size ||
                          label->fontStyle != fontStyle || label->richText != richText ||
                          label->lineSpacing != lineSpacing;
    label->text = shown;
    label->font = font;
    label->fontSize = size;
    label->fontStyle = fontStyle;
    label->richText = richText;
    label->lineSpacing = lineSpacing;
    label->color = color;
    const int vertical = engine::ui::VerticalOf(anchor);
    // The row comes from the anchor and the column from the line alignment: row 1 with Right (2)
    // gives 1 * 3 + 2 = 5.
    label->alignment = static_cast<TextAnchor>(vertical * 3 + static_cast<int>(alignment));

    const MeshRenderer* meshRenderer = renderer();
    const bool visible = meshRenderer && meshRenderer->enabled();
    if (label->enabled() != visible) label->SetEnabled(visible);

    if (auto* rt = label->gameObject().rectTransform()) {
        const int horizontal = engine::ui::HorizontalOf(anchor);
        // Rows count downwards while the pivot's y grows upwards: column 0, row 0 gives (0, 1),
        // the top left corner, and column 1, row 1 gives (0.5, 0.5).
        rt->pivot = glm::vec2(horizontal * 0.5f, 1.f - vertical * 0.5f);
        rt->localScale = glm::vec3(characterSize, characterSize, 1.f);
        // Measuring has to follow the assignments above, since the label is measured with its new
        // text and font.
        if (reshaped) rt->sizeDelta = shown.empty() ? glm::vec2(0.f) : label->GetPreferredSize(0.f);
    }
    PlaceLabel();
}

// Needs a live label, which Apply has checked. With other children at z 0.05, 0 and 0.05, behind
// ends at 3, so the label goes after all three, including the one at z 0.
void TextMesh::PlaceLabel() {
    engine::Transform& labelTransform = m_label->transform();
    // Index among the other children just after the last one lying behind the text.
    int behind = 0;
    int others = 0;
    for (engine::Transform* child : transform().children()) {
        if (child == &labelTransform) continue;
        ++others;
        if (child->localPosition().z > 0.f) behind = others;
    }
    int current = 0;
    for (engine::Transform* child : transform().children()) {
        if (child == &labelTransform) break;
        ++current;
    }
    if (current != behind) labelTransform.SetSiblingIndex(behind);
}

} // namespace Tamri
