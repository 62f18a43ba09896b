/*
 * Holds one lobby status and one slot for a relay request, and turns platform notices into status
 * changes and events. A create, list, join or destroy call passes PreCheckRequest, goes to
 * matchMaker, and StartRequest stores the returned request in m_coRequest. When the relay answers,
 * the handler runs the platform's step if there is one, then the caller's callback, and last
 * FinishRequest, which frees the slot. RequestStatusMatching has to come first, because create,
 * list and join need MATCHING; destroy and exit need ROOM, which OnLobbyClientEnter sets.
 */
#include "actors/NetLobbyManager.h"

#include "engine/Scene.h"
#include "framework/Debug.h"

namespace Qiv {

namespace {

// Fills the numbered placeholders {0}, {1}, ... of a text in one pass over the text, so that an
// argument holding a placeholder of its own is never filled again. A placeholder without an
// argument stays as it is.
std::string Fill(const std::string& text, const std::vector<std::string>& args) {
    // With the text "'{1}' : '{0}'" and the arguments "busy" and "{0}", the result is "'{0}' :
    // 'busy'": the inserted "{0}" goes straight to out, and the search goes on in text only.
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t open = text.find('{', pos);
        if (open == std::string::npos) break;
        size_t close = open + 1;
        size_t index = 0;
        // Reads at most nine digits, so index stays below 1,000,000,000 and can't overflow even a
        // 32-bit size_t. A tenth digit is then found where the closing brace should be, and the
        // placeholder is kept as plain text.
        while (close < text.size() && close - open <= 9 && text[close] >= '0' && text[close] <= '9')
            index = index * 10 + static_cast<size_t>(text[close++] - '0');
        // The first test turns down "{}", which has no digit between its braces and would
        // otherwise count as index 0.
        if (close > open + 1 && close < text.size() && text[close] == '}' && index < args.size()) {
            out.append(text, pos, open - pos);
            out += args[index];
            pos = close + 1;
        } else {
            // Copies only up to and including the brace, so that what follows it is searched
            // again. In "{{0}" with the argument "x", the first brace is kept and the second one
            // starts a real placeholder, giving "{x".
            out.append(text, pos, open + 1 - pos);
            pos = open + 1;
        }
    }
    // Adds what is left after the last brace. When pos equals the text's size this adds nothing,
    // which std::string permits.
    out.append(text, pos, std::string::npos);
    return out;
}

// A template because the callbacks differ in type; it needs only a test for an empty
// std::function. The log then tells whether the caller passed a callback at all.
template<class F> std::string CallbackText(const F& f) { return f ? "callback" : "null"; }

std::string ConnText(const std::shared_ptr<platform::NetworkConnection>& c) { return c ? c->ToString() : "null"; }

} // namespace

// These names go into the status log and into the error texts of PreCheckRequest. The switch has
// no default, so a compiler can warn when a new STATUS is left out; a value cast from some other
// integer falls through to "UNKNOWN".
const char* NetLobbyManager::StatusName(STATUS s) {
    switch (s) {
    case STATUS::NONE: return "NONE";
    case STATUS::LOBBY: return "LOBBY";
    case STATUS::MATCHING: return "MATCHING";
    case STATUS::ROOM: return "ROOM";
    case STATUS::LOAD_GAME: return "LOAD_GAME";
    case STATUS::PLAY_GAME: return "PLAY_GAME";
    case STATUS::EXIT_GAME: return "EXIT_GAME";
    }
    return "UNKNOWN";
}

// Gives null both when the platform has no lobby manager and when the one it has is of another
// class, so callers have to test the result.
NetLobbyManager* NetLobbyManager::singleton() {
    return dynamic_cast<NetLobbyManager*>(platform::NetworkLobbyManager::singleton());
}

NetLobbyManager::STATUS NetLobbyManager::currentStatus() {
    NetLobbyManager* m = singleton();
    return m ? m->status() : STATUS::NONE;
}

// Setting the present value again is silent: no log and no event. The field is written before
// onChangedStatus runs, so a listener that reads status() or starts a request already works with
// the new value.
void NetLobbyManager::status(STATUS value) {
    if (value == m_eStatus) return;
    m_eStatus = value;
    Debug::LogFormat("STATUS is changed to [<color=#ffff00ff>{0}</color>]", StatusName(value));
    if (onChangedStatus) onChangedStatus(value);
}

