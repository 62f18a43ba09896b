#pragma once
// Canvases: the roots of retained-mode UI, and the toolkit's per-frame passes.
//
// Model
//  - UI objects are GameObjects with a RectTransform (GameObject::Create(name, parent, true)).
//  - A Canvas on a root object (no canvas above it) covers the whole screen. Its units are mapped
//    to screen pixels by its CanvasScaler (scale 1 without one), so the world coordinates of
//    everything below are screen pixels, origin bottom-left, y upwards.
//  - Draw order is hierarchy order: a parent before its children, siblings in order, so later
//    siblings draw on top. Root canvases draw in ascending sortingOrder (equal orders in creation
//    order); a nested Canvas with overrideSorting draws its subtree with its own sortingOrder
//    among them (card hint overlays above neighbouring cards).
//  - CanvasGroup multiplies the alpha of its subtree and can make it ignore pointers or turn its
//    controls non-interactable. RectMask clips its descendants to its rectangle (its axis-aligned
//    bounds on screen) for drawing and for pointer hits.
//  - Pointer hits go to the topmost graphic under the pointer (reverse draw order) that is active,
//    enabled and a raycast target, inside every mask above it and not under a group that blocks
//    no raycasts. A full-screen graphic (the dim layer of a popup) therefore blocks everything
//    beneath it, whether or not it handles events.
//
// Passes, once per frame:
//  - Layout: each root canvas is fitted to the screen, then ContentSizeFitter and GridLayout run
//    top-down, then RectSizeObserver callbacks for rectangles whose size changed. It runs in the
//    late update of the first canvas, again before drawing, and before the EventSystem routes
//    input; ForceUpdateCanvases runs it on demand.
//  - Drawing: a render hook of the engine (order kRenderOrder) draws every canvas and then the
//    immediate-mode GUI (Gui.h).
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/Draw.h"
#include "engine/ui/Rect.h"
#include <functional>
#include <glm/glm.hpp>
#include <optional>
#include <vector>

struct SDL_Renderer;

namespace engine::ui {

class Graphic;

class Canvas : public Component {
public:
    int sortingOrder = 0;
    // Nested canvases only: draw this subtree with its own sortingOrder.
    bool overrideSorting = false;
    // Pointer hits on this canvas' graphics (false: the canvas is display only).
    bool raycasting = true;

    // True when no enabled canvas lies above it.
    bool isRootCanvas() const;
    Canvas* rootCanvas() const;
    // Screen pixels per canvas unit (from the root canvas' scaler, as of the last layout pass).
    float scaleFactor() const;
    // Effective sorting order (its own when root or overriding, else its parent canvas').
    int renderOrder() const;

    // Runs the layout pass now (scalers, fitters, grids, size observers).
    static void ForceUpdateCanvases();
    // The nearest enabled canvas on the object or above it; none outside canvases.
    static Canvas* Of(const GameObject& go);

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnLateUpdate() override;

private:
    friend class UISystem;
    float m_scale = 1.f;
};

// Scales a root canvas to the screen.
class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    float scaleFactor = 1.f; // ConstantPixelSize
    glm::vec2 referenceResolution{720.f, 1280.f}; // ScaleWithScreenSize
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    // 0 follows the width, 1 the height, in between a geometric blend:
    // scale = 2^lerp(log2(W / refW), log2(H / refH), match).
    float matchWidthOrHeight = 0.f;

    // Screen pixels per canvas unit for a screen of `screen` pixels.
    float ComputeScale(glm::vec2 screen) const;
};

class CanvasGroup : public Component {
public:
    float alpha = 1.f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
};

// Clips descendants to this object's rectangle.
class RectMask : public Component {};

// Mixed into a component (next to engine::Component) to hear when its object's RectTransform
// changed size during a layout pass. The first size seen is only recorded.
class RectSizeObserver {
public:
    RectSizeObserver();
    RectSizeObserver(const RectSizeObserver& o);
    RectSizeObserver& operator=(const RectSizeObserver&) = default;
    virtual ~RectSizeObserver();
    virtual void OnRectTransformDimensionsChange() = 0;

private:
    friend class UISystem;
    glm::vec2 m_uiLastRectSize{0.f};
    bool m_uiRectSeen = false;
};

// A graphic hit by a pointer.
struct RaycastResult {
    GameObject* gameObject = nullptr;
    Graphic* graphic = nullptr;
    glm::vec2 screenPosition{0.f};
    int depth = 0; // draw index (larger is on top)
    bool valid() const { return gameObject != nullptr; }
};

// The toolkit's frame passes (static).
class UISystem {
public:
    static constexpr int kRenderOrder = 1000;

    // Adds the render hook when it is not in place (canvases and the event system call it; an
    // engine reset removes it and the next canvas adds it again).
    static void EnsureInstalled();

    static void UpdateLayout();
    // Layout, canvases and immediate GUI onto `r` (the render hook). After Prepare in the same
    // frame it draws what Prepare recorded.
    static void Render(SDL_Renderer* r);
    // Runs the passes of Render into a recording without drawing and returns its fingerprint (the
    // engine compares it with the last drawn frame's to skip drawing an unchanged one).
    static uint64_t Prepare();
    // Draws the canvases only.
    static void DrawCanvases(DrawContext& dc);

    // Every graphic that takes a hit at a screen point (pixels, y up), topmost first.
    static std::vector<RaycastResult> RaycastAll(glm::vec2 screenPoint);
    static RaycastResult Raycast(glm::vec2 screenPoint);

    // Screen size the layout uses (the engine's screen size).
    static glm::vec2 screenSize();
    // Draw calls and triangles of the last Render.
    static DrawStats lastStats();

private:
    friend class Canvas;
    static void Register(Canvas* c);
    static void Unregister(Canvas* c);
};

} // namespace engine::ui
