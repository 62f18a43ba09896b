// The matchmaking lobby over the in-process relay and over the loopback relay server.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "actors/NetLobbyManager.h"
#include "actors/NetMigrationManager.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "framework/MonoSingleton.h"
#include "framework/StaticReset.h"
#include "platform/LobbyRelay.h"
#include "tests/FrameWait.h"

using Qiv::NetLobbyManager;
using STATUS = NetLobbyManager::STATUS;

namespace {

// Each lobby here is a game object in one process, and host and guest talk only through a relay. A
// request answers through its callback, and answers from the relay arrive while frames run, so
// tests start a request and then wait with RunUntil. The events are static and shared by the
// lobbies of a test.
class LobbyTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tamri::ResetAll();
        // The shared relay outlives a test. A match left in it would show up in the next test's
        // list, and HostAndJoin expects to find exactly one.
        platform::InProcessRelay::ResetShared();
        // Without a connector the lobbies use the in-process relay. One left over from another
        // test could still name the port of a server that has stopped.
        platform::NetworkLobbyManager::SetRelayConnector(nullptr);
        ResetEvents();
    }
    void TearDown() override {
        Tamri::ResetAll();
        platform::NetworkLobbyManager::SetRelayConnector(nullptr);
        platform::InProcessRelay::ResetShared();
        ResetEvents();
    }
    // The events are static, and the tests add handlers that refer to their own locals, so the
    // handlers must go before those of another test can be raised. The first five hold a list of
    // handlers, the last two a single function.
    static void ResetEvents() {
        NetLobbyManager::onLobbyClientEnter.DeleteAll();
        NetLobbyManager::onLobbyClientExit.DeleteAll();
        NetLobbyManager::onLobbyClientDisconnect.DeleteAll();
        NetLobbyManager::onPlayerKicked.DeleteAll();
        NetLobbyManager::onLoadPlayScene.DeleteAll();
        NetLobbyManager::onChangedStatus = nullptr;
        NetLobbyManager::onRequesting = nullptr;
    }
    // Both components sit on the same object, so a test can reach the migration manager of a lobby
    // through the lobby's gameObject().
    static NetLobbyManager* MakeLobby(const char* name) {
        auto* go = engine::GameObject::Create(name);
        go->AddComponent<Qiv::NetMigrationManager>();
        return go->AddComponent<NetLobbyManager>();
    }
    // Runs frames until the condition holds. Over the in-process relay the frames alone bring it
    // about; the relay server, when given, answers from its socket threads, and is served each
    // frame until the condition holds or real time runs out.
    bool RunUntil(const std::function<bool()>& done, platform::RelayServer* server = nullptr, int maxFrames = 400) {
        if (server)
            return frames::StepUntil(done, [server] {
                // The socket threads need real time to deliver. Without the pause, the loop would
                // run through many frames before anything had arrived.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                server->Poll();
                engine::Engine::Tick(1.0 / 60.0);
            });
        // The condition is tested before each tick, so one that already holds costs no frame. The
        // check after the loop covers what the last tick brought about.
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            engine::Engine::Tick(1.0 / 60.0);
        }
        return done();
    }
    // Host creates "room", guest lists and joins it; both end in ROOM.
    void HostAndJoin(NetLobbyManager* host, NetLobbyManager* guest, platform::RelayServer* server = nullptr) {
        // Create, list and join are refused in any status but MATCHING, so both lobbies have to go
        // there first.
        ASSERT_TRUE(host->RequestStatusMatching());
        ASSERT_TRUE(guest->RequestStatusMatching());
        bool created = false;
        host->RequestCreateMatch(
            "room", 4, [&](bool ok, const std::string&, std::shared_ptr<platform::MatchInfo> m) { created = ok && m; });
        ASSERT_TRUE(RunUntil([&] { return created; }, server));
        EXPECT_EQ(host->status(), STATUS::ROOM);
        // Null until a successful answer arrives. An empty list also ends the wait, and the size
        // check after it then reports it.
        std::shared_ptr<std::vector<platform::MatchInfoSnapshot>> list;
        guest->RequestListMatches(0, 10, [&](bool ok, const std::string&, auto l) {
            if (ok) list = l;
        });
        ASSERT_TRUE(RunUntil([&] { return list != nullptr; }, server));
        // Exactly one match, since SetUp gave the test a relay without any.
        ASSERT_EQ(list->size(), 1u);
        EXPECT_EQ((*list)[0].name, "room");
        bool joined = false;
        guest->RequestJoinMatch((*list)[0].networkId, [&](bool ok, const std::string&, auto) { joined = ok; });
        // The guest's answer, its status and the host's slot count need not change in the same
        // frame. Waiting for only one of them could let the checks run too early.
        ASSERT_TRUE(
            RunUntil([&] { return joined && guest->status() == STATUS::ROOM && host->lobbySlotCount() == 2; }, server));
        EXPECT_EQ(guest->lobbySlotCount(), 2);
        // After their answers neither side may still count as busy, or the next request of a test
        // would be refused.
        EXPECT_FALSE(host->isRequestProcessing());
        EXPECT_FALSE(guest->isRequestProcessing());
    }
};