// Counts the filled entries, not the size of lobbySlots: four slots with one player give 1.
int NetLobbyManager::lobbySlotCount() const {
    int n = 0;
    for (auto& s : lobbySlots)
        if (s) ++n;
    return n;
}

// Without a manager currentStatus() is NONE, so a request for NONE is met already and onStatus
// runs at once. Any other status is then refused with false, and onStatus is not called.
bool NetLobbyManager::RequestStatus(STATUS eStatus, EventEx::On<> onStatus) {
    if (singleton()) return true;
    if (eStatus != STATUS::NONE) return false;
    if (onStatus) onStatus.Invoke();
    return true;
}

// Refused while a relay request is in flight, whatever the status is. The callback gets the same
// result as the caller and runs before the method returns.
bool NetLobbyManager::RequestStatusMatching(EventEx::On<bool> callback) {
    bool result;
    if (m_coRequest) {
        Debug::LogErrorFormat("RequestStatusMatching({0}) is failed. previous request({1}) is not yet finished.",
                              EventEx::ToLogString(callback), m_coRequest->ToString());
        result = false;
    } else {
        // A repeated call in MATCHING succeeds without starting the match maker a second time.
        // From any other status the match maker is started first, so a listener told of MATCHING
        // can send a relay request right away.
        if (m_eStatus != STATUS::MATCHING) {
            StartMatchMaker();
            status(STATUS::MATCHING);
        }
        result = true;
    }
    if (callback) callback.Invoke(result);
    return result;
}

// The common gate of the relay requests. A busy slot is tested before the status, so its text wins
// when both are wrong. On success szError is emptied, and nothing else in the manager is changed
// here.
bool NetLobbyManager::PreCheckRequest(STATUS eStatusCondition, std::string& szError) const {
    if (m_coRequest) {
        szError = Fill("previous request({0}) is not yet finished.", {m_coRequest->ToString()});
        return false;
    }
    if (m_eStatus == eStatusCondition) {
        szError.clear();
        return true;
    }
    // For a join tried in LOBBY this gives "only available in 'MATCHING', current status is
    // 'LOBBY'.", which the caller then wraps in its own text.
    szError = Fill("only available in '{0}', current status is '{1}'.",
                   {StatusName(eStatusCondition), StatusName(m_eStatus)});
    return false;
}

// False means that there was no request object; the slot and the listeners are then left
// untouched, and the calling method reports the failure to its callback.
bool NetLobbyManager::StartRequest(std::shared_ptr<platform::RelayRequest> request) {
    if (!request) {
        Debug::LogError("StartRequest(null) is failed!! - null request");
        return false;
    }
    if (m_coRequest) {
        Debug::LogErrorFormat("StartRequest({0}) - previous request({1}) is not yet finished.", request->ToString(),
                              m_coRequest->ToString());
        if (onRequesting) onRequesting.Invoke(false);
    }
    // The slot is filled before the event, so isRequestProcessing() is already true for a listener
    // of onRequesting(true).
    m_coRequest = std::move(request);
    if (onRequesting) onRequesting.Invoke(true);
    return true;
}

// The success flag is only logged; the slot is freed for a failed answer too, or each later
// request would be refused as busy. It is emptied before onRequesting(false), so a listener may
// start the next request from there.
void NetLobbyManager::FinishRequest(bool success) {
    Debug::LogFormat("FinishRequest({0})", success);
    m_coRequest.reset();
    if (onRequesting) onRequesting.Invoke(false);
}

// The overloads differ only in the shape of the callback. The text that is logged is also what the
// caller receives as extendedInfo.
void NetLobbyManager::CallbackFail(const std::string& szError, const BasicCallback& callback) {
    Debug::LogError(szError);
    if (callback) callback(false, szError);
}
// A refusal carries a null match, so a callback has to test success or the pointer before it reads
// the match.
void NetLobbyManager::CallbackFail(const std::string& szError, const MatchCallback& callback) {
    Debug::LogError(szError);
    if (callback) callback(false, szError, nullptr);
}
void NetLobbyManager::CallbackFail(const std::string& szError, const ListCallback& callback) {
    Debug::LogError(szError);
    if (callback) callback(false, szError, nullptr);
}

