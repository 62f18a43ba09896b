/*
 * Matches players over a relay and runs a game lobby on top of it. RelayCore keeps peers and
 * matches and sends frames through a sink, which is an inbox for in-process links or a socket for
 * RelayServer. On the player's side MatchMaker numbers its requests, polls a link, pairs answers
 * with requests and passes other frames to NetworkLobbyManager, which turns them into connections,
 * slots and scene changes. The socket threads only move bytes and post tasks; relay and lobby
 * state changes when the owner calls Poll or Update, so nothing arrives unless those are called
 * regularly.
 */
#include "platform/LobbyRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/Json.h"
#include "engine/Scene.h"

namespace platform {

using json = nlohmann::json;

namespace {

constexpr size_t kHeader = 6; // type + peer after the length

// Writes the lowest byte first whatever the machine's own order: 9 becomes the bytes 09 00 00 00.
void PutU32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
uint32_t GetU32(const char* p) {
    uint32_t v = 0;
    // The cast to unsigned char comes first, since a plain char of 0x80 or more may be negative
    // and would fill the upper bits with ones.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

// Text that doesn't parse, or parses to something other than an object, becomes an empty object,
// so callers go on and get the fallback from each Field.
json ParseObject(const std::string& text) {
    json j = engine::json::Parse(text);
    if (j.is_discarded() || !j.is_object()) return json::object();
    return j;
}

// Reads one member and gives the fallback when it is absent or its type doesn't convert; the
// library reports the latter by an exception, which ends here. Messages can therefore lack members
// without being refused.
template<class T> T Field(const json& j, const char* key, T fallback) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        // A fraction outside the type's range has no integer value (converting it is undefined).
        if (it->is_number_float()) {
            const double d = it->get<double>();
            // Adding 1.0 with a strict comparison admits fractions just above the maximum: for a
            // 32-bit int 2147483647.5 passes and is cut to 2147483647, while 2147483648.0 fails.
            // Written as a negated test, so that NaN, for which both comparisons are false, also
            // takes the fallback.
            if (!(d >= static_cast<double>(std::numeric_limits<T>::min()) &&
                  d < static_cast<double>(std::numeric_limits<T>::max()) + 1.0))
                return fallback;
        }
    }
    try {
        return it->get<T>();
    } catch (...) {
        return fallback;
    }
}

// send may take fewer bytes than offered, so the loop goes on from the first unsent one.
// MSG_NOSIGNAL makes a closed connection an error result rather than a signal that ends the
// process. On false, part of the bytes may already be out.
bool SendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

// ------------------------------------------------------------------ wire format

std::string EncodeFrame(const RelayFrame& frame) {
    // The length in front counts type, peer and payload but not its own four bytes: a 3-byte
    // payload gives length 9 and 13 bytes in all. FrameDecoder::Feed reads the same layout.
    std::string out;
    out.reserve(4 + kHeader + frame.payload.size());
    PutU32(out, static_cast<uint32_t>(kHeader + frame.payload.size()));
    out.push_back(static_cast<char>(frame.type & 0xff));
    out.push_back(static_cast<char>(frame.type >> 8));
    PutU32(out, frame.peer);
    out += frame.payload;
    return out;
}

// Takes bytes in pieces of any size, appends each complete frame to out and keeps an unfinished
// rest for the next call. Once a length was out of range the decoder stays failed, because the
// start of the next frame can't be found again.
bool FrameDecoder::Feed(const char* data, size_t size, std::vector<RelayFrame>& out) {
    if (m_failed) return false;
    m_buffer.append(data, size);
    size_t pos = 0;
    while (m_buffer.size() - pos >= 4) {
        uint32_t len = GetU32(m_buffer.data() + pos);
        // The lower bound also protects the subtraction of kHeader below, which would wrap for a
        // shorter length. Frames decoded earlier in this call stay in out even though the result
        // is false.
        if (len < kHeader || len > kMaxFrame) {
            m_failed = true;
            m_buffer.clear();
            return false;
        }
        // With 20 bytes buffered and two frames of length 9, the first uses 13; 7 remain, of which
        // 3 follow the length, so the loop stops and those 7 bytes wait.
        if (m_buffer.size() - pos - 4 < len) break;
        const char* p = m_buffer.data() + pos + 4;
        RelayFrame f;
        f.type = static_cast<uint16_t>(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8));
        f.peer = GetU32(p + 2);
        f.payload.assign(p + kHeader, len - kHeader);
        out.push_back(std::move(f));
        pos += 4 + len;
    }
    // Erased once after the loop, so the rest moves to the front a single time however many frames
    // were read.
    m_buffer.erase(0, pos);
    return true;
}

// ------------------------------------------------------------------ relay core

RelayCore::RelayCore(Sink sink) : m_sink(std::move(sink)) {}

// Doesn't send the welcome itself: the owner must first record where the new peer's frames go, as
// the sinks drop frames for a peer they don't know. Greet comes after that.
uint32_t RelayCore::AddPeer() {
    uint32_t id = m_nextPeer++;
    m_peers.push_back(id);
    return id;
}

void RelayCore::Greet(uint32_t peer) { m_sink(peer, RelayFrame{RelayMsg::Welcome, peer, {}}); }

// Leaves the match first, so that the others in it are told before the id is forgotten.
void RelayCore::RemovePeer(uint32_t peer) {
    Leave(peer);
    std::erase(m_peers, peer);
}

// The pointer leads into m_matches and is dead once that match is erased; null means the peer is
// in no match.
RelayCore::Match* RelayCore::MatchOf(uint32_t peer) {
    auto it = m_peerMatch.find(peer);
    if (it == m_peerMatch.end()) return nullptr;
    auto m = m_matches.find(it->second);
    return m == m_matches.end() ? nullptr : &m->second;
}

void RelayCore::Answer(uint32_t peer, uint16_t type, const std::string& text) {
    m_sink(peer, RelayFrame{type, 0, text});
}

// Takes the peer out of its match, if it has one. A leaving member is reported to the host alone;
// a leaving host ends the match for everybody.
void RelayCore::Leave(uint32_t peer) {
    Match* m = MatchOf(peer);
    m_peerMatch.erase(peer);
    if (!m) return;
    if (m->host == peer) {
        // The host ends its match: every other member hears that the host left.
        std::vector<uint32_t> others = m->members;
        // Members and id are copied because the erase destroys the match they live in. The match
        // is gone before any notice is sent, so whatever a sink sets off no longer finds it.
        uint64_t id = m->id;
        m_matches.erase(id);
        for (uint32_t p : others) {
            if (p == peer) continue;
            m_peerMatch.erase(p);
            m_sink(p, RelayFrame{RelayMsg::PeerLeft, peer, {}});
        }
        return;
    }
    std::erase(m->members, peer);
    m_sink(m->host, RelayFrame{RelayMsg::PeerLeft, peer, {}});
}

