/*
 * Finds, decodes, caches and retires assets, and builds objects from registered factories. Load
 * checks the path, looks in the cache, then either wraps a registered factory or goes through
 * FindFile, ReadFile and Decode, and caches the result only when there is one. Decode can also be
 * called directly with bytes, and then the cache is not touched. The cache and the factory
 * registry sit in one static Registry without locking. The unload methods drop cache entries and
 * also expire the assets, so a remaining shared_ptr keeps the memory but no longer a live asset.
 */
#include "engine/res/Resources.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <optional>
#include <unordered_map>

#include "engine/GameObject.h"
#include "engine/StaticReset.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {

// Names the object from m_path, because path has already been moved from.
Asset::Asset(std::string path) : m_path(std::move(path)) { name(m_path); }
Asset::~Asset() = default;

TextAsset::TextAsset(std::string path, std::string bytes) : Asset(std::move(path)), m_bytes(std::move(bytes)) {}

// Returns a view into m_bytes, so it must not outlive the asset. The three-byte mark is skipped in
// the view only; bytes() still has it. Content shorter than three bytes simply fails the
// comparison.
std::string_view TextAsset::text() const noexcept {
    std::string_view v(m_bytes);
    if (v.substr(0, 3) == "\xEF\xBB\xBF") v.remove_prefix(3);
    return v;
}

ImageAsset::ImageAsset(std::string path, ui::PixelBuffer pixels)
    : Asset(std::move(path)), m_pixels(std::move(pixels)) {}

std::shared_ptr<ui::Sprite> ImageAsset::sprite() {
    if (!m_sprite) m_sprite = ui::Sprite::FromPixels(m_pixels);
    return m_sprite;
}

AudioClip::AudioClip(std::string path, std::string wavBytes, int sampleRate, int channels, int bitsPerSample,
                     int64_t frames)
    : Asset(std::move(path)),
      m_bytes(std::move(wavBytes)),
      m_rate(sampleRate),
      m_channels(channels),
      m_bits(bitsPerSample),
      m_frames(frames) {}

FontAsset::FontAsset(std::string path, std::string bytes, std::string file)
    : Asset(std::move(path)), m_bytes(std::move(bytes)), m_file(std::move(file)) {}

Prefab::Prefab(std::string name, Factory factory, Placement placement)
    : Asset(std::move(name)), m_factory(std::move(factory)), m_placement(placement) {}

GameObject* Prefab::Instantiate(Transform* parent) const {
    if (!m_factory) return nullptr;
    GameObject* go = m_factory();
    if (!IsAlive(go)) return nullptr;
    Transform& t = go->transform();
    // Parenting comes before the placement, so the values written below are local to the new
    // parent.
    if (parent) t.SetParent(parent, false);
    t.SetLocalPosition(m_placement.position);
    t.SetLocalRotation(m_placement.rotation);
    t.localScale = m_placement.scale;
    go->layer = m_placement.layer;
    return go;
}

