#pragma once
// Drawable UI elements. A Graphic fills its RectTransform's rectangle with triangles each frame
// (OnPopulateMesh, in local space); the canvas pass transforms them to the screen, multiplies
// their colour by the graphic's tint and the alpha of the canvas groups above, and draws them.
#include "engine/Component.h"
#include "engine/Transform.h"
#include "engine/ui/Color.h"
#include "engine/ui/Rect.h"
#include "engine/ui/Texture.h"
#include <array>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

namespace engine::ui {

class Canvas;

struct UIVertex {
    glm::vec2 position{0.f}; // local space
    glm::vec2 uv{0.f}; // texture coordinates, v downwards (0 at the top row)
    Color color;
};

class VertexHelper {
public:
    void Clear() {
        vertices.clear();
        indices.clear();
    }
    int currentVertCount() const { return static_cast<int>(vertices.size()); }
    void AddVert(glm::vec2 pos, const Color& c, glm::vec2 uv) { vertices.push_back({pos, uv, c}); }
    void AddTriangle(int a, int b, int c) { indices.insert(indices.end(), {a, b, c}); }
    // Corners bottom-left, top-left, top-right, bottom-right; uv = (u0, v0) top-left,
    // (u1, v1) bottom-right.
    void AddQuad(const std::array<glm::vec2, 4>& corners, glm::vec4 uv, const Color& c);
    // An axis-aligned rectangle with its texture region.
    void AddRect(const Rect& r, glm::vec4 uv, const Color& c);

    std::vector<UIVertex> vertices;
    std::vector<int> indices;
};

class Graphic : public Component {
public:
    Color color = Color::White();
    // Takes pointer hits (and so blocks what lies below).
    bool raycastTarget = true;

    RectTransform* rectTransform() const;
    Canvas* canvas() const;

    // A colour laid over `color` (a Selectable's state colour), faded in over a duration.
    Color tintColor() const;
    void CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale, bool useAlpha);
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
    void SetTintColor(const Color& c);

    // None: the triangles are drawn in their vertex colours.
    virtual Texture* mainTexture() { return nullptr; }
    // Fills `vh` in local space. The base form fills the rectangle with `color`.
    virtual void OnPopulateMesh(VertexHelper& vh);
    // Extra hit test in local space, after the rectangle test (true by default).
    virtual bool IsRaycastLocationValid(glm::vec2 /*local*/) const { return true; }
    // Change notices; graphics rebuild what they cache on their own, so these do nothing here
    // and exist for subclasses.
    virtual void SetVerticesDirty() {}
    virtual void SetMaterialDirty() {}

private:
    Color m_tintFrom = Color::White(), m_tintTo = Color::White();
    double m_tintStart = 0;
    float m_tintDuration = 0;
    bool m_tintUnscaled = true;
};

class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    // fillOrigin values: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top;
    // Radial360 0 bottom, 1 right, 2 top, 3 left.

    std::shared_ptr<Sprite> sprite; // none: a plain rectangle in `color`
    Type type = Type::Simple;
    bool preserveAspect = false; // Simple: keep the sprite's aspect inside the rectangle
    bool fillCenter = true; // Sliced: draw the middle part
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    float fillAmount = 1.f; // 0..1
    bool fillClockwise = true; // Radial360

    // Sizes the rectangle to the sprite's size (sizeDelta, anchors kept).
    void SetNativeSize();
    Texture* mainTexture() override;
    void OnPopulateMesh(VertexHelper& vh) override;
};

// A whole texture (or a part of it) without sprite data: downloaded pictures, captures.
class RawImage : public Graphic {
public:
    std::shared_ptr<Texture> texture;
    Rect uvRect{0, 0, 1, 1}; // in 0..1 of the texture, y upwards

    void SetNativeSize();
    Texture* mainTexture() override { return texture.get(); }
    void OnPopulateMesh(VertexHelper& vh) override;
};

} // namespace engine::ui
