#pragma once
// The device's internet reachability. A desktop has no carrier network: when any interface other
// than loopback is up and running with an address, the device counts as reachable through a local
// network; otherwise it is not reachable.
//
// Tests (and headless runs) can fix the answer: SetOverride in code, or the setting
// "NETWORK_REACHABILITY" (0, 1 or 2; anything else is ignored). The override in code wins.
#include <optional>

namespace platform {

enum class NetworkReachability : int {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

class Network {
public:
    // Asks the system (or the override). Cheap enough to call a few times a second.
    static NetworkReachability Reachability();

    static void SetOverride(NetworkReachability value);
    static void ClearOverride();
    static std::optional<NetworkReachability> GetOverride();

    // What the interfaces say, ignoring every override.
    static NetworkReachability ProbeInterfaces();
};

} // namespace platform
