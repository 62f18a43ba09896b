#pragma once
// The stages of the layers from the framework up in the one registry of resets
// (engine/StaticReset.h). Every owner of static state there registers its reset beside it, by the
// layer it belongs to:
//
//     const Tamri::StaticReset kResetPlayBoard("PlayBoard", &PlayBoard::ResetStatics,
//                                              Tamri::StaticReset::Stage::GameFlow);
//
// ResetAll() runs the registry, bringing the program back to its start state (the hand runner
// before and after a run, every test fixture in its set-up and tear-down): first the BeforeEngine
// resets (those that must still reach the scene's objects or the games service), then the engine's
// and the platform's own (in the order engine/StaticReset.h gives), then every other stage from the
// lowest layer up (registration order within a stage). Main thread only.
#include "engine/StaticReset.h"

namespace Tamri {

class StaticReset : public engine::StaticReset {
public:
    // The layer of an owner; its reset runs after those of the layers below.
    enum class Stage : int {
        BeforeEngine,
        Framework,
        UIFramework,
        Services,
        GameRules,
        GameFlow,
        Screens,
        Actors,
        App
    };

    StaticReset(const char* owner, void (*reset)(), Stage stage = Stage::Framework);

    // Registers a reset without an object to hold (templates, first use).
    static void Register(const char* owner, void (*reset)(), Stage stage);
};

// Resets every static state of the program (see above). The settings are configuration, not
// state: they are left as they are.
void ResetAll();

} // namespace Tamri
