/*
 * Turns shape descriptions into cairo paths, fills and strokes for the painters. The functions
 * ending in Path append to the current path and leave filling, stroking or clipping to the caller;
 * the other shapes start a new path, set the source colour and use the path up. That source colour
 * stays set on the context afterwards, except where a save and restore encloses the work, as in
 * Leaf and CentredText.
 */
#include "ui/game/art/ArtDraw.h"

#include <cmath>

namespace Pelmora::ArtDraw {

namespace {
constexpr double kPi = 3.14159265358979323846;
double Rad(double deg) { return deg * kPi / 180.0; }
} // namespace

// t = 0 gives a and t = 1 gives b; t is not clamped.
Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

void Source(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void RoundRectPath(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Caps the radius at half the shorter side, so opposite corners cannot overlap: w = 10, h = 4,
    // r = 7 gives 2.
    r = std::fmin(r, std::fmin(w, h) / 2);
    // Starts a fresh sub-path, so the first arc is not joined by a line to a point left over from
    // earlier.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 1.5 * kPi);
    cairo_close_path(cr);
}

void EllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry, double angleDeg) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, Rad(angleDeg));
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    // The matrix is restored before the caller strokes, so the pen keeps an even width instead of
    // being stretched with rx and ry; the path itself survives the restore.
    cairo_restore(cr);
}

void FillEllipse(cairo_t* cr, double cx, double cy, double rx, double ry, Rgb c, double angleDeg) {
    cairo_new_path(cr);
    EllipsePath(cr, cx, cy, rx, ry, angleDeg);
    Source(cr, c);
    cairo_fill(cr);
}

void FillCircle(cairo_t* cr, double cx, double cy, double r, Rgb c, double alpha) {
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    Source(cr, c, alpha);
    cairo_fill(cr);
}

void StrokeLine(cairo_t* cr, double x0, double y0, double x1, double y1, double width, Rgb c) {
    cairo_new_path(cr);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, width);
    Source(cr, c);
    cairo_stroke(cr);
}

void StrokeCurve(cairo_t* cr, double x0, double y0, double c1x, double c1y, double c2x, double c2y, double x1,
                 double y1, double width, Rgb c) {
    cairo_new_path(cr);
    cairo_move_to(cr, x0, y0);
    cairo_curve_to(cr, c1x, c1y, c2x, c2y, x1, y1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, width);
    Source(cr, c);
    cairo_stroke(cr);
}

void Leaf(cairo_t* cr, double x, double y, double len, double wid, double angleDeg, Rgb c, bool vein) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, Rad(angleDeg));
    cairo_new_path(cr);
    cairo_move_to(cr, 0, 0);
    cairo_curve_to(cr, len * 0.3, -wid, len * 0.7, -wid * 0.8, len, 0);
    cairo_curve_to(cr, len * 0.7, wid * 0.8, len * 0.3, wid, 0, 0);
    Source(cr, c);
    cairo_fill(cr);
    if (vein) {
        cairo_move_to(cr, len * 0.05, 0);
        cairo_line_to(cr, len * 0.85, 0);
        // The width has a floor: a leaf with wid = 2 would give 0.24 and gets 0.4 instead.
        cairo_set_line_width(cr, std::fmax(wid * 0.12, 0.4));
        Source(cr, Mix(c, Hex(0xffffff), 0.35));
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

void Flower(cairo_t* cr, double cx, double cy, double r, Rgb petal, Rgb centre, int petals, double rotDeg, Rgb outline,
            double outlineWidth) {
    for (int i = 0; i < petals; ++i) {
        // Petals are spread evenly over the circle: five of them stand 72 degrees apart, starting
        // at rotDeg.
        const double a = Rad(rotDeg) + 2 * kPi * i / petals;
        cairo_new_path(cr);
        cairo_arc(cr, cx + std::cos(a) * r * 0.52, cy + std::sin(a) * r * 0.52, r * 0.5, 0, 2 * kPi);
        Source(cr, petal);
        if (outlineWidth > 0) {
            cairo_fill_preserve(cr);
            Source(cr, outline);
            cairo_set_line_width(cr, outlineWidth);
            cairo_stroke(cr);
        } else {
            cairo_fill(cr);
        }
    }
    // Petals again without outline so the inner seams vanish.
    if (outlineWidth > 0) {
        for (int i = 0; i < petals; ++i) {
            const double a = Rad(rotDeg) + 2 * kPi * i / petals;
            FillCircle(cr, cx + std::cos(a) * r * 0.45, cy + std::sin(a) * r * 0.45, r * 0.36, petal);
        }
    }
    FillCircle(cr, cx, cy, r * 0.26, centre);
}

void CentredText(cairo_t* cr, const char* utf8, double cx, double cy, double size, Rgb c, bool bold) {
    cairo_save(cr);
    cairo_select_font_face(cr, "NanumGothic", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, utf8, &ext);
    cairo_new_path(cr);
    // cairo places text by its baseline origin, so the ink box is centred by taking out the
    // bearings: width 10 and x_bearing 1 around cx = 50 start at 44, and the ink runs from 45 to
    // 55.
    cairo_move_to(cr, cx - ext.width / 2 - ext.x_bearing, cy - ext.height / 2 - ext.y_bearing);
    Source(cr, c);
    cairo_show_text(cr, utf8);
    cairo_restore(cr);
}

} // namespace Pelmora::ArtDraw
