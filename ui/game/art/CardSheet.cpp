/*
 * Lays the card pictures out in a grid of equal cells on one green picture and can save it as PNG.
 * One helper turns the card width into cell measures, and both the size calculation and the
 * painting use it, so canvas and positions agree. Cards come from CardArt's Paint operations, not
 * from its shared buffers.
 */
#include "ui/game/art/CardSheet.h"

#include "ui/game/art/ArtCanvas.h"
#include "ui/game/art/ArtDraw.h"
#include "ui/game/art/CardArt.h"
#include <algorithm>
#include <string>

namespace Pelmora {

namespace {

struct Cell {
    int cw, ch, gap, label;
};

// Width 90 gives a gap of 11 and a label strip of 18. The floors of 4 and 10 take over for narrow
// cards, such as width 16.
Cell CellFor(int cardWidth) {
    const int cw = std::clamp(cardWidth, CardSheet::kMinCardWidth, CardSheet::kMaxCardWidth);
    return {cw, CardArt::HeightFor(cw), std::max(4, cw / 8), std::max(10, cw / 5)};
}

void Blit(cairo_t* cr, const PaintedImage& img, int x, int y) {
    cairo_surface_t* s = ArtCanvas::ToSurface(img);
    cairo_set_source_surface(cr, s, x, y);
    cairo_paint(cr);
    // The context holds its own reference to its source surface, so this drops only ours.
    cairo_surface_destroy(s);
}

} // namespace

CardSheet::Size CardSheet::SheetSize(int cardWidth) {
    const Cell c = CellFor(cardWidth);
    // There is one more gap than cells, for the outer margins: width 90 gives 8 * 90 + 9 * 11 =
    // 819 pixels.
    return {kColumns * c.cw + (kColumns + 1) * c.gap, kRows * (c.ch + c.label) + (kRows + 1) * c.gap};
}

PaintedImage CardSheet::Compose(int cardWidth) {
    using namespace ArtDraw;
    const Cell c = CellFor(cardWidth);
    const Size size = SheetSize(cardWidth);
    ArtCanvas canvas(size.width, size.height);
    cairo_t* cr = canvas.cr();
    Source(cr, Hex(0x1e4d2b));
    cairo_paint(cr);

    auto place = [&](int index, const PaintedImage& img, const std::string& label) {
        const int col = index % kColumns, row = index / kColumns;
        const int x = c.gap + col * (c.cw + c.gap);
        const int y = c.gap + row * (c.ch + c.label + c.gap);
        Blit(cr, img, x, y);
        CentredText(cr, label.c_str(), x + c.cw / 2.0, y + c.ch + c.label * 0.55, c.label * 0.7, Hex(0xf1f8e9), false);
    };

    const auto& ids = CardArt::AllCardIds();
    for (size_t i = 0; i < ids.size(); ++i)
        place(static_cast<int>(i), CardArt::Paint(ids[i], c.cw, c.ch), std::to_string(ids[i]));
    // The month cards take indexes 0 to 47, so the extras start at column 0 of the seventh row.
    int n = static_cast<int>(ids.size());
    place(n++, CardArt::PaintBonus(2, c.cw, c.ch), "bonus 2");
    place(n++, CardArt::PaintBonus(2, c.cw, c.ch), "bonus 2");
    place(n++, CardArt::PaintBonus(3, c.cw, c.ch), "bonus 3");
    place(n++, CardArt::PaintBombPlaceholder(c.cw, c.ch), "bomb");
    place(n++, CardArt::PaintBack(c.cw, c.ch, false), "back");
    // The see-through back over a face, as the draw pile shows it.
    {
        ArtCanvas both(c.cw, c.ch);
        Blit(both.cr(), CardArt::Paint(ids[0], c.cw, c.ch), 0, 0);
        Blit(both.cr(), CardArt::PaintBack(c.cw, c.ch, true), 0, 0);
        place(n++, both.Finish(), "see-through");
    }
    return canvas.Finish();
}

bool CardSheet::Write(const std::string& path, int cardWidth) { return ArtCanvas::SavePng(Compose(cardWidth), path); }

} // namespace Pelmora
