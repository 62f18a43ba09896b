/*
 * Adapts canvas scaling and a camera's view rectangle to the shape of the screen. UICanvasScaler
 * publishes its reference resolution in statics, which the ratio helpers read, and switches its
 * canvas scaler between the two match values on resolution events. UIWideScreenScaler and
 * UIWorldSpaceCameraScaler instead compare the screen with remembered values when their refresh
 * methods are called. Aspect ratios here are height over width, except in the reverse helpers and
 * the camera fit.
 */
#include "ui/framework/UICanvasScaler.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "framework/StaticReset.h"
#include "ui/framework/UIEventManager.h"

namespace Tamri {

namespace {
// Registers the reset of the shared statics for the UI framework stage.
const StaticReset kResetUICanvasScaler("UICanvasScaler", &UICanvasScaler::ResetStatics,
                                       StaticReset::Stage::UIFramework);
} // namespace

using engine::ui::Screen;

float UICanvasScaler::GetReferenceAspectRatio() {
    // A reference width of 0 cannot be divided by, so the last stored ratio stands in.
    return s_referenceResolution.x != 0.f ? s_referenceResolution.y / s_referenceResolution.x : s_fReferenceAspectRatio;
}
float UICanvasScaler::GetAspectRatio(glm::vec2 r) { return r.x != 0.f ? r.y / r.x : 0.f; }
float UICanvasScaler::GetReferenceReverseAspectRatio() {
    return s_referenceResolution.y != 0.f ? s_referenceResolution.x / s_referenceResolution.y : 1.f;
}
float UICanvasScaler::GetReverseAspectRatio(glm::vec2 r) { return r.y != 0.f ? r.x / r.y : 0.f; }

float UICanvasScaler::GetAspectRatioMultiplier() {
    const glm::vec2 screen = UIEventManager::resolution();
    if (screen.x <= 0.f || screen.y <= 0.f) return 1.f;
    // With a reference of 1000x2000 (ratio 2), a 1000x1000 screen has ratio 1 and gives 2000 /
    // 1000 = 2. A 500x2000 screen has ratio 4 and gives 1000 / 500 = 2.
    if (s_fReferenceAspectRatio > GetAspectRatio(screen)) return s_referenceResolution.y / screen.y;
    return s_referenceResolution.x / screen.x;
}

void UICanvasScaler::OnCreate() {
    if (!m_canvasScaler) m_canvasScaler = gameObject().GetComponent<engine::ui::CanvasScaler>();
    if (auto* cs = m_canvasScaler.get()) {
        // Static, so with several scalers the one created last sets the reference for all the
        // ratio helpers.
        s_referenceResolution = cs->referenceResolution;
        if (cs->referenceResolution.x != 0.f)
            s_fReferenceAspectRatio = cs->referenceResolution.y / cs->referenceResolution.x;
    }
}

void UICanvasScaler::OnStart() {
    UIEventManager::onScreenResolution.AddObserver(EventEx::Bind<&UICanvasScaler::OnScreenResolution>(this), true);
}

void UICanvasScaler::OnDestroyed() {
    UIEventManager::onScreenResolution.DelObserver(EventEx::Bind<&UICanvasScaler::OnScreenResolution>(this));
}

void UICanvasScaler::OnScreenResolution(glm::vec2 resolution) {
    auto* cs = m_canvasScaler.get();
    if (!cs || resolution.x <= 0.f || resolution.y <= 0.f) return;
    const glm::vec2 ref = cs->referenceResolution;
    const float refAspect = ref.x != 0.f ? ref.y / ref.x : 1.f;
    // The same test as in GetAspectRatioMultiplier: a screen relatively wider than the reference
    // gets 1, others, including an equal ratio, get 0.
    const float match = refAspect > resolution.y / resolution.x ? 1.f : 0.f;
    if (cs->matchWidthOrHeight != match) cs->matchWidthOrHeight = match;
}

// ---------- UIWideScreenScaler ----------

void UIWideScreenScaler::Refresh() {
    const Orientation o = Screen::orientation();
    bool changed = false;
    if (o != Orientation::Unknown && o != m_curOrientation) {
        // Stored before the event, so observers that read m_curOrientation see the new value.
        m_curOrientation = o;
        onChangedOrientation.Call();
        changed = true;
    }
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // A plain swap of width and height (a rotation) is no change of resolution.
    const bool resized =
        (m_curResolution.x != w && m_curResolution.x != h) || (m_curResolution.y != h && m_curResolution.y != w);
    // Going from 1080x1920 to 1920x1080 leaves this false and the stored size unchanged. Going to
    // 1080x2160 makes it true, because 1920 matches neither new side.
    if (resized) {
        m_curResolution = {w, h};
        onChangedResolution.Call();
        changed = true;
    }
    if (changed) ScalePortraitScreen();
}

void UIWideScreenScaler::ScalePortraitScreen() {
    // Landscape screens keep their match value; a square one counts as portrait.
    if (Screen::height() < Screen::width()) return;
    for (auto& ref : m_arrCanvasScaler)
        if (auto* cs = ref.get()) cs->matchWidthOrHeight = portraitMatch;
}

void UIWideScreenScaler::ScaleWideScreen() {
    const float w = static_cast<float>(std::max(1, Screen::width()));
    const float h = static_cast<float>(Screen::height());
    // Continues only when the screen is relatively wider than the default: a default of 1000x2000
    // has ratio 2, so a 1000x1000 screen passes and a 1000x3000 one returns.
    if (defaultHeight / defaultWidth <= h / w) return;
    for (auto& ref : m_arrCanvasScaler)
        if (auto* cs = ref.get()) cs->matchWidthOrHeight = 1.f;
}

// ---------- UIWorldSpaceCameraScaler ----------

void UIWorldSpaceCameraScaler::RefitIfChanged() {
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    if (w == cachedWidth && h == cachedHeight) return;
    cachedWidth = w;
    cachedHeight = h;
    Refresh();
}

void UIWorldSpaceCameraScaler::Refresh() {
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // A size of zero or less would break the divisions, so uiCamera keeps its previous rectangle.
    if (w <= 0.f || h <= 0.f || defaultWidth <= 0.f || defaultHeight <= 0.f) return;
    // How much wider the screen is than the default shape. With a default of 2000x1000, a
    // 4000x1000 screen gives a = 2 and the centred rectangle (0.25, 0, 0.5, 1), with bars left and
    // right. A 1000x1000 screen gives a = 0.5 and (0, 0.25, 1, 0.5), with bars above and below.
    const float a = (w / h) / (defaultWidth / defaultHeight);
    if (a >= 1.f) uiCamera = {(1.f - 1.f / a) / 2.f, 0.f, 1.f / a, 1.f};
    else uiCamera = {0.f, (1.f - a) / 2.f, 1.f, a};
}

} // namespace Tamri