// Each answer handler holds its own caller's callback, so a refused request made while another is
// in flight can never take over the answer of the first.

void NetLobbyManager::RequestCreateMatch(const std::string& szMatchName, uint32_t uiMaxPlayer, MatchCallback callback) {
    // The numbers are turned into text up front because Fill takes strings only.
    const std::string size = std::to_string(uiMaxPlayer);
    std::string pre;
    // The reason is argument 0 although it stands last in the text. For the name "a" and size 4 in
    // LOBBY the result is "RequestCreateMatch('a', '4') is failed!! : 'only available in
    // 'MATCHING', current status is 'LOBBY'.'."
    if (!PreCheckRequest(STATUS::MATCHING, pre))
        return CallbackFail(Fill("RequestCreateMatch('{1}', '{2}') is failed!! : '{0}'.", {pre, szMatchName, size}),
                            callback);
    const std::vector<std::string> args{szMatchName, size, CallbackText(callback)};
    // Status MATCHING does not prove that a match maker exists, since status(value) is public and
    // can set it alone.
    if (!matchMaker)
        return CallbackFail(Fill("RequestCreateMatch({0}, {1}, {2}) is failed. error matchMaker is null.", args),
                            callback);
    // The answer comes through a callback held by the relay, so the handler carries a Ref and
    // tests it instead of relying on a plain this.
    engine::Ref<NetLobbyManager> self(this);
    auto request =
        matchMaker->CreateMatch(szMatchName, uiMaxPlayer, true, "", "", "", 0, 0,
                                [self, callback](bool ok, const std::string& info, platform::MatchInfo match) {
        NetLobbyManager* m = self.get();
        // The platform's handling runs before the caller's callback, so the caller sees the state
        // that it leaves behind.
        if (m) m->OnMatchCreate(ok, info, match);
        if (callback) callback(ok, info, std::make_shared<platform::MatchInfo>(match)); // as the relay sent it
        // FinishRequest comes after the callback, so during the callback the slot is still taken
        // and a further relay request made there is refused as busy. A follow-up belongs in
        // onRequesting(false) or later.
        if (m) m->FinishRequest(ok);
        });
    if (!StartRequest(request))
        CallbackFail(Fill("RequestCreateMatch({0}, {1}, {2}) is failed. coroutine is null.", args), callback);
}

// Follows the same path as RequestCreateMatch, but a listing has no platform step, so the answer
// goes straight to the callback. The page values are passed on unchecked.
void NetLobbyManager::RequestListMatches(int32_t iPage, int32_t iPageSize, ListCallback callback) {
    const std::string page = std::to_string(iPage), pageSize = std::to_string(iPageSize);
    std::string pre;
    if (!PreCheckRequest(STATUS::MATCHING, pre))
        return CallbackFail(Fill("RequestListMatches('{1}', '{2}') is failed!! : '{0}'.", {pre, page, pageSize}),
                            callback);
    const std::vector<std::string> args{page, pageSize, CallbackText(callback)};
    if (!matchMaker)
        return CallbackFail(Fill("RequestListMatches({0}, {1}, {2}) is failed. error matchMaker is null.", args),
                            callback);
    engine::Ref<NetLobbyManager> self(this);
    auto request = matchMaker->ListMatches(
        iPage, iPageSize, "", true, 0, 0,
        [self, callback](bool ok, const std::string& info, std::vector<platform::MatchInfoSnapshot> list) {
        // The list is moved into a shared vector, which the callback may keep after the handler
        // ends. The pointer is set even if ok is false; it is null only when the request was
        // refused here.
        if (callback) callback(ok, info, std::make_shared<std::vector<platform::MatchInfoSnapshot>>(std::move(list)));
        if (NetLobbyManager* m = self.get()) m->FinishRequest(ok);
        });
    if (!StartRequest(request))
        CallbackFail(Fill("RequestListMatches({0}, {1}, {2}) is failed. coroutine is null.", args), callback);
}