TEST_F(LobbyTest, HostKicksGuestOverTheInProcessRelay) {
    NetLobbyManager* host = MakeLobby("host");
    NetLobbyManager* guest = MakeLobby("guest");
    HostAndJoin(host, guest);

    std::vector<std::string> order;
    // Host and guest share this static event, so the handlers hear of either. The entries go into
    // one list to keep their order.
    NetLobbyManager::onLobbyClientDisconnect.Add([&] { order.push_back("disconnect"); });
    NetLobbyManager::onPlayerKicked.Add([&] { order.push_back("kicked"); });
    // The host's list holds its guests and not the host itself: one connection for two slots.
    ASSERT_EQ(host->serverConnections().size(), 1u);
    host->KickPlayer(host->serverConnections()[0]);
    ASSERT_TRUE(RunUntil([&] { return !order.empty() && host->lobbySlotCount() == 1; }));
    // The wait can end at the first event, yet both are expected: "kicked" has to follow
    // "disconnect" by the time the host has lost the slot.
    EXPECT_EQ(order, (std::vector<std::string>{"disconnect", "kicked"}));
    // Being kicked takes the guest back to LOBBY and stops its client, while the host keeps its
    // room.
    EXPECT_EQ(guest->status(), STATUS::LOBBY);
    EXPECT_FALSE(guest->isClientActive());
    EXPECT_EQ(host->status(), STATUS::ROOM);
}

TEST_F(LobbyTest, WholeFlowOverTheLoopbackRelayServer) {
    platform::RelayServer server;
    std::string error;
    // Port 0 lets the system choose a free port, so the test does not depend on a fixed one. The
    // number can be read only after Start.
    ASSERT_TRUE(server.Start(0, &error)) << error;
    uint16_t port = server.port();
    // The connector has to be in place before HostAndJoin, where the lobbies go to matching and
    // need their relay. It takes the port by value because it is stored beyond this statement.
    platform::NetworkLobbyManager::SetRelayConnector([port] { return platform::ConnectTcpRelay(port); });
    NetLobbyManager* host = MakeLobby("host");
    NetLobbyManager* guest = MakeLobby("guest");
    HostAndJoin(host, guest, &server);

    int loads = 0;
    NetLobbyManager::onLoadPlayScene.Add([&] { ++loads; });
    // Sent over the host's connection to its only guest, so a single load event is expected.
    host->serverConnections()[0]->Send(NetLobbyManager::MsgLoadPlayScene);
    ASSERT_TRUE(RunUntil([&] { return loads == 1; }, &server));
    EXPECT_EQ(guest->status(), STATUS::ROOM); // 57 changes no status

    // The guest leaves a room of two: it only stops; the match stays with the host.
    bool exited = false;
    // The callback runs within this call: nothing polls the server or ticks before `exited` is
    // checked. A lone host has to wait for the relay instead, as LeavingAloneDestroysTheMatchFirst
    // shows.
    guest->RequestExitMatch([&](bool ok, const std::string& info) { exited = ok && info.empty(); });
    EXPECT_TRUE(exited);
    EXPECT_EQ(guest->status(), STATUS::LOBBY);
    // The host learns of the exit only through the relay, so the server has to be served until its
    // count drops.
    ASSERT_TRUE(RunUntil([&] { return host->lobbySlotCount() == 1; }, &server));
    server.Stop();
}

