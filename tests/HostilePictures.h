#pragma once
// Pictures made to hurt a decoder, for the tests of every path that takes pictures from outside,
// and the measure of what decoding one cost.
#include <cstdlib>
#include <fstream>
#include <string>

namespace testsupport {

// 398 bytes that begin as a JPEG of 257 x 257 and go on as SVG text of 16,000 x 16,000, which a
// decoder guessing the format from the content takes for the text. There is no zero byte before
// the text (a text search for "<svg" stops at the first), so the frame header is padded to a
// length of 273, which also gives its size.
inline std::string JpegThenSvgPolyglot() {
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16000\" height=\"16000\">"
        "<rect width=\"16000\" height=\"16000\" fill=\"#c00\"/></svg>";
    std::string polyglot("\xFF\xD8\xFF\xC0\x01\x11\x08\x01\x01\x01\x01\x01\x01\x11\x01", 15);
    polyglot += std::string(0x111 - 13, ' ') + svg;
    return polyglot;
}

// The peak resident size of this process so far.
inline long PeakKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

} // namespace testsupport
