#include "engine/ui/Texture.h"

#include <atomic>
#include <SDL.h>
#include <SDL_image.h>
#include <cstring>
#include <unordered_map>

namespace engine::ui {

namespace {
// Each renderer the toolkit draws on gets a generation; ForgetRenderer retires it, so a later
// renderer at the same address never receives the old one's textures.
struct RendererState {
    uint64_t generation = 0;
    std::vector<SDL_Texture*> garbage;
};
std::unordered_map<SDL_Renderer*, RendererState>& Renderers() {
    static auto* m = new std::unordered_map<SDL_Renderer*, RendererState>();   // outlives statics
    return *m;
}
uint64_t g_nextGeneration = 1;

RendererState& StateOf(SDL_Renderer* r) {
    auto& m = Renderers();
    auto it = m.find(r);
    if (it == m.end()) it = m.emplace(r, RendererState{g_nextGeneration++, {}}).first;
    return it->second;
}
bool AllOpaque(const PixelBuffer& pb) {
    if (pb.empty()) return false;
    for (uint32_t p : pb.pixels)
        if ((p >> 24) != 0xFF) return false;
    return true;
}
} // namespace

PixelBuffer::PixelBuffer(int w, int h, uint32_t fill)
    : width(w > 0 ? w : 0), height(h > 0 ? h : 0), pixels(static_cast<size_t>(width) * height, fill) {}

PixelBuffer PixelBuffer::FromARGB32(const uint8_t* data, int w, int h, int stride, bool premul) {
    PixelBuffer pb(w, h);
    pb.premultiplied = premul;
    if (!data || pb.empty()) return pb;
    for (int y = 0; y < pb.height; ++y)
        std::memcpy(&pb.pixels[static_cast<size_t>(y) * pb.width], data + static_cast<size_t>(y) * stride,
                    static_cast<size_t>(pb.width) * 4);
    return pb;
}

void PixelBuffer::Unpremultiply() {
    if (!premultiplied) return;
    for (uint32_t& p : pixels) {
        const uint32_t a = p >> 24;
        if (a == 0) { p = 0; continue; }
        if (a == 255) continue;
        auto un = [a](uint32_t c) { uint32_t v = (c * 255 + a / 2) / a; return v > 255 ? 255u : v; };
        p = (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
    }
    premultiplied = false;
}

uint64_t Texture::NextVersion() noexcept {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

std::shared_ptr<Texture> Texture::Create(PixelBuffer pixels, Filter filter) {
    std::shared_ptr<Texture> t(new Texture());
    pixels.Unpremultiply();
    t->m_pixels = std::move(pixels);
    t->m_filter = filter;
    t->m_opaque = AllOpaque(t->m_pixels);
    return t;
}

std::shared_ptr<Texture> Texture::Load(const std::string& path, std::string* error) {
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) {
        if (error) *error = std::string("cannot read image '") + path + "': " + IMG_GetError();
        return nullptr;
    }
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!c) {
        if (error) *error = std::string("cannot convert image '") + path + "': " + SDL_GetError();
        return nullptr;
    }
    SDL_LockSurface(c);
    PixelBuffer pb = PixelBuffer::FromARGB32(static_cast<const uint8_t*>(c->pixels), c->w, c->h, c->pitch, false);
    SDL_UnlockSurface(c);
    SDL_FreeSurface(c);
    return Create(std::move(pb));
}

const std::shared_ptr<Texture>& Texture::White() {
    static const std::shared_ptr<Texture> white = Create(PixelBuffer(1, 1, 0xFFFFFFFFu), Filter::Nearest);
    return white;
}

Texture::~Texture() {
    if (!m_gpu) return;
    auto& m = Renderers();
    auto it = m.find(m_owner);
    if (it != m.end() && it->second.generation == m_ownerGeneration) it->second.garbage.push_back(m_gpu);
}

void Texture::SetPixels(PixelBuffer pixels) {
    pixels.Unpremultiply();
    m_pixels = std::move(pixels);
    m_opaque = AllOpaque(m_pixels);
    m_version = NextVersion();
}

void Texture::SetBlending(SDL_Texture* t, bool blend) {
    if (!t || t != m_gpu || blend == m_gpuBlend) return;
    SDL_SetTextureBlendMode(t, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    m_gpuBlend = blend;
}

SDL_Texture* Texture::Bind(SDL_Renderer* r) {
    if (!r || m_pixels.empty()) return nullptr;
    RendererState& st = StateOf(r);
    if (m_gpu && (m_owner != r || m_ownerGeneration != st.generation)) {
        // Made on another renderer: hand it to that renderer's garbage when it is still known.
        auto& m = Renderers();
        auto it = m.find(m_owner);
        if (it != m.end() && it->second.generation == m_ownerGeneration) it->second.garbage.push_back(m_gpu);
        m_gpu = nullptr;
    }
    if (m_gpu && m_gpuVersion == m_version) return m_gpu;
    if (m_gpu) {
        int w = 0, h = 0;
        SDL_QueryTexture(m_gpu, nullptr, nullptr, &w, &h);
        if (w != m_pixels.width || h != m_pixels.height) {
            SDL_DestroyTexture(m_gpu);
            m_gpu = nullptr;
        }
    }
    if (!m_gpu) {
        m_gpu = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, m_pixels.width, m_pixels.height);
        if (!m_gpu) return nullptr;
        SDL_SetTextureBlendMode(m_gpu, SDL_BLENDMODE_BLEND);
        m_gpuBlend = true;
        SDL_SetTextureScaleMode(m_gpu, m_filter == Filter::Linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        m_owner = r;
        m_ownerGeneration = st.generation;
    }
    SDL_UpdateTexture(m_gpu, nullptr, m_pixels.pixels.data(), m_pixels.width * 4);
    m_gpuVersion = m_version;
    return m_gpu;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture) {
    if (!texture) return nullptr;
    PixelRect r{0, 0, texture->width(), texture->height()};
    return Create(std::move(texture), r);
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, PixelRect rect, glm::vec2 pivot, glm::vec4 border) {
    if (!texture) return nullptr;
    auto s = std::make_shared<Sprite>();
    s->texture = std::move(texture);
    s->rect = rect;
    s->pivot = pivot;
    s->border = border;
    return s;
}

std::shared_ptr<Sprite> Sprite::FromPixels(PixelBuffer pixels, glm::vec4 border) {
    auto tex = Texture::Create(std::move(pixels));
    auto s = Create(tex);
    if (s) s->border = border;
    return s;
}

void ForgetRenderer(SDL_Renderer* r) {
    Renderers().erase(r);
}

void CollectGpuGarbage(SDL_Renderer* r) {
    auto& m = Renderers();
    auto it = m.find(r);
    if (it == m.end()) return;
    for (SDL_Texture* t : it->second.garbage) SDL_DestroyTexture(t);
    it->second.garbage.clear();
}

} // namespace engine::ui
