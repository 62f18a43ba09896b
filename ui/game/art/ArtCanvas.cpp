/*
 * Holds an in-memory cairo surface for painters and carries pictures between cairo's premultiplied
 * pixels and the straight-alpha pixels of PaintedImage. Painters draw through cr() and call
 * Finish, which goes through FromSurface; saving goes through ToSurface and loading comes back
 * through FromSurface, so the alpha arithmetic sits in those two functions. The cache at the end
 * keeps finished pictures under one mutex and hands out shared pointers, so a picture outlives
 * Clear while someone still holds it.
 */
#include "ui/game/art/ArtCanvas.h"

#include <algorithm>
#include <cstring>

namespace Pelmora {

// A size below 1 becomes 1, so cairo is never asked for a zero or negative surface. Finish then
// returns a picture of the clamped size, not of the requested one.
ArtCanvas::ArtCanvas(int width, int height) : m_width(std::max(width, 1)), m_height(std::max(height, 1)) {
    m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_width, m_height);
    m_cr = cairo_create(m_surface);
}

ArtCanvas::~ArtCanvas() {
    if (m_cr) cairo_destroy(m_cr);
    if (m_surface) cairo_surface_destroy(m_surface);
}

PaintedImage ArtCanvas::Finish() {
    cairo_surface_flush(m_surface);
    return FromSurface(m_surface);
}

PaintedImage ArtCanvas::FromSurface(cairo_surface_t* surface) {
    PaintedImage img;
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
        return img;
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data || w <= 0 || h <= 0) return img;
    img.width = w;
    img.height = h;
    img.pixels.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        // Rows are stepped by the stride in bytes, since cairo may pad a row beyond w * 4; the
        // output rows are packed without padding.
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        uint32_t* out = img.pixels.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            if (a == 0) {
                out[x] = 0;
                continue;
            }
            if (a == 255) {
                out[x] = p;
                continue;
            }
            // Divides the alpha back out, with a / 2 added to round to nearest: a = 128 and c = 64
            // give (16320 + 64) / 128 = 128. The cap at 255 keeps a channel larger than its alpha
            // from spilling into its neighbour. Alpha 0 was handled above, so nothing is divided
            // by zero.
            auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
            out[x] = (a << 24) | (un((p >> 16) & 255) << 16) | (un((p >> 8) & 255) << 8) | un(p & 255);
        }
    }
    return img;
}

cairo_surface_t* ArtCanvas::ToSurface(const PaintedImage& image) {
    const int w = std::max(image.width, 1), h = std::max(image.height, 1);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (image.empty() || cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return s;
    cairo_surface_flush(s);
    const int stride = cairo_image_surface_get_stride(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        const uint32_t* in = image.pixels.data() + static_cast<size_t>(y) * image.width;
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = in[x];
            const uint32_t a = p >> 24;
            // Scales a channel by alpha with rounding: c = 128 and a = 128 give (16384 + 127) /
            // 255 = 64.
            auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (pre((p >> 16) & 255) << 16) | (pre((p >> 8) & 255) << 8) | pre(p & 255);
        }
    }
    // Tells cairo that the pixels were written directly, which it requires before it uses the
    // surface again.
    cairo_surface_mark_dirty(s);
    return s;
}

bool ArtCanvas::SavePng(const PaintedImage& image, const std::string& path) {
    if (image.empty()) return false;
    cairo_surface_t* s = ToSurface(image);
    const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS &&
                    cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

PaintedImage ArtCanvas::LoadPng(const std::string& path) {
    // cairo returns a surface object even when reading fails, with the error in its status, so the
    // one destroy at the end serves both outcomes.
    cairo_surface_t* loaded = cairo_image_surface_create_from_png(path.c_str());
    PaintedImage img;
    if (cairo_surface_status(loaded) == CAIRO_STATUS_SUCCESS) {
        if (cairo_image_surface_get_format(loaded) == CAIRO_FORMAT_ARGB32) {
            img = FromSurface(loaded);
        } else {
            // RGB24 and other formats: draw onto an ARGB32 surface first.
            const int w = cairo_image_surface_get_width(loaded), h = cairo_image_surface_get_height(loaded);
            cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
            cairo_t* cr = cairo_create(argb);
            cairo_set_source_surface(cr, loaded, 0, 0);
            cairo_paint(cr);
            cairo_destroy(cr);
            img = FromSurface(argb);
            cairo_surface_destroy(argb);
        }
    }
    cairo_surface_destroy(loaded);
    return img;
}

ArtCache::Ptr ArtCache::Get(const Key& key, const std::function<PaintedImage()>& paint) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_images.find(key);
        if (it != m_images.end()) return it->second;
    }
    // Paint outside the lock; a racing painter of the same key loses to the first one stored.
    auto painted = std::make_shared<const PaintedImage>(paint());
    std::lock_guard<std::mutex> lock(m_lock);
    auto [it, inserted] = m_images.emplace(key, std::move(painted));
    return it->second;
}

void ArtCache::Clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_images.clear();
}

size_t ArtCache::size() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_images.size();
}

} // namespace Pelmora
