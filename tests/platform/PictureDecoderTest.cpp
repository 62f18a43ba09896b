// Pictures from outside: the size read from the header of PNG and JPEG files, a picture larger
// than a screen needs refused before it is decoded, decoding on a worker with the result taken
// by polling, and any bytes giving pixels or a clean error.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/ui/Screenshot.h"
#include "platform/PictureDecoder.h"
#include "tests/FrameWait.h"
#include "tests/FuzzInput.h"
#include "tests/HostilePictures.h"

namespace {

using testsupport::PeakKilobytes;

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

void Be32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

std::string Chunk(const char* type, const std::string& data) {
    std::string out;
    Be32(out, static_cast<uint32_t>(data.size()));
    const std::string body = type + data;
    out += body;
    Be32(out,
         static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    return out;
}

std::string Deflate(const std::string& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 9);
    out.resize(size);
    return out;
}

// A PNG of w x h pixels, all zero, whose image data are `raw` bytes (filter bytes included) before
// deflate; `before` goes between the header and the image data.
std::string Png(uint32_t w, uint32_t h, uint8_t depth, uint8_t colour, uint8_t interlace, size_t raw,
                const std::string& before = "") {
    std::string ihdr;
    Be32(ihdr, w);
    Be32(ihdr, h);
    ihdr += static_cast<char>(depth);
    ihdr += static_cast<char>(colour);
    ihdr += std::string("\0\0", 2);
    ihdr += static_cast<char>(interlace);
    std::string png = "\x89PNG\r\n\x1a\n" + Chunk("IHDR", ihdr) + before;
    if (colour == 3) png += Chunk("PLTE", std::string(3 * 16, '\x40'));
    return png + Chunk("IDAT", Deflate(std::string(raw, '\0'))) + Chunk("IEND", "");
}

// The bytes of an interlaced picture's rows, counted pixel by pixel over the seven passes.
size_t Adam7Bytes(int w, int h, int bitsPerPixel) {
    const int pass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    size_t total = 0;
    for (const auto& p : pass) {
        int columns = 0, rows = 0;
        for (int x = 0; x < w; ++x) columns += x % p[2] == p[0];
        for (int y = 0; y < h; ++y) rows += y % p[3] == p[1];
        if (columns > 0) total += static_cast<size_t>(rows) * (1 + (columns * bitsPerPixel + 7) / 8);
    }
    return total;
}

// A JPEG of w x h made by the picture library.
std::string RealJpeg(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0xFF336699u);
    std::string bytes(64 * 1024, '\0');
    SDL_RWops* rw = SDL_RWFromMem(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_EQ(IMG_SaveJPG_RW(s, rw, 0, 90), 0) << SDL_GetError();
    bytes.resize(static_cast<size_t>(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return bytes;
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    int w, h; // 0: no size can be read
    const char* refusal; // part of Decode's error; empty: decoded to w x h
};

// Decode gives the case's w x h pixels, or refuses with an error that holds its refusal and no pixels.
void ExpectDecodes(const DecodeCase& c) {
    const PictureDecoder::Result r = PictureDecoder::Decode(c.bytes);
    if (*c.refusal == '\0') {
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(std::make_pair(r.pixels.width, r.pixels.height), std::make_pair(c.w, c.h));
    } else {
        EXPECT_NE(r.error.find(c.refusal), std::string::npos) << r.error;
        EXPECT_TRUE(r.pixels.empty());
    }
}

TEST(PictureDecoderTest, SizeFromTheHeaderAndTheLimits) {
    using Case = DecodeCase;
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
        ExpectDecodes(c);
    }
    PictureDecoder::Limits tiny;
    tiny.maxBytes = 10;
    EXPECT_NE(PictureDecoder::Decode(png, tiny).error.find("bytes"), std::string::npos);
}

// Only the format that the header was read as is decoded, and only as much data as its size holds
// is inflated: a file that is a JPEG header and then another format, or a small PNG with a huge
// compressed stream, is refused before any decoder works on it.
TEST(PictureDecoderTest, DecodesOnlyWhatTheHeaderSays) {
    const std::string polyglot = testsupport::JpegThenSvgPolyglot();
    std::string scans = JpegHeader(8, 8, 0xC2);
    scans.resize(scans.size() - 2); // the frame header's own length
    for (int i = 0; i < 101; ++i) scans += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x00\x00", 10);
    scans += "\xFF\xD9";
    using Case = DecodeCase;
    const Case cases[] = {
        {"jpeg", RealJpeg(10, 6), 10, 6, ""},
        {"jpeg, then svg text", polyglot, 257, 257, "not a picture"},
        {"png header, then svg text", PngHeader(16, 16) + polyglot.substr(polyglot.find("<svg")), 16, 16, "cut short"},
        {"jpeg with 101 scans", scans, 8, 8, "more than 100 scans"},
        {"png, 16x16, whose data unpack to 8 MB", Png(16, 16, 8, 6, 0, 8 << 20), 16, 16, "unpack to more than"},
        {"png, data one byte short", Png(16, 16, 8, 6, 0, 16 * 65 - 1), 16, 16, "cut short"},
        {"png with a large compressed text",
         Png(4, 4, 8, 2, 0, 4 * 13, Chunk("zTXt", "k\0\0" + Deflate(std::string(1 << 20, 'x')))), 4, 4, ""},
        {"interlaced grey png, 1 bit", Png(5, 7, 1, 0, 1, Adam7Bytes(5, 7, 1)), 5, 7, ""},
        {"interlaced palette png, 4 bits", Png(9, 3, 4, 3, 1, Adam7Bytes(9, 3, 4)), 9, 3, ""},
        {"interlaced rgba png, 16 bits", Png(3, 3, 16, 6, 1, Adam7Bytes(3, 3, 64)), 3, 3, ""},
        {"png with an unknown critical chunk", Png(2, 2, 8, 0, 0, 6, Chunk("XYZW", "?")), 2, 2, "not a picture"},
    };
    const long peakBefore = PeakKilobytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int w = 0, h = 0;
        ASSERT_TRUE(PictureDecoder::ReadSize(c.bytes, &w, &h, nullptr));
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.w, c.h));
        ExpectDecodes(c);
    }
    // The refusals never reached a decoder that could make a picture of 16000 x 16000.
    EXPECT_LT(PeakKilobytes() - peakBefore, 64 * 1024);
}

TEST(PictureDecoderTest, WorkerHandsTheResultOverWhenPolled) {
    auto Await = [](PictureDecoder& job) {
        frames::PollUntil([&] { return job.Poll(); });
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
