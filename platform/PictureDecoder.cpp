#include "platform/PictureDecoder.h"

#include <SDL.h>
#include <SDL_image.h>
#include <zlib.h>

#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

uint32_t BigEndian32(std::string_view b, size_t at) {
    return (uint32_t{static_cast<uint8_t>(b[at])} << 24) | (uint32_t{static_cast<uint8_t>(b[at + 1])} << 16) |
           (uint32_t{static_cast<uint8_t>(b[at + 2])} << 8) | uint32_t{static_cast<uint8_t>(b[at + 3])};
}

uint32_t BigEndian16(std::string_view b, size_t at) {
    return (uint32_t{static_cast<uint8_t>(b[at])} << 8) | uint32_t{static_cast<uint8_t>(b[at + 1])};
}

// A JPEG marker that stands alone, with no length after it: TEM and the restarts.
bool JpegMarkerHasNoLength(uint8_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

// A frame header: SOF0..SOF15 but the table markers C4, C8 and CC.
bool JpegFrameMarker(uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The size in a JPEG's first frame header.
bool JpegSize(std::string_view b, int* width, int* height) {
    size_t i = 2;
    while (i + 4 <= b.size()) {
        if (static_cast<uint8_t>(b[i]) != 0xFF) return false;
        const uint8_t marker = static_cast<uint8_t>(b[i + 1]);
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (JpegMarkerHasNoLength(marker)) {
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return false; // end, or scan data before a frame header
        const size_t length = BigEndian16(b, i + 2);
        if (length < 2) return false;
        if (JpegFrameMarker(marker)) {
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

constexpr const char* kNotAPicture = "not a picture";

// The bytes of a PNG's image data once inflated: a filter byte and the packed pixels of every row,
// for each of the seven passes of an interlaced picture. Zero for a header no decoder takes.
uint64_t PngRawSize(uint32_t w, uint32_t h, uint8_t depth, uint8_t colour, uint8_t interlace) {
    int channels = 0;
    bool depthOk = false;
    switch (colour) {
    case 0: channels = 1, depthOk = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16; break;
    case 2: channels = 3, depthOk = depth == 8 || depth == 16; break;
    case 3: channels = 1, depthOk = depth == 1 || depth == 2 || depth == 4 || depth == 8; break;
    case 4: channels = 2, depthOk = depth == 8 || depth == 16; break;
    case 6: channels = 4, depthOk = depth == 8 || depth == 16; break;
    default: return 0;
    }
    if (!depthOk || interlace > 1) return 0;
    const uint64_t bits = uint64_t(channels) * depth;
    auto rows = [&](uint64_t width, uint64_t height) -> uint64_t {
        return width == 0 || height == 0 ? 0 : height * (1 + (width * bits + 7) / 8);
    };
    if (interlace == 0) return rows(w, h);
    // Adam7: each pass's first column and row, and its steps.
    static constexpr uint32_t kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    uint64_t total = 0;
    for (const auto& p : kPass) {
        const uint64_t pw = w > p[0] ? (w - p[0] + p[2] - 1) / p[2] : 0;
        const uint64_t ph = h > p[1] ? (h - p[1] + p[3] - 1) / p[3] : 0;
        total += rows(pw, ph);
    }
    return total;
}

// A PNG walked chunk by chunk. `kept` receives the picture with only the chunks that make its
// pixels (header, palette, transparency, image data, end): the other ancillary chunks (compressed
// texts, colour profiles) would each be inflated by the decoder too and are left out. The image
// data are inflated here once, into a small buffer, and the picture is refused as soon as they
// unpack to more bytes than its size needs: a few kilobytes of zlib stream can stand for
// gigabytes, which the decoder would inflate in full and hold the queue of pictures for seconds.
// Empty when the picture may be decoded; otherwise why not.
std::string CheckPng(const std::string& b, std::string* kept) {
    kept->assign(b, 0, 8);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return kNotAPicture;
    struct End {
        z_stream* z;
        ~End() { inflateEnd(z); }
    } end{&z};
    std::vector<unsigned char> scratch(size_t{1} << 16);
    uint64_t expected = 0, produced = 0;
    int w = 0, h = 0;
    bool header = false, ended = false;
    for (size_t at = 8;;) {
        if (b.size() - at < 12) return "the picture is cut short";
        const uint32_t length = BigEndian32(b, at);
        if (length > 0x7FFFFFFFu || b.size() - at - 12 < length) return "the picture is cut short";
        const std::string_view type(b.data() + at + 4, 4);
        const size_t whole = size_t{12} + length;
        if (!header) {
            if (type != "IHDR" || length != 13) return kNotAPicture;
            w = static_cast<int>(BigEndian32(b, at + 8));
            h = static_cast<int>(BigEndian32(b, at + 12));
            const auto byte = [&](size_t k) { return static_cast<uint8_t>(b[at + 8 + k]); };
            if (byte(10) != 0 || byte(11) != 0) return kNotAPicture; // compression and filter method
            expected = PngRawSize(static_cast<uint32_t>(w), static_cast<uint32_t>(h), byte(8), byte(9), byte(12));
            if (expected == 0) return kNotAPicture;
            header = true;
        } else if (type == "IDAT") {
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(b.data() + at + 8));
            z.avail_in = length;
            // Until this chunk is used up and nothing more is pending in the output.
            while (!ended) {
                z.next_out = scratch.data();
                z.avail_out = static_cast<uInt>(scratch.size());
                const int ret = inflate(&z, Z_NO_FLUSH);
                produced += scratch.size() - z.avail_out;
                if (produced > expected)
                    return "the picture's data unpack to more than its " + SizeText(w, h) + " pixels hold";
                if (ret == Z_STREAM_END) ended = true;
                else if (ret == Z_BUF_ERROR) break; // more input needed
                else if (ret != Z_OK) return kNotAPicture;
                if (z.avail_in == 0 && z.avail_out > 0) break;
            }
        } else if (type == "IEND") {
            kept->append(b, at, whole);
            break;
        } else if (type != "PLTE" && type != "tRNS") {
            // An unknown critical chunk (upper-case first letter) is no picture a decoder shows.
            if ((static_cast<uint8_t>(type[0]) & 0x20) == 0) return kNotAPicture;
            at += whole;
            continue;
        }
        kept->append(b, at, whole);
        at += whole;
    }
    if (produced < expected) return "the picture is cut short";
    return {};
}

// Most scans a JPEG may have. A photo has one, a progressive picture about ten; each scan is a
// pass over the whole picture, so thousands of them in a small file would hold the queue.
constexpr int kMaxJpegScans = 100;

// A JPEG walked segment by segment up to its end: a frame header, then at least one scan, with
// nothing between the segments (a file that goes on as another format is refused here, before
// any decoder could take it for that format). Empty when it may be decoded; otherwise why not.
std::string CheckJpeg(const std::string& b) {
    bool frame = false;
    int scans = 0;
    size_t i = 2;
    while (i + 2 <= b.size()) {
        if (static_cast<uint8_t>(b[i]) != 0xFF) return kNotAPicture;
        const uint8_t marker = static_cast<uint8_t>(b[i + 1]);
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD9) break; // end of the picture
        if (JpegMarkerHasNoLength(marker)) {
            i += 2;
            continue;
        }
        if (marker == 0xD8 || i + 4 > b.size()) return kNotAPicture;
        const size_t length = BigEndian16(b, i + 2);
        if (length < 2 || i + 2 + length > b.size()) return kNotAPicture;
        if (JpegFrameMarker(marker)) frame = true;
        i += 2 + length;
        if (marker != 0xDA) continue;
        if (!frame) return kNotAPicture;
        if (++scans > kMaxJpegScans) return "the picture has more than " + std::to_string(kMaxJpegScans) + " scans";
        // The entropy-coded data run to the next marker that is neither a stuffed zero nor a restart.
        while (i + 1 < b.size()) {
            const uint8_t next = static_cast<uint8_t>(b[i + 1]);
            if (static_cast<uint8_t>(b[i]) == 0xFF && next != 0x00 && !(next >= 0xD0 && next <= 0xD7)) break;
            ++i;
        }
        if (i + 1 >= b.size()) break; // cut short after a scan: the decoder shows what there is
    }
    return frame && scans > 0 ? std::string() : std::string(kNotAPicture);
}

PictureDecoder::Result DecodeChecked(const std::string& bytes, const PictureDecoder::Limits& limits) {
    PictureDecoder::Result r;
    // Only the decoder of the format that the header was read as: no other format's decoder ever
    // sees the bytes.
    const bool png = bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
    std::string kept;
    if (std::string why = png ? CheckPng(bytes, &kept) : CheckJpeg(bytes); !why.empty()) {
        r.error = std::move(why);
        return r;
    }
    const std::string& input = png ? kept : bytes;
    std::lock_guard lock(DecodeMutex());
    SDL_RWops* rw = SDL_RWFromConstMem(input.data(), static_cast<int>(input.size()));
    SDL_Surface* s = nullptr;
    if (rw) {
        s = png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
        SDL_RWclose(rw);
    }
    if (!s) {
        r.error = kNotAPicture;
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
