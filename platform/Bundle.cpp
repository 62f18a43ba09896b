/*
 * Packs named data entries into bundle archives, reads them back, and gets them from local paths
 * or http addresses with a size and hash check. BundleDownload looks in BundleCache first and
 * otherwise runs a Fetch that the caller drives by calling Poll until it returns true; both ways
 * end in Finish, which checks the bytes, parses them and stores fetched ones. A BundleManifest
 * holds each bundle's hash, size and dependencies in listed order. BuildBundleFolder is the
 * writing side: it makes the archives and a manifest whose hashes are computed the same way Finish
 * checks them.
 */
#include "platform/Bundle.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_set>

#include "engine/Engine.h"
#include "engine/Json.h"
#include "platform/Files.h"
#include "platform/WebRequest.h"

namespace platform {

namespace {

const char* kHex = "0123456789abcdef";

// Writes the high half of each byte first, in lower case, so 0xAF becomes "af". Digests are
// compared as text in BundleDownload::Finish, so the case matters.
std::string ToHex(const uint8_t* p, size_t n) {
    std::string s;
    s.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        s += kHex[p[i] >> 4];
        s += kHex[p[i] & 15];
    }
    return s;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Least significant byte first: 258 in 4 bytes is 2, 1, 0, 0. GetLe reads the same order whatever
// the machine's own byte order is.
void PutLe(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Moves pos only on success. The subtraction wraps round when pos is past the end, and the second
// test catches that case.
bool GetLe(std::string_view in, size_t& pos, int bytes, uint64_t& v) {
    if (in.size() - pos < static_cast<size_t>(bytes) || pos > in.size()) return false;
    v = 0;
    // The cast to uint8_t must come before the widening: where char is signed, a byte of 0x80 or
    // more would otherwise spread ones over all the higher bits.
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(in[pos + i])) << (8 * i);
    pos += bytes;
    return true;
}

// Empty means that no override is set, and Folder then uses the default place.
std::string& CacheFolderOverride() {
    static std::string dir;
    return dir;
}

// Matches only at the start and only in lower case. The cache takes every address that fails this
// test for a local path.
bool IsHttp(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

// Notes the member names of the root object (`member` empty) or of the root's member `member`
// as the parser meets them, and builds nothing. Depth 1 is inside the root.
class MemberOrder final : public nlohmann::json_sax<nlohmann::json> {
public:
    // Both arguments are kept as references, so they must outlive the parse.
    MemberOrder(const std::string& member, std::vector<std::string>& names) : m_member(member), m_names(names) {}

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return ++m_depth, true; }
    bool end_object() override { return --m_depth, true; }
    bool start_array(std::size_t) override { return ++m_depth, true; }
    bool end_array() override { return --m_depth, true; }
    // In {"bundles":{"a":{"hash":"x"}}} the name "bundles" is met at depth 1, "a" at 2 and "hash"
    // at 3, so with the member "bundles" only "a" is noted. Arrays count as a level too, which
    // keeps out the names of objects in an array: those under "bundles":[{"a":1}] are at depth 3.
    bool key(string_t& name) override {
        if (m_depth == 1) m_rootKey = name;
        if (m_member.empty() ? m_depth == 1 : (m_depth == 2 && m_rootKey == m_member)) m_names.push_back(name);
        return true;
    }
    // Returning false makes sax_parse report the failure to ParseRecordsInOrder.
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override { return false; }

private:
    const std::string& m_member;
    std::vector<std::string>& m_names;
    std::string m_rootKey;
    int m_depth = 0;
};

} // namespace

// ---------------------------------------------------------------- hashes

std::string Hash128::ToString() const { return ToHex(bytes, 16); }

// Takes exactly 32 digits of either case, two for each byte: "0f" gives 0 * 16 + 15 = 15. Anything
// else gives no value, so a caller can tell bad text from a real hash.
std::optional<Hash128> Hash128::Parse(std::string_view hex) {
    if (hex.size() != 32) return std::nullopt;
    Hash128 h;
    for (size_t i = 0; i < 16; ++i) {
        int a = HexDigit(hex[2 * i]), b = HexDigit(hex[2 * i + 1]);
        if (a < 0 || b < 0) return std::nullopt;
        h.bytes[i] = static_cast<uint8_t>(a * 16 + b);
    }
    return h;
}

// Gives 64 lower-case digits, or an empty string when the digest cannot be computed.
std::string Sha256Hex(std::string_view data) {
    uint8_t md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr) != 1) return {};
    return ToHex(md, len);
}