// Needs MATCHING as creating does. OnMatchJoined runs first, then the callback, then
// FinishRequest.
void NetLobbyManager::RequestJoinMatch(uint64_t networkID, MatchCallback callback) {
    const std::string id = std::to_string(networkID);
    std::string pre;
    if (!PreCheckRequest(STATUS::MATCHING, pre))
        return CallbackFail(Fill("RequestJoinMatch('{1}') is failed!! : '{0}'.", {pre, id}), callback);
    if (!matchMaker)
        return CallbackFail(Fill("RequestJoinMatch({0}) is failed. error matchMaker is null.", {id}), callback);
    engine::Ref<NetLobbyManager> self(this);
    auto request = matchMaker->JoinMatch(networkID, "", "", "", 0, 0,
                                         [self, callback](bool ok, const std::string& info, platform::MatchInfo match) {
        NetLobbyManager* m = self.get();
        if (m) m->OnMatchJoined(ok, info, match);
        if (callback) callback(ok, info, std::make_shared<platform::MatchInfo>(match)); // as the relay sent it
        if (m) m->FinishRequest(ok);
    });
    if (!StartRequest(request))
        CallbackFail(Fill("RequestJoinMatch({0}) is failed. coroutine is null.", {id}), callback);
}

// Unlike the other three relay requests this one needs ROOM, as a match is destroyed from within.
void NetLobbyManager::RequestDestroyMatch(uint64_t networkID, int32_t requestDomain, BasicCallback callback) {
    const std::string id = std::to_string(networkID), domain = std::to_string(requestDomain);
    std::string pre;
    // In MATCHING with id 7 and domain 0 the caller gets "RequestDestroyMatch('7', '0') is
    // failed!! : 'only available in 'ROOM', current status is 'MATCHING'.'."
    if (!PreCheckRequest(STATUS::ROOM, pre))
        return CallbackFail(Fill("RequestDestroyMatch('{1}', '{2}') is failed!! : '{0}'.", {pre, id, domain}),
                            callback);
    const std::vector<std::string> args{id, domain, CallbackText(callback)};
    if (!matchMaker)
        return CallbackFail(Fill("RequestDestroyMatch({0}, {1}, {2}) is failed. error matchMaker is null.", args),
                            callback);
    engine::Ref<NetLobbyManager> self(this);
    auto request =
        matchMaker->DestroyMatch(networkID, requestDomain, [self, callback](bool ok, const std::string& info) {
            NetLobbyManager* m = self.get();
            if (m) m->OnDestroyMatch(ok, info);
            if (callback) callback(ok, info);
            if (m) m->FinishRequest(ok);
        });
    if (!StartRequest(request))
        CallbackFail(Fill("RequestDestroyMatch({0}, {1}, {2}) is failed. coroutine is null.", args), callback);
}

// Leaves the room in one of two ways: with at most one filled slot the match is destroyed first
// and left afterwards; with two or more it is left at once, and the callback then runs before this
// method returns.
void NetLobbyManager::RequestExitMatch(BasicCallback callback) {
    std::string pre;
    if (!PreCheckRequest(STATUS::ROOM, pre))
        return CallbackFail(Fill("RequestExitMatch('{1}') is failed!! : '{0}'.", {pre, CallbackText(callback)}),
                            callback);
    // Worked out before the destroy request and carried into its handler by value, so the choice
    // between host and client rests on the slots as they are now. Empty slots are skipped.
    bool host = false;
    for (auto& s : lobbySlots)
        if (auto* p = s.get(); p && p->isServer()) host = true;
    if (lobbySlotCount() < 2) {
        engine::Ref<NetLobbyManager> self(this);
        // Without a matchInfo the request goes out with id 0.
        uint64_t id = matchInfo ? matchInfo->networkId : 0;
        // The result of the destroy request is ignored on purpose of leaving: if it fails or is
        // refused, for example because matchMaker is null, ExitMatch still runs. When the relay
        // does answer, this handler runs before FinishRequest, so the slot is still taken during
        // the caller's callback.
        RequestDestroyMatch(id, 0, [self, host, callback](bool, const std::string&) {
            if (NetLobbyManager* m = self.get()) m->ExitMatch(host, callback);
        });
    } else {
        ExitMatch(host, callback);
    }
}

