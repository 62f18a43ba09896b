// The lobby relay's wire: the frame reader, the relay core and the match maker's answers, with
// paging at the ends of the int range and bounded seeded fuzzing of every frame from outside.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/LobbyRelay.h"

using platform::FrameDecoder;
using platform::RelayCore;
using platform::RelayFrame;
namespace RelayMsg = platform::RelayMsg;
using json = nlohmann::json;

namespace {

// A relay core whose answers are kept per peer.
struct Core {
    std::vector<std::pair<uint32_t, RelayFrame>> sent;
    // The callback holds this Core's address, so a Core must stay where it was built: a copy would
    // still record into the first one's list.
    RelayCore core{[this](uint32_t to, const RelayFrame& f) { sent.emplace_back(to, f); }};

    // The frames sent on greeting stay in the list until the next Ask clears it.
    uint32_t Peer() {
        uint32_t p = core.AddPeer();
        core.Greet(p);
        return p;
    }
    // Sends one request and picks its answer out of what the core sent before Receive returned. An
    // answer has the request's type plus 100 and goes back to the asker; frames to other peers are
    // passed over. Without an answer the result is a null json, so callers check for an object or
    // use value() with care, as value() throws on null.
    json Ask(uint32_t from, uint16_t type, const json& body) {
        sent.clear();
        core.Receive(from, RelayFrame{type, 0, body.dump()});
        for (auto& [to, f] : sent)
            if (to == from && f.type == type + 100) return json::parse(f.payload);
        return json();
    }
};

// A link that the test fills and reads by hand.
class ManualLink final : public platform::IRelayLink {
public:
    std::vector<RelayFrame> inbox, sent;
    bool up = true;
    // Once the link is down the frame is refused and not recorded.
    bool Send(const RelayFrame& frame) override {
        if (!up) return false;
        sent.push_back(frame);
        return true;
    }
    // Hands over the whole inbox in order. The clear matters, since the moved-from frames would
    // otherwise be delivered again, emptied, on the next poll.
    void Poll(std::vector<RelayFrame>& out) override {
        for (auto& f : inbox) out.push_back(std::move(f));
        inbox.clear();
    }
    bool connected() const override { return up; }
    void Close() override { up = false; }
};

// The length runs from 0 to maxLen inclusive, and zero bytes are as likely as others. The
// distribution draws ints because the standard does not allow it to be used with char types.
std::string RandomBytes(std::mt19937& rng, size_t maxLen) {
    std::uniform_int_distribution<size_t> len(0, maxLen);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string s(len(rng), '\0');
    for (char& c : s) c = static_cast<char>(byte(rng));
    return s;
}

// Flips, inserts, removes or cuts a few bytes of the text.
std::string Mutate(std::string s, std::mt19937& rng) {
    std::uniform_int_distribution<int> what(0, 4), count(1, 4), byte(0, 255);
    // A braced list of characters has no terminator added, so sizeof is the number of entries and
    // sizeof - 1 is the last index. The '\0' in it is a deliberate entry.
    const char interesting[] = {'{', '}', '[', ']', '"', ':', ',', '\\', '-', '0', '9', 'e', '\0', '\xff'};
    for (int n = count(rng); n > 0; --n) {
        // Drawn anew for each edit, because the edit before may have changed the length. The empty
        // case is split off since size() - 1 would wrap round to the largest size_t.
        const size_t at = s.empty() ? 0 : std::uniform_int_distribution<size_t>(0, s.size() - 1)(rng);
        switch (what(rng)) {
        case 0:
            if (!s.empty()) s[at] = static_cast<char>(byte(rng));
            break;
        case 1:
            // Insertion also works on an empty text, where at is 0, so a text that was cut to
            // nothing can grow again.
            s.insert(s.begin() + static_cast<std::ptrdiff_t>(std::min(at, s.size())),
                     interesting[std::uniform_int_distribution<size_t>(0, sizeof interesting - 1)(rng)]);
            break;
        case 2:
            if (!s.empty()) s.erase(at, 1);
            break;
        // Keeps the first at bytes. As at is below the size of a non-empty text, this drops at
        // least one byte.
        case 3: s.resize(std::min(s.size(), at)); break;
        default:
            // Repeats up to eight bytes in place. With 10 bytes and at 7, the last three are
            // doubled and the text grows to 13.
            if (!s.empty()) s.insert(at, s.substr(at, std::min<size_t>(8, s.size() - at)));
            break;
        }
    }
    return s;
}

// A field value of a random kind, with the ends of the number ranges among them.
json WildValue(std::mt19937& rng) {
    // The integers sit on both sides of the limits: 2147483648 is INT_MAX + 1, -2147483649 is
    // INT_MIN - 1 and 4294967296 is UINT32_MAX + 1. The rest are fractions, huge floats and the
    // other JSON kinds, so that each field also meets types it does not expect.
    static const json values[] = {0,
                                  -1,
                                  1,
                                  INT_MAX,
                                  INT_MIN,
                                  2147483648LL,
                                  -2147483649LL,
                                  UINT32_MAX,
                                  4294967296LL,
                                  INT64_MAX,
                                  INT64_MIN,
                                  UINT64_MAX,
                                  1e300,
                                  -1e300,
                                  0.5,
                                  true,
                                  false,
                                  nullptr,
                                  "",
                                  "x",
                                  "{0}",
                                  json::array(),
                                  json::array({1, 2}),
                                  json::object(),
                                  json::object({{"a", 1}})};
    return values[std::uniform_int_distribution<size_t>(0, std::size(values) - 1)(rng)];
}

// Each key is present about half the time, so a body may lack a field, hold it with a wrong type,
// or be an empty object.
json RelayRequestBody(std::mt19937& rng) {
    static const char* keys[] = {"req",  "name",     "size",   "advertise",        "password",  "domain",
                                 "page", "pageSize", "filter", "filterOutPrivate", "networkId", "elo"};
    json j = json::object();
    for (const char* k : keys)
        if (rng() % 2) j[k] = WildValue(rng);
    return j;
}

} // namespace

