#pragma once
// Reading back what was drawn, PNG files, and an offscreen drawing target for headless runs.
#include "engine/ui/Color.h"
#include "engine/ui/Texture.h"
#include <string>

struct SDL_Renderer;
struct SDL_Surface;

namespace engine::ui {

// The pixels of the renderer's current target (call after drawing and before presenting).
// Empty on failure.
PixelBuffer ReadPixels(SDL_Renderer* r);
// Writes a PNG whole or not at all (a temporary file in the same folder, then a rename).
bool SavePNG(const PixelBuffer& pixels, const std::string& path, std::string* error = nullptr);
// ReadPixels and SavePNG.
bool SaveScreenshot(SDL_Renderer* r, const std::string& path, std::string* error = nullptr);

// A software renderer drawing into a memory surface: no window or display needed.
class OffscreenTarget {
public:
    OffscreenTarget(int width, int height);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    bool valid() const { return m_renderer != nullptr; }
    SDL_Renderer* renderer() const { return m_renderer; }
    int width() const { return m_w; }
    int height() const { return m_h; }
    void Clear(const Color& c);
    PixelBuffer Read() const;

private:
    int m_w, m_h;
    SDL_Surface* m_surface = nullptr;
    SDL_Renderer* m_renderer = nullptr;
};

} // namespace engine::ui
