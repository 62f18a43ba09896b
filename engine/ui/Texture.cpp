#include "engine/ui/Texture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace engine::ui {

namespace {
// Each renderer the toolkit draws on gets a generation; ForgetRenderer retires it, so a later
// renderer at the same address never receives the old one's textures.
struct RendererState {
    uint64_t generation = 0;
    std::vector<SDL_Texture*> garbage;
};
std::unordered_map<SDL_Renderer*, RendererState>& Renderers() {
    static auto* m = new std::unordered_map<SDL_Renderer*, RendererState>(); // outlives statics
    return *m;
}
uint64_t g_nextGeneration = 1;

RendererState& StateOf(SDL_Renderer* r) {
    auto& m = Renderers();
    auto it = m.find(r);
    if (it == m.end()) it = m.emplace(r, RendererState{g_nextGeneration++, {}}).first;
    return it->second;
}
uint64_t g_drawTick = 0;
// Scaled copies not drawn for this many frames are dropped when their texture is next drawn,
// and a texture keeps at most this many (a card turning over is a new width every frame), of at
// most this many pixels together beyond the newest (a window being resized is a new size of
// every full-screen picture every frame).
constexpr uint64_t kScaledKeepTicks = 180;
constexpr size_t kScaledMax = 24;
constexpr size_t kScaledPixels = size_t{4} << 20;
// All textures' copies together: beyond this many pixels the copies drawn longest ago go first,
// whichever texture they belong to (copies of pictures no longer drawn would otherwise stay as
// long as their picture).
constexpr size_t kAllCopiesPixels = size_t{2} << 20;
size_t g_copyPixels = 0;
std::unordered_set<Texture*>& WithCopies() {
    static auto* s = new std::unordered_set<Texture*>();
    return *s;
}
size_t PixelsOf(const Texture& t) { return static_cast<size_t>(t.width()) * static_cast<size_t>(t.height()); }

// Taps of a one-dimensional filter: for each destination pixel, the first source pixel and the
// normalised weights of the pixels from there on. Enlarging interpolates between the two nearest
// source pixels; shrinking averages the source pixels each destination pixel covers, in
// proportion to the part of them it covers.
struct Taps {
    std::vector<int> first, count;
    std::vector<float> weights; // count[i] weights per destination pixel, in order
    std::vector<int> offset; // index of pixel i's first weight
};
Taps MakeTaps(int srcLen, int dstLen) {
    Taps t;
    t.first.resize(static_cast<size_t>(dstLen));
    t.count.resize(static_cast<size_t>(dstLen));
    t.offset.resize(static_cast<size_t>(dstLen));
    const double scale = static_cast<double>(dstLen) / srcLen;
    for (int i = 0; i < dstLen; ++i) {
        const size_t at = t.weights.size();
        int lo = 0, hi = 0;
        if (scale >= 1.0) {
            const double c = std::clamp((i + 0.5) / scale - 0.5, 0.0, static_cast<double>(srcLen - 1));
            lo = static_cast<int>(std::floor(c));
            hi = std::min(lo + 1, srcLen - 1);
            const double f = c - lo;
            t.weights.push_back(static_cast<float>(1.0 - f));
            if (hi > lo) t.weights.push_back(static_cast<float>(f));
        } else {
            const double a = i / scale, b = std::min((i + 1) / scale, static_cast<double>(srcLen));
            lo = static_cast<int>(std::floor(a));
            hi = std::min(static_cast<int>(std::ceil(b)) - 1, srcLen - 1);
            for (int j = lo; j <= hi; ++j)
                t.weights.push_back(
                    static_cast<float>((std::min(b, j + 1.0) - std::max(a, static_cast<double>(j))) * scale));
        }
        t.first[static_cast<size_t>(i)] = lo;
        t.count[static_cast<size_t>(i)] = static_cast<int>(t.weights.size() - at);
        t.offset[static_cast<size_t>(i)] = static_cast<int>(at);
    }
    return t;
}

bool AllOpaque(const PixelBuffer& pb) {
    if (pb.empty()) return false;
    for (uint32_t p : pb.pixels)
        if ((p >> 24) != 0xFF) return false;
    return true;
}
} // namespace

namespace {
// A block header: the top bit set for one colour repeated, then the count of pixels.
constexpr uint32_t kRepeat = 0x80000000u;
// Shorter runs of one colour stay inside a block of differing colours.
constexpr int kMinRepeat = 3;
} // namespace

