#pragma once
// The --hands run: plays that many hands with auto play through the real scene and board, with
// every question answered as a player could, checks each hand, and prints one summary line.
#include <cstdint>

namespace app {

// Prints the summary to stdout; a failed check prints its message to stderr and gives 1.
// dt <= 0 uses 1/60 s frames. Needs the settings loaded and the data folder set (ApplyOptions).
int RunHeadlessHands(int hands, uint64_t seed, double dt);

} // namespace app
