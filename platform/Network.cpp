/*
 * Reports network reachability from the first source that has an answer: an override set in the
 * program, then the NETWORK_REACHABILITY setting, then the machine's interfaces. The override is
 * an atomic integer in which -1 means none.
 */
#include "platform/Network.h"

#include <atomic>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include "platform/Settings.h"

namespace platform {
namespace {

// -1: no override.
std::atomic<int> g_override{-1};

// Checked on the 64-bit value, before any narrowing to the enum.
bool IsValid(int64_t v) { return v >= 0 && v <= 2; }

} // namespace

// Looks for one non-loopback IPv4 or IPv6 interface that is up and running. This sends no traffic,
// so it does not show that a host answers.
NetworkReachability Network::ProbeInterfaces() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
    bool up = false;
    for (ifaddrs* it = list; it && !up; it = it->ifa_next) {
        // getifaddrs may list interfaces without an address.
        if (!it->ifa_addr) continue;
        const int family = it->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        const unsigned flags = it->ifa_flags;
        if (flags & IFF_LOOPBACK) continue;
        if ((flags & IFF_UP) && (flags & IFF_RUNNING)) up = true;
    }
    freeifaddrs(list);
    return up ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

NetworkReachability Network::Reachability() {
    // Loaded once, so the test and the cast see the same value.
    const int o = g_override.load();
    if (o >= 0) return static_cast<NetworkReachability>(o);
    if (Settings::Has("NETWORK_REACHABILITY")) {
        const int64_t v = Settings::GetInt("NETWORK_REACHABILITY", -1);
        // A number outside 0 to 2, such as 7, falls through to the probe.
        if (IsValid(v)) return static_cast<NetworkReachability>(v);
    }
    return ProbeInterfaces();
}

void Network::SetOverride(NetworkReachability value) { g_override.store(static_cast<int>(value)); }

void Network::ClearOverride() { g_override.store(-1); }

std::optional<NetworkReachability> Network::GetOverride() {
    const int o = g_override.load();
    if (o < 0) return std::nullopt;
    return static_cast<NetworkReachability>(o);
}

} // namespace platform
