#pragma once
// The game's one seedable random source. Every random draw of the game comes from here, so a
// run seeded with --seed repeats exactly. Main thread only.
#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    static void Seed(uint64_t seed);
    // Seeds from the system's entropy source; returns the seed used (for the log).
    static uint64_t SeedFromEntropy();
    static uint64_t seed();

    // [min, maxExclusive); min when the range is empty.
    static int Range(int min, int maxExclusive);
    // [min, maxInclusive] (the bounds may come in either order).
    static float Range(float min, float maxInclusive);
    // [0, 1] inclusive.
    static float value();
    // The generator itself, for std::shuffle and distributions.
    static std::mt19937& generator();
    // A fresh seed drawn from the generator (for a local generator that must not disturb it).
    static uint32_t NextSeed();
};

} // namespace engine
