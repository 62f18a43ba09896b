#pragma once
// A text placed in the scene like a mesh: a TextMesh with its MeshRenderer (added with it) and a
// Material shared between renderers. It is drawn by the UI toolkit: the TextMesh keeps a 2D text
// on a child object ("TextMesh.label") in step with its fields at every late update (and at
// Apply()), so the object lives under a canvas like any UI object. Local units are canvas units.
//
// Depth: a child placed behind the text (local z above 0) is drawn before the text, the other
// children after it, so copies set behind a text (an outline) never cover it.
//
//     auto* t = GameObject::Create("title", canvas, true)->AddComponent<TextMesh>();
//     t->text = "Go!";
//     t->anchor = engine::ui::TextAnchor::MiddleCenter;
//
// Main thread only.
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/ui/Color.h"
#include "engine/ui/Font.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLayout.h"

namespace Tamri {

// What a renderer draws with; renderers share one by pointer.
class Material {
public:
    Material() = default;
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

    std::string name;
    engine::ui::Color color = engine::ui::Color::White();
};

enum class ShadowCastingMode { Off = 0, On = 1, TwoSided = 2, ShadowsOnly = 3 };

// How a mesh is drawn. Disabling it hides the text.
class MeshRenderer : public engine::Component {
public:
    std::shared_ptr<Material> sharedMaterial;
    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;
    int sortingLayerID = 0;
    std::string sortingLayerName = "Default";
};

// Line alignment inside a text of several lines.
enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

class TextMesh : public engine::Component {
public:
    static constexpr const char* LABEL_NAME = "TextMesh.label";
    // The size used when fontSize is 0.
    static constexpr int DEFAULT_FONT_SIZE = 13;

    std::string text;
    TextAlignment alignment = TextAlignment::Left;
    // The point of the text that lies at the object's origin.
    engine::ui::TextAnchor anchor = engine::ui::TextAnchor::UpperLeft;
    // Scale of the glyphs (the label's local scale).
    float characterSize = 1.f;
    std::shared_ptr<engine::ui::Font> font; // none: the toolkit's default font
    int fontSize = 0; // 0: DEFAULT_FONT_SIZE
    engine::ui::Text::FontStyle fontStyle = engine::ui::Text::FontStyle::Normal;
    bool richText = true;
    // Spaces per tab character.
    int tabSize = 4;
    float lineSpacing = 1.f;
    // Depth bias of the mesh (kept for copies; the 2D drawing orders by local z).
    float offsetZ = 0.f;
    engine::ui::Color color = engine::ui::Color::White();

    // The renderer on the same object (none when it was removed).
    MeshRenderer* renderer() const;
    // The 2D text that shows it; none before the component's creation step.
    engine::ui::Text* label() const { return m_label.get(); }
    // Brings the label in step with the fields now.
    void Apply();

protected:
    void OnCreate() override;
    void OnLateUpdate() override;
    void OnDestroyed() override;

private:
    void PlaceLabel();
    engine::Ref<engine::ui::Text> m_label;
};

} // namespace Tamri
