#include "engine/ui/Screenshot.h"
#include "engine/FileIO.h"
#include "engine/ui/Draw.h"
#include <SDL.h>
#include <SDL_image.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace engine::ui {

PixelBuffer ReadPixels(SDL_Renderer* r) {
    if (!r) return {};
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(r, &w, &h) != 0 || w <= 0 || h <= 0) return {};
    PixelBuffer pb(w, h);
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
    return ::fstat(fd, &st) == 0 && st.st_size >= 12 &&
           ::pread(fd, tail, sizeof tail, st.st_size - 12) == static_cast<ssize_t>(sizeof tail) &&
           std::memcmp(tail, kEnd, sizeof tail) == 0;
}

} // namespace

bool SavePNG(const PixelBuffer& pb, const std::string& path, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        return false;
    };
    if (pb.empty()) return fail("nothing to save");
    if (!FileIO::MayWrite(path, error)) return false;
    PixelBuffer straight = pb;
    straight.Unpremultiply();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(straight.pixels.data(), straight.width, straight.height, 32,
                                                        straight.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return fail(std::string("cannot make a surface: ") + SDL_GetError());
    const std::filesystem::path target(path);
    // The temporary file gets a fresh name made here and is written through the descriptor that
    // made it, never reopened by name: a link planted at that name in between is not followed.
    // It is synced, then renamed over the target only while the name still holds what was written.
    std::string tmp = path + ".tmp-XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        SDL_FreeSurface(s);
        return fail("cannot write '" + path + "': " + std::strerror(errno));
    }
    ::fchmod(fd, 0644);
    std::string why;
    FILE* file = ::fdopen(fd, "wb");
    SDL_RWops* out = file ? SDL_RWFromFP(file, SDL_FALSE) : nullptr;
    if (!file) why = std::strerror(errno);
    else if (!out) why = SDL_GetError();
    else if (IMG_SavePNG_RW(s, out, 1) != 0) why = IMG_GetError(); // frees `out`, leaves `file` open
    SDL_FreeSurface(s);
    if (why.empty() && (std::fflush(file) != 0 || ::fsync(fd) != 0)) why = std::strerror(errno);
    if (why.empty() && !EndsAsPng(fd)) why = "the disk took only part of the picture";
    if (why.empty()) {
        struct stat written {
        }, named{};
        if (::fstat(fd, &written) != 0 || ::lstat(tmp.c_str(), &named) != 0 || written.st_dev != named.st_dev ||
            written.st_ino != named.st_ino)
            why = "its temporary file " + tmp + " was replaced while it was written";
    }
    if (file ? std::fclose(file) != 0 : ::close(fd) != 0) {
        if (why.empty()) why = std::strerror(errno);
    }
    // Asked again just before the picture takes its name: the lock may have gone while it was synced.
    if (why.empty() && !FileIO::MayWrite(path, error)) {
        std::error_code ec;
        std::filesystem::remove(tmp, ec);
        return false;
    }
    if (why.empty()) {
        std::error_code ec;
        std::filesystem::rename(tmp, target, ec);
        if (!ec) return true;
        why = ec.message();
    }
    std::error_code ec;
    std::filesystem::remove(tmp, ec); // the name only: a link there is removed, not followed
    return fail("cannot write '" + path + "': " + why);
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
        NoteDrawnOn(m_renderer);
        ForgetRenderer(m_renderer);
        SDL_DestroyRenderer(m_renderer);
    }
    if (m_surface) SDL_FreeSurface(m_surface);
}

void OffscreenTarget::Clear(const Color& c) {
    if (!m_renderer) return;
    auto b = [](float v) { return static_cast<Uint8>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255.f + 0.5f); };
    SDL_SetRenderDrawColor(m_renderer, b(c.r), b(c.g), b(c.b), b(c.a));
    SDL_RenderSetClipRect(m_renderer, nullptr);
    SDL_RenderClear(m_renderer);
    NoteCleared(m_renderer, c);
}

PixelBuffer OffscreenTarget::Read() const { return ReadPixels(m_renderer); }

} // namespace engine::ui
