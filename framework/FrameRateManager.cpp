/*
 * Applies a frame rate or vertical-sync count to the engine and draws a smoothed frames-per-second
 * label. The two static fields carry observers that forward their values to the apply methods,
 * which write to the engine only on a difference. A component sets one of the fields at creation,
 * averages the frame time on each update and turns that average into a rate when the GUI is drawn.
 */
#include "framework/FrameRateManager.h"

#include "engine/Engine.h"
#include "engine/Time.h"
#include "framework/Debug.h"
#include "platform/NumberFormat.h"

namespace Tamri {

namespace {

EventEx::Value<int> MakeVSyncField() {
    EventEx::Value<int> v(0);
    v.AddObserver(EventEx::Bind<&FrameRateManager::ApplyVSyncCount>(), false);
    return v;
}

EventEx::Value<int> MakeFrameRateField() {
    EventEx::Value<int> v(0);
    v.AddObserver(EventEx::Bind<&FrameRateManager::ApplyFrameRate>(), false);
    return v;
}

} // namespace

EventEx::Value<int> FrameRateManager::currentVSyncCount = MakeVSyncField();
EventEx::Value<int> FrameRateManager::currentFrameRate = MakeFrameRateField();

// ---------------------------------------------------------------------------------------------
// FrameRateDisplayOption

engine::ui::Rect FrameRateDisplayOption::GetRect() {
    return {0.f, 0.f, static_cast<float>(engine::Engine::screenWidth()),
            static_cast<float>(engine::Engine::screenHeight())};
}

engine::ui::GuiStyle FrameRateDisplayOption::GetStyle(engine::ui::TextAnchor textAnchor, int fontSize,
                                                      engine::ui::Color color) {
    engine::ui::GuiStyle style;
    style.alignment = textAnchor;
    style.fontSize = fontSize;
    style.textColor = color;
    return style;
}

std::string FrameRateDisplayOption::FormatFps(float fps) const { return platform::NumberFormat::Format(fps, m_format); }

void FrameRateDisplayOption::DisplayFps(float fps) {
    // Rectangle and style are fixed here, so later changes to the screen size, font size or colour
    // do not show; m_format is read on each call.
    if (!m_bPrepared) {
        m_rect = GetRect();
        m_style = GetStyle();
        m_bPrepared = true;
    }
    engine::ui::Gui::Label(m_rect, FormatFps(fps), m_style);
}

// ---------------------------------------------------------------------------------------------
// FrameRateManager

void FrameRateManager::ApplyFrameRate(int newFrameRate) {
    // Comes before the comparison, so vertical sync goes off even when the target rate already
    // matches; the currentVSyncCount field keeps its value.
    ApplyVSyncCount(0);
    const int previous = engine::Engine::targetFrameRate();
    if (previous != newFrameRate) {
        engine::Engine::SetTargetFrameRate(newFrameRate);
        Debug::LogFormat("FrameRateManager.ApplyFrameRate({0}) : previous targetFrameRate = {1}", newFrameRate,
                         previous);
    }
}

void FrameRateManager::ApplyVSyncCount(int newVSyncCount) {
    const int previous = engine::Engine::vSyncCount();
    if (previous != newVSyncCount) {
        engine::Engine::SetVSyncCount(newVSyncCount);
        Debug::LogFormat("FrameRateManager.ApplyVSyncCount({0}) : previous vSyncCount = {1}", newVSyncCount, previous);
    }
}

void FrameRateManager::SetManualFrameRate(int argFrameRate) { ApplyFrameRate(argFrameRate); }

void FrameRateManager::RestoreFrameRate() { ApplyFrameRate(currentFrameRate.value()); }

void FrameRateManager::OnCreate() {
    // A positive sync count wins and the target rate is then not applied: 0 and 60 set 60 fps, 1
    // and 60 set only the sync count.
    if (m_iVSyncCount <= 0) currentFrameRate.value(m_iTargetFrameRate);
    else currentVSyncCount.value(m_iVSyncCount);
}

void FrameRateManager::OnUpdate() {
    // Moves a tenth of the way to the latest frame time: from 0, frames of 0.02 s give 0.002, then
    // 0.0038, so the displayed rate starts high and settles.
    m_fDeltaTime += (static_cast<float>(engine::Time::unscaledDeltaTime()) - m_fDeltaTime) * 0.1f;
}

void FrameRateManager::OnGUI() {
    if (!m_isShowFrameRate) return;
    if (!m_fFrameRateDisplay) m_fFrameRateDisplay = std::make_unique<FrameRateDisplayOption>();
    // Before the first frame has been measured there is no rate to show.
    if (m_fDeltaTime <= 0.f) return;
    m_fFrameRateDisplay->DisplayFps(1.f / m_fDeltaTime);
}

} // namespace Tamri
