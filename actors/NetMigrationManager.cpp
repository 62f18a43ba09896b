/*
 * Logs each host-migration notice and hands it to the platform's migration manager, whose answer
 * is returned unchanged. It keeps no state of its own. The exit action works on the lobby manager
 * instead, which it looks up at each call.
 */
#include "actors/NetMigrationManager.h"

#include "actors/NetLobbyManager.h"
#include "framework/Debug.h"

namespace Qiv {

using Base = platform::NetworkMigrationManager;

// Does nothing when there is no lobby manager of the expected class. StopClient is called
// directly, so the status and request checks of RequestExitMatch don't apply here.
void NetMigrationManager::OnClickExit() {
    if (NetLobbyManager* m = NetLobbyManager::singleton()) m->StopClient();
}

// sceneChange is passed by reference, so the platform's handling can alter it for the caller. The
// log is written first and shows the value as it came in.
void NetMigrationManager::OnClientDisconnectedFromHost(std::shared_ptr<platform::NetworkConnection> conn,
                                                       platform::SceneChangeOption& sceneChange) {
    Debug::LogFormat("OnClientDisconnectedFromHost({0}, {1})", conn ? conn->ToString() : "null",
                     static_cast<int>(sceneChange));
    Base::OnClientDisconnectedFromHost(conn, sceneChange);
}
void NetMigrationManager::OnServerHostShutdown() {
    Debug::Log("OnServerHostShutdown");
    Base::OnServerHostShutdown();
}
// The two overloads differ in the extra data sent by the player. The result is the platform's
// decision on the reconnection.
bool NetMigrationManager::OnServerReconnectPlayer(std::shared_ptr<platform::NetworkConnection> c, engine::GameObject* p,
                                                  int oldId, int16_t pc) {
    Debug::LogFormat("OnServerReconnectPlayer({0}, {1}, {2})", c ? c->ToString() : "null", oldId, pc);
    return Base::OnServerReconnectPlayer(c, p, oldId, pc);
}
bool NetMigrationManager::OnServerReconnectPlayer(std::shared_ptr<platform::NetworkConnection> c, engine::GameObject* p,
                                                  int oldId, int16_t pc, const std::string& extra) {
    // Logs the length of extra only, not its content.
    Debug::LogFormat("OnServerReconnectPlayer({0}, {1}, {2}, {3})", c ? c->ToString() : "null", oldId, pc,
                     extra.size());
    return Base::OnServerReconnectPlayer(c, p, oldId, pc, extra);
}
bool NetMigrationManager::OnServerReconnectObject(std::shared_ptr<platform::NetworkConnection> c, engine::GameObject* o,
                                                  int oldId) {
    Debug::LogFormat("OnServerReconnectObject({0}, {1})", c ? c->ToString() : "null", oldId);
    return Base::OnServerReconnectObject(c, o, oldId);
}
// Only the number of peers is logged; the list itself goes on to the platform.
void NetMigrationManager::OnPeersUpdated(const platform::PeerListMessage& peers) {
    Debug::LogFormat("OnPeersUpdated({0})", peers.peers.size());
    Base::OnPeersUpdated(peers);
}
void NetMigrationManager::OnAuthorityUpdated(engine::GameObject* go, int connectionId, bool authorityState) {
    Debug::LogFormat("OnAuthorityUpdated({0}, {1})", connectionId, authorityState);
    Base::OnAuthorityUpdated(go, connectionId, authorityState);
}

} // namespace Qiv
