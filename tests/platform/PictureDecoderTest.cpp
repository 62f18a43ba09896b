// Pictures from outside: the size read from the header of PNG and JPEG files, a picture larger
// than a screen needs refused before it is decoded, decoding on a worker with the result taken
// by polling, and any bytes giving pixels or a clean error.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/ui/Screenshot.h"
#include "platform/PictureDecoder.h"
#include "tests/FuzzInput.h"

namespace {

using platform::PictureDecoder;

std::string SmallPng(int w, int h) {
    char t[] = "/tmp/pelmora-picture-XXXXXX";
    const std::string dir = ::mkdtemp(t);
    const std::string path = dir + "/p.png";
    engine::ui::SavePNG(engine::ui::PixelBuffer(w, h, 0xFF102030u), path);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove_all(dir);
    return bytes;
}

// A PNG header claiming w x h, followed by nothing a decoder could use.
std::string PngHeader(uint32_t w, uint32_t h) {
    std::string s = "\x89PNG\r\n\x1a\n";
    s += std::string("\0\0\0\x0dIHDR", 8);
    for (uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
    return s + std::string("\x08\x06\0\0\0", 5) + "crc!";
}

// The start of a JPEG: an APP0 segment, a Huffman table, then the frame header of w x h.
std::string JpegHeader(uint16_t w, uint16_t h, unsigned char frameMarker = 0xC0) {
    std::string s("\xFF\xD8\xFF\xE0\x00\x06JFIF\xFF\xC4\x00\x03\x00", 15);
    s += '\xFF';
    s += static_cast<char>(frameMarker);
    s += std::string("\x00\x11\x08", 3);
    for (uint16_t v : {h, w}) s += static_cast<char>(v >> 8), s += static_cast<char>(v & 0xFF);
    return s + std::string(12, '\x01');
}

TEST(PictureDecoderTest, SizeFromTheHeaderAndTheLimits) {
    struct Case {
        const char* name;
        std::string bytes;
        int w, h; // 0: no size can be read
        const char* refusal; // part of Decode's error; empty: decoded
    };
    const std::string png = SmallPng(3, 2);
    const Case cases[] = {
        {"small png", png, 3, 2, ""},
        {"16000 x 16000 png", PngHeader(16'000, 16'000), 16'000, 16'000, "16000x16000 pixels"},
        {"tall png", PngHeader(10, 5'000), 10, 5'000, "5000 pixels"},
        {"square just past the pixel limit", PngHeader(2'049, 2'048), 2'049, 2'048, "larger than a screen needs"},
        {"no pixels", PngHeader(0, 7), 0, 7, "no pixels"},
        {"size beyond 2^31", PngHeader(0x80000000u, 1), 0, 0, "not a picture"},
        {"cut header", png.substr(0, 20), 0, 0, "not a picture"},
        {"jpeg", JpegHeader(1'024, 768), 1'024, 768, "not a picture"}, // a header only: no pixels to decode
        {"progressive jpeg, huge", JpegHeader(60'000, 60'000, 0xC2), 60'000, 60'000, "60000x60000"},
        {"jpeg without a frame", std::string("\xFF\xD8\xFF\xD9", 4), 0, 0, "not a picture"},
        {"gif", "GIF89a\x10\x00\x10\x00", 0, 0, "not a picture"},
        {"empty", "", 0, 0, "not a picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int w = -1, h = -1;
        std::string error;
        const bool sized = PictureDecoder::ReadSize(c.bytes, &w, &h, &error);
        EXPECT_EQ(sized, c.w > 0 || c.h > 0);
        if (sized) {
            EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.w, c.h));
        }
        const PictureDecoder::Result r = PictureDecoder::Decode(c.bytes);
        if (*c.refusal == '\0') {
            ASSERT_TRUE(r.ok()) << r.error;
            EXPECT_EQ(std::make_pair(r.pixels.width, r.pixels.height), std::make_pair(c.w, c.h));
        } else {
            EXPECT_NE(r.error.find(c.refusal), std::string::npos) << r.error;
            EXPECT_TRUE(r.pixels.empty());
        }
    }
    PictureDecoder::Limits tiny;
    tiny.maxBytes = 10;
    EXPECT_NE(PictureDecoder::Decode(png, tiny).error.find("bytes"), std::string::npos);
}

TEST(PictureDecoderTest, WorkerHandsTheResultOverWhenPolled) {
    auto Await = [](PictureDecoder& job) {
        for (int i = 0; i < 500 && !job.Poll(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return job.isDone();
    };
    auto job = PictureDecoder::Start(SmallPng(4, 5));
    ASSERT_TRUE(Await(*job));
    ASSERT_TRUE(job->result().ok()) << job->result().error;
    EXPECT_EQ(job->result().pixels.width, 4);
    EXPECT_EQ(job->result().pixels.at(3, 4), 0xFF102030u);

    // Refused by its header: done at the first poll, with no worker.
    auto bomb = PictureDecoder::Start(PngHeader(16'000, 16'000));
    EXPECT_TRUE(bomb->Poll());
    EXPECT_NE(bomb->result().error.find("16000x16000"), std::string::npos);

    auto junk = PictureDecoder::Start("<html>not a picture</html>");
    ASSERT_TRUE(Await(*junk));
    EXPECT_EQ(junk->result().error, "not a picture");
}

TEST(PictureDecoderTest, AnyBytesGivePixelsOrAnError) {
    const std::vector<std::string> samples = {SmallPng(3, 3), JpegHeader(8, 8), PngHeader(4, 4)};
    for (const std::string& bytes : fuzz::Inputs(120, samples, 600)) {
        const PictureDecoder::Result r = PictureDecoder::Decode(bytes);
        if (r.ok()) EXPECT_FALSE(r.pixels.empty());
        else EXPECT_FALSE(r.error.empty());
    }
}

} // namespace
