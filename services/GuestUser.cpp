/*
 * Follow keeps the serial of the games service it last subscribed to and skips a repeat; both
 * events lead to Update, which derives the property from the live sign-in state.
 */
#include "services/GuestUser.h"

#include "framework/StaticReset.h"
#include "platform/GamesService.h"
#include "services/FirebaseManager.h"

namespace Tamri {

namespace {

int s_followedService = 0;

const StaticReset kReset("GuestUser", [] { s_followedService = 0; });

} // namespace

void GuestUser::Follow() {
    platform::GamesService& gs = platform::GamesService::Instance();
    if (s_followedService == gs.serial()) return;
    s_followedService = gs.serial();
    gs.onInitializeComplete.Add([] { Update(); });
    // The event's argument is ignored, since Update asks the service itself.
    gs.onSignedInChanged.Add([](bool) { Update(); });
}

void GuestUser::Update() {
    FirebaseManager::Analytics::SetUserProperty("GUEST_USER",
                                                platform::GamesService::Instance().isSignedIn() ? "false" : "true");
}

} // namespace Tamri
