/*
 * Paints panels, buttons, badges and icons as layers of cairo shapes, from the outer rim inwards,
 * so later fills cover earlier ones. Each Paint operation rejects sizes below 1 with an empty
 * picture, draws on its own canvas and returns the finished pixels. Each Get operation packs its
 * arguments into a key and passes the matching Paint call to one cache shared by all four kinds.
 * Corner radii are derived from the reported corner sizes, so the two must change together for
 * stretched panels and buttons to stay intact.
 */
#include "ui/game/art/UiArt.h"

#include "ui/game/art/ArtCanvas.h"
#include "ui/game/art/ArtDraw.h"
#include <algorithm>
#include <cmath>

namespace Pelmora {

using namespace ArtDraw;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Built on the first call, so it does not depend on the order in which static objects are
// initialised. ClearCache empties this same instance.
ArtCache& Cache() {
    static ArtCache cache;
    return cache;
}

// The first number of every cache key. It keeps, say, a panel and an icon with equal remaining
// numbers from sharing an entry.
enum Kind { KIND_PANEL = 10, KIND_BUTTON, KIND_BADGE, KIND_ICON };

struct ButtonLook {
    Rgb top, base, lip;
};

ButtonLook LookOf(UiArt::ButtonColor c) {
    switch (c) {
    case UiArt::ButtonColor::Red: return {Hex(0xff6f5e), Hex(0xd8382a), Hex(0x8e1c12)};
    case UiArt::ButtonColor::Blue: return {Hex(0x64b5f6), Hex(0x1e78d2), Hex(0x0d47a1)};
    case UiArt::ButtonColor::Green: return {Hex(0x8bd46a), Hex(0x3f9e34), Hex(0x1b5e20)};
    case UiArt::ButtonColor::Yellow: return {Hex(0xffe27a), Hex(0xf5b300), Hex(0xa86b00)};
    case UiArt::ButtonColor::Gray: break;
    }
    // Gray leaves the switch to arrive here, as would a value outside the enum.
    return {Hex(0xd0d0d0), Hex(0x9e9e9e), Hex(0x5f5f5f)};
}

// Sets the source only; the caller fills a path afterwards. Cairo extends the end colours beyond
// y0 and y1, so a path reaching past them is still painted. The context keeps its own reference to
// the pattern, which is why it can be destroyed at once.
void VerticalGradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom, double alpha = 1) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, alpha);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

// Drops the alpha byte, so callers that need it read it through AlphaOf: 0x80ffffff gives white
// here and 128 / 255, about 0.5, there.
Rgb FromArgb(uint32_t argb) { return Hex(argb & 0xffffff); }
double AlphaOf(uint32_t argb) { return ((argb >> 24) & 255) / 255.0; }

