/*
 * Paints the flower cards, the bonus card, the card back and the bomb placeholder with cairo calls
 * alone, and caches the results by kind, value and size. A card id splits into a month and a type:
 * Paint checks it, and PaintMonth lays down the body and sky, runs that month's painter and puts
 * the marks on top. Each painter works back to front, so the order of its calls decides what
 * covers what. The clip set by BeginCard stays active for the rest of a picture, which lets the
 * motifs run past the field's edge. The Get functions share one cache and run the matching paint
 * function on a miss.
 */
#include "ui/game/art/CardArt.h"

#include "ui/game/art/ArtCanvas.h"
#include "ui/game/art/ArtDraw.h"
#include <algorithm>
#include <cmath>
#include <string>

namespace Pelmora {

using namespace ArtDraw;

namespace {

// Every card is drawn in a 100 x 160 unit box, scaled to the requested size.
constexpr double kW = 100, kH = 160;
constexpr double kFieldX = 5.5, kFieldY = 5.5, kFieldW = kW - 11, kFieldH = kH - 11;
constexpr double kPi = 3.14159265358979323846;

// The values are the last two digits of a card id, as PaintMonth receives them: 1205 is month 12
// with type 5. Renumbering them would break the ids in AllCardIds.
enum Type { GWANG = 0, MUNG = 1, DDEE = 2, PEE_A = 3, PEE_B = 4, PEE_DOUBLE = 5 };
enum class RibbonKind { Red, Blue, Grass, Plain };

const Rgb kInk = Hex(0x2b2118);
const Rgb kWhite = Hex(0xffffff);
const Rgb kCream = Hex(0xfbf6e9);
const Rgb kEdge = Hex(0x7a1616);

// The two ends of a month's sky gradient. The table below is indexed by the month number itself,
// so slot 0 is filler.
struct MonthLook {
    Rgb skyTop, skyBottom;
};

// Sky colours per month; the plants carry each month's own strong colour.
const MonthLook kMonths[13] = {
    {Hex(0xffffff), Hex(0xffffff)}, {Hex(0xfffdf2), Hex(0xdcefd9)}, // 1 pine: green
    {Hex(0xfff6f4), Hex(0xf9d4d4)}, // 2 plum: red
    {Hex(0xfffafc), Hex(0xfbdbe8)}, // 3 cherry: pink
    {Hex(0xfaf6fd), Hex(0xe4d9f2)}, // 4 wisteria: purple
    {Hex(0xf4f6ff), Hex(0xd8e0fa)}, // 5 iris: indigo
    {Hex(0xf1fbf9), Hex(0xcdeee8)}, // 6 peony: teal leaves, rose flowers
    {Hex(0xfdf7ef), Hex(0xf0dcc6)}, // 7 bush clover: brown-red
    {Hex(0xfbf3e4), Hex(0xf3d9ab)}, // 8 pampas: black hill
    {Hex(0xfffbe8), Hex(0xfff0b8)}, // 9 chrysanthemum: yellow
    {Hex(0xfff6ef), Hex(0xffd9c4)}, // 10 maple: orange-red
    {Hex(0xf7f8ee), Hex(0xe1e8c8)}, // 11 paulownia: olive and yellow
    {Hex(0x78909c), Hex(0x37474f)}, // 12 willow in the rain: slate
};

// Tests the whole id, not just the month: 1203 is refused although month 12 exists. Paint depends
// on this before it indexes the month tables, whose valid range is 1 to 12.
bool IsMonthCard(int id) {
    static const std::vector<int>& ids = CardArt::AllCardIds();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void Sky(cairo_t* cr, Rgb top, Rgb bottom) {
    // The gradient runs over the field's height, from y = 5.5 to 154.5, not over the whole card.
    // cairo_paint then fills all that the clip lets through, so BeginCard has to run first or the
    // sky would cover the rim and margin.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, kFieldY, 0, kFieldY + kFieldH);
    cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    // The context keeps its own reference to the source pattern, so ours can be given up here.
    cairo_pattern_destroy(p);
}

// The card body: a dark rim, a cream margin and the picture field, which becomes the clip.
void BeginCard(cairo_t* cr, Rgb rim, Rgb margin) {
    cairo_new_path(cr);
    RoundRectPath(cr, 0.4, 0.4, kW - 0.8, kH - 0.8, 7);
    Source(cr, rim);
    cairo_fill(cr);
    RoundRectPath(cr, 2.2, 2.2, kW - 4.4, kH - 4.4, 5.6);
    Source(cr, margin);
    cairo_fill(cr);
    // The clip also uses up the path. PaintMonth does not lift it until the canvas is finished, so
    // the marks have to fit inside the field too.
    RoundRectPath(cr, kFieldX, kFieldY, kFieldW, kFieldH, 3.5);
    cairo_clip(cr);
}

// ---- marks -------------------------------------------------------------------------------

void GwangMark(cairo_t* cr) {
    // With its radius of 13.5 the disc reaches from 6.5 across and 7.5 down, just inside the
    // field's edge at 5.5, so the clip does not cut it.
    const double x = 20, y = 21;
    FillCircle(cr, x, y, 13.5, kCream);
    FillCircle(cr, x, y, 12, Hex(0xd32f2f));
    cairo_new_path(cr);
    cairo_arc(cr, x, y, 10.2, 0, 2 * kPi);
    cairo_set_line_width(cr, 0.9);
    Source(cr, Hex(0xffe082));
    cairo_stroke(cr);
    CentredText(cr, "光", x, y + 0.3, 14, kWhite);
}

void DoubleMark(cairo_t* cr) {
    // The opposite corner from the gwang mark: a radius of 14 ends at 91 across and 150 down,
    // inside the field's 94.5 and 154.5.
    const double x = 77, y = 136;
    FillCircle(cr, x, y, 14, kInk);
    FillCircle(cr, x, y, 12.8, Hex(0xffca28));
    cairo_new_path(cr);
    cairo_arc(cr, x, y, 10.6, 0, 2 * kPi);
    cairo_set_line_width(cr, 0.9);
    Source(cr, Hex(0xb71c1c));
    cairo_stroke(cr);
    cairo_new_path(cr);
    cairo_arc(cr, x, y, 9, 0, 2 * kPi);
    cairo_set_line_width(cr, 0.6);
    // The red source from the ring above is still set, since stroking uses up the path but not the
    // colour.
    cairo_stroke(cr);
    CentredText(cr, "2", x, y + 0.3, 13, Hex(0xb71c1c));
}

// Drawn around its own origin and then moved and turned, so the numbers below are relative to (cx,
// cy): the band runs from 46 above to 44 below. A negative angle leans the top to the left. Grass
// and plain ribbons share the red body and differ from the red one by what is drawn on the band.
void Ribbon(cairo_t* cr, RibbonKind kind, double cx = 50, double cy = 84, double angle = -9) {
    const bool blue = kind == RibbonKind::Blue;
    const Rgb body = blue ? Hex(0x1f5fbf) : Hex(0xd32f2f);
    const Rgb dark = blue ? Hex(0x0d3c85) : Hex(0x8e1414);
    const double hw = 9, top = -46, bottom = 44;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, angle * kPi / 180);
    // The knot at the top.
    FillEllipse(cr, -5, top + 1, 6, 3.4, dark, -25);
    FillEllipse(cr, 5, top + 1, 6, 3.4, dark, 25);
    // The hanging band with a notched lower end.
    cairo_new_path(cr);
    cairo_move_to(cr, -hw, top);
    cairo_line_to(cr, hw, top);
    cairo_line_to(cr, hw, bottom);
    // The middle of the lower edge is pulled up 6 units, to 38 against 44 at the corners, which
    // makes the notch.
    cairo_line_to(cr, 0, bottom - 6);
    cairo_line_to(cr, -hw, bottom);
    cairo_close_path(cr);
    Source(cr, body);
    // The path is kept after filling so that the same shape can be outlined.
    cairo_fill_preserve(cr);
    Source(cr, dark);
    cairo_set_line_width(cr, 1.1);
    cairo_stroke(cr);
    FillCircle(cr, 0, top + 1, 3, dark);
    // Light edge for a little depth.
    StrokeLine(cr, -hw + 2, top + 3, -hw + 2, bottom - 3, 1, Mix(body, kWhite, 0.35));
    if (kind == RibbonKind::Red || kind == RibbonKind::Blue) {
        // The poem band.
        cairo_new_path(cr);
        // The cream strip covers -38 to 20. Its two syllables are centred at -26 and -10 and the
        // two strokes under them lie at 6 and 11, so all the writing stays on the strip.
        cairo_rectangle(cr, -5.6, top + 8, 11.2, 58);
        Source(cr, kCream);
        cairo_fill(cr);
        // The first syllable follows the ribbon's colour and the second is shared.
        const char* text[2] = {blue ? "청" : "홍", "단"};
        for (int i = 0; i < 2; ++i) CentredText(cr, text[i], 0, top + 20 + i * 16, 10.5, kInk);
        StrokeLine(cr, -3, top + 52, 3, top + 52, 0.8, kInk);
        StrokeLine(cr, -3, top + 57, 3, top + 57, 0.8, kInk);
    } else if (kind == RibbonKind::Grass) {
        StrokeLine(cr, -hw, top + 10, hw, top + 10, 1.4, dark);
        StrokeLine(cr, -hw, bottom - 14, hw, bottom - 14, 1.4, dark);
    } else {
        // December's plain ribbon: a band of dark stripes.
        for (int i = 0; i < 4; ++i) StrokeLine(cr, -hw, top + 24 + i * 8, hw, top + 20 + i * 8, 2.2, Hex(0x212121));
    }
    cairo_restore(cr);
}

// ---- small motifs ------------------------------------------------------------------------

void PineTuft(cairo_t* cr, double cx, double cy, double r) {
    FillEllipse(cr, cx, cy + r * 0.15, r * 1.05, r * 0.42, Hex(0x1b5e20));
    for (int i = 0; i <= 12; ++i) {
        // The needles fan from 1.05 pi to 1.95 pi, 189 to 351 degrees. With y growing downwards
        // that is the upper half, and i = 6 points straight up.
        const double a = kPi * (1.05 + 0.9 * i / 12.0);
        StrokeLine(cr, cx, cy + r * 0.2, cx + std::cos(a) * r, cy + r * 0.2 + std::sin(a) * r * 0.85, 1.3,
                   i % 2 ? Hex(0x2e7d32) : Hex(0x43a047));
    }
}

// A small perching or flying bird facing right (mirror for left).
struct BirdLook {
    // Colours by body part, given in this order in the month painters. Leaving out forkTail gives
    // the blunt tail.
    Rgb body, wing, head, beak;
    bool forkTail = false;
};

void Bird(cairo_t* cr, double x, double y, double s, const BirdLook& look, bool faceLeft, bool flying) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // The bird is designed facing right, and a negative x scale mirrors it for the left. The scale
    // also applies to line widths, so the legs thicken with the bird.
    cairo_scale(cr, faceLeft ? -s : s, s);
    // Tail.
    cairo_new_path(cr);
    if (look.forkTail) {
        cairo_move_to(cr, -6, 0);
        cairo_line_to(cr, -20, -4);
        cairo_line_to(cr, -14, 1);
        cairo_line_to(cr, -20, 6);
        cairo_close_path(cr);
    } else {
        cairo_move_to(cr, -6, -2);
        cairo_line_to(cr, -17, 1);
        cairo_line_to(cr, -16, 5);
        cairo_line_to(cr, -5, 3);
        cairo_close_path(cr);
    }
    Source(cr, look.wing);
    cairo_fill(cr);
    FillEllipse(cr, 0, 0, 9, 5.5, look.body, -8);
    FillCircle(cr, 8, -4, 4.2, look.head);
    // Beak.
    cairo_new_path(cr);
    cairo_move_to(cr, 11.6, -5.2);
    cairo_line_to(cr, 16, -3.6);
    cairo_line_to(cr, 11.6, -2.6);
    cairo_close_path(cr);
    Source(cr, look.beak);
    cairo_fill(cr);
    FillCircle(cr, 9, -5, 0.9, kInk);
    // A flying bird gets a raised wing and no legs; a perching one gets a folded wing on its body
    // and two legs that end 9 units below its centre.
    if (flying) {
        cairo_new_path(cr);
        cairo_move_to(cr, -4, -2);
        cairo_curve_to(cr, -6, -14, -2, -20, 6, -22);
        cairo_curve_to(cr, 3, -14, 4, -8, 4, -2);
        cairo_close_path(cr);
        Source(cr, look.wing);
        cairo_fill(cr);
    } else {
        FillEllipse(cr, -1.5, -0.5, 6.5, 3.2, look.wing, -12);
        StrokeLine(cr, 0, 5, -1, 9, 0.8, kInk);
        StrokeLine(cr, 3, 5, 3, 9, 0.8, kInk);
    }
    cairo_restore(cr);
}

void MapleLeaf(cairo_t* cr, double cx, double cy, double r, double rot, Rgb c) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, rot * kPi / 180);
    cairo_new_path(cr);
    const int lobes = 7;
    for (int i = 0; i < lobes * 2; ++i) {
        // Fourteen points about 22 degrees apart: 360 / 14 is 25.7, times 0.86. The missing share
        // leaves one wider gap between the last and the first point, which close_path bridges.
        const double a = -kPi / 2 + kPi * 2 * i / (lobes * 2) * 0.86 - kPi * 0.86 + kPi;
        // Even points are tips and odd ones are notches pulled in to 0.38 r, which gives seven
        // lobes. The tip at i = 6 has the full radius, the others 0.85 of it.
        const double rr = (i % 2 == 0) ? r * (i == 6 ? 1.0 : 0.85) : r * 0.38;
        const double px = std::cos(a) * rr, py = std::sin(a) * rr;
        if (i == 0) cairo_move_to(cr, px, py);
        else cairo_line_to(cr, px, py);
    }
    cairo_close_path(cr);
    Source(cr, c);
    cairo_fill(cr);
    StrokeLine(cr, 0, 0, 0, r * 0.6, 0.8, Mix(c, kInk, 0.4));
    cairo_restore(cr);
}

