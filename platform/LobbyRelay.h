#pragma once
// The multiplayer layer: a matchmaking relay, the lobby manager base, lobby players, networked
// components and the host-migration manager that the framework's lobby stands on.
//
// Wire format (ours). Every message is a frame:
//     u32 length of what follows (little endian) | u16 type | u32 peer | payload (length - 6 bytes)
// Types below 1000 are game messages routed between the peers of a match; 1000 and above belong
// to the relay. On the way to the relay `peer` names the destination; on the way out the relay
// writes the sender there, so a receiver always knows who really sent a message. A frame longer
// than FrameDecoder::kMaxFrame, or shorter than its header, ends the connection.
//
// Relays. RelayCore holds the matches and routes frames; InProcessRelay runs it in the process
// (tests), RelayServer serves it over TCP on 127.0.0.1 (real runs). A server thread only reads
// sockets and fills a hand-over queue; RelayServer::Poll, on the main thread, runs the core.
// Routing rules: a peer is in one match at most; a member that is not the host may send only to
// the host; only the host may destroy its match; a host that leaves ends its match.
//
// The lobby. NetworkLobbyManager is the scene's single network manager: it talks to a relay
// through its MatchMaker, hosts or joins a match, keeps the lobby slots and calls its virtual
// notices, whose base versions are the default handling. Main thread only; the relay's answers
// and the peers' messages are delivered from the manager's per-frame update.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/HandOverQueue.h"
#include "engine/Routine.h"

namespace platform {

// ------------------------------------------------------------------ wire format

struct RelayFrame {
    uint16_t type = 0;
    uint32_t peer = 0;
    std::string payload;
};

namespace RelayMsg {
enum : uint16_t {
    FirstRelayType = 1000,
    Welcome = 1000, // relay -> peer: peer = the peer's own id
    CreateMatch = 1001,
    ListMatches = 1002,
    JoinMatch = 1003,
    DestroyMatch = 1004,
    LeaveMatch = 1005,
    CreateAnswer = 1101,
    ListAnswer = 1102,
    JoinAnswer = 1103,
    DestroyAnswer = 1104,
    PeerJoined = 1200, // relay -> host: peer = the new member
    PeerLeft = 1201, // relay -> members: peer = the member that left
};
} // namespace RelayMsg

std::string EncodeFrame(const RelayFrame& frame);

class FrameDecoder {
public:
    static constexpr uint32_t kMaxFrame = 64 * 1024;
    // Appends the bytes and moves every complete frame to `out`. False when the stream is
    // malformed (the connection must be closed); nothing more is decoded after that.
    bool Feed(const char* data, size_t size, std::vector<RelayFrame>& out);
    bool failed() const noexcept { return m_failed; }

private:
    std::string m_buffer;
    bool m_failed = false;
};

// ------------------------------------------------------------------ relays

class RelayCore {
public:
    using Sink = std::function<void(uint32_t toPeer, const RelayFrame& frame)>;
    explicit RelayCore(Sink sink);

    uint32_t AddPeer(); // a new peer id
    void Greet(uint32_t peer); // sends Welcome to the peer
    void RemovePeer(uint32_t peer); // leaves its match
    void Receive(uint32_t fromPeer, const RelayFrame& frame);
    size_t matchCount() const noexcept { return m_matches.size(); }

private:
    struct Match {
        uint64_t id = 0;
        std::string name;
        uint32_t size = 0;
        bool advertise = true;
        std::string password;
        int domain = 0;
        uint32_t host = 0;
        std::vector<uint32_t> members; // host first
    };
    void Answer(uint32_t peer, uint16_t type, const std::string& json);
    void Leave(uint32_t peer);
    Match* MatchOf(uint32_t peer);

