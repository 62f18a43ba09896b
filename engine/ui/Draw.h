#pragma once
// The toolkit's drawing on an SDL renderer. Positions are screen pixels with the origin at the
// bottom-left and y upwards (the canvas convention); the flip to SDL's y-down happens here only.
// Consecutive triangles with the same texture and clip go out as one SDL_RenderGeometry call.
#include "engine/ui/Color.h"
#include "engine/ui/Rect.h"
#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;

namespace engine::ui {

class Texture;
class DrawContext;

// What a DrawContext without renderer was asked to draw, each call with the clip it met, and a
// fingerprint of all of it (positions, texture coordinates, colours, clips, the textures' pixel
// versions and the screen size). Equal fingerprints mean the same picture. Replay draws it; the
// textures must still be alive then. A solid fill over the whole screen hides what came before
// it, so the recording starts again from that fill.
class DrawRecording {
public:
    void Clear();
    uint64_t fingerprint() const noexcept { return m_hash; }
    void Replay(DrawContext& dc) const;
    // Calls [from, to) only (the clip is left as the last of them set it).
    void Replay(DrawContext& dc, size_t from, size_t to) const;
    size_t callCount() const noexcept { return m_calls.size(); }
    // The fingerprint of calls [0, i] (with the screen size): equal values mean the same picture
    // up to and including call i.
    uint64_t prefixFingerprint(size_t i) const { return m_prefix[i]; }

private:
    friend class DrawContext;
    struct Call {
        Texture* tex;
        bool clipped;
        Rect clip;
        bool quad;
        int first, count, firstIndex, indexCount; // vertices (a quad: 4) and indices
        glm::vec4 uv; // a quad's texture coordinates
    };
    void Mix(uint64_t v) noexcept;
    void MixFloat(float f) noexcept;
    std::vector<Call> m_calls;
    std::vector<glm::vec2> m_pos;
    std::vector<glm::vec2> m_uv;
    std::vector<Color> m_color;
    std::vector<int> m_indices;
    std::vector<uint64_t> m_prefix; // per call
    uint64_t m_hash = 0xcbf29ce484222325ull;
};

struct DrawStats {
    int drawCalls = 0;
    int triangles = 0;
};

class DrawContext {
public:
    // `screenW` x `screenH` is the logical screen; when the renderer's output has another size
    // (a high-density display) everything is scaled to it.
    DrawContext(SDL_Renderer* r, int screenW, int screenH);
    // Draws nothing: every call goes into `rec` (cleared first) instead.
    DrawContext(DrawRecording& rec, int screenW, int screenH);
    ~DrawContext();
    DrawContext(const DrawContext&) = delete;
    DrawContext& operator=(const DrawContext&) = delete;

    SDL_Renderer* renderer() const noexcept { return m_r; }
    int screenWidth() const noexcept { return m_w; }
    int screenHeight() const noexcept { return m_h; }

    // Clipping to axis-aligned screen rectangles; nested clips intersect.
    void PushClip(const Rect& screenRect);
    void PopClip();
    // Replaces every clip by `r` (none: the whole screen).
    void SetClip(const Rect* r);
    // The current clip (the whole screen when none).
    Rect clip() const;
    // True when nothing inside `bounds` could be visible under the current clip.
    bool Culled(const Rect& bounds) const;

    // A quad with corners bottom-left, top-left, top-right, bottom-right and texture coordinates
    // (u0, v0) top-left to (u1, v1) bottom-right (SDL convention, v downwards). No texture: solid.
    // Upright quads go out as plain rectangle copies and fills (far quicker on the software
    // renderer); turned or mirrored ones as triangles.
    void Quad(Texture* tex, const std::array<glm::vec2, 4>& corners, glm::vec4 uv, const Color& color);
    // Triangles: positions, texture coordinates (v downwards) and colours per vertex.
    struct Vertex {
        glm::vec2 pos;
        glm::vec2 uv;
        Color color;
    };
    void Triangles(Texture* tex, const Vertex* v, int vertexCount, const int* indices, int indexCount);

    // Sends what is batched (also done by the destructor).
    void Flush();
    const DrawStats& stats() const noexcept { return m_stats; }

private:
    friend class FrameCache;
    void Begin(Texture* tex);
    // Sends what is batched and drops every clip (the renderer's target changed).
    void ResetClip();
    bool UprightQuad(Texture* tex, const std::array<glm::vec2, 4>& c, glm::vec4 uv, const Color& color);
    // An untextured, opaque, upright quad that covers the whole screen, under no clip.
    bool CoversScreen(Texture* tex, const std::array<glm::vec2, 4>& c, const Color& color) const;
    void ApplyClip();
    void Record(Texture* tex, bool quad, const Vertex* v, int vertexCount, const int* indices, int indexCount,
                glm::vec4 uv);
    SDL_Renderer* m_r;
    DrawRecording* m_rec = nullptr;
    int m_w, m_h;
    float m_sx = 1.f, m_sy = 1.f; // logical -> output pixels
    std::vector<Rect> m_clips;
    Texture* m_batchTex = nullptr;
    bool m_batchOpen = false;
    std::vector<SDL_Vertex> m_verts;
    std::vector<int> m_indices;
    DrawStats m_stats;
};

// What lies under a frame: whoever clears a renderer for a new frame says so (the engine's frame
// loop, OffscreenTarget::Clear), and every other drawing on it takes that back, so the first
// drawing after the clear knows it starts from that colour alone.
void NoteCleared(SDL_Renderer* r, const Color& c);
void NoteDrawnOn(SDL_Renderer* r);
// True, with the colour, when nothing was drawn on `r` since it was cleared; the caller is about
// to draw, so the note is used up.
bool TakeCleared(SDL_Renderer* r, Color* c);

// Draws recorded frames on one renderer, each starting from a kept picture of its first calls:
// the longest run of calls from the first that stayed the same over the last frames. The frame
// then costs one plain copy of that picture and the calls after it. The pixels are exactly those
// of drawing every call onto the cleared renderer: the kept picture is drawn by the same calls
// from the same colour, into a picture of the output's size and pixel format.
class FrameCache {
public:
    FrameCache() = default;
    ~FrameCache();
    FrameCache(const FrameCache&) = delete;
    FrameCache& operator=(const FrameCache&) = delete;

    // Draws `rec` with `dc` (on a renderer), whose output holds nothing but `base`.
    void Draw(const DrawRecording& rec, DrawContext& dc, const Color& base);
    // Draws `rec` over whatever the output holds (every call; the kept picture stays).
    void DrawOver(const DrawRecording& rec, DrawContext& dc);
    // Drops the kept picture.
    void Forget();
    // Calls drawn from the kept picture in the last Draw (0: none was used).
    size_t reusedCalls() const noexcept { return m_reused; }

private:
    void Remember(const DrawRecording& rec);
    SDL_Renderer* m_r = nullptr;
    uint64_t m_generation = 0;
    SDL_Texture* m_tex = nullptr;
    int m_w = 0, m_h = 0;
    uint32_t m_format = 0;
    uint32_t m_base = 0; // the colour the kept picture starts from, 0xAARRGGBB
    size_t m_count = 0; // calls in the kept picture
    uint64_t m_hash = 0; // their fingerprint
    size_t m_growFrames = 0; // frames in a row whose unchanged run was longer
    size_t m_reused = 0;
    std::vector<uint64_t> m_last; // the last frame's prefix fingerprints
};

} // namespace engine::ui
