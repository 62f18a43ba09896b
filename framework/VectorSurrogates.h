#pragma once
// Serialisation surrogates for the engine's 2- and 3-float vectors (glm::vec2, glm::vec3), which
// the binary object format cannot write on their own, and formatters that carry them.
//
// A vector is written in place as an object of the single-precision members "x", "y" (and "z"),
// in that order; reading builds the vector from the same members, whatever type name the object
// was written under (values stored by earlier builds carry other names).
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/Nrbf.h"

namespace Tamri {

// The type names vectors are written under (reading does not ask for them).
inline constexpr const char* kVector2TypeName = "engine.Vector2";
inline constexpr const char* kVector3TypeName = "engine.Vector3";
inline constexpr const char* kVectorLibrary = "engine, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

class Vector2SerializationSurrogate : public platform::nrbf::ISerializationSurrogate {
public:
    void GetObjectData(const void* obj, platform::nrbf::SerializationInfo& info,
                       const platform::nrbf::StreamingContext& context) override;
    void SetObjectData(void* obj, const platform::nrbf::SerializationInfo& info,
                       const platform::nrbf::StreamingContext& context,
                       const platform::nrbf::SurrogateSelector* selector) override;
};

class Vector3SerializationSurrogate : public platform::nrbf::ISerializationSurrogate {
public:
    void GetObjectData(const void* obj, platform::nrbf::SerializationInfo& info,
                       const platform::nrbf::StreamingContext& context) override;
    void SetObjectData(void* obj, const platform::nrbf::SerializationInfo& info,
                       const platform::nrbf::StreamingContext& context,
                       const platform::nrbf::SurrogateSelector* selector) override;
};

namespace Vector3Extensions {
// A new formatter whose surrogate selector holds the 3-float vector surrogate.
platform::nrbf::BinaryFormatter CreateBinaryFormatter();
// Registers a new 3-float vector surrogate for glm::vec3 in every streaming context; a null
// selector is ignored.
void AddVector3Surrogate(platform::nrbf::SurrogateSelector* ss);
} // namespace Vector3Extensions

namespace Vector2Extensions {
platform::nrbf::BinaryFormatter CreateBinaryFormatter();
void AddVector2Surrogate(platform::nrbf::SurrogateSelector* ss);
} // namespace Vector2Extensions

} // namespace Tamri