    Sink m_sink;
    uint32_t m_nextPeer = 1;
    uint64_t m_nextMatch = 1;
    std::vector<uint32_t> m_peers;
    std::map<uint64_t, Match> m_matches;
    std::unordered_map<uint32_t, uint64_t> m_peerMatch;
};

// A peer's link to a relay.
class IRelayLink {
public:
    virtual ~IRelayLink() = default;
    virtual bool Send(const RelayFrame& frame) = 0;
    // Moves the frames received so far to `out` (main thread).
    virtual void Poll(std::vector<RelayFrame>& out) = 0;
    virtual bool connected() const = 0;
    virtual void Close() = 0;
};

class InProcessRelay : public std::enable_shared_from_this<InProcessRelay> {
public:
    InProcessRelay();
    std::unique_ptr<IRelayLink> Connect();
    RelayCore& core() { return m_core; }
    // The process-wide relay that lobby managers use unless told otherwise.
    static std::shared_ptr<InProcessRelay> Shared();
    static void ResetShared();

private:
    friend class InProcessLink;
    RelayCore m_core;
    std::unordered_map<uint32_t, std::vector<RelayFrame>> m_inboxes;
};

// The relay served over TCP on 127.0.0.1.
class RelayServer {
public:
    RelayServer();
    ~RelayServer();
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    // Listens on 127.0.0.1:port (0: a free port). False when the socket cannot be opened.
    bool Start(uint16_t port = 0, std::string* error = nullptr);
    void Stop();
    bool running() const noexcept { return m_listenFd >= 0; }
    uint16_t port() const noexcept { return m_port; }
    // Main thread, once per frame: runs what the socket thread handed over.
    void Poll();
    size_t peerCount() const noexcept { return m_fdPeer.size(); }

private:
    void IoLoop();
    void RequestClose(int fd);
    void Wake();

    int m_listenFd = -1;
    int m_wake[2] = {-1, -1};
    uint16_t m_port = 0;
    std::thread m_thread;
    engine::HandOverQueue<> m_queue;
    std::mutex m_closeMutex;
    std::vector<int> m_closeRequests;
    RelayCore m_core;
    std::unordered_map<int, uint32_t> m_fdPeer;
    std::unordered_map<uint32_t, int> m_peerFd;
    std::unordered_map<int, FrameDecoder> m_decoders;
};

// A link to a RelayServer on 127.0.0.1:port; none (with the reason) when it cannot connect.
std::unique_ptr<IRelayLink> ConnectTcpRelay(uint16_t port, std::string* error = nullptr);

// ------------------------------------------------------------------ matchmaking client

struct MatchInfo {
    uint64_t networkId = 0;
    uint32_t nodeId = 0; // the local peer
    uint32_t hostPeer = 0;
    std::string name;
};

struct MatchInfoSnapshot {
    uint64_t networkId = 0;
    std::string name;
    uint32_t maxSize = 0;
    uint32_t currentSize = 0;
    bool isPrivate = false;
    uint32_t hostPeer = 0;
};

using BasicResponse = std::function<void(bool success, const std::string& extendedInfo)>;
template<class T> using DataResponse = std::function<void(bool success, const std::string& extendedInfo, T data)>;

// A running relay request: done once the relay has answered (or the link was lost).
class RelayRequest : public engine::IEnumerator {
public:
    RelayRequest(uint32_t id, std::string what) : m_id(id), m_what(std::move(what)) {}
    bool MoveNext() override { return !m_done; }
    bool isDone() const noexcept { return m_done; }
    uint32_t id() const noexcept { return m_id; }
    std::string ToString() const { return m_what + "#" + std::to_string(m_id); }

private:
    friend class MatchMaker;
    uint32_t m_id;
    std::string m_what;
    bool m_done = false;
};

class MatchMaker {
public:
    explicit MatchMaker(std::unique_ptr<IRelayLink> link);
    ~MatchMaker();

    // Each returns the running request, or none when the relay link is down (nothing is sent
    // and the callback is not called). The callback runs exactly once, from Update.
    std::shared_ptr<RelayRequest> CreateMatch(const std::string& matchName, uint32_t matchSize, bool matchAdvertise,
                                              const std::string& matchPassword, const std::string& publicClientAddress,
                                              const std::string& privateClientAddress, int eloScore, int requestDomain,
                                              DataResponse<MatchInfo> callback);
    std::shared_ptr<RelayRequest> ListMatches(int startPageNumber, int resultPageSize,
                                              const std::string& matchNameFilter, bool filterOutPrivateMatches,
                                              int eloScoreTarget, int requestDomain,
                                              DataResponse<std::vector<MatchInfoSnapshot>> callback);
    std::shared_ptr<RelayRequest> JoinMatch(uint64_t networkId, const std::string& matchPassword,
                                            const std::string& publicClientAddress,
                                            const std::string& privateClientAddress, int eloScore, int requestDomain,
                                            DataResponse<MatchInfo> callback);
    std::shared_ptr<RelayRequest> DestroyMatch(uint64_t networkId, int requestDomain, BasicResponse callback);
    void LeaveMatch();

