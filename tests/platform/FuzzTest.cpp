// Bounded seeded fuzzing of the platform's readers of outside data: Base64 and cipher texts, the
// binary object reader, the key-value store file (and a copy of it kept apart), the games
// service's profile, the settings file, the remote-configuration reply, bundle manifests and bundle
// archives. Each input gives a value or a clean failure.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "platform/Bundle.h"
#include "platform/Crypto.h"
#include "platform/GamesService.h"
#include "platform/Nrbf.h"
#include "platform/RemoteConfig.h"
#include "platform/Settings.h"
#include "tests/FrameWait.h"
#include "tests/FuzzInput.h"

namespace fs = std::filesystem;
namespace crypto = platform::crypto;

namespace {

// Base64 letters and digits with + / and the padding sign, then four characters the decoder must
// refuse: a line break, a space, and the - and _ of the URL alphabet.
constexpr std::string_view kBase64Alphabet = "ABCXYZabcxyz0189+/=\n -_";

// A temporary folder, removed with the fixture.
class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the X's in place with the name it made, so the template has to be a
        // writable array and not a pointer to a literal.
        char t[] = "/tmp/pelmora-fuzz-XXXXXX";
        m_path = ::mkdtemp(t);
    }
    ~TempDir() {
        // With an error code remove_all reports a failure instead of throwing; an exception
        // leaving a destructor would end the whole test run.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const std::string& path() const { return m_path; }
    // A new file each time: overwriting one in place makes some file systems flush it to disk.
    void Write(const std::string& name, const std::string& text) const {
        std::error_code ec;
        fs::remove(m_path + "/" + name, ec);
        // Opening a stream makes no folders, so a name such as cloud/profile.json needs its folder
        // made beforehand. Binary mode keeps the bytes as given.
        std::ofstream(m_path + "/" + name, std::ios::binary) << text;
    }

private:
    std::string m_path;
};

// A file that is missing or can't be opened reads as an empty string, because the iterator of a
// failed stream equals the end iterator at once.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CryptoFuzz, Base64DecodesOnlyTextsItWouldWrite) {
    std::mt19937 rng(101);
    std::vector<std::string> samples;
    for (size_t n = 0; n < 40; ++n) samples.push_back(crypto::Base64Encode(fuzz::RandomText(rng, n)));
    for (const std::string& text : fuzz::Inputs(102, samples, 5000, kBase64Alphabet)) {
        const auto bytes = crypto::Base64Decode(text);
        // The decoder is strict: whatever it accepts is exactly the encoder's text of the bytes.
        if (bytes) {
            // Encoding the bytes again catches a decoder that is too lenient: if "Zh==" were taken
            // as the byte of "f", it would come back as "Zg==" and differ.
            EXPECT_EQ(crypto::Base64Encode(*bytes), text);
        }
    }
}

TEST(CryptoFuzz, DecipheringGivesBytesOrACryptoError) {
    std::mt19937 rng(103);
    const platform::Bytes key = crypto::BytesOf("0123456789abcdef");
    const platform::Bytes iv = crypto::BytesOf("fedcba9876543210");
    std::vector<std::string> samples;
    // A text of n bytes enciphers to 16 * (n / 16 + 1) bytes, so lengths from 0 to 39 give cipher
    // texts of one to three blocks: 0 gives 16, 18 gives 32 and 39 gives 48.
    for (size_t n = 0; n < 40; n += 3) {
        const platform::Bytes c = crypto::AesCbcEncrypt(key, iv, crypto::BytesOf(fuzz::RandomText(rng, n)));
        samples.emplace_back(c.begin(), c.end());
    }
    int deciphered = 0;
    for (const std::string& text : fuzz::Inputs(104, samples, 4000)) {
        // Only CryptoError counts as a clean failure. An exception of another type leaves the loop
        // and fails the test.
        try {
            const platform::Bytes plain = crypto::AesCbcDecrypt(key, iv, crypto::BytesOf(text));
            // PKCS#7 padding takes at least one byte, so a deciphered text is strictly shorter
            // than its cipher text: 16 bytes in give at most 15 out.
            EXPECT_LT(plain.size(), text.size());
            ++deciphered;
        } catch (const platform::CryptoError&) {}
    }
    EXPECT_GT(deciphered, 0); // the unchanged samples at least
}