void Chrysanthemum(cairo_t* cr, double cx, double cy, double r, Rgb petal, Rgb centre) {
    for (int ring = 0; ring < 2; ++ring) {
        const int n = ring ? 14 : 18;
        const double rr = ring ? r * 0.7 : r;
        for (int i = 0; i < n; ++i) {
            // The inner ring starts half a petal step later and is drawn second, so its lighter
            // petals lie over the outer ones. Passing the same angle to FillEllipse points each
            // petal's long axis outwards.
            const double a = 2 * kPi * (i + ring * 0.5) / n;
            FillEllipse(cr, cx + std::cos(a) * rr * 0.55, cy + std::sin(a) * rr * 0.55, rr * 0.45, rr * 0.13,
                        ring ? Mix(petal, kWhite, 0.25) : petal, a * 180 / kPi);
        }
    }
    FillCircle(cr, cx, cy, r * 0.22, centre);
}

// ---- the twelve months -------------------------------------------------------------------

void Month1(cairo_t* cr, int type) {
    // The sun comes first, so hills, pine and crane are painted over it.
    if (type == GWANG) FillCircle(cr, 68, 38, 21, Hex(0xe53935));
    // Hills.
    cairo_new_path(cr);
    cairo_move_to(cr, 0, 160);
    cairo_line_to(cr, 0, 128);
    cairo_curve_to(cr, 22, 110, 44, 110, 60, 124);
    cairo_curve_to(cr, 72, 110, 88, 106, 100, 114);
    cairo_line_to(cr, 100, 160);
    cairo_close_path(cr);
    Source(cr, Hex(0x43a047));
    cairo_fill(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, 0, 160);
    cairo_line_to(cr, 0, 142);
    cairo_curve_to(cr, 30, 130, 62, 140, 100, 132);
    cairo_line_to(cr, 100, 160);
    cairo_close_path(cr);
    Source(cr, Hex(0x1b5e20));
    cairo_fill(cr);
    // Trunk and branches.
    const Rgb bark = Hex(0x5d4037);
    StrokeCurve(cr, 14, 150, 20, 112, 34, 96, 46, 66, 5.5, bark);
    StrokeCurve(cr, 32, 100, 44, 94, 58, 94, 76, 86, 3, bark);
    StrokeCurve(cr, 24, 120, 18, 112, 12, 106, 8, 96, 2.5, bark);
    // The gwang card has two tufts, both left of the sun and the crane. A tuft at (58, 36), as on
    // the other cards, would lie over the sun.
    if (type == GWANG) {
        PineTuft(cr, 44, 64, 13);
        PineTuft(cr, 12, 94, 9);
    } else {
        PineTuft(cr, 46, 62, 15);
        PineTuft(cr, 76, 84, 13);
        PineTuft(cr, 12, 94, 10);
        PineTuft(cr, 58, 36, 10);
        // The ribbon card was the last other choice with its own picture, so this extra tuft goes
        // to the plain pee cards.
        if (type != DDEE) PineTuft(cr, 28, 40, 9);
    }
    if (type == GWANG) {
        // The crane.
        const Rgb outline = Hex(0x424242);
        StrokeLine(cr, 52, 116, 48, 146, 1.3, outline);
        StrokeLine(cr, 60, 116, 62, 146, 1.3, outline);
        cairo_new_path(cr);
        cairo_move_to(cr, 40, 108);
        cairo_line_to(cr, 24, 126);
        cairo_line_to(cr, 36, 122);
        cairo_line_to(cr, 30, 132);
        cairo_line_to(cr, 46, 118);
        cairo_close_path(cr);
        Source(cr, Hex(0x212121));
        cairo_fill(cr);
        // The outline comes from drawing a shape twice: a dark ellipse of 17 x 10.5 under a white
        // one of 16 x 9.6 leaves a rim of about one unit. The neck and head below do the same, so
        // each dark shape must come before its white one.
        FillEllipse(cr, 54, 106, 17, 10.5, outline, -18);
        FillEllipse(cr, 54, 106, 16, 9.6, kWhite, -18);
        FillEllipse(cr, 50, 104, 10, 5, Hex(0xeceff1), -25);
        StrokeCurve(cr, 64, 100, 74, 92, 66, 76, 74, 62, 4.6, outline);
        StrokeCurve(cr, 64, 100, 74, 92, 66, 76, 74, 62, 3.4, kWhite);
        StrokeCurve(cr, 68, 86, 70, 80, 68, 74, 73, 66, 1.6, Hex(0x212121));
        FillCircle(cr, 75, 60, 4.6, outline);
        FillCircle(cr, 75, 60, 4, kWhite);
        FillCircle(cr, 75, 57, 2.2, Hex(0xd50000));
        cairo_new_path(cr);
        cairo_move_to(cr, 78.5, 59);
        cairo_line_to(cr, 89, 62);
        cairo_line_to(cr, 78.5, 62);
        cairo_close_path(cr);
        Source(cr, Hex(0x9e9e9e));
        cairo_fill(cr);
        FillCircle(cr, 76.5, 59.5, 0.8, kInk);
    }
    if (type == DDEE) Ribbon(cr, RibbonKind::Red, 60, 92);
}