// Stops a host with StopHost, which covers its server and its own client, and a plain client with
// StopClient. The callback comes after the stop and is told success in every case.
void NetLobbyManager::ExitMatch(bool bHost, BasicCallback callback) {
    if (bHost) StopHost();
    else StopClient();
    if (callback) callback(true, "");
}

// Only sends the message; the kicked client closes the connection itself in KickedMessageHandler.
// A null connection is ignored.
void NetLobbyManager::KickPlayer(const std::shared_ptr<platform::NetworkConnection>& conn) {
    if (conn) conn->Send(MsgKicked);
}

// Runs on the kicked client. The connection is closed before onPlayerKicked, so listeners act on a
// client that has already been told to disconnect; the event is raised even if the message has no
// connection.
void NetLobbyManager::KickedMessageHandler(platform::NetworkMessage& message) {
    Debug::Log("KickedMessageHandler");
    if (message.conn) message.conn->Disconnect();
    onPlayerKicked.Call();
}

// Only passes the message on to the listeners; the status stays as it is until the scene has
// changed.
void NetLobbyManager::LoadPlaySceneMessageHandler(platform::NetworkMessage&) {
    Debug::Log("LoadPlaySceneMessageHandler");
    onLoadPlayScene.Call();
}

// Called first in the client notices that take it, so the error stands in the log before the
// notice. It is silent for a null connection, for lastError 0, and when logNetworkMessages is off.
void NetLobbyManager::LogConnectionError(const std::shared_ptr<platform::NetworkConnection>& conn) const {
    if (conn && conn->lastError != 0 && logNetworkMessages)
        Debug::LogErrorFormat("connection error: {0} ({1})", conn->lastError, conn->ToString());
}

// ----- notices

using Base = platform::NetworkLobbyManager;

