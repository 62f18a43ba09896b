#include "framework/StaticReset.h"

namespace Tamri {

namespace {

// Where a layer's stage runs in the registry: BeforeEngine before the engine's own resets, every
// other after the platform's, in the order of the layers.
engine::StaticReset::Stage EngineStage(StaticReset::Stage stage) {
    return stage == StaticReset::Stage::BeforeEngine ? engine::StaticReset::Stage::BeforeEngine
                                                     : engine::StaticReset::Stage::Above;
}

} // namespace

StaticReset::StaticReset(const char* owner, void (*reset)(), Stage stage)
    : engine::StaticReset(owner, reset, EngineStage(stage), static_cast<int>(stage)) {}

void StaticReset::Register(const char* owner, void (*reset)(), Stage stage) {
    engine::StaticReset::Register(owner, reset, EngineStage(stage), static_cast<int>(stage));
}

void ResetAll() { engine::StaticReset::RunAll(); }

} // namespace Tamri
