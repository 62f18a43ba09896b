/*
 * Draws a text as one textured quad. OnPopulateMesh builds a key from everything that shapes the
 * picture and calls Rebuild when it differs from the stored one; Rebuild picks the font size, lays
 * out, truncates and rasterizes in pixels. Results are divided by the canvas scale to return to
 * canvas units. The measuring methods run their own layout and leave the cached picture alone,
 * though CaretPosition takes the font size from the last rebuild.
 */
#include "engine/ui/Text.h"
#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/RectUtil.h"
#include "engine/ui/Utf8.h"
#include <algorithm>
#include <cmath>

namespace engine::ui {

void Text::SetPlainText(std::string_view s, int maxChars) {
    richText = false;
    // A negative cap becomes 0, meaning no cap. The stored text is cut as well as the displayed
    // one, so raising maxCharacters later does not bring the rest back.
    maxCharacters = std::max(0, maxChars);
    text = utf8::Sanitize(s, true);
    if (maxCharacters > 0) text = utf8::Truncate(text, static_cast<size_t>(maxCharacters));
}

std::string Text::displayedText() const {
    if (maxCharacters > 0) return utf8::Truncate(text, static_cast<size_t>(maxCharacters));
    return text;
}

float Text::Scale() const {
    const Canvas* c = canvas();
    const float s = c ? c->scaleFactor() : 1.f;
    // Callers divide by this value, so zero or negative factors are replaced by 1.
    return s > 0 ? s : 1.f;
}

TextSettings Text::Settings(float scale, int size) const {
    TextSettings s;
    s.font = font;
    // Rounded to whole pixels and at least 1: size 28 at scale 1.5 gives 42.
    s.pixelSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(size) * scale)));
    s.bold = fontStyle == FontStyle::Bold;
    s.richText = richText;
    // Alpha is left out of the glyph colours because OnPopulateMesh applies it through the quad's
    // vertex colour.
    s.color = color.WithAlpha(1.f);
    s.lineSpacing = lineSpacing;
    s.alignment = alignment;
    // A thin outline still gets one pixel: width 0.3 at scale 1 rounds to 0 and is raised to 1.
    s.outline = outlineWidth > 0 ? std::max(1, static_cast<int>(std::lround(outlineWidth * scale))) : 0;
    s.outlineColor = outlineColor;
    return s;
}

Text::Key Text::MakeKey(float scale, const Rect& r) const {
    // Any property that changes the layout or the pixels must be copied here, or editing it would
    // keep showing the old texture. Alpha of the text colour is forced to 1 so that fading does
    // not cause rebuilds.
    Key k;
    k.text = displayedText();
    k.font = font.get();
    k.size = fontSize;
    k.minSize = resizeTextMinSize;
    k.maxSize = resizeTextMaxSize;
    k.bold = fontStyle == FontStyle::Bold;
    k.rich = richText;
    k.bestFit = resizeTextForBestFit;
    k.wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
    k.truncate = verticalOverflow == VerticalWrapMode::Truncate;
    k.lineSpacing = lineSpacing;
    k.scale = scale;
    k.width = r.width;
    k.height = r.height;
    k.outline = outlineWidth;
    k.color = color.WithAlpha(1.f);
    k.outlineColor = outlineColor;
    k.alignment = static_cast<int>(alignment);
    return k;
}

void Text::Rebuild(float scale, const Rect& r) {
    const std::string shown = displayedText();
    const bool wrap = horizontalOverflow == HorizontalWrapMode::Wrap && r.width > 0;
    // The half pixel of slack keeps float rounding from rejecting a text that fits exactly.
    const float maxW = r.width * scale + 0.5f, maxH = r.height * scale + 0.5f;
    auto layoutAt = [&](int size) {
        TextSettings s = Settings(scale, size);
        s.maxWidth = wrap ? r.width * scale : 0.f;
        return LayoutText(shown, s);
    };
    int size = fontSize;
    TextLayout l;
    if (resizeTextForBestFit) {
        // Swapped or non-positive bounds are tamed: min 50 with max 40 gives lo = hi = 40, and lo
        // is at least 1.
        int lo = std::max(1, std::min(resizeTextMinSize, resizeTextMaxSize)), hi = std::max(lo, resizeTextMaxSize);
        // With wrapping on, the width is already limited by the line breaking, so height alone
        // decides.
        auto fits = [&](const TextLayout& t) { return t.height <= maxH && (wrap || t.width <= maxW); };
        size = lo;
        l = layoutAt(lo);
        while (lo < hi) { // largest size that fits (the smallest when none does)
            // Rounding up guarantees progress: with lo 10 and hi 11, mid is 11, so either lo
            // becomes 11 or hi becomes 10. Rounding down would give 10 and could loop forever.
            const int mid = (lo + hi + 1) / 2;
            TextLayout t = layoutAt(mid);
            if (fits(t)) {
                lo = mid;
                size = mid;
                l = std::move(t);
            } else hi = mid - 1;
        }
    } else {
        l = layoutAt(size);
    }
    if (verticalOverflow == VerticalWrapMode::Truncate && !l.lines.empty()) {
        // Line k is kept when k * lineHeight + fontHeight fits. With lineHeight 30, fontHeight 28
        // and maxH 60.5, the lines end at 28, 58 and 88, so two stay and the height becomes 58.
        // Width is then measured again, since the widest line may be gone.
        size_t keep = 0;
        while (keep < l.lines.size() && static_cast<float>(keep) * l.lineHeight + l.fontHeight <= maxH) ++keep;
        if (keep < l.lines.size()) {
            l.lines.resize(keep);
            l.width = 0;
            for (const auto& line : l.lines) l.width = std::max(l.width, line.width);
            l.height = keep ? static_cast<float>(keep - 1) * l.lineHeight + l.fontHeight : 0.f;
        }
    }
    m_usedSize = size;
    m_layoutScale = scale;
    PixelBuffer pb = RasterizeText(l);
    // A null texture means there is nothing to draw, and OnPopulateMesh then adds no quad.
    m_texture = pb.empty() ? nullptr : Texture::Create(std::move(pb));
    m_layout = std::move(l);
}

