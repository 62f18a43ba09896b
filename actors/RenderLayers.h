#pragma once
// Names of the rendering layers an object can be on (GameObject::layer, 0..31). Layer 0 is
// "Default"; a project names the others it uses once at start-up.
#include <string>

namespace Tamri {

class RenderLayers {
public:
    static constexpr int COUNT = 32;
    static constexpr int DEFAULT = 0;

    // The index of the named layer; -1 for an empty or unknown name.
    static int NameToLayer(const std::string& name);
    // The layer's name; empty for an unnamed layer or an index outside 0..31.
    static std::string LayerToName(int layer);
    // Names (or, with an empty name, unnames) a layer; false for an index outside 0..31 or for
    // layer 0, whose name is fixed.
    static bool SetLayerName(int layer, const std::string& name);
    // Only "Default" named again (Tamri::ResetAll).
    static void Reset();
};

} // namespace Tamri