void Month2(cairo_t* cr, int type) {
    const Rgb bark = Hex(0x4e342e);
    const Rgb red = Hex(0xd81b3c), centre = Hex(0xffeb3b);
    StrokeCurve(cr, 4, 150, 26, 124, 18, 84, 52, 52, 5.5, bark);
    StrokeCurve(cr, 30, 100, 50, 94, 66, 82, 88, 70, 3.2, bark);
    StrokeCurve(cr, 46, 58, 40, 44, 42, 30, 36, 14, 2.6, bark);
    StrokeCurve(cr, 52, 52, 64, 46, 74, 36, 86, 30, 2.4, bark);
    const double flowers[][3] = {{36, 16, 7}, {50, 38, 8}, {74, 36, 7}, {86, 30, 6},  {60, 80, 8},
                                 {86, 70, 7}, {22, 90, 7}, {40, 70, 6}, {16, 130, 6}, {70, 56, 5}};
    // The rotation is taken from the flower's x position, so neighbours are turned differently but
    // the card looks the same at each painting. The third table value is scaled: 8 becomes a
    // radius of 10.
    for (auto& f : flowers) Flower(cr, f[0], f[1], f[2] * 1.25, red, centre, 5, f[0] * 7);
    for (int i = 0; i < 8; ++i) FillCircle(cr, 30 + i * 7.5, 30 + (i % 3) * 18, 1.8, Hex(0xad1457));
    if (type == MUNG) {
        const BirdLook warbler{Hex(0x9ccc65), Hex(0x558b2f), Hex(0xaed581), Hex(0xf9a825)};
        // The legs end at 114 + 9 * 2.1 = 132.9, about where the branch stroked next passes under
        // the bird. Moving or scaling the bird means moving that branch too.
        Bird(cr, 58, 114, 2.1, warbler, true, false);
        StrokeCurve(cr, 26, 134, 46, 132, 64, 130, 94, 126, 2.8, bark);
    }
    if (type == DDEE) Ribbon(cr, RibbonKind::Red, 52, 104, -6);
}

void Month3(cairo_t* cr, int type) {
    const Rgb bark = Hex(0x5d4037);
    const Rgb pink = Hex(0xf8bbd0), rim = Hex(0xe26a96), centre = Hex(0xc2185b);
    StrokeCurve(cr, 100, 20, 70, 30, 40, 20, 8, 36, 3.2, bark);
    StrokeCurve(cr, 60, 26, 56, 44, 62, 56, 56, 72, 2.4, bark);
    // The lower bough and its flowers are left out on the gwang card, where the curtain takes that
    // space.
    if (type != GWANG) StrokeCurve(cr, 0, 110, 30, 100, 60, 110, 100, 96, 3, bark);
    const double top[][3] = {{14, 30, 8}, {30, 20, 9}, {46, 30, 9}, {64, 18, 8}, {82, 28, 9},
                             {56, 50, 8}, {36, 46, 7}, {74, 48, 7}, {58, 70, 8}, {92, 14, 6}};
    for (auto& f : top) Flower(cr, f[0], f[1], f[2] * 1.3, pink, centre, 5, f[1] * 11, rim, 0.7);
    if (type == GWANG) {
        // The festival curtain.
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_move_to(cr, 0, 98);
        // Five arches, each 20 wide, form the curtain's upper edge: they start and end at y = 98
        // and bend up towards 90. The shape becomes a clip, which cuts the straight stripes to it.
        for (int i = 0; i < 5; ++i) cairo_curve_to(cr, i * 20 + 5, 90, i * 20 + 15, 90, i * 20 + 20, 98);
        cairo_line_to(cr, 100, 160);
        cairo_line_to(cr, 0, 160);
        cairo_close_path(cr);
        cairo_clip(cr);
        // The stripes are 10 wide and start at y = 80, above the highest arch, so no gap shows
        // under the scalloped edge.
        for (int i = 0; i < 10; ++i) {
            cairo_new_path(cr);
            cairo_rectangle(cr, i * 10, 80, 10, 80);
            Source(cr, i % 2 ? kCream : Hex(0xc62828));
            cairo_fill(cr);
        }
        // Removes the curtain clip and leaves the card's own clip in force; the cord and its studs
        // are then drawn over the curtain.
        cairo_restore(cr);
        StrokeCurve(cr, 0, 97, 30, 104, 70, 104, 100, 97, 2.2, Hex(0xffb300));
        for (int i = 1; i < 5; ++i) FillCircle(cr, i * 20, 99.5, 2.4, Hex(0xffb300));
    } else {
        const double low[][3] = {{18, 104, 8}, {40, 100, 8}, {70, 106, 9}, {90, 96, 7}, {30, 124, 7}, {80, 126, 7}};
        for (auto& f : low) Flower(cr, f[0], f[1], f[2] * 1.3, pink, centre, 5, f[0] * 3, rim, 0.7);
    }
    if (type == DDEE) Ribbon(cr, RibbonKind::Red, 48, 92, 8);
}

