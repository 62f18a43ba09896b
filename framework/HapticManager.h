#pragma once
// The stored vibration switch and the haptic calls. This platform has no vibration motor, so the
// haptic calls only write their diagnostics; the switch is kept all the same (plain int under
// "PREFS_KEY_VIBRATION", on unless 0 or less is stored).
#include <cstdint>
#include <string>
#include <vector>

#include "framework/EventEx.h"

namespace Tamri {

enum class NotificationFeedback : int { Success = 0, Warning = 1, Error = 2 };
enum class ImpactFeedback : int { Light = 0, Medium = 1, Heavy = 2 };

const char* ToString(NotificationFeedback feedback);
const char* ToString(ImpactFeedback feedback);

class HapticManager {
public:
    static constexpr const char* PREFS_KEY_VIBRATION = "PREFS_KEY_VIBRATION";
    static inline EventEx::Type<bool> onVibration;

    static bool isVibrationOn();
    // Stores 1 or 0 and raises onVibration when the value changes.
    static void isVibrationOn(bool value);

    static void Notification(NotificationFeedback feedback);
    static void Impact(ImpactFeedback feedback);
    static void Selection();
    static bool IsSupport() { return false; }
    static void Vibrate(int64_t /*milliseconds*/) {}
    static void Vibrate(const std::vector<int64_t>& /*pattern*/, int /*repeat*/) {}
    static void Cancel() {}
};

} // namespace Tamri