// Handles one frame from a peer: game messages are passed on inside the match, relay requests are
// carried out and mostly answered. A sender that isn't a registered peer is ignored.
void RelayCore::Receive(uint32_t from, const RelayFrame& frame) {
    if (std::find(m_peers.begin(), m_peers.end(), from) == m_peers.end()) return;
    if (frame.type < RelayMsg::FirstRelayType) {
        // A game message: only within a match, members to the host, the host to any member.
        Match* m = MatchOf(from);
        if (!m) return;
        // The peer field changes meaning on the way: it names the target when the frame comes in
        // and the sender when it goes out.
        uint32_t to = frame.peer;
        if (to == from) return;
        // Two members that are both not the host can't reach each other; their traffic has to go
        // through the host.
        if (from != m->host && to != m->host) return;
        if (std::find(m->members.begin(), m->members.end(), to) == m->members.end()) return;
        m_sink(to, RelayFrame{frame.type, from, frame.payload});
        return;
    }
    json in = ParseObject(frame.payload);
    json out = json::object();
    // The request number goes back unchanged, which is how MatchMaker finds the request an answer
    // belongs to.
    out["req"] = Field<uint32_t>(in, "req", 0);
    auto fail = [&](uint16_t type, const char* why) {
        out["success"] = false;
        out["info"] = why;
        Answer(from, type, out.dump());
    };
    auto matchJson = [&](const Match& m) {
        // nodeId is the id of the peer being answered, so creator and joiner each learn their own;
        // for the creator it equals hostPeer.
        out["networkId"] = m.id;
        out["nodeId"] = from;
        out["hostPeer"] = m.host;
        out["name"] = m.name;
    };
    switch (frame.type) {
    case RelayMsg::CreateMatch: {
        if (MatchOf(from)) return fail(RelayMsg::CreateAnswer, "already in a match");
        Match m;
        m.id = m_nextMatch++;
        m.name = Field<std::string>(in, "name", "");
        // A size of 100 is lowered to 64, while a missing or zero size stays 0 and is refused on
        // the next line. By then the match number has been taken, so numbers may have gaps.
        m.size = std::clamp<uint32_t>(Field<uint32_t>(in, "size", 0), 0, 64);
        if (m.size == 0) return fail(RelayMsg::CreateAnswer, "match size must be at least 1");
        m.advertise = Field<bool>(in, "advertise", true);
        m.password = Field<std::string>(in, "password", "");
        m.domain = Field<int>(in, "domain", 0);
        m.host = from;
        m.members.push_back(from);
        m_peerMatch[from] = m.id;
        // m has been moved from, so the answer is built from the stored match.
        auto& stored = m_matches[m.id] = std::move(m);
        out["success"] = true;
        out["info"] = "";
        matchJson(stored);
        Answer(from, RelayMsg::CreateAnswer, out.dump());
        return;
    }
    case RelayMsg::ListMatches: {
        int page = std::max(0, Field<int>(in, "page", 0));
        int pageSize = std::clamp(Field<int>(in, "pageSize", 0), 0, 100);
        std::string filter = Field<std::string>(in, "filter", "");
        bool noPrivate = Field<bool>(in, "filterOutPrivate", false);
        int domain = Field<int>(in, "domain", 0);
        json list = json::array();
        // In 64 bits: a page number near the top of the int range times the page size would
        // overflow an int.
        int64_t skip = static_cast<int64_t>(page) * pageSize;
        for (auto& [id, m] : m_matches) {
            if (!m.advertise || m.domain != domain) continue;
            if (!filter.empty() && m.name.find(filter) == std::string::npos) continue;
            if (noPrivate && !m.password.empty()) continue;
            if (skip > 0) {
                --skip;
                continue;
            }
            if (static_cast<int>(list.size()) >= pageSize) break;
            list.push_back({{"networkId", m.id},
                            {"name", m.name},
                            {"maxSize", m.size},
                            {"currentSize", m.members.size()},
                            {"isPrivate", !m.password.empty()},
                            {"hostPeer", m.host}});
        }
        out["success"] = true;
        out["info"] = "";
        out["matches"] = std::move(list);
        Answer(from, RelayMsg::ListAnswer, out.dump());
        return;
    }
    case RelayMsg::JoinMatch: {
        if (MatchOf(from)) return fail(RelayMsg::JoinAnswer, "already in a match");
        auto it = m_matches.find(Field<uint64_t>(in, "networkId", 0));
        if (it == m_matches.end()) return fail(RelayMsg::JoinAnswer, "match not found");
        Match& m = it->second;
        // A match without a password is joined with an empty or missing one, since both read as
        // the empty string.
        if (m.password != Field<std::string>(in, "password", "")) return fail(RelayMsg::JoinAnswer, "wrong password");
        if (m.members.size() >= m.size) return fail(RelayMsg::JoinAnswer, "match is full");
        m.members.push_back(from);
        m_peerMatch[from] = m.id;
        out["success"] = true;
        out["info"] = "";
        matchJson(m);
        Answer(from, RelayMsg::JoinAnswer, out.dump());
        // Sent after the joiner's own answer, and when the joiner is already a member, so the host
        // can write to it while handling this notice.
        m_sink(m.host, RelayFrame{RelayMsg::PeerJoined, from, {}});
        return;
    }
    case RelayMsg::DestroyMatch: {
        auto it = m_matches.find(Field<uint64_t>(in, "networkId", 0));
        if (it == m_matches.end()) return fail(RelayMsg::DestroyAnswer, "match not found");
        if (it->second.host != from) return fail(RelayMsg::DestroyAnswer, "only the host may destroy its match");
        // The sender is known to be the host here, so leaving ends the match and tells the other
        // members, just as LeaveMatch does.
        Leave(from);
        out["success"] = true;
        out["info"] = "";
        Answer(from, RelayMsg::DestroyAnswer, out.dump());
        return;
    }
    // Gets no answer, so the sender has nothing to wait for; from a peer without a match it has no
    // effect.
    case RelayMsg::LeaveMatch: Leave(from); return;
    default: return;
    }
}

// ------------------------------------------------------------------ in-process relay

class InProcessLink final : public IRelayLink {
public:
    InProcessLink(std::shared_ptr<InProcessRelay> relay, uint32_t peer) : m_relay(std::move(relay)), m_peer(peer) {}
    ~InProcessLink() override { Close(); }
    // The relay handles the frame inside this call, so any answer is already in the inbox when it
    // returns; it is seen at the next Poll.
    bool Send(const RelayFrame& frame) override {
        if (!m_relay) return false;
        m_relay->m_core.Receive(m_peer, frame);
        return true;
    }
    void Poll(std::vector<RelayFrame>& out) override {
        if (!m_relay) return;
        auto& inbox = m_relay->m_inboxes[m_peer];
        for (auto& f : inbox) out.push_back(std::move(f));
        inbox.clear();
    }
    bool connected() const override { return static_cast<bool>(m_relay); }
    void Close() override {
        if (!m_relay) return;
        // Moving the pointer out marks the link closed before the relay is touched, so a second
        // Close, such as the destructor's, returns at once. The local copy keeps the relay alive
        // until the inbox is erased.
        auto relay = std::move(m_relay);
        relay->m_core.RemovePeer(m_peer);
        relay->m_inboxes.erase(m_peer);
    }

private:
    std::shared_ptr<InProcessRelay> m_relay;
    uint32_t m_peer;
};

namespace {
std::shared_ptr<InProcessRelay>& SharedRelay() {
    static std::shared_ptr<InProcessRelay> relay;
    return relay;
}
} // namespace

InProcessRelay::InProcessRelay()
    : m_core([this](uint32_t to, const RelayFrame& f) {
          // A frame for a peer without an inbox is dropped.
          if (auto it = m_inboxes.find(to); it != m_inboxes.end()) it->second.push_back(f);
      }) {}