// Icons are drawn in a 24 x 24 box.
void DrawIcon(cairo_t* cr, UiArt::Icon icon, Rgb c) {
    using I = UiArt::Icon;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Widths are in units of the 24-unit box and grow with the scale set by PaintIcon: at size 48
    // this stroke is 4.4 pixels wide. Cases below may change the width, fill rule or colour
    // freely, because PaintIcon's group restores the state afterwards.
    cairo_set_line_width(cr, 2.2);
    Source(cr, c);
    auto speaker = [&] {
        cairo_new_path(cr);
        cairo_move_to(cr, 3, 9);
        cairo_line_to(cr, 7, 9);
        cairo_line_to(cr, 12, 4.5);
        cairo_line_to(cr, 12, 19.5);
        cairo_line_to(cr, 7, 15);
        cairo_line_to(cr, 3, 15);
        cairo_close_path(cr);
        cairo_fill(cr);
    };
    switch (icon) {
    case I::Settings: {
        cairo_new_path(cr);
        const int teeth = 8;
        // Walks 32 points around the circle, 11.25 degrees apart. Of every four, the first two lie
        // on the outer radius and the next two on the inner one, so points 0 and 1 form the top of
        // a tooth and 2 and 3 the valley after it.
        for (int i = 0; i < teeth * 4; ++i) {
            const double a = 2 * kPi * i / (teeth * 4);
            const double r = (i % 4 < 2) ? 10.5 : 7.8;
            const double x = 12 + std::cos(a) * r, y = 12 + std::sin(a) * r;
            if (i == 0) cairo_move_to(cr, x, y);
            else cairo_line_to(cr, x, y);
        }
        cairo_close_path(cr);
        // Without a new sub-path the arc would be joined to the outline by a line. The even-odd
        // rule then turns the circle into a hole; both outlines run the same way, so the default
        // winding rule would fill it.
        cairo_new_sub_path(cr);
        cairo_arc(cr, 12, 12, 3.6, 0, 2 * kPi);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
        break;
    }
    case I::SoundOn:
        speaker();
        cairo_new_path(cr);
        // Both waves share the centre of the speaker's right edge and span about 52 degrees either
        // side of horizontal, so they open to the right.
        cairo_arc(cr, 12, 12, 4.5, -0.9, 0.9);
        cairo_stroke(cr);
        cairo_new_path(cr);
        cairo_arc(cr, 12, 12, 8.5, -0.9, 0.9);
        cairo_stroke(cr);
        break;
    case I::SoundOff:
        speaker();
        cairo_new_path(cr);
        cairo_move_to(cr, 15.5, 9);
        cairo_line_to(cr, 21.5, 15);
        cairo_move_to(cr, 21.5, 9);
        cairo_line_to(cr, 15.5, 15);
        cairo_stroke(cr);
        break;
    case I::Music:
        FillEllipse(cr, 7, 18.5, 3.4, 2.6, c, -20);
        FillEllipse(cr, 18, 16.5, 3.4, 2.6, c, -20);
        cairo_new_path(cr);
        cairo_move_to(cr, 10, 18);
        cairo_line_to(cr, 10, 5);
        cairo_line_to(cr, 21, 3);
        cairo_line_to(cr, 21, 16);
        // The note heads are filled with a colour of their own call, so the source is set again
        // before the stems are stroked.
        Source(cr, c);
        cairo_stroke(cr);
        cairo_set_line_width(cr, 3);
        cairo_move_to(cr, 10, 6);
        cairo_line_to(cr, 21, 4);
        cairo_stroke(cr);
        break;
    case I::AutoPlay:
        cairo_new_path(cr);
        // Runs from -63 to 261 degrees, leaving a 36-degree gap near the top. The arrowhead below
        // sits over the arc's starting end, and the play triangle fills the middle.
        cairo_arc(cr, 12, 12, 9, -kPi * 0.35, kPi * 1.45);
        cairo_stroke(cr);
        cairo_new_path(cr);
        cairo_move_to(cr, 18.5, 1.8);
        cairo_line_to(cr, 19.8, 7.6);
        cairo_line_to(cr, 14, 6.6);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_new_path(cr);
        cairo_move_to(cr, 9.5, 7.5);
        cairo_line_to(cr, 16.5, 12);
        cairo_line_to(cr, 9.5, 16.5);
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    case I::Speed:
        // Each triangle is 9 units wide, so the first ends at 11.5 and one unit stays free before
        // the second.
        for (double x : {2.5, 12.5}) {
            cairo_new_path(cr);
            cairo_move_to(cr, x, 5);
            cairo_line_to(cr, x + 9, 12);
            cairo_line_to(cr, x, 19);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        break;
    case I::Close:
        cairo_set_line_width(cr, 3);
        cairo_new_path(cr);
        cairo_move_to(cr, 5, 5);
        cairo_line_to(cr, 19, 19);
        cairo_move_to(cr, 19, 5);
        cairo_line_to(cr, 5, 19);
        cairo_stroke(cr);
        break;
    case I::Back:
        cairo_set_line_width(cr, 2.8);
        cairo_new_path(cr);
        cairo_move_to(cr, 20, 12);
        cairo_line_to(cr, 5, 12);
        cairo_move_to(cr, 11, 5.5);
        cairo_line_to(cr, 4.5, 12);
        cairo_line_to(cr, 11, 18.5);
        cairo_stroke(cr);
        break;
    case I::Video:
        cairo_new_path(cr);
        RoundRectPath(cr, 2, 5, 20, 14, 2.5);
        cairo_new_sub_path(cr);
        // The frame, the eight film holes and the play triangle form one path with a single fill.
        // Under the even-odd rule the inner shapes become transparent holes, so filling any of
        // them separately would lose the cut-out.
        for (int i = 0; i < 4; ++i) {
            cairo_rectangle(cr, 4 + i * 4.5, 6.3, 2, 1.8);
            cairo_rectangle(cr, 4 + i * 4.5, 15.9, 2, 1.8);
        }
        cairo_move_to(cr, 9.5, 9);
        cairo_line_to(cr, 15.5, 12);
        cairo_line_to(cr, 9.5, 15);
        cairo_close_path(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
        break;
    case I::Share:
        cairo_new_path(cr);
        cairo_move_to(cr, 17.5, 5.5);
        cairo_line_to(cr, 6.5, 12);
        cairo_line_to(cr, 17.5, 18.5);
        cairo_stroke(cr);
        // The dots come after the lines to cover their ends.
        FillCircle(cr, 18, 5.5, 3.3, c);
        FillCircle(cr, 6, 12, 3.3, c);
        FillCircle(cr, 18, 18.5, 3.3, c);
        break;
    case I::Trophy:
        cairo_new_path(cr);
        cairo_move_to(cr, 6, 3);
        cairo_line_to(cr, 18, 3);
        cairo_curve_to(cr, 18, 11, 16, 14, 12, 14.5);
        cairo_curve_to(cr, 8, 14, 6, 11, 6, 3);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_set_line_width(cr, 1.8);
        cairo_new_path(cr);
        // Y grows downwards, so this half circle bulges left and the next one right. Each starts
        // and ends on the cup's edge.
        cairo_arc(cr, 6, 7, 3, kPi * 0.5, kPi * 1.5);
        cairo_stroke(cr);
        cairo_new_path(cr);
        cairo_arc(cr, 18, 7, 3, -kPi * 0.5, kPi * 0.5);
        cairo_stroke(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, 10.8, 14, 2.4, 4);
        cairo_rectangle(cr, 7, 18, 10, 3);
        cairo_fill(cr);
        break;
    case I::Mail:
        cairo_set_line_width(cr, 2);
        cairo_new_path(cr);
        RoundRectPath(cr, 2.5, 5, 19, 14, 2);
        cairo_stroke(cr);
        cairo_new_path(cr);
        cairo_move_to(cr, 3.5, 6.5);
        cairo_line_to(cr, 12, 13);
        cairo_line_to(cr, 20.5, 6.5);
        cairo_stroke(cr);
        break;
    // Ignores the requested colour. The square is painted in the rim's dark gold, not cut out, so
    // nothing beneath the icon shows through it.
    case I::Coin: {
        // A round coin with a square hole, in its own gold.
        FillCircle(cr, 12, 12, 10.5, Hex(0xa86b00));
        FillCircle(cr, 12, 12, 9.3, Hex(0xffca28));
        cairo_new_path(cr);
        cairo_arc(cr, 12, 12, 7, 0, 2 * kPi);
        cairo_set_line_width(cr, 0.9);
        Source(cr, Hex(0xd99a00));
        cairo_stroke(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, 9.5, 9.5, 5, 5);
        Source(cr, Hex(0xa86b00));
        cairo_fill(cr);
        cairo_new_path(cr);
        cairo_arc(cr, 12, 12, 8.2, kPi * 1.1, kPi * 1.45);
        cairo_set_line_width(cr, 1.2);
        Source(cr, Hex(0xfff3c4));
        cairo_stroke(cr);
        break;
    }
    }
}

} // namespace

// The stretchable middle begins after this many pixels. PaintPanel uses a radius 4 smaller, which
// leaves room for the outer outline's extra 2.
int UiArt::PanelCorner(PanelStyle style) {
    switch (style) {
    case PanelStyle::Window: return 20;
    case PanelStyle::Header: return 14;
    case PanelStyle::Dark: return 14;
    case PanelStyle::Slot: return 10;
    }
    return 14;
}

PaintedImage UiArt::PaintPanel(int width, int height, PanelStyle style) {
    if (width < 1 || height < 1) return {};
    ArtCanvas canvas(width, height);
    cairo_t* cr = canvas.cr();
    const double w = width, h = height;
    // A 200 by 100 Window gives min(16, 50) = 16 and an outer radius of 18, inside the reported
    // 20. Half the shorter side limits the radius on small panels.
    const double r = std::min<double>(PanelCorner(style) - 4, std::min(w, h) / 2);
    switch (style) {
    case PanelStyle::Window:
        // Dark lacquer with a gold rim: light texts (cream, gold, white) read on it.
        RoundRectPath(cr, 0, 0, w, h, r + 2);
        Source(cr, Hex(0xa07a3c));
        cairo_fill(cr);
        RoundRectPath(cr, 3, 3, w - 6, h - 6, r);
        Source(cr, Hex(0x150e0a));
        cairo_fill(cr);
        // A stroke is centred on its path, so this line covers 6.75 to 8.25 pixels from the edge,
        // within the 20-pixel corner band.
        RoundRectPath(cr, 7.5, 7.5, w - 15, h - 15, std::max(r - 4, 1.0));
        cairo_set_line_width(cr, 1.5);
        Source(cr, Hex(0xc9a45c), 0.7);
        cairo_stroke(cr);
        break;
    case PanelStyle::Header:
        RoundRectPath(cr, 0, 0, w, h, r + 2);
        Source(cr, Hex(0x6d1010));
        cairo_fill(cr);
        RoundRectPath(cr, 2, 2, w - 4, h - 4, r);
        Source(cr, Hex(0xa8281f));
        cairo_fill(cr);
        // A fixed-height sheen along the top edge, inside the corner band.
        RoundRectPath(cr, 3, 3, w - 6, std::min(8.0, h / 3), std::max(r - 1, 1.0));
        // The sheen is 8 pixels high from a panel height of 24 upwards and ends at 11, above the
        // 14-pixel corner line, so vertical stretching leaves it alone.
        Source(cr, Hex(0xffffff), 0.16);
        cairo_fill(cr);
        RoundRectPath(cr, 5.5, 5.5, w - 11, h - 11, std::max(r - 3, 1.0));
        cairo_set_line_width(cr, 1.2);
        Source(cr, Hex(0xffc857));
        cairo_stroke(cr);
        break;
    case PanelStyle::Dark:
        RoundRectPath(cr, 0, 0, w, h, r + 2);
        // Partly transparent, so what lies behind the panel stays faintly visible.
        Source(cr, Hex(0x000000), 0.72);
        cairo_fill(cr);
        RoundRectPath(cr, 1.5, 1.5, w - 3, h - 3, r);
        cairo_set_line_width(cr, 1.5);
        Source(cr, Hex(0xffffff), 0.22);
        cairo_stroke(cr);
        break;
    case PanelStyle::Slot:
        RoundRectPath(cr, 0, 0, w, h, r + 2);
        Source(cr, Hex(0x000000), 0.38);
        cairo_fill(cr);
        // This darker strip ends 4 pixels down, inside the 10-pixel corner band, and so keeps its
        // thickness when stretched.
        RoundRectPath(cr, 1, 1, w - 2, 3, 1.5);
        Source(cr, Hex(0x000000), 0.25);
        cairo_fill(cr);
        break;
    }
    return canvas.Finish();
}

// Integer arithmetic: height 40 gives 12 + 4 = 16, and results stay within 8 to 20. PaintButton
// takes the 4 off again for its radius.
int UiArt::ButtonCorner(int height) { return std::clamp(height * 3 / 10, 4, 16) + 4; }

PaintedImage UiArt::PaintButton(int width, int height, ButtonColor color, ButtonState state) {
    if (width < 1 || height < 1) return {};
    ArtCanvas canvas(width, height);
    cairo_t* cr = canvas.cr();
    const double w = width, h = height;
    const double r = std::min<double>(ButtonCorner(height) - 4, std::min(w, h) / 2);
    const double lip = std::clamp(h * 0.08, 2.0, 5.0);
    // A disabled button loses its colour here and is also faded as a whole at the end.
    ButtonLook look = LookOf(state == ButtonState::Disabled ? ButtonColor::Gray : color);
    const bool pressed = state == ButtonState::Pressed;
    if (pressed) {
        // The top is mixed first because it needs the base colour before the next line darkens it.
        look.top = Mix(look.top, look.base, 0.6);
        look.base = Mix(look.base, look.lip, 0.25);
    }
    // Collects all layers so the final alpha applies to the finished button. Fading each layer
    // separately would let the lip show through a disabled face.
    cairo_push_group(cr);
    // The lip under the face; a pressed face sinks onto it.
    RoundRectPath(cr, 0, 0, w, h, r);
    Source(cr, look.lip);
    cairo_fill(cr);
    const double faceTop = pressed ? lip : 0;
    // At height 40 the lip is 3.2, so a normal face spans 0 to 36.8. Pressed, it spans 3.2 to
    // 38.4, leaving half the lip visible below.
    const double faceBottom = h - lip + (pressed ? lip * 0.5 : 0);
    RoundRectPath(cr, 1.5, faceTop + 1.5, w - 3, faceBottom - faceTop - 3, std::max(r - 1.5, 1.0));
    VerticalGradient(cr, faceTop, faceBottom, look.top, look.base);
    cairo_fill(cr);
    if (!pressed) {
        // Shine on the upper half.
        RoundRectPath(cr, 4, faceTop + 3, w - 8, (faceBottom - faceTop) * 0.42, std::max(r - 3, 1.0));
        Source(cr, Hex(0xffffff), 0.22);
        cairo_fill(cr);
    }
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, state == ButtonState::Disabled ? 0.6 : 1.0);
    return canvas.Finish();
}