TEST(NrbfFuzz, EveryStoredShapeReadsOrFailsWithAnError) {
    using namespace platform::nrbf;
    // One formatter serves every input, so a read that failed halfway must not spoil the reads
    // after it.
    BinaryFormatter f;
    const std::vector<std::string> samples = {
        f.Serialize(std::vector<int32_t>{1, -2, 3}),
        f.Serialize(std::vector<bool>{true, false}),
        f.Serialize(std::vector<std::string>{"a", "", "쿠폰", "a"}),
        f.Serialize(std::map<std::string, int32_t>{{"k", 1}, {"l", 2}}),
        f.SerializeNull(),
    };
    int read = 0;
    for (const std::string& bytes : fuzz::Inputs(105, samples, 4000)) {
        try {
            Read(bytes);
            // Counted before the typed read, since well-formed bytes of another shape, such as the
            // map sample, may still throw Error when asked for as a list of integers.
            ++read;
            f.Deserialize<std::vector<int32_t>>(bytes);
        } catch (const Error&) {}
        // The unary plus turns each lambda into a plain function pointer. Lambdas each have a type
        // of their own, and a braced list in a range-for needs elements of one type. These reads
        // are tried even on bytes that Read refused, each in its own try so that one failure
        // doesn't skip the others.
        for (auto attempt :
             {+[](const BinaryFormatter&b, std::string_view s) { b.Deserialize<std::vector<bool>>(s); },
              +[](const BinaryFormatter&b, std::string_view s) { b.Deserialize<std::vector<std::string>>(s); },
              +[](const BinaryFormatter&b, std::string_view s) { b.Deserialize<std::map<std::string, int32_t>>(s); }}) {
            try {
                attempt(f, bytes);
            } catch (const Error&) {}
        }
    }
    EXPECT_GT(read, 0);
}

// The games service's profile: whatever it holds, a sign-in ends signed in on a player.
TEST(GamesServiceFuzz, AnyProfileSignsIn) {
    TempDir dir;
    engine::Engine::Reset();
    // Whatever the engine reports about the damaged inputs is dropped here; the null sink and the
    // Reset at the end keep this sink from reaching later tests.
    engine::Engine::SetErrorSink([](const std::string&) {});
    const std::string cloud = dir.path() + "/cloud";
    const std::vector<std::string> samples = {R"({"playerId": "0123456789abcdef", "playerName": "Player"})"};
    for (const std::string& text : fuzz::Inputs(107, samples, 200, fuzz::kJsonAlphabet)) {
        // The folder is made anew each round, so nothing an earlier sign-in stored there can stand
        // in for the profile under test.
        fs::remove_all(cloud);
        fs::create_directories(cloud);
        dir.Write("cloud/profile.json", text);
        platform::GamesService gs(platform::GamesService::Options{cloud});
        gs.SignIn(false, {});
        gs.Flush();
        EXPECT_TRUE(gs.isSignedIn());
        // Some player id is enough: a damaged profile can't be expected to give back the id of the
        // sample.
        EXPECT_FALSE(gs.playerId().empty());
    }
    engine::Engine::SetErrorSink(nullptr);
    engine::Engine::Reset();
}

// The store file: whatever it holds, the store opens, reads and writes, and a file it could not
// read whole is set aside untouched.
TEST(PlayerPrefsFuzz, AnyStoreFileOpens) {
    TempDir dir;
    const std::string file = dir.path() + "/prefs.json";
    engine::Engine::Reset();
    engine::Engine::SetErrorSink([](const std::string&) {});
    engine::PlayerPrefs::Reset();
    engine::PlayerPrefs::SetPath(file);
    // The sample is a file the store itself saved, with an integer, a float and a text holding
    // Korean and escaped quotes, so the altered inputs start from the real format.
    engine::PlayerPrefs::SetInt("level", 7);
    engine::PlayerPrefs::SetFloat("volume", 0.5f);
    engine::PlayerPrefs::SetString("name", "플레이어 \"one\"");
    ASSERT_TRUE(engine::PlayerPrefs::Save());
    const std::vector<std::string> samples = {ReadFile(file)};
    engine::PlayerPrefs::Reset();

    int round = 0;
    for (const std::string& text : fuzz::Inputs(106, samples, 2000, fuzz::kJsonAlphabet)) {
        dir.Write("prefs.json", text);
        engine::PlayerPrefs::SetPath(file);
        // The values are ignored because the input may hold anything under these names; what
        // counts is that each read returns, also when the stored type is another one.
        engine::PlayerPrefs::GetInt("level");
        engine::PlayerPrefs::GetFloat("volume");
        engine::PlayerPrefs::GetString("name");
        const std::string aside = engine::PlayerPrefs::setAsideFile();
        if (!aside.empty()) {
            EXPECT_EQ(ReadFile(aside), text);
            fs::remove(aside);
        }
        // The same text as a store kept apart: its texts, or none with the reason (set aside).
        dir.Write("kept.json", text);
        std::string why;
        const bool read = engine::PlayerPrefs::ReadCopy(dir.path() + "/kept.json", &why).has_value();
        // Exactly one of the two must hold: a copy that was read and no reason, or no copy and a
        // reason. The text is new each round, so an old reason can't pass for this one's.
        EXPECT_NE(read, !why.empty());
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename().string().rfind("kept.json.bad-", 0) == 0) fs::remove(e.path());
        // Now and then the store writes again (a write syncs the disk, so not every time).
        if (++round % 100 == 0) {
            // This saves from a store that has just opened an altered file, so a bad file must not
            // block later writes.
            engine::PlayerPrefs::SetInt("after", round);
            EXPECT_TRUE(engine::PlayerPrefs::Save());
        }
        engine::PlayerPrefs::Reset();
    }
    engine::Engine::SetErrorSink(nullptr);
    engine::Engine::Reset();
}