std::unique_ptr<IRelayLink> InProcessRelay::Connect() {
    uint32_t peer = m_core.AddPeer();
    // The inbox must exist before Greet, or the welcome would be lost. The link then shares
    // ownership of the relay, which is why the relay itself must be held by a shared_ptr.
    m_inboxes[peer];
    m_core.Greet(peer);
    return std::make_unique<InProcessLink>(shared_from_this(), peer);
}

std::shared_ptr<InProcessRelay> InProcessRelay::Shared() {
    auto& r = SharedRelay();
    if (!r) r = std::make_shared<InProcessRelay>();
    return r;
}

// Links made earlier keep their own relay alive; the next Shared makes a new one that knows
// nothing of their matches.
void InProcessRelay::ResetShared() { SharedRelay().reset(); }

// ------------------------------------------------------------------ TCP relay server

RelayServer::RelayServer()
    : m_core([this](uint32_t to, const RelayFrame& f) {
          auto it = m_peerFd.find(to);
          if (it != m_peerFd.end()) SendAll(it->second, EncodeFrame(f));
      }) {}

RelayServer::~RelayServer() { Stop(); }

// Listens on the loopback address and starts the socket thread. Calling it while running changes
// nothing and counts as success; on failure the socket is closed and error, if given, gets the
// step and the system's reason.
bool RelayServer::Start(uint16_t port, std::string* error) {
    if (running()) return true;
    auto failWith = [&](const char* what) {
        // The text is made before close, which may change errno.
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        if (m_listenFd >= 0) ::close(m_listenFd);
        m_listenFd = -1;
        return false;
    };
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) return failWith("socket");
    int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK); // loopback only
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) return failWith("bind");
    if (::listen(m_listenFd, 16) < 0) return failWith("listen");
    socklen_t len = sizeof addr;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    // Read back from the socket because with port 0 the system picks a free port.
    m_port = ntohs(addr.sin_port);
    // Non-blocking, since IoLoop reads the pipe until it is empty and would otherwise hang there.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) < 0) return failWith("pipe");
    m_thread = std::thread([this] { IoLoop(); });
    return true;
}

// Ends the thread first and frees sockets and tables after the join, when no other thread uses
// them. Peers get no notice beyond their connection closing.
void RelayServer::Stop() {
    if (!running()) return;
    int fd = m_listenFd;
    m_listenFd = -1;
    {
        std::lock_guard<std::mutex> lock(m_closeMutex);
        m_closeRequests.push_back(-1); // stop the loop
    }
    Wake();
    if (m_thread.joinable()) m_thread.join();
    ::close(fd);
    for (int w : m_wake)
        if (w >= 0) ::close(w);
    m_wake[0] = m_wake[1] = -1;
    // Tasks not yet run are dropped; they refer to sockets that are closed next.
    m_queue.Clear();
    for (auto& [peerFd, peer] : m_fdPeer) ::close(peerFd);
    m_fdPeer.clear();
    m_peerFd.clear();
    m_decoders.clear();
    m_closeRequests.clear();
    // A new core replaces the old one, so that peers and matches of this run don't show up after
    // another Start.
    m_core = RelayCore([this](uint32_t to, const RelayFrame& f) {
        auto it = m_peerFd.find(to);
        if (it != m_peerFd.end()) SendAll(it->second, EncodeFrame(f));
    });
}

void RelayServer::Wake() {
    if (m_wake[1] >= 0) {
        char c = 1;
        // One byte ends the wait in poll. A failed write may be ignored: when the pipe is full, a
        // wake-up is already waiting.
        [[maybe_unused]] ssize_t n = ::write(m_wake[1], &c, 1);
    }
}

// Asks the socket thread to close a socket rather than closing it here: the system could give the
// freed number to a new connection while the thread still watches the old one. The request is
// stored before the wake-up, so the thread finds it when it looks.
void RelayServer::RequestClose(int fd) {
    {
        std::lock_guard<std::mutex> lock(m_closeMutex);
        m_closeRequests.push_back(fd);
    }
    Wake();
}

void RelayServer::IoLoop() {
    // Only this thread accepts, reads and closes peer sockets; the main thread writes to them
    // until it asks for their closing.
    std::vector<int> clients;
    std::vector<int> open; // accepted and not yet closed (also those at end of stream)
    const int listenFd = m_listenFd;
    for (;;) {
        // Rebuilt each round in a fixed order: wake pipe at 0, listening socket at 1, clients from
        // 2. The later steps rely on these positions.
        std::vector<pollfd> fds;
        fds.push_back({m_wake[0], POLLIN, 0});
        fds.push_back({listenFd, POLLIN, 0});
        for (int c : clients) fds.push_back({c, POLLIN, 0});
        int r = ::poll(fds.data(), fds.size(), -1);
        // After an interrupted wait all revents are still 0, so the round goes through without
        // reading anything.
        if (r < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) {
            char buf[64];
            // Emptied before the requests are taken: a request added after the swap leaves a new
            // byte in the pipe and ends the next wait.
            while (::read(m_wake[0], buf, sizeof buf) > 0) {}
        }
        std::vector<int> closing;
        {
            std::lock_guard<std::mutex> lock(m_closeMutex);
            closing.swap(m_closeRequests);
        }
        // Only noted here, so that closing requests in the same batch as the stop are still
        // carried out.
        bool stop = false;
        for (int fd : closing) {
            if (fd < 0) {
                stop = true;
                continue;
            }
            std::erase(clients, fd);
            if (std::find(open.begin(), open.end(), fd) != open.end()) {
                std::erase(open, fd);
                ::close(fd);
            }
        }
        if (stop) {
            // Sockets with an entry in m_fdPeer are left to Stop, which closes them after the
            // join. The map belongs to the main thread, but that one is waiting in the join while
            // it is read here.
            for (int fd : open)
                if (m_fdPeer.count(fd) == 0) ::close(fd); // never handed over
            return;
        }
        if (fds[1].revents & POLLIN) {
            int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                clients.push_back(fd);
                open.push_back(fd);
                // The core and the peer tables are touched by posted tasks, not by this thread, so
                // they need no lock. Both tables are filled before Greet, as the sink looks up the
                // socket by peer.
                m_queue.Post([this, fd] {
                    uint32_t peer = m_core.AddPeer();
                    m_fdPeer[fd] = peer;
                    m_peerFd[peer] = fd;
                    m_core.Greet(peer);
                });
            }
        }
        // Clients accepted in this round aren't in fds yet and are read from the next one on.
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            int fd = fds[i].fd;
            char buf[4096];
            // One read per client and round, so a busy client doesn't hold up the others; poll
            // reports what is left again.
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n > 0) {
                m_queue.Post([this, fd, bytes = std::string(buf, static_cast<size_t>(n))] {
                    // Looked up when the task runs, because an earlier task may have dropped the
                    // peer after these bytes were read.
                    auto it = m_fdPeer.find(fd);
                    if (it == m_fdPeer.end()) return;
                    uint32_t peer = it->second;
                    std::vector<RelayFrame> frames;
                    if (!m_decoders[fd].Feed(bytes.data(), bytes.size(), frames)) {
                        // A malformed stream ends the peer.
                        m_fdPeer.erase(fd);
                        // The tables are cleared before RemovePeer, so notices sent from there no
                        // longer go to this socket. Complete frames from the same piece of data
                        // are dropped with the peer.
                        m_peerFd.erase(peer);
                        m_decoders.erase(fd);
                        m_core.RemovePeer(peer);
                        RequestClose(fd);
                        return;
                    }
                    for (auto& f : frames) m_core.Receive(peer, f);
                });
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                std::erase(clients, fd); // no more reads; closed when the main thread asks
                m_queue.Post([this, fd] {
                    auto it = m_fdPeer.find(fd);
                    if (it == m_fdPeer.end()) return;
                    uint32_t peer = it->second;
                    m_fdPeer.erase(fd);
                    m_peerFd.erase(peer);
                    m_decoders.erase(fd);
                    m_core.RemovePeer(peer);
                    RequestClose(fd);
                });
            }
        }
    }
}

