#include "engine/ui/Draw.h"
#include "engine/ui/Texture.h"
#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace engine::ui {

namespace {
SDL_Color ToSdl(const Color& c) {
    auto b = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    return SDL_Color{b(c.r), b(c.g), b(c.b), b(c.a)};
}

// The colour as 0xAARRGGBB.
uint32_t Argb(const SDL_Color& c) {
    return static_cast<uint32_t>(c.a) << 24 | static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
}
} // namespace

DrawContext::DrawContext(SDL_Renderer* r, int screenW, int screenH) : m_r(r), m_w(screenW), m_h(screenH) {
    int ow = 0, oh = 0;
    if (m_r && SDL_GetRendererOutputSize(m_r, &ow, &oh) == 0 && m_w > 0 && m_h > 0) {
        m_sx = static_cast<float>(ow) / m_w;
        m_sy = static_cast<float>(oh) / m_h;
    }
    if (m_r) {
        SDL_RenderSetClipRect(m_r, nullptr);
        CollectGpuGarbage(m_r);
        Texture::NextDrawTick();
    }
    m_verts.reserve(1024);
    m_indices.reserve(1536);
}

DrawContext::DrawContext(DrawRecording& rec, int screenW, int screenH)
    : m_r(nullptr), m_rec(&rec), m_w(screenW), m_h(screenH) {
    rec.Clear();
    rec.Mix(static_cast<uint64_t>(static_cast<uint32_t>(screenW)) << 32 | static_cast<uint32_t>(screenH));
}

DrawContext::~DrawContext() {
    Flush();
    if (m_r) SDL_RenderSetClipRect(m_r, nullptr);
}

Rect DrawContext::clip() const {
    return m_clips.empty() ? Rect(0, 0, static_cast<float>(m_w), static_cast<float>(m_h)) : m_clips.back();
}

bool DrawContext::Culled(const Rect& b) const { return !clip().Overlaps(b); }

void DrawContext::PushClip(const Rect& r) {
    Flush();
    m_clips.push_back(clip().Intersect(r));
    ApplyClip();
}

void DrawContext::PopClip() {
    if (m_clips.empty()) return;
    Flush();
    m_clips.pop_back();
    ApplyClip();
}

void DrawContext::SetClip(const Rect* r) {
    if (!r && m_clips.empty()) return;
    if (r && m_clips.size() == 1 && m_clips.back() == *r) return;
    Flush();
    m_clips.clear();
    if (r) m_clips.push_back(Rect(0, 0, static_cast<float>(m_w), static_cast<float>(m_h)).Intersect(*r));
    ApplyClip();
}

void DrawContext::ApplyClip() {
    if (!m_r) return;
    if (m_clips.empty()) {
        SDL_RenderSetClipRect(m_r, nullptr);
        return;
    }
    const Rect& c = m_clips.back();
    SDL_Rect sr;
    sr.x = static_cast<int>(std::floor(c.x * m_sx));
    sr.y = static_cast<int>(std::floor((m_h - c.yMax()) * m_sy));
    sr.w = std::max(0, static_cast<int>(std::ceil(c.xMax() * m_sx)) - sr.x);
    sr.h = std::max(0, static_cast<int>(std::ceil((m_h - c.y) * m_sy)) - sr.y);
    if (sr.w == 0 || sr.h == 0) {
        sr.w = 0;
        sr.h = 0;
    }
    SDL_RenderSetClipRect(m_r, &sr);
}

void DrawContext::ResetClip() {
    Flush();
    m_clips.clear();
    if (m_r) SDL_RenderSetClipRect(m_r, nullptr);
}

void DrawContext::Begin(Texture* tex) {
    if (m_batchOpen && tex == m_batchTex) return;
    Flush();
    m_batchTex = tex;
    m_batchOpen = true;
}

