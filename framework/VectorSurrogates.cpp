/*
 * Lets a binary formatter store glm vectors by copying their components into and out of a
 * SerializationInfo under fixed member names. Each CreateBinaryFormatter makes a selector,
 * registers one surrogate in it and returns the formatter that holds it. Such a formatter knows
 * only the vector type of its own namespace, so data that mixes both types needs both Add
 * functions called on one selector.
 */
#include "framework/VectorSurrogates.h"

#include <memory>
#include <string>
#include <typeindex>

namespace Tamri {

using platform::nrbf::SerializationInfo;
using platform::nrbf::StreamingContext;
using platform::nrbf::SurrogateSelector;

void Vector2SerializationSurrogate::GetObjectData(const void* obj, SerializationInfo& info, const StreamingContext&) {
    // The cast is unchecked, so obj must point at a glm::vec2; registering the surrogate under
    // typeid(glm::vec2) is what ties the two together.
    const auto& v = *static_cast<const glm::vec2*>(obj);
    info.SetType(kVector2TypeName, kVectorLibrary);
    info.SetValueType(true);
    info.AddValue("x", v.x);
    info.AddValue("y", v.y);
}

void Vector2SerializationSurrogate::SetObjectData(void* obj, const SerializationInfo& info, const StreamingContext&,
                                                  const SurrogateSelector*) {
    // All components are read before obj is written, so a read that throws leaves the target as it
    // was.
    glm::vec2 v(info.GetSingle("x"), info.GetSingle("y"));
    *static_cast<glm::vec2*>(obj) = v;
}

void Vector3SerializationSurrogate::GetObjectData(const void* obj, SerializationInfo& info, const StreamingContext&) {
    const auto& v = *static_cast<const glm::vec3*>(obj);
    info.SetType(kVector3TypeName, kVectorLibrary);
    info.SetValueType(true);
    info.AddValue("x", v.x);
    info.AddValue("y", v.y);
    info.AddValue("z", v.z);
}

void Vector3SerializationSurrogate::SetObjectData(void* obj, const SerializationInfo& info, const StreamingContext&,
                                                  const SurrogateSelector*) {
    glm::vec3 v(info.GetSingle("x"), info.GetSingle("y"), info.GetSingle("z"));
    *static_cast<glm::vec3*>(obj) = v;
}

namespace Vector3Extensions {

platform::nrbf::BinaryFormatter CreateBinaryFormatter() {
    platform::nrbf::BinaryFormatter f;
    f.surrogateSelector = std::make_shared<SurrogateSelector>();
    AddVector3Surrogate(f.surrogateSelector.get());
    return f;
}

void AddVector3Surrogate(SurrogateSelector* ss) {
    if (!ss) return;
    ss->AddSurrogate(typeid(glm::vec3), StreamingContext{StreamingContext::All},
                     std::make_shared<Vector3SerializationSurrogate>());
}

} // namespace Vector3Extensions

namespace Vector2Extensions {

platform::nrbf::BinaryFormatter CreateBinaryFormatter() {
    platform::nrbf::BinaryFormatter f;
    f.surrogateSelector = std::make_shared<SurrogateSelector>();
    AddVector2Surrogate(f.surrogateSelector.get());
    return f;
}

void AddVector2Surrogate(SurrogateSelector* ss) {
    if (!ss) return;
    ss->AddSurrogate(typeid(glm::vec2), StreamingContext{StreamingContext::All},
                     std::make_shared<Vector2SerializationSurrogate>());
}

} // namespace Vector2Extensions
} // namespace Tamri