namespace {

// Function-local static, built at the first call, so it can be used from other static initializers
// whatever their order. Reg() works the same way.
std::function<std::string()>& RootProvider() {
    static std::function<std::string()> provider;
    return provider;
}

bool IsFile(const std::string& path) {
    // The error_code overload reports a missing or unreadable path as false instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    // Only a read error on the input counts as failure. An empty file sets the fail bit on ss, not
    // on in, and so comes back as an empty string rather than nullopt.
    if (in.bad()) return std::nullopt;
    return ss.str();
}

struct Key {
    std::string path;
    AssetKind kind;
    bool operator==(const Key&) const = default;
};
struct KeyHash {
    size_t operator()(const Key& k) const noexcept {
        // Mixes the kind in, so that one path cached under several kinds spreads over different
        // hash values.
        return std::hash<std::string>()(k.path) ^ (static_cast<size_t>(k.kind) * 0x9E3779B97F4A7C15ull);
    }
};

struct Registry {
    std::unordered_map<Key, std::shared_ptr<Asset>, KeyHash> cache;
    std::map<std::string, std::pair<Prefab::Factory, Prefab::Placement>> templates;
};
Registry& Reg() {
    static Registry r;
    return r;
}

// The order of a list is the order FindFile tries. The empty entry at the end of text lets a path
// that already carries its extension match: "a.txt" is tried as "a.txt.txt" and so on, and at last
// as "a.txt". Template and Any have no extensions and therefore never match a file.
const std::vector<std::string>& Extensions(AssetKind kind) {
    static const std::vector<std::string> text{".txt", ".json", ".csv", ".bytes", ".xml", ""};
    static const std::vector<std::string> image{".png"};
    static const std::vector<std::string> audio{".wav"};
    static const std::vector<std::string> font{".ttf", ".otf"};
    static const std::vector<std::string> none{};
    switch (kind) {
    case AssetKind::Text: return text;
    case AssetKind::Image: return image;
    case AssetKind::Audio: return audio;
    case AssetKind::Font: return font;
    default: return none;
    }
}

uint32_t Le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Walks the RIFF chunks for the format and the size of the sample data, and keeps the whole file
// in the clip. The format chunk has to come before the data chunk, since the walk stops at the
// data; otherwise the rate is still 0 and the result is null.
std::shared_ptr<Asset> DecodeWav(const std::string& name, const std::string& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    if (n < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return nullptr;
    int rate = 0, channels = 0, bits = 0, blockAlign = 0;
    int64_t dataBytes = -1;
    size_t pos = 12;
    while (pos + 8 <= n) {
        const uint32_t size = Le32(p + pos + 4);
        const size_t body = pos + 8;
        if (std::memcmp(p + pos, "fmt ", 4) == 0) {
            // The fields read below reach 16 bytes into the chunk, so both its declared size and
            // the bytes really present must cover them.
            if (size < 16 || body + 16 > n) return nullptr;
            channels = Le16(p + body + 2);
            rate = static_cast<int>(Le32(p + body + 4));
            blockAlign = Le16(p + body + 12);
            bits = Le16(p + body + 14);
        } else if (std::memcmp(p + pos, "data", 4) == 0) {
            // Clamps a declared size that runs past the end of the buffer: 1000 declared with 400
            // bytes left gives 400.
            dataBytes = static_cast<int64_t>(std::min<size_t>(size, n - body));
            break;
        }
        // Chunks are padded to an even length that the size field does not count, so a size of 5
        // advances 6 bytes past the header.
        const size_t next = body + size + (size & 1u);
        if (next <= pos) break;
        pos = next;
    }
    // A rate above the int range turns negative in the cast and is refused here. blockAlign must
    // be positive because it is the divisor below: 176400 data bytes at 4 bytes a frame are 44100
    // frames, one second at 44100 Hz.
    if (rate <= 0 || channels <= 0 || blockAlign <= 0 || dataBytes < 0) return nullptr;
    return std::make_shared<AudioClip>(name, bytes, rate, channels, bits, dataBytes / blockAlign);
}

std::shared_ptr<Asset> DecodeImage(const std::string& name, const std::string& bytes) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return nullptr;
    // The 1 hands rw over to SDL_image, which closes it on success and on failure, so it must not
    // be closed here.
    SDL_Surface* raw = IMG_Load_RW(rw, 1);
    if (!raw) return nullptr;
    // Brings whatever format the file had to 32-bit ARGB, the layout FromARGB32 is given. The
    // converted surface is a separate one, so raw can be freed before the result is checked.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (!s) return nullptr;
    ui::PixelBuffer buf;
    SDL_LockSurface(s);
    buf = ui::PixelBuffer::FromARGB32(static_cast<const uint8_t*>(s->pixels), s->w, s->h, s->pitch, false);
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return std::make_shared<ImageAsset>(name, std::move(buf));
}

// Recognizes a font by its first four bytes. The first signature contains NULs, so it is built
// with an explicit length; a plain literal would end at its first byte.
bool IsFontBytes(const std::string& b) {
    if (b.size() < 4) return false;
    return b.compare(0, 4, std::string("\0\1\0\0", 4)) == 0 || b.compare(0, 4, "OTTO") == 0 ||
           b.compare(0, 4, "true") == 0 || b.compare(0, 4, "ttcf") == 0;
}

// Makes a new Prefab with its own copy of the factory at each call. Sharing one instance comes
// from the cache in Load.
std::shared_ptr<Asset> MakeTemplate(const std::string& name) {
    auto& t = Reg().templates;
    auto it = t.find(name);
    if (it == t.end()) return nullptr;
    return std::make_shared<Prefab>(name, it->second.first, it->second.second);
}

} // namespace