PaintedImage UiArt::PaintBadge(int diameter, uint32_t argb) {
    if (diameter < 1) return {};
    ArtCanvas canvas(diameter, diameter);
    cairo_t* cr = canvas.cr();
    const double d = diameter, c = d / 2;
    const double ring = std::max(1.0, d * 0.08);
    FillCircle(cr, c, c, c, Hex(0xffffff));
    // The white disc beneath remains as the ring: diameter 30 leaves 2.4 pixels of it. Alpha acts
    // as a switch here: zero omits the coloured disc, anything else paints it opaque.
    FillCircle(cr, c, c, c - ring, FromArgb(argb), AlphaOf(argb) > 0 ? 1.0 : 0.0);
    cairo_new_path(cr);
    EllipsePath(cr, c, c - d * 0.2, d * 0.28, d * 0.14);
    Source(cr, Hex(0xffffff), 0.3);
    cairo_fill(cr);
    return canvas.Finish();
}

PaintedImage UiArt::PaintIcon(Icon icon, int size, uint32_t argb) {
    if (size < 1) return {};
    ArtCanvas canvas(size, size);
    cairo_t* cr = canvas.cr();
    // Icons are drawn opaque and faded once, so overlaps such as Share's dots on its lines do not
    // look denser. Popping the group also undoes the scale. The coin skips the fade, whatever
    // alpha was asked for.
    cairo_push_group(cr);
    cairo_scale(cr, size / 24.0, size / 24.0);
    DrawIcon(cr, icon, FromArgb(argb));
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, icon == Icon::Coin ? 1.0 : AlphaOf(argb));
    return canvas.Finish();
}

