/*
 * Declares a thin layer over the platform's migration manager that adds logging and one action for
 * the user interface, and leaves the decisions on migration to the base class.
 */
#pragma once
// The framework's host-migration manager: passes every migration notice through with a
// diagnostic and offers an exit action that stops the lobby's client.
#include "platform/LobbyRelay.h"

namespace Qiv {

class NetMigrationManager : public platform::NetworkMigrationManager {
public:
    NetMigrationManager() = default;

    // Takes no arguments, so a button can be bound to it directly; harmless to call without a
    // lobby manager.
    void OnClickExit();

    // sceneChange is both input and output: an override may change it to tell the caller what to
    // do with the scene.
    void OnClientDisconnectedFromHost(std::shared_ptr<platform::NetworkConnection> conn,
                                      platform::SceneChangeOption& sceneChange) override;
    void OnServerHostShutdown() override;
    // Both overloads have to be overridden, since overriding one alone would hide the other in
    // this class.
    bool OnServerReconnectPlayer(std::shared_ptr<platform::NetworkConnection> newConnection,
                                 engine::GameObject* oldPlayer, int oldConnectionId,
                                 int16_t playerControllerId) override;
    bool OnServerReconnectPlayer(std::shared_ptr<platform::NetworkConnection> newConnection,
                                 engine::GameObject* oldPlayer, int oldConnectionId, int16_t playerControllerId,
                                 const std::string& extraMessageReader) override;
    bool OnServerReconnectObject(std::shared_ptr<platform::NetworkConnection> newConnection,
                                 engine::GameObject* oldObject, int oldConnectionId) override;
    void OnPeersUpdated(const platform::PeerListMessage& peers) override;
    void OnAuthorityUpdated(engine::GameObject* go, int connectionId, bool authorityState) override;
};

} // namespace Qiv
