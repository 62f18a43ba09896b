#pragma once
// Pictures for the UI: a plain pixel buffer (what the art code paints with cairo), a texture that
// keeps those pixels and uploads them to whichever SDL renderer draws it, and a sprite, a region
// of a texture with a pivot and nine-slice borders.
//
// GPU copies are made lazily on the renderer that draws them. Textures never destroy a GPU copy
// outside a draw on that same renderer (a destroyed texture queues its copy for the next draw), so
// no SDL call touches a renderer that may already be gone. Whoever destroys an SDL_Renderer the
// toolkit has drawn on calls ForgetRenderer(r) first; the renderer frees its copies itself.
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace engine::ui {

// 32-bit pixels 0xAARRGGBB (native endian, the layout of cairo's ARGB32), rows top to bottom,
// no padding between rows.
struct PixelBuffer {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    // True when the colour channels are premultiplied by alpha (cairo's data is).
    bool premultiplied = false;

    PixelBuffer() = default;
    PixelBuffer(int w, int h, uint32_t fill = 0);
    // Copies rows of `stride` bytes (cairo_image_surface_get_stride) into a packed buffer.
    static PixelBuffer FromARGB32(const uint8_t* data, int width, int height, int stride, bool premultiplied);

    bool empty() const noexcept { return width <= 0 || height <= 0; }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    // Converts premultiplied pixels to straight alpha in place (no-op when already straight).
    void Unpremultiply();
};

// Pixels kept run-length packed, row by row: a row is blocks of a header word and either one
// colour repeated or a run of differing colours. Flat art takes a fraction of its plain size, and
// any row can be read on its own.
class PackedPixels {
public:
    PackedPixels() = default;
    explicit PackedPixels(const PixelBuffer& pixels);

    int width() const noexcept { return m_w; }
    int height() const noexcept { return m_h; }
    bool empty() const noexcept { return m_w <= 0 || m_h <= 0; }
    // Writes row `y` (width() pixels) to `out`.
    void Row(int y, uint32_t* out) const;
    // All pixels (straight alpha).
    PixelBuffer Unpack() const;

private:
    int m_w = 0, m_h = 0;
    std::vector<uint32_t> m_words;
    std::vector<uint32_t> m_rows; // the index in m_words of each row's first block
};

// Integer rectangle in texture pixels, origin at the top-left.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
};

class Texture {
public:
    enum class Filter { Linear, Nearest };

    // Takes the pixels (premultiplied ones are converted to straight alpha).
    static std::shared_ptr<Texture> Create(PixelBuffer pixels, Filter filter = Filter::Linear);
    // A `width` x `height` texture whose pixels `paint` makes the first time they are needed
    // (drawn, read or copied); art that may never be shown costs nothing until then. A paint
    // that gives another size is fitted to this one (cut, or padded with clear pixels). None
    // for an empty size or no paint.
    static std::shared_ptr<Texture> CreatePainted(int width, int height, std::function<PixelBuffer()> paint,
                                                  Filter filter = Filter::Linear);
    // A PNG (or any format SDL_image reads); none with `error` set when it cannot be read.
    static std::shared_ptr<Texture> Load(const std::string& path, std::string* error = nullptr);
    // A 1x1 opaque white texture shared by untextured images.
    static const std::shared_ptr<Texture>& White();

    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const noexcept { return m_w; }
    int height() const noexcept { return m_h; }
    // The pixels (kept packed; none for a scaled or turned copy, which lives on its renderer).
    PixelBuffer pixels() const {
        Paint();
        return m_pixels.Unpack();
    }
    Filter filter() const noexcept { return m_filter; }
    // Replaces the pixels; the GPU copy follows at the next draw.
    void SetPixels(PixelBuffer pixels);
    // Changes with every SetPixels. Versions are unique among all textures ever made, so a
    // version names one set of pixels even after its texture is gone.
    uint64_t version() const noexcept { return m_version; }
    // Every pixel fully opaque (drawing then needs no blending).
    bool opaque() const {
        Paint();
        return m_opaque;
    }
    // The pixels are made (always, except for a CreatePainted texture not yet needed).
    bool painted() const noexcept { return !m_paint; }

    // The GPU copy on `r`, made or refreshed when needed (draw code only). None on failure.
    SDL_Texture* Bind(SDL_Renderer* r);
    // Sets the copy's blending (draw code only; changes are remembered to skip repeats).
    void SetBlending(SDL_Texture* t, bool blend);