TEST(LobbyRelayPaging, PagesAtTheEndsOfTheIntRange) {
    Core c;
    for (const char* name : {"a", "b", "c"}) {
        // Each match is made by a fresh peer, so the three creations do not depend on how the core
        // treats a second match from the same peer.
        json answer = c.Ask(c.Peer(), RelayMsg::CreateMatch, {{"req", 1}, {"name", name}, {"size", 4}});
        ASSERT_TRUE(answer.value("success", false)) << name;
    }
    const uint32_t lister = c.Peer();
    struct Case {
        json page, pageSize;
        size_t count;
    };
    // There are three matches, so page 1 of size 2 starts at the third and gives 1, and page 2
    // starts past the end and gives 0. A negative page lists as page 0 does. The large pages aim
    // at the product: 1073741824 * 2 is one above INT_MAX, and 21474837 * 100 is 2147483700, also
    // above it, so a start computed in 32 bits would wrap. Page numbers that cannot be used count
    // as 0, and so does a page size of 1e300, which gives an empty list.
    const Case cases[] = {
        {0, 100, 3},
        {1, 2, 1},
        {2, 2, 0},
        {-5, 2, 2},
        {INT_MAX, 100, 0},
        {INT_MAX, 1, 0},
        {INT_MAX, INT_MAX, 0},
        {1073741824, 2, 0},
        {21474837, 100, 0},
        {INT_MIN, 100, 3},
        {0, INT_MIN, 0},
        {0, 0, 0},
        // Numbers that are not ints: a fraction in range is cut, anything else is no number.
        {1.9, 2, 1},
        {1e300, 2, 2},
        {-1e300, 2, 2},
        {0, 1e300, 0},
        {"1", 2, 2},
        {nullptr, 2, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "page " << k.page << " size " << k.pageSize);
        json answer = c.Ask(lister, RelayMsg::ListMatches, {{"req", 2}, {"page", k.page}, {"pageSize", k.pageSize}});
        ASSERT_TRUE(answer.is_object());
        EXPECT_TRUE(answer.value("success", false));
        // On a missing key, operator[] would add a null here, which then fails this check rather
        // than the size check below.
        ASSERT_TRUE(answer["matches"].is_array());
        EXPECT_EQ(answer["matches"].size(), k.count);
    }
}

