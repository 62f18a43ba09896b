// Bundle manager start-up, reference counts with dependencies, failures that give references
// back, broken info files, and downloads from a local web server.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "ContentFixture.h"
#include "framework/StaticReset.h"

using namespace contenttest;
using Tamri::AsyncBundleRequest;
using Tamri::BundleManager;

namespace {

platform::BundleSource Bundle(std::string name, std::vector<std::string> deps = {}, bool preload = false) {
    platform::BundleSource b;
    b.name = std::move(name);
    b.entries = {{"readme.txt", "bundle " + b.name}};
    b.dependencies = std::move(deps);
    b.preload = preload;
    return b;
}

// Nothing calls the info table's post-load step; it names every record after its key.
TEST(BundleInfoTable, PostLoadNamesEachRecordAfterItsKey) {
    using Info = BundleManager::BundleInfo;
    std::vector<std::pair<std::string, std::shared_ptr<Info>>> table{
        {"cards", std::make_shared<Info>()}, {"none", nullptr}, {"sounds", std::make_shared<Info>()}};
    table[2].second->name = "old";
    EXPECT_TRUE(Info::PostLoadProcess(&table));
    EXPECT_EQ(table[0].second->name, "cards");
    EXPECT_EQ(table[1].second, nullptr);
    EXPECT_EQ(table[2].second->name, "sounds");
    EXPECT_FALSE(Info::PostLoadProcess(nullptr));
}

} // namespace

class BundleStreaming : public ContentCase {};
class BundleRecordMembers : public ContentCase {};

