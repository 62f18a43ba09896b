/*
 * Declares a lobby manager whose public requests are guarded by two pieces of state, the status
 * and the request in flight. Requests read both before they reach the relay; the platform's
 * notices move the status on, and the answer handlers free the request slot. Results come back
 * through the callback given with each request, while the static events tell the rest of the
 * program about changes that nobody asked for. The platform calls the overrides, so their
 * signatures have to match its base class.
 */
#pragma once
// The framework's matchmaking lobby on top of the platform's lobby manager: a lobby status with
// a change event, one relay request at a time with a busy event, fixed arguments and error texts
// for creating, listing, joining, destroying and leaving a match, a kick message (48) and a
// load-play-scene message (57), and events for the lobby client's entry, exit and disconnection.
// Every platform notice passes through here with a diagnostic and the platform's default
// handling. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/EventEx.h"
#include "platform/LobbyRelay.h"

namespace Qiv {

namespace EventEx = Tamri::EventEx;

class NetLobbyManager : public platform::NetworkLobbyManager {
public:
    // Sender and receiver must agree on these ids: KickPlayer sends this one, and
    // OnLobbyClientConnect registers a handler for it. The two ids must also differ, as handlers
    // are registered by id.
    static constexpr uint16_t MsgKicked = 48;
    static constexpr uint16_t MsgLoadPlayScene = 57;
    struct KickMsg {};
    struct LoadPlaySceneMsg {};

    // The usual path is NONE, MATCHING, ROOM, PLAY_GAME, with LOBBY after leaving a room. The
    // numbers are fixed, so new values can be added without moving the old ones.
    enum class STATUS : int32_t {
        NONE = 0,
        LOBBY = 1,
        MATCHING = 2,
        ROOM = 3,
        LOAD_GAME = 4,
        PLAY_GAME = 5,
        EXIT_GAME = 6
    };
    static const char* StatusName(STATUS s);

    using DelegateOnStatus = std::function<void(STATUS)>;
    using BasicCallback = std::function<void(bool success, const std::string& extendedInfo)>;
    using MatchCallback =
        std::function<void(bool success, const std::string& extendedInfo, std::shared_ptr<platform::MatchInfo>)>;
    using ListCallback = std::function<void(bool success, const std::string& extendedInfo,
                                            std::shared_ptr<std::vector<platform::MatchInfoSnapshot>>)>;

    // The events are static, so subscriptions do not depend on a manager: they can be made before
    // one exists and remain after it is gone. A subscriber with a shorter life has to remove
    // itself.
    static inline EventEx::Type<> onLobbyClientEnter;
    static inline EventEx::Type<> onLobbyClientExit;
    static inline EventEx::Type<> onLobbyClientDisconnect;
    static inline EventEx::Type<> onPlayerKicked;
    static inline EventEx::Type<> onLoadPlayScene;
    // A single std::function, so assigning a new listener replaces the one before it.
    static inline DelegateOnStatus onChangedStatus;
    // Hears true when a request starts and false when it ends, which suits a waiting indicator or
    // a lock on buttons.
    static inline EventEx::On<bool> onRequesting;

    NetLobbyManager() = default;

    static NetLobbyManager* singleton();
    // Usable without a manager; it then answers NONE.
    static STATUS currentStatus();

    STATUS status() const noexcept { return m_eStatus; }
    // Takes any value and checks no order of statuses; the caller answers for a sensible step.
    void status(STATUS value);
    // Stays true while the caller's answer callback runs, and turns false just before
    // onRequesting(false).
    bool isRequestProcessing() const noexcept { return static_cast<bool>(m_coRequest); }
    int lobbySlotCount() const;

    static bool RequestStatus(STATUS eStatus, EventEx::On<> onStatus);
    // Returns false only when a relay request is in flight; the callback is optional.
    bool RequestStatusMatching(EventEx::On<bool> callback = nullptr);
    // Needs status MATCHING and no request in flight. A refusal reaches the callback before the
    // method returns, so the caller must be ready for it by then.
    void RequestCreateMatch(const std::string& szMatchName, uint32_t uiMaxPlayer, MatchCallback callback);
    // The list pointer is null on a refusal and set on an answer from the relay, even a failed
    // one.
    void RequestListMatches(int32_t iPage, int32_t iPageSize, ListCallback callback);
    void RequestJoinMatch(uint64_t networkID, MatchCallback callback);
    // Needs status ROOM, where the create, list and join requests need MATCHING.
    void RequestDestroyMatch(uint64_t networkID, int32_t requestDomain, BasicCallback callback);
    // Needs ROOM and a free request slot. Success means that the client or host was stopped, not
    // that the match was destroyed.
    void RequestExitMatch(BasicCallback callback);
    // Checks neither the status nor the request slot; RequestExitMatch is the guarded way in.
    void ExitMatch(bool bHost, BasicCallback callback);
    void KickPlayer(const std::shared_ptr<platform::NetworkConnection>& conn);

