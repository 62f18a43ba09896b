#pragma once
// The pace of the card animations: eight durations (seconds of game time) and the speed factor
// of the card's turning animation. Five presets, chosen by the speed button and stored on the
// device; each may be replaced by a remote JSON record under the preset's name.
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace Pelmora {

struct PlaySpeed {
    float cardMoveFastDuration = 0.f;
    float cardMoveDuration = 0.f;
    float cardMoveSlowDuration = 0.f;
    float cardOpenChecking = 0.f;
    float cardLandChecking = 0.f;
    float cardEffectDuration = 0.f;
    float turnEndDelay = 0.f;
    float cardFlipSpeed = 0.f;

    // A preset with every duration multiplied by `factor` (the flip speed divided by it).
    PlaySpeed Scaled(float factor) const;
    // Every duration finite and within 0..10 s, the flip speed finite and within (0, 100].
    bool IsValid() const;

    // The JSON form: the eight field names as keys, in declaration order.
    std::string ToJson() const;
    bool operator==(const PlaySpeed&) const = default;
};

void to_json(nlohmann::json& j, const PlaySpeed& s);
// Reads the fields by name; a missing field stays as it is, a field that is not a number fails.
void from_json(const nlohmann::json& j, PlaySpeed& s);

enum class SPEED : int { SPEED_SLOW = 0, SPEED_NORMAL = 1, SPEED_FAST = 2, SPEED_FAST_2 = 3, SPEED_FAST_3 = 4 };

// "SPEED_SLOW" … "SPEED_FAST_3"; the decimal number for a value outside 0..4.
std::string SpeedName(SPEED speed);

} // namespace Pelmora
