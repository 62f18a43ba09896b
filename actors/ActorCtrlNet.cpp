/*
 * Gives the networked controllers their part handling and the cached component its lookups. Both
 * controllers call Collect in OnCreate, and from then on Init and Clear reach the parts through
 * Broadcast. The network start and authority callbacks log the object's name and then run the base
 * class version.
 */
#include "actors/ActorCtrlNet.h"

#include "framework/Debug.h"

namespace Tamri {

void ActorCtrlParts::Collect(engine::GameObject& go) {
    components = go.GetComponentsInChildren<IActorComponent>();
    hasComponents = true;
}

void ActorCtrlParts::Init(std::shared_ptr<IActorData> data) {
    actorData = std::move(data);
    // The callback holds its own share, so the data outlives a part that clears the actor during
    // the broadcast.
    auto d = actorData;
    Broadcast([d](IActorComponent* c) {
        if (c) c->InitActor(d);
    });
}

void ActorCtrlParts::Clear() {
    actorData.reset();
    if (!m_onClear)
        m_onClear = [](IActorComponent* c) {
            if (c) c->Clear();
        };
    Broadcast(m_onClear);
}

void ActorCtrlParts::Broadcast(const EventEx::On<IActorComponent*>& call) {
    // Before Collect, Init still stores the data but no part hears of it.
    if (!hasComponents) return;
    // Walking a copy keeps the loop valid if a part changes the list.
    auto list = components;
    EventEx::BroadcastCall(list, call);
}

bool ActorCtrlNetBehaviour::OnSerialize(std::string&, bool) { return false; }
void ActorCtrlNetBehaviour::OnDeserialize(const std::string&, bool) {}

void ActorCtrlNetBehaviour::OnCreate() {
    Debug::LogFormat("{0}.Awake()", gameObject().name());
    m_parts.Collect(gameObject());
}
void ActorCtrlNetBehaviour::OnEnabled() { Debug::LogFormat("{0}.OnEnable()", gameObject().name()); }
void ActorCtrlNetBehaviour::OnStart() { Debug::LogFormat("{0}.Start()", gameObject().name()); }
void ActorCtrlNetBehaviour::OnStartServer() {
    Debug::LogFormat("{0}.OnStartServer()", gameObject().name());
    platform::NetworkBehaviour::OnStartServer();
}
void ActorCtrlNetBehaviour::OnStartClient() {
    Debug::LogFormat("{0}.OnStartClient()", gameObject().name());
    platform::NetworkBehaviour::OnStartClient();
}
void ActorCtrlNetBehaviour::OnStartLocalPlayer() {
    Debug::LogFormat("{0}.OnStartLocalPlayer()", gameObject().name());
    platform::NetworkBehaviour::OnStartLocalPlayer();
}
void ActorCtrlNetBehaviour::OnStartAuthority() {
    Debug::LogFormat("{0}.OnStartAuthority()", gameObject().name());
    platform::NetworkBehaviour::OnStartAuthority();
}
void ActorCtrlNetBehaviour::OnStopAuthority() {
    Debug::LogFormat("{0}.OnStopAuthority()", gameObject().name());
    platform::NetworkBehaviour::OnStopAuthority();
}

void ActorCtrlNetLobby::OnCreate() {
    Debug::LogFormat("{0}.Awake()", gameObject().name());
    m_parts.Collect(gameObject());
}

engine::GameObject& CachedNetworkBehaviour::gameObject() const {
    // The qualified call reaches the engine's own lookup; an unqualified one would call this
    // method again without end.
    if (!m_gameObject) m_gameObject = &engine::Component::gameObject();
    return *m_gameObject;
}

engine::Transform& CachedNetworkBehaviour::transform() const {
    // Caches the object and asks it for its transform on each call, independently of m_gameObject.
    if (!m_transform) m_transform = &engine::Component::gameObject();
    return m_transform->transform();
}

} // namespace Tamri
