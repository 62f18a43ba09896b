/*
 * Keeps the vibration switch in the player preferences and turns haptic calls into log lines.
 */
#include "framework/HapticManager.h"

#include "engine/PlayerPrefs.h"
#include "framework/Debug.h"

namespace Tamri {

const char* ToString(NotificationFeedback feedback) {
    switch (feedback) {
    case NotificationFeedback::Success: return "Success";
    case NotificationFeedback::Warning: return "Warning";
    case NotificationFeedback::Error: return "Error";
    }
    // Reached only by a value outside the enumerators, such as a cast 3.
    return "";
}

const char* ToString(ImpactFeedback feedback) {
    switch (feedback) {
    case ImpactFeedback::Light: return "Light";
    case ImpactFeedback::Medium: return "Medium";
    case ImpactFeedback::Heavy: return "Heavy";
    }
    return "";
}

bool HapticManager::isVibrationOn() { return engine::PlayerPrefs::GetInt(PREFS_KEY_VIBRATION, 1) > 0; }

void HapticManager::isVibrationOn(bool value) {
    // With nothing stored the switch reads as on, so setting true then neither writes nor raises
    // the event.
    if (value == isVibrationOn()) return;
    // Stored before the event is raised, so a listener that asks isVibrationOn() gets the new
    // value.
    engine::PlayerPrefs::SetInt(PREFS_KEY_VIBRATION, value ? 1 : 0);
    onVibration.Call(value);
}

void HapticManager::Notification(NotificationFeedback feedback) {
    Debug::LogFormat("HapticManager.Notification({0})", ToString(feedback));
}

void HapticManager::Impact(ImpactFeedback feedback) {
    Debug::LogFormat("HapticManager.Impact({0})", ToString(feedback));
}

void HapticManager::Selection() { Debug::Log("HapticManager.Selection()"); }

} // namespace Tamri