void NetLobbyManager::OnLobbyStartServer() {
    Debug::Log("OnLobbyStartServer");
    Base::OnLobbyStartServer();
}
void NetLobbyManager::OnLobbyServerConnect(std::shared_ptr<platform::NetworkConnection> conn) {
    Debug::LogFormat("OnLobbyServerConnect({0})", ConnText(conn));
    Base::OnLobbyServerConnect(conn);
}
void NetLobbyManager::OnLobbyServerDisconnect(std::shared_ptr<platform::NetworkConnection> conn) {
    Debug::LogFormat("OnLobbyServerDisconnect({0})", ConnText(conn));
    Base::OnLobbyServerDisconnect(conn);
}
void NetLobbyManager::OnServerAddPlayer(std::shared_ptr<platform::NetworkConnection> conn, int16_t id) {
    Debug::LogFormat("OnServerAddPlayer({0}, {1})", ConnText(conn), id);
    Base::OnServerAddPlayer(conn, id);
}
// Only the length of extra is logged, not its content; the content goes to the platform unchanged.
void NetLobbyManager::OnServerAddPlayer(std::shared_ptr<platform::NetworkConnection> conn, int16_t id,
                                        const std::string& extra) {
    Debug::LogFormat("OnServerAddPlayer({0}, {1}, {2})", ConnText(conn), id, extra.size());
    Base::OnServerAddPlayer(conn, id, extra);
}
void NetLobbyManager::OnServerRemovePlayer(std::shared_ptr<platform::NetworkConnection> conn,
                                           platform::NetworkLobbyPlayer* p) {
    Debug::LogFormat("OnServerRemovePlayer({0})", ConnText(conn));
    Base::OnServerRemovePlayer(conn, p);
}
void NetLobbyManager::OnServerError(std::shared_ptr<platform::NetworkConnection> conn, int errorCode) {
    Debug::LogFormat("OnServerError({0}, {1})", ConnText(conn), errorCode);
    Base::OnServerError(conn, errorCode);
}
void NetLobbyManager::OnLobbyServerSceneChanged(const std::string& sceneName) {
    Debug::LogFormat("OnLobbyServerSceneChanged({0})", sceneName);
    Base::OnLobbyServerSceneChanged(sceneName);
}
// The object comes from the platform's handling and is returned as it is, null included.
engine::GameObject* NetLobbyManager::OnLobbyServerCreateLobbyPlayer(std::shared_ptr<platform::NetworkConnection> conn,
                                                                    int16_t id) {
    Debug::LogFormat("OnLobbyServerCreateLobbyPlayer({0}, {1})", ConnText(conn), id);
    return Base::OnLobbyServerCreateLobbyPlayer(conn, id);
}
engine::GameObject* NetLobbyManager::OnLobbyServerCreateGamePlayer(std::shared_ptr<platform::NetworkConnection> conn,
                                                                   int16_t id) {
    Debug::LogFormat("OnLobbyServerCreateGamePlayer({0}, {1})", ConnText(conn), id);
    return Base::OnLobbyServerCreateGamePlayer(conn, id);
}
void NetLobbyManager::OnLobbyServerPlayerRemoved(std::shared_ptr<platform::NetworkConnection> conn, int16_t id) {
    Debug::LogFormat("OnLobbyServerPlayerRemoved({0}, {1})", ConnText(conn), id);
    Base::OnLobbyServerPlayerRemoved(conn, id);
}
bool NetLobbyManager::OnLobbyServerSceneLoadedForPlayer(engine::GameObject* lobbyPlayer,
                                                        engine::GameObject* gamePlayer) {
    Debug::Log("OnLobbyServerSceneLoadedForPlayer");
    return Base::OnLobbyServerSceneLoadedForPlayer(lobbyPlayer, gamePlayer);
}
// The platform's handling is not called here, in contrast to the other notices, so a change of
// scene has to be started elsewhere.
void NetLobbyManager::OnLobbyServerPlayersReady() {
    // Readiness alone starts nothing here.
    Debug::Log("OnLobbyServerPlayersReady");
}
void NetLobbyManager::OnClientConnect(std::shared_ptr<platform::NetworkConnection> conn) {
    Debug::LogFormat("OnClientConnect({0})", ConnText(conn));
    Base::OnClientConnect(conn);
}
void NetLobbyManager::OnClientDisconnect(std::shared_ptr<platform::NetworkConnection> conn) {
    LogConnectionError(conn);
    Debug::LogFormat("OnClientDisconnect({0})", ConnText(conn));
    Base::OnClientDisconnect(conn);
}
void NetLobbyManager::OnClientSceneChanged(std::shared_ptr<platform::NetworkConnection> conn) {
    LogConnectionError(conn);
    Debug::LogFormat("OnClientSceneChanged({0})", ConnText(conn));
    Base::OnClientSceneChanged(conn);
}
void NetLobbyManager::OnClientError(std::shared_ptr<platform::NetworkConnection> conn, int errorCode) {
    Debug::LogFormat("OnClientError({0}, {1})", ConnText(conn), errorCode);
    Base::OnClientError(conn, errorCode);
}
void NetLobbyManager::OnStartClient() {
    Debug::Log("OnStartClient");
    Base::OnStartClient();
}
void NetLobbyManager::OnStopClient() {
    Debug::Log("OnStopClient");
    Base::OnStopClient();
}
void NetLobbyManager::OnStartServer() {
    Debug::Log("OnStartServer");
    Base::OnStartServer();
}
void NetLobbyManager::OnStopServer() {
    Debug::Log("OnStopServer");
    Base::OnStopServer();
}
void NetLobbyManager::OnStartHost() {
    Debug::Log("OnStartHost");
    Base::OnStartHost();
}
void NetLobbyManager::OnStopHost() {
    Debug::Log("OnStopHost");
    Base::OnStopHost();
}
void NetLobbyManager::OnLobbyStartHost() {
    Debug::Log("OnLobbyStartHost");
    Base::OnLobbyStartHost();
}
void NetLobbyManager::OnLobbyStopHost() {
    Debug::Log("OnLobbyStopHost");
    Base::OnLobbyStopHost();
}
void NetLobbyManager::OnLobbyStartClient() {
    Debug::Log("OnLobbyStartClient");
    Base::OnLobbyStartClient();
}
void NetLobbyManager::OnLobbyStopClient() {
    Debug::Log("OnLobbyStopClient");
    Base::OnLobbyStopClient();
}