// The short hash is the first 16 of the 32 digest bytes, hence the first 32 digits. Text that does
// not parse gives a default Hash128 and no error.
Hash128 HashOfSha256Hex(std::string_view sha256Hex) {
    auto h = Hash128::Parse(sha256Hex.substr(0, 32));
    return h ? *h : Hash128{};
}

// ---------------------------------------------------------------- records

nlohmann::json ParseRecordsInOrder(std::string_view text, const std::string& member, std::vector<std::string>& order) {
    using json = nlohmann::json;
    // Cleared before anything can fail, so a caller never sees names from an earlier call.
    order.clear();
    // nlohmann::json keeps object members sorted by name, so the order in the text is lost here
    // and has to be gathered separately.
    json j = engine::json::Parse(text);
    if (j.is_discarded()) return j;
    // A second pass notes the order (a parser callback would look through the whole object at
    // the end of each member's object, which takes quadratic time).
    std::vector<std::string> seen;
    MemberOrder sax(member, seen);
    if (!json::sax_parse(text.begin(), text.end(), &sax)) return json(json::value_t::discarded);
    const json* records = &j;
    if (!member.empty()) {
        auto it = j.is_object() ? j.find(member) : j.end();
        records = it == j.end() ? nullptr : &*it;
    }
    // A missing member or one that is not an object still returns the parsed value, with `order`
    // empty; the caller has to check the shape itself.
    if (!records || !records->is_object()) return j;
    // A repeated name keeps its first place; names of an earlier copy of `member` are dropped.
    std::unordered_set<std::string> placed;
    order.reserve(records->size());
    for (auto& name : seen)
        if (records->contains(name) && placed.insert(name).second) order.push_back(std::move(name));
    return j;
}

// ---------------------------------------------------------------- archive

std::shared_ptr<BundleArchive> BundleArchive::Parse(std::string_view bytes, std::string* error) {
    // The caller may pass no error string; the null result alone marks the failure.
    auto fail = [&](const char* what) -> std::shared_ptr<BundleArchive> {
        if (error) *error = what;
        return nullptr;
    };
    const size_t magicLen = std::strlen(MAGIC);
    if (bytes.size() < magicLen + 4 || bytes.substr(0, magicLen) != MAGIC) return fail("not a bundle archive");
    size_t pos = magicLen;
    uint64_t count = 0;
    // The result needs no check, as the size test above made sure that these 4 bytes are there.
    GetLe(bytes, pos, 4, count);
    auto archive = std::make_shared<BundleArchive>();
    std::set<std::string> seen;
    // The count is not used to reserve memory: one larger than the data simply runs into the
    // truncation check. Each entry is a 4-byte name length, the name, an 8-byte data length and
    // the data.
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t nameLen = 0, dataLen = 0;
        if (!GetLe(bytes, pos, 4, nameLen) || nameLen == 0 || nameLen > bytes.size() - pos)
            return fail("truncated bundle archive");
        std::string name(bytes.substr(pos, nameLen));
        pos += nameLen;
        // The length is compared with what is left instead of being added to pos, because a huge
        // 64-bit value could wrap the sum and pass. Empty data is allowed, an empty name is not.
        if (!GetLe(bytes, pos, 8, dataLen) || dataLen > bytes.size() - pos) return fail("truncated bundle archive");
        if (!seen.insert(name).second) return fail("duplicate entry in bundle archive");
        archive->m_entries.emplace_back(std::move(name), std::string(bytes.substr(pos, dataLen)));
        pos += dataLen;
    }
    // The entries must fill the input exactly, so data added after the last one is refused.
    if (pos != bytes.size()) return fail("trailing bytes in bundle archive");
    return archive;
}

// The counterpart of Parse. An entry "ab" holding "xyz" takes 4 + 2 + 8 + 3 = 17 bytes after the
// magic and the count. Names must be non-empty and unique, or Parse refuses the result.
std::string BundleArchive::Write(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out = MAGIC;
    PutLe(out, entries.size(), 4);
    for (auto& [name, data] : entries) {
        PutLe(out, name.size(), 4);
        out += name;
        PutLe(out, data.size(), 8);
        out += data;
    }
    return out;
}

bool BundleArchive::Contains(const std::string& entry) const { return Find(entry) != nullptr; }