// A member left out of a bundle record keeps that record's default (a text empty, a number 0, a
// flag off, no list), and the members written beside it are read as written: the settings
// resource, an entry of "BundleInfo.txt" and "BundleListInfo.txt".
TEST_F(BundleRecordMembers, OneLeftOutKeepsItsDefault) {
    const struct {
        const char* text;
        std::string url;
        int capacity;
        bool streaming;
    } settings[] = {
        {"{}", "", 0, false},
        {R"({"preDownloadCapacity": 3, "loadFromStreamingAssets": true})", "", 3, true},
        {R"({"downloadBaseUrl": "http://127.0.0.1:9/b", "loadFromStreamingAssets": true})", "http://127.0.0.1:9/b", 0,
         true},
        {R"({"downloadBaseUrl": "http://127.0.0.1:9/b", "preDownloadCapacity": 3})", "http://127.0.0.1:9/b", 3, false},
    };
    for (const auto& c : settings) {
        SCOPED_TRACE(c.text);
        engine::Resources::UnloadAll();
        WriteAsset("Tamri.BundleSettings.json", c.text);
        const Tamri::BundleSettings s = Tamri::BundleSettings::Load();
        EXPECT_EQ(s.downloadBaseUrl, c.url);
        EXPECT_EQ(s.preDownloadCapacity, c.capacity);
        EXPECT_EQ(s.loadFromStreamingAssets, c.streaming);
    }

    using Info = BundleManager::BundleInfo;
    const struct {
        const char* text;
        bool preload;
        int64_t size;
        uint32_t crc;
        std::string name;
    } infos[] = {
        {R"({"a": {}})", false, 0, 0, ""},
        {R"({"a": {"preload": true}})", true, 0, 0, ""},
        {R"({"a": {"size": 7, "crc": 9, "name": "n"}})", false, 7, 9, "n"},
        {R"({"a": {"preload": true, "size": 7}})", true, 7, 0, ""},
    };
    for (const auto& c : infos) {
        SCOPED_TRACE(c.text);
        std::vector<std::pair<std::string, std::shared_ptr<Info>>> table;
        std::string error;
        ASSERT_TRUE(Info::ParseTable(c.text, &table, &error)) << error;
        ASSERT_EQ(table.size(), 1u);
        ASSERT_NE(table[0].second, nullptr);
        EXPECT_EQ(table[0].second->preload, c.preload);
        EXPECT_EQ(table[0].second->size, c.size);
        EXPECT_EQ(table[0].second->crc, c.crc);
        EXPECT_EQ(table[0].second->name, c.name);
    }

    std::string error;
    const auto none = BundleManager::BundleListInfo::FromJson("{}", &error);
    ASSERT_NE(none, nullptr) << error;
    EXPECT_FALSE(none->hasList);
    EXPECT_FALSE(none->IsStreamingBundle("a"));
    const auto list = BundleManager::BundleListInfo::FromJson(R"({"streamingBundleList": ["a"]})", &error);
    ASSERT_NE(list, nullptr) << error;
    EXPECT_TRUE(list->IsStreamingBundle("a"));
}

TEST_F(BundleStreaming, StartsUpAndCountsReferencesWithDependencies) {
    UseSettings(true);
    // b depends on a; c depends on b (and so on a too).
    BuildBundles(StreamingDir(), "{}", {Bundle("a"), Bundle("b", {"a"}), Bundle("c", {"b"})});
    StartManagers();
    ASSERT_TRUE(BundleManager::isInitialized()) << BundleManager::error();
    ASSERT_TRUE(Tamri::AssetManager::isInitialized()) << Tamri::AssetManager::error();

    auto r1 = BundleManager::LoadBundleAsync("c");
    auto r2 = BundleManager::LoadBundleAsync("c");
    // Streaming bundles are at hand: both requests are done at once and share one record.
    ASSERT_TRUE(r1->isDone());
    ASSERT_TRUE(r2->isDone());
    EXPECT_TRUE(r1->error().empty()) << r1->error();
    ASSERT_TRUE(r1->assetBundle());
    EXPECT_EQ(r1->assetBundle(), r2->assetBundle());
    EXPECT_EQ(Refs("a"), 2);
    EXPECT_EQ(Refs("b"), 2);
    EXPECT_EQ(Refs("c"), 2);

    BundleManager::UnloadBundle("c", 1);
    EXPECT_EQ(Refs("c"), 1);
    EXPECT_TRUE(r2->assetBundle());
    // Three back from two: the count stops at zero and the bundle closes; more changes nothing.
    BundleManager::UnloadBundle("c", 3);
    EXPECT_EQ(Refs("a"), 0);
    EXPECT_EQ(Refs("b"), 0);
    EXPECT_EQ(Refs("c"), 0);
    EXPECT_FALSE(r1->assetBundle());
    BundleManager::UnloadBundle("c", 1);
    EXPECT_EQ(Refs("c"), 0);

    // Dependencies come in manifest order.
    auto c = BundleManager::ManagedBundle::GetManagedBundle("c");
    ASSERT_EQ(c->dependencies().size(), 2u);
    EXPECT_EQ(c->dependencies()[0]->name(), "a");
    EXPECT_EQ(c->dependencies()[1]->name(), "b");
}

TEST_F(BundleStreaming, UnknownBundleFailsWithoutTakingReferences) {
    UseSettings(true);
    BuildBundles(StreamingDir(), "{}", {Bundle("a")});
    StartManagers();
    ASSERT_TRUE(BundleManager::isInitialized());
    auto r = BundleManager::LoadBundleAsync("nope");
    ASSERT_TRUE(r->isDone());
    EXPECT_EQ(r->error(), "first Update() is failed. m_bundleName = 'nope'");
    EXPECT_FALSE(r->managedBundle());
    EXPECT_EQ(Refs("a"), 0);
}

TEST_F(BundleStreaming, RequestsMadeDuringStartUpFailWhenItFails) {
    UseSettings(true); // nothing built: the manifest is missing
    BundleManager::Instance();
    auto early = BundleManager::LoadBundleAsync("a");
    EXPECT_FALSE(early->isDone());
    FramesUntil([] { return BundleManager::isError(); });
    ASSERT_TRUE(BundleManager::isError());
    Frame();
    ASSERT_TRUE(early->isDone());
    EXPECT_NE(early->error().find("first Update() is failed. m_bundleName = 'a', "), std::string::npos)
        << early->error();
}

TEST_F(BundleStreaming, BrokenInfoFilesEndInError) {
    struct Case {
        const char* name;
        const char* file;
        const char* text;
        bool streaming;
    };
    const Case cases[] = {
        {"bundle info not JSON", "BundleInfo.txt", "{ broken", true},
        {"bundle info record of wrong type", "BundleInfo.txt", "{\"tamri_assetinfo\": {\"size\": \"big\"}}", true},
        {"bundle list not JSON", "BundleListInfo.txt", "[1, 2", false},
        {"bundle list of numbers", "BundleListInfo.txt", "{\"streamingBundleList\": [1]}", false},
        {"manifest not an archive", "Standalones", "garbage", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tamri::ResetAll();
        // Download mode reads the list file from the same folder through a file address.
        UseSettings(c.streaming, c.streaming ? "" : "file://" + AssetsDir() + "/Tamri/AssetBundles");
        BuildBundles(StreamingDir(), "{}", {});
        WriteFile(fs::path(StreamingDir()) / c.file, c.text);
        StartManagers();
        EXPECT_TRUE(BundleManager::isError());
        EXPECT_FALSE(BundleManager::error().empty());
        EXPECT_TRUE(Tamri::AssetManager::isError());
    }
}

TEST_F(BundleStreaming, BadBundleNameInManifestIsRefused) {
    UseSettings(true);
    BuildBundles(StreamingDir(), "{}", {});
    // A manifest naming a bundle that would leave the folder.
    platform::BundleManifest m;
    platform::BundleManifest::Info info;
    m.Add("tamri_assetinfo", info);
    m.Add("../../etc/passwd", info);
    WriteFile(fs::path(StreamingDir()) / "Standalones",
              platform::BundleArchive::Write({{platform::BundleManifest::ENTRY_NAME, m.ToJson()}}));
    StartManagers();
    ASSERT_TRUE(BundleManager::isError());
    EXPECT_NE(BundleManager::error().find("failed init manifest"), std::string::npos);
}

// A manifest from the download server may chain thousands of bundles, each needing the one
// before: start-up keeps only the direct dependencies, and the whole set of one bundle is
// gathered when it is first asked for, in manifest order.
TEST_F(BundleStreaming, LongDependencyChainStartsUpAndReferencesTheWholeChain) {
    UseSettings(true);
    constexpr int kChain = 10'000;
    auto name = [](int i) { return "b" + std::to_string(i); };
    auto manifest = std::make_shared<platform::BundleManifest>();
    for (int i = 0; i < kChain; ++i) {
        platform::BundleManifest::Info info;
        if (i > 0) info.dependencies = {name(i - 1)};
        manifest->Add(name(i), info);
    }
    using Managed = BundleManager::ManagedBundle;
    ASSERT_TRUE(Managed::Init(manifest, nullptr));
    auto top = Managed::GetManagedBundle(name(kChain - 1));
    ASSERT_TRUE(top);
    const auto& deps = top->dependencies();
    ASSERT_EQ(deps.size(), static_cast<size_t>(kChain - 1));
    for (int i = 0; i < kChain - 1; ++i) ASSERT_EQ(deps[static_cast<size_t>(i)]->name(), name(i));
    EXPECT_EQ(Managed::GetManagedBundle(name(1))->dependencies().size(), 1u);

    // A cycle is cut, and a name missing at the far end of a chain still fails the start-up.
    manifest = std::make_shared<platform::BundleManifest>();
    platform::BundleManifest::Info x, y, z;
    x.dependencies = {"y"};
    y.dependencies = {"x", "z"};
    manifest->Add("x", x);
    manifest->Add("y", y);
    manifest->Add("z", z);
    ASSERT_TRUE(Managed::Init(manifest, nullptr));
    ASSERT_EQ(Managed::GetManagedBundle("x")->dependencies().size(), 2u);
    EXPECT_EQ(Managed::GetManagedBundle("x")->dependencies()[0]->name(), "y");
    EXPECT_EQ(Managed::GetManagedBundle("x")->dependencies()[1]->name(), "z");
    z.dependencies = {"gone"};
    manifest->Add("z", z);
    EXPECT_FALSE(Managed::Init(manifest, nullptr));
    Managed::ClearBundles();
}

// 100,000 bundles, each needing the one before and each marked for preloading, start up: the
// preload list is built without recursion and in one pass. The bundles are links to one archive,
// which the manifest lists under every name (two copies: a file takes at most 65,000 links).
TEST_F(BundleStreaming, ChainOfAHundredThousandPreloadedBundlesStartsUp) {
    UseSettings(true);
    BuildBundles(StreamingDir(), "{}", {Bundle("b0")});
    const fs::path dir = StreamingDir();
    auto archive = platform::BundleArchive::Parse(*platform::Files::ReadAll((dir / "Standalones").string()));
    ASSERT_TRUE(archive);
    auto shipped = platform::BundleManifest::Parse(*archive->Find(platform::BundleManifest::ENTRY_NAME));
    ASSERT_TRUE(shipped);
    constexpr int kChain = 100'000;
    auto name = [](int i) { return "b" + std::to_string(i); };
    // The texts are written out here: one entry after another (a JSON value that keeps its members'
    // order would look each one up among all before it).
    auto entry = [](const std::string& n, const platform::BundleManifest::Info& i, const std::string& dependency) {
        return "\"" + n + "\": {\"hash\": \"" + i.hash.ToString() + "\", \"sha256\": \"" + i.sha256 +
               "\", \"size\": " + std::to_string(i.size) + ", \"dependencies\": [" +
               (dependency.empty() ? "" : "\"" + dependency + "\"") + "]}";
    };
    const auto& assetInfo = *shipped->Get(Tamri::AssetManager::AssetInfo::BUNDLE_NAME);
    const auto& info = *shipped->Get("b0");
    std::string manifestText = "{\"bundles\": {" + entry(Tamri::AssetManager::AssetInfo::BUNDLE_NAME, assetInfo, "");
    std::string infoText = "{";
    for (int i = 0; i < kChain; ++i) {
        if (i == kChain / 2) fs::copy_file(dir / "b0", dir / name(i));
        else if (i > 0) fs::create_hard_link(dir / (i < kChain / 2 ? "b0" : name(kChain / 2)), dir / name(i));
        manifestText += ", " + entry(name(i), info, i > 0 ? name(i - 1) : "");
        infoText +=
            (i ? ", \"" : "\"") + name(i) + "\": {\"preload\": true, \"size\": " + std::to_string(info.size) + "}";
    }
    WriteFile(dir / "Standalones",
              platform::BundleArchive::Write({{platform::BundleManifest::ENTRY_NAME, manifestText + "}}"}}));
    WriteFile(dir / "BundleInfo.txt", infoText + "}");

    StartManagers();
    ASSERT_TRUE(BundleManager::isInitialized()) << BundleManager::error();
    // Every bundle is at hand already: none is left to pre-download.
    EXPECT_TRUE(BundleManager::Instance()->preloadBundles().empty());
    EXPECT_EQ(BundleManager::ManagedBundle::table().size(), size_t{kChain} + 1);
}

// ---------------------------------------------------------------- over http

class BundleHttp : public ContentCase {
protected:
    void SetUp() override {
        ContentCase::SetUp();
        served = (root / "served").string();
        fs::create_directories(served);
        server.set_mount_point("/", served);
        server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(hitsMutex); // the server answers on several threads
                ++hits[req.path];
            }
            if (!corruptPath.empty() && req.path == corruptPath) {
                res.set_content("PLMBNDL1 corrupted bytes of the same kind", "application/octet-stream");
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        ASSERT_TRUE(frames::PollUntil([this] { return server.is_running(); }));
    }
    void TearDown() override {
        server.stop();
        if (thread.joinable()) thread.join();
        ContentCase::TearDown();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port); }
    void Restart() { Tamri::ResetAll(); }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::string served;
    std::string corruptPath;
    std::map<std::string, int> hits;
    std::mutex hitsMutex;
};

TEST_F(BundleHttp, DownloadsThenHitsTheCacheOnTheSecondRun) {
    UseSettings(false, Base());
    BuildBundles(served + "/Standalones", "{}", {Bundle("cards", {}, true)});
    StartManagers();
    ASSERT_TRUE(BundleManager::isInitialized())
        << BundleManager::error() << " status " << int(BundleManager::currentStatus()) << " asset "
        << int(Tamri::AssetManager::currentStatus()) << Tamri::AssetManager::error();
    ASSERT_TRUE(Tamri::AssetManager::isInitialized()) << Tamri::AssetManager::error();
    EXPECT_EQ(hits["/Standalones/cards"], 1);
    EXPECT_EQ(hits["/Standalones/tamri_assetinfo"], 1);

    // A second run finds both bundles in the version cache: no bundle is fetched again.
    Restart();
    StartManagers();
    ASSERT_TRUE(BundleManager::isInitialized()) << BundleManager::error();
    ASSERT_TRUE(Tamri::AssetManager::isInitialized());
    EXPECT_EQ(hits["/Standalones/cards"], 1);
    EXPECT_EQ(hits["/Standalones/tamri_assetinfo"], 1);
    auto r = BundleManager::LoadBundleAsync("cards");
    EXPECT_TRUE(r->isDone());
    EXPECT_TRUE(r->assetBundle());
}

TEST_F(BundleHttp, CorruptDownloadIsRefusedAndNotCached) {
    UseSettings(false, Base());
    BuildBundles(served + "/Standalones", "{}", {Bundle("cards")});
    corruptPath = "/Standalones/cards";
    StartManagers();
    ASSERT_TRUE(BundleManager::isInitialized());
    auto r = BundleManager::LoadBundleAsync("cards");
    ASSERT_TRUE(FramesUntil([&] { return r->isDone(); }));
    EXPECT_FALSE(r->error().empty());
    EXPECT_FALSE(r->assetBundle());
    auto record = BundleManager::ManagedBundle::GetManagedBundle("cards");
    EXPECT_FALSE(platform::BundleCache::IsCached(record->downloadUrl(), record->hash()));

    // Given back, the name loads again with a fresh download once the server is mended.
    BundleManager::UnloadBundle("cards", 1);
    EXPECT_EQ(Refs("cards"), 0);
    corruptPath.clear();
    auto again = BundleManager::LoadBundleAsync("cards");
    ASSERT_TRUE(FramesUntil([&] { return again->isDone(); }));
    EXPECT_TRUE(again->error().empty()) << again->error();
    EXPECT_TRUE(again->assetBundle());
    EXPECT_EQ(hits["/Standalones/cards"], 2);
}

TEST_F(BundleHttp, FailedPreDownloadGivesItsReferencesBack) {
    UseSettings(false, Base(), 2);
    BuildBundles(served + "/Standalones", "{}", {Bundle("a", {}, true), Bundle("b", {"a"}, true)});
    corruptPath = "/Standalones/b";
    StartManagers();
    ASSERT_TRUE(BundleManager::isError());
    EXPECT_NE(BundleManager::error().find("bundle 'b'"), std::string::npos) << BundleManager::error();
    EXPECT_EQ(Refs("a"), 0);
    EXPECT_EQ(Refs("b"), 0);
}

TEST_F(BundleHttp, RefusedConnectionEndsInError) {
    // A port nobody listens on: bound once to learn a free number, then closed.
    int closed = 0;
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        closed = ntohs(a.sin_port);
        ::close(fd);
    }
    UseSettings(false, "http://127.0.0.1:" + std::to_string(closed));
    StartManagers();
    ASSERT_TRUE(BundleManager::isError()) << int(BundleManager::currentStatus());
    EXPECT_FALSE(BundleManager::error().empty());
    EXPECT_TRUE(FramesUntil([] { return Tamri::AssetManager::isError(); }));
}