TEST(SettingsFuzz, AnySettingsFileLoadsOrFailsWithAMessage) {
    TempDir dir;
    const std::string file = dir.path() + "/settings.json";
    // The two raw strings join into one JSON text. Its keys hold a text, a fraction, an integer, a
    // boolean, a nested object and an escaped quote.
    const std::vector<std::string> samples = {
        R"({"REMOTE_CONFIG_URL": "http://127.0.0.1:1/config", "ADS_FILL_RATE": 0.75, "HEADLESS_COUNTDOWN": 0,)"
        R"( "GAMES_FAIL_SIGN_IN": false, "INSETS": {"top": 10, "list": [1, 2, [3]]}, "KEY": "ab\"c"})",
        "{}",
    };
    for (const std::string& text : fuzz::Inputs(107, samples, 3000, fuzz::kJsonAlphabet)) {
        dir.Write("settings.json", text);
        platform::Settings::Reset();
        std::string error;
        if (platform::Settings::Load(file, "", &error)) {
            // Every key goes through all four getters, so each one also meets values of the wrong
            // type, such as GetInt on the nested object; none may throw.
            for (const char* key :
                 {"REMOTE_CONFIG_URL", "ADS_FILL_RATE", "HEADLESS_COUNTDOWN", "GAMES_FAIL_SIGN_IN", "INSETS", "KEY"}) {
                platform::Settings::GetString(key);
                platform::Settings::GetInt(key);
                platform::Settings::GetFloat(key);
                platform::Settings::GetBool(key);
            }
        } else {
            EXPECT_NE(error.find(file), std::string::npos) << error;
        }
    }
    platform::Settings::Reset();
}