    bool SendTo(uint32_t peer, uint16_t type, const std::string& payload);
    // Polls the link: answers run their callbacks, peer frames go to onPeerFrame. A lost link
    // answers every pending request with a failure.
    void Update();

    bool connected() const;
    uint32_t localPeer() const noexcept { return m_localPeer; }
    size_t pendingCount() const noexcept { return m_pending.size(); }
    // Game messages, PeerJoined and PeerLeft.
    std::function<void(const RelayFrame&)> onPeerFrame;

private:
    struct Pending {
        std::shared_ptr<RelayRequest> request;
        std::function<void(bool, const std::string&, const std::string& json)> answer;
    };
    std::shared_ptr<RelayRequest> Start(uint16_t type, const std::string& what, std::string json,
                                        std::function<void(bool, const std::string&, const std::string&)> answer);
    void FailAll(const std::string& why);

    std::unique_ptr<IRelayLink> m_link;
    uint32_t m_localPeer = 0;
    uint32_t m_nextRequest = 1;
    std::map<uint32_t, Pending> m_pending;
};

// ------------------------------------------------------------------ connections and messages

class NetworkConnection;

struct NetworkMessage {
    uint16_t msgType = 0;
    std::shared_ptr<NetworkConnection> conn;
    std::string payload;
};

class NetworkConnection : public std::enable_shared_from_this<NetworkConnection> {
public:
    using Handler = std::function<void(NetworkMessage&)>;
    NetworkConnection(int connectionId, uint32_t peer) : connectionId(connectionId), peer(peer) {}

    const int connectionId;
    const uint32_t peer; // the relay peer at the other end
    int lastError = 0; // 0: no error

    bool isConnected() const noexcept { return m_connected; }
    void RegisterHandler(uint16_t msgType, Handler handler) { m_handlers[msgType] = std::move(handler); }
    void UnregisterHandler(uint16_t msgType) { m_handlers.erase(msgType); }
    bool HasHandler(uint16_t msgType) const { return m_handlers.count(msgType) > 0; }
    // The default send: one message of that type over this connection.
    bool Send(uint16_t msgType, const std::string& payload = {});
    void Disconnect();
    // Runs the handler of the message's type; false when there is none.
    bool InvokeHandler(NetworkMessage& message);
    std::string ToString() const;

private:
    friend class NetworkLobbyManager;
    bool m_connected = true;
    std::unordered_map<uint16_t, Handler> m_handlers;
    std::function<bool(uint16_t, const std::string&)> m_send;
    std::function<void(NetworkConnection&)> m_disconnect;
};

// ------------------------------------------------------------------ networked components

class NetworkBehaviour : public engine::Component {
public:
    bool isServer() const noexcept { return m_isServer; }
    bool isClient() const noexcept { return m_isClient; }
    bool isLocalPlayer() const noexcept { return m_isLocalPlayer; }
    bool hasAuthority() const noexcept { return m_hasAuthority; }

    // What goes to the network and comes from it (nothing by default).
    virtual bool OnSerialize(std::string& writer, bool initialState);
    virtual void OnDeserialize(const std::string& reader, bool initialState);

    // The network layer's notices about this object.
    virtual void OnStartServer() {}
    virtual void OnStartClient() {}
    virtual void OnStartLocalPlayer() {}
    virtual void OnStartAuthority() {}
    virtual void OnStopAuthority() {}

    // Entry points of the network layer (and tests).
    void StartOnServer();
    void StartOnClient();
    void StartLocalPlayer();
    void SetAuthority(bool authority);

protected:
    NetworkBehaviour() = default;

private:
    bool m_isServer = false, m_isClient = false, m_isLocalPlayer = false, m_hasAuthority = false;
};

class NetworkLobbyPlayer : public engine::Component {
public:
    NetworkLobbyPlayer() = default;
    int slot = -1;
    uint32_t peer = 0;
    bool readyToBegin = false;
    bool isServer() const noexcept { return m_isServer; }
    bool isLocalPlayer() const noexcept { return m_isLocalPlayer; }
    // Asks the host to mark this player (not) ready.
    void SendReadyToBeginMessage(bool ready = true);

