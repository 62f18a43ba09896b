/*
 * Checks the painters of the card faces, the card sheet and the interface art, and the format of
 * the shipped sounds. Most cases paint in memory and compare pixels: exactly where a repeated call
 * must give the same picture, and through DifferentPixels where pictures must look apart or may
 * differ by rounding. Cases that write files use a TempDir, which removes itself, and read the PNG
 * back. The card and interface caches outlive a single case, so the two cases that compare cached
 * buffers clear them at the start and at the end.
 */
#include <gtest/gtest.h>

#include "engine/res/Resources.h"
#include "engine/ui/Texture.h"
#include "ui/game/UiKit.h"
#include "ui/game/art/ArtCanvas.h"
#include "ui/game/art/CardArt.h"
#include "ui/game/art/CardSheet.h"
#include "ui/game/art/UiArt.h"
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Pelmora;
namespace fs = std::filesystem;

namespace {

// Pixels whose colour or alpha differ noticeably between two pictures of one size.
size_t DifferentPixels(const PaintedImage& a, const PaintedImage& b) {
    // Both pictures must have the same size, as b is read at a's positions.
    size_t n = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const uint32_t p = a.pixels[i], q = b.pixels[i];
        for (int shift = 0; shift < 32; shift += 8) {
            const int d = static_cast<int>((p >> shift) & 255) - static_cast<int>((q >> shift) & 255);
            // A channel may be off by up to 24: 200 against 224 counts as the same, 200 against
            // 225 as different. The break counts a pixel once however many of its channels differ.
            if (d > 24 || d < -24) {
                ++n;
                break;
            }
        }
    }
    return n;
}

// Only full alpha counts, so the soft pixels along an edge are left out.
size_t OpaquePixels(const PaintedImage& img) {
    size_t n = 0;
    for (uint32_t p : img.pixels) n += PaintedImage::Alpha(p) == 255;
    return n;
}

// Keeps the upper four bits of each colour channel and drops the alpha, so channel values 0x12 and
// 0x1f count as one. This makes the result a measure of how rich a picture is and not of its exact
// colours.
size_t DistinctColours(const PaintedImage& img) {
    std::set<uint32_t> colours;
    for (uint32_t p : img.pixels) colours.insert(p & 0xf0f0f0); // coarse, so anti-aliasing counts little
    return colours.size();
}

struct TempDir {
    fs::path path;
    TempDir() {
        // The process number keeps test programs running side by side apart, and the random number
        // keeps folders within one program apart.
        path = fs::temp_directory_path() /
               ("pelmora_art_" + std::to_string(::getpid()) + "_" + std::to_string(std::rand()));
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        // The error code matters here: an exception leaving a destructor would end the program.
        fs::remove_all(path, ec);
    }
};

// Every face that a game can show, with a name for failure messages.
struct Face {
    std::string name;
    PaintedImage image;
};

// The bonus cards share one design and differ by their number only.
std::vector<Face> AllFaces(int w, int h, bool bothBonusCards = true) {
    std::vector<Face> faces;
    for (int id : CardArt::AllCardIds()) faces.push_back({std::to_string(id), CardArt::Paint(id, w, h)});
    faces.push_back({"bonus 2", CardArt::PaintBonus(2, w, h)});
    // With the 48 cards, the bomb and the back this gives 52 faces, or 51 with a single bonus
    // card. The look-alike test needs the smaller set, because the two bonus cards are meant to be
    // nearly the same.
    if (bothBonusCards) faces.push_back({"bonus 3", CardArt::PaintBonus(3, w, h)});
    faces.push_back({"bomb", CardArt::PaintBombPlaceholder(w, h)});
    faces.push_back({"back", CardArt::PaintBack(w, h, false)});
    return faces;
}

} // namespace

