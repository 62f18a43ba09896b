#pragma once
// Fitting panels to the display: the safe area (cut-out and rounded corners, from the device
// insets) plus a border per orientation, a banner variant that keeps the border free, and a
// per-frame panel fitter.
//
// The device insets are the settings "SAFE_AREA_INSET_LEFT", "SAFE_AREA_INSET_RIGHT",
// "SAFE_AREA_INSET_TOP" and "SAFE_AREA_INSET_BOTTOM" (pixels, 0 by default). A device without a
// cut-out (all four zero) uses the engine's own safe area of the screen.
//
// Rectangles are (x, y, width, height) in pixels with the origin at the bottom left; a border is
// read as four insets: x = left, y = bottom, width = right, height = top.
#include <vector>

#include <glm/vec2.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/ui/Rect.h"
#include "engine/ui/Screen.h"

namespace Tamri {

class UICanvasSafeArea : public engine::Component {
public:
    using Orientation = engine::ui::ScreenOrientation;

    static constexpr const char* INSET_LEFT_SETTING = "SAFE_AREA_INSET_LEFT";
    static constexpr const char* INSET_RIGHT_SETTING = "SAFE_AREA_INSET_RIGHT";
    static constexpr const char* INSET_TOP_SETTING = "SAFE_AREA_INSET_TOP";
    static constexpr const char* INSET_BOTTOM_SETTING = "SAFE_AREA_INSET_BOTTOM";

    std::vector<engine::Ref<engine::GameObject>> m_arrRectTransforms; // the panels (rectangle objects)
    engine::ui::Rect m_currentSafeArea;
    bool m_bPixel = false;
    engine::ui::Rect m_borderPortrait;
    engine::ui::Rect m_borderLandscape;

    // The display's safe area in pixels, origin bottom-left.
    static engine::ui::Rect GetSafeArea();
    // Each field divided by the screen width (x, width) or height (y, height).
    static engine::ui::Rect PixelToAnchor(const engine::ui::Rect& r);

    engine::ui::Rect anchorPortrait() const { return m_bPixel ? PixelToAnchor(m_borderPortrait) : m_borderPortrait; }
    engine::ui::Rect anchorLandscape() const { return m_bPixel ? PixelToAnchor(m_borderLandscape) : m_borderLandscape; }

    virtual void ApplySafeArea(Orientation orientation);
    virtual void ApplyBorder(Orientation orientation, glm::vec2& anchorMin, glm::vec2& anchorMax);

protected:
    void OnStart() override;
    void OnDestroyed() override;
    void SetAnchors(glm::vec2 anchorMin, glm::vec2 anchorMax);

private:
    void OnOrientation(Orientation o) { ApplySafeArea(o); }
    void OnResolution(glm::vec2 resolution);
};

// Keeps its border free for an advertising banner; with m_bUseBorderOnly the display's safe area
// is ignored and the border alone applies, every time.
class UICanvasSafeBannerArea : public UICanvasSafeArea {
public:
    bool m_bUseBorderOnly = false;
    void ApplySafeArea(Orientation orientation) override;
};

// Stretches its panel over GetSafeArea each frame it changes (the whole screen in this build).
class SetCanvasBounds : public engine::Component {
public:
    engine::Ref<engine::GameObject> canvas; // not used
    engine::Ref<engine::GameObject> panel;
    engine::ui::Rect lastSafeArea;

    static engine::ui::Rect GetSafeArea(bool applyWidth, bool applyHeight);
    static void SetSafeArea(engine::RectTransform* panel, bool applyWidth, bool applyHeight);

protected:
    void OnUpdate() override;
};

// Placeholder of the scene; it has no behaviour.
class UISafeAreaController : public engine::Component {
public:
    bool applyWidth = true;
    bool applyHeight = true;
    std::vector<engine::Ref<engine::GameObject>> m_arrCanvasScaler;
};

} // namespace Tamri