    // ----- notices of the platform's lobby -----
    void OnLobbyStartServer() override;
    void OnLobbyServerConnect(std::shared_ptr<platform::NetworkConnection> conn) override;
    void OnLobbyServerDisconnect(std::shared_ptr<platform::NetworkConnection> conn) override;
    void OnServerAddPlayer(std::shared_ptr<platform::NetworkConnection> conn, int16_t playerControllerId) override;
    void OnServerAddPlayer(std::shared_ptr<platform::NetworkConnection> conn, int16_t playerControllerId,
                           const std::string& extraMessage) override;
    void OnServerRemovePlayer(std::shared_ptr<platform::NetworkConnection> conn,
                              platform::NetworkLobbyPlayer* player) override;
    void OnServerError(std::shared_ptr<platform::NetworkConnection> conn, int errorCode) override;
    void OnLobbyServerSceneChanged(const std::string& sceneName) override;
    engine::GameObject* OnLobbyServerCreateLobbyPlayer(std::shared_ptr<platform::NetworkConnection> conn,
                                                       int16_t id) override;
    engine::GameObject* OnLobbyServerCreateGamePlayer(std::shared_ptr<platform::NetworkConnection> conn,
                                                      int16_t id) override;
    void OnLobbyServerPlayerRemoved(std::shared_ptr<platform::NetworkConnection> conn, int16_t id) override;
    bool OnLobbyServerSceneLoadedForPlayer(engine::GameObject* lobbyPlayer, engine::GameObject* gamePlayer) override;
    // The override that holds back the platform's default handling.
    void OnLobbyServerPlayersReady() override;
    void OnClientConnect(std::shared_ptr<platform::NetworkConnection> conn) override;
    void OnClientDisconnect(std::shared_ptr<platform::NetworkConnection> conn) override;
    void OnClientSceneChanged(std::shared_ptr<platform::NetworkConnection> conn) override;
    void OnClientError(std::shared_ptr<platform::NetworkConnection> conn, int errorCode) override;
    void OnStartClient() override;
    void OnStopClient() override;
    void OnStartServer() override;
    void OnStopServer() override;
    void OnStartHost() override;
    void OnStopHost() override;
    void OnLobbyStartHost() override;
    void OnLobbyStopHost() override;
    void OnLobbyStartClient() override;
    void OnLobbyStopClient() override;
    void OnLobbyClientConnect(std::shared_ptr<platform::NetworkConnection> conn) override;
    void OnLobbyClientDisconnect(std::shared_ptr<platform::NetworkConnection> conn) override;
    void OnLobbyClientEnter() override;
    void OnLobbyClientExit() override;
    void OnLobbyClientSceneChanged(std::shared_ptr<platform::NetworkConnection> conn) override;
    void OnLobbyClientAddPlayerFailed() override;
    void OnMatchCreate(bool success, const std::string& extendedInfo, const platform::MatchInfo& info) override;
    void OnMatchJoined(bool success, const std::string& extendedInfo, const platform::MatchInfo& info) override;
    void OnDestroyMatch(bool success, const std::string& extendedInfo) override;

    // ----- internal steps (public for the tests of the lobby) -----
    bool StartRequest(std::shared_ptr<platform::RelayRequest> request);
    void FinishRequest(bool success);
    // On false szError holds the reason; on true it is empty.
    bool PreCheckRequest(STATUS eStatusCondition, std::string& szError) const;
    static void CallbackFail(const std::string& szError, const BasicCallback& callback);
    static void CallbackFail(const std::string& szError, const MatchCallback& callback);
    static void CallbackFail(const std::string& szError, const ListCallback& callback);
    void KickedMessageHandler(platform::NetworkMessage& message);
    void LoadPlaySceneMessageHandler(platform::NetworkMessage& message);
    // Null when no request is in flight. The reference is to the member itself, so it changes with
    // the next start or finish; copy the pointer to keep the request.
    const std::shared_ptr<platform::RelayRequest>& requestInFlight() const noexcept { return m_coRequest; }

private:
    void LogConnectionError(const std::shared_ptr<platform::NetworkConnection>& conn) const;

    // Written only by status(value), so that each change is logged and announced.
    STATUS m_eStatus = STATUS::NONE;
    // Doubles as the busy flag: StartRequest fills it and FinishRequest empties it. A path that
    // skips FinishRequest would block all later relay requests.
    std::shared_ptr<platform::RelayRequest> m_coRequest;
};

} // namespace Qiv
