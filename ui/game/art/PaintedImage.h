#pragma once
// A picture painted by our own code, independent of SDL and cairo.
//
// Pixels run row by row, top to bottom, `width` pixels a row with no padding. Each pixel is one
// 32-bit value 0xAARRGGBB with straight (not premultiplied) alpha, which is SDL's
// SDL_PIXELFORMAT_ARGB8888 with a pitch of width * 4 bytes. PNG files of it: ArtCanvas::SavePng
// and ArtCanvas::LoadPng.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Pelmora {

struct PaintedImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    bool empty() const noexcept { return width <= 0 || height <= 0 || pixels.empty(); }
    int pitch() const noexcept { return width * 4; }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    static uint8_t Alpha(uint32_t px) noexcept { return static_cast<uint8_t>(px >> 24); }
};

} // namespace Pelmora