bool DrawContext::UprightQuad(Texture* tex, const std::array<glm::vec2, 4>& c, glm::vec4 uv, const Color& color) {
    if (!(uv.x < uv.z && uv.y < uv.w)) return false; // a flipped texture region
    const bool upright = c[0].x == c[1].x && c[2].x == c[3].x && c[0].y == c[3].y && c[1].y == c[2].y;
    // A rectangle turned in the plane (a tilted card) is one rotated copy; skewed or mirrored
    // quads (a card half turned over) are left to the triangles.
    double angle = 0;
    SDL_FRect dst;
    if (upright) {
        if (!(c[0].x < c[2].x && c[0].y < c[2].y)) return false;
        dst = {c[0].x * m_sx, (m_h - c[2].y) * m_sy, (c[2].x - c[0].x) * m_sx, (c[2].y - c[0].y) * m_sy};
    } else {
        if (m_sx != m_sy) return false;
        const glm::vec2 ex = c[3] - c[0], ey = c[1] - c[0];
        const float w = glm::length(ex), h = glm::length(ey);
        if (w <= 0 || h <= 0) return true;
        if (std::abs(glm::dot(ex, ey)) > 1e-3f * w * h) return false; // not square-cornered
        if (ex.x * ey.y - ex.y * ey.x <= 0) return false; // mirrored
        if (glm::length(c[2] - c[1] - ex) > 1e-3f * w) return false; // not a parallelogram
        const glm::vec2 mid = (c[0] + c[2]) * 0.5f;
        dst = {(mid.x - w * 0.5f) * m_sx, (m_h - mid.y - h * 0.5f) * m_sy, w * m_sx, h * m_sy};
        angle = -std::atan2(ex.y, ex.x) * 180.0 / 3.14159265358979323846; // SDL turns clockwise, y down
        if (!tex) { // a solid colour: the white texel, tinted
            tex = Texture::White().get();
            uv = {0, 0, 1, 1};
        }
    }
    if (!m_clips.empty() && m_clips.back().empty()) return true;
    SDL_Color col = ToSdl(color);
    if (!tex) {
        Flush();
        SDL_SetRenderDrawBlendMode(m_r, col.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(m_r, col.r, col.g, col.b, col.a);
        SDL_RenderFillRectF(m_r, &dst);
        SDL_SetRenderDrawBlendMode(m_r, SDL_BLENDMODE_BLEND);
        ++m_stats.drawCalls;
        m_stats.triangles += 2;
        return true;
    }
    const float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
    const float sx = uv.x * tw, sy = uv.y * th, sw = (uv.z - uv.x) * tw, sh = (uv.w - uv.y) * th;
    // Only whole texels map onto a source rectangle; other regions go as triangles.
    if (std::abs(sx - std::round(sx)) > 1e-3f || std::abs(sy - std::round(sy)) > 1e-3f ||
        std::abs(sw - std::round(sw)) > 1e-3f || std::abs(sh - std::round(sh)) > 1e-3f)
        return false;
    Flush();
    SDL_Rect src{static_cast<int>(std::lround(sx)), static_cast<int>(std::lround(sy)),
                 static_cast<int>(std::lround(sw)), static_cast<int>(std::lround(sh))};
    if (src.w <= 0 || src.h <= 0) return true;
    if (upright) {
        // Whole pixels from the rounded edges: pieces that share an edge (the parts of a sliced
        // panel) meet without a gap at any scale, where cutting position and width apart would
        // drop a column or row between them.
        const float x0 = std::round(dst.x), y0 = std::round(dst.y), x1 = std::round(dst.x + dst.w),
                    y1 = std::round(dst.y + dst.h);
        if (x1 <= x0 || y1 <= y0) return true;
        const SDL_Rect whole{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                             static_cast<int>(y1 - y0)};
        // A smooth picture drawn at another size is drawn from a copy made at that size: the
        // copy is plain (stretching on every draw is the slow part of the software renderer) and
        // a shrunk picture averages what it covers instead of skipping pixels.
        // Tinted or faded pictures likewise: the software renderer's tinting copy is several
        // times slower than its plain one.
        const bool resized = src.w != whole.w || src.h != whole.h;
        const uint32_t tint = Argb(col);
        if ((resized && tex->filter() == Texture::Filter::Linear) || (!resized && tint != 0xFFFFFFFFu)) {
            if (Texture* scaled = tex->Scaled(m_r, {src.x, src.y, src.w, src.h}, whole.w, whole.h, tint)) {
                tex = scaled;
                src = {0, 0, whole.w, whole.h};
                col = SDL_Color{255, 255, 255, 255};
            }
        }
        SDL_Texture* t = tex->Bind(m_r);
        if (!t) return true;
        tex->SetBlending(t, !(tex->opaque() && col.a == 255));
        SDL_SetTextureColorMod(t, col.r, col.g, col.b);
        SDL_SetTextureAlphaMod(t, col.a);
        SDL_RenderCopy(m_r, t, &src, &whole);
    } else {
        // A turned picture is drawn from a copy made turned, kept like the scaled ones (the
        // software renderer turns a picture anew on every draw, slowest of all its paths). The
        // copy depends on where the centre falls within a pixel, so it lines up exactly.
        const float cx = dst.x + dst.w * 0.5f, cy = dst.y + dst.h * 0.5f;
        const float px = std::floor(cx), py = std::floor(cy);
        const uint32_t tint = Argb(col);
        glm::ivec2 at{0};
        Texture* turned = tex->Turned(m_r, {src.x, src.y, src.w, src.h}, dst.w, dst.h, static_cast<float>(angle),
                                      {cx - px, cy - py}, tint, &at);
        if (!turned) return true;
        SDL_Texture* t = turned->Bind(m_r);
        if (!t) return true;
        turned->SetBlending(t, true); // turned copies have open corners
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaMod(t, 255);
        const SDL_Rect whole{static_cast<int>(px) + at.x, static_cast<int>(py) + at.y, turned->width(),
                             turned->height()};
        SDL_RenderCopy(m_r, t, nullptr, &whole);
    }
    ++m_stats.drawCalls;
    m_stats.triangles += 2;
    return true;
}

bool DrawContext::CoversScreen(Texture* tex, const std::array<glm::vec2, 4>& c, const Color& color) const {
    if (tex || ToSdl(color).a != 255) return false;
    const bool upright = c[0].x == c[1].x && c[2].x == c[3].x && c[0].y == c[3].y && c[1].y == c[2].y;
    if (!upright) return false;
    const float w = static_cast<float>(m_w), h = static_cast<float>(m_h);
    const Rect k = clip();
    const bool whole = k.x <= 0.f && k.y <= 0.f && k.xMax() >= w && k.yMax() >= h;
    return whole && std::min(c[0].x, c[2].x) <= 0.f && std::min(c[0].y, c[2].y) <= 0.f &&
           std::max(c[0].x, c[2].x) >= w && std::max(c[0].y, c[2].y) >= h;
}

void DrawContext::Quad(Texture* tex, const std::array<glm::vec2, 4>& c, glm::vec4 uv, const Color& color) {
    if (m_rec) {
        // A solid fill over the whole screen hides everything recorded before it: the recording
        // starts again from it, so what goes on underneath (a hand dealt under a full-screen
        // screen) neither changes the fingerprint nor costs drawing.
        if (CoversScreen(tex, c, color)) {
            m_rec->Clear();
            m_rec->Mix(static_cast<uint64_t>(static_cast<uint32_t>(m_w)) << 32 | static_cast<uint32_t>(m_h));
        }
        const Vertex v[4] = {{c[0], {}, color}, {c[1], {}, color}, {c[2], {}, color}, {c[3], {}, color}};
        Record(tex, true, v, 4, nullptr, 0, uv);
        return;
    }
    if (!m_r) return;
    if (UprightQuad(tex, c, uv, color)) return;
    Vertex v[4] = {
        {c[0], {uv.x, uv.w}, color},
        {c[1], {uv.x, uv.y}, color},
        {c[2], {uv.z, uv.y}, color},
        {c[3], {uv.z, uv.w}, color},
    };
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    Triangles(tex, v, 4, idx, 6);
}

void DrawContext::Triangles(Texture* tex, const Vertex* v, int vertexCount, const int* indices, int indexCount) {
    if (m_rec && vertexCount > 0 && indexCount > 0) {
        Record(tex, false, v, vertexCount, indices, indexCount, {});
        return;
    }
    if (!m_r || vertexCount <= 0 || indexCount <= 0) return;
    if (!m_clips.empty() && m_clips.back().empty()) return;
    Begin(tex);
    const int base = static_cast<int>(m_verts.size());
    for (int i = 0; i < vertexCount; ++i) {
        SDL_Vertex sv;
        sv.position.x = v[i].pos.x * m_sx;
        sv.position.y = (m_h - v[i].pos.y) * m_sy;
        sv.tex_coord.x = v[i].uv.x;
        sv.tex_coord.y = v[i].uv.y;
        sv.color = ToSdl(v[i].color);
        m_verts.push_back(sv);
    }
    for (int i = 0; i < indexCount; ++i) m_indices.push_back(base + indices[i]);
    m_stats.triangles += indexCount / 3;
}

void DrawContext::Record(Texture* tex, bool quad, const Vertex* v, int vertexCount, const int* indices, int indexCount,
                         glm::vec4 uv) {
    DrawRecording& r = *m_rec;
    DrawRecording::Call call{tex,
                             !m_clips.empty(),
                             m_clips.empty() ? Rect() : m_clips.back(),
                             quad,
                             static_cast<int>(r.m_pos.size()),
                             vertexCount,
                             static_cast<int>(r.m_indices.size()),
                             indexCount,
                             uv};
    r.Mix(quad ? 1 : 2);
    r.Mix(tex ? tex->version() : 0);
    r.Mix(tex ? static_cast<uint64_t>(tex->filter()) : 0);
    r.Mix(call.clipped);
    if (call.clipped) {
        r.MixFloat(call.clip.x);
        r.MixFloat(call.clip.y);
        r.MixFloat(call.clip.width);
        r.MixFloat(call.clip.height);
    }
    r.MixFloat(uv.x);
    r.MixFloat(uv.y);
    r.MixFloat(uv.z);
    r.MixFloat(uv.w);
    r.Mix(static_cast<uint64_t>(vertexCount) << 32 | static_cast<uint32_t>(indexCount));
    for (int i = 0; i < vertexCount; ++i) {
        r.m_pos.push_back(v[i].pos);
        r.m_uv.push_back(v[i].uv);
        r.m_color.push_back(v[i].color);
        r.MixFloat(v[i].pos.x);
        r.MixFloat(v[i].pos.y);
        r.MixFloat(v[i].uv.x);
        r.MixFloat(v[i].uv.y);
        r.MixFloat(v[i].color.r);
        r.MixFloat(v[i].color.g);
        r.MixFloat(v[i].color.b);
        r.MixFloat(v[i].color.a);
    }
    for (int i = 0; i < indexCount; ++i) {
        r.m_indices.push_back(indices[i]);
        r.Mix(static_cast<uint32_t>(indices[i]));
    }
    r.m_calls.push_back(call);
    r.m_prefix.push_back(r.m_hash);
}

void DrawRecording::Clear() {
    m_calls.clear();
    m_pos.clear();
    m_uv.clear();
    m_color.clear();
    m_indices.clear();
    m_prefix.clear();
    m_hash = 0xcbf29ce484222325ull;
}

void DrawRecording::Mix(uint64_t v) noexcept {
    m_hash ^= v + 0x9e3779b97f4a7c15ull + (m_hash << 6) + (m_hash >> 2);
    m_hash *= 0x100000001b3ull;
}

void DrawRecording::MixFloat(float f) noexcept {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    Mix(bits);
}

void DrawRecording::Replay(DrawContext& dc) const {
    Replay(dc, 0, m_calls.size());
    dc.SetClip(nullptr);
}

void DrawRecording::Replay(DrawContext& dc, size_t from, size_t to) const {
    std::vector<DrawContext::Vertex> v;
    to = std::min(to, m_calls.size());
    for (size_t i = from; i < to; ++i) {
        const Call& c = m_calls[i];
        dc.SetClip(c.clipped ? &c.clip : nullptr);
        if (c.quad) {
            const size_t f = static_cast<size_t>(c.first);
            dc.Quad(c.tex, {m_pos[f], m_pos[f + 1], m_pos[f + 2], m_pos[f + 3]}, c.uv, m_color[f]);
            continue;
        }
        v.clear();
        for (int i = 0; i < c.count; ++i) {
            const size_t k = static_cast<size_t>(c.first + i);
            v.push_back({m_pos[k], m_uv[k], m_color[k]});
        }
        dc.Triangles(c.tex, v.data(), c.count, &m_indices[static_cast<size_t>(c.firstIndex)], c.indexCount);
    }
}

void DrawContext::Flush() {
    if (!m_batchOpen) return;
    m_batchOpen = false;
    if (m_verts.empty()) return;
    SDL_Texture* t = m_batchTex ? m_batchTex->Bind(m_r) : nullptr;
    if (m_batchTex && !t) { // upload failed: draw nothing rather than solid boxes
        m_verts.clear();
        m_indices.clear();
        return;
    }
    if (t) { // triangles blend at their edges, and their vertex colours apply in full
        m_batchTex->SetBlending(t, true);
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaMod(t, 255);
    }
    SDL_RenderGeometry(m_r, t, m_verts.data(), static_cast<int>(m_verts.size()), m_indices.data(),
                       static_cast<int>(m_indices.size()));
    ++m_stats.drawCalls;
    m_verts.clear();
    m_indices.clear();
}

// ---------------------------------------------------------------- what lies under a frame

namespace {
std::vector<std::pair<SDL_Renderer*, Color>>& Cleared() {
    static std::vector<std::pair<SDL_Renderer*, Color>> c;
    return c;
}
} // namespace

void NoteCleared(SDL_Renderer* r, const Color& c) {
    if (!r) return;
    for (auto& e : Cleared())
        if (e.first == r) {
            e.second = c;
            return;
        }
    Cleared().emplace_back(r, c);
}

void NoteDrawnOn(SDL_Renderer* r) {
    auto& v = Cleared();
    v.erase(std::remove_if(v.begin(), v.end(), [r](const auto& e) { return e.first == r; }), v.end());
}

bool TakeCleared(SDL_Renderer* r, Color* c) {
    for (const auto& e : Cleared())
        if (e.first == r) {
            if (c) *c = e.second;
            NoteDrawnOn(r);
            return true;
        }
    return false;
}

// ---------------------------------------------------------------- FrameCache

namespace {
// Frames in a row whose unchanged run reaches past the kept picture before the picture takes in
// the longer run: a part that changes only now and then would otherwise make the picture be
// drawn again from the first call each time it changes.
constexpr size_t kGrowAfter = 3;

} // namespace

FrameCache::~FrameCache() { Forget(); }

void FrameCache::Forget() {
    if (m_tex) DiscardGpuTexture(m_r, m_generation, m_tex);
    m_tex = nullptr;
    m_count = 0;
    m_hash = 0;
    m_growFrames = 0;
}

void FrameCache::Remember(const DrawRecording& rec) {
    m_last.resize(rec.callCount());
    for (size_t i = 0; i < m_last.size(); ++i) m_last[i] = rec.prefixFingerprint(i);
}

void FrameCache::DrawOver(const DrawRecording& rec, DrawContext& dc) {
    m_reused = 0;
    Remember(rec);
    rec.Replay(dc);
}

void FrameCache::Draw(const DrawRecording& rec, DrawContext& dc, const Color& base) {
    SDL_Renderer* r = dc.renderer();
    m_reused = 0;
    const size_t n = rec.callCount();
    if (!r) return;
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(r, &ow, &oh);
    SDL_Window* win = SDL_RenderGetWindow(r);
    uint32_t format = win ? SDL_GetWindowPixelFormat(win) : static_cast<uint32_t>(SDL_PIXELFORMAT_ARGB8888);
    if (format == SDL_PIXELFORMAT_UNKNOWN) format = SDL_PIXELFORMAT_ARGB8888;
    const SDL_Color b = ToSdl(base);
    const uint64_t generation = RendererGeneration(r);
    if (r != m_r || generation != m_generation || ow != m_w || oh != m_h || format != m_format || Argb(b) != m_base) {
        Forget();
        m_r = r;
        m_generation = generation;
        m_w = ow;
        m_h = oh;
        m_format = format;
        m_base = Argb(b);
    }
    // The run of calls that are the same as in the last frame (a call's fingerprint covers every
    // call before it, so the run ends at the first that differs).
    size_t same = 0;
    while (same < n && same < m_last.size() && rec.prefixFingerprint(same) == m_last[same]) ++same;
    Remember(rec);
    const bool valid = m_tex && m_count > 0 && m_count <= n && rec.prefixFingerprint(m_count - 1) == m_hash;
    m_growFrames = valid && same > m_count ? m_growFrames + 1 : 0;
    size_t keep = valid ? m_count : same;
    if (valid && m_growFrames >= kGrowAfter) keep = same;
    if (ow <= 0 || oh <= 0 || !SDL_RenderTargetSupported(r)) keep = 0;
    if (keep == 0) {
        rec.Replay(dc);
        return;
    }
    if (!valid || keep > m_count) {
        if (!m_tex) m_tex = SDL_CreateTexture(r, format, SDL_TEXTUREACCESS_TARGET, ow, oh);
        dc.ResetClip();
        if (!m_tex || SDL_SetRenderTarget(r, m_tex) != 0) {
            Forget();
            SDL_SetRenderTarget(r, nullptr);
            dc.ResetClip();
            rec.Replay(dc);
            return;
        }
        dc.ResetClip();
        size_t from = valid ? m_count : 0;
        if (!valid) {
            SDL_SetRenderDrawColor(r, b.r, b.g, b.b, b.a);
            SDL_RenderClear(r);
        }
        rec.Replay(dc, from, keep);
        dc.ResetClip();
        SDL_SetRenderTarget(r, nullptr);
        dc.ResetClip();
        m_count = keep;
        m_hash = rec.prefixFingerprint(keep - 1);
        m_growFrames = 0;
    }
    SDL_SetTextureBlendMode(m_tex, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(m_tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(m_tex, 255);
    SDL_RenderCopy(r, m_tex, nullptr, nullptr);
    ++dc.m_stats.drawCalls;
    m_reused = m_count;
    rec.Replay(dc, m_count, n);
    dc.SetClip(nullptr);
}

} // namespace engine::ui