void Month4(cairo_t* cr, int type) {
    const Rgb dark = Hex(0x4a148c), light = Hex(0x8e5cc2), leaf = Hex(0x33691e);
    for (int i = 0; i < 6; ++i) Leaf(cr, 4 + i * 18, 8, 14, 4, 70 + (i % 2) * 30, leaf);
    const double strands[][2] = {{14, 92}, {32, 120}, {50, 78}, {68, 112}, {86, 96}};
    for (auto& s : strands) {
        // On pee cards the strands hang 16 units longer, as no bird or ribbon takes up the lower
        // part.
        const double x = s[0], len = (type == PEE_A || type == PEE_B || type == PEE_DOUBLE) ? s[1] + 16 : s[1];
        StrokeLine(cr, x, 10, x + 2, 10 + len, 0.8, Hex(0x3e2723));
        // Blossoms follow every 5.2 units down the strand. The whole part of y picks the side and
        // the step number the colour: y = 16 goes right and dark, y = 21.2 goes left and light.
        // With t growing from 0 they shrink from 4.5 towards about 2 units, so the strand tapers.
        for (double y = 16; y < 10 + len; y += 5.2) {
            const double t = (y - 16) / len;
            const double rx = 4.5 * (1 - t * 0.55);
            FillEllipse(cr, x + (int(y) % 2 ? -1.8 : 1.8) + t * 2, y, rx, 2.5, int(y / 5.2) % 2 ? dark : light);
        }
    }
    if (type == MUNG) {
        const BirdLook cuckoo{Hex(0x455a64), Hex(0x263238), Hex(0x546e7a), Hex(0xffb300)};
        // A thin moon below the bird.
        FillCircle(cr, 80, 142, 8, Hex(0xffd54f));
        // The crescent is a full disc partly covered by a second one in the sky's lower colour.
        // That colour matches because the moon hangs near the bottom of the gradient; a changed
        // sky carries over by itself.
        FillCircle(cr, 84, 139, 7.4, kMonths[4].skyBottom);
        Bird(cr, 46, 128, 2.2, cuckoo, false, true);
    }
    if (type == DDEE) Ribbon(cr, RibbonKind::Grass, 52, 100, -4);
}

void Month5(cairo_t* cr, int type) {
    const Rgb leaf = Hex(0x2e7d32), leafDark = Hex(0x1b5e20);
    const Rgb petal = Hex(0x3949ab), petalLight = Hex(0x7986cb), streak = Hex(0xfdd835);
    // The two drooping petals come first, the upright ones over them and the yellow streaks last.
    // All offsets and line widths are multiplied by s, so the flower keeps its proportions.
    auto iris = [&](double x, double y, double s) {
        FillEllipse(cr, x - 6 * s, y + 4 * s, 6 * s, 3 * s, petal, 40);
        FillEllipse(cr, x + 6 * s, y + 4 * s, 6 * s, 3 * s, petal, -40);
        FillEllipse(cr, x, y - 4 * s, 3.2 * s, 7 * s, petalLight);
        FillEllipse(cr, x - 3.5 * s, y - 2 * s, 2.4 * s, 6 * s, petalLight, -25);
        FillEllipse(cr, x + 3.5 * s, y - 2 * s, 2.4 * s, 6 * s, petalLight, 25);
        StrokeLine(cr, x - 3 * s, y + 3 * s, x - 7 * s, y + 6 * s, 1.0 * s, streak);
        StrokeLine(cr, x + 3 * s, y + 3 * s, x + 7 * s, y + 6 * s, 1.0 * s, streak);
    };
    const double leaves[][3] = {{14, 70, -100}, {24, 85, -80}, {38, 65, -95}, {52, 90, -75},
                                {64, 70, -98},  {78, 80, -84}, {90, 66, -104}};
    // The leaves grow from y = 160, below the field, so the clip hides their bases. An angle of
    // -90 points straight up; -100 leans left and -80 leans right.
    for (auto& l : leaves) Leaf(cr, l[0], 160, l[1], 4.2, l[2], int(l[0]) % 4 ? leaf : leafDark);
    iris(22, 74, 1.3);
    iris(58, 58, 1.5);
    iris(82, 92, 1.2);
    if (type == PEE_A || type == PEE_B || type == PEE_DOUBLE) iris(38, 106, 1.1);
    if (type == MUNG) {
        // The plank bridge.
        const Rgb wood = Hex(0x8d6e63), woodDark = Hex(0x5d4037);
        // The bridge starts at -2 and ends at 102, beyond the field, so the round ends of the
        // lines are cut off by the clip and it seems to run on past the card.
        const double pts[][2] = {{-2, 124}, {36, 108}, {70, 132}, {102, 114}};
        for (int i = 0; i < 3; ++i) {
            // The dark line is two units wider than the wood on top of it, which leaves an edge of
            // one unit on both sides.
            StrokeLine(cr, pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1], 11, woodDark);
            StrokeLine(cr, pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1], 9, wood);
            for (int k = 1; k < 6; ++k) {
                // Five plank joints divide each section into sixths; the ends carry none.
                const double t = k / 6.0;
                const double x = pts[i][0] + (pts[i + 1][0] - pts[i][0]) * t;
                const double y = pts[i][1] + (pts[i + 1][1] - pts[i][1]) * t;
                StrokeLine(cr, x, y - 4.5, x, y + 4.5, 0.7, woodDark);
            }
        }
    }
    if (type == DDEE) Ribbon(cr, RibbonKind::Grass, 46, 100, 6);
}

void Month6(cairo_t* cr, int type) {
    const Rgb leaf = Hex(0x00796b), leafLight = Hex(0x26a69a);
    auto peony = [&](double x, double y, double r) {
        for (int ring = 0; ring < 3; ++ring) {
            // The rings shrink to 1, 0.72 and 0.44 of r and get lighter inwards, so they must be
            // drawn from the outside in. Each is turned a further 0.4 of a petal step, which is 18
            // degrees, so the petals do not line up.
            const double rr = r * (1 - ring * 0.28);
            const Rgb c = ring == 0 ? Hex(0xc2185b) : ring == 1 ? Hex(0xe91e63) : Hex(0xf48fb1);
            for (int i = 0; i < 8; ++i) {
                const double a = 2 * kPi * (i + ring * 0.4) / 8;
                FillCircle(cr, x + std::cos(a) * rr * 0.55, y + std::sin(a) * rr * 0.5, rr * 0.45, c);
            }
        }
        FillCircle(cr, x, y, r * 0.18, Hex(0xffd54f));
    };
    const double leaves[][4] = {{20, 150, 34, -70}, {30, 150, 30, -40},  {50, 152, 34, -100}, {70, 150, 32, -130},
                                {82, 150, 28, -60}, {40, 110, 26, -150}, {60, 108, 26, -20}};
    for (auto& l : leaves) Leaf(cr, l[0], l[1], l[2], 7, l[3], int(l[2]) % 4 ? leaf : leafLight);
    const bool pee = type == PEE_A || type == PEE_B || type == PEE_DOUBLE;
    // On pee cards the large flower sits higher and a small one fills the lower left; otherwise it
    // stays low and leaves the upper half to the butterflies or the ribbon.
    peony(50, pee ? 70 : 104, 24);
    if (pee) peony(22, 122, 13);
    if (type == MUNG) {
        auto butterfly = [&](double x, double y, double s, double rot) {
            cairo_save(cr);
            cairo_translate(cr, x, y);
            cairo_rotate(cr, rot * kPi / 180);
            cairo_scale(cr, s, s);
            // Both wings come from one set of numbers: side flips the x offsets and the tilt. The
            // body is drawn after the loop and covers the place where the wings meet.
            for (int side = -1; side <= 1; side += 2) {
                FillEllipse(cr, side * 6, -4, 7, 5.5, Hex(0x3e2723), side * 30);
                FillEllipse(cr, side * 6, -4, 6, 4.6, Hex(0xfbc02d), side * 30);
                FillEllipse(cr, side * 5, 5, 4.5, 3.6, Hex(0x3e2723), -side * 30);
                FillEllipse(cr, side * 5, 5, 3.7, 2.8, Hex(0xff7043), -side * 30);
                FillCircle(cr, side * 7, -5, 1.3, Hex(0x3e2723));
            }
            FillEllipse(cr, 0, 0, 1.3, 8, Hex(0x3e2723));
            StrokeLine(cr, 0, -7, -3, -12, 0.6, Hex(0x3e2723));
            StrokeLine(cr, 0, -7, 3, -12, 0.6, Hex(0x3e2723));
            cairo_restore(cr);
        };
        butterfly(30, 42, 1.6, -15);
        butterfly(70, 62, 1.3, 20);
    }
    if (type == DDEE) Ribbon(cr, RibbonKind::Blue, 50, 72, -8);
}