TEST_F(LobbyTest, OnlyTheHostIsObeyed) {
    NetLobbyManager* host = MakeLobby("host");
    NetLobbyManager* guest = MakeLobby("guest");
    // A third lobby fits because HostAndJoin makes the room for four.
    NetLobbyManager* other = MakeLobby("other");
    HostAndJoin(host, guest);
    ASSERT_TRUE(other->RequestStatusMatching());
    bool joined = false;
    // Joins by the id that the host holds, without asking for a list first.
    other->RequestJoinMatch(host->matchInfo->networkId, [&](bool ok, const std::string&, auto) { joined = ok; });
    ASSERT_TRUE(RunUntil([&] { return joined && other->status() == STATUS::ROOM && host->lobbySlotCount() == 3; }));

    int kicked = 0;
    NetLobbyManager::onPlayerKicked.Add([&] { ++kicked; });
    // A member cannot kick another member, nor the host, nor fake a message from the host.
    other->matchMaker->SendTo(guest->matchMaker->localPeer(), NetLobbyManager::MsgKicked, "");
    other->matchMaker->SendTo(host->matchMaker->localPeer(), NetLobbyManager::MsgKicked, "");
    other->matchMaker->SendTo(other->matchMaker->localPeer(), NetLobbyManager::MsgKicked, "");
    // An ignored message raises nothing to wait for, so a fixed ten frames give all three the time
    // to arrive before the counts are checked.
    for (int i = 0; i < 10; ++i) engine::Engine::Tick(1.0 / 60.0);
    EXPECT_EQ(kicked, 0);
    EXPECT_EQ(guest->status(), STATUS::ROOM);
    EXPECT_EQ(host->status(), STATUS::ROOM);
    // All three slots are still taken, so no client was dropped either.
    EXPECT_EQ(host->lobbySlotCount(), 3);
}

// A second request is refused while the first waits for the relay. It gets its own failure at
// once, and the first goes on undisturbed and answers its own caller.
TEST_F(LobbyTest, OneRequestInFlightAndEachCallerGetsItsOwnAnswer) {
    NetLobbyManager* lobby = MakeLobby("lobby");
    std::vector<bool> busy;
    // Records each change of the busy state. Going to matching is no such request and adds no
    // entry.
    NetLobbyManager::onRequesting = [&](bool b) { busy.push_back(b); };
    ASSERT_TRUE(lobby->RequestStatusMatching());
    int firstCalls = 0, secondCalls = 0;
    bool firstOk = false;
    std::string secondInfo;
    lobby->RequestCreateMatch("a", 2, [&](bool ok, const std::string&, auto) {
        ++firstCalls;
        firstOk = ok;
    });
    ASSERT_TRUE(lobby->isRequestProcessing());
    // Taken now because the refusal below quotes the request in flight, and after the answer there
    // is none.
    const std::string flight = lobby->requestInFlight()->ToString();
    // Refused within the call, so `secondInfo` can be compared before a frame has run. No match
    // record comes with a refusal by the lobby itself, unlike one by the relay.
    lobby->RequestCreateMatch("b", 3, [&](bool ok, const std::string& info, auto m) {
        ++secondCalls;
        EXPECT_FALSE(ok);
        EXPECT_EQ(m, nullptr);
        secondInfo = info;
    });
    EXPECT_EQ(secondInfo,
              "RequestCreateMatch('b', '3') is failed!! : 'previous request(" + flight + ") is not yet finished.'.");
    ASSERT_TRUE(RunUntil([&] { return firstCalls > 0; }));
    EXPECT_TRUE(firstOk);
    // Still one after the first answer has arrived: that answer must not reach the second caller
    // as well.
    EXPECT_EQ(secondCalls, 1);
    EXPECT_FALSE(lobby->isRequestProcessing());
    // One pair only, for the first request. A refused request must leave the busy state alone.
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
}

