#pragma once
// The one registry of the resets of static state. Each owner of static state, in this layer and in
// every layer above it, registers its reset beside itself, with the stage it runs in and its place
// there:
//
//     const StaticReset kResetAudio("Audio", &Audio::Reset, StaticReset::Stage::Engine, 4);
//
// RunAll() runs them stage by stage, within a stage by place, and in registration order for one
// place. Each reset of the engine and the platform has a place of its own, so that their order holds
// whatever order the program's files are linked and initialised in:
//   Engine:   0 Engine (the scene's objects, time, input), 1 Screen, 2 Gui, 3 Resources, 4 Audio,
//             5 PlayerPrefs
//   Platform: 0 GamesService, 1 Analytics
// The layers above register by their own stages (framework/StaticReset.h), which run before the
// engine's (BeforeEngine: resets that must still reach the scene's objects or the games service) or
// after the platform's (Above, by layer). Only the owners linked into the program register, so a
// program resets exactly what it links. Main thread only.
namespace engine {

class StaticReset {
public:
    enum class Stage : int { BeforeEngine, Engine, Platform, Above };

    // Registers `reset` (at static initialisation, or on first use of a template's statics).
    StaticReset(const char* owner, void (*reset)(), Stage stage, int place);
    StaticReset(const StaticReset&) = delete;
    StaticReset& operator=(const StaticReset&) = delete;

    // Registers a reset without an object to hold (templates, first use).
    static void Register(const char* owner, void (*reset)(), Stage stage, int place);
    // The owners registered so far (diagnostics and tests).
    static int Count();
    // Runs every registered reset, in the order above: the program is back in its start state.
    static void RunAll();
};

} // namespace engine