void Month7(cairo_t* cr, int type) {
    const Rgb stem = Hex(0x8d3b2a), leaf = Hex(0x7c8f3a), bloom = Hex(0xad1457);
    // Each row holds a stem's start, its first control point and its end. The second control point
    // is not stored: it lies 10 left of and 10 below the end.
    const double arcs[][6] = {
        {4, 150, 30, 60, 70, 20}, {20, 150, 50, 80, 96, 50}, {0, 110, 40, 40, 80, 30}, {50, 150, 70, 110, 100, 92}};
    for (auto& a : arcs) {
        StrokeCurve(cr, a[0], a[1], a[2], a[3], a[4] - 10, a[5] + 10, a[4], a[5], 1.6, stem);
        for (int k = 1; k < 10; ++k) {
            const double t = k / 10.0, u = 1 - t;
            // Evaluates the same cubic curve that was stroked above, so leaves and blooms sit on
            // the stem; both places must use the same control points. For the first stem at t =
            // 0.5, x = (4 + 90 + 180 + 70) / 8 = 43 and y = (150 + 180 + 90 + 20) / 8 = 55.
            const double x = u * u * u * a[0] + 3 * u * u * t * a[2] + 3 * u * t * t * (a[4] - 10) + t * t * t * a[4];
            const double y = u * u * u * a[1] + 3 * u * u * t * a[3] + 3 * u * t * t * (a[5] + 10) + t * t * t * a[5];
            FillEllipse(cr, x + 3, y - 1, 3.4, 1.6, leaf, -30 + k * 9);
            FillEllipse(cr, x - 3, y + 1, 3.0, 1.4, leaf, 40 - k * 7);
            // Odd steps carry a bloom, five to a stem.
            if (k % 2) FillCircle(cr, x, y - 2.5, 1.8, bloom);
        }
    }
    if (type == MUNG) {
        // The boar.
        cairo_save(cr);
        // Shifts the whole animal left: its snout would reach 96.5, past the field's edge at 94.5,
        // and now ends at 89.5.
        cairo_translate(cr, -7, 0);
        const Rgb fur = Hex(0x5d4037), furDark = Hex(0x3e2723);
        // Legs come first so that the body covers their upper ends.
        for (double x : {38.0, 48.0, 66.0, 76.0}) StrokeLine(cr, x, 122, x - 2, 140, 4, furDark);
        FillEllipse(cr, 56, 112, 28, 15, fur, -4);
        for (int i = 0; i < 9; ++i) StrokeLine(cr, 34 + i * 5, 99 - (i % 2), 36 + i * 5, 94, 1.4, furDark);
        FillEllipse(cr, 82, 114, 11, 9, fur, 15);
        FillEllipse(cr, 92, 118, 4.5, 3.8, Hex(0x8d6e63));
        FillCircle(cr, 84, 110, 1.3, Hex(0xffeb3b));
        StrokeCurve(cr, 88, 121, 90, 124, 92, 124, 93, 121, 1.4, kCream);
        FillEllipse(cr, 78, 104, 3, 4.5, furDark, -20);
        StrokeCurve(cr, 28, 108, 22, 104, 24, 100, 20, 98, 1.4, furDark);
        cairo_restore(cr);
    }
    if (type == DDEE) Ribbon(cr, RibbonKind::Grass, 52, 96, -6);
}

void Month8(cairo_t* cr, int type) {
    if (type == GWANG) {
        // Paints over the sky that PaintMonth has already laid down, so it has to stay the first
        // step of this card. The moon follows at once, because the hill and the grass belong in
        // front of it.
        Sky(cr, Hex(0xe53935), Hex(0xff8a65));
        FillCircle(cr, 50, 50, 27, Hex(0xffe082));
        FillCircle(cr, 50, 50, 25, Hex(0xfffde7));
    }
    // The black hill with pampas grass.
    cairo_new_path(cr);
    cairo_move_to(cr, 0, 160);
    cairo_line_to(cr, 0, 92);
    cairo_curve_to(cr, 28, 74, 70, 72, 100, 90);
    cairo_line_to(cr, 100, 160);
    cairo_close_path(cr);
    Source(cr, Hex(0x1c1c1c));
    cairo_fill(cr);
    for (int i = 0; i < 14; ++i) {
        const double x = 4 + i * 7;
        // This is the height of the stalk's tip, not of its root: the roots are at y = 160. The
        // sine follows the hill's rounded top and the i % 3 part varies the heights.
        const double base = 84 - std::sin(i * 0.45) * 6 + (i % 3) * 3;
        // Even stalks bend 8 units to the left and odd ones 6 to the right.
        const double tipX = x - 8 + (i % 2) * 14;
        StrokeCurve(cr, x, 160, x + 2, base + 30, x - 4, base + 10, tipX, base, 1.1, Hex(0xf5f5f5));
        // Every third stalk, from i = 1 to 13, bears a seed head of four overlapping grains. The
        // gwang card has none, so the moon stays clear.
        if (type != GWANG && i % 3 == 1) {
            for (int k = 0; k < 4; ++k)
                FillEllipse(cr, tipX + (i % 2 ? 1 : -1) * k * 1.5, base - 3 - k * 3.2, 1.6, 3.2, Hex(0xfff3e0),
                            (i % 2 ? 25 : -25));
        }
    }
    if (type == MUNG) {
        for (int i = 0; i < 3; ++i) {
            cairo_save(cr);
            // The three geese fly in a slanting line, at (24, 26), (48, 42) and (72, 58). The
            // shape is drawn around its own origin, so the scale does not move these places.
            cairo_translate(cr, 24 + i * 24, 26 + i * 16);
            cairo_scale(cr, 1.5, 1.5);
            cairo_new_path(cr);
            cairo_move_to(cr, -12, -4);
            cairo_curve_to(cr, -6, -2, -2, 0, 0, 3);
            cairo_curve_to(cr, 2, 0, 6, -2, 12, -6);
            cairo_curve_to(cr, 6, 2, 2, 4, 0, 6);
            cairo_curve_to(cr, -2, 4, -6, 2, -12, -4);
            Source(cr, Hex(0x37474f));
            cairo_fill(cr);
            FillEllipse(cr, 1, 5, 3.4, 2.2, Hex(0x37474f), 20);
            FillCircle(cr, 4.5, 3.5, 1.5, Hex(0x263238));
            cairo_restore(cr);
        }
    }
}

void Month9(cairo_t* cr, int type) {
    const Rgb leaf = Hex(0x558b2f), petal = Hex(0xfbc02d), centre = Hex(0xe65100);
    const double leaves[][4] = {{10, 150, 30, -60},  {40, 150, 28, -110}, {60, 152, 30, -70},
                                {86, 150, 28, -120}, {24, 120, 22, -30},  {76, 120, 22, -150}};
    for (auto& l : leaves) Leaf(cr, l[0], l[1], l[2], 7, l[3], leaf);
    StrokeCurve(cr, 30, 150, 30, 120, 36, 90, 40, 60, 1.6, Hex(0x33691e));
    StrokeCurve(cr, 70, 150, 72, 120, 66, 80, 68, 40, 1.6, Hex(0x33691e));
    // The pee cards get a third flower where the other cards have the cup or the ribbon.
    const bool pee = type == PEE_A || type == PEE_B || type == PEE_DOUBLE;
    Chrysanthemum(cr, 40, 56, 16, petal, centre);
    Chrysanthemum(cr, 70, 34, 14, petal, centre);
    if (pee) Chrysanthemum(cr, 50, 96, 15, petal, centre);
    if (type == MUNG) {
        // The sake cup.
        cairo_save(cr);
        // Moving, scaling and moving back enlarges the cup around (50, 116), which itself stays in
        // place. The rim at y = 104 lands at 116 - 12 * 1.35 = 99.8 and its left end at x = 50 -
        // 24 * 1.35 = 17.6.
        cairo_translate(cr, 50, 116);
        cairo_scale(cr, 1.35, 1.35);
        cairo_translate(cr, -50, -116);
        cairo_new_path(cr);
        cairo_move_to(cr, 26, 104);
        cairo_curve_to(cr, 30, 128, 70, 128, 74, 104);
        cairo_close_path(cr);
        Source(cr, Hex(0xc62828));
        cairo_fill(cr);
        // The opening is a gold ellipse with a slightly smaller red one on it, drawn over the
        // bowl's flat upper edge so that the cup looks round.
        FillEllipse(cr, 50, 104, 24, 5, Hex(0xffd54f));
        FillEllipse(cr, 50, 104, 21.5, 3.8, Hex(0xb71c1c));
        cairo_new_path(cr);
        cairo_move_to(cr, 42, 123);
        cairo_line_to(cr, 38, 134);
        cairo_line_to(cr, 62, 134);
        cairo_line_to(cr, 58, 123);
        cairo_close_path(cr);
        Source(cr, Hex(0x8e1414));
        cairo_fill(cr);
        CentredText(cr, "壽", 50, 115, 11, Hex(0xffd54f));
        cairo_restore(cr);
    }
    if (type == DDEE) Ribbon(cr, RibbonKind::Blue, 54, 100, -6);
}

