#pragma once
// The advertising manager: the least the game's flow needs of it so far — whether it is set up,
// whether an interstitial is loaded, and the interstitial's load and show. The simulated ad
// network behind it (consent, rewarded videos, their events and cool-downs) is still to come;
// until then it reports itself not initialised, so the flow never waits on it.
#include "engine/Component.h"

namespace Tamri::ADX {

class AdManager : public engine::Component {
public:
    AdManager() = default;

    static bool isInitialized() { return s_isInitialized; }
    // Loaded and the network reachable (no network check yet).
    static bool isLoadedInterstitial() { return s_isLoadedInterstitial; }
    // Requests an interstitial; the simulated network fills it at once when it is initialised.
    static void LoadInterstitial();
    // Clears the loaded flag and shows the interstitial; true whether or not one was loaded.
    static bool ShowInterstitial();

    // How many interstitials were requested and shown in this run.
    static int loadRequestCount() { return s_iLoadRequests; }
    static int shownInterstitialCount() { return s_iShown; }

    // Stand-in controls until the simulated network lands (tests).
    static void SetInitializedForTests(bool on) { s_isInitialized = on; }
    static void SetInterstitialLoadedForTests(bool on) { s_isLoadedInterstitial = on; }
    static void ResetForTests();

private:
    static inline bool s_isInitialized = false;
    static inline bool s_isLoadedInterstitial = false;
    static inline int s_iLoadRequests = 0;
    static inline int s_iShown = 0;
};

} // namespace Tamri::ADX