PackedPixels::PackedPixels(const PixelBuffer& pb) {
    if (pb.empty()) return;
    m_w = pb.width;
    m_h = pb.height;
    m_rows.reserve(static_cast<size_t>(m_h));
    std::vector<uint32_t> words;
    words.reserve(pb.pixels.size() / 2);
    for (int y = 0; y < m_h; ++y) {
        m_rows.push_back(static_cast<uint32_t>(words.size()));
        const uint32_t* row = &pb.pixels[static_cast<size_t>(y) * m_w];
        auto runAt = [&](int i) {
            int j = i + 1;
            while (j < m_w && row[j] == row[i]) ++j;
            return j - i;
        };
        int x = 0;
        while (x < m_w) {
            const int run = runAt(x);
            if (run >= kMinRepeat) {
                words.push_back(kRepeat | static_cast<uint32_t>(run));
                words.push_back(row[x]);
                x += run;
                continue;
            }
            // Differing colours up to the next run long enough to repeat.
            int end = x + run;
            while (end < m_w) {
                const int next = runAt(end);
                if (next >= kMinRepeat) break;
                end += next;
            }
            words.push_back(static_cast<uint32_t>(end - x));
            words.insert(words.end(), row + x, row + end);
            x = end;
        }
    }
    m_words.assign(words.begin(), words.end()); // exactly as large as it needs
}

void PackedPixels::Row(int y, uint32_t* out) const {
    size_t i = m_rows[static_cast<size_t>(y)];
    for (int x = 0; x < m_w;) {
        const uint32_t head = m_words[i++];
        const int n = static_cast<int>(head & ~kRepeat);
        if (head & kRepeat) std::fill_n(out + x, n, m_words[i++]);
        else {
            std::memcpy(out + x, &m_words[i], static_cast<size_t>(n) * 4);
            i += static_cast<size_t>(n);
        }
        x += n;
    }
}

PixelBuffer PackedPixels::Unpack() const {
    PixelBuffer pb(m_w, m_h);
    for (int y = 0; y < m_h; ++y) Row(y, &pb.pixels[static_cast<size_t>(y) * m_w]);
    return pb;
}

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
        if (a == 0) {
            p = 0;
            continue;
        }
        if (a == 255) continue;
        auto un = [a](uint32_t c) {
            uint32_t v = (c * 255 + a / 2) / a;
            return v > 255 ? 255u : v;
        };
        p = (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
    }
    premultiplied = false;
}