// The pointer leads into the archive's own storage, so it must not be used after Close or once the
// archive is gone. A closed archive finds nothing.
const std::string* BundleArchive::Find(const std::string& entry) const {
    if (!m_open) return nullptr;
    for (auto& [n, d] : m_entries)
        if (n == entry) return &d;
    return nullptr;
}

std::vector<std::string> BundleArchive::EntryNames() const {
    std::vector<std::string> out;
    for (auto& e : m_entries) out.push_back(e.first);
    return out;
}

// Clearing frees the entries but keeps the vector's own buffer; shrink_to_fit asks for that back
// as well.
void BundleArchive::Close() noexcept {
    m_open = false;
    m_entries.clear();
    m_entries.shrink_to_fit();
}

// ---------------------------------------------------------------- manifest

std::shared_ptr<BundleManifest> BundleManifest::Parse(std::string_view json, std::string* error) {
    auto fail = [&](const std::string& what) -> std::shared_ptr<BundleManifest> {
        if (error) *error = what;
        return nullptr;
    };
    std::vector<std::string> order;
    const nlohmann::json j = ParseRecordsInOrder(json, "bundles", order);
    // j is const, and operator[] on a const object must not be given a missing name, so contains
    // is asked first here and for each field below.
    if (j.is_discarded() || !j.is_object() || !j.contains("bundles") || !j["bundles"].is_object())
        return fail("not a bundle manifest");
    const nlohmann::json& bundles = j["bundles"];
    auto m = std::make_shared<BundleManifest>();
    // One bad entry fails the whole manifest. The hash is required; sha256 and size keep the
    // defaults of Info when they are missing or of another type. Dependencies may be left out, but
    // if present they must be an array of strings.
    for (const std::string& name : order) {
        const auto found = bundles.find(name);
        if (found == bundles.end()) continue;
        const nlohmann::json& v = *found;
        if (!v.is_object()) return fail("bad manifest entry '" + name + "'");
        Info info;
        auto hash =
            v.contains("hash") && v["hash"].is_string() ? Hash128::Parse(v["hash"].get<std::string>()) : std::nullopt;
        if (!hash) return fail("bad hash of '" + name + "'");
        info.hash = *hash;
        if (v.contains("sha256") && v["sha256"].is_string()) info.sha256 = v["sha256"].get<std::string>();
        if (v.contains("size") && v["size"].is_number_integer()) info.size = v["size"].get<int64_t>();
        if (v.contains("dependencies")) {
            if (!v["dependencies"].is_array()) return fail("bad dependencies of '" + name + "'");
            for (auto& d : v["dependencies"]) {
                if (!d.is_string()) return fail("bad dependencies of '" + name + "'");
                info.dependencies.push_back(d.get<std::string>());
            }
        }
        m->Add(name, std::move(info));
    }
    return m;
}

// Follows m_order, and ordered_json keeps the order of insertion, so Parse gets the bundles back
// in the same places. The at() call relies on Add filling m_order and m_infos together.
std::string BundleManifest::ToJson() const {
    nlohmann::ordered_json j;
    j["bundles"] = nlohmann::ordered_json::object();
    for (auto& name : m_order) {
        const Info& i = m_infos.at(name);
        nlohmann::ordered_json e;
        e["hash"] = i.hash.ToString();
        e["sha256"] = i.sha256;
        e["size"] = i.size;
        e["dependencies"] = i.dependencies;
        j["bundles"][name] = e;
    }
    return j.dump(2);
}

// Adding a name again replaces its info but keeps its first place: after a, b, a the order is a, b
// and a has the second info. The position stored is the index the name is about to get in m_order.
void BundleManifest::Add(const std::string& name, Info info) {
    if (m_position.emplace(name, m_order.size()).second) m_order.push_back(name);
    m_infos[name] = std::move(info);
}

const BundleManifest::Info* BundleManifest::Get(const std::string& name) const {
    auto it = m_infos.find(name);
    return it == m_infos.end() ? nullptr : &it->second;
}

Hash128 BundleManifest::GetAssetBundleHash(const std::string& name) const {
    const Info* i = Get(name);
    return i ? i->hash : Hash128{};
}

// An unlisted name gives an empty list, just like a bundle without dependencies; Get tells the two
// apart.
std::vector<std::string> BundleManifest::GetDirectDependencies(const std::string& name) const {
    const Info* i = Get(name);
    return i ? i->dependencies : std::vector<std::string>{};
}

