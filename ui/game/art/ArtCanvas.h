#pragma once
// A cairo drawing surface that turns into a PaintedImage, PNG files of painted pictures, and the
// small cache that keeps painted pictures per size. Shared by the card and UI painters.
#include "ui/game/art/PaintedImage.h"
#include <array>
#include <cairo.h>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Pelmora {

class ArtCanvas {
public:
    ArtCanvas(int width, int height);
    ~ArtCanvas();
    ArtCanvas(const ArtCanvas&) = delete;
    ArtCanvas& operator=(const ArtCanvas&) = delete;

    cairo_t* cr() const noexcept { return m_cr; }
    int width() const noexcept { return m_width; }
    int height() const noexcept { return m_height; }

    // Ends drawing and copies the pixels out with straight alpha.
    PaintedImage Finish();

    // Pixels of a cairo ARGB32 surface (premultiplied) as a PaintedImage.
    static PaintedImage FromSurface(cairo_surface_t* surface);
    // A new cairo ARGB32 surface holding the image (the caller destroys it).
    static cairo_surface_t* ToSurface(const PaintedImage& image);

    // Writes the picture as PNG; false when it is empty or the file cannot be written.
    static bool SavePng(const PaintedImage& image, const std::string& path);
    // Reads a PNG written by anyone; an empty picture when the file is missing or unreadable.
    static PaintedImage LoadPng(const std::string& path);

private:
    int m_width;
    int m_height;
    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_cr = nullptr;
};

// Painted pictures by key; a key painted once hands out the same buffer until Clear.
class ArtCache {
public:
    using Key = std::array<int32_t, 6>;
    using Ptr = std::shared_ptr<const PaintedImage>;

    Ptr Get(const Key& key, const std::function<PaintedImage()>& paint);
    void Clear();
    size_t size() const;

private:
    mutable std::mutex m_lock;
    std::map<Key, Ptr> m_images;
};

} // namespace Pelmora
