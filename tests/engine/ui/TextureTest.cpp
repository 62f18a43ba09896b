// Packed texture pixels read back exactly, row by row and whole; painted textures paint once,
// when first needed, at the size they were made with.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/ui/Texture.h"

using namespace engine::ui;

namespace {

// The width comes from the first row, so the list needs at least one row and no row may be longer
// than the first. Colours are written one by one through at(), which keeps each source row on its
// own line of the picture.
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
    // Each case is named after the pattern it stresses. In the four-row case equal colours lie on
    // both sides of the first row end, so a run carried from one row into the next shows up when
    // rows are read singly.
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
        // The buffer is shared by all rows of a case, so Row() has to write the full width: a
        // pixel it left alone would keep the colour of the row read before.
        std::vector<uint32_t> row(static_cast<size_t>(pb.width));
        for (int y = pb.height - 1; y >= 0; --y) { // any row on its own, in any order
            packed.Row(y, row.data());
            // The expected row is cut from the flat pixel array. With width 4, row 2 covers
            // indexes 8 up to but not including 12.
            EXPECT_EQ(row,
                      std::vector<uint32_t>(pb.pixels.begin() + y * pb.width, pb.pixels.begin() + (y + 1) * pb.width));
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
            // The products stay below 256, so neither spills into the next byte: at most 35 * 6 =
            // 210 and 22 * 9 = 198 survive the clearing below. At x = 10, y = 1 the result is
            // 0xFF3C0009.
            uint32_t p =
                x < 10 ? 0xFF336699u : 0xFF000000u | static_cast<uint32_t>(x * 6) << 16 | static_cast<uint32_t>(y * 9);
            // These zero pixels have no alpha, which is what makes opaque() false for the first
            // picture.
            if (y == 0 || x == pb.width - 1) p = 0;
            pb.at(x, y) = p;
        }
    const auto tex = Texture::Create(pb);
    EXPECT_EQ(tex->pixels().pixels, pb.pixels);
    EXPECT_FALSE(tex->opaque());
    // Both the size and the opacity differ from the first picture, so a value left over from it
    // would fail the checks below.
    const PixelBuffer other(5, 4, 0xFF445566u);
    tex->SetPixels(other);
    EXPECT_EQ(tex->width(), 5);
    EXPECT_EQ(tex->height(), 4);
    EXPECT_EQ(tex->pixels().pixels, other.pixels);
    EXPECT_TRUE(tex->opaque());
}

TEST(PaintedTexture, PaintsOnceWhenFirstNeededAtItsOwnSize) {
    int paints = 0;
    const PixelBuffer art(4, 3, 0xFF112233u);
    const auto tex = Texture::CreatePainted(4, 3, [&] {
        ++paints;
        return art;
    });
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->width(), 4);
    EXPECT_EQ(tex->height(), 3);
    EXPECT_FALSE(tex->painted()) << "the size is known without painting";
    EXPECT_EQ(paints, 0);
    // The paint count is next checked after both opaque() and pixels() have run, so the test
    // leaves open which of them triggers the paint.
    EXPECT_TRUE(tex->opaque());
    EXPECT_EQ(tex->pixels().pixels, art.pixels);
    EXPECT_EQ(paints, 1) << "painted once, however often it is read";
    EXPECT_TRUE(tex->painted());

    // New pixels replace a paint that never ran; it never runs afterwards.
    int late = 0;
    const auto replaced = Texture::CreatePainted(2, 2, [&] {
        ++late;
        return PixelBuffer(2, 2, 0xFFFFFFFFu);
    });
    // The new picture is 1 x 1 although the texture was made as 2 x 2. The single expected pixel
    // shows that SetPixels takes the new size and does not fit the picture to the old one.
    replaced->SetPixels(PixelBuffer(1, 1, 0x80000000u));
    EXPECT_EQ(replaced->pixels().pixels, std::vector<uint32_t>{0x80000000u});
    EXPECT_EQ(late, 0);

    // A paint of another size is fitted to the size given (cut, or padded clear); the layout made
    // from that size stays right.
    struct Case {
        PixelBuffer paint;
        std::vector<uint32_t> expect;
    };
    // All three are fitted to 2 x 2. The 3 x 3 paint loses its last column and row, the 1 x 1
    // paint fills only index 0 and leaves the other three at zero, and the empty paint gives four
    // zeros.
    const Case cases[] = {
        {PixelBuffer(3, 3, 0xFF0000FFu), {0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu}},
        {PixelBuffer(1, 1, 0xFF00FF00u), {0xFF00FF00u, 0u, 0u, 0u}},
        {PixelBuffer(), {0u, 0u, 0u, 0u}},
    };
    for (const Case& c : cases) {
        const auto fitted = Texture::CreatePainted(2, 2, [&] { return c.paint; });
        EXPECT_EQ(fitted->pixels().pixels, c.expect) << c.paint.width << "x" << c.paint.height;
    }

    // A zero width or a missing paint function yields no texture at all, so callers have to check
    // the result.
    EXPECT_EQ(Texture::CreatePainted(0, 3, [&] { return art; }), nullptr);
    EXPECT_EQ(Texture::CreatePainted(3, 3, nullptr), nullptr);
}

} // namespace
