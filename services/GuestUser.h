#pragma once
// The analytics' guest-user property follows the games service's sign-in: "GUEST_USER" is "true"
// while the player is signed out and "false" while signed in, set when the service has started
// and at every change of the sign-in.
//
// The analytics component subscribes at its start (FirebaseManager::OnStart), once per games
// service instance, so a scene reload does not subscribe twice.
namespace Tamri {

class GuestUser {
public:
    GuestUser() = delete;

    // Subscribes to the current games service's start and sign-in events (once per instance).
    static void Follow();
    // Sets the property from the current sign-in state.
    static void Update();
};

} // namespace Tamri