    virtual bool OnSerialize(std::string& writer, bool initialState);
    virtual void OnDeserialize(const std::string& reader, bool initialState);

private:
    friend class NetworkLobbyManager;
    bool m_isServer = false;
    bool m_isLocalPlayer = false;
};

// ------------------------------------------------------------------ host migration

struct PeerInfo {
    int connectionId = 0;
    uint32_t peer = 0;
    bool isHost = false;
    bool isYou = false;
};
struct PeerListMessage {
    std::vector<PeerInfo> peers;
    int oldServerConnectionId = -1;
};
enum class SceneChangeOption { StayInOnlineScene = 0, SwitchToOfflineScene = 1 };

class NetworkMigrationManager : public engine::Component {
public:
    NetworkMigrationManager() = default;
    const std::vector<PeerInfo>& peers() const noexcept { return m_peers; }
    bool disconnectedFromHost() const noexcept { return m_disconnectedFromHost; }

    // Notices; the base versions are the default handling.
    virtual void OnClientDisconnectedFromHost(std::shared_ptr<NetworkConnection> conn, SceneChangeOption& sceneChange);
    virtual void OnServerHostShutdown();
    virtual bool OnServerReconnectPlayer(std::shared_ptr<NetworkConnection> newConnection,
                                         engine::GameObject* oldPlayer, int oldConnectionId,
                                         int16_t playerControllerId);
    virtual bool OnServerReconnectPlayer(std::shared_ptr<NetworkConnection> newConnection,
                                         engine::GameObject* oldPlayer, int oldConnectionId, int16_t playerControllerId,
                                         const std::string& extraMessageReader);
    virtual bool OnServerReconnectObject(std::shared_ptr<NetworkConnection> newConnection,
                                         engine::GameObject* oldObject, int oldConnectionId);
    virtual void OnPeersUpdated(const PeerListMessage& peers);
    virtual void OnAuthorityUpdated(engine::GameObject* go, int connectionId, bool authorityState);

private:
    std::vector<PeerInfo> m_peers;
    bool m_disconnectedFromHost = false;
};

// ------------------------------------------------------------------ lobby manager

class NetworkLobbyManager : public engine::Component {
public:
    // Internal lobby messages (host <-> clients).
    enum : uint16_t { MsgLobbySlots = 901, MsgLobbyReady = 902, MsgLobbySceneChange = 903 };

    NetworkLobbyManager() = default;
    ~NetworkLobbyManager() override;

    // The scene's single network manager, or none.
    static NetworkLobbyManager* singleton();
    // How StartMatchMaker reaches a relay; by default the process's in-process relay.
    static void SetRelayConnector(std::function<std::unique_ptr<IRelayLink>()> connector);

    std::unique_ptr<MatchMaker> matchMaker; // none until StartMatchMaker
    std::optional<MatchInfo> matchInfo; // the current match
    std::vector<engine::Ref<NetworkLobbyPlayer>> lobbySlots; // maxPlayers entries, empty ones none
    int maxPlayers = 4;
    std::string playScene;
    std::string lobbyScene;
    bool logNetworkMessages = false; // error logging of the platform

    void StartMatchMaker();
    void StopMatchMaker();
    void StartHost(const MatchInfo& info);
    void StopHost();
    void StartClient(const MatchInfo& info);
    void StopClient();
    // Host: every peer (the host too) loads the scene.
    void ServerChangeScene(const std::string& sceneName);

    bool isHost() const noexcept { return m_isHost; }
    bool isClientActive() const noexcept { return static_cast<bool>(m_clientConnection); }
    const std::shared_ptr<NetworkConnection>& clientConnection() const noexcept { return m_clientConnection; }
    const std::vector<std::shared_ptr<NetworkConnection>>& serverConnections() const noexcept {
        return m_serverConnections;
    }
    // Host: marks the slot's player (not) ready and checks whether all are.
    void SetPlayerReady(NetworkLobbyPlayer* player, bool ready);