// Accepted peers, their requests and their departures take effect during this call, on the
// caller's thread.
void RelayServer::Poll() { m_queue.Drain(); }

// ------------------------------------------------------------------ TCP link

namespace {

// The client end of a TCP relay connection. Its thread only receives bytes and posts them;
// decoding and changes to m_connected happen in the thread that calls Poll and Close, so a lost
// connection is noticed at a Poll.
class TcpRelayLink final : public IRelayLink {
public:
    explicit TcpRelayLink(int fd) : m_fd(fd) {
        // Started in the body and not in the initializer list: the queue is declared after the
        // thread and must exist before the loop posts to it.
        m_thread = std::thread([this] { ReadLoop(); });
    }
    ~TcpRelayLink() override { Close(); }

    bool Send(const RelayFrame& frame) override {
        if (!m_connected || m_fd < 0) return false;
        if (!SendAll(m_fd, EncodeFrame(frame))) return false;
        return true;
    }
    void Poll(std::vector<RelayFrame>& out) override {
        m_queue.Drain();
        // Frames decoded before the connection failed are still handed out.
        for (auto& f : m_frames) out.push_back(std::move(f));
        m_frames.clear();
    }
    bool connected() const override { return m_connected; }
    // The shutdown wakes the thread from recv so that the join can end, and the descriptor is
    // closed after the join, when the thread can't use its number any more. Bytes not yet polled
    // are dropped.
    void Close() override {
        if (m_fd < 0) return;
        ::shutdown(m_fd, SHUT_RDWR);
        if (m_thread.joinable()) m_thread.join();
        ::close(m_fd);
        m_fd = -1;
        m_connected = false;
        m_queue.Clear();
    }

private:
    void ReadLoop() {
        char buf[4096];
        for (;;) {
            ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                m_queue.Post([this] { m_connected = false; });
                return;
            }
            m_queue.Post([this, bytes = std::string(buf, static_cast<size_t>(n))] {
                if (!m_decoder.Feed(bytes.data(), bytes.size(), m_frames)) {
                    // The shutdown makes the reading thread finish; the descriptor itself stays
                    // open until Close.
                    m_connected = false;
                    ::shutdown(m_fd, SHUT_RDWR);
                }
            });
        }
    }

    int m_fd;
    std::thread m_thread;
    bool m_connected = true;
    engine::HandOverQueue<> m_queue;
    FrameDecoder m_decoder;
    std::vector<RelayFrame> m_frames;
};

} // namespace

// On success the link owns the socket; on failure the result is null and error, if given, holds
// the step and the reason. It waits for the connection, but the relay's welcome comes later
// through Poll.
std::unique_ptr<IRelayLink> ConnectTcpRelay(uint16_t port, std::string* error) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error) *error = std::string("socket: ") + std::strerror(errno);
        return nullptr;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
        if (error) *error = std::string("connect: ") + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return std::make_unique<TcpRelayLink>(fd);
}

// ------------------------------------------------------------------ match maker

MatchMaker::MatchMaker(std::unique_ptr<IRelayLink> link) : m_link(std::move(link)) {}

// Requests still pending are dropped without calling their answers.
MatchMaker::~MatchMaker() {
    if (m_link) m_link->Close();
}

bool MatchMaker::connected() const { return m_link && m_link->connected(); }

// Adds a request number to the JSON text, sends it and remembers the answer function under that
// number. A null result means that nothing is pending and the answer won't be called.
std::shared_ptr<RelayRequest> MatchMaker::Start(
    uint16_t type, const std::string& what, std::string text,
    std::function<void(bool, const std::string&, const std::string&)> answer) {
    if (!connected()) return nullptr;
    uint32_t id = m_nextRequest++;
    json j = ParseObject(text);
    j["req"] = id;
    if (!m_link->Send(RelayFrame{type, 0, j.dump()})) return nullptr;
    auto req = std::make_shared<RelayRequest>(id, what);
    // Recorded after the send without losing an answer: even an in-process relay only fills the
    // inbox, which is read in Update.
    m_pending[id] = Pending{req, std::move(answer)};
    return req;
}

namespace {
// Members that are missing stay 0 or empty, as in a refusal, so callers must look at the success
// flag first.
MatchInfo MatchFrom(const json& j) {
    MatchInfo m;
    m.networkId = Field<uint64_t>(j, "networkId", 0);
    m.nodeId = Field<uint32_t>(j, "nodeId", 0);
    m.hostPeer = Field<uint32_t>(j, "hostPeer", 0);
    m.name = Field<std::string>(j, "name", "");
    return m;
}
} // namespace

// The two unnamed texts aren't sent. The elo value is sent, but RelayCore doesn't read it.
std::shared_ptr<RelayRequest> MatchMaker::CreateMatch(const std::string& matchName, uint32_t matchSize,
                                                      bool matchAdvertise, const std::string& matchPassword,
                                                      const std::string&, const std::string&, int eloScore,
                                                      int requestDomain, DataResponse<MatchInfo> callback) {
    json j = {{"name", matchName},         {"size", matchSize}, {"advertise", matchAdvertise},
              {"password", matchPassword}, {"elo", eloScore},   {"domain", requestDomain}};
    return Start(RelayMsg::CreateMatch, "CreateMatch", j.dump(),
                 [callback](bool ok, const std::string& info, const std::string& text) {
        if (callback) callback(ok, info, MatchFrom(ParseObject(text)));
    });
}

std::shared_ptr<RelayRequest> MatchMaker::ListMatches(int startPageNumber, int resultPageSize,
                                                      const std::string& matchNameFilter, bool filterOutPrivateMatches,
                                                      int eloScoreTarget, int requestDomain,
                                                      DataResponse<std::vector<MatchInfoSnapshot>> callback) {
    json j = {{"page", startPageNumber},   {"pageSize", resultPageSize},
              {"filter", matchNameFilter}, {"filterOutPrivate", filterOutPrivateMatches},
              {"elo", eloScoreTarget},     {"domain", requestDomain}};
    return Start(RelayMsg::ListMatches, "ListMatches", j.dump(),
                 [callback](bool ok, const std::string& info, const std::string& text) {
        std::vector<MatchInfoSnapshot> list;
        json in = ParseObject(text);
        // A refusal carries no matches and leads to an empty list, so the callback runs either
        // way.
        if (auto it = in.find("matches"); it != in.end() && it->is_array()) {
            for (auto& m : *it) {
                if (!m.is_object()) continue;
                MatchInfoSnapshot s;
                s.networkId = Field<uint64_t>(m, "networkId", 0);
                s.name = Field<std::string>(m, "name", "");
                s.maxSize = Field<uint32_t>(m, "maxSize", 0);
                s.currentSize = Field<uint32_t>(m, "currentSize", 0);
                s.isPrivate = Field<bool>(m, "isPrivate", false);
                s.hostPeer = Field<uint32_t>(m, "hostPeer", 0);
                list.push_back(std::move(s));
            }
        }
        if (callback) callback(ok, info, std::move(list));
    });
}