// A chain in which every bundle is marked for preloading: each bundle is fetched once, dependencies
// first, and no more bundles are open at once than requests may run.
TEST_F(BundleHttp, PreDownloadOfAChainKeepsFewBundlesOpen) {
    UseSettings(false, Base(), 3);
    std::vector<platform::BundleSource> chain;
    constexpr int kChain = 40;
    for (int i = 0; i < kChain; ++i)
        chain.push_back(Bundle("b" + std::to_string(i),
                               i ? std::vector<std::string>{"b" + std::to_string(i - 1)} : std::vector<std::string>{},
                               true));
    BuildBundles(served + "/Standalones", "{}", chain);
    BundleManager::Instance();
    Tamri::AssetManager::Instance();
    size_t mostOpen = 0;
    int mostLoading = 0;
    ASSERT_TRUE(FramesUntil([&] {
        size_t open = 0;
        for (const auto& b : BundleManager::ManagedBundle::table()) open += b->assetBundle() != nullptr;
        mostOpen = std::max(mostOpen, open);
        mostLoading = std::max(mostLoading, BundleManager::ManagedBundle::downloadingCount());
        return BundleManager::isInitialized() || BundleManager::isError();
    }));
    EXPECT_GE(mostLoading, 1);
    EXPECT_EQ(BundleManager::ManagedBundle::downloadingCount(), 0);
    ASSERT_TRUE(BundleManager::isInitialized()) << BundleManager::error();
    EXPECT_LE(mostOpen, 3u);
    EXPECT_EQ(BundleManager::Instance()->curPreloadCount(), kChain);
    for (int i = 0; i < kChain; ++i) {
        const std::string n = "b" + std::to_string(i);
        std::lock_guard<std::mutex> lock(hitsMutex);
        EXPECT_EQ(hits["/Standalones/" + n], 1) << n;
        EXPECT_EQ(Refs(n), 0) << n;
        EXPECT_TRUE(BundleManager::ManagedBundle::GetManagedBundle(n)->IsVersionCached()) << n;
    }
    // Requested now, the top of the chain comes from the cache with every bundle below it.
    auto top = BundleManager::LoadBundleAsync("b" + std::to_string(kChain - 1));
    ASSERT_TRUE(FramesUntil([&] { return top->isDone(); }));
    EXPECT_TRUE(top->error().empty()) << top->error();
    EXPECT_EQ(Refs("b0"), 1);
}

TEST_F(BundleHttp, PreDownloadWithCapacityBelowOneRunsOneAtATime) {
    UseSettings(false, Base(), 0);
    BuildBundles(served + "/Standalones", "{}",
                 {Bundle("a", {}, true), Bundle("b", {"a"}, true), Bundle("c", {}, true)});
    StartManagers();
    ASSERT_TRUE(BundleManager::isInitialized()) << BundleManager::error();
    auto* m = BundleManager::Instance();
    EXPECT_EQ(m->curPreloadCount(), 3);
    EXPECT_EQ(m->maxPendingPreloads(), 1);
    // Every pre-downloaded bundle was given back and closed again, and sits in the cache.
    for (const char* n : {"a", "b", "c"}) {
        EXPECT_EQ(Refs(n), 0) << n;
        EXPECT_TRUE(BundleManager::ManagedBundle::GetManagedBundle(n)->IsVersionCached()) << n;
    }
}