TEST(CardArt, TheDeckHasTheFortyEightCardsFourAMonth) {
    const auto& ids = CardArt::AllCardIds();
    ASSERT_EQ(ids.size(), 48u);
    // The set drops repeats, so 48 entries left means that no number occurs twice.
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), 48u);
    // Has 13 places so that the month can be the index as it stands; place 0 stays unused.
    std::array<int, 13> perMonth{};
    for (int id : ids) {
        // The month is the number divided by 100, so 1205 belongs to month 12. These two checks
        // stop the test before a wrong number could index outside the array.
        ASSERT_GE(id / 100, 1);
        ASSERT_LE(id / 100, 12);
        ++perMonth[id / 100];
    }
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(perMonth[m], 4) << "month " << m;
}

TEST(CardArt, EveryFacePaintsAFullPictureAtTwoSizes) {
    // A small and a larger size, to catch details that work only at one scale.
    for (const auto& [w, h] : {std::pair{60, 96}, std::pair{144, 230}}) {
        for (const Face& f : AllFaces(w, h)) {
            SCOPED_TRACE(f.name + " at " + std::to_string(w));
            ASSERT_EQ(f.image.width, w);
            ASSERT_EQ(f.image.height, h);
            ASSERT_EQ(f.image.pixels.size(), static_cast<size_t>(w) * h);
            // Rounded corners are clear, the body is solid and carries a picture, not a flat fill.
            EXPECT_EQ(PaintedImage::Alpha(f.image.at(0, 0)), 0);
            EXPECT_EQ(PaintedImage::Alpha(f.image.at(w - 1, h - 1)), 0);
            // At 60 x 96 there are 5760 pixels, of which more than 5184 must be solid; that leaves
            // room for the clear corners and soft edges only.
            EXPECT_GT(OpaquePixels(f.image), f.image.pixels.size() * 9 / 10);
            EXPECT_GE(DistinctColours(f.image), 8u);
        }
    }
}

TEST(CardArt, DistinctCardsLookDifferent) {
    // Every pair of faces must differ in a visible share of its pixels (at least 3 %), the two
    // plain pee cards of a month included.
    const int w = 72, h = CardArt::HeightFor(72);
    const auto faces = AllFaces(w, h, false);
    // Multiplies before it divides, so the whole-number division loses less than one pixel.
    const size_t minDiff = static_cast<size_t>(w) * h * 3 / 100;
    // Starting j after i takes each pair once and no face against itself: 1275 pairs for 51 faces.
    for (size_t i = 0; i < faces.size(); ++i)
        for (size_t j = i + 1; j < faces.size(); ++j)
            EXPECT_GE(DifferentPixels(faces[i].image, faces[j].image), minDiff)
                << faces[i].name << " and " << faces[j].name << " look alike";
}

TEST(CardArt, PaintingIsDeterministic) {
    for (int id : {100, 903, 1205}) {
        const PaintedImage a = CardArt::Paint(id, 80, 128), b = CardArt::Paint(id, 80, 128);
        // Exact equality, without the tolerance used elsewhere. Other cases rely on it when they
        // compare a cached or stored picture with a freshly painted one.
        EXPECT_EQ(a.pixels, b.pixels) << id;
    }
}