// Checks the path part by part between slashes. "a//b" and "a/" fail on an empty part and "a/../b"
// on the "..", while a "." part passes here and is refused only by IsSafeName.
bool Resources::IsSafePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos || path.find(':') != std::string_view::npos)
        return false;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        const std::string_view part =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "..") return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

bool Resources::IsSafeName(std::string_view name) {
    return IsSafePath(name) && name.find('/') == std::string_view::npos && name != ".";
}

std::string Resources::FindFile(const std::string& path, AssetKind kind) {
    if (!IsSafePath(path)) return {};
    const std::string base = root() + "/" + path;
    for (const std::string& ext : Extensions(kind))
        if (IsFile(base + ext)) return base + ext;
    return {};
}

std::shared_ptr<Asset> Resources::Decode(const std::string& name, const std::string& bytes, AssetKind kind) {
    switch (kind) {
    case AssetKind::Text: return std::make_shared<TextAsset>(name, bytes);
    case AssetKind::Image: return DecodeImage(name, bytes);
    case AssetKind::Audio: return DecodeWav(name, bytes);
    case AssetKind::Font:
        if (!IsFontBytes(bytes)) return nullptr;
        return std::make_shared<FontAsset>(name, bytes, std::string());
    case AssetKind::Template: {
        // A bundle entry of a template holds the registered template's name.
        std::string ref = bytes;
        while (!ref.empty() && (ref.back() == '\n' || ref.back() == '\r' || ref.back() == ' ')) ref.pop_back();
        return MakeTemplate(ref);
    }
    case AssetKind::Any: {
        // The text from the last dot on picks the decoder: "icons/a.png" goes to the image
        // decoder, ".prefab" to the templates, and an unknown or absent extension to text.
        auto dot = name.rfind('.');
        std::string ext = dot == std::string::npos ? "" : name.substr(dot);
        for (AssetKind k : {AssetKind::Image, AssetKind::Audio, AssetKind::Font})
            for (const auto& e : Extensions(k))
                if (e == ext) return Decode(name, bytes, k);
        if (ext == ".prefab") return Decode(name, bytes, AssetKind::Template);
        return Decode(name, bytes, AssetKind::Text);
    }
    }
    return nullptr;
}

std::shared_ptr<Asset> Resources::Load(const std::string& path, AssetKind kind) {
    if (!IsSafePath(path)) return nullptr;
    auto& cache = Reg().cache;
    if (auto it = cache.find({path, kind}); it != cache.end()) {
        // An asset can be expired by its holder without leaving the cache, so a dead entry is
        // dropped and loaded afresh.
        if (it->second && it->second->alive()) return it->second;
        cache.erase(it);
    }
    std::shared_ptr<Asset> asset;
    if (kind == AssetKind::Any) {
        // The first kind that loads wins, so with both logo.png and logo.txt the image is
        // returned. The recursive call caches under the concrete kind, and no entry is made under
        // Any. Text comes last because its empty extension accepts a bare file name.
        for (AssetKind k : {AssetKind::Template, AssetKind::Image, AssetKind::Audio, AssetKind::Font, AssetKind::Text})
            if ((asset = Load(path, k))) return asset;
        return nullptr;
    }
    if (kind == AssetKind::Template) {
        asset = MakeTemplate(path);
    } else {
        const std::string file = FindFile(path, kind);
        if (file.empty()) return nullptr;
        auto bytes = ReadFile(file);
        if (!bytes) return nullptr;
        asset = Decode(path, *bytes, kind);
        // Decode knows only bytes and leaves the file name empty, so a font read from disk is
        // rebuilt with its file path.
        if (auto* f = dynamic_cast<FontAsset*>(asset.get()))
            asset = std::make_shared<FontAsset>(path, f->bytes(), file);
    }
    if (asset) cache[{path, kind}] = asset;
    return asset;
}

