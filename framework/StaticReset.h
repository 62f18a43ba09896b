#pragma once
// One reset of every static state: each owner of static state registers its reset beside it,
// and ResetAll() runs them all, bringing the program back to its start state (the hand runner
// before and after a run, every test fixture in its set-up and tear-down).
//
//     namespace { const Tamri::StaticReset kReset("PlayBoard", &PlayBoard::ResetStatics,
//                                                 Tamri::StaticReset::Stage::GameFlow); }
//
// Only the owners that are linked into the program register, so a test of a lower layer resets
// exactly the layers it links. ResetAll runs, in this order: the BeforeEngine resets (those that
// must still reach the scene's objects or the games service), the engine's and the platform's own
// resets (the scene's objects, time, input, screen, resources, audio, the key-value store, the
// games service), then every other reset stage by stage from the lowest layer up (registration
// order within a stage). Main thread only.
namespace Tamri {

class StaticReset {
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

    // Registers `reset` (at static initialisation, or on first use of a template's statics).
    StaticReset(const char* owner, void (*reset)(), Stage stage = Stage::Framework);
    StaticReset(const StaticReset&) = delete;
    StaticReset& operator=(const StaticReset&) = delete;

    // Registers a reset without an object to hold (templates, first use).
    static void Register(const char* owner, void (*reset)(), Stage stage);
    // The owners registered so far, in the order ResetAll runs them (diagnostics and tests).
    static int Count();
};

// Resets every static state of the program (see StaticReset). The settings are configuration,
// not state: they are left as they are.
void ResetAll();

} // namespace Tamri