// Replies of a local server, one per fetch.
TEST(RemoteConfigFuzz, AnyReplyGivesValuesOrAFailedFetch) {
    std::mt19937 rng(108);
    std::vector<std::string> samples = {
        R"({"INTERSTIAL_INTERVAL": 4, "NAME": "x", "REC": {"a": [1, 2]}, "DEEP": "[[1]]"})"};
    for (int i = 0; i < 8; ++i) samples.push_back(nlohmann::json{{"K", fuzz::RandomJson(rng, 4)}}.dump());
    const std::vector<std::string> bodies = fuzz::Inputs(109, samples, 600, fuzz::kJsonAlphabet);
    // Atomic because the test thread sets it while a thread of the server reads it to choose the
    // reply.
    std::atomic<size_t> next{0};
    httplib::Server server;
    server.Get("/config", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(bodies[next.load() % bodies.size()], "application/json");
    });
    // Binding before the listener thread starts means the port is already known when the address
    // is put together below.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread listener([&] { server.listen_after_bind(); });
    platform::Settings::Reset();
    platform::RemoteConfig::Reset();
    int fetched = 0;
    for (size_t i = 0; i < bodies.size(); ++i) {
        platform::Settings::Set("REMOTE_CONFIG_URL", "http://127.0.0.1:" + std::to_string(port) + "/config");
        platform::RemoteConfig::SetDefaults({{"INTERSTIAL_INTERVAL", "2"}});
        // Set before the fetch starts, so that the reply to fetch i is body i.
        next = i;
        // 0 while the fetch runs, 1 after a success, 2 after a failure. The callback holds a
        // reference to it, so the fetch must be over before the round ends.
        std::atomic<int> done{0};
        platform::RemoteConfig::FetchAsync([&](bool ok) { done = ok ? 1 : 2; });
        const auto pause = [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); };
        if (!frames::StepUntil([&] { return done != 0; }, pause)) {
            platform::RemoteConfig::Reset(); // its worker would call back into this round
            ADD_FAILURE() << "fetch " << i << " never ended";
            // Leaves the loop but not the test, so the server is still stopped and its thread
            // joined; destroying a joinable std::thread would end the process.
            break;
        }
        if (done == 1) {
            ++fetched;
            ASSERT_TRUE(platform::RemoteConfig::Activate());
            for (const char* key : {"INTERSTIAL_INTERVAL", "NAME", "REC", "DEEP", "K"}) {
                platform::RemoteConfig::GetString(key);
                // A value that is no number may throw invalid_argument. Here out_of_range isn't
                // caught and would fail the test, while the GetDouble below may throw either.
                try {
                    platform::RemoteConfig::GetLong(key);
                } catch (const std::invalid_argument&) {}
                try {
                    platform::RemoteConfig::GetDouble(key);
                } catch (const std::logic_error&) { // invalid_argument or out_of_range
                }
            }
        } else {
            // A failed fetch must leave the default set at the start of this round in force.
            EXPECT_EQ(platform::RemoteConfig::GetString("INTERSTIAL_INTERVAL"), "2");
        }
        platform::RemoteConfig::Reset(); // joins the fetch's worker
    }
    // Stopping comes first, as it makes listen_after_bind return; a join before it would wait
    // forever.
    server.stop();
    listener.join();
    platform::Settings::Reset();
    EXPECT_GT(fetched, 0);
}

// Dependencies chosen to be awkward: "sounds" reaches "base" both directly and through "cards" and
// names a bundle that isn't there, and "loop" depends on itself.
platform::BundleManifest SampleManifest() {
    platform::BundleManifest m;
    const std::string sha = platform::Sha256Hex("bundle");
    m.Add("base", {platform::HashOfSha256Hex(sha), sha, 10, {}});
    m.Add("cards", {platform::HashOfSha256Hex(sha), sha, 20, {"base"}});
    m.Add("sounds", {platform::HashOfSha256Hex(sha), sha, 30, {"base", "cards", "missing"}});
    m.Add("loop", {platform::HashOfSha256Hex(sha), sha, 40, {"loop", "sounds"}});
    return m;
}

TEST(BundleFuzz, AnyManifestTextParsesOrIsRefused) {
    const std::vector<std::string> samples = {SampleManifest().ToJson(), R"({"bundles": {}})"};
    int parsed = 0;
    for (const std::string& text : fuzz::Inputs(110, samples, 4000, fuzz::kJsonAlphabet)) {
        std::string error;
        const auto m = platform::BundleManifest::Parse(text, &error);
        if (!m) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        ++parsed;
        for (const std::string& name : m->GetAllAssetBundles()) {
            ASSERT_NE(m->Get(name), nullptr);
            // Has to come to an end on any graph that parsed, the self-dependency of "loop"
            // included.
            m->GetAllDependencies(name);
        }
        // What was read writes back to a text that reads the same.
        const auto again = platform::BundleManifest::Parse(m->ToJson());
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetAllAssetBundles(), m->GetAllAssetBundles());
    }
    EXPECT_GT(parsed, 0);
}

TEST(BundleFuzz, AnyArchiveOpensOrIsRefused) {
    const std::vector<std::string> samples = {
        platform::BundleArchive::Write({{"AssetInfo.txt", "{}"}, {"card.png", std::string(40, '\x89')}, {"e", ""}}),
        platform::BundleArchive::Write({}),
    };
    int opened = 0;
    for (const std::string& bytes : fuzz::Inputs(111, samples, 5000)) {
        std::string error;
        const auto archive = platform::BundleArchive::Parse(bytes, &error);
        if (!archive) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        ++opened;
        size_t total = 0;
        for (const std::string& name : archive->EntryNames()) {
            const std::string* data = archive->Find(name);
            ASSERT_NE(data, nullptr);
            total += name.size() + data->size();
        }
        // Names and contents together can't exceed the input, or an entry would reach past its
        // end. The first sample has 22 bytes of names and 42 of contents, 64 in all.
        EXPECT_LE(total, bytes.size());
    }
    EXPECT_GT(opened, 0);
}

} // namespace