TEST_F(LobbyTest, RequestsRefusedInTheWrongStatus) {
    NetLobbyManager* lobby = MakeLobby("lobby");
    std::string info;
    // Two callbacks for the two kinds of request, both writing to `info`. The unnamed `auto` in
    // the second lets it stand for a single match as well as for a list.
    auto basic = [&](bool ok, const std::string& i) {
        EXPECT_FALSE(ok);
        info = i;
    };
    auto match = [&](bool ok, const std::string& i, auto) {
        EXPECT_FALSE(ok);
        info = i;
    };
    struct Case {
        std::function<void()> call;
        std::string text;
    };
    // The lobby never leaves NONE, so each call is refused. The texts quote the arguments of the
    // call and name the status it needs: ROOM for destroy and exit, MATCHING for the rest.
    const std::vector<Case> cases = {
        {[&] { lobby->RequestCreateMatch("m", 2, match); },
         "RequestCreateMatch('m', '2') is failed!! : 'only available in 'MATCHING', current status is 'NONE'.'."},
        {[&] { lobby->RequestListMatches(1, 5, match); },
         "RequestListMatches('1', '5') is failed!! : 'only available in 'MATCHING', current status is 'NONE'.'."},
        {[&] { lobby->RequestJoinMatch(7, match); },
         "RequestJoinMatch('7') is failed!! : 'only available in 'MATCHING', current status is 'NONE'.'."},
        {[&] { lobby->RequestDestroyMatch(7, 1, basic); },
         "RequestDestroyMatch('7', '1') is failed!! : 'only available in 'ROOM', current status is 'NONE'.'."},
        {[&] { lobby->RequestExitMatch(basic); },
         "RequestExitMatch('callback') is failed!! : 'only available in 'ROOM', current status is 'NONE'.'."},
    };
    for (const auto& c : cases) {
        // Emptied so that a call which never answers cannot pass with the text of the one before.
        info.clear();
        c.call();
        EXPECT_EQ(info, c.text);
    }
    EXPECT_FALSE(lobby->isRequestProcessing());
    EXPECT_EQ(lobby->status(), STATUS::NONE);

    // Matching without a reachable relay: no relay client.
    platform::NetworkLobbyManager::SetRelayConnector([] { return std::unique_ptr<platform::IRelayLink>(); });
    NetLobbyManager* offline = MakeLobby("offline");
    // Going to matching succeeds even without a relay; the lack of one shows only when a request
    // needs it.
    ASSERT_TRUE(offline->RequestStatusMatching());
    offline->RequestCreateMatch("m", 2, match);
    // Unlike the refusals above, this text writes its arguments without quotes.
    EXPECT_EQ(info, "RequestCreateMatch(m, 2, callback) is failed. error matchMaker is null.");
}

