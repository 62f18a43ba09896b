// Packed texture pixels read back exactly, row by row and whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/ui/Texture.h"

using namespace engine::ui;

namespace {

PixelBuffer FromRows(const std::vector<std::vector<uint32_t>>& rows) {
    PixelBuffer pb(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) pb.at(static_cast<int>(x), static_cast<int>(y)) = rows[y][x];
    return pb;
}

TEST(PackedPixels, ReadsBackEveryMixOfRunsAndDifferingColours) {
    const uint32_t A = 0xFF112233u, B = 0x80FFFFFFu, C = 0x00000000u, D = 0xFF000001u;
    struct Case {
        const char* name;
        std::vector<std::vector<uint32_t>> rows;
    };
    const Case cases[] = {
        {"one pixel", {{A}}},
        {"one colour", {{A, A, A, A, A, A}}},
        {"all differing", {{A, B, C, D, A, B}}},
        {"runs too short to repeat", {{A, A, B, B, C, C, D}}},
        {"a run at each end", {{A, A, A, B, C, D, D, D}}},
        {"a run in the middle", {{B, C, A, A, A, A, D, B}}},
        {"a run just long enough after two", {{B, B, A, A, A}}},
        {"rows do not run on", {{A, A, A, A}, {A, A, A, A}, {B, A, A, A}, {A, A, A, B}}},
        {"a colour that looks like a header", {{0x80000003u, 0x80000003u, 0x00000002u, 0x80000003u}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PixelBuffer pb = FromRows(c.rows);
        const PackedPixels packed(pb);
        ASSERT_EQ(packed.width(), pb.width);
        ASSERT_EQ(packed.height(), pb.height);
        EXPECT_EQ(packed.Unpack().pixels, pb.pixels);
        std::vector<uint32_t> row(static_cast<size_t>(pb.width));
        for (int y = pb.height - 1; y >= 0; --y) {   // any row on its own, in any order
            packed.Row(y, row.data());
            EXPECT_EQ(row, std::vector<uint32_t>(pb.pixels.begin() + y * pb.width, pb.pixels.begin() + (y + 1) * pb.width));
        }
    }
    EXPECT_TRUE(PackedPixels(PixelBuffer()).empty());
    EXPECT_TRUE(PackedPixels(PixelBuffer()).Unpack().empty());
}

TEST(PackedPixels, ATextureGivesBackThePixelsItWasGivenAndThenTheNewOnes) {
    // Flat areas, a gradient and transparent edges, as the art has them.
    PixelBuffer pb(37, 23);
    for (int y = 0; y < pb.height; ++y)
        for (int x = 0; x < pb.width; ++x) {
            uint32_t p = x < 10 ? 0xFF336699u : 0xFF000000u | static_cast<uint32_t>(x * 6) << 16 | static_cast<uint32_t>(y * 9);
            if (y == 0 || x == pb.width - 1) p = 0;
            pb.at(x, y) = p;
        }
    const auto tex = Texture::Create(pb);
    EXPECT_EQ(tex->pixels().pixels, pb.pixels);
    EXPECT_FALSE(tex->opaque());
    const PixelBuffer other(5, 4, 0xFF445566u);
    tex->SetPixels(other);
    EXPECT_EQ(tex->width(), 5);
    EXPECT_EQ(tex->height(), 4);
    EXPECT_EQ(tex->pixels().pixels, other.pixels);
    EXPECT_TRUE(tex->opaque());
}

} // namespace