namespace {
// A pixel with its colour premultiplied by its alpha, all four in 0..255, as the filters mix them.
struct Premul {
    float a, r, g, b;
};

Premul ToPremul(uint32_t p) {
    const float a = static_cast<float>(p >> 24) * (1.f / 255.f);
    return {a * 255.f, static_cast<float>((p >> 16) & 0xFF) * a, static_cast<float>((p >> 8) & 0xFF) * a,
            static_cast<float>(p & 0xFF) * a};
}

// Back to straight alpha (0xAARRGGBB); 0 when the alpha rounds to nothing. Every channel is a
// weighted mean of values in 0..255, so rounding is adding a half.
uint32_t FromPremul(const Premul& p) {
    const int a = std::min(static_cast<int>(p.a + 0.5f), 255);
    if (a <= 0) return 0;
    const float un = 255.f / p.a;
    auto c = [un](float v) { return static_cast<uint32_t>(std::clamp(static_cast<int>(v * un + 0.5f), 0, 255)); };
    return static_cast<uint32_t>(a) << 24 | c(p.r) << 16 | c(p.g) << 8 | c(p.b);
}

bool ValidResample(int sw, int sh, const PixelRect& r, int w, int h) {
    return w > 0 && h > 0 && r.w > 0 && r.h > 0 && r.x >= 0 && r.y >= 0 && r.x + r.w <= sw && r.y + r.h <= sh;
}

// Resample over a source of `sw` x `sh` pixels whose rows `readRow(y, out)` writes (sw pixels):
// hands the output rows, top to bottom, to `writeRow(y, row)` (w pixels). The arguments are valid.
template<class ReadRow, class WriteRow>
void ResampleRows(int sw, const ReadRow& readRow, const PixelRect& r, int w, int h, const WriteRow& writeRow) {
    std::vector<uint32_t> line(static_cast<size_t>(sw));
    if (w == r.w && h == r.h) { // the region as it is
        for (int y = 0; y < h; ++y) {
            readRow(r.y + y, line.data());
            writeRow(y, line.data() + r.x);
        }
        return;
    }
    const Taps tx = MakeTaps(r.w, w), ty = MakeTaps(r.h, h);
    // Premultiplied floats. The rows of the region are resampled across as the rows below need
    // them and kept only while they do: a window of the last few (the most taps of one row),
    // never a whole picture of floats.
    using P = Premul;
    int window = 1;
    for (int n : ty.count) window = std::max(window, n);
    std::vector<P> src(static_cast<size_t>(r.w));
    std::vector<P> across(static_cast<size_t>(w) * static_cast<size_t>(window));
    int next = 0; // the next row of the region to resample across; rows [next - window, next) are kept
    auto rowAcross = [&](int sy) { return &across[static_cast<size_t>(sy % window) * w]; };
    auto makeRow = [&](int sy) {
        readRow(r.y + sy, line.data());
        for (int x = 0; x < r.w; ++x) src[static_cast<size_t>(x)] = ToPremul(line[static_cast<size_t>(r.x + x)]);
        P* out = rowAcross(sy);
        for (int x = 0; x < w; ++x) {
            P acc{0, 0, 0, 0};
            const float* wt = &tx.weights[static_cast<size_t>(tx.offset[static_cast<size_t>(x)])];
            const P* s = src.data() + tx.first[static_cast<size_t>(x)];
            for (int k = 0; k < tx.count[static_cast<size_t>(x)]; ++k) {
                acc.a += s[k].a * wt[k];
                acc.r += s[k].r * wt[k];
                acc.g += s[k].g * wt[k];
                acc.b += s[k].b * wt[k];
            }
            out[x] = acc;
        }
    };
    std::vector<uint32_t> outRow(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        const float* wt = &ty.weights[static_cast<size_t>(ty.offset[static_cast<size_t>(y)])];
        const int first = ty.first[static_cast<size_t>(y)], n = ty.count[static_cast<size_t>(y)];
        // Rows only move down from one output row to the next, so the window holds every row
        // this one needs once the last of them is made.
        if (next < first) next = first;
        while (next < first + n) makeRow(next++);
        for (int x = 0; x < w; ++x) {
            P acc{0, 0, 0, 0};
            for (int k = 0; k < n; ++k) {
                const P& s = rowAcross(first + k)[x];
                acc.a += s.a * wt[k];
                acc.r += s.r * wt[k];
                acc.g += s.g * wt[k];
                acc.b += s.b * wt[k];
            }
            outRow[static_cast<size_t>(x)] = FromPremul(acc);
        }
        writeRow(y, outRow.data());
    }
}

// Collects the rows of ResampleRows into a picture.
template<class ReadRow>
PixelBuffer ResampleToBuffer(int sw, int sh, const ReadRow& readRow, const PixelRect& r, int w, int h) {
    if (!ValidResample(sw, sh, r, w, h)) return {};
    PixelBuffer out(w, h);
    ResampleRows(sw, readRow, r, w, h, [&out, w](int y, const uint32_t* row) {
        std::memcpy(&out.pixels[static_cast<size_t>(y) * w], row, static_cast<size_t>(w) * 4);
    });
    return out;
}
} // namespace

PixelBuffer Resample(const PixelBuffer& pb, const PixelRect& r, int w, int h) {
    if (pb.empty()) return {};
    auto readRow = [&pb](int y, uint32_t* out) {
        std::memcpy(out, &pb.pixels[static_cast<size_t>(y) * pb.width], static_cast<size_t>(pb.width) * 4);
    };
    return ResampleToBuffer(pb.width, pb.height, readRow, r, w, h);
}