std::vector<std::string> BundleManifest::GetAllDependencies(const std::string& name) const {
    // Walked with a list of names still to visit, not by recursion: a manifest may chain many
    // bundles. The cost follows the dependencies found, not the size of the manifest.
    std::set<std::string> all;
    // The pointers lead to the caller's name and to strings inside m_infos, neither of which
    // changes during the walk. A name is queued only when it is new to `all`, so bundles that
    // depend on each other do not loop, and the starting bundle is never in its own result.
    std::vector<const std::string*> pending{&name};
    while (!pending.empty()) {
        const Info* i = Get(*pending.back());
        pending.pop_back();
        if (!i) continue;
        for (auto& d : i->dependencies)
            if (d != name && all.insert(d).second) pending.push_back(&d);
    }
    // The result follows the manifest, not the walk. If the manifest lists c, b, a, and a needs b
    // and x while b needs c, the result for a is c, b, x: positions 0 and 1, then the unlisted x.
    // Positions are unique, so the sort never gets to comparing pointers.
    std::vector<std::pair<size_t, const std::string*>> listed;
    std::vector<std::string> out;
    for (auto& n : all) {
        auto it = m_position.find(n);
        if (it != m_position.end()) listed.emplace_back(it->second, &n);
    }
    std::sort(listed.begin(), listed.end());
    for (auto& [position, n] : listed) out.push_back(*n);
    // Names the manifest does not list keep their place at the end (Init reports them).
    for (auto& n : all)
        if (!m_infos.count(n)) out.push_back(n);
    return out;
}

// ---------------------------------------------------------------- version cache

void BundleCache::SetFolder(const std::string& dir) { CacheFolderOverride() = dir; }

std::string BundleCache::Folder() {
    if (!CacheFolderOverride().empty()) return CacheFolderOverride();
    return Files::CacheDir() + "/bundles";
}

bool BundleCache::ready() { return true; }

// The hash is in the file name, so a new version at the same address gets its own file and cannot
// be mistaken for the old one. For a local address the hash plays no part.
std::string BundleCache::PathOf(const std::string& url, const Hash128& hash) {
    // A local archive (shipped with the app) is its own cache entry.
    if (!IsHttp(url)) return url.rfind("file://", 0) == 0 ? url.substr(7) : url;
    // The address is part of the key but never of the file name: a digest stands for it.
    return Folder() + "/" + Sha256Hex(url).substr(0, 24) + "-" + hash.ToString() + ".bundle";
}

// Tells only that the file exists; its content is checked in BundleDownload::Finish. With the
// error code, a path that cannot be looked at counts as not cached instead of throwing.
bool BundleCache::IsCached(const std::string& url, const Hash128& hash) {
    std::error_code ec;
    return std::filesystem::is_regular_file(PathOf(url, hash), ec);
}

// A local archive counts as stored, since it is its own cache entry.
bool BundleCache::Store(const std::string& url, const Hash128& hash, const std::string& bytes) {
    if (!IsHttp(url)) return true;
    if (!Files::MakeDirs(Folder())) return false;
    return Files::WriteAtomic(PathOf(url, hash), bytes);
}

void BundleCache::Remove(const std::string& url, const Hash128& hash) {
    if (!IsHttp(url)) return; // never touches shipped files
    std::error_code ec;
    std::filesystem::remove(PathOf(url, hash), ec);
}

// Removes the folder itself too; Store makes it again before each write.
void BundleCache::ClearAll() {
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
}

// ---------------------------------------------------------------- fetch

std::shared_ptr<Fetch> Fetch::Start(const std::string& url, int64_t maxBytes) {
    auto f = std::shared_ptr<Fetch>(new Fetch());
    f->m_url = url;
    f->m_maxBytes = maxBytes;
    // Only an http request starts here. A local file is read in one go by the first Poll, on the
    // caller's thread. A maxBytes of 0 or less leaves the default bound of WebOptions in place.
    if (IsHttp(url)) {
        WebOptions o;
        if (maxBytes > 0) o.maxBytes = static_cast<size_t>(maxBytes);
        f->m_web = WebRequest::SendGet(url, o);
    }
    return f;
}

Fetch::~Fetch() { Abort(); }

