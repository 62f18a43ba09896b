/*
 * Keeps a table of layer names, looked up in both directions, with an empty string for a layer
 * without a name.
 */
#include "actors/RenderLayers.h"
#include "framework/StaticReset.h"

#include <array>

namespace Tamri {

namespace {
const StaticReset kResetRenderLayers("RenderLayers", &RenderLayers::Reset, StaticReset::Stage::Actors);
} // namespace

namespace {
// The table is built on first use, so code that runs during static initialization can already call
// it.
std::array<std::string, RenderLayers::COUNT>& Names() {
    static std::array<std::string, RenderLayers::COUNT> s_names = [] {
        std::array<std::string, RenderLayers::COUNT> a;
        a[RenderLayers::DEFAULT] = "Default";
        return a;
    }();
    return s_names;
}
} // namespace

int RenderLayers::NameToLayer(const std::string& name) {
    // Without this test an empty name would match the first unnamed layer.
    if (name.empty()) return -1;
    const auto& names = Names();
    // If two layers share a name, the lower number wins.
    for (int i = 0; i < COUNT; ++i)
        if (names[static_cast<size_t>(i)] == name) return i;
    return -1;
}

std::string RenderLayers::LayerToName(int layer) {
    if (layer < 0 || layer >= COUNT) return {};
    return Names()[static_cast<size_t>(layer)];
}

bool RenderLayers::SetLayerName(int layer, const std::string& name) {
    // DEFAULT is refused too, so its name stays "Default".
    if (layer <= DEFAULT || layer >= COUNT) return false;
    Names()[static_cast<size_t>(layer)] = name;
    return true;
}

void RenderLayers::Reset() {
    auto& names = Names();
    for (auto& n : names) n.clear();
    names[DEFAULT] = "Default";
}

} // namespace Tamri