namespace {
PixelBuffer Resample(const PackedPixels& pp, const PixelRect& r, int w, int h) {
    if (pp.empty()) return {};
    return ResampleToBuffer(
        pp.width(), pp.height(), [&pp](int y, uint32_t* out) { pp.Row(y, out); }, r, w, h);
}

// Multiplies `n` pixels by the colour `tint` (0xAARRGGBB).
void TintRow(uint32_t* row, int n, uint32_t tint) {
    if (tint == 0xFFFFFFFFu) return;
    const uint32_t ta = tint >> 24, tr = (tint >> 16) & 0xFF, tg = (tint >> 8) & 0xFF, tb = tint & 0xFF;
    auto mul = [](uint32_t v, uint32_t t) { return (v * t + 127) / 255; };
    for (int i = 0; i < n; ++i) {
        const uint32_t p = row[i];
        row[i] = mul(p >> 24, ta) << 24 | mul((p >> 16) & 0xFF, tr) << 16 | mul((p >> 8) & 0xFF, tg) << 8 |
                 mul(p & 0xFF, tb);
    }
}

// Rows of an upright copy sent to its GPU texture together.
constexpr int kStripRows = 32;

// The region `src` of `pp` resampled to `w` x `h` and tinted, written into `gpu` (of that size)
// a strip of rows at a time. True when every pixel is opaque. The arguments are valid.
bool StreamResampled(SDL_Texture* gpu, const PackedPixels& pp, const PixelRect& src, int w, int h, uint32_t tint) {
    const int rows = std::min(h, kStripRows);
    std::vector<uint32_t> strip(static_cast<size_t>(w) * static_cast<size_t>(rows));
    bool opaque = true;
    int first = 0; // the output row at the top of the strip
    ResampleRows(
        pp.width(), [&pp](int y, uint32_t* out) { pp.Row(y, out); }, src, w, h,
        [&](int y, const uint32_t* row) {
        uint32_t* dst = &strip[static_cast<size_t>(y - first) * w];
        std::memcpy(dst, row, static_cast<size_t>(w) * 4);
        TintRow(dst, w, tint);
        for (int x = 0; x < w && opaque; ++x) opaque = (dst[x] >> 24) == 0xFF;
        if (y - first + 1 == rows || y + 1 == h) {
            const SDL_Rect rect{0, first, w, y + 1 - first};
            SDL_UpdateTexture(gpu, &rect, strip.data(), w * 4);
            first = y + 1;
        }
        });
    return opaque;
}
} // namespace

void Texture::NextDrawTick() noexcept { ++g_drawTick; }

namespace {
// `pb` (straight alpha) turned as Texture::Turned says; `origin` as there.
PixelBuffer Turn(const PixelBuffer& pb, float w, float h, float degrees, glm::vec2 frac, glm::ivec2* origin) {
    const double a = degrees * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
    // The corners around the centre (at `frac`), on screen (y down).
    double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
    for (const auto& [lx, ly] : {std::pair{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}}) {
        const double x = frac.x + c * lx * w - s * ly * h, y = frac.y + s * lx * w + c * ly * h;
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    const int ix0 = static_cast<int>(std::floor(x0)) - 1, iy0 = static_cast<int>(std::floor(y0)) - 1;
    const int tw = static_cast<int>(std::ceil(x1)) + 1 - ix0, th = static_cast<int>(std::ceil(y1)) + 1 - iy0;
    if (tw <= 0 || th <= 0 || tw > 16384 || th > 16384) return {};
    *origin = {ix0, iy0};
    using P = Premul;
    auto texel = [&pb](int x, int y) -> P {
        if (x < 0 || y < 0 || x >= pb.width || y >= pb.height) return {0, 0, 0, 0}; // clear outside: smooth edges
        return ToPremul(pb.at(x, y));
    };
    PixelBuffer out(tw, th);
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            // The pixel's centre in the rectangle's own frame, then in source pixels.
            const double dx = ix0 + x + 0.5 - frac.x, dy = iy0 + y + 0.5 - frac.y;
            const double lx = c * dx + s * dy, ly = -s * dx + c * dy;
            const double sx = (lx / w + 0.5) * pb.width - 0.5, sy = (ly / h + 0.5) * pb.height - 0.5;
            const int i = static_cast<int>(std::floor(sx)), j = static_cast<int>(std::floor(sy));
            if (i < -1 || j < -1 || i >= pb.width || j >= pb.height) continue;
            const float fx = static_cast<float>(sx - i), fy = static_cast<float>(sy - j);
            const P p00 = texel(i, j), p10 = texel(i + 1, j), p01 = texel(i, j + 1), p11 = texel(i + 1, j + 1);
            auto mix = [&](float P::*m) {
                return (p00.*m * (1 - fx) + p10.*m * fx) * (1 - fy) + (p01.*m * (1 - fx) + p11.*m * fx) * fy;
            };
            out.at(x, y) = FromPremul({mix(&P::a), mix(&P::r), mix(&P::g), mix(&P::b)});
        }
    return out;
}
} // namespace

