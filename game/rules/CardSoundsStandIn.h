#pragma once
// Stand-in for the game's card sounds until their manager lands: the throw asks for the
// "card leaves the hand" sound through this one hook, which that manager will fill in (unset:
// silent).
#include <functional>

namespace Pelmora::detail {

inline std::function<void()>& ThrowFromHandSound() {
    static std::function<void()> hook;
    return hook;
}

inline void PlayThrowFromHand() {
    if (auto& h = ThrowFromHandSound()) h();
}

} // namespace Pelmora::detail
