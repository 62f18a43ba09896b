#pragma once
// Drawing helpers shared by the card and UI painters: colours, shapes and centred text on cairo.
#include <cairo.h>
#include <cstdint>

namespace Pelmora::ArtDraw {

struct Rgb {
    double r, g, b;
};

constexpr Rgb Hex(uint32_t v) { return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0}; }
Rgb Mix(Rgb a, Rgb b, double t);

void Source(cairo_t* cr, Rgb c, double alpha = 1.0);
void RoundRectPath(cairo_t* cr, double x, double y, double w, double h, double r);
void EllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry, double angleDeg = 0);
void FillEllipse(cairo_t* cr, double cx, double cy, double rx, double ry, Rgb c, double angleDeg = 0);
void FillCircle(cairo_t* cr, double cx, double cy, double r, Rgb c, double alpha = 1.0);
void StrokeLine(cairo_t* cr, double x0, double y0, double x1, double y1, double width, Rgb c);
void StrokeCurve(cairo_t* cr, double x0, double y0, double c1x, double c1y, double c2x, double c2y, double x1,
                 double y1, double width, Rgb c);
// A pointed leaf from its base, `len` long and `wid` wide, pointing at angleDeg (0 = right,
// 90 = down).
void Leaf(cairo_t* cr, double x, double y, double len, double wid, double angleDeg, Rgb c, bool vein = true);
// A round flower of `petals` petals around a centre dot.
void Flower(cairo_t* cr, double cx, double cy, double r, Rgb petal, Rgb centre, int petals = 5, double rotDeg = 0,
            Rgb outline = Hex(0), double outlineWidth = 0);
// UTF-8 text centred on (cx, cy), `size` high, with the Korean font (it carries the hanja too).
void CentredText(cairo_t* cr, const char* utf8, double cx, double cy, double size, Rgb c, bool bold = true);

} // namespace Pelmora::ArtDraw
