#pragma once
// Screen-level input of the framework UI: the screen orientation and resolution as observable
// values, and the back key (Escape) for whoever wants it.
//
// The back key goes first to the most recently enabled UIFocusObject (see UIFocusObject.h); only
// when no receiver takes it is onInputEscape raised. Orientation is normalised to Portrait or
// LandscapeLeft from the component's first run on; the raw device value is visible only between
// its creation and that first run.
#include <glm/vec2.hpp>

#include "engine/Component.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Screen.h"
#include "framework/EventEx.h"

namespace Tamri {

class UIEventManager : public engine::Component, public engine::ui::RectSizeObserver {
public:
    using Orientation = engine::ui::ScreenOrientation;

    static inline EventEx::Value<Orientation> onScreenOrientation{Orientation::Unknown};
    static inline EventEx::Value<glm::vec2> onScreenResolution{glm::vec2(0.f)};
    static inline EventEx::Type<> onInputEscape;

    bool m_bFullScreen = true;

    static Orientation orientation() { return onScreenOrientation.value(); }
    static glm::vec2 resolution() { return onScreenResolution.value(); }

    // Landscape for both landscape values, Portrait for both portrait values, else unchanged.
    static Orientation Normalize(Orientation o);

    // Republishes orientation and resolution from the screen (each notifies only on a change).
    void RefreshScreen();

    void OnRectTransformDimensionsChange() override {
        if (isStarted()) RefreshScreen();
    }

    // Back to the start state (Tamri::ResetAll).
    static void ResetStatics();

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    glm::ivec2 m_lastScreen{-1, -1};
    Orientation m_lastReported = Orientation::Unknown;
};

} // namespace Tamri