// The relay finds the match by its id and checks password and free places; the domain sent along
// isn't compared.
std::shared_ptr<RelayRequest> MatchMaker::JoinMatch(uint64_t networkId, const std::string& matchPassword,
                                                    const std::string&, const std::string&, int eloScore,
                                                    int requestDomain, DataResponse<MatchInfo> callback) {
    json j = {{"networkId", networkId}, {"password", matchPassword}, {"elo", eloScore}, {"domain", requestDomain}};
    return Start(RelayMsg::JoinMatch, "JoinMatch", j.dump(),
                 [callback](bool ok, const std::string& info, const std::string& text) {
        if (callback) callback(ok, info, MatchFrom(ParseObject(text)));
    });
}

std::shared_ptr<RelayRequest> MatchMaker::DestroyMatch(uint64_t networkId, int requestDomain, BasicResponse callback) {
    json j = {{"networkId", networkId}, {"domain", requestDomain}};
    return Start(RelayMsg::DestroyMatch, "DestroyMatch", j.dump(),
                 [callback](bool ok, const std::string& info, const std::string&) {
        if (callback) callback(ok, info);
    });
}

// Registers nothing as pending, because the relay doesn't answer a leave.
void MatchMaker::LeaveMatch() {
    if (connected()) m_link->Send(RelayFrame{RelayMsg::LeaveMatch, 0, "{}"});
}

bool MatchMaker::SendTo(uint32_t peer, uint16_t type, const std::string& payload) {
    // Types from FirstRelayType on would be taken by the relay as requests to itself, so game
    // messages must stay below.
    if (!connected() || type >= RelayMsg::FirstRelayType) return false;
    // True means that the link took the frame; a frame the relay drops, say for a peer outside the
    // match, isn't reported.
    return m_link->Send(RelayFrame{type, peer, payload});
}

void MatchMaker::FailAll(const std::string& why) {
    // Taken out first, because an answer may start a new request, which would change the map
    // during the loop.
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (auto& [id, p] : pending) {
        p.request->m_done = true;
        if (p.answer) p.answer(false, why, "{}");
    }
}

// Collects the waiting frames and handles them in order; answer functions and onPeerFrame run from
// here, on the caller's thread.
void MatchMaker::Update() {
    if (!m_link) return;
    std::vector<RelayFrame> frames;
    m_link->Poll(frames);
    for (auto& f : frames) {
        switch (f.type) {
        case RelayMsg::Welcome: m_localPeer = f.peer; break;
        case RelayMsg::CreateAnswer:
        case RelayMsg::ListAnswer:
        case RelayMsg::JoinAnswer:
        case RelayMsg::DestroyAnswer: {
            json j = ParseObject(f.payload);
            auto it = m_pending.find(Field<uint32_t>(j, "req", 0));
            if (it == m_pending.end()) break;
            Pending p = std::move(it->second);
            // Erased before the call, so the answer can start further requests and a repeated
            // answer with the same number finds nothing.
            m_pending.erase(it);
            p.request->m_done = true;
            if (p.answer) p.answer(Field<bool>(j, "success", false), Field<std::string>(j, "info", ""), f.payload);
            break;
        }
        default:
            if (f.type < RelayMsg::FirstRelayType || f.type == RelayMsg::PeerJoined || f.type == RelayMsg::PeerLeft)
                if (onPeerFrame) onPeerFrame(f);
            break;
        }
    }
    // Checked after the frames, so answers that came in before the loss are delivered and just the
    // remaining requests fail.
    if (!m_link->connected() && !m_pending.empty()) FailAll("relay connection lost");
}

// ------------------------------------------------------------------ connections

bool NetworkConnection::Send(uint16_t msgType, const std::string& payload) {
    if (!m_connected || !m_send) return false;
    return m_send(msgType, payload);
}

// The flag is cleared before the callback, so calling Disconnect again from inside it does
// nothing. Where the manager clears the flag itself, no callback runs.
void NetworkConnection::Disconnect() {
    if (!m_connected) return;
    m_connected = false;
    if (m_disconnect) m_disconnect(*this);
}

// False tells that no handler is set for this type; the message is then dropped.
bool NetworkConnection::InvokeHandler(NetworkMessage& message) {
    auto it = m_handlers.find(message.msgType);
    if (it == m_handlers.end() || !it->second) return false;
    auto handler = it->second; // a handler may replace itself
    handler(message);
    return true;
}

std::string NetworkConnection::ToString() const {
    return "connectionId: " + std::to_string(connectionId) + " peer: " + std::to_string(peer) +
           (m_connected ? " connected" : " disconnected");
}

// ------------------------------------------------------------------ networked components

bool NetworkBehaviour::OnSerialize(std::string&, bool) { return false; }
void NetworkBehaviour::OnDeserialize(const std::string&, bool) {}

// In these methods the flag is set before the hook, so an override already sees the new state.
void NetworkBehaviour::StartOnServer() {
    m_isServer = true;
    OnStartServer();
}
void NetworkBehaviour::StartOnClient() {
    m_isClient = true;
    OnStartClient();
}
void NetworkBehaviour::StartLocalPlayer() {
    m_isLocalPlayer = true;
    OnStartLocalPlayer();
}
void NetworkBehaviour::SetAuthority(bool authority) {
    // The hooks run on a real change only; setting the same value twice calls them once.
    if (authority == m_hasAuthority) return;
    m_hasAuthority = authority;
    if (authority) OnStartAuthority();
    else OnStopAuthority();
}

// Slot and readiness as text, for example "2:1" for a ready player in slot 2.
bool NetworkLobbyPlayer::OnSerialize(std::string& writer, bool) {
    writer += std::to_string(slot) + ":" + (readyToBegin ? "1" : "0");
    return true;
}
void NetworkLobbyPlayer::OnDeserialize(const std::string&, bool) {}

// On the host the change is applied directly; elsewhere the local player asks the host by message,
// and readyToBegin changes when the host's next slot list arrives. A player that is neither is
// left as it is.
void NetworkLobbyPlayer::SendReadyToBeginMessage(bool ready) {
    NetworkLobbyManager* m = NetworkLobbyManager::singleton();
    if (!m) return;
    if (m->isHost() && m_isServer) {
        m->SetPlayerReady(this, ready);
    } else if (m_isLocalPlayer && m->clientConnection()) {
        m->clientConnection()->Send(NetworkLobbyManager::MsgLobbyReady, ready ? "1" : "0");
    }
}

// ------------------------------------------------------------------ host migration