TEST(LobbyRelayFuzz, FrameReaderGivesFramesOrAClearFailure) {
    std::mt19937 rng(20261218);
    for (int round = 0; round < 3000; ++round) {
        // A stream of good frames, then (mostly) mutated or replaced by noise.
        std::vector<RelayFrame> original;
        std::string stream;
        // Counts down to 0 inclusive, so a stream starts out with one to four frames.
        for (int n = static_cast<int>(rng() % 4); n >= 0; --n) {
            RelayFrame f{static_cast<uint16_t>(rng()), static_cast<uint32_t>(rng()), RandomBytes(rng, 64)};
            stream += platform::EncodeFrame(f);
            original.push_back(std::move(f));
        }
        // Kind 0 leaves the stream untouched and is the one case whose exact result is known; the
        // others are held to the general rules only.
        const int kind = static_cast<int>(rng() % 4);
        if (kind == 1) stream = Mutate(stream, rng);
        if (kind == 2) stream = RandomBytes(rng, 256);
        if (kind == 3) stream.insert(0, RandomBytes(rng, 4)); // a length out of thin air

        FrameDecoder decoder;
        std::vector<RelayFrame> out;
        bool ok = true;
        size_t fed = 0;
        while (fed < stream.size()) {
            // Pieces of 1 to 40 bytes split frames at arbitrary places, so the reader has to keep
            // a partial frame between calls.
            const size_t chunk = std::min<size_t>(stream.size() - fed, 1 + rng() % 40);
            const bool result = decoder.Feed(stream.data() + fed, chunk, out);
            // Tested before ok takes in the new result, so this looks at the calls after the first
            // failure: once a feed has failed, later ones must fail too.
            if (!ok) {
                ASSERT_FALSE(result) << "a failed reader decodes nothing more";
            }
            ok = ok && result;
            fed += chunk;
        }
        EXPECT_EQ(decoder.failed(), !ok);
        size_t payload = 0;
        for (const RelayFrame& f : out) {
            // Checked even for streams that failed later, because out keeps the frames decoded
            // before the failure.
            ASSERT_LE(f.payload.size(), FrameDecoder::kMaxFrame - 6);
            payload += f.payload.size();
        }
        ASSERT_LE(payload, stream.size()); // nothing is made up
        // An undamaged stream must come back frame by frame, in order and with type, peer and
        // payload unchanged, however it was cut into pieces.
        if (kind == 0) {
            ASSERT_TRUE(ok);
            ASSERT_EQ(out.size(), original.size());
            for (size_t i = 0; i < out.size(); ++i) {
                EXPECT_EQ(out[i].type, original[i].type);
                EXPECT_EQ(out[i].peer, original[i].peer);
                EXPECT_EQ(out[i].payload, original[i].payload);
            }
        }
    }
}

TEST(LobbyRelayFuzz, RelayCoreAnswersEveryRequestWithAnObject) {
    std::mt19937 rng(7);
    // Beside the requests there are types a client has no reason to send and plain numbers up to
    // the end of uint16_t, so the dispatch meets unexpected values as well.
    const uint16_t types[] = {RelayMsg::CreateMatch,
                              RelayMsg::ListMatches,
                              RelayMsg::JoinMatch,
                              RelayMsg::DestroyMatch,
                              RelayMsg::LeaveMatch,
                              RelayMsg::Welcome,
                              RelayMsg::PeerJoined,
                              5,
                              999,
                              65535};
    for (int world = 0; world < 20; ++world) {
        Core c;
        std::vector<uint32_t> peers;
        for (int i = 0; i < 6; ++i) peers.push_back(c.Peer());
        for (int step = 0; step < 200; ++step) {
            // About one frame in ten claims a random sender, which is hardly ever one of the six
            // peers.
            const uint32_t from = rng() % 10 == 0 ? static_cast<uint32_t>(rng()) : peers[rng() % peers.size()];
            const uint16_t type = types[rng() % std::size(types)];
            std::string payload;
            switch (rng() % 4) {
            case 0: payload = RelayRequestBody(rng).dump(); break;
            case 1: payload = Mutate(RelayRequestBody(rng).dump(), rng); break;
            case 2: payload = RandomBytes(rng, 48); break;
            // A run of 1 to 200 opening brackets or braces, picked by indexing the two-character
            // literal: unfinished JSON, with nesting as deep as the run is long for brackets.
            default: payload = std::string(1 + rng() % 200, "[{"[rng() % 2]); break;
            }
            c.sent.clear();
            c.core.Receive(from, RelayFrame{type, static_cast<uint32_t>(rng() % 8), payload});
            for (auto& [to, f] : c.sent) {
                ASSERT_NE(std::find(peers.begin(), peers.end(), to), peers.end()) << "only known peers hear";
                // Just the answer types carry the success and info fields; other frames, such as
                // notices to peers, are not parsed here.
                if (f.type >= RelayMsg::CreateAnswer && f.type <= RelayMsg::DestroyAnswer) {
                    // With exceptions turned off, bad JSON gives a discarded value, which is not
                    // an object and so fails the next line with the payload shown.
                    json answer = json::parse(f.payload, nullptr, false);
                    ASSERT_TRUE(answer.is_object()) << f.payload;
                    ASSERT_TRUE(answer["success"].is_boolean());
                    ASSERT_TRUE(answer["info"].is_string());
                }
            }
            // However many create requests came in, the matches may not outnumber the peers.
            ASSERT_LE(c.core.matchCount(), peers.size());
        }
        // Matches must go with their peers: after the last peer leaves, a match still counted
        // would be a leak.
        for (uint32_t p : peers) c.core.RemovePeer(p);
        EXPECT_EQ(c.core.matchCount(), 0u);
    }
}