// The poll itself does the loading, synchronously, and a request that is never polled loads
// nothing. Made in frame 10, it answers false throughout frame 10 and loads at the first poll from
// frame 11 on. A failed load is also done, with a null asset.
bool Resources::Request::isDone() {
    if (m_done) return true;
    if (Time::frameCount() <= m_frame) return false;
    m_asset = Resources::Load(m_path, m_kind);
    m_done = true;
    return true;
}

std::shared_ptr<Resources::Request> Resources::LoadAsync(const std::string& path, AssetKind kind) {
    auto r = std::make_shared<Request>();
    r->m_path = path;
    r->m_kind = kind;
    r->m_frame = Time::frameCount();
    return r;
}

// Removes the asset under whichever keys it is cached. An asset that never was in the cache, such
// as a decoded bundle entry, is expired all the same.
void Resources::UnloadAsset(const std::shared_ptr<Asset>& asset) {
    if (!asset) return;
    auto& cache = Reg().cache;
    for (auto it = cache.begin(); it != cache.end();) {
        if (it->second == asset) it = cache.erase(it);
        else ++it;
    }
    asset->Expire();
}

void Resources::UnloadAll() {
    for (auto& [k, a] : Reg().cache)
        if (a) a->Expire();
    Reg().cache.clear();
}

size_t Resources::UnloadUnusedAssets() {
    size_t n = 0;
    auto& cache = Reg().cache;
    for (auto it = cache.begin(); it != cache.end();) {
        // A count of 1 means that the cache is the sole owner.
        if (!it->second || it->second.use_count() == 1) {
            if (it->second) it->second->Expire();
            it = cache.erase(it);
            ++n;
        } else {
            ++it;
        }
    }
    return n;
}

size_t Resources::cachedCount() { return Reg().cache.size(); }

void Resources::RegisterTemplate(const std::string& name, Prefab::Factory factory, Prefab::Placement placement) {
    if (name.empty() || !factory) return;
    Reg().templates[name] = {std::move(factory), placement};
    // Drops the Prefab cached from an earlier registration, so the next Load uses the new factory.
    // Prefabs already handed out keep their old one and are not expired.
    Reg().cache.erase({name, AssetKind::Template});
}

void Resources::UnregisterTemplate(const std::string& name) {
    Reg().templates.erase(name);
    Reg().cache.erase({name, AssetKind::Template});
}

bool Resources::HasTemplate(const std::string& name) { return Reg().templates.count(name) != 0; }

std::string Resources::DefaultRoot() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // Climbs from the binary's folder: /opt/game/bin/app tries /opt/game/bin/assets,
        // /opt/game/assets, /opt/assets and /assets. The parent of the root folder is the root
        // itself, so the check for it is what ends the loop.
        for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
            if (fs::is_directory(dir / "assets", ec)) return (dir / "assets").string();
            if (dir == dir.root_path()) break;
        }
    }
    return SourceAssets();
}

std::string Resources::SourceAssets() {
#ifdef PELMORA_SOURCE_DIR
    return std::string(PELMORA_SOURCE_DIR) + "/assets";
#else
    return "assets";
#endif
}

void Resources::SetRootProvider(std::function<std::string()> provider) { RootProvider() = std::move(provider); }

// Asks the provider at each call, so a changed answer takes effect at once. The fallback is
// searched for once and then kept for the life of the process.
std::string Resources::root() {
    if (RootProvider()) {
        std::string r = RootProvider()();
        if (!r.empty()) return r;
    }
    static const std::string fallback = DefaultRoot();
    return fallback;
}

// Expires the cached assets before forgetting the factories. The root provider stays set.
void Resources::Reset() {
    UnloadAll();
    Reg().templates.clear();
}

const StaticReset kResetResources("Resources", &Resources::Reset, StaticReset::Stage::Engine, 3);

} // namespace engine
