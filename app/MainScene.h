#pragma once
// The one scene of the game, built in code.

namespace app {

constexpr const char* kMainScene = "Main";

// Creates every object, component and scene value of the scene "Main".
void BuildMainScene();

// Registers the scene with the scene manager.
void RegisterScenes();

} // namespace app