void Text::OnPopulateMesh(VertexHelper& vh) {
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    const Rect r = LocalRect(*rt);
    const float scale = Scale();
    Key key = MakeKey(scale, r);
    if (!m_built || !(key == m_key)) {
        m_key = std::move(key);
        m_built = true;
        Rebuild(scale, r);
    }
    if (!m_texture) return;
    const float bw = m_layout.width / scale, bh = m_layout.height / scale;
    const int h = HorizontalOf(alignment), v = VerticalOf(alignment);
    // The alignment factors scale half the free space: 0 keeps the block at the left or top, 1
    // centres it, 2 moves it to the right or bottom. In a 200 wide rectangle, a 120 wide centred
    // block starts 40 in.
    glm::vec2 origin{r.x + (r.width - bw) * 0.5f * static_cast<float>(h),
                     r.yMax() - (r.height - bh) * 0.5f * static_cast<float>(v)};
    // Whole pixels on screen keep the glyphs sharp when nothing rotates or scales the text.
    const Affine2 a = WorldAffine(*rt);
    if (a.AxisAligned() && std::abs(a.m[0][0] - scale) < 1e-3f && std::abs(a.m[1][1] - scale) < 1e-3f) {
        const glm::vec2 w = glm::round(a.Apply(origin));
        if (auto inv = a.Inverse()) origin = inv->Apply(w);
    }
    // The texture has an outline margin on each side, so the quad starts that much further left
    // and up, which keeps the glyphs themselves at origin.
    const float o = static_cast<float>(m_layout.outline) / scale;
    const float left = origin.x - o, top = origin.y + o;
    const float w = static_cast<float>(m_texture->width()) / scale,
                hgt = static_cast<float>(m_texture->height()) / scale;
    vh.AddRect(Rect(left, top - hgt, w, hgt), {0, 0, 1, 1}, Color(1, 1, 1, color.a));
}

glm::vec2 Text::GetPreferredSize(float maxWidth) {
    const float scale = Scale();
    // Measures at fontSize, even when best fit would draw at another size. A maxWidth of 0 or less
    // means no wrapping.
    TextSettings s = Settings(scale, fontSize);
    s.maxWidth = maxWidth > 0 ? maxWidth * scale : 0.f;
    const TextLayout l = LayoutText(displayedText(), s);
    return {l.width / scale, l.height / scale};
}

float Text::preferredWidth() { return GetPreferredSize(0).x; }

float Text::preferredHeight() {
    const RectTransform* rt = rectTransform();
    const float w = (rt && horizontalOverflow == HorizontalWrapMode::Wrap) ? LocalRect(*rt).width : 0.f;
    return GetPreferredSize(w).y;
}

glm::vec2 Text::CaretPosition(size_t index, float* lineHeight) {
    const RectTransform* rt = rectTransform();
    if (!rt) return {0, 0};
    const Rect r = LocalRect(*rt);
    const float scale = Scale();
    TextSettings s = Settings(scale, m_usedSize > 0 ? m_usedSize : fontSize);
    const std::string shown = displayedText();
    // The index counts code points while the string is in bytes, hence the conversion. For "ab", a
    // line break and "cd" with index 4, before ends after "c", line is 1, linePrefix is "c" and
    // fullLine is "cd".
    const std::string before = shown.substr(0, utf8::OffsetOf(shown, index));
    const size_t nl = before.rfind('\n');
    const int line = static_cast<int>(std::count(before.begin(), before.end(), '\n'));
    const std::string linePrefix = nl == std::string::npos ? before : before.substr(nl + 1);
    const size_t lineEnd = shown.find('\n', before.size());
    const std::string fullLine = shown.substr(
        nl == std::string::npos ? 0 : nl + 1,
        lineEnd == std::string::npos ? std::string::npos : lineEnd - (nl == std::string::npos ? 0 : nl + 1));
    TextLayout probe = LayoutText(" ", s);
    const float lh = probe.lineHeight / scale;
    const float lineW = MeasureText(fullLine, s).x;
    const float prefW = MeasureText(linePrefix, s).x;
    const TextLayout all = LayoutText(shown, s);
    // An empty text has no lines, so one font height stands in and the caret sits where a first
    // line would.
    const float blockW = all.width, blockH = all.valid && !all.lines.empty() ? all.height : probe.fontHeight;
    const int h = HorizontalOf(alignment), v = VerticalOf(alignment);
    const float x0 = r.x + (r.width - blockW / scale) * 0.5f * static_cast<float>(h);
    const float top = r.yMax() - (r.height - blockH / scale) * 0.5f * static_cast<float>(v);
    if (lineHeight) *lineHeight = probe.fontHeight / scale;
    // Adds three offsets: the block in the rectangle, the line within the block, and the text
    // before the caret within the line.
    return {x0 + ((blockW - lineW) * 0.5f * static_cast<float>(h) + prefW) / scale,
            top - static_cast<float>(line) * lh};
}

} // namespace engine::ui