    // ----- notices; the base versions are the default handling -----
    // server side
    virtual void OnLobbyStartServer() {}
    virtual void OnLobbyServerConnect(std::shared_ptr<NetworkConnection> conn);
    virtual void OnLobbyServerDisconnect(std::shared_ptr<NetworkConnection> conn);
    virtual void OnServerAddPlayer(std::shared_ptr<NetworkConnection> conn, int16_t playerControllerId);
    virtual void OnServerAddPlayer(std::shared_ptr<NetworkConnection> conn, int16_t playerControllerId,
                                   const std::string& extraMessage);
    virtual void OnServerRemovePlayer(std::shared_ptr<NetworkConnection> conn, NetworkLobbyPlayer* player);
    virtual void OnServerError(std::shared_ptr<NetworkConnection> /*conn*/, int /*errorCode*/) {}
    virtual void OnLobbyServerSceneChanged(const std::string& /*sceneName*/) {}
    virtual engine::GameObject* OnLobbyServerCreateLobbyPlayer(std::shared_ptr<NetworkConnection> conn,
                                                               int16_t playerControllerId);
    virtual engine::GameObject* OnLobbyServerCreateGamePlayer(std::shared_ptr<NetworkConnection> conn,
                                                              int16_t playerControllerId);
    virtual void OnLobbyServerPlayerRemoved(std::shared_ptr<NetworkConnection> /*conn*/,
                                            int16_t /*playerControllerId*/) {}
    virtual bool OnLobbyServerSceneLoadedForPlayer(engine::GameObject* lobbyPlayer, engine::GameObject* gamePlayer);
    virtual void OnLobbyServerPlayersReady();
    // client side
    virtual void OnClientConnect(std::shared_ptr<NetworkConnection> /*conn*/) {}
    virtual void OnClientDisconnect(std::shared_ptr<NetworkConnection> /*conn*/) {}
    virtual void OnClientSceneChanged(std::shared_ptr<NetworkConnection> /*conn*/) {}
    virtual void OnClientError(std::shared_ptr<NetworkConnection> /*conn*/, int /*errorCode*/) {}
    virtual void OnStartClient() {}
    virtual void OnStopClient() {}
    virtual void OnStartServer() {}
    virtual void OnStopServer() {}
    virtual void OnStartHost() {}
    virtual void OnStopHost() {}
    virtual void OnLobbyStartHost() {}
    virtual void OnLobbyStopHost() {}
    virtual void OnLobbyStartClient() {}
    virtual void OnLobbyStopClient() {}
    virtual void OnLobbyClientConnect(std::shared_ptr<NetworkConnection> /*conn*/) {}
    virtual void OnLobbyClientDisconnect(std::shared_ptr<NetworkConnection> conn);
    virtual void OnLobbyClientEnter() {}
    virtual void OnLobbyClientExit() {}
    virtual void OnLobbyClientSceneChanged(std::shared_ptr<NetworkConnection> /*conn*/) {}
    virtual void OnLobbyClientAddPlayerFailed() {}
    // relay answers
    virtual void OnMatchCreate(bool success, const std::string& extendedInfo, const MatchInfo& info);
    virtual void OnMatchJoined(bool success, const std::string& extendedInfo, const MatchInfo& info);
    virtual void OnDestroyMatch(bool /*success*/, const std::string& /*extendedInfo*/) {}

protected:
    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroyed() override;

private:
    void OnRelayFrame(const RelayFrame& frame);
    std::shared_ptr<NetworkConnection> MakeConnection(uint32_t peer, bool toHost);
    void ConnectionDisconnected(NetworkConnection& conn);
    void BroadcastSlots();
    void ApplySlots(const std::string& json);
    void ClearSlots();
    NetworkLobbyPlayer* AddSlotPlayer(uint32_t peer, bool serverSide, bool local, engine::GameObject* made);
    void CheckReady();
    void OnSceneLoaded(const std::string& name);

    bool m_isHost = false;
    bool m_enteredLobby = false;
    std::shared_ptr<NetworkConnection> m_clientConnection;
    std::vector<std::shared_ptr<NetworkConnection>> m_serverConnections;
    int m_nextConnectionId = 1;
    int m_sceneHook = 0;
    std::string m_pendingNetScene;
    std::vector<std::unique_ptr<MatchMaker>> m_retired; // stopped inside their own answers
    static inline NetworkLobbyManager* s_singleton = nullptr;
    static inline std::function<std::unique_ptr<IRelayLink>()> s_connector;
};

} // namespace platform
