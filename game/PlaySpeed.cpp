/*
 * Scales and range-checks the card animation timings, converts them to and from JSON, and turns a
 * speed preset into its name. Reading JSON checks only that each member is present and numeric;
 * the ranges are checked separately by IsValid. Both writers and the reader spell out the same
 * keys, so a renamed or added field has to change in all three.
 */
#include "game/PlaySpeed.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace Pelmora {

// Works on a copy, so the preset itself is unchanged: with f = 0.5, a 0.4 s move becomes 0.2 s and
// a flip speed of 2 becomes 4.
PlaySpeed PlaySpeed::Scaled(float f) const {
    PlaySpeed s = *this;
    s.cardMoveFastDuration *= f;
    s.cardMoveDuration *= f;
    s.cardMoveSlowDuration *= f;
    s.cardOpenChecking *= f;
    s.cardLandChecking *= f;
    s.cardEffectDuration *= f;
    s.turnEndDelay *= f;
    // A factor of 0 or below leaves the flip speed as it was, which avoids dividing by zero.
    if (f > 0.f) s.cardFlipSpeed /= f;
    return s;
}

// A duration of 0 passes but a flip speed of 0 does not, so a default-constructed value is
// invalid.
bool PlaySpeed::IsValid() const {
    auto duration = [](float v) { return std::isfinite(v) && v >= 0.f && v <= 10.f; };
    return duration(cardMoveFastDuration) && duration(cardMoveDuration) && duration(cardMoveSlowDuration) &&
           duration(cardOpenChecking) && duration(cardLandChecking) && duration(cardEffectDuration) &&
           duration(turnEndDelay) && std::isfinite(cardFlipSpeed) && cardFlipSpeed > 0.f && cardFlipSpeed <= 100.f;
}

std::string PlaySpeed::ToJson() const {
    // The ordered type keeps insertion order; plain nlohmann::json would sort the keys by name.
    nlohmann::ordered_json j;
    j["cardMoveFastDuration"] = cardMoveFastDuration;
    j["cardMoveDuration"] = cardMoveDuration;
    j["cardMoveSlowDuration"] = cardMoveSlowDuration;
    j["cardOpenChecking"] = cardOpenChecking;
    j["cardLandChecking"] = cardLandChecking;
    j["cardEffectDuration"] = cardEffectDuration;
    j["turnEndDelay"] = turnEndDelay;
    j["cardFlipSpeed"] = cardFlipSpeed;
    return j.dump();
}

void to_json(nlohmann::json& j, const PlaySpeed& s) {
    j = nlohmann::json::object();
    j["cardMoveFastDuration"] = s.cardMoveFastDuration;
    j["cardMoveDuration"] = s.cardMoveDuration;
    j["cardMoveSlowDuration"] = s.cardMoveSlowDuration;
    j["cardOpenChecking"] = s.cardOpenChecking;
    j["cardLandChecking"] = s.cardLandChecking;
    j["cardEffectDuration"] = s.cardEffectDuration;
    j["turnEndDelay"] = s.turnEndDelay;
    j["cardFlipSpeed"] = s.cardFlipSpeed;
}

void from_json(const nlohmann::json& j, PlaySpeed& s) {
    if (!j.is_object()) throw nlohmann::json::type_error::create(302, "a play speed is an object", &j);
    // Every member is required: one left out would read as 0 and move the cards at once.
    auto field = [&](const char* name, float& out) {
        auto it = j.find(name);
        if (it == j.end()) throw nlohmann::json::type_error::create(302, std::string("no ") + name, &j);
        if (!it->is_number()) throw nlohmann::json::type_error::create(302, std::string(name) + " is not a number", &j);
        // Integers count as numbers too, so 1 is read as 1.0.
        out = it->get<float>();
    };
    field("cardMoveFastDuration", s.cardMoveFastDuration);
    field("cardMoveDuration", s.cardMoveDuration);
    field("cardMoveSlowDuration", s.cardMoveSlowDuration);
    field("cardOpenChecking", s.cardOpenChecking);
    field("cardLandChecking", s.cardLandChecking);
    field("cardEffectDuration", s.cardEffectDuration);
    field("turnEndDelay", s.turnEndDelay);
    field("cardFlipSpeed", s.cardFlipSpeed);
}

std::string SpeedName(SPEED speed) {
    switch (speed) {
    case SPEED::SPEED_SLOW: return "SPEED_SLOW";
    case SPEED::SPEED_NORMAL: return "SPEED_NORMAL";
    case SPEED::SPEED_FAST: return "SPEED_FAST";
    case SPEED::SPEED_FAST_2: return "SPEED_FAST_2";
    case SPEED::SPEED_FAST_3: return "SPEED_FAST_3";
    }
    // Reached only by a value without an enumerator, such as 7 cast to SPEED, which gives "7".
    return std::to_string(static_cast<int>(speed));
}

} // namespace Pelmora
