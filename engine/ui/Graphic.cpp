/*
 * Builds the triangles of rectangular UI elements and keeps their fading tint. OnPopulateMesh
 * takes the element's local rectangle and appends vertices and indices to a VertexHelper; Image
 * chooses between a plain rectangle, a grid of nine parts and a partial fill, while RawImage shows
 * a region of a bare texture. Local y runs upwards and texture v downwards, so bottom corners take
 * v1 and top corners v0. The tint is not written into the vertices: tintColor works it out from
 * the clock when asked, so a fade needs no update per frame.
 */
#include "engine/ui/Graphic.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectUtil.h"
#include <algorithm>
#include <cmath>

namespace engine::ui {

// ---------------------------------------------------------------- VertexHelper

void VertexHelper::AddQuad(const std::array<glm::vec2, 4>& c, glm::vec4 uv, const Color& col) {
    // Indices count from the start of the whole mesh, so the vertex count has to be read before
    // the four corners go in.
    const int b = currentVertCount();
    AddVert(c[0], col, {uv.x, uv.w});
    AddVert(c[1], col, {uv.x, uv.y});
    AddVert(c[2], col, {uv.z, uv.y});
    AddVert(c[3], col, {uv.z, uv.w});
    AddTriangle(b, b + 1, b + 2);
    AddTriangle(b, b + 2, b + 3);
}

void VertexHelper::AddRect(const Rect& r, glm::vec4 uv, const Color& c) {
    AddQuad({glm::vec2{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}}, uv, c);
}

// ---------------------------------------------------------------- Graphic

RectTransform* Graphic::rectTransform() const { return gameObject().rectTransform(); }

Canvas* Graphic::canvas() const { return Canvas::Of(gameObject()); }

Color Graphic::tintColor() const {
    // Zero marks a settled tint and also keeps the division below from dividing by zero.
    if (m_tintDuration <= 0.f) return m_tintTo;
    const double now = m_tintUnscaled ? Time::unscaledTime() : Time::time();
    // A fade of 0.2 s that began at 10.0 is at t = 0.5 when the clock shows 10.1. The clock has to
    // be the one CrossFadeColor took the start time from, hence the stored flag.
    const float t = static_cast<float>((now - m_tintStart) / m_tintDuration);
    return Color::Lerp(m_tintFrom, m_tintTo, t);
}

void Graphic::SetTintColor(const Color& c) {
    m_tintFrom = m_tintTo = c;
    m_tintDuration = 0;
}

void Graphic::CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale, bool useAlpha) {
    // Starting from the tint as it is now lets a new fade take over from a running one without a
    // jump in colour.
    const Color cur = tintColor();
    Color to = target;
    // Without useAlpha the alpha stays where it is at this moment, even if an earlier fade was
    // still moving it.
    if (!useAlpha) to.a = cur.a;
    if (cur == to) return;
    if (duration <= 0.f) {
        SetTintColor(to);
        return;
    }
    m_tintFrom = cur;
    m_tintTo = to;
    m_tintUnscaled = ignoreTimeScale;
    m_tintStart = ignoreTimeScale ? Time::unscaledTime() : Time::time();
    m_tintDuration = duration;
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    Color c = tintColor();
    c.a = alpha;
    CrossFadeColor(c, duration, ignoreTimeScale, true);
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    vh.AddRect(LocalRect(*rt), {0, 0, 1, 1}, color);
}

// ---------------------------------------------------------------- Image

namespace {
// Texture coordinates of a sprite's region: (u0, v0) top-left, (u1, v1) bottom-right.
glm::vec4 RegionUv(const Sprite& s) {
    // The lower bound of 1 avoids a division by zero when the texture is missing or has no size. A
    // region at x = 32, 64 wide, in a texture of 128 gives u from 0.25 to 0.75.
    const float tw = static_cast<float>(std::max(1, s.texture ? s.texture->width() : 1));
    const float th = static_cast<float>(std::max(1, s.texture ? s.texture->height() : 1));
    return {s.rect.x / tw, s.rect.y / th, (s.rect.x + s.rect.w) / tw, (s.rect.y + s.rect.h) / th};
}

// Texture coordinate of a local point inside `r` mapped onto the region `uv`.
glm::vec2 UvAt(const Rect& r, glm::vec4 uv, glm::vec2 p) {
    const float fx = r.width != 0 ? (p.x - r.x) / r.width : 0.f;
    const float fy = r.height != 0 ? (p.y - r.y) / r.height : 0.f;
    // The v term starts from uv.w because fy = 0 is the bottom edge, where v is largest.
    return {uv.x + (uv.z - uv.x) * fx, uv.w + (uv.y - uv.w) * fy};
}

// The point where a ray from the centre of `r` at `angle` (radians) leaves the rectangle.
glm::vec2 RayToEdge(const Rect& r, float angle) {
    const glm::vec2 c = r.center();
    const glm::vec2 d{std::cos(angle), std::sin(angle)};
    const float hx = r.width * 0.5f, hy = r.height * 0.5f;
    // The ray leaves through whichever side it reaches first, so the smaller distance wins; a
    // direction almost parallel to a pair of sides skips that pair. In a 4 by 2 rectangle at 45
    // degrees the distances are 2.83 and 1.41, which gives the point (1, 1) from the centre.
    float t = 1e30f;
    if (std::abs(d.x) > 1e-6f) t = std::min(t, hx / std::abs(d.x));
    if (std::abs(d.y) > 1e-6f) t = std::min(t, hy / std::abs(d.y));
    return c + d * t;
}
} // namespace

