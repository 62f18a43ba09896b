#pragma once
// Pictures from outside (downloaded or cached files) turned into pixels. The width and height are
// read from the file's header first (PNG or JPEG), and a picture larger than the limits is refused
// before any pixel is decoded: a small file can stand for an enormous picture. Only the decoder of
// the format the header was read as sees the bytes, after the file was walked as that format: a
// PNG's compressed data may unpack only to what its size holds, a JPEG must be frame and scans
// with nothing else between its segments.
//
// Decode works on the calling thread. Start decodes on a worker thread: the worker hands its result
// over through a queue that the owner drains with Poll() once a frame on the main thread, so a
// large picture never holds up a frame. One picture is decoded at a time, which bounds the memory
// that decoding takes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/HandOverQueue.h"
#include "engine/ui/Texture.h"

namespace platform {

// What a picture from outside may be.
struct PictureLimits {
    // More than any screen shows of one picture; a side of 4,096 allows a wide banner.
    int maxSide = 4096;
    int64_t maxPixels = int64_t{2048} * 2048;
    size_t maxBytes = size_t{8} * 1024 * 1024;
};

class PictureDecoder {
public:
    using Limits = PictureLimits;
    struct Result {
        engine::ui::PixelBuffer pixels;
        std::string error; // empty when the pixels are there
        bool ok() const { return error.empty(); }
    };

    // The picture's width and height from its header; false with `error` for anything that is not
    // a PNG or JPEG picture with a size.
    static bool ReadSize(std::string_view bytes, int* width, int* height, std::string* error);
    // The header checked against the limits, then the pixels; the error says what was refused.
    static Result Decode(const std::string& bytes, const Limits& limits = {});

    // Decodes on a worker thread. A picture the header already refuses is done at the first Poll.
    static std::shared_ptr<PictureDecoder> Start(std::string bytes, const Limits& limits = {});
    // Takes the worker's result when it has arrived; true once done. Main thread, once a frame.
    bool Poll();
    bool isDone() const noexcept { return m_done; }
    // Meaningful once done.
    Result& result() noexcept { return m_result; }

    PictureDecoder() = default;
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

private:
    struct Shared {
        engine::HandOverQueue<std::function<void()>> queue;
    };
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    std::shared_ptr<Result> m_pending = std::make_shared<Result>();
    Result m_result;
    bool m_done = false;
};

} // namespace platform