void NetworkMigrationManager::OnClientDisconnectedFromHost(std::shared_ptr<NetworkConnection>, SceneChangeOption&) {
    m_disconnectedFromHost = true;
}
void NetworkMigrationManager::OnServerHostShutdown() { m_peers.clear(); }
// By default a player may come back if both its connection and its object are still alive; the ids
// aren't looked at.
bool NetworkMigrationManager::OnServerReconnectPlayer(std::shared_ptr<NetworkConnection> c, engine::GameObject* p, int,
                                                      int16_t) {
    return c && c->isConnected() && engine::IsAlive(p);
}
bool NetworkMigrationManager::OnServerReconnectPlayer(std::shared_ptr<NetworkConnection> c, engine::GameObject* p,
                                                      int id, int16_t pc, const std::string&) {
    return OnServerReconnectPlayer(std::move(c), p, id, pc);
}
bool NetworkMigrationManager::OnServerReconnectObject(std::shared_ptr<NetworkConnection> c, engine::GameObject* o,
                                                      int) {
    return c && c->isConnected() && engine::IsAlive(o);
}
// The new list replaces the old one whole; ApplySlots sends one for each slot list.
void NetworkMigrationManager::OnPeersUpdated(const PeerListMessage& peers) { m_peers = peers.peers; }
void NetworkMigrationManager::OnAuthorityUpdated(engine::GameObject*, int, bool) {}

// ------------------------------------------------------------------ lobby manager

NetworkLobbyManager::~NetworkLobbyManager() {
    if (s_singleton == this) s_singleton = nullptr;
}

NetworkLobbyManager* NetworkLobbyManager::singleton() { return s_singleton; }

// The connector is shared by all managers and used at the next StartMatchMaker; without one, the
// in-process relay serves.
void NetworkLobbyManager::SetRelayConnector(std::function<std::unique_ptr<IRelayLink>()> connector) {
    s_connector = std::move(connector);
}

void NetworkLobbyManager::OnCreate() {
    // The first manager stays the singleton until it goes; later ones don't replace it.
    if (!s_singleton) s_singleton = this;
    if (static_cast<int>(lobbySlots.size()) < maxPlayers)
        lobbySlots.resize(static_cast<size_t>(std::max(0, maxPlayers)));
    // Callbacks here and below hold such a reference instead of a plain pointer, so one that runs
    // after the manager is gone finds null and does nothing.
    engine::Ref<NetworkLobbyManager> self(this);
    m_sceneHook = engine::SceneManager::AddSceneLoadedHook([self](engine::Scene& s, engine::LoadMode) {
        if (auto* m = self.get()) m->OnSceneLoaded(s.name());
    });
}

void NetworkLobbyManager::OnDestroyed() {
    if (m_sceneHook) engine::SceneManager::RemoveSceneLoadedHook(m_sceneHook);
    m_sceneHook = 0;
    // Code elsewhere may still hold these connections; with the flag cleared their Send fails and
    // Disconnect no longer calls back.
    for (auto& c : m_serverConnections) c->m_connected = false;
    if (m_clientConnection) m_clientConnection->m_connected = false;
    matchMaker.reset();
    m_retired.clear();
    if (s_singleton == this) s_singleton = nullptr;
}

void NetworkLobbyManager::OnUpdate() {
    // Done here because no answer of a stopped match maker is running at this point.
    m_retired.clear();
    if (matchMaker) matchMaker->Update();
}

void NetworkLobbyManager::StartMatchMaker() {
    if (matchMaker) return;
    std::unique_ptr<IRelayLink> link = s_connector ? s_connector() : InProcessRelay::Shared()->Connect();
    if (!link) return; // no relay: the match maker stays absent
    matchMaker = std::make_unique<MatchMaker>(std::move(link));
    engine::Ref<NetworkLobbyManager> self(this);
    matchMaker->onPeerFrame = [self](const RelayFrame& f) {
        if (auto* m = self.get()) m->OnRelayFrame(f);
    };
    // The welcome is already waiting: learn the local peer now.
    matchMaker->Update();
}

void NetworkLobbyManager::StopMatchMaker() {
    if (!matchMaker) return;
    // Kept until the next frame: the stop may come from inside one of its own answers.
    matchMaker->onPeerFrame = nullptr;
    // Sent while the link still exists. A retired match maker isn't updated from here on, so its
    // open requests go unanswered once a running Update has ended.
    matchMaker->LeaveMatch();
    m_retired.push_back(std::move(matchMaker));
}

// Makes a connection whose Send goes through the match maker, or straight to its own handlers when
// the peer is the local one.
std::shared_ptr<NetworkConnection> NetworkLobbyManager::MakeConnection(uint32_t peer, bool toHost) {
    auto conn = std::make_shared<NetworkConnection>(m_nextConnectionId++, peer);
    engine::Ref<NetworkLobbyManager> self(this);
    // The send function is stored in the connection itself, so a shared pointer in it would keep
    // the connection alive for good.
    std::weak_ptr<NetworkConnection> weak = conn;
    // Decided once, when the connection is made, so the local peer id must be known by then.
    bool local = matchMaker && peer == matchMaker->localPeer();
    conn->m_send = [self, peer, local, weak](uint16_t type, const std::string& payload) {
        NetworkLobbyManager* m = self.get();
        if (!m) return false;
        if (local) {
            // The host's own client: delivered here at once.
            auto c = weak.lock();
            if (!c) return false;
            NetworkMessage msg{type, c, payload};
            c->InvokeHandler(msg);
            return true;
        }
        // The match maker is looked up at each send, since it may have been stopped or replaced
        // meanwhile.
        return m->matchMaker && m->matchMaker->SendTo(peer, type, payload);
    };
    conn->m_disconnect = [self](NetworkConnection& c) {
        if (auto* m = self.get()) m->ConnectionDisconnected(c);
    };
    (void)toHost;
    return conn;
}

// Puts a player in the first free slot: with slots 0 and 1 taken it gets 2. It takes over the
// object passed in, or creates one under the manager; when the lobby is full the passed object is
// destroyed and the result is null.
NetworkLobbyPlayer* NetworkLobbyManager::AddSlotPlayer(uint32_t peer, bool serverSide, bool local,
                                                       engine::GameObject* made) {
    if (static_cast<int>(lobbySlots.size()) < maxPlayers)
        lobbySlots.resize(static_cast<size_t>(std::max(0, maxPlayers)));
    int free = -1;
    for (size_t i = 0; i < lobbySlots.size(); ++i)
        if (!lobbySlots[i]) {
            free = static_cast<int>(i);
            break;
        }
    if (free < 0) {
        if (made) engine::Destroy(made);
        return nullptr;
    }
    engine::GameObject* go =
        made ? made : engine::GameObject::Create("LobbyPlayer " + std::to_string(peer), &transform());
    auto* p = go->GetComponent<NetworkLobbyPlayer>();
    if (!p) p = go->AddComponent<NetworkLobbyPlayer>();
    p->slot = free;
    p->peer = peer;
    p->m_isServer = serverSide;
    p->m_isLocalPlayer = local;
    lobbySlots[static_cast<size_t>(free)] = p;
    return p;
}

void NetworkLobbyManager::ClearSlots() {
    for (auto& s : lobbySlots) {
        if (auto* p = s.get()) engine::Destroy(&p->gameObject());
        s = nullptr;
    }
}

