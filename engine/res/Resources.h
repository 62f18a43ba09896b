#pragma once
// Built-in resources: the files under the assets folder (root(); the data layer points it at
// platform::Files::AssetsDir()), asked for
// by their path without extension ("sounds/card_throw", "Tamri.BundleSettings"), and object
// templates, which are built in code and registered by name.
//
// Every loaded thing is an Asset, an engine object with an instance id that expires when the asset
// is unloaded. Loads are typed: a text asset comes from a .txt/.json/.csv/.bytes file, an image
// from a .png, an audio clip from a .wav, a font from a .ttf/.otf, a template from the registry.
// The same decoders read the entries of asset bundles (Decode).
//
// Resource paths are relative, use '/' and never leave the assets folder: an absolute path, a
// backslash or a ".." part is refused. Main thread only.
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Object.h"
#include "engine/ui/Texture.h"

namespace engine {

class GameObject;
class Transform;

enum class AssetKind { Any = 0, Text, Image, Audio, Font, Template };

class Asset : public Object {
public:
    ~Asset() override;
    virtual AssetKind kind() const noexcept = 0;
    // The path it was loaded from (resource path or bundle entry name).
    const std::string& path() const noexcept { return m_path; }
    // Ends the asset's life: every Ref to it reads none from now on.
    void Expire() noexcept { ExpireLife(); }

protected:
    explicit Asset(std::string path);

private:
    std::string m_path;
};

class TextAsset final : public Asset {
public:
    TextAsset(std::string path, std::string bytes);
    static constexpr AssetKind Kind = AssetKind::Text;
    AssetKind kind() const noexcept override { return Kind; }
    // The content as it came (bytes), and as UTF-8 text without a byte order mark.
    const std::string& bytes() const noexcept { return m_bytes; }
    std::string_view text() const noexcept;

private:
    std::string m_bytes;
};

class ImageAsset final : public Asset {
public:
    ImageAsset(std::string path, ui::PixelBuffer pixels);
    static constexpr AssetKind Kind = AssetKind::Image;
    AssetKind kind() const noexcept override { return Kind; }
    const ui::PixelBuffer& pixels() const noexcept { return m_pixels; }
    int width() const noexcept { return m_pixels.width; }
    int height() const noexcept { return m_pixels.height; }
    // A sprite of the whole picture, made on first use.
    std::shared_ptr<ui::Sprite> sprite();

private:
    ui::PixelBuffer m_pixels;
    std::shared_ptr<ui::Sprite> m_sprite;
};

// A sound: the WAV file's bytes (what the mixer plays) and its decoded format.
class AudioClip final : public Asset {
public:
    AudioClip(std::string path, std::string wavBytes, int sampleRate, int channels, int bitsPerSample, int64_t frames);
    static constexpr AssetKind Kind = AssetKind::Audio;
    AssetKind kind() const noexcept override { return Kind; }
    const std::string& wavBytes() const noexcept { return m_bytes; }
    int frequency() const noexcept { return m_rate; }
    int channels() const noexcept { return m_channels; }
    int bitsPerSample() const noexcept { return m_bits; }
    int64_t samples() const noexcept { return m_frames; }
    // Length in seconds.
    double length() const noexcept { return m_rate > 0 ? static_cast<double>(m_frames) / m_rate : 0.0; }

private:
    std::string m_bytes;
    int m_rate, m_channels, m_bits;
    int64_t m_frames;
};

class FontAsset final : public Asset {
public:
    FontAsset(std::string path, std::string bytes, std::string file);
    static constexpr AssetKind Kind = AssetKind::Font;
    AssetKind kind() const noexcept override { return Kind; }
    const std::string& bytes() const noexcept { return m_bytes; }
    // The font file on disk when it came from one (empty for a bundle entry).
    const std::string& file() const noexcept { return m_file; }

private:
    std::string m_bytes;
    std::string m_file;
};

// An object template: a named factory that builds a scene-object hierarchy, with the local
// placement and layer the template's root has (what pools restore their instances to).
class Prefab final : public Asset {
public:
    using Factory = std::function<GameObject*()>;
    struct Placement {
        glm::vec3 position{0.f};
        glm::quat rotation{1.f, 0.f, 0.f, 0.f};
        glm::vec3 scale{1.f};
        int layer = 0;
    };
    Prefab(std::string name, Factory factory, Placement placement);
    static constexpr AssetKind Kind = AssetKind::Template;
    AssetKind kind() const noexcept override { return Kind; }
    const Placement& placement() const noexcept { return m_placement; }

    // A new copy: built at the scene root, then given the template's placement and layer. With a
    // parent it becomes the parent's last child keeping those local values. None when the factory
    // gives none.
    GameObject* Instantiate(Transform* parent = nullptr) const;

private:
    Factory m_factory;
    Placement m_placement;
};

class Resources {
public:
    // Synchronous load of `path` (no extension) as `kind`; none when nothing of that kind exists.
    // Loaded assets are cached by (path, kind) until unloaded.
    static std::shared_ptr<Asset> Load(const std::string& path, AssetKind kind);
    template<class T> static std::shared_ptr<T> Load(const std::string& path) {
        return std::dynamic_pointer_cast<T>(Load(path, T::Kind));
    }

    // An asynchronous load, completed at its first poll after the frame it was made in.
    class Request {
    public:
        bool isDone();
        float progress() const noexcept { return m_done ? 1.f : 0.f; }
        const std::shared_ptr<Asset>& asset() const noexcept { return m_asset; }

    private:
        friend class Resources;
        std::string m_path;
        AssetKind m_kind = AssetKind::Any;
        int64_t m_frame = 0;
        bool m_done = false;
        std::shared_ptr<Asset> m_asset;
    };
    static std::shared_ptr<Request> LoadAsync(const std::string& path, AssetKind kind);

    // Drops the cached asset and ends its life.
    static void UnloadAsset(const std::shared_ptr<Asset>& asset);
    // Drops every cached asset (their lives end) — tests and scene changes.
    static void UnloadAll();
    // Drops (and ends) the cached assets that nobody else holds any more; returns how many.
    static size_t UnloadUnusedAssets();
    static size_t cachedCount();

    // Decodes bytes of the given kind (a bundle entry named `name`); the extension of `name`
    // tells an ambiguous kind. None when the bytes are not of that kind.
    static std::shared_ptr<Asset> Decode(const std::string& name, const std::string& bytes, AssetKind kind);

    // Object templates built in code.
    static void RegisterTemplate(const std::string& name, Prefab::Factory factory, Prefab::Placement placement = {});
    static void UnregisterTemplate(const std::string& name);
    static bool HasTemplate(const std::string& name);

    // A relative resource path that stays inside its folder: not empty, not absolute, no
    // backslash, no NUL, no empty or ".." part.
    static bool IsSafePath(std::string_view path);
    // A single file name: IsSafePath and no '/' either.
    static bool IsSafeName(std::string_view name);

    // The path of the file that serves `path` as `kind`, empty when none does.
    static std::string FindFile(const std::string& path, AssetKind kind);
    // The assets folder: the provider's answer when one is set and not empty, otherwise the
    // "assets" folder beside the binary (or above it), else the source tree's.
    static void SetRootProvider(std::function<std::string()> provider);
    static std::string root();
    // The folder root() falls back to: the "assets" folder beside the binary or above it, else
    // the source tree's.
    static std::string DefaultRoot();
    // The "assets" folder of the source tree this binary was built from (tests, benchmarks).
    static std::string SourceAssets();
    // Forgets the cache and the template registry (tests).
    static void Reset();
};

} // namespace engine