    // The region `src` resampled to `w` x `h` pixels and multiplied by the colour `tint`
    // (0xAARRGGBB), made on first use and kept while it is drawn (draw code only): drawing it is
    // a plain copy, neither stretched nor tinted. None when the region or size is empty.
    // The copy lives on `r` only: its pixels are not kept beside it.
    Texture* Scaled(SDL_Renderer* r, const PixelRect& src, int w, int h, uint32_t tint = 0xFFFFFFFFu);
    // The region `src` as a `w` x `h` rectangle turned by `degrees` (clockwise, rows running
    // downwards) about its centre, which lies `frac` (0..1 each) past a pixel corner, tinted:
    // made on first use and kept while it is drawn, like Scaled. Its top-left pixel is `origin`
    // pixels from that corner; its edges are smooth.
    Texture* Turned(SDL_Renderer* r, const PixelRect& src, float w, float h, float degrees, glm::vec2 frac,
                    uint32_t tint, glm::ivec2* origin);
    // Counts drawn frames; scaled copies not drawn for a while are dropped (draw code, once per
    // frame drawn on a renderer).
    static void NextDrawTick() noexcept;

private:
    Texture() = default;
    static uint64_t NextVersion() noexcept;
    // Runs a pending paint (CreatePainted) once.
    void Paint() const {
        if (m_paint) RunPaint();
    }
    void RunPaint() const;
    struct CopyKey {
        int sx = 0, sy = 0, sw = 0, sh = 0; // the region
        int w = 0, h = 0; // resampled size
        uint32_t tint = 0xFFFFFFFFu;
        bool turned = false;
        float tw = 0, th = 0, degrees = 0, fx = 0, fy = 0;
        bool operator==(const CopyKey&) const = default;
    };
    struct ScaledCopy {
        CopyKey key;
        glm::ivec2 origin{0};
        uint64_t version = 0; // of the pixels it was made from
        uint64_t lastUsed = 0; // draw tick
        std::unique_ptr<Texture> texture;
    };
    Texture* Copy(SDL_Renderer* r, const CopyKey& key, glm::ivec2* origin);
    // The GPU copy on `r` holds the current pixels.
    bool BoundTo(SDL_Renderer* r) const;
    // The GPU copy on `r` at `w` x `h` (made when there is none of that size; its pixels are
    // not set).
    SDL_Texture* GpuOfSize(SDL_Renderer* r, int w, int h);
    // Lets go of the GPU copy (none afterwards): it goes to its renderer's garbage.
    void DropGpuCopy();
    // Makes or refreshes the GPU copy on `r` from `pixels`, which are this texture's.
    SDL_Texture* Upload(SDL_Renderer* r, const PixelBuffer& pixels);
    // A scaled or turned copy: its pixels are now `w` x `h` on `r` only (the caller writes them
    // into the GPU copy returned and sets m_opaque and m_gpuVersion).
    SDL_Texture* Target(SDL_Renderer* r, int w, int h);
    // A copy takes `pixels` onto `r` without keeping them.
    SDL_Texture* TakeOnto(SDL_Renderer* r, const PixelBuffer& pixels);
    std::vector<ScaledCopy> m_scaled;
    mutable std::function<PixelBuffer()> m_paint; // the pending paint of CreatePainted
    mutable PackedPixels m_pixels; // none for a copy: its pixels live on the renderer only
    int m_w = 0, m_h = 0; // of the pixels, also for a copy
    Filter m_filter = Filter::Linear;
    uint64_t m_version = NextVersion();
    SDL_Texture* m_gpu = nullptr;
    SDL_Renderer* m_owner = nullptr;
    uint64_t m_ownerGeneration = 0;
    uint64_t m_gpuVersion = 0;
    mutable bool m_opaque = false;
    bool m_gpuBlend = true;
};

// A region of a texture. Sizes in canvas units are the pixel sizes divided by pixelsPerUnit.
struct Sprite {
    std::shared_ptr<Texture> texture;
    PixelRect rect; // region in the texture
    glm::vec2 pivot{0.5f}; // 0..1 within the region (for native-size placement)
    glm::vec4 border{0.f}; // nine-slice insets in pixels: left, bottom, right, top
    float pixelsPerUnit = 1.f;
    std::string name;

    // The whole texture (or `rect` when given), pivot in the middle, no border.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture);
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, PixelRect rect,
                                          glm::vec2 pivot = glm::vec2(0.5f), glm::vec4 border = glm::vec4(0.f));
    // Straight from a pixel buffer (its own texture).
    static std::shared_ptr<Sprite> FromPixels(PixelBuffer pixels, glm::vec4 border = glm::vec4(0.f));
    // The whole of a Texture::CreatePainted texture: painted when first drawn.
    static std::shared_ptr<Sprite> Painted(int width, int height, std::function<PixelBuffer()> paint,
                                           glm::vec4 border = glm::vec4(0.f));

    glm::vec2 size() const noexcept { return glm::vec2(rect.w, rect.h) / pixelsPerUnit; }
    bool hasBorder() const noexcept { return border != glm::vec4(0.f); }
};

// The region `src` of `pixels` (straight alpha) resampled to `w` x `h`, each direction on its
// own: bilinear when enlarging, the average of the covered pixels when shrinking; weighted by
// alpha, never reaching outside the region. Empty when the region or the size is empty.
PixelBuffer Resample(const PixelBuffer& pixels, const PixelRect& src, int w, int h);

// The generation of `r` (which renderer at that address: ForgetRenderer retires it).
uint64_t RendererGeneration(SDL_Renderer* r);
// Hands a GPU texture made on `r` in `generation` to that renderer's garbage (nothing when that
// renderer is forgotten: it freed its textures itself).
void DiscardGpuTexture(SDL_Renderer* r, uint64_t generation, SDL_Texture* t);

// Forgets every GPU copy made on `r` without touching the renderer (call before destroying it).
void ForgetRenderer(SDL_Renderer* r);
// Destroys the GPU copies queued by destroyed textures on `r` (draw code, once per frame).
void CollectGpuGarbage(SDL_Renderer* r);

} // namespace engine::ui
