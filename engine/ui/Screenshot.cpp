/*
 * Reads a renderer's pixels into a PixelBuffer and writes such buffers as PNG files, and offers a
 * software renderer on a memory surface to draw on without a window. Saving goes from the pixels
 * through an unpremultiplied copy and an SDL surface to the PNG encoder, inside a callback that
 * fills an atomically written file. Failures show as an empty buffer or as false with a reason in
 * `error`. A target that could not be built holds a null renderer, which its methods accept.
 */
#include "engine/ui/Screenshot.h"
#include "engine/FileIO.h"
#include "engine/ui/Draw.h"
#include <SDL.h>
#include <SDL_image.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace engine::ui {

PixelBuffer ReadPixels(SDL_Renderer* r) {
    if (!r) return {};
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(r, &w, &h) != 0 || w <= 0 || h <= 0) return {};
    PixelBuffer pb(w, h);
    // The row pitch is w * 4 because ARGB8888 takes four bytes per pixel and the buffer has no
    // padding between rows.
    if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, pb.pixels.data(), w * 4) != 0) return {};
    return pb;
}

namespace {

// Whether the file ends with a PNG's closing chunk: a full disk may take only part of a picture,
// and the PNG writer does not always say so.
bool EndsAsPng(int fd) {
    static const unsigned char kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    struct stat st {};
    unsigned char tail[12] = {0};
    // The size test comes first because a shorter file would give pread a negative offset. pread
    // also leaves the file position alone, which matters as duplicated descriptors share it.
    return ::fstat(fd, &st) == 0 && st.st_size >= 12 &&
           ::pread(fd, tail, sizeof tail, st.st_size - 12) == static_cast<ssize_t>(sizeof tail) &&
           std::memcmp(tail, kEnd, sizeof tail) == 0;
}

} // namespace

bool SavePNG(const PixelBuffer& pb, const std::string& path, std::string* error) {
    if (pb.empty()) {
        if (error) *error = "nothing to save";
        return false;
    }
    // PNG stores straight alpha, so a copy is converted and the caller's buffer stays
    // premultiplied. The surface below borrows the copy's memory, so `straight` must outlive it.
    PixelBuffer straight = pb;
    straight.Unpremultiply();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(straight.pixels.data(), straight.width, straight.height, 32,
                                                        straight.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        if (error) *error = std::string("cannot make a surface: ") + SDL_GetError();
        return false;
    }
    const bool saved = FileIO::WriteAtomicWith(
        path,
        [&](int fd, std::string* why) {
        // The PNG writer's own stream on a copy of the descriptor, closed here; the file stays open.
        const int own = ::dup(fd);
        FILE* file = own >= 0 ? ::fdopen(own, "wb") : nullptr;
        if (!file) {
            *why = std::strerror(errno);
            // When fdopen fails it has not taken over the descriptor, so the copy is closed here,
            // after errno was read because close may change it.
            if (own >= 0) ::close(own);
            return false;
        }
        SDL_RWops* out = SDL_RWFromFP(file, SDL_FALSE);
        if (!out) *why = SDL_GetError();
        else if (IMG_SavePNG_RW(s, out, 1) != 0) *why = IMG_GetError(); // frees `out`, leaves `file` open
        // An empty `why` means success so far: later steps fill it only while it is empty, which
        // keeps the first reason. fclose runs in either case, so the stream is not leaked.
        if (why->empty() && std::fflush(file) != 0) *why = std::strerror(errno);
        if (std::fclose(file) != 0 && why->empty()) *why = std::strerror(errno);
        // Checked after fclose, when the stream's buffered bytes have been handed to the file.
        if (why->empty() && !EndsAsPng(fd)) *why = "the disk took only part of the picture";
        return why->empty();
        },
        error);
    SDL_FreeSurface(s);
    return saved;
}

bool SaveScreenshot(SDL_Renderer* r, const std::string& path, std::string* error) {
    PixelBuffer pb = ReadPixels(r);
    if (pb.empty()) {
        if (error) *error = "cannot read the screen for '" + path + "': " + SDL_GetError();
        return false;
    }
    return SavePNG(pb, path, error);
}

OffscreenTarget::OffscreenTarget(int width, int height) : m_w(width), m_h(height) {
    if (width <= 0 || height <= 0) return;
    m_surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (m_surface) m_renderer = SDL_CreateSoftwareRenderer(m_surface);
    if (m_renderer) SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
}

OffscreenTarget::~OffscreenTarget() {
    if (m_renderer) {
        // Both calls take the renderer's pointer, so they come before it is destroyed. The surface
        // is freed last because the renderer draws into it.
        NoteDrawnOn(m_renderer);
        ForgetRenderer(m_renderer);
        SDL_DestroyRenderer(m_renderer);
    }
    if (m_surface) SDL_FreeSurface(m_surface);
}

void OffscreenTarget::Clear(const Color& c) {
    if (!m_renderer) return;
    // Clamps a channel to 0..1 and rounds to the nearest byte: 0.5 becomes 128.
    auto b = [](float v) { return static_cast<Uint8>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255.f + 0.5f); };
    SDL_SetRenderDrawColor(m_renderer, b(c.r), b(c.g), b(c.b), b(c.a));
    // Lifts a clip rectangle left by earlier drawing, so that it does not cut what is drawn after
    // the clear.
    SDL_RenderSetClipRect(m_renderer, nullptr);
    SDL_RenderClear(m_renderer);
    NoteCleared(m_renderer, c);
}

PixelBuffer OffscreenTarget::Read() const { return ReadPixels(m_renderer); }

} // namespace engine::ui