// Listens for the kick and load-play-scene messages on the new connection. Handlers belong to one
// connection, so they are registered again for each connect; with a null connection only the
// platform's handling runs.
void NetLobbyManager::OnLobbyClientConnect(std::shared_ptr<platform::NetworkConnection> conn) {
    Debug::LogFormat("OnLobbyClientConnect({0})", ConnText(conn));
    Base::OnLobbyClientConnect(conn);
    if (!conn) return;
    // The handlers are stored in the connection, so they hold a Ref to the manager and do nothing
    // when it gives null.
    engine::Ref<NetLobbyManager> self(this);
    conn->RegisterHandler(MsgKicked, [self](platform::NetworkMessage& msg) {
        if (auto* m = self.get()) m->KickedMessageHandler(msg);
    });
    conn->RegisterHandler(MsgLoadPlayScene, [self](platform::NetworkMessage& msg) {
        if (auto* m = self.get()) m->LoadPlaySceneMessageHandler(msg);
    });
}

// Raises the event but leaves the status alone; the return to LOBBY is made in OnLobbyClientExit.
void NetLobbyManager::OnLobbyClientDisconnect(std::shared_ptr<platform::NetworkConnection> conn) {
    LogConnectionError(conn);
    Debug::LogFormat("OnLobbyClientDisconnect({0})", ConnText(conn));
    Base::OnLobbyClientDisconnect(conn);
    onLobbyClientDisconnect.Call();
}

// The status is set before the event, so listeners of onLobbyClientEnter find ROOM and may destroy
// or exit the match. onChangedStatus is heard before onLobbyClientEnter.
void NetLobbyManager::OnLobbyClientEnter() {
    Debug::Log("OnLobbyClientEnter");
    Base::OnLobbyClientEnter();
    status(STATUS::ROOM);
    onLobbyClientEnter.Call();
}

// Goes back to LOBBY and not to MATCHING, so RequestStatusMatching is needed again before the next
// create, list or join.
void NetLobbyManager::OnLobbyClientExit() {
    Debug::Log("OnLobbyClientExit");
    Base::OnLobbyClientExit();
    status(STATUS::LOBBY);
    onLobbyClientExit.Call();
}

void NetLobbyManager::OnLobbyClientSceneChanged(std::shared_ptr<platform::NetworkConnection> conn) {
    LogConnectionError(conn);
    Debug::LogFormat("OnLobbyClientSceneChanged({0})", ConnText(conn));
    Base::OnLobbyClientSceneChanged(conn);
    // Only arrival in the play scene changes the status; any other scene leaves it. From PLAY_GAME
    // on, RequestExitMatch and RequestDestroyMatch are refused, since they need ROOM.
    if (engine::SceneManager::activeScene().name() == playScene) status(STATUS::PLAY_GAME);
}

void NetLobbyManager::OnLobbyClientAddPlayerFailed() {
    Debug::Log("OnLobbyClientAddPlayerFailed");
    Base::OnLobbyClientAddPlayerFailed();
}

// Called from the answer handler of RequestCreateMatch for failed answers too, so info may belong
// to a match that was not made; success has to be read first.
void NetLobbyManager::OnMatchCreate(bool success, const std::string& extendedInfo, const platform::MatchInfo& info) {
    Debug::LogFormat("OnMatchCreate({0}, {1}, {2})", success, extendedInfo, info.networkId);
    Base::OnMatchCreate(success, extendedInfo, info);
}

void NetLobbyManager::OnMatchJoined(bool success, const std::string& extendedInfo, const platform::MatchInfo& info) {
    Debug::LogFormat("OnMatchJoined({0}, {1}, {2})", success, extendedInfo, info.networkId);
    Base::OnMatchJoined(success, extendedInfo, info);
}

void NetLobbyManager::OnDestroyMatch(bool success, const std::string& extendedInfo) {
    Debug::LogFormat("OnDestroyMatch({0}, {1})", success, extendedInfo);
    Base::OnDestroyMatch(success, extendedInfo);
}

} // namespace Qiv