TEST_F(LobbyTest, ErrorTextsFillEachPlaceholderOnce) {
    // A match name that itself holds placeholders stays as it was given.
    NetLobbyManager* lobby = MakeLobby("lobby");
    // Only `offline` goes on to matching, while `lobby` stays in NONE. The same call then fails
    // for two reasons, and both message forms are checked with each name.
    platform::NetworkLobbyManager::SetRelayConnector([] { return std::unique_ptr<platform::IRelayLink>(); });
    NetLobbyManager* offline = MakeLobby("offline");
    ASSERT_TRUE(offline->RequestStatusMatching());
    const std::string wrongStatus = "only available in 'MATCHING', current status is 'NONE'.";
    struct Case {
        std::string name;
        std::string refused; // in the wrong status
        std::string noRelay; // matching without a relay client
    };
    // A name may look like a slot of the text it is put into. If the text were searched again
    // after the name went in, "{1}{0}" could turn into "3{0}". The last two names add a number
    // without a slot and braces without a partner, which must neither fail nor vanish.
    const Case cases[] = {
        {"{2}", "RequestCreateMatch('{2}', '3') is failed!! : '" + wrongStatus + "'.",
         "RequestCreateMatch({2}, 3, callback) is failed. error matchMaker is null."},
        {"{1}{0}", "RequestCreateMatch('{1}{0}', '3') is failed!! : '" + wrongStatus + "'.",
         "RequestCreateMatch({1}{0}, 3, callback) is failed. error matchMaker is null."},
        {"{9}{", "RequestCreateMatch('{9}{', '3') is failed!! : '" + wrongStatus + "'.",
         "RequestCreateMatch({9}{, 3, callback) is failed. error matchMaker is null."},
        {"}{0", "RequestCreateMatch('}{0', '3') is failed!! : '" + wrongStatus + "'.",
         "RequestCreateMatch(}{0, 3, callback) is failed. error matchMaker is null."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string info;
        auto answer = [&](bool ok, const std::string& i, auto) {
            EXPECT_FALSE(ok);
            info = i;
        };
        lobby->RequestCreateMatch(c.name, 3, answer);
        // Both calls answer before they return, so no frame runs in this loop and `info` is the
        // text of the call just made.
        EXPECT_EQ(info, c.refused);
        offline->RequestCreateMatch(c.name, 3, answer);
        EXPECT_EQ(info, c.noRelay);
    }
}

// A request that the relay itself refuses fails later than one refused by the lobby: the answer
// takes frames to arrive and brings the relay's text and a record with it.
TEST_F(LobbyTest, FailedCreateOrJoinPassesTheRelayAnswerOn) {
    NetLobbyManager* host = MakeLobby("host");
    NetLobbyManager* guest = MakeLobby("guest");
    NetLobbyManager* late = MakeLobby("late");
    ASSERT_TRUE(host->RequestStatusMatching());
    ASSERT_TRUE(guest->RequestStatusMatching());
    ASSERT_TRUE(late->RequestStatusMatching());
    // A full match of one to join.
    std::shared_ptr<platform::MatchInfo> solo;
    // The host fills the only place, so the match is full from the moment it exists.
    host->RequestCreateMatch("solo", 1, [&](bool ok, const std::string&, auto m) {
        if (ok) solo = m;
    });
    ASSERT_TRUE(RunUntil([&] { return solo != nullptr; }));

    struct Case {
        const char* what;
        std::function<void(NetLobbyManager::MatchCallback)> call;
        std::string relayInfo;
    };
    // The relay holds only "solo", so its id plus 100 belongs to no match. The first two cases
    // both use `guest`: the second can work only if the first failure left no request open.
    const Case cases[] = {
        {"create of no size", [&](auto cb) { guest->RequestCreateMatch("none", 0, cb); },
         "match size must be at least 1"},
        {"join of no match", [&](auto cb) { guest->RequestJoinMatch(solo->networkId + 100, cb); }, "match not found"},
        {"join of a full match", [&](auto cb) { late->RequestJoinMatch(solo->networkId, cb); }, "match is full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int calls = 0;
        // The starting values are the reverse of what is expected, so a check passes only by what
        // the callback delivered.
        bool success = true;
        std::string info;
        std::shared_ptr<platform::MatchInfo> record;
        c.call([&](bool ok, const std::string& i, std::shared_ptr<platform::MatchInfo> m) {
            ++calls;
            success = ok;
            info = i;
            record = m;
        });
        ASSERT_TRUE(RunUntil([&] { return calls > 0; }));
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(success);
        EXPECT_EQ(info, c.relayInfo);
        // The relay's answer comes through as it was, not replaced by none.
        ASSERT_NE(record, nullptr);
        // The record is there but names no match: its id is 0.
        EXPECT_EQ(record->networkId, 0u);
    }
    EXPECT_FALSE(guest->isRequestProcessing());
    EXPECT_FALSE(late->isRequestProcessing());
    // A failed request leaves the lobby in MATCHING, where it can try again.
    EXPECT_EQ(guest->status(), STATUS::MATCHING);
    EXPECT_EQ(late->status(), STATUS::MATCHING);
}

TEST_F(LobbyTest, StatusEventsAndStatusRequests) {
    EXPECT_EQ(NetLobbyManager::currentStatus(), STATUS::NONE);
    int called = 0;
    // The wanted status is already the current one, so the callback runs at once. With no lobby
    // there is nothing that could get to ROOM, so the next line returns false and drops its
    // callback.
    EXPECT_TRUE(NetLobbyManager::RequestStatus(STATUS::NONE, [&] { ++called; }));
    EXPECT_FALSE(NetLobbyManager::RequestStatus(STATUS::ROOM, [&] { ++called; }));
    EXPECT_EQ(called, 1);

    NetLobbyManager* lobby = MakeLobby("lobby");
    // With a lobby present the request is taken, but the callback is not called yet, because ROOM
    // has not been reached.
    EXPECT_TRUE(NetLobbyManager::RequestStatus(STATUS::ROOM, [&] { ++called; }));
    EXPECT_EQ(called, 1);
    std::vector<STATUS> changes;
    NetLobbyManager::onChangedStatus = [&](STATUS s) { changes.push_back(s); };
    EXPECT_TRUE(lobby->RequestStatusMatching());
    // Asking again for the status that the lobby is in succeeds but raises no second change, as
    // `changes` shows below.
    EXPECT_TRUE(lobby->RequestStatusMatching());
    int enters = 0;
    NetLobbyManager::onLobbyClientEnter.Add([&] { ++enters; });
    // Called directly in place of a real join. Each call raises the enter event, but only the
    // first changes the status: two enters and one step to ROOM.
    lobby->OnLobbyClientEnter();
    lobby->OnLobbyClientEnter();
    EXPECT_EQ(enters, 2);
    EXPECT_EQ(changes, (std::vector<STATUS>{STATUS::MATCHING, STATUS::ROOM}));
    EXPECT_EQ(NetLobbyManager::currentStatus(), STATUS::ROOM);
}

TEST_F(LobbyTest, LeavingAloneDestroysTheMatchFirst) {
    // The relay that the lobby will use, held here to count the matches it has.
    auto relay = platform::InProcessRelay::Shared();
    NetLobbyManager* lobby = MakeLobby("lobby");
    ASSERT_TRUE(lobby->RequestStatusMatching());
    bool created = false;
    // There is room for two, but nobody joins, so the host is alone when it leaves.
    lobby->RequestCreateMatch("solo", 2, [&](bool ok, const std::string&, auto) { created = ok; });
    ASSERT_TRUE(RunUntil([&] { return created; }));
    ASSERT_EQ(relay->core().matchCount(), 1u);
    std::vector<bool> busy;
    // Set after the match was created, so only the requests of the exit are recorded.
    NetLobbyManager::onRequesting = [&](bool b) { busy.push_back(b); };
    bool exited = false;
    lobby->RequestExitMatch([&](bool ok, const std::string&) { exited = ok; });
    EXPECT_TRUE(lobby->isRequestProcessing()); // the destroy runs first
    EXPECT_FALSE(exited);
    ASSERT_TRUE(RunUntil([&] { return exited; }));
    // The destroy and the exit show as one busy span, not as two.
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    // Leaving alone takes the match off the relay. In a room of two, the guest's exit leaves it
    // standing.
    EXPECT_EQ(relay->core().matchCount(), 0u);
    EXPECT_EQ(lobby->status(), STATUS::LOBBY);
    EXPECT_FALSE(lobby->isHost());
}

TEST_F(LobbyTest, HostLeavingDisconnectsItsGuests) {
    NetLobbyManager* host = MakeLobby("host");
    NetLobbyManager* guest = MakeLobby("guest");
    HostAndJoin(host, guest);
    int disconnects = 0;
    NetLobbyManager::onLobbyClientDisconnect.Add([&] { ++disconnects; });
    // The component of the host's own object. The guest has one too, and that is the one asked at
    // the end.
    Qiv::NetMigrationManager* mig = host->gameObject().GetComponent<Qiv::NetMigrationManager>();
    mig->OnClickExit(); // the singleton lobby (the host's) stops its client: the host stops
    // The host's side is done when the call returns; the guest hears of it only over the relay, in
    // the frames that follow.
    EXPECT_EQ(host->status(), STATUS::LOBBY);
    ASSERT_TRUE(RunUntil([&] { return disconnects == 1; }));
    EXPECT_EQ(guest->status(), STATUS::LOBBY);
    EXPECT_TRUE(guest->gameObject().GetComponent<Qiv::NetMigrationManager>()->disconnectedFromHost());
}

// A plain TEST without the lobby fixture: it works on the frame decoder and the bare sockets, and
// clears the engine itself before it starts the server.
TEST(RelayWire, MalformedStreamsEndTheConnection) {
    platform::FrameDecoder ok;
    std::vector<platform::RelayFrame> frames;
    // Type, peer and payload of each frame. The first has no payload, which is allowed, and the
    // second follows with nothing between them.
    std::string two = platform::EncodeFrame({48, 7, ""}) + platform::EncodeFrame({57, 9, "x"});
    // Fed a byte at a time, both frames come out whole.
    for (char c : two) ASSERT_TRUE(ok.Feed(&c, 1, frames));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].type, 48);
    EXPECT_EQ(frames[0].peer, 7u);
    EXPECT_EQ(frames[1].payload, "x");

    // Lengths on both sides of the allowed range: 0 and 5 are too short for a frame, and the last
    // is one above the limit.
    for (uint32_t len : {0u, 5u, platform::FrameDecoder::kMaxFrame + 1}) {
        // A new decoder for each length, so a refusal cannot come from the state that the one
        // before left behind.
        platform::FrameDecoder bad;
        std::string bytes(4, '\0');
        // The length goes first in four bytes, lowest byte first: 5 becomes 05 00 00 00. No body
        // follows, so the decoder has to refuse by the length alone and not wait for the rest.
        for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>((len >> (8 * i)) & 0xff);
        EXPECT_FALSE(bad.Feed(bytes.data(), bytes.size(), frames)) << len;
    }

    // The server drops a peer that sends garbage.
    engine::Engine::Reset();
    platform::RelayServer server;
    ASSERT_TRUE(server.Start());
    auto link = platform::ConnectTcpRelay(server.port());
    ASSERT_TRUE(link);
    auto waitFor = [&](const std::function<bool()>& cond) {
        // `frames::` still means the namespace although a local of that name exists, since a name
        // before :: is looked up among namespaces and types only. Both ends are polled in each
        // step, as neither moves on by itself, and no engine tick is needed.
        return frames::StepUntil(cond, [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            server.Poll();
            link->Poll(frames);
        });
    };
    // The link exists before the server has counted it. Sending only after this makes the later
    // count of 0 mean a dropped peer and not one that never came.
    ASSERT_TRUE(waitFor([&] { return server.peerCount() == 1; }));
    // The payload alone has the greatest length allowed, so the type and peer that go with it push
    // the whole frame over the limit.
    platform::RelayFrame huge{1001, 0, std::string(platform::FrameDecoder::kMaxFrame, 'a')};
    link->Send(huge);
    // Both ends have to see it: the server forgets the peer, and the link finds itself closed.
    EXPECT_TRUE(waitFor([&] { return server.peerCount() == 0 && !link->connected(); }));
    server.Stop();
}

} // namespace
