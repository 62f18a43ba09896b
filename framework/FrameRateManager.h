#pragma once
// The wanted frame rate and vertical-sync count as two static observable fields whose observers
// apply them to the engine, so any screen changes the rate by setting a value and can watch it:
//
//     FrameRateManager::currentFrameRate.value(30);          // vsync off, target 30 fps
//     FrameRateManager::currentFrameRate.AddObserver(..., true);
//
// The observers are in place from the start of the run, with or without a FrameRateManager
// object. The component applies its scene values at creation and can draw a smoothed
// frames-per-second label through the immediate-mode GUI. Nothing stores the chosen rate.
// Main thread only.
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/ui/Color.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Rect.h"
#include "engine/ui/TextLayout.h"
#include "framework/EventEx.h"

namespace Tamri {

// How the frames-per-second label looks.
struct FrameRateDisplayOption {
    engine::ui::TextAnchor m_textAnchor = engine::ui::TextAnchor::UpperLeft;
    int m_iFontSize = 100;
    engine::ui::Color m_color = engine::ui::Color::Red();
    std::string m_format = "0.# fps";
    engine::ui::Rect m_rect; // taken on the first draw
    engine::ui::GuiStyle m_style; // built on the first draw

    // The whole screen at the time of the call.
    static engine::ui::Rect GetRect();
    static engine::ui::GuiStyle GetStyle(engine::ui::TextAnchor textAnchor, int fontSize, engine::ui::Color color);
    engine::ui::GuiStyle GetStyle() const { return GetStyle(m_textAnchor, m_iFontSize, m_color); }

    // Draws `fps` in the rectangle and style taken on the first call.
    void DisplayFps(float fps);
    // The label's text for `fps`.
    std::string FormatFps(float fps) const;
    bool isPrepared() const noexcept { return m_bPrepared; }

private:
    bool m_bPrepared = false;
};

class FrameRateManager : public engine::Component, public engine::ui::IGuiHandler {
public:
    FrameRateManager() = default;

    // Both 0 at first; changes reach the engine through the observers installed with the class.
    static EventEx::Value<int> currentVSyncCount;
    static EventEx::Value<int> currentFrameRate;

    // Vertical sync off, then the engine's target rate (when it differs).
    static void ApplyFrameRate(int newFrameRate);
    static void ApplyVSyncCount(int newVSyncCount);
    // Applies a rate without touching currentFrameRate; RestoreFrameRate undoes it.
    static void SetManualFrameRate(int argFrameRate);
    static void RestoreFrameRate();

    // Scene values.
    int m_iVSyncCount = 0;
    int m_iTargetFrameRate = 60;
    bool m_isShowFrameRate = false;
    std::unique_ptr<FrameRateDisplayOption> m_fFrameRateDisplay;

    // Smoothed frame time in seconds.
    float deltaTime() const noexcept { return m_fDeltaTime; }

    void OnGUI() override;

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    float m_fDeltaTime = 0.f;
};

} // namespace Tamri