void Month10(cairo_t* cr, int type) {
    const Rgb bark = Hex(0x4e342e);
    StrokeCurve(cr, 100, 10, 70, 20, 50, 14, 10, 30, 2.6, bark);
    StrokeCurve(cr, 64, 16, 60, 30, 70, 44, 62, 62, 2, bark);
    const double leaves[][4] = {{14, 34, 11, 10}, {30, 22, 10, -20}, {48, 32, 12, 30}, {70, 30, 11, -10},
                                {88, 20, 10, 20}, {62, 62, 11, 0},   {40, 52, 9, -30}, {84, 48, 9, 40}};
    for (auto& l : leaves) MapleLeaf(cr, l[0], l[1], l[2], l[3], int(l[2]) % 2 ? Hex(0xe64a19) : Hex(0xc62828));
    const bool pee = type == PEE_A || type == PEE_B || type == PEE_DOUBLE;
    // The lower bough and its leaves fill the pee and ribbon cards; the animal card leaves that
    // space to the deer.
    if (pee || type == DDEE) {
        StrokeCurve(cr, 0, 130, 30, 110, 60, 120, 100, 100, 2.2, bark);
        const double low[][4] = {{16, 120, 11, 15},  {40, 110, 12, -15}, {66, 118, 11, 25},
                                 {88, 100, 10, -20}, {28, 144, 9, 5},    {78, 138, 10, 35}};
        for (auto& l : low) MapleLeaf(cr, l[0], l[1], l[2], l[3], int(l[1]) % 4 ? Hex(0xe64a19) : Hex(0xef6c00));
    }
    if (type == MUNG) {
        // The deer, looking back.
        const Rgb fur = Hex(0xa1673a), furDark = Hex(0x6d4c41);
        // Drawn back to front: legs, body with its spots, neck, head, then the antlers.
        for (double x : {36.0, 44.0, 64.0, 72.0}) StrokeLine(cr, x, 118, x + 1, 146, 2.6, furDark);
        FillEllipse(cr, 54, 112, 23, 11, fur);
        for (int i = 0; i < 6; ++i) FillCircle(cr, 42 + i * 5, 108 + (i % 2) * 4, 1.3, kCream);
        StrokeLine(cr, 72, 106, 78, 88, 7, fur);
        FillEllipse(cr, 80, 86, 7, 4.5, fur, -20);
        FillCircle(cr, 82, 84, 1.1, kInk);
        StrokeCurve(cr, 76, 82, 72, 74, 70, 70, 66, 64, 1.5, furDark);
        StrokeCurve(cr, 72, 74, 76, 70, 78, 66, 78, 62, 1.2, furDark);
        StrokeCurve(cr, 80, 81, 84, 72, 88, 68, 92, 62, 1.5, furDark);
        StrokeCurve(cr, 86, 70, 84, 66, 84, 62, 82, 58, 1.2, furDark);
        FillEllipse(cr, 31, 106, 3.5, 2.2, kCream, -30);
    }
    if (type == DDEE) Ribbon(cr, RibbonKind::Blue, 50, 92, 8);
}

void Month11(cairo_t* cr, int type) {
    const Rgb leaf = Hex(0x2f3d1c), vein = Hex(0xcddc39), bud = Hex(0xfdd835);
    // The leaf is built around its own origin, from r above to r below, and then turned; its veins
    // are fractions of r, so they fit at any size. It reads the card type as well, since the
    // double pee shows dark red leaves where the other cards have green ones.
    auto bigLeaf = [&](double x, double y, double r, double rot) {
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, rot * kPi / 180);
        cairo_new_path(cr);
        cairo_move_to(cr, 0, r);
        cairo_curve_to(cr, -r * 1.3, r * 0.2, -r * 0.8, -r * 0.9, 0, -r);
        cairo_curve_to(cr, r * 0.8, -r * 0.9, r * 1.3, r * 0.2, 0, r);
        Source(cr, type == PEE_DOUBLE ? Hex(0x8e1b1b) : leaf);
        cairo_fill(cr);
        StrokeLine(cr, 0, r, 0, -r * 0.8, 0.9, vein);
        for (int s = -1; s <= 1; s += 2) {
            StrokeLine(cr, 0, 0, s * r * 0.6, -r * 0.35, 0.7, vein);
            StrokeLine(cr, 0, r * 0.45, s * r * 0.65, r * 0.15, 0.7, vein);
        }
        cairo_restore(cr);
    };
    bigLeaf(24, 132, 20, -20);
    bigLeaf(74, 130, 20, 25);
    bigLeaf(50, 112, 18, 0);
    // The flower stalk.
    StrokeLine(cr, 50, 100, 50, 30, 1.6, Hex(0x558b2f));
    // Two columns of buds go down the stalk in steps of 9, the right one 4 units lower, so they
    // alternate. The coloured dots come after their buds to stay visible.
    for (int i = 0; i < 7; ++i) {
        const double y = 36 + i * 9;
        FillCircle(cr, 44, y, 3.4, bud);
        FillCircle(cr, 56, y + 4, 3.4, bud);
        FillCircle(cr, 44, y, 1.5, Hex(0x7e57c2));
        FillCircle(cr, 56, y + 4, 1.5, Hex(0x7e57c2));
    }
    // November's ids have the types 0, 3, 4 and 5, so this painter needs no animal or ribbon
    // picture.
    if (type == GWANG) {
        // The phoenix.
        const Rgb plumes[4] = {Hex(0x1e88e5), Hex(0x43a047), Hex(0xe53935), Hex(0xffb300)};
        // The plumes fan out from one root at (44, 62). They are drawn before the body, which
        // covers that root.
        for (int i = 0; i < 4; ++i)
            StrokeCurve(cr, 44, 62, 20 - i * 2, 70 + i * 6, 10, 40 + i * 10, 14 + i * 6, 18 + i * 4, 3.2, plumes[i]);
        FillEllipse(cr, 52, 64, 15, 9, Hex(0xe53935), -20);
        cairo_new_path(cr);
        cairo_move_to(cr, 48, 58);
        cairo_curve_to(cr, 58, 38, 74, 34, 88, 36);
        cairo_curve_to(cr, 76, 46, 70, 56, 60, 64);
        cairo_close_path(cr);
        Source(cr, Hex(0x43a047));
        cairo_fill(cr);
        StrokeCurve(cr, 62, 60, 70, 54, 72, 48, 70, 40, 3.4, Hex(0xffb300));
        FillCircle(cr, 70, 38, 4, Hex(0xe53935));
        cairo_new_path(cr);
        cairo_move_to(cr, 73, 36);
        cairo_line_to(cr, 80, 38);
        cairo_line_to(cr, 73, 40);
        Source(cr, Hex(0xffb300));
        cairo_fill(cr);
        FillCircle(cr, 71, 37, 0.9, kInk);
        StrokeCurve(cr, 68, 34, 66, 30, 68, 26, 72, 26, 1.2, Hex(0x1e88e5));
    }
}