// Sends the complete list of taken slots rather than the change, so each message is enough by
// itself. The host's own client gets none, as it shares the host's slots.
void NetworkLobbyManager::BroadcastSlots() {
    if (!m_isHost) return;
    json list = json::array();
    for (auto& s : lobbySlots)
        if (auto* p = s.get()) list.push_back({{"slot", p->slot}, {"peer", p->peer}, {"ready", p->readyToBegin}});
    std::string text = list.dump();
    for (auto& c : m_serverConnections) c->Send(MsgLobbySlots, text);
}

// Replaces all lobby players by new objects built from the host's list, so pointers to the former
// players must not be kept across it. Text that isn't a list leaves the slots as they are.
void NetworkLobbyManager::ApplySlots(const std::string& text) {
    json list = engine::json::Parse(text);
    if (list.is_discarded() || !list.is_array()) return;
    ClearSlots();
    uint32_t self = matchMaker ? matchMaker->localPeer() : 0;
    bool inList = false;
    PeerListMessage peers;
    for (auto& e : list) {
        if (!e.is_object()) continue;
        uint32_t peer = Field<uint32_t>(e, "peer", 0);
        NetworkLobbyPlayer* p = AddSlotPlayer(peer, false, peer == self, nullptr);
        if (!p) break;
        p->readyToBegin = Field<bool>(e, "ready", false);
        inList = inList || peer == self;
        peers.peers.push_back(PeerInfo{0, peer, m_clientConnection && peer == m_clientConnection->peer, peer == self});
    }
    if (auto* mig = gameObject().GetComponent<NetworkMigrationManager>()) mig->OnPeersUpdated(peers);
    // Entering is reported once per stay, with the first list that holds the local peer; stopping
    // resets the flag.
    if (inList && !m_enteredLobby) {
        m_enteredLobby = true;
        OnLobbyClientEnter();
    }
}

void NetworkLobbyManager::SetPlayerReady(NetworkLobbyPlayer* player, bool ready) {
    if (!m_isHost || !engine::IsAlive(player)) return;
    player->readyToBegin = ready;
    // The list goes out first, so members see the last player ready before a scene change that
    // CheckReady may start.
    BroadcastSlots();
    CheckReady();
}

// One player who isn't ready ends the check. Empty slots don't matter: two ready players in four
// slots are enough, but an empty lobby isn't ready.
void NetworkLobbyManager::CheckReady() {
    int count = 0;
    for (auto& s : lobbySlots) {
        auto* p = s.get();
        if (!p) continue;
        if (!p->readyToBegin) return;
        ++count;
    }
    if (count > 0) OnLobbyServerPlayersReady();
}

// Starts the server side, then the host's own client and its player. Does nothing while a host or
// client is already running.
void NetworkLobbyManager::StartHost(const MatchInfo& info) {
    if (m_isHost || m_clientConnection) return;
    matchInfo = info;
    // Set before the hooks, because the server methods they may call do nothing unless this is the
    // host.
    m_isHost = true;
    OnStartServer();
    OnLobbyStartServer();
    OnStartHost();
    OnLobbyStartHost();
    // nodeId is the host's own peer, so messages on this connection are delivered locally without
    // the relay.
    m_clientConnection = MakeConnection(info.nodeId, true);
    OnStartClient();
    OnLobbyStartClient();
    OnClientConnect(m_clientConnection);
    OnLobbyClientConnect(m_clientConnection);
    engine::GameObject* made = OnLobbyServerCreateLobbyPlayer(m_clientConnection, 0);
    AddSlotPlayer(info.nodeId, true, true, made);
    m_enteredLobby = true;
    OnLobbyClientEnter();
}

void NetworkLobbyManager::StopHost() {
    if (!m_isHost) return;
    // Flag, connections and slots are cleared before the stop hooks run, so a hook that calls
    // StopHost or StopClient again returns at once.
    m_isHost = false;
    if (auto* mig = gameObject().GetComponent<NetworkMigrationManager>()) mig->OnServerHostShutdown();
    // This ends the match at the relay, which tells the members that their host left.
    if (matchMaker) matchMaker->LeaveMatch();
    for (auto& c : m_serverConnections) c->m_connected = false;
    m_serverConnections.clear();
    if (m_clientConnection) m_clientConnection->m_connected = false;
    m_clientConnection.reset();
    ClearSlots();
    matchInfo.reset();
    m_enteredLobby = false;
    OnLobbyClientExit();
    OnLobbyStopHost();
    OnStopHost();
    OnStopServer();
    OnStopClient();
    OnLobbyStopClient();
}

// Connects to the host of a joined match. The lobby isn't entered yet: that waits for the host's
// first slot list.
void NetworkLobbyManager::StartClient(const MatchInfo& info) {
    if (m_isHost || m_clientConnection) return;
    matchInfo = info;
    m_clientConnection = MakeConnection(info.hostPeer, true);
    engine::Ref<NetworkLobbyManager> self(this);
    m_clientConnection->RegisterHandler(MsgLobbySlots, [self](NetworkMessage& msg) {
        if (auto* m = self.get()) m->ApplySlots(msg.payload);
    });
    m_clientConnection->RegisterHandler(MsgLobbySceneChange, [self](NetworkMessage& msg) {
        auto* m = self.get();
        if (!m || !engine::SceneManager::IsRegistered(msg.payload)) return; // unknown scenes are refused
        // Set before the load, because OnSceneLoaded compares names and would ignore a scene that
        // finished loading during the call.
        m->m_pendingNetScene = msg.payload;
        engine::SceneManager::LoadScene(msg.payload);
    });
    OnStartClient();
    OnLobbyStartClient();
    OnClientConnect(m_clientConnection);
    OnLobbyClientConnect(m_clientConnection);
}

void NetworkLobbyManager::StopClient() {
    if (m_isHost) {
        StopHost();
        return;
    }
    if (!m_clientConnection) return;
    // Taken out of the member before the hooks: the default disconnect handling calls StopClient,
    // and a nested call finds no connection and ends.
    auto conn = std::move(m_clientConnection);
    m_clientConnection.reset();
    conn->m_connected = false;
    if (matchMaker) matchMaker->LeaveMatch();
    ClearSlots();
    matchInfo.reset();
    m_enteredLobby = false;
    OnLobbyClientExit();
    OnStopClient();
    OnLobbyStopClient();
}

// Tells the members first, then loads the scene here. The per-player work follows in
// OnSceneLoaded, when the load is done.
void NetworkLobbyManager::ServerChangeScene(const std::string& sceneName) {
    if (!m_isHost || sceneName.empty()) return;
    for (auto& c : m_serverConnections) c->Send(MsgLobbySceneChange, sceneName);
    m_pendingNetScene = sceneName;
    engine::SceneManager::LoadScene(sceneName);
}

void NetworkLobbyManager::OnSceneLoaded(const std::string& name) {
    // Scenes loaded for other reasons don't match the awaited name and are ignored.
    if (m_pendingNetScene.empty() || m_pendingNetScene != name) return;
    // Cleared before the hooks, so one that starts another scene change keeps its new name.
    m_pendingNetScene.clear();
    if (m_isHost) {
        OnLobbyServerSceneChanged(name);
        for (auto& s : lobbySlots) {
            auto* p = s.get();
            if (!p) continue;
            // The host's own player has no entry in m_serverConnections, so it keeps the host's
            // client connection; for others the loop finds the one with the same peer.
            std::shared_ptr<NetworkConnection> conn = m_clientConnection;
            for (auto& c : m_serverConnections)
                if (c->peer == p->peer) conn = c;
            engine::GameObject* game = OnLobbyServerCreateGamePlayer(conn, 0);
            OnLobbyServerSceneLoadedForPlayer(&p->gameObject(), game);
        }
    }
    if (m_clientConnection) {
        OnClientSceneChanged(m_clientConnection);
        OnLobbyClientSceneChanged(m_clientConnection);
    }
}