Texture* Image::mainTexture() { return sprite ? sprite->texture.get() : nullptr; }

void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!rt || !sprite) return;
    // The anchors are brought together in one point first, so that sizeDelta alone gives the size.
    // A stretched rectangle loses its stretch here.
    rt->anchorMax = rt->anchorMin;
    rt->sizeDelta = sprite->size();
}

void Image::OnPopulateMesh(VertexHelper& vh) {
    const RectTransform* rtp = rectTransform();
    if (!rtp) return;
    Rect r = LocalRect(*rtp);
    if (r.empty()) return;
    const glm::vec4 uv = sprite ? RegionUv(*sprite) : glm::vec4(0, 0, 1, 1);

    // A sliced image without a sprite or without borders is drawn as a plain rectangle, so the
    // sliced branch below can rely on having a sprite.
    if (type == Type::Simple || (type == Type::Sliced && (!sprite || !sprite->hasBorder()))) {
        if (preserveAspect && sprite && sprite->rect.w > 0 && sprite->rect.h > 0) {
            const float sa = static_cast<float>(sprite->rect.w) / static_cast<float>(sprite->rect.h);
            const float ra = r.width / r.height;
            const glm::vec2 pivot = rtp->pivot;
            // The sprite is wider in shape than the rectangle: keep the width, reduce the height
            // and share out the spare room by the pivot. A 200 by 100 sprite in a 100 by 100
            // rectangle gets height 50, and a pivot.y of 0.5 moves it up by 25.
            if (sa > ra) {
                const float h = r.width / sa;
                r.y += (r.height - h) * pivot.y;
                r.height = h;
            } else {
                const float w = r.height * sa;
                r.x += (r.width - w) * pivot.x;
                r.width = w;
            }
        }
        vh.AddRect(r, uv, color);
        return;
    }

    if (type == Type::Sliced) {
        const Sprite& s = *sprite;
        const float ppu = s.pixelsPerUnit > 0 ? s.pixelsPerUnit : 1.f;
        glm::vec4 b = s.border / ppu; // left, bottom, right, top in local units
        // Borders larger than the rectangle shrink in proportion.
        const float sx = (b.x + b.z) > r.width ? r.width / (b.x + b.z) : 1.f;
        const float sy = (b.y + b.w) > r.height ? r.height / (b.y + b.w) : 1.f;
        // Two borders of 30 in a rectangle 40 wide are scaled by 40 / 60 to 20 each, so they meet
        // in the middle instead of crossing.
        b.x *= sx;
        b.z *= sx;
        b.y *= sy;
        b.w *= sy;
        const float tw = static_cast<float>(s.texture->width()), th = static_cast<float>(s.texture->height());
        const float xs[4] = {r.xMin(), r.xMin() + b.x, r.xMax() - b.z, r.xMax()};
        const float ys[4] = {r.yMin(), r.yMin() + b.y, r.yMax() - b.w, r.yMax()};
        // The texture cuts use the border in texture pixels, not the shrunken b, so a squeezed
        // border still shows its whole picture.
        const float us[4] = {uv.x, (s.rect.x + s.border.x) / tw, (s.rect.x + s.rect.w - s.border.z) / tw, uv.z};
        // v runs downwards: the bottom of the region is v1.
        const float vs[4] = {uv.w, (s.rect.y + s.rect.h - s.border.y) / th, (s.rect.y + s.border.w) / th, uv.y};
        for (int iy = 0; iy < 3; ++iy)
            for (int ix = 0; ix < 3; ++ix) {
                if (ix == 1 && iy == 1 && !fillCenter) continue;
                const Rect cell = Rect::MinMax({xs[ix], ys[iy]}, {xs[ix + 1], ys[iy + 1]});
                // Shrunken borders leave no middle, and a border of 0 leaves no edge strip; such
                // cells add no triangles.
                if (cell.width <= 0 || cell.height <= 0) continue;
                // Row iy has its bottom at vs[iy] and its top at vs[iy + 1], while AddRect wants
                // the top first.
                vh.AddRect(cell, {us[ix], vs[iy + 1], us[ix + 1], vs[iy]}, color);
            }
        return;
    }

    // Filled.
    const float amount = std::clamp(fillAmount, 0.f, 1.f);
    if (amount <= 0.f) return;
    if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
        Rect f = r;
        if (fillMethod == FillMethod::Horizontal) {
            f.width = r.width * amount;
            // Origin 1 keeps the far end fixed: with a width of 100 and an amount of 0.25 the
            // strip is 25 wide and ends at xMax.
            if (fillOrigin == 1) f.x = r.xMax() - f.width;
        } else {
            f.height = r.height * amount;
            if (fillOrigin == 1) f.y = r.yMax() - f.height;
        }
        // The texture is cut along with the rectangle, not squeezed into it. The min corner gives
        // u0 and v1, the max corner u1 and v0.
        const glm::vec2 a = UvAt(r, uv, f.min()), c = UvAt(r, uv, f.max());
        vh.AddRect(f, {a.x, c.y, c.x, a.y}, color);
        return;
    }
    // Radial360: a fan from the centre along the rectangle's edge.
    constexpr float kPi = 3.14159265358979f;
    const float startAngles[4] = {-kPi / 2, 0.f, kPi / 2, kPi};
    // An origin outside 0..3 takes the nearest valid one.
    const float start = startAngles[std::clamp(fillOrigin, 0, 3)];
    // Angles grow anticlockwise with y upwards, so a clockwise fill has a negative sweep. It
    // cannot be 0 here, as an amount of 0 has returned already, and the divisions below depend on
    // that.
    const float sweep = amount * 2 * kPi * (fillClockwise ? -1.f : 1.f);
    std::vector<float> angles{start};
    // The corners' angles lying inside the sweep keep the fan on the edge.
    const glm::vec2 c = r.center();
    std::vector<float> cornerAngles;
    for (glm::vec2 p : {glm::vec2{r.xMax(), r.yMax()}, glm::vec2{r.xMin(), r.yMax()}, glm::vec2{r.xMin(), r.yMin()},
                        glm::vec2{r.xMax(), r.yMin()}})
        cornerAngles.push_back(std::atan2(p.y - c.y, p.x - c.x));
    std::vector<float> inside;
    for (float ca : cornerAngles) {
        // atan2 gives angles within one turn around 0, but the sweep can reach from -2.5 pi to 3
        // pi, so each corner is also tried up to two turns away.
        for (int k = -2; k <= 2; ++k) {
            const float a = ca + k * 2 * kPi;
            const float rel = (a - start) / sweep; // 0..1 along the sweep
            // Being strictly inside means that a corner lying on an end of the sweep is not added
            // a second time.
            if (rel > 0.f && rel < 1.f) inside.push_back(a);
        }
    }
    // Ordering by the fraction of the sweep works in both directions. For a square filled
    // clockwise by half from the bottom, the bottom-left corner lies at 0.25 and the top-left one
    // at 0.75.
    std::sort(inside.begin(), inside.end(),
              [&](float x, float y) { return (x - start) / sweep < (y - start) / sweep; });
    angles.insert(angles.end(), inside.begin(), inside.end());
    angles.push_back(start + sweep);
    const int centre = vh.currentVertCount();
    vh.AddVert(c, color, UvAt(r, uv, c));
    for (float a : angles) {
        const glm::vec2 p = RayToEdge(r, a);
        vh.AddVert(p, color, UvAt(r, uv, p));
    }
    // Neighbouring edge points form one triangle with the centre, so four angles give three
    // triangles.
    for (size_t i = 0; i + 1 < angles.size(); ++i)
        vh.AddTriangle(centre, centre + 1 + static_cast<int>(i), centre + 2 + static_cast<int>(i));
}

// ---------------------------------------------------------------- RawImage

void RawImage::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!rt || !texture) return;
    rt->anchorMax = rt->anchorMin;
    // Only the visible part counts: a texture 256 wide with a uvRect width of 0.5 becomes 128
    // wide.
    rt->sizeDelta = {texture->width() * uvRect.width, texture->height() * uvRect.height};
}

// Turns uvRect upside down for the mesh: y = 0 with height 0.5 means the lower half of the picture
// and becomes v from 0.5 to 1.
void RawImage::OnPopulateMesh(VertexHelper& vh) {
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    // uvRect is y-up; texture rows run downwards.
    const glm::vec4 uv{uvRect.x, 1.f - uvRect.yMax(), uvRect.xMax(), 1.f - uvRect.y};
    vh.AddRect(LocalRect(*rt), uv, color);
}

} // namespace engine::ui