void Month12(cairo_t* cr, int type) {
    // Rain.
    for (int i = 0; i < 22; ++i) {
        // The remainders scatter the drops without random numbers, so each painting gives the same
        // rain: i = 3 gives 111 % 104 = 7 and 159 % 150 = 9. Neither step shares a factor with its
        // modulus, so no x or y repeats within the 22 drops.
        const double x = (i * 37) % 104, y = (i * 53) % 150;
        StrokeLine(cr, x, y, x - 4, y + 12, 0.6, Hex(0xcfd8dc));
    }
    // This card has rain, a drum and a bolt but no willow, so it returns early.
    if (type == PEE_DOUBLE) {
        // The thunder drum and a lightning bolt.
        FillCircle(cr, 50, 70, 24, Hex(0xb71c1c));
        FillCircle(cr, 50, 70, 19, Hex(0xd32f2f));
        for (int i = 0; i < 3; ++i) {
            cairo_save(cr);
            cairo_translate(cr, 50, 70);
            // One curved stroke is repeated at 0, 120 and 240 degrees around the drum's centre.
            cairo_rotate(cr, i * 2 * kPi / 3);
            StrokeCurve(cr, 0, 0, 8, -2, 12, 6, 6, 14, 3, Hex(0x212121));
            cairo_restore(cr);
        }
        cairo_new_path(cr);
        cairo_move_to(cr, 30, 96);
        cairo_line_to(cr, 46, 96);
        cairo_line_to(cr, 38, 114);
        cairo_line_to(cr, 54, 114);
        cairo_line_to(cr, 26, 150);
        cairo_line_to(cr, 36, 122);
        cairo_line_to(cr, 22, 122);
        cairo_close_path(cr);
        Source(cr, Hex(0xffd54f));
        cairo_fill(cr);
        return;
    }
    // Willow.
    const Rgb willow = Hex(0x9ccc65), willowDark = Hex(0x558b2f);
    for (int i = 0; i < 7; ++i) {
        const double x = 8 + i * 14;
        // On the gwang card the strands are 50, 66 or 82 long instead of 90, 106 or 122, which
        // leaves more room for the man and his umbrella.
        const double len = (type == GWANG ? 50 : 90) + (i % 3) * 16;
        StrokeCurve(cr, x, 0, x + 8, len * 0.3, x - 6, len * 0.7, x + 2, len, 1.1, willowDark);
        for (int k = 1; k < 8; ++k) {
            const double t = k / 8.0;
            // The leaves swing around the strand on a small sine instead of following its exact
            // curve, and point down with a tilt of 30 degrees to alternate sides. They are drawn
            // without a vein, being only 1.6 wide.
            Leaf(cr, x + 2 * std::sin(t * 6), len * t, 7, 1.6, 100 + (k % 2 ? 30 : -30), k % 2 ? willow : willowDark,
                 false);
        }
    }
    if (type == GWANG) {
        // The man with the umbrella, and a stream.
        StrokeCurve(cr, 0, 150, 30, 140, 60, 156, 100, 144, 5, Hex(0x4fc3f7));
        cairo_new_path(cr);
        cairo_move_to(cr, 36, 150);
        cairo_line_to(cr, 44, 106);
        cairo_line_to(cr, 62, 106);
        cairo_line_to(cr, 70, 150);
        cairo_close_path(cr);
        Source(cr, Hex(0xd84315));
        cairo_fill(cr);
        StrokeLine(cr, 44, 122, 62, 122, 1.2, Hex(0xffca28));
        FillCircle(cr, 53, 100, 6.5, Hex(0xffe0b2));
        FillCircle(cr, 51, 99, 0.9, kInk);
        // The handle comes before the canopy, which then hides its upper end.
        StrokeLine(cr, 58, 112, 74, 62, 1.5, Hex(0x5d4037));
        cairo_new_path(cr);
        cairo_move_to(cr, 48, 72);
        cairo_curve_to(cr, 52, 44, 94, 44, 98, 72);
        cairo_close_path(cr);
        Source(cr, Hex(0xffb300));
        cairo_fill(cr);
        // The ribs spread from one point near the canopy's top to its lower edge, at x = 50, 62,
        // 74, 86 and 98.
        for (int k = 0; k < 5; ++k) StrokeLine(cr, 73, 52, 50 + k * 12, 72, 0.7, Hex(0x8d6e63));
    }
    if (type == MUNG) {
        const BirdLook swallow{Hex(0x1a237e), Hex(0x0d1442), Hex(0x283593), Hex(0x424242), true};
        Bird(cr, 52, 118, 1.8, swallow, true, true);
        // The swallow's red throat has to match the bird's place and scale: the mirrored head
        // centre lies at x = 52 - 8 * 1.8 = 37.6 and y = 118 - 4 * 1.8 = 110.8. Moving the bird
        // means moving this dot.
        FillCircle(cr, 38, 112, 2, Hex(0xe53935));
    }
    if (type == DDEE) Ribbon(cr, RibbonKind::Plain, 52, 100, 8);
}

using MonthPainter = void (*)(cairo_t*, int);
// Indexed by the month number, so slot 0 is null and must not be called. A new month painter needs
// its place here and its ids in AllCardIds.
const MonthPainter kPainters[13] = {nullptr, Month1, Month2, Month3,  Month4,  Month5, Month6,
                                    Month7,  Month8, Month9, Month10, Month11, Month12};

// Expects a valid month and a size of at least 1 x 1; Paint checks both before it calls.
PaintedImage PaintMonth(int month, int type, int width, int height) {
    ArtCanvas canvas(width, height);
    cairo_t* cr = canvas.cr();
    // Width and height are scaled separately, so a size with other proportions than 100 x 160
    // stretches the picture instead of cutting it. From here on all coordinates are card units: at
    // a width of 120, one unit is 1.2 pixels.
    cairo_scale(cr, width / kW, height / kH);
    BeginCard(cr, kEdge, kCream);
    Sky(cr, kMonths[month].skyTop, kMonths[month].skyBottom);
    cairo_save(cr);
    if (type == PEE_B) {
        // The second plain pee is the mirror of the first.
        cairo_translate(cr, kW, 0);
        cairo_scale(cr, -1, 1);
    }
    kPainters[month](cr, type);
    // Ends the mirroring before the marks are drawn, so their signs can never come out reversed.
    cairo_restore(cr);
    if (type == GWANG) GwangMark(cr);
    if (type == PEE_DOUBLE) DoubleMark(cr);
    return canvas.Finish();
}

ArtCache& Cache() {
    // Created at first use and kept until the program ends. All four Get functions store their
    // pictures here.
    static ArtCache cache;
    return cache;
}

// First part of each cache key. It keeps equal numbers apart: without it, a bonus value and a
// see-through flag could share a key at the same size.
enum Kind { KIND_CARD = 0, KIND_BONUS = 1, KIND_BACK = 2, KIND_BOMB = 3 };

} // namespace

// Rounds to the nearest pixel instead of cutting the fraction off.
int CardArt::HeightFor(int width) { return static_cast<int>(std::lround(width * kAspect)); }

const std::vector<int>& CardArt::AllCardIds() {
    // Four cards for each of the twelve months, 48 in all. The types differ by month, which is why
    // the ids are listed and not computed: August has 800, 801, 803 and 804, with no ribbon card.
    // The list is built once, and callers get a reference that stays valid.
    static const std::vector<int> ids = {100,  102,  103,  104,  201,  202,  203,  204,  300,  302,  303,  304,
                                         401,  402,  403,  404,  501,  502,  503,  504,  601,  602,  603,  604,
                                         701,  702,  703,  704,  800,  801,  803,  804,  901,  902,  903,  904,
                                         1001, 1002, 1003, 1004, 1100, 1103, 1104, 1105, 1200, 1201, 1202, 1205};
    return ids;
}

bool CardArt::IsPaintable(int cardId) {
    const int number = cardId / 100;
    // Must agree with the branches in Paint. Numbers 15 and 20 accept any last two digits, so 1500
    // to 1599 and 2000 to 2099 all count as paintable, while month cards need an exact match.
    return number == 15 || number == 20 || IsMonthCard(cardId);
}

PaintedImage CardArt::Paint(int cardId, int width, int height) {
    if (width < 1 || height < 1 || cardId < 0) return {};
    const int number = cardId / 100;
    // By id, the bonus card always shows the value 2; another value has to come through PaintBonus
    // or GetBonus. This test and the next stand before the month check, because these ids are not
    // in its list.
    if (number == 15) return PaintBonus(2, width, height);
    if (number == 20) return PaintBombPlaceholder(width, height);
    if (!IsMonthCard(cardId)) return {};
    // The id is known to be listed here, so the division gives 1 to 12 and the remainder is a
    // type: 1205 becomes month 12, type 5.
    return PaintMonth(number, cardId % 100, width, height);
}