// Runs from Disconnect, with the connection already marked closed. A host closing its own client
// stops the whole host, a client leaves the match, and on the host a member's connection is
// removed along with its player.
void NetworkLobbyManager::ConnectionDisconnected(NetworkConnection& conn) {
    std::shared_ptr<NetworkConnection> sp = conn.shared_from_this();
    if (sp == m_clientConnection) {
        if (m_isHost) {
            StopHost();
            return;
        }
        if (matchMaker) matchMaker->LeaveMatch();
        OnClientDisconnect(sp);
        OnLobbyClientDisconnect(sp);
        return;
    }
    auto it = std::find(m_serverConnections.begin(), m_serverConnections.end(), sp);
    if (it == m_serverConnections.end()) return;
    m_serverConnections.erase(it);
    OnLobbyServerDisconnect(sp);
}

// Turns relay notices into connections coming and going, and passes game messages to the handlers
// of the connection they came from.
void NetworkLobbyManager::OnRelayFrame(const RelayFrame& f) {
    uint32_t self = matchMaker ? matchMaker->localPeer() : 0;
    if (f.type == RelayMsg::PeerJoined) {
        if (!m_isHost) return;
        auto conn = MakeConnection(f.peer, false);
        engine::Ref<NetworkLobbyManager> ref(this);
        conn->RegisterHandler(MsgLobbyReady, [ref](NetworkMessage& msg) {
            auto* m = ref.get();
            if (!m || !msg.conn) return;
            // The player is found by the connection's peer and not by anything in the message, so
            // a member sets just its own readiness. Text other than "1" means not ready.
            for (auto& s : m->lobbySlots)
                if (auto* p = s.get(); p && p->peer == msg.conn->peer) m->SetPlayerReady(p, msg.payload == "1");
        });
        // Added before the hook, whose default adds the player and broadcasts the slots; that way
        // the newcomer gets the list too.
        m_serverConnections.push_back(conn);
        OnLobbyServerConnect(conn);
        return;
    }
    if (f.type == RelayMsg::PeerLeft) {
        if (m_isHost) {
            for (auto& c : m_serverConnections) {
                if (c->peer != f.peer) continue;
                // Copied because the erase destroys the element c refers to; for the same reason
                // the loop must end after it.
                auto conn = c;
                conn->m_connected = false;
                std::erase(m_serverConnections, conn);
                OnLobbyServerDisconnect(conn);
                break;
            }
        } else if (m_clientConnection && f.peer == m_clientConnection->peer) {
            // A copy, as the default handling below resets m_clientConnection through StopClient.
            auto conn = m_clientConnection;
            conn->m_connected = false;
            SceneChangeOption option = SceneChangeOption::StayInOnlineScene;
            if (auto* mig = gameObject().GetComponent<NetworkMigrationManager>())
                mig->OnClientDisconnectedFromHost(conn, option);
            OnClientDisconnect(conn);
            OnLobbyClientDisconnect(conn);
        }
        return;
    }
    // A game message: the host hears its members, a member hears only its host.
    std::shared_ptr<NetworkConnection> conn;
    if (m_isHost) {
        for (auto& c : m_serverConnections)
            if (c->peer == f.peer) conn = c;
    } else if (m_clientConnection && f.peer == m_clientConnection->peer && f.peer != self) {
        conn = m_clientConnection;
    }
    if (!conn || !conn->isConnected()) return;
    NetworkMessage msg{f.type, conn, f.payload};
    conn->InvokeHandler(msg);
}

// ----- default handling of the notices

void NetworkLobbyManager::OnLobbyServerConnect(std::shared_ptr<NetworkConnection> conn) {
    if (!conn) return;
    OnServerAddPlayer(conn, 0);
}

void NetworkLobbyManager::OnServerAddPlayer(std::shared_ptr<NetworkConnection> conn, int16_t playerControllerId) {
    if (!m_isHost || !conn) return;
    // A null result is normal: AddSlotPlayer then creates a plain lobby player.
    engine::GameObject* made = OnLobbyServerCreateLobbyPlayer(conn, playerControllerId);
    if (!AddSlotPlayer(conn->peer, true, false, made)) return; // the lobby is full
    BroadcastSlots();
}

void NetworkLobbyManager::OnServerAddPlayer(std::shared_ptr<NetworkConnection> conn, int16_t playerControllerId,
                                            const std::string&) {
    OnServerAddPlayer(std::move(conn), playerControllerId);
}

// Removes the players of the lost connection. The loop stays valid because a removal empties slots
// without changing their number.
void NetworkLobbyManager::OnLobbyServerDisconnect(std::shared_ptr<NetworkConnection> conn) {
    if (!conn) return;
    for (auto& s : lobbySlots)
        if (auto* p = s.get(); p && p->peer == conn->peer) OnServerRemovePlayer(conn, p);
}

void NetworkLobbyManager::OnServerRemovePlayer(std::shared_ptr<NetworkConnection> conn, NetworkLobbyPlayer* player) {
    if (!engine::IsAlive(player)) return;
    // Called while the player is still in its slot, so an override can read it. The slot is
    // emptied before the broadcast, which therefore no longer lists the player.
    OnLobbyServerPlayerRemoved(conn, 0);
    for (auto& s : lobbySlots)
        if (s.get() == player) s = nullptr;
    engine::Destroy(&player->gameObject());
    BroadcastSlots();
}

engine::GameObject* NetworkLobbyManager::OnLobbyServerCreateLobbyPlayer(std::shared_ptr<NetworkConnection>, int16_t) {
    return nullptr;
}
engine::GameObject* NetworkLobbyManager::OnLobbyServerCreateGamePlayer(std::shared_ptr<NetworkConnection>, int16_t) {
    return nullptr;
}
bool NetworkLobbyManager::OnLobbyServerSceneLoadedForPlayer(engine::GameObject*, engine::GameObject*) { return true; }

// With an empty playScene nothing happens, since ServerChangeScene refuses an empty name.
void NetworkLobbyManager::OnLobbyServerPlayersReady() { ServerChangeScene(playScene); }

// An override that doesn't call this keeps the slots and the closed connection, and StartClient
// then does nothing until StopClient is called.
void NetworkLobbyManager::OnLobbyClientDisconnect(std::shared_ptr<NetworkConnection>) { StopClient(); }

// Has the form of the CreateMatch callback, as OnMatchJoined has that of JoinMatch. A refusal
// changes nothing, so another attempt can follow.
void NetworkLobbyManager::OnMatchCreate(bool success, const std::string&, const MatchInfo& info) {
    if (success) StartHost(info);
}

void NetworkLobbyManager::OnMatchJoined(bool success, const std::string&, const MatchInfo& info) {
    if (success) StartClient(info);
}

} // namespace platform
