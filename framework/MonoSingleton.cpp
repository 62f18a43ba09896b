/*
 * Collects reset functions and runs them in the order they were registered.
 */
#include "framework/MonoSingleton.h"

#include <vector>

namespace Tamri {

namespace {
std::vector<void (*)()>& Resets() {
    // Built on first use, so static initialisers may register.
    static std::vector<void (*)()> s_resets;
    return s_resets;
}
} // namespace

void detail::RegisterSingletonReset(void (*reset)()) { Resets().push_back(reset); }

void ResetSingletonsForTests() {
    for (auto reset : Resets()) reset();
}

} // namespace Tamri