PaintedImage CardArt::PaintBonus(int peeValue, int width, int height) {
    if (width < 1 || height < 1) return {};
    ArtCanvas canvas(width, height);
    cairo_t* cr = canvas.cr();
    cairo_scale(cr, width / kW, height / kH);
    BeginCard(cr, Hex(0x8d6e00), kCream);
    Sky(cr, Hex(0xfff8d6), Hex(0xffd54f));
    // Rays behind the number.
    for (int i = 0; i < 16; ++i) {
        cairo_save(cr);
        cairo_translate(cr, 50, 84);
        // Wedges stand 22.5 degrees apart, and the odd ones are filled with alpha 0, so eight pale
        // rays with gaps between them remain. They are 90 units long, and the clip trims them at
        // the field's edge.
        cairo_rotate(cr, i * kPi / 8);
        cairo_new_path(cr);
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, -6, -90);
        cairo_line_to(cr, 6, -90);
        cairo_close_path(cr);
        Source(cr, Hex(0xffffff), i % 2 ? 0.0 : 0.45);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    // The discs come after the rays and hide the point where the wedges meet.
    FillCircle(cr, 50, 84, 29, Hex(0xb71c1c));
    FillCircle(cr, 50, 84, 26, Hex(0xffecb3));
    // Keeps the value to one character: 12 shows as 9 and a negative value as 0. Without the
    // clamp, other characters would follow the digits.
    const std::string digit(1, static_cast<char>('0' + std::clamp(peeValue, 0, 9)));
    CentredText(cr, digit.c_str(), 50, 85, 38, Hex(0xb71c1c));
    CentredText(cr, "보너스", 50, 28, 15, Hex(0x8e1414));
    const std::string label = digit + "피";
    CentredText(cr, label.c_str(), 50, 134, 16, Hex(0x5d4037));
    for (double x : {16.0, 84.0}) {
        FillCircle(cr, x, 134, 3.2, Hex(0xb71c1c));
        FillCircle(cr, x, 28, 3.2, Hex(0xb71c1c));
    }
    return canvas.Finish();
}

PaintedImage CardArt::PaintBack(int width, int height, bool seeThrough) {
    if (width < 1 || height < 1) return {};
    ArtCanvas canvas(width, height);
    cairo_t* cr = canvas.cr();
    // The whole back is first painted opaque into a group and later laid down with one alpha.
    // Fading each shape by itself would let the lower layers show through the upper ones.
    cairo_push_group(cr);
    cairo_scale(cr, width / kW, height / kH);
    cairo_new_path(cr);
    RoundRectPath(cr, 0.4, 0.4, kW - 0.8, kH - 0.8, 7);
    Source(cr, Hex(0x5e0f0f));
    cairo_fill(cr);
    RoundRectPath(cr, 2.5, 2.5, kW - 5, kH - 5, 5.5);
    cairo_clip(cr);
    Sky(cr, Hex(0xc62828), Hex(0x9a1a1a));
    // A fine lattice.
    cairo_set_line_width(cr, 0.8);
    Source(cr, Hex(0x7f1010), 0.7);
    // Both directions of the lattice are collected in one path and stroked once. At alpha 0.7,
    // separate strokes would make the crossings darker than the lines.
    for (int i = -20; i < 30; ++i) {
        cairo_move_to(cr, i * 8, 0);
        cairo_line_to(cr, i * 8 + 160, 160);
        cairo_move_to(cr, i * 8, 0);
        cairo_line_to(cr, i * 8 - 160, 160);
    }
    cairo_stroke(cr);
    RoundRectPath(cr, 9, 9, kW - 18, kH - 18, 3);
    cairo_set_line_width(cr, 1.4);
    Source(cr, Hex(0xffc107), 0.9);
    cairo_stroke(cr);
    // The emblem in the middle.
    FillCircle(cr, 50, 80, 20, Hex(0x7f1010));
    cairo_new_path(cr);
    cairo_arc(cr, 50, 80, 20, 0, 2 * kPi);
    cairo_set_line_width(cr, 1.4);
    Source(cr, Hex(0xffc107));
    cairo_stroke(cr);
    Flower(cr, 50, 80, 24, Hex(0xffc107), Hex(0xffe082), 5, -90, Hex(0x7f1010), 1.2);
    FillCircle(cr, 50, 80, 2.4, Hex(0x7f1010));
    for (int i = 0; i < 4; ++i) {
        // The corner flowers go to (18, 22), (82, 22), (18, 138) and (82, 138).
        const double cx = i % 2 ? 82 : 18, cy = i < 2 ? 22 : 138;
        Flower(cr, cx, cy, 8, Hex(0xffc107), Hex(0x7f1010), 5, -90);
    }
    // Popping the group also brings back the state from before the push, so the scale and the clip
    // set inside no longer apply when the result is painted over the canvas.
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, seeThrough ? 0.45 : 1.0);
    return canvas.Finish();
}

PaintedImage CardArt::PaintBombPlaceholder(int width, int height) {
    if (width < 1 || height < 1) return {};
    ArtCanvas canvas(width, height);
    cairo_t* cr = canvas.cr();
    cairo_scale(cr, width / kW, height / kH);
    BeginCard(cr, Hex(0x212121), Hex(0x616161));
    Sky(cr, Hex(0x546e7a), Hex(0x263238));
    // The fuse ends at (80, 36), where the spark is drawn next. Neck and body follow later and
    // cover its lower start.
    StrokeCurve(cr, 62, 58, 66, 46, 74, 42, 80, 36, 2.2, Hex(0xbcaaa4));
    // The spark.
    for (int i = 0; i < 8; ++i) {
        // Eight spokes at 45 degrees, with long ones of 10 units and short ones of 6 taking turns.
        const double a = i * kPi / 4;
        StrokeLine(cr, 81, 35, 81 + std::cos(a) * (i % 2 ? 6 : 10), 35 + std::sin(a) * (i % 2 ? 6 : 10), 1.6,
                   i % 2 ? Hex(0xffeb3b) : Hex(0xff7043));
    }
    FillCircle(cr, 81, 35, 3, Hex(0xfff59d));
    cairo_new_path(cr);
    cairo_rectangle(cr, 54, 56, 12, 10);
    Source(cr, Hex(0x424242));
    cairo_fill(cr);
    // The body's top edge is at y = 60, so it covers the lower part of the neck, which runs from
    // 56 to 66. The two grey discs are the highlight and must come after it.
    FillCircle(cr, 48, 86, 26, Hex(0x111111));
    FillCircle(cr, 40, 77, 7, Hex(0x616161));
    FillCircle(cr, 38, 75, 3, Hex(0x9e9e9e));
    CentredText(cr, "폭탄", 50, 134, 18, Hex(0xffca28));
    return canvas.Finish();
}

CardArt::Ptr CardArt::Get(int cardId, int width, int height) {
    // The key has to name all that changes the picture, or two pictures would share an entry;
    // unused places stay 0. An id that cannot be painted is cached too, so the caller gets a
    // pointer to an empty picture, not a null one.
    return Cache().Get({KIND_CARD, cardId, width, height, 0, 0}, [=] { return Paint(cardId, width, height); });
}

CardArt::Ptr CardArt::GetBonus(int peeValue, int width, int height) {
    // Keyed by the value as passed in, before it is clamped: 9 and 12 look alike but take two
    // entries.
    return Cache().Get({KIND_BONUS, peeValue, width, height, 0, 0},
                       [=] { return PaintBonus(peeValue, width, height); });
}

CardArt::Ptr CardArt::GetBack(int width, int height, bool seeThrough) {
    // The see-through back is a picture of its own, with its own entry beside the solid one.
    return Cache().Get({KIND_BACK, seeThrough ? 1 : 0, width, height, 0, 0},
                       [=] { return PaintBack(width, height, seeThrough); });
}

CardArt::Ptr CardArt::GetBombPlaceholder(int width, int height) {
    return Cache().Get({KIND_BOMB, 0, width, height, 0, 0}, [=] { return PaintBombPlaceholder(width, height); });
}

// Drops the entries of all four kinds. Pictures that a caller still holds stay alive, and the next
// Get paints afresh into a new buffer.
void CardArt::ClearCache() { Cache().Clear(); }

// Counts pictures, not bytes; the same card at two sizes counts twice.
size_t CardArt::cacheSize() { return Cache().size(); }

} // namespace Pelmora
