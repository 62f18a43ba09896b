/*
 * Publishes the screen's orientation and size as shared values and routes the released Escape key.
 * The first run applies the full-screen setting before it publishes, and later updates compare the
 * screen with a stored snapshot and publish again only when it differs. The screen check comes
 * before the key, so escape handlers run with the screen values up to date.
 */
#include "ui/framework/UIEventManager.h"

#include "engine/Input.h"
#include "framework/StaticReset.h"
#include "ui/framework/UIFocusObject.h"

namespace Tamri {

namespace {
const StaticReset kResetUIEventManager("UIEventManager", &UIEventManager::ResetStatics,
                                       StaticReset::Stage::UIFramework);
} // namespace

// Because of this folding, a half turn from LandscapeLeft to LandscapeRight leaves the published
// orientation unchanged.
UIEventManager::Orientation UIEventManager::Normalize(Orientation o) {
    switch (o) {
    case Orientation::LandscapeLeft:
    case Orientation::LandscapeRight: return Orientation::LandscapeLeft;
    case Orientation::Portrait:
    case Orientation::PortraitUpsideDown: return Orientation::Portrait;
    default: return o;
    }
}

void UIEventManager::OnCreate() { onScreenOrientation.value(engine::ui::Screen::orientation()); }

void UIEventManager::OnStart() {
    engine::ui::Screen::SetFullScreen(m_bFullScreen);
    RefreshScreen();
}

void UIEventManager::RefreshScreen() {
    m_lastScreen = {engine::ui::Screen::width(), engine::ui::Screen::height()};
    // Keeps the raw value because OnUpdate compares it with the raw screen orientation; a
    // normalised one would make LandscapeRight look like a change on each update.
    m_lastReported = engine::ui::Screen::orientation();
    onScreenOrientation.value(Normalize(m_lastReported));
    onScreenResolution.value(glm::vec2(static_cast<float>(m_lastScreen.x), static_cast<float>(m_lastScreen.y)));
}

void UIEventManager::OnUpdate() {
    // A window resize or rotation without a rectangle of ours to notice it still refreshes.
    if (m_lastScreen.x != engine::ui::Screen::width() || m_lastScreen.y != engine::ui::Screen::height() ||
        m_lastReported != engine::ui::Screen::orientation())
        RefreshScreen();

    if (engine::Input::GetKeyUp(engine::Key::Escape)) {
        if (!UIFocusObject::ProcessEscapeObjects()) onInputEscape.Call();
    }
}

void UIEventManager::ResetStatics() {
    onScreenOrientation = EventEx::Value<Orientation>{Orientation::Unknown};
    onScreenResolution = EventEx::Value<glm::vec2>{glm::vec2(0.f)};
    onInputEscape.DeleteAll();
}

} // namespace Tamri
