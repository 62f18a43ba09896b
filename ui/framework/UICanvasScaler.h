#pragma once
// Canvas scaling rules: whether a canvas follows the screen's width or height, the wide-screen
// scaler with its orientation and resolution events, and the camera fitter that letter- or
// pillar-boxes a 16:9 view.
#include <vector>

#include <glm/vec2.hpp>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Rect.h"
#include "engine/ui/Screen.h"
#include "framework/EventEx.h"

namespace Tamri {

class UICanvasScaler : public engine::Component {
public:
    engine::Ref<engine::ui::CanvasScaler> m_canvasScaler;

    // Written by every UICanvasScaler at creation (the last one created wins).
    static inline glm::vec2 s_referenceResolution{0.f};
    static inline float s_fReferenceAspectRatio = 1.f;

    static float GetReferenceAspectRatio();
    static float GetAspectRatio(glm::vec2 resolution);
    static float GetReferenceReverseAspectRatio();
    static float GetReverseAspectRatio(glm::vec2 resolution);
    static float GetAspectRatioMultiplier();

    // Follows the height (match 1) on a screen wider than the reference, else the width (0).
    void OnScreenResolution(glm::vec2 resolution);

    static void ResetStatics() {
        s_referenceResolution = glm::vec2(0.f);
        s_fReferenceAspectRatio = 1.f;
    }

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroyed() override;
};

class UIWideScreenScaler : public engine::Component, public engine::ui::RectSizeObserver {
public:
    using Orientation = engine::ui::ScreenOrientation;

    static inline EventEx::Type<> onChangedOrientation;
    static inline EventEx::Type<> onChangedResolution;
    float defaultWidth = 1280.f;
    float defaultHeight = 720.f;
    std::vector<engine::Ref<engine::ui::CanvasScaler>> m_arrCanvasScaler;
    float portraitMatch = 0.25f;
    Orientation m_curOrientation = Orientation::Unknown;
    glm::vec2 m_curResolution{0.f};

    // Checks the screen against what was seen last (runs on a size change and at the first run).
    void Refresh();
    void ScalePortraitScreen();
    void ScaleWideScreen();

    void OnRectTransformDimensionsChange() override {
        if (isStarted()) Refresh();
    }

protected:
    void OnStart() override { Refresh(); }
};

// Fits a camera's viewport (fractions of the screen) to 16:9: pillar-box on wider screens,
// letter-box on narrower ones, centred. The viewport is kept here for the camera to read.
class UIWorldSpaceCameraScaler : public engine::Component {
public:
    float defaultWidth = 1280.f;
    float defaultHeight = 720.f;
    engine::ui::Rect uiCamera{0.f, 0.f, 1.f, 1.f}; // the camera's viewport
    float cachedWidth = 0.f;
    float cachedHeight = 0.f;

    void Refresh();

protected:
    void OnCreate() override { RefitIfChanged(); }
    void OnLateUpdate() override { RefitIfChanged(); }

private:
    void RefitIfChanged();
};

} // namespace Tamri
