#pragma once
// A component that caches its scene object and transform on first use, for hot code that reads
// them every frame.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace Tamri {

class CachedMonoBehaviour : public engine::Component {
public:
    engine::GameObject& gameObject() const {
        if (!m_gameObject) m_gameObject = &engine::Component::gameObject();
        return *m_gameObject;
    }
    virtual engine::Transform& transform() const {
        if (!m_transform || !m_gameObject) {
            m_gameObject = &engine::Component::gameObject();
            m_transform = &engine::Component::transform();
        }
        return *m_transform;
    }

protected:
    CachedMonoBehaviour() = default;

private:
    mutable engine::Ref<engine::GameObject> m_gameObject;
    mutable engine::Transform* m_transform = nullptr; // owned by m_gameObject
};

} // namespace Tamri
