#pragma once
// The contracts between an actor's controller, its parts and its model object.
//
// An actor is one scene object carrying an IActorController and its parts (IActorComponent:
// model, movement, society), plus a separately loaded model object (IActorObject). The parts
// find the controller on their own object and register themselves on it.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Object.h"
#include "engine/Transform.h"

namespace Tamri {

class ActorModel;

// A weak reference to an object seen through one of its interfaces: reads none once the engine
// object behind it has been destroyed (plain objects are taken as they are).
template<class I> class InterfaceRef {
public:
    InterfaceRef() = default;
    InterfaceRef(std::nullptr_t) {}
    InterfaceRef(I* p) { Reset(p); }
    InterfaceRef& operator=(I* p) {
        Reset(p);
        return *this;
    }
    void Reset(I* p = nullptr) {
        m_ptr = p;
        m_tracked = false;
        m_life.reset();
        if (auto* o = p ? dynamic_cast<const engine::Object*>(p) : nullptr) {
            if (!o->alive()) {
                m_ptr = nullptr;
                return;
            }
            m_life = o->lifeToken();
            m_tracked = true;
        }
    }
    I* get() const noexcept { return (m_ptr && (!m_tracked || !m_life.expired())) ? m_ptr : nullptr; }
    explicit operator bool() const noexcept { return get() != nullptr; }
    I* operator->() const noexcept { return get(); }
    bool operator==(const InterfaceRef& o) const noexcept { return get() == o.get(); }
    bool operator==(const I* p) const noexcept { return get() == p; }

private:
    I* m_ptr = nullptr;
    std::weak_ptr<const void> m_life;
    bool m_tracked = false;
};

// What an actor is made from; supplied by the user of the framework.
class IActorData {
public:
    virtual ~IActorData() = default;
    virtual std::string name() const = 0;
    virtual std::string modelPath() const = 0; // pool or asset name of the model object
    virtual float modelScale() const = 0;
    virtual float fActorSpeed() const = 0; // movement speed
    virtual float fActorWeight() const = 0; // 0..1 resistance to knock-back
    virtual bool bThrowable() const = 0; // may be knocked back
};

class IActorMovement;
class IActorSociety;

class IActorController {
public:
    virtual ~IActorController() = default;
    virtual std::string ToString() const = 0;
    virtual engine::Transform& transform() const = 0;
    virtual const std::shared_ptr<IActorData>& actorData() const = 0;
    virtual ActorModel* model() const = 0;
    virtual void model(ActorModel* value) = 0;
    virtual IActorMovement* movement() const = 0;
    virtual void movement(IActorMovement* value) = 0;
    virtual IActorSociety* society() const = 0;
    virtual void society(IActorSociety* value) = 0;
    virtual void InitActor(std::shared_ptr<IActorData> actorData) = 0;
    virtual void Clear() = 0;
};

class IActorComponent {
public:
    virtual ~IActorComponent() = default;
    virtual IActorController* actorController() const = 0;
    virtual void InitActor(const std::shared_ptr<IActorData>& actorData) = 0;
    virtual void Clear() = 0;
};

class IActorObject {
public:
    virtual ~IActorObject() = default;
    virtual float radius() const = 0;
    virtual void InitActor(IActorController* actorCtrl) = 0;
    virtual void ClearActor() = 0;
};

class IActorMovement {
public:
    virtual ~IActorMovement() = default;
    virtual float currentSpeed() const = 0;
    virtual void currentSpeed(float value) = 0;
    virtual float radius() const = 0;
    virtual void radius(float value) = 0;
};

class IActorSociety {
public:
    virtual ~IActorSociety() = default;
    virtual const std::unordered_map<IActorController*, float>& actorSqrDistances() const = 0;
    virtual void UpdateDistances(const std::vector<IActorController*>& actors) = 0;
    virtual void DelActorDistance(IActorController* otherCtrl) = 0;
};

// A rotation whose forward (+z) axis points along `forward`, turned about it so that its y axis
// leans towards `up`. The identity for a zero forward.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0.f, 1.f, 0.f));

} // namespace Tamri