TEST(CardArt, NumbersOutsideTheDeckAndBadSizesGiveNothing) {
    struct Case {
        int id, w, h;
        bool painted;
    };
    // 101 and 105 lie within month 1 but are no cards, and 1300 is past the last month. 1500 and
    // 2000 are outside the 48 cards and still have a face. A size of zero or less gives an empty
    // picture even for a good number.
    const Case cases[] = {
        {100, 60, 96, true},   {1205, 60, 96, true}, {1500, 60, 96, true},  {2000, 60, 96, true},
        {101, 60, 96, false},  {105, 60, 96, false}, {1300, 60, 96, false}, {0, 60, 96, false},
        {-100, 60, 96, false}, {100, 0, 96, false},  {100, 60, 0, false},   {100, -5, 96, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(!CardArt::Paint(c.id, c.w, c.h).empty(), c.painted);
        // IsPaintable looks at the number alone. Card 100 at width 0 is paintable yet gives no
        // picture, so the rows with a bad size have to be left out.
        if (c.w > 0 && c.h > 0) {
            EXPECT_EQ(CardArt::IsPaintable(c.id), c.painted);
        }
    }
    EXPECT_TRUE(CardArt::PaintBack(0, 10, false).empty());
    EXPECT_TRUE(CardArt::PaintBombPlaceholder(10, 0).empty());
}

TEST(CardArt, BonusAndBombNumbersPaintTheirOwnFaces) {
    // Number 1500 stands for the bonus card of value 2, and 2000 for the bomb card.
    EXPECT_EQ(CardArt::Paint(1500, 60, 96).pixels, CardArt::PaintBonus(2, 60, 96).pixels);
    EXPECT_EQ(CardArt::Paint(2000, 60, 96).pixels, CardArt::PaintBombPlaceholder(60, 96).pixels);
    // The two values differ where the number is written, in a plainly visible area.
    EXPECT_GT(DifferentPixels(CardArt::PaintBonus(2, 60, 96), CardArt::PaintBonus(3, 60, 96)), 60u * 96 / 100);
}

TEST(CardArt, SeeThroughBackLetsTheFaceShow) {
    const PaintedImage solid = CardArt::PaintBack(90, 144, false);
    const PaintedImage clear = CardArt::PaintBack(90, 144, true);
    // Three points well inside the card, away from the clear corners and the soft edges.
    for (const auto& [x, y] : {std::pair{45, 72}, std::pair{20, 40}, std::pair{70, 120}}) {
        EXPECT_EQ(PaintedImage::Alpha(solid.at(x, y)), 255);
        const int a = PaintedImage::Alpha(clear.at(x, y));
        // The limits keep the see-through back both visible and translucent; near 0 it would
        // vanish, near 255 it would hide the face.
        EXPECT_GT(a, 40);
        EXPECT_LT(a, 200);
    }
}

TEST(CardArt, CacheHandsOutOneBufferPerPictureAndSize) {
    // The final count only holds if the cache starts empty.
    CardArt::ClearCache();
    const auto a = CardArt::Get(801, 90, 144);
    const auto b = CardArt::Get(801, 90, 144);
    ASSERT_TRUE(a);
    // Compares addresses, not contents: two equal copies would fail here.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->pixels, CardArt::Paint(801, 90, 144).pixels);

    // Another size, another card or another kind of picture is another buffer.
    EXPECT_NE(CardArt::Get(801, 72, 115).get(), a.get());
    EXPECT_NE(CardArt::Get(803, 90, 144).get(), a.get());
    const auto back = CardArt::GetBack(90, 144, false);
    // The see-through flag is part of what tells cached pictures apart; without it one kind of
    // back would be handed out for the other.
    EXPECT_NE(back.get(), CardArt::GetBack(90, 144, true).get());
    EXPECT_EQ(back.get(), CardArt::GetBack(90, 144, false).get());
    EXPECT_EQ(CardArt::GetBonus(3, 90, 144).get(), CardArt::GetBonus(3, 90, 144).get());
    EXPECT_NE(CardArt::GetBonus(3, 90, 144).get(), CardArt::GetBonus(2, 90, 144).get());
    EXPECT_EQ(CardArt::GetBombPlaceholder(90, 144).get(), CardArt::GetBombPlaceholder(90, 144).get());
    // Card 801 at two sizes, card 803, two backs, two bonus cards and the bomb make eight. Asking
    // for the same picture again adds nothing.
    EXPECT_EQ(CardArt::cacheSize(), 8u);

    // Clearing drops the buffers; a holder keeps its own copy alive.
    CardArt::ClearCache();
    EXPECT_EQ(CardArt::cacheSize(), 0u);
    const auto again = CardArt::Get(801, 90, 144);
    // The first buffer is still held by a, so its memory cannot be reused, and a different address
    // really means a new painting.
    EXPECT_NE(again.get(), a.get());
    EXPECT_EQ(again->pixels, a->pixels);
    CardArt::ClearCache();
}

TEST(CardArt, PngRoundTripKeepsThePixels) {
    TempDir dir;
    const PaintedImage card = CardArt::Paint(1100, 72, 115);
    const std::string path = (dir.path / "card.png").string();
    // Asserted, because everything below would fail on a file that was not written.
    ASSERT_TRUE(ArtCanvas::SavePng(card, path));
    const PaintedImage back = ArtCanvas::LoadPng(path);
    ASSERT_EQ(back.width, card.width);
    ASSERT_EQ(back.height, card.height);
    // Straight alpha survives premultiplication only up to rounding on the soft edges.
    EXPECT_LT(DifferentPixels(card, back), card.pixels.size() / 100);
    // A missing file gives an empty picture. The two saves after it report failure for an empty
    // picture and for a folder that does not exist, which is not created on the way.
    EXPECT_TRUE(ArtCanvas::LoadPng((dir.path / "missing.png").string()).empty());
    EXPECT_FALSE(ArtCanvas::SavePng(PaintedImage{}, (dir.path / "empty.png").string()));
    EXPECT_FALSE(ArtCanvas::SavePng(card, (dir.path / "no" / "such" / "dir.png").string()));
}

TEST(CardSheet, SheetFileHasTheExpectedSizeAndTheCardsInTheirCells) {
    TempDir dir;
    for (int cw : {40, 90}) {
        SCOPED_TRACE(cw);
        const std::string path = (dir.path / ("sheet" + std::to_string(cw) + ".png")).string();
        ASSERT_TRUE(CardSheet::Write(path, cw));
        const PaintedImage sheet = ArtCanvas::LoadPng(path);
        const auto size = CardSheet::SheetSize(cw);
        ASSERT_EQ(sheet.width, size.width);
        ASSERT_EQ(sheet.height, size.height);
        // Larger and not equal, since gaps lie around the cards.
        EXPECT_GT(sheet.width, CardSheet::kColumns * cw);
        EXPECT_GT(sheet.height, CardSheet::kRows * CardArt::HeightFor(cw));
        EXPECT_GE(DistinctColours(sheet), 50u);
        // The first card sits in the first cell: its centre pixel matches the painted card.
        const PaintedImage first = CardArt::Paint(CardArt::AllCardIds()[0], cw, CardArt::HeightFor(cw));
        // Repeats the sheet's own spacing and has to follow it if that changes. Width 40 gives a
        // gap of 5, so the first card's centre column is 5 + 20 = 25; width 90 gives 11 and column
        // 56. The lower limit of 4 counts for widths under 32 only.
        const int gap = std::max(4, cw / 8);
        const uint32_t expected = first.at(cw / 2, first.height / 2);
        const uint32_t got = sheet.at(gap + cw / 2, gap + first.height / 2);
        // Forces the alpha to full on both sides, so only the colours are compared.
        EXPECT_EQ(got | 0xff000000u, expected | 0xff000000u);
    }
    EXPECT_FALSE(CardSheet::Write((dir.path / "no" / "dir" / "sheet.png").string(), 60));
}

TEST(CardSheet, ToolWritesTheSheet) {
    // The tests run in the build folder, where the tools are built beside them.
    const fs::path tool = fs::current_path() / "tools" / "card_sheet";
    // The tool is a separate build target, so a run without it skips this case instead of failing.
    if (!fs::exists(tool)) GTEST_SKIP() << "card_sheet is not built in " << fs::current_path();
    TempDir dir;
    const fs::path out = dir.path / "sheet.png";
    // The quotes keep a path with spaces in one piece. The 48 is the card width, as the size check
    // below shows.
    const std::string cmd = "'" + tool.string() + "' '" + out.string() + "' 48 > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const PaintedImage sheet = ArtCanvas::LoadPng(out.string());
    EXPECT_EQ(sheet.width, CardSheet::SheetSize(48).width);
    EXPECT_EQ(sheet.height, CardSheet::SheetSize(48).height);
    // A width that is not a number has to end the tool with an error status; its message is kept
    // out of the test output.
    const std::string bad = "'" + tool.string() + "' '" + (dir.path / "x.png").string() + "' wide 2> /dev/null";
    EXPECT_NE(std::system(bad.c_str()), 0);
}

TEST(UiArt, IconsAreDrawnAndTellApart) {
    std::vector<PaintedImage> icons;
    // Turns the index into an icon, which needs the enumerators to run from 0 without gaps.
    for (int i = 0; i < UiArt::kIconCount; ++i) {
        const PaintedImage icon = UiArt::PaintIcon(static_cast<UiArt::Icon>(i), 32);
        ASSERT_EQ(icon.width, 32);
        ASSERT_EQ(icon.height, 32);
        size_t inked = 0;
        for (uint32_t p : icon.pixels) inked += PaintedImage::Alpha(p) > 128;
        // Of 1024 pixels more than 85 and fewer than 921 must be inked, so an icon is neither
        // almost empty nor a filled square.
        EXPECT_GT(inked, 32u * 32 / 12) << "icon " << i;
        EXPECT_LT(inked, 32u * 32 * 9 / 10) << "icon " << i;
        icons.push_back(icon);
    }
    for (size_t i = 0; i < icons.size(); ++i)
        for (size_t j = i + 1; j < icons.size(); ++j)
            EXPECT_GT(DifferentPixels(icons[i], icons[j]), 20u) << i << " and " << j;
    // The colour is the caller's.
    const PaintedImage dark = UiArt::PaintIcon(UiArt::Icon::Close, 32, 0xff202020);
    // The strokes of the cross meet at the centre, so that pixel has the pure colour. A grey is
    // used, whose three channels are equal, so their order does not matter.
    EXPECT_EQ(dark.at(16, 16) & 0xffffff, 0x202020u);
}

TEST(UiArt, PanelAndButtonCornersStayPutWhenStretched) {
    // Nine-slice: the corner squares are the same at any size, so the middle may stretch.
    auto sameCorners = [](const PaintedImage& a, const PaintedImage& b, int corner) {
        // Compares the top left and the bottom right square; the other two corners are not looked
        // at.
        for (int y = 0; y < corner; ++y)
            for (int x = 0; x < corner; ++x) {
                if (a.at(x, y) != b.at(x, y)) return false;
                // Counts back from each picture's own far edge: for widths 30 and 90, x = 0
                // compares column 29 with column 89.
                if (a.at(a.width - 1 - x, a.height - 1 - y) != b.at(b.width - 1 - x, b.height - 1 - y)) return false;
            }
        return true;
    };
    for (auto style :
         {UiArt::PanelStyle::Window, UiArt::PanelStyle::Dark, UiArt::PanelStyle::Header, UiArt::PanelStyle::Slot}) {
        const int c = UiArt::PanelCorner(style);
        // Three corners wide is the smallest size with a middle part as large as a corner; the big
        // panel then stretches in both directions by different amounts.
        const PaintedImage small = UiArt::PaintPanel(3 * c, 3 * c, style);
        const PaintedImage big = UiArt::PaintPanel(9 * c, 5 * c, style);
        ASSERT_FALSE(small.empty());
        EXPECT_NE(PaintedImage::Alpha(big.at(big.width / 2, big.height / 2)), 0);
        EXPECT_TRUE(sameCorners(small, big, c)) << "panel style " << static_cast<int>(style);
    }
    const int h = 48, c = UiArt::ButtonCorner(h);
    for (auto state : {UiArt::ButtonState::Normal, UiArt::ButtonState::Pressed, UiArt::ButtonState::Disabled}) {
        // Only the width changes, because the corner of a button is derived from its height.
        const PaintedImage narrow = UiArt::PaintButton(3 * c, h, UiArt::ButtonColor::Red, state);
        const PaintedImage wide = UiArt::PaintButton(12 * c, h, UiArt::ButtonColor::Red, state);
        EXPECT_TRUE(sameCorners(narrow, wide, c)) << "button state " << static_cast<int>(state);
    }
}

TEST(UiArt, ButtonStatesAndColoursDiffer) {
    const auto paint = [](UiArt::ButtonColor c, UiArt::ButtonState s) { return UiArt::PaintButton(160, 48, c, s); };
    const PaintedImage normal = paint(UiArt::ButtonColor::Blue, UiArt::ButtonState::Normal);
    const PaintedImage pressed = paint(UiArt::ButtonColor::Blue, UiArt::ButtonState::Pressed);
    const PaintedImage disabled = paint(UiArt::ButtonColor::Blue, UiArt::ButtonState::Disabled);
    // A tenth of 160 x 48 is 768 pixels, so a state must change a good part of the button and not
    // just its rim.
    const size_t tenth = normal.pixels.size() / 10;
    EXPECT_GT(DifferentPixels(normal, pressed), tenth);
    EXPECT_GT(DifferentPixels(normal, disabled), tenth);
    // The centre of a disabled button lets some of the background through.
    EXPECT_LT(PaintedImage::Alpha(disabled.at(80, 24)), 255);
    EXPECT_GT(DifferentPixels(normal, paint(UiArt::ButtonColor::Green, UiArt::ButtonState::Normal)), tenth);
    // A disabled button looks the same whatever its colour.
    EXPECT_EQ(disabled.pixels, paint(UiArt::ButtonColor::Red, UiArt::ButtonState::Disabled).pixels);
}

TEST(UiArt, CacheAndBadge) {
    UiArt::ClearCache();
    // Kind, size and colour together identify a cached icon: changing the colour or the size in
    // the lines below gives another buffer.
    const auto a = UiArt::GetIcon(UiArt::Icon::Mail, 24);
    EXPECT_EQ(a.get(), UiArt::GetIcon(UiArt::Icon::Mail, 24).get());
    EXPECT_NE(a.get(), UiArt::GetIcon(UiArt::Icon::Mail, 24, 0xff000000).get());
    EXPECT_NE(a.get(), UiArt::GetIcon(UiArt::Icon::Mail, 32).get());
    EXPECT_EQ(UiArt::GetButton(100, 40, UiArt::ButtonColor::Red, UiArt::ButtonState::Normal).get(),
              UiArt::GetButton(100, 40, UiArt::ButtonColor::Red, UiArt::ButtonState::Normal).get());
    EXPECT_NE(UiArt::GetButton(100, 40, UiArt::ButtonColor::Red, UiArt::ButtonState::Normal).get(),
              UiArt::GetButton(100, 40, UiArt::ButtonColor::Red, UiArt::ButtonState::Pressed).get());
    const auto badge = UiArt::GetBadge(30);
    ASSERT_EQ(badge->width, 30);
    EXPECT_EQ(PaintedImage::Alpha(badge->at(0, 0)), 0);
    // The alpha is masked off, so this checks the default badge colour alone.
    EXPECT_EQ(badge->at(15, 22) & 0xffffff, 0xe53935u);
    UiArt::ClearCache();
}

// The screens' sprites are made with their size and painted when first needed, with the pixels
// the painters give.
TEST(UiArt, ScreenSpritesArePaintedWhenFirstNeeded) {
    // The sprite cache lives as long as the process: sizes no earlier run of this case asked for
    // give sprites not painted yet, also when the whole suite runs again in one process.
    static int run = 0;
    // The first run uses heights and sizes based on 53, 71, 31 and 27, the next one 54, 72, 32 and
    // 28, and so on.
    const int n = run++;
    // Repeats the width the button face is made with, 159 for a height of 53 unless three corners
    // are wider. If that rule changes in UiKit, this line has to change too, or the size check
    // fails.
    const int h = 53 + n, c = UiArt::ButtonCorner(h), w = std::max(3 * c, 3 * h);
    struct Case {
        const char* what;
        Pelmora::UiKit::SpritePtr sprite;
        // The expected picture comes straight from the painter, so making it does not touch the
        // sprite's texture.
        PaintedImage painted;
    };
    const Case cases[] = {
        {"button", Pelmora::UiKit::ButtonFace(UiArt::ButtonColor::Green, h, UiArt::ButtonState::Pressed),
         UiArt::PaintButton(w, h, UiArt::ButtonColor::Green, UiArt::ButtonState::Pressed)},
        {"panel", Pelmora::UiKit::Panel(UiArt::PanelStyle::Slot, 71 + n, 49),
         UiArt::PaintPanel(71 + n, 49, UiArt::PanelStyle::Slot)},
        {"icon", Pelmora::UiKit::Icon(UiArt::Icon::Trophy, 31 + n, 0xff00ff00),
         UiArt::PaintIcon(UiArt::Icon::Trophy, 31 + n, 0xff00ff00)},
        {"badge", Pelmora::UiKit::Badge(27 + n, 0xff1e88e5), UiArt::PaintBadge(27 + n, 0xff1e88e5)},
    };
    for (const Case& k : cases) {
        ASSERT_NE(k.sprite, nullptr) << k.what;
        const engine::ui::Texture& tex = *k.sprite->texture;
        // This has to be asked before pixels(), because reading the pixels is what paints the
        // texture. The width and height are known without it.
        EXPECT_FALSE(tex.painted()) << k.what;
        EXPECT_EQ(tex.width(), k.painted.width) << k.what;
        EXPECT_EQ(tex.height(), k.painted.height) << k.what;
        EXPECT_EQ(tex.pixels().pixels, k.painted.pixels) << k.what;
        EXPECT_TRUE(tex.painted()) << k.what;
    }
    EXPECT_EQ(Pelmora::UiKit::Panel(UiArt::PanelStyle::Slot, 0, 49), nullptr) << "an empty size has no sprite";
}

TEST(GameSounds, ShippedClipsAreShortMonoSixteenBitWaves) {
    // Reads the clips from the source assets, so the test sees the files as they are shipped and
    // not a copy.
    const fs::path dir = fs::path(engine::Resources::SourceAssets()) / "sounds";
    for (const char* name :
         {"card_throw", "card_hit", "card_take", "popup_open", "popup_close", "go", "stop", "win", "lose"}) {
        SCOPED_TRACE(name);
        const fs::path file = dir / (std::string(name) + ".wav");
        ASSERT_TRUE(fs::exists(file));
        EXPECT_LT(fs::file_size(file), 100u * 1024);
        std::ifstream in(file, std::ios::binary);
        std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
        // The checks below read fixed places in the 44-byte header, so a shorter file has to stop
        // here.
        ASSERT_GE(b.size(), 44u);
        // The low byte comes first in a wave file: 0x22 followed by 0x56 reads as 0x5622, or
        // 22050.
        auto u16 = [&](size_t at) { return b[at] | (b[at + 1] << 8); };
        auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | (u16(at + 2) << 16)); };
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
        EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(u16(20), 1); // PCM
        EXPECT_EQ(u16(22), 1); // mono
        EXPECT_EQ(u16(34), 16); // bits
        // Expects the samples directly after the plain header; a file with another chunk in front
        // of them fails, even if a player would accept it.
        EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
        const uint32_t rate = u32(24), bytes = u32(40);
        // The stated length has to fill the rest of the file exactly, which rules out a cut-off
        // clip as well as extra data at the end.
        ASSERT_EQ(bytes + 44, b.size());
        // Each mono sample takes two bytes, so 22050 bytes at a rate of 22050 last half a second.
        const double seconds = bytes / 2.0 / rate;
        EXPECT_GT(seconds, 0.05);
        EXPECT_LT(seconds, 2.0);
        // Audible, but never clipped, and silent at both ends (no click).
        int peak = 0;
        // The cast brings back the sign, so 0xffff is -1 and not 65535. The lowest sample, -32768,
        // gives a peak of 32768 and so fails the clipping check too.
        for (size_t i = 44; i + 1 < b.size(); i += 2) peak = std::max(peak, std::abs(static_cast<int16_t>(u16(i))));
        EXPECT_GT(peak, 8000);
        EXPECT_LT(peak, 32767);
        EXPECT_EQ(static_cast<int16_t>(u16(44)), 0);
        EXPECT_EQ(static_cast<int16_t>(u16(b.size() - 2)), 0);
    }
}