// True means that the fetch has ended, not that it worked: the error text is empty on success.
// Further calls change nothing.
bool Fetch::Poll() {
    if (m_done) return true;
    if (m_web) {
        if (!m_web->isDone()) return false;
        const WebResult& r = m_web->result();
        if (r.isNetworkError()) m_error = r.error.empty() ? "network error" : r.error;
        else if (!r.succeeded()) m_error = "HTTP error " + std::to_string(r.status);
        else m_bytes = r.text;
        // The text and the error are copied out before the request is let go, because r may refer
        // to data inside it.
        m_web.reset();
        m_done = true;
        return true;
    }
    std::string path = m_url;
    if (path.rfind("file://", 0) == 0) path = path.substr(7);
    if (path.find("://") != std::string::npos) {
        m_error = "unsupported address scheme";
    } else {
        // A file over the bound is not read.
        std::string why;
        auto bytes =
            m_maxBytes > 0 ? Files::ReadAll(path, static_cast<size_t>(m_maxBytes), &why) : Files::ReadAll(path);
        if (bytes) m_bytes = std::move(*bytes);
        else m_error = why.empty() ? "cannot read file" : "cannot read file: " + why;
    }
    m_done = true;
    return true;
}

float Fetch::progress() const {
    if (m_done) return 1.f;
    return m_web ? m_web->downloadProgress() : 0.f;
}

// Also run by the destructor, so dropping the last reference stops a running request. A fetch that
// has already ended keeps its bytes and its error.
void Fetch::Abort() {
    if (m_web) m_web->Abort();
    m_web.reset();
    if (!m_done) {
        m_done = true;
        m_error = "aborted";
    }
}

// ---------------------------------------------------------------- bundle download

std::shared_ptr<BundleDownload> BundleDownload::Start(const std::string& url, const Expect& expect,
                                                      const std::string& bundleName) {
    auto d = std::shared_ptr<BundleDownload>(new BundleDownload());
    d->m_url = url;
    d->m_expect = expect;
    d->m_name = bundleName;
    // A fetch takes the expected size, or at most 256 MB; a cached bundle holds what a fetch took.
    const int64_t fetchBound = expect.size > 0 ? expect.size : 256LL * 1024 * 1024;
    // For a local archive this only asks whether the file exists, so it is read and checked at
    // once and the download returned is already done. An http bundle ends here too if its cached
    // file passes Finish.
    if (BundleCache::IsCached(url, expect.hash)) {
        if (auto bytes = Files::ReadAll(BundleCache::PathOf(url, expect.hash), static_cast<size_t>(fetchBound))) {
            d->Finish(*bytes, true);
            if (d->m_error.empty()) return d;
        } else {
            d->m_done = true;
            d->m_error = "cannot read bundle '" + bundleName + "'";
        }
        if (!IsHttp(url)) return d; // a local archive has nowhere else to come from
        // A damaged cache file is dropped and fetched again.
        BundleCache::Remove(url, expect.hash);
        // Undoes what the failed attempt left behind. With m_done still set, Poll would return at
        // once and the new fetch would never be driven.
        d->m_done = false;
        d->m_error.clear();
        d->m_bundle.reset();
    }
    // A local path that does not exist gets here as well, and its first Poll reports the read
    // error.
    d->m_fetch = Fetch::Start(url, fetchBound);
    return d;
}

// Marks the download done before any check, so each early return is a final failure. The cheap
// size test comes first, and the bytes are parsed only after their hash matched. A negative
// expected size skips the size test.
void BundleDownload::Finish(const std::string& bytes, bool fromCache) {
    m_done = true;
    if (m_expect.size >= 0 && static_cast<int64_t>(bytes.size()) != m_expect.size) {
        m_error = "bundle '" + m_name + "' has the wrong size (" + std::to_string(bytes.size()) + " bytes, expected " +
                  std::to_string(m_expect.size) + ")";
        return;
    }
    const std::string sha = Sha256Hex(bytes);
    // The full digest decides when the manifest gave one, and it must be in lower case to match.
    // Without it, only the first 16 bytes are compared, through the short hash.
    const bool shaOk = m_expect.sha256.empty() ? HashOfSha256Hex(sha) == m_expect.hash : sha == m_expect.sha256;
    if (!shaOk) {
        m_error = "bundle '" + m_name + "' failed its hash check";
        return;
    }
    std::string err;
    m_bundle = BundleArchive::Parse(bytes, &err);
    if (!m_bundle) {
        m_error = "bundle '" + m_name + "': " + err;
        return;
    }
    m_bundle->name(m_name);
    // A full cache only costs a fetch later; it is told all the same.
    if (!fromCache && !BundleCache::Store(m_url, m_expect.hash, bytes))
        engine::Engine::ReportError("BundleCache", "cannot keep bundle '" + m_name + "' in the cache " +
                                                       BundleCache::Folder() + "; it is fetched again next time");
}

