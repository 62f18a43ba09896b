/*
 * Runs the requested hands through HandRunner, prints the summary and turns its result into an
 * exit code.
 */
#include "app/HeadlessHands.h"

#include <cstdio>

#include "sim/HandRunner.h"

namespace app {

int RunHeadlessHands(int hands, uint64_t seed, double dt) {
    Pelmora::HandRunOptions options;
    options.hands = hands < 0 ? 0 : hands;
    options.seed = seed;
    if (dt > 0.0) options.dt = dt;
    const Pelmora::HandRunSummary summary = Pelmora::HandRunner::Run(options);
    std::printf("%s\n", summary.ToText().c_str());
    // Flushed so that the summary is out before any error text follows on stderr.
    std::fflush(stdout);
    if (!summary.ok) {
        std::fprintf(stderr, "pelmora: --hands: %s\n", summary.error.c_str());
        return 1;
    }
    return 0;
}

} // namespace app