TEST(LobbyRelayFuzz, MatchMakerAnswersEachRequestOnce) {
    std::mt19937 rng(11);
    const uint16_t types[] = {RelayMsg::CreateAnswer,
                              RelayMsg::ListAnswer,
                              RelayMsg::JoinAnswer,
                              RelayMsg::DestroyAnswer,
                              RelayMsg::Welcome,
                              RelayMsg::PeerJoined,
                              RelayMsg::PeerLeft,
                              1,
                              1500};
    for (int round = 0; round < 200; ++round) {
        auto owned = std::make_unique<ManualLink>();
        // The maker takes over the ownership, so this plain pointer is good for as long as the
        // maker lives; the test uses it to fill the inbox and drop the link.
        ManualLink* link = owned.get();
        platform::MatchMaker maker(std::move(owned));
        std::map<uint32_t, int> calls; // by request id
        maker.onPeerFrame = [](const RelayFrame&) {};
        std::vector<std::shared_ptr<platform::RelayRequest>> requests;
        // Starts one request of each kind, and all four are pending together. The callbacks count
        // under the loop index, 0 to 3, which they capture by value because i is gone when they
        // run; calls is captured by reference and outlives them.
        for (int i = 0; i < 4; ++i) {
            std::shared_ptr<platform::RelayRequest> r;
            switch (i) {
            case 0:
                r = maker.CreateMatch("m", 4, true, "", "", "", 0, 0,
                                      [&, i](bool, const std::string&, platform::MatchInfo) { ++calls[i]; });
                break;
            case 1:
                r = maker.ListMatches(
                    0, 10, "", false, 0, 0,
                    [&, i](bool, const std::string&, std::vector<platform::MatchInfoSnapshot>) { ++calls[i]; });
                break;
            case 2:
                r = maker.JoinMatch(1, "", "", "", 0, 0,
                                    [&, i](bool, const std::string&, platform::MatchInfo) { ++calls[i]; });
                break;
            default: r = maker.DestroyMatch(1, 0, [&, i](bool, const std::string&) { ++calls[i]; }); break;
            }
            ASSERT_TRUE(r);
            requests.push_back(r);
        }
        for (int n = 0; n < 12; ++n) {
            json body = json::object();
            // One body in four has no req. Otherwise half carry the id of a real request, so the
            // same request may be answered repeatedly or by an answer of another kind, and half
            // carry a wild value.
            if (rng() % 4) body["req"] = rng() % 2 ? json(requests[rng() % 4]->id()) : WildValue(rng);
            if (rng() % 2) body["success"] = WildValue(rng);
            if (rng() % 2) body["info"] = WildValue(rng);
            if (rng() % 2) body["networkId"] = WildValue(rng);
            if (rng() % 2) {
                json list = json::array();
                // Zero to three entries, each either a bare wild value or an object with wild
                // fields, so the list parser meets entries that are not objects.
                for (int k = static_cast<int>(rng() % 4); k > 0; --k)
                    list.push_back(rng() % 2 ? WildValue(rng)
                                             : json{{"networkId", WildValue(rng)},
                                                    {"name", WildValue(rng)},
                                                    {"maxSize", WildValue(rng)},
                                                    {"isPrivate", WildValue(rng)}});
                body["matches"] = list;
            }
            std::string payload = body.dump();
            // The damage is done to the finished text, so the maker also receives payloads that
            // are no longer JSON.
            if (rng() % 4 == 0) payload = Mutate(payload, rng);
            link->inbox.push_back(RelayFrame{types[rng() % std::size(types)], static_cast<uint32_t>(rng()), payload});
            // Runs after each frame, so a request may finish early and later frames then arrive
            // for an id that is already done.
            maker.Update();
        }
        link->up = false; // the rest fail with the lost link
        maker.Update();
        EXPECT_EQ(maker.pendingCount(), 0u);
        for (int i = 0; i < 4; ++i) {
            // Exactly one call, whether an answer or the lost link ended the request. A callback
            // that did not run reads as 0, since the map creates the missing entry.
            EXPECT_EQ(calls[i], 1) << "request " << i;
            EXPECT_TRUE(requests[static_cast<size_t>(i)]->isDone());
        }
    }
}