// Like Fetch::Poll, true only means that it has ended; look at the error before using the bundle.
bool BundleDownload::Poll() {
    if (m_done) return true;
    // Reached when Dispose dropped a fetch that was still running: the next Poll then ends with an
    // error instead of waiting for ever.
    if (!m_fetch) {
        m_done = true;
        m_error = "no download";
        return true;
    }
    if (!m_fetch->Poll()) return false;
    if (!m_fetch->error().empty()) {
        m_done = true;
        m_error = "download of '" + m_name + "' failed: " + m_fetch->error();
    } else {
        Finish(m_fetch->bytes(), false);
    }
    // Finish has parsed the bytes by now, so the fetch and its copy of them can go.
    m_fetch.reset();
    return true;
}

float BundleDownload::progress() const {
    if (m_done) return 1.f;
    return m_fetch ? m_fetch->progress() : 0.f;
}

// Stops only the transfer; a bundle already parsed stays with the download.
void BundleDownload::Dispose() {
    if (m_fetch) m_fetch->Abort();
    m_fetch.reset();
}

// ---------------------------------------------------------------- builder

bool BuildBundleFolder(const std::vector<BundleSource>& bundles, const std::string& platformDir,
                       const std::string& platformName, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // Names become file names inside platformDir, so separators are not allowed, and ".." is
    // refused anywhere, even in "a..b".
    auto validName = [](const std::string& n) {
        if (n.empty() || n.find("..") != std::string::npos) return false;
        return std::all_of(n.begin(), n.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                   c == '.';
        });
    };
    if (!validName(platformName)) return fail("bad platform name '" + platformName + "'");
    // The whole list is checked before the folder is made or a file is written, so a bad list
    // leaves the disk as it was.
    std::set<std::string> names;
    for (auto& b : bundles) {
        // The manifest archive is written under the platform's name, so a bundle of that name
        // would be overwritten by it.
        if (!validName(b.name) || b.name == platformName) return fail("bad bundle name '" + b.name + "'");
        if (!names.insert(b.name).second) return fail("bundle '" + b.name + "' is listed twice");
    }
    // A loop of its own, because `names` has to be complete first: a bundle may depend on one that
    // is listed after it.
    for (auto& b : bundles)
        for (auto& d : b.dependencies)
            if (!names.count(d) || d == b.name) return fail("bundle '" + b.name + "' depends on unknown '" + d + "'");
    if (!Files::MakeDirs(platformDir)) return fail("cannot make " + platformDir);
    BundleManifest manifest;
    nlohmann::ordered_json info = nlohmann::ordered_json::object();
    nlohmann::ordered_json list;
    list["streamingBundleList"] = nlohmann::ordered_json::array();
    for (auto& b : bundles) {
        const std::string bytes = BundleArchive::Write(b.entries);
        std::string err;
        if (!Files::WriteAtomic(platformDir + "/" + b.name, bytes, &err)) return fail(err);
        BundleManifest::Info i;
        // The digest covers the whole archive file, headers included, which is what Finish hashes
        // after a fetch.
        i.sha256 = Sha256Hex(bytes);
        i.hash = HashOfSha256Hex(i.sha256);
        i.size = static_cast<int64_t>(bytes.size());
        i.dependencies = b.dependencies;
        manifest.Add(b.name, i);
        info[b.name] = {{"name", b.name}, {"preload", b.preload}, {"size", i.size}, {"crc", 0}};
        if (b.streaming) list["streamingBundleList"].push_back(b.name);
    }
    std::string err;
    // Written after the bundles, so a failed bundle write returns before a manifest listing it is
    // saved. The manifest is itself an archive with a single entry.
    const std::string manifestBundle = BundleArchive::Write({{BundleManifest::ENTRY_NAME, manifest.ToJson()}});
    if (!Files::WriteAtomic(platformDir + "/" + platformName, manifestBundle, &err)) return fail(err);
    if (!Files::WriteAtomic(platformDir + "/BundleInfo.txt", info.dump(2) + "\n", &err)) return fail(err);
    if (!Files::WriteAtomic(platformDir + "/BundleListInfo.txt", list.dump(2) + "\n", &err)) return fail(err);
    return true;
}

} // namespace platform
