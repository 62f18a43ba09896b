#pragma once
// An outline for a TextMesh: eight copies of the text in the outline colour, each moved one step
// towards one of the eight neighbouring directions and placed slightly behind the text. The copies
// are built when the component first runs; TextMeshEx::SetOutlineText sets a text and keeps its
// outline in step.
//
//     TextMeshEx::SetOutlineText(title, "Go!");   // adds the outline on first use
//
// Main thread only.
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/ui/Color.h"
#include "ui/framework/TextMesh.h"

namespace Tamri {

class TextMeshOutline : public engine::Component {
public:
    static constexpr const char* OUTLINE_NAME = "outline";
    // How far behind the text every copy lies.
    static constexpr float OUTLINE_DEPTH = 0.05f;

    // One copy of the text.
    struct Outline {
        glm::vec3 m_offset{0.f}; // the step direction
        engine::Transform* m_transform = nullptr; // valid while m_object lives
        engine::Ref<TextMesh> m_txtMesh;
        engine::Ref<MeshRenderer> m_meshRenderer;

        Outline() = default;
        explicit Outline(const glm::vec3& offset) : m_offset(offset) {}

        // Creates the copy's object under `parent`; its renderer takes `material` and no shadows.
        void Initialize(engine::Transform* parent, const std::shared_ptr<Material>& material);
        void UpdatePosition(float fPixelSize);
        // Copies the source's text and look; the copy shows `color`.
        void UpdateText(const TextMesh* source, const engine::ui::Color& color);
        // Takes the source's sorting layer.
        void UpdateRenderer(const MeshRenderer* source);

        engine::GameObject* gameObject() const { return m_object.get(); }

    private:
        engine::Ref<engine::GameObject> m_object;
    };

    TextMeshOutline();

    // Length of one outline step in the text's local units.
    float pixelSize = 1.f;
    // Colour of the copies; its alpha follows the text's (the square of the text's alpha).
    engine::ui::Color outlineColor = engine::ui::Color::Black();
    std::vector<Outline> m_arrOutlines;
    engine::Ref<TextMesh> m_txtMesh;
    engine::Ref<MeshRenderer> m_meshRenderer;
    std::shared_ptr<Material> m_matOutline;
    bool m_bStarted = false;

    // Copies the text and colour to every copy again (not their positions). Nothing before the
    // first run.
    void UpdateText();

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    void UpdateOutlineAlpha();
};

class TextMeshEx {
public:
    // The text shows `newText`; its outline (added when missing) follows.
    static void SetOutlineText(TextMesh* text, const std::string& newText);
};

} // namespace Tamri
