#include "platform/PictureDecoder.h"

#include <SDL.h>
#include <SDL_image.h>

#include <mutex>
#include <thread>

namespace platform {

namespace {

uint32_t BigEndian32(std::string_view b, size_t at) {
    return (uint32_t{static_cast<uint8_t>(b[at])} << 24) | (uint32_t{static_cast<uint8_t>(b[at + 1])} << 16) |
           (uint32_t{static_cast<uint8_t>(b[at + 2])} << 8) | uint32_t{static_cast<uint8_t>(b[at + 3])};
}

uint32_t BigEndian16(std::string_view b, size_t at) {
    return (uint32_t{static_cast<uint8_t>(b[at])} << 8) | uint32_t{static_cast<uint8_t>(b[at + 1])};
}

// The size in a JPEG's first frame header (SOF0..SOF15 but the table markers C4, C8 and CC).
bool JpegSize(std::string_view b, int* width, int* height) {
    size_t i = 2;
    while (i + 4 <= b.size()) {
        if (static_cast<uint8_t>(b[i]) != 0xFF) return false;
        const uint8_t marker = static_cast<uint8_t>(b[i + 1]);
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // no length
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return false; // end, or scan data before a frame header
        const size_t length = BigEndian16(b, i + 2);
        if (length < 2) return false;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (i + 9 > b.size()) return false;
            *height = static_cast<int>(BigEndian16(b, i + 5));
            *width = static_cast<int>(BigEndian16(b, i + 7));
            return true;
        }
        i += 2 + length;
    }
    return false;
}

std::string SizeText(int64_t w, int64_t h) { return std::to_string(w) + "x" + std::to_string(h); }

// Refuses a picture the limits do not allow; empty when it is allowed.
std::string CheckSize(int64_t w, int64_t h, const PictureDecoder::Limits& limits) {
    if (w <= 0 || h <= 0) return "the picture has no pixels";
    if (w > limits.maxSide || h > limits.maxSide || w * h > limits.maxPixels)
        return "the picture is " + SizeText(w, h) + " pixels, larger than a screen needs (at most " +
               std::to_string(limits.maxSide) + " pixels a side and " + std::to_string(limits.maxPixels) + " pixels)";
    return {};
}

// Everything that the header decides; empty when the picture may be decoded.
std::string CheckHeader(const std::string& bytes, const PictureDecoder::Limits& limits) {
    if (bytes.size() > limits.maxBytes)
        return "the picture file is " + std::to_string(bytes.size()) + " bytes, more than " +
               std::to_string(limits.maxBytes);
    int w = 0, h = 0;
    std::string error;
    if (!PictureDecoder::ReadSize(bytes, &w, &h, &error)) return error;
    return CheckSize(w, h, limits);
}

// One picture at a time is decoded, whatever the number of workers.
std::mutex& DecodeMutex() {
    static std::mutex m;
    return m;
}

PictureDecoder::Result DecodeChecked(const std::string& bytes, const PictureDecoder::Limits& limits) {
    PictureDecoder::Result r;
    std::lock_guard lock(DecodeMutex());
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* s = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!s) {
        r.error = "not a picture";
        return r;
    }
    // The decoder's own idea of the size counts too.
    if (std::string why = CheckSize(s->w, s->h, limits); !why.empty()) {
        SDL_FreeSurface(s);
        r.error = why;
        return r;
    }
    SDL_Surface* c =
        s->format->format == SDL_PIXELFORMAT_ARGB8888 ? s : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (c != s) SDL_FreeSurface(s);
    if (!c) {
        r.error = "not a picture";
        return r;
    }
    SDL_LockSurface(c);
    r.pixels = engine::ui::PixelBuffer::FromARGB32(static_cast<const uint8_t*>(c->pixels), c->w, c->h, c->pitch, false);
    SDL_UnlockSurface(c);
    SDL_FreeSurface(c);
    return r;
}

} // namespace

bool PictureDecoder::ReadSize(std::string_view b, int* width, int* height, std::string* error) {
    static constexpr std::string_view kPng = "\x89PNG\r\n\x1a\n";
    if (b.size() >= 24 && b.substr(0, 8) == kPng && b.substr(12, 4) == "IHDR") {
        const uint32_t w = BigEndian32(b, 16), h = BigEndian32(b, 20);
        // PNG sizes are below 2^31; anything else is no picture.
        if (w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) {
            if (error) *error = "not a picture";
            return false;
        }
        *width = static_cast<int>(w);
        *height = static_cast<int>(h);
        return true;
    }
    if (b.size() >= 4 && static_cast<uint8_t>(b[0]) == 0xFF && static_cast<uint8_t>(b[1]) == 0xD8 &&
        JpegSize(b, width, height))
        return true;
    if (error) *error = "not a picture";
    return false;
}

PictureDecoder::Result PictureDecoder::Decode(const std::string& bytes, const Limits& limits) {
    if (std::string why = CheckHeader(bytes, limits); !why.empty()) {
        Result r;
        r.error = std::move(why);
        return r;
    }
    return DecodeChecked(bytes, limits);
}

std::shared_ptr<PictureDecoder> PictureDecoder::Start(std::string bytes, const Limits& limits) {
    auto job = std::make_shared<PictureDecoder>();
    if (std::string why = CheckHeader(bytes, limits); !why.empty()) {
        job->m_pending->error = std::move(why);
        job->m_shared->queue.Post([] {});
        return job;
    }
    // The decoders' libraries are loaded here, on the calling thread, before any worker uses them.
    static const int loaded = IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    (void)loaded;
    std::thread([shared = job->m_shared, pending = job->m_pending, bytes = std::move(bytes), limits] {
        Result r = DecodeChecked(bytes, limits);
        // Handed over whole: the owner reads it only after draining the queue.
        shared->queue.Post([pending, box = std::make_shared<Result>(std::move(r))] { *pending = std::move(*box); });
    }).detach();
    return job;
}

bool PictureDecoder::Poll() {
    if (m_done) return true;
    if (m_shared->queue.Drain() == 0) return false;
    m_result = std::move(*m_pending);
    m_done = true;
    return true;
}

} // namespace platform