// The key must hold every argument that changes the picture, or two different pictures would share
// an entry. The painter captures copies of the arguments, not references.
UiArt::Ptr UiArt::GetPanel(int width, int height, PanelStyle style) {
    return Cache().Get({KIND_PANEL, static_cast<int>(style), width, height, 0, 0},
                       [=] { return PaintPanel(width, height, style); });
}

UiArt::Ptr UiArt::GetButton(int width, int height, ButtonColor color, ButtonState state) {
    return Cache().Get({KIND_BUTTON, static_cast<int>(color), width, height, static_cast<int>(state), 0},
                       [=] { return PaintButton(width, height, color, state); });
}

UiArt::Ptr UiArt::GetBadge(int diameter, uint32_t argb) {
    // The colour takes the variant's place in the key. Opaque colours become negative numbers in
    // the cast, but different colours still give different keys.
    return Cache().Get({KIND_BADGE, static_cast<int32_t>(argb), diameter, diameter, 0, 0},
                       [=] { return PaintBadge(diameter, argb); });
}

UiArt::Ptr UiArt::GetIcon(Icon icon, int size, uint32_t argb) {
    return Cache().Get({KIND_ICON, static_cast<int>(icon), size, size, static_cast<int32_t>(argb), 0},
                       [=] { return PaintIcon(icon, size, argb); });
}

// Pictures already handed out stay valid while a caller holds their shared pointer.
void UiArt::ClearCache() { Cache().Clear(); }

} // namespace Pelmora
