#pragma once
// Copies of 3-float vectors with one component replaced or changed, and folded Euler angles.
#include <glm/vec3.hpp>

#include "data/TextFormat.h"

namespace Tamri::Vector3Extensions {

inline glm::vec3 NewSetX(glm::vec3 source, float fValue) {
    source.x = fValue;
    return source;
}
inline glm::vec3 NewSetY(glm::vec3 source, float fValue) {
    source.y = fValue;
    return source;
}
inline glm::vec3 NewSetZ(glm::vec3 source, float fValue) {
    source.z = fValue;
    return source;
}
inline glm::vec3 NewAddX(glm::vec3 source, float fValue) {
    source.x += fValue;
    return source;
}
inline glm::vec3 NewAddY(glm::vec3 source, float fValue) {
    source.y += fValue;
    return source;
}
inline glm::vec3 NewAddZ(glm::vec3 source, float fValue) {
    source.z += fValue;
    return source;
}

// Each angle folded: a non-negative one into (-180, 180], a negative one into [-180, 180).
inline glm::vec3 MakeMinAngle(glm::vec3 source) {
    return {FloatExtensions::MakeMinAngle(source.x), FloatExtensions::MakeMinAngle(source.y),
            FloatExtensions::MakeMinAngle(source.z)};
}

} // namespace Tamri::Vector3Extensions
