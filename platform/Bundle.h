#pragma once
// Asset bundles on disk and on the wire.
//
// A bundle is one archive file: the magic "PLMBNDL1", then a little-endian uint32 entry count and,
// per entry, a uint32 name length, the name (UTF-8), a uint64 data length and the data. Entry names
// are single file names ("AssetInfo.txt", "card_throw.wav", "popup.prefab").
//
// Each platform folder holds a manifest bundle named like the platform, whose one entry
// "AssetBundleManifest" is JSON:
//   {"bundles": {"<name>": {"hash": "<32 hex>", "sha256": "<64 hex>", "size": <bytes>,
//                           "dependencies": ["<direct dependency>", ...]}, ...}}
// in the order the bundles were built; "hash" is the first 128 bits of the archive's SHA-256.
//
// The version cache keeps downloaded archives under <cache-dir>/bundles, keyed by the address
// they came from and their hash. An archive enters the cache only after its size and SHA-256
// matched the manifest. Fetches read a local file (a plain path or file://) or GET http(s)
// (platform::WebRequest); they are polled once a frame, never called back. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

class WebRequest;

// A 128-bit content hash.
struct Hash128 {
    uint8_t bytes[16] = {};
    std::string ToString() const; // 32 lower-case hex digits
    static std::optional<Hash128> Parse(std::string_view hex);
    bool operator==(const Hash128&) const = default;
};

std::string Sha256Hex(std::string_view data);
Hash128 HashOfSha256Hex(std::string_view sha256Hex);

// Bundle records (the manifest, bundle infos, asset infos) are JSON objects of many members whose
// order counts. Reads `text` with the nesting limit of outside JSON and puts in `order` the member
// names of the root object (`member` empty) or of the root's member `member`, each once, in the
// text's order. Time grows about linearly with the members (an ordered JSON value finds each
// member by a linear search, so many members would take quadratic time). A discarded value (and
// no names) for a malformed or too deeply nested text.
nlohmann::json ParseRecordsInOrder(std::string_view text, const std::string& member, std::vector<std::string>& order);

// An opened bundle: its entries in memory.
class BundleArchive {
public:
    static constexpr const char* MAGIC = "PLMBNDL1";
    // None (with `error`) for bytes that are not a well-formed archive.
    static std::shared_ptr<BundleArchive> Parse(std::string_view bytes, std::string* error = nullptr);
    static std::string Write(const std::vector<std::pair<std::string, std::string>>& entries);

    const std::string& name() const noexcept { return m_name; }
    void name(std::string n) { m_name = std::move(n); }
    bool Contains(const std::string& entry) const;
    // The entry's bytes; none when absent or the archive is closed.
    const std::string* Find(const std::string& entry) const;
    std::vector<std::string> EntryNames() const;
    // Closing frees the entries; what was decoded from them stays with its holders.
    void Close() noexcept;
    bool isOpen() const noexcept { return m_open; }

private:
    std::string m_name;
    std::vector<std::pair<std::string, std::string>> m_entries;
    bool m_open = true;
};

// The platform manifest.
class BundleManifest {
public:
    static constexpr const char* ENTRY_NAME = "AssetBundleManifest";
    struct Info {
        Hash128 hash;
        std::string sha256;
        int64_t size = 0;
        std::vector<std::string> dependencies; // direct
    };
    // None (with `error`) when the text is not a manifest.
    static std::shared_ptr<BundleManifest> Parse(std::string_view json, std::string* error = nullptr);
    std::string ToJson() const;

    const std::vector<std::string>& GetAllAssetBundles() const noexcept { return m_order; }
    const Info* Get(const std::string& name) const;
    Hash128 GetAssetBundleHash(const std::string& name) const;
    std::vector<std::string> GetDirectDependencies(const std::string& name) const;
    // Every direct and indirect dependency, in manifest order (a cycle is cut).
    std::vector<std::string> GetAllDependencies(const std::string& name) const;

    void Add(const std::string& name, Info info);

private:
    std::vector<std::string> m_order;
    std::unordered_map<std::string, size_t> m_position; // index in m_order
    std::map<std::string, Info> m_infos;
};

// The version cache.
class BundleCache {
public:
    // Under platform::Files::CacheDir() unless set (tests).
    static void SetFolder(const std::string& dir);
    static std::string Folder();
    static bool ready();
    static bool IsCached(const std::string& url, const Hash128& hash);
    static std::string PathOf(const std::string& url, const Hash128& hash);
    // Writes the archive atomically; false when it cannot be written.
    static bool Store(const std::string& url, const Hash128& hash, const std::string& bytes);
    static void Remove(const std::string& url, const Hash128& hash);
    static void ClearAll();
};

// A polled fetch of a whole file: a local path, file:// or http(s).
class Fetch {
public:
    static std::shared_ptr<Fetch> Start(const std::string& url, int64_t maxBytes = 0);
    ~Fetch();
    // Steps the fetch (a local read completes at the first poll); true once it has ended.
    bool Poll();
    bool isDone() const noexcept { return m_done; }
    float progress() const;
    const std::string& error() const noexcept { return m_error; }
    const std::string& bytes() const noexcept { return m_bytes; }
    void Abort();

private:
    std::string m_url;
    std::shared_ptr<WebRequest> m_web;
    int64_t m_maxBytes = 0;
    bool m_started = false;
    bool m_done = false;
    std::string m_error;
    std::string m_bytes;
};

// The load of a bundle from the version cache, or its download into it. A cached archive opens at
// once (Start gives a handle already done); a download is checked against the expected size and
// SHA-256 before it is stored and opened.
class BundleDownload {
public:
    struct Expect {
        Hash128 hash;
        std::string sha256; // empty: the hash's 128 bits are checked
        int64_t size = -1; // negative: not checked
    };
    static std::shared_ptr<BundleDownload> Start(const std::string& url, const Expect& expect,
                                                 const std::string& bundleName);
    // Steps the download; true once it has ended.
    bool Poll();
    bool isDone() const noexcept { return m_done; }
    float progress() const;
    const std::string& error() const noexcept { return m_error; }
    const std::shared_ptr<BundleArchive>& assetBundle() const noexcept { return m_bundle; }
    void Dispose();

private:
    void Finish(const std::string& bytes, bool fromCache);
    std::string m_url, m_name;
    Expect m_expect;
    std::shared_ptr<Fetch> m_fetch;
    bool m_done = false;
    std::string m_error;
    std::shared_ptr<BundleArchive> m_bundle;
};

// Builds a platform folder: one archive per bundle, the manifest bundle named like the platform,
// "BundleInfo.txt" (preload flag and size per bundle) and "BundleListInfo.txt" (the bundles
// marked streaming). Bundles are listed in the given order; dependencies must name listed bundles.
struct BundleSource {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries; // entry name, bytes
    std::vector<std::string> dependencies; // direct
    bool preload = false;
    bool streaming = false;
};
bool BuildBundleFolder(const std::vector<BundleSource>& bundles, const std::string& platformDir,
                       const std::string& platformName, std::string* error = nullptr);

} // namespace platform
