/*
 * Lets two controllers with different network base classes share one implementation. Each owns an
 * ActorCtrlParts, and a macro writes the IActorController methods that forward to it. Data arrives
 * through InitActor, is stored in the parts object and is broadcast to the collected components.
 * CachedNetworkBehaviour stands apart from this and uses none of the controller state.
 */
#pragma once
// Actor controllers on the network layer (a networked component, and the lobby's player object)
// and a networked component that caches its scene object and transform. None of them puts
// state on the network.
#include <memory>
#include <string>
#include <vector>

#include "actors/ActorInterfaces.h"
#include "actors/ActorModel.h"
#include "framework/EventEx.h"
#include "platform/LobbyRelay.h"

namespace Tamri {

// The controller side shared by the networked controllers.
class ActorCtrlParts {
public:
    // Must run before Init, Clear or Broadcast can reach any part; a second call replaces the list
    // with a new search.
    void Collect(engine::GameObject& go);
    void Init(std::shared_ptr<IActorData> data);
    void Clear();
    void Broadcast(const EventEx::On<IActorComponent*>& call);
    // Null until Init and again after Clear, which resets it before the parts are told.
    std::shared_ptr<IActorData> actorData;
    // Set from outside through the controller's model setter, which ActorModel calls when it is
    // created.
    engine::Ref<ActorModel> model;
    InterfaceRef<IActorMovement> movement;
    InterfaceRef<IActorSociety> society;
    // Raw pointers as found by the last Collect; parts added afterwards are not included.
    std::vector<IActorComponent*> components;
    // Tells a list that was never collected from one that was collected and came out empty.
    bool hasComponents = false;

private:
    // Made on the first Clear and kept for later ones.
    EventEx::On<IActorComponent*> m_onClear;
};

// A class that uses this needs a member named m_parts and engine::Component among its bases.
// BroadcastComponents is not part of IActorController, so callers need the concrete type to use
// it. The macro is undefined after the last class, which keeps it out of files that include this
// header.
#define TAMRI_ACTOR_CONTROLLER_MEMBERS                                                           \
    engine::Transform& transform() const override { return engine::Component::transform(); }     \
    const std::shared_ptr<IActorData>& actorData() const override { return m_parts.actorData; }  \
    ActorModel* model() const override { return m_parts.model.get(); }                           \
    void model(ActorModel* value) override { m_parts.model = value; }                            \
    IActorMovement* movement() const override { return m_parts.movement.get(); }                 \
    void movement(IActorMovement* value) override { m_parts.movement = value; }                  \
    IActorSociety* society() const override { return m_parts.society.get(); }                    \
    void society(IActorSociety* value) override { m_parts.society = value; }                     \
    void InitActor(std::shared_ptr<IActorData> data) override { m_parts.Init(std::move(data)); } \
    void Clear() override { m_parts.Clear(); }                                                   \
    void BroadcastComponents(const EventEx::On<IActorComponent*>& call) { m_parts.Broadcast(call); }

// Its serialisation writes nothing and returns false, and incoming data is ignored.
class ActorCtrlNetBehaviour : public platform::NetworkBehaviour, public IActorController {
public:
    ActorCtrlNetBehaviour() = default;
    bool OnSerialize(std::string& writer, bool initialState) override;
    void OnDeserialize(const std::string& reader, bool initialState) override;
    void OnStartServer() override;
    void OnStartClient() override;
    void OnStartLocalPlayer() override;
    void OnStartAuthority() override;
    void OnStopAuthority() override;
    std::string ToString() const override { return gameObject().name() + " (ActorCtrlNetBehaviour)"; }
    TAMRI_ACTOR_CONTROLLER_MEMBERS

protected:
    void OnCreate() override;
    void OnEnabled() override;
    void OnStart() override;

private:
    ActorCtrlParts m_parts;
};

// Unlike ActorCtrlNetBehaviour, it leaves serialisation to its base class, so the lobby player's
// own handling still runs.
class ActorCtrlNetLobby : public platform::NetworkLobbyPlayer, public IActorController {
public:
    ActorCtrlNetLobby() = default;
    bool OnSerialize(std::string& writer, bool initialState) override {
        return platform::NetworkLobbyPlayer::OnSerialize(writer, initialState);
    }
    void OnDeserialize(const std::string& reader, bool initialState) override {
        platform::NetworkLobbyPlayer::OnDeserialize(reader, initialState);
    }
    std::string ToString() const override { return gameObject().name() + " (ActorCtrlNetLobby)"; }
    TAMRI_ACTOR_CONTROLLER_MEMBERS

protected:
    void OnCreate() override;

private:
    ActorCtrlParts m_parts;
};

#undef TAMRI_ACTOR_CONTROLLER_MEMBERS

class CachedNetworkBehaviour : public platform::NetworkBehaviour {
public:
    // Looked up on first use and then kept; the caches are mutable because both getters are const.
    engine::GameObject& gameObject() const;
    engine::Transform& transform() const;
    bool OnSerialize(std::string&, bool) override { return false; }
    void OnDeserialize(const std::string&, bool) override {}

protected:
    CachedNetworkBehaviour() = default;

private:
    mutable engine::Ref<engine::GameObject> m_gameObject;
    mutable engine::Ref<engine::GameObject> m_transform; // the object whose transform is cached
};

} // namespace Tamri
