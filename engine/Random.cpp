/*
 * Every draw advances one shared generator, so a repeatable run needs the same seed and the same
 * order of calls.
 */
#include "engine/Random.h"

#include <cmath>

namespace engine {

namespace {
struct RandomState {
    std::mt19937 gen;
    uint64_t seed = 0;
    RandomState() { Reseed(Entropy()); }
    static uint64_t Entropy() {
        std::random_device rd;
        return (static_cast<uint64_t>(rd()) << 32) ^ rd();
    }
    void Reseed(uint64_t s) {
        seed = s;
        // seed_seq takes 32-bit words, so both halves go in and seeds differing only in the high
        // half still differ.
        std::seed_seq seq{static_cast<uint32_t>(s), static_cast<uint32_t>(s >> 32)};
        gen.seed(seq);
    }
};
// Built on first use and seeded from entropy, so draws made before Seed do not repeat.
RandomState& State() {
    static RandomState s;
    return s;
}
} // namespace

void Random::Seed(uint64_t seed) { State().Reseed(seed); }

uint64_t Random::SeedFromEntropy() {
    const uint64_t s = RandomState::Entropy();
    State().Reseed(s);
    return s;
}

uint64_t Random::seed() { return State().seed; }

int Random::Range(int min, int maxExclusive) {
    // An empty range consumes no draw.
    if (maxExclusive <= min) return min;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min); // <= 2^32 - 1
    // Rejection sampling keeps every value equally likely and the sequence the same on every
    // standard library.
    const uint64_t limit = (uint64_t{1} << 32) / span * span;
    // For span 6 the limit is 4294967292, so the top four of the 2^32 generator values are drawn
    // again.
    uint64_t v;
    do v = State().gen();
    while (v >= limit);
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(v % span));
}

// The 24 bits left by the shift fit a float exactly.
float Random::value() { return static_cast<float>(State().gen() >> 8) * (1.0f / 16777215.0f); }

float Random::Range(float min, float maxInclusive) {
    // Returns before drawing, so non-finite bounds leave the sequence where it was.
    if (!std::isfinite(min) || !std::isfinite(maxInclusive)) return std::isfinite(min) ? min : 0.f;
    const float r = min + (maxInclusive - min) * value();
    // Rounding may step just past a bound.
    const float lo = min < maxInclusive ? min : maxInclusive;
    const float hi = min < maxInclusive ? maxInclusive : min;
    return r < lo ? lo : (r > hi ? hi : r);
}

std::mt19937& Random::generator() { return State().gen; }

uint32_t Random::NextSeed() { return static_cast<uint32_t>(State().gen()); }

} // namespace engine