Texture* Texture::Scaled(SDL_Renderer* r, const PixelRect& src, int w, int h, uint32_t tint) {
    CopyKey k;
    k.sx = src.x;
    k.sy = src.y;
    k.sw = src.w;
    k.sh = src.h;
    k.w = w;
    k.h = h;
    k.tint = tint;
    return Copy(r, k, nullptr);
}

Texture* Texture::Turned(SDL_Renderer* r, const PixelRect& src, float w, float h, float degrees, glm::vec2 frac,
                         uint32_t tint, glm::ivec2* origin) {
    if (!(w > 0 && h > 0 && w < 16384 && h < 16384)) return nullptr;
    CopyKey k;
    k.sx = src.x;
    k.sy = src.y;
    k.sw = src.w;
    k.sh = src.h;
    // Resampled to the drawn size first, so the turn reads each pixel about once.
    k.w = std::max(1, static_cast<int>(std::lround(w)));
    k.h = std::max(1, static_cast<int>(std::lround(h)));
    k.tint = tint;
    k.turned = true;
    k.tw = w;
    k.th = h;
    k.degrees = degrees;
    k.fx = frac.x;
    k.fy = frac.y;
    return Copy(r, k, origin);
}

Texture* Texture::Copy(SDL_Renderer* r, const CopyKey& key, glm::ivec2* origin) {
    if (!r || key.w <= 0 || key.h <= 0 || key.sw <= 0 || key.sh <= 0) return nullptr;
    ScaledCopy* found = nullptr;
    for (ScaledCopy& c : m_scaled)
        if (c.key == key) {
            found = &c;
            break;
        }
    if (found && found->version == m_version && found->texture->BoundTo(r)) {
        found->lastUsed = g_drawTick;
        if (origin) *origin = found->origin;
        return found->texture.get();
    }
    const PixelRect src{key.sx, key.sy, key.sw, key.sh};
    Paint();
    if (m_pixels.empty() || !ValidResample(m_w, m_h, src, key.w, key.h)) return nullptr;
    // A turned copy is made whole before it is turned; an upright one goes to the renderer a
    // strip of rows at a time as it is resampled, never whole beside its GPU copy.
    PixelBuffer turned;
    glm::ivec2 at{0};
    if (key.turned) {
        PixelBuffer pb = Resample(m_pixels, src, key.w, key.h);
        for (int y = 0; y < pb.height; ++y) TintRow(&pb.pixels[static_cast<size_t>(y) * pb.width], pb.width, key.tint);
        turned = Turn(pb, key.tw, key.th, key.degrees, {key.fx, key.fy}, &at);
        if (turned.empty()) return nullptr;
    }
    if (origin) *origin = at;
    auto fill = [&](Texture& t) -> bool {
        if (key.turned) return t.TakeOnto(r, turned) != nullptr;
        SDL_Texture* gpu = t.Target(r, key.w, key.h);
        if (!gpu) return false;
        t.m_opaque = StreamResampled(gpu, m_pixels, src, key.w, key.h, key.tint);
        t.m_gpuVersion = t.m_version;
        return true;
    };
    if (found) { // the pixels changed, or another renderer draws: the same copy, made again
        found->origin = at;
        found->version = m_version;
        found->lastUsed = g_drawTick;
        g_copyPixels -= PixelsOf(*found->texture);
        const bool ok = fill(*found->texture);
        g_copyPixels += PixelsOf(*found->texture);
        return ok ? found->texture.get() : nullptr;
    }
    // Room for the new copy: the ones not drawn lately go, then the longest unused.
    std::erase_if(m_scaled, [](const ScaledCopy& c) {
        if (c.lastUsed + kScaledKeepTicks >= g_drawTick) return false;
        g_copyPixels -= PixelsOf(*c.texture);
        return true;
    });
    auto kept = [this] {
        size_t n = 0;
        for (const ScaledCopy& c : m_scaled) n += PixelsOf(*c.texture);
        return n;
    };
    auto lru = [](std::vector<ScaledCopy>& list) {
        return std::min_element(list.begin(), list.end(),
                                [](const ScaledCopy& a, const ScaledCopy& b) { return a.lastUsed < b.lastUsed; });
    };
    while (!m_scaled.empty() && (m_scaled.size() >= kScaledMax || kept() > kScaledPixels)) {
        auto it = lru(m_scaled);
        g_copyPixels -= PixelsOf(*it->texture);
        m_scaled.erase(it);
    }
    // Over the budget of all copies: the copy drawn longest ago goes, of any texture, but none
    // drawn in this frame.
    const size_t adding = key.turned ? static_cast<size_t>(turned.width) * static_cast<size_t>(turned.height)
                                     : static_cast<size_t>(key.w) * static_cast<size_t>(key.h);
    while (g_copyPixels + adding > kAllCopiesPixels) {
        Texture* owner = nullptr;
        uint64_t oldest = g_drawTick;
        for (Texture* t : WithCopies()) {
            auto it = lru(t->m_scaled);
            if (it != t->m_scaled.end() && it->lastUsed < oldest) {
                oldest = it->lastUsed;
                owner = t;
            }
        }
        if (!owner) break;
        auto it = lru(owner->m_scaled);
        g_copyPixels -= PixelsOf(*it->texture);
        owner->m_scaled.erase(it);
        if (owner->m_scaled.empty()) WithCopies().erase(owner);
    }
    ScaledCopy c;
    c.key = key;
    c.origin = at;
    c.version = m_version;
    c.lastUsed = g_drawTick;
    c.texture.reset(new Texture());
    c.texture->m_filter = m_filter;
    if (!fill(*c.texture)) return nullptr;
    g_copyPixels += PixelsOf(*c.texture);
    m_scaled.push_back(std::move(c));
    WithCopies().insert(this);
    return m_scaled.back().texture.get();
}

uint64_t Texture::NextVersion() noexcept {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

std::shared_ptr<Texture> Texture::Create(PixelBuffer pixels, Filter filter) {
    std::shared_ptr<Texture> t(new Texture());
    t->m_filter = filter;
    t->SetPixels(std::move(pixels));
    return t;
}

std::shared_ptr<Texture> Texture::CreatePainted(int width, int height, std::function<PixelBuffer()> paint,
                                                Filter filter) {
    if (!paint || width <= 0 || height <= 0) return nullptr;
    std::shared_ptr<Texture> t(new Texture());
    t->m_filter = filter;
    t->m_w = width;
    t->m_h = height;
    t->m_paint = std::move(paint);
    return t;
}

void Texture::RunPaint() const {
    const std::function<PixelBuffer()> paint = std::move(m_paint);
    m_paint = nullptr;
    PixelBuffer pixels = paint();
    pixels.Unpremultiply();
    if (pixels.width != m_w || pixels.height != m_h || pixels.pixels.size() != static_cast<size_t>(m_w) * m_h) {
        // The size given at creation holds: sprites and layout were made from it.
        PixelBuffer fitted(m_w, m_h, 0u);
        const int w = std::min(m_w, pixels.width), h = std::min(m_h, pixels.height);
        if (pixels.pixels.size() >= static_cast<size_t>(std::max(pixels.width, 0)) * std::max(pixels.height, 0))
            for (int y = 0; y < h; ++y)
                std::copy_n(&pixels.pixels[static_cast<size_t>(y) * pixels.width], w,
                            &fitted.pixels[static_cast<size_t>(y) * m_w]);
        pixels = std::move(fitted);
    }
    m_pixels = PackedPixels(pixels);
    m_opaque = AllOpaque(pixels);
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
    if (!m_scaled.empty()) {
        for (const ScaledCopy& c : m_scaled) g_copyPixels -= PixelsOf(*c.texture);
        WithCopies().erase(this);
    }
    DropGpuCopy();
}

void Texture::DropGpuCopy() {
    if (!m_gpu) return;
    DiscardGpuTexture(m_owner, m_ownerGeneration, m_gpu);
    m_gpu = nullptr;
}

void Texture::SetPixels(PixelBuffer pixels) {
    m_paint = nullptr;
    pixels.Unpremultiply();
    m_pixels = PackedPixels(pixels);
    m_w = pixels.width;
    m_h = pixels.height;
    m_opaque = AllOpaque(pixels);
    m_version = NextVersion();
}

void Texture::SetBlending(SDL_Texture* t, bool blend) {
    if (!t || t != m_gpu || blend == m_gpuBlend) return;
    SDL_SetTextureBlendMode(t, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    m_gpuBlend = blend;
}

bool Texture::BoundTo(SDL_Renderer* r) const {
    if (!r || !m_gpu || m_owner != r || m_gpuVersion != m_version) return false;
    auto& m = Renderers();
    auto it = m.find(r);
    return it != m.end() && it->second.generation == m_ownerGeneration;
}

SDL_Texture* Texture::Bind(SDL_Renderer* r) {
    if (!r) return nullptr;
    RendererState& st = StateOf(r);
    if (m_gpu && (m_owner != r || m_ownerGeneration != st.generation)) DropGpuCopy(); // made on another renderer
    if (m_gpu && m_gpuVersion == m_version) return m_gpu;
    Paint();
    if (m_pixels.empty()) return nullptr;
    return Upload(r, m_pixels.Unpack());
}

SDL_Texture* Texture::Target(SDL_Renderer* r, int w, int h) {
    m_paint = nullptr;
    m_pixels = PackedPixels();
    m_w = w;
    m_h = h;
    m_opaque = false;
    m_version = NextVersion();
    if (!r || w <= 0 || h <= 0) return nullptr;
    RendererState& st = StateOf(r);
    if (m_gpu && (m_owner != r || m_ownerGeneration != st.generation)) DropGpuCopy();
    return GpuOfSize(r, w, h);
}

SDL_Texture* Texture::TakeOnto(SDL_Renderer* r, const PixelBuffer& pixels) {
    SDL_Texture* t = Target(r, pixels.width, pixels.height);
    m_opaque = AllOpaque(pixels);
    if (!t) return nullptr;
    SDL_UpdateTexture(t, nullptr, pixels.pixels.data(), pixels.width * 4);
    m_gpuVersion = m_version;
    return t;
}

SDL_Texture* Texture::GpuOfSize(SDL_Renderer* r, int w, int h) {
    RendererState& st = StateOf(r);
    if (m_gpu) {
        int gw = 0, gh = 0;
        SDL_QueryTexture(m_gpu, nullptr, nullptr, &gw, &gh);
        if (gw != w || gh != h) {
            SDL_DestroyTexture(m_gpu);
            m_gpu = nullptr;
        }
    }
    if (!m_gpu) {
        m_gpu = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        if (!m_gpu) return nullptr;
        SDL_SetTextureBlendMode(m_gpu, SDL_BLENDMODE_BLEND);
        m_gpuBlend = true;
        SDL_SetTextureScaleMode(m_gpu, m_filter == Filter::Linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        m_owner = r;
        m_ownerGeneration = st.generation;
    }
    return m_gpu;
}

SDL_Texture* Texture::Upload(SDL_Renderer* r, const PixelBuffer& pixels) {
    if (!GpuOfSize(r, pixels.width, pixels.height)) return nullptr;
    SDL_UpdateTexture(m_gpu, nullptr, pixels.pixels.data(), pixels.width * 4);
    m_gpuVersion = m_version;
    return m_gpu;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture) {
    if (!texture) return nullptr;
    PixelRect r{0, 0, texture->width(), texture->height()};
    return Create(std::move(texture), r);
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, PixelRect rect, glm::vec2 pivot,
                                       glm::vec4 border) {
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

std::shared_ptr<Sprite> Sprite::Painted(int width, int height, std::function<PixelBuffer()> paint, glm::vec4 border) {
    auto s = Create(Texture::CreatePainted(width, height, std::move(paint)));
    if (s) s->border = border;
    return s;
}

uint64_t RendererGeneration(SDL_Renderer* r) { return StateOf(r).generation; }

void DiscardGpuTexture(SDL_Renderer* r, uint64_t generation, SDL_Texture* t) {
    if (!t) return;
    auto& m = Renderers();
    auto it = m.find(r);
    if (it != m.end() && it->second.generation == generation) it->second.garbage.push_back(t);
}

void ForgetRenderer(SDL_Renderer* r) { Renderers().erase(r); }

void CollectGpuGarbage(SDL_Renderer* r) {
    auto& m = Renderers();
    auto it = m.find(r);
    if (it == m.end()) return;
    for (SDL_Texture* t : it->second.garbage) SDL_DestroyTexture(t);
    it->second.garbage.clear();
}

} // namespace engine::ui
