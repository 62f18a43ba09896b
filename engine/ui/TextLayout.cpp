/*
 * Turns a string into positioned, styled runs and then into pixels. ParseRichText resolves tags
 * into characters with a colour and a bold flag; LayoutText gives each character a font face,
 * breaks paragraphs into lines and cuts the lines into runs of one face and colour. RasterizeText
 * draws those runs into a buffer, outlines first. All measures are in pixels. Font faces are
 * shared between texts, so code that uses one fetches it through FaceAt with its own size and
 * outline just before.
 */
#include "engine/ui/TextLayout.h"
#include "engine/ui/Font.h"
#include "engine/ui/Utf8.h"
#include <SDL.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <cmath>

namespace engine::ui {

// ---------------------------------------------------------------- rich text

namespace {
// None marks text that merely looks like a tag and is shown as typed.
enum class TagKind { None, OpenBold, CloseBold, OpenColor, CloseColor };
// A tag takes effect when valid is set, which happens once its partner is found.
struct Tag {
    size_t start = 0, end = 0; // code point range, end exclusive (after '>')
    TagKind kind = TagKind::None;
    Color color;
    bool valid = false;
};

// Takes the characters between the angle brackets, matched exactly: upper case or extra spaces
// make it no tag. The colour is written solely when OpenColor is returned.
TagKind Classify(std::u32string_view body, Color* color) {
    if (body == U"b") return TagKind::OpenBold;
    if (body == U"/b") return TagKind::CloseBold;
    if (body == U"/color") return TagKind::CloseColor;
    constexpr std::u32string_view kColor = U"color=";
    if (body.size() > kColor.size() && body.substr(0, kColor.size()) == kColor) {
        std::string hex;
        for (char32_t c : body.substr(kColor.size())) {
            // The hex parser gets narrow characters; casting a larger code point down could turn
            // it into an unrelated valid digit.
            if (c > 0x7F) return TagKind::None;
            hex.push_back(static_cast<char>(c));
        }
        if (auto c = Color::FromHex(hex)) {
            *color = *c;
            return TagKind::OpenColor;
        }
    }
    return TagKind::None;
}

std::vector<Tag> FindTags(const std::u32string& cps) {
    std::vector<Tag> tags;
    for (size_t i = 0; i < cps.size(); ++i) {
        if (cps[i] != '<') continue;
        // The scan for the closing bracket gives up at another opening bracket or a line break, so
        // a stray bracket cannot swallow a real tag that follows it.
        size_t j = i + 1;
        while (j < cps.size() && cps[j] != '>' && cps[j] != '<' && cps[j] != '\n') ++j;
        if (j >= cps.size() || cps[j] != '>') continue;
        Tag t;
        t.start = i;
        t.end = j + 1;
        t.kind = Classify(std::u32string_view(cps).substr(i + 1, j - i - 1), &t.color);
        if (t.kind != TagKind::None) {
            tags.push_back(t);
            // Jumps past a recognised tag. For anything else i stays put, and the search resumes
            // with the next character.
            i = j;
        }
    }
    // Pair them: a closing tag matches the innermost open tag when it is of its kind.
    std::vector<size_t> stack;
    // Crossed tags do not pair. For bold open, colour open, bold close, colour close, the bold
    // close finds a colour on top and stays invalid, while the colour close matches. The text
    // between is coloured, and both bold tags appear as typed.
    for (size_t k = 0; k < tags.size(); ++k) {
        Tag& t = tags[k];
        if (t.kind == TagKind::OpenBold || t.kind == TagKind::OpenColor) {
            stack.push_back(k);
            continue;
        }
        const TagKind want = t.kind == TagKind::CloseBold ? TagKind::OpenBold : TagKind::OpenColor;
        if (!stack.empty() && tags[stack.back()].kind == want) {
            tags[stack.back()].valid = true;
            t.valid = true;
            stack.pop_back();
        }
    }
    return tags;
}
} // namespace

// Yields one entry for each shown code point, with no colour set where the caller's base colour
// applies. With richText off the tags pass through as ordinary characters.
std::vector<StyledChar> ParseRichText(std::string_view text, bool richText) {
    const std::u32string cps = utf8::Decode(text);
    std::vector<StyledChar> out;
    out.reserve(cps.size());
    if (!richText) {
        for (char32_t c : cps) out.push_back({c, std::nullopt, false});
        return out;
    }
    const std::vector<Tag> tags = FindTags(cps);
    std::vector<Color> colors;
    // A count, not a flag, so that closing an inner bold inside an outer one leaves the text bold.
    int bold = 0;
    size_t next = 0;
    // Walks the characters and the sorted tag list together. Invalid tags are skipped in the list
    // but not in the text, so their characters are output.
    for (size_t i = 0; i < cps.size();) {
        while (next < tags.size() && !tags[next].valid) ++next;
        if (next < tags.size() && tags[next].start == i) {
            const Tag& t = tags[next++];
            switch (t.kind) {
            case TagKind::OpenBold: ++bold; break;
            case TagKind::CloseBold: --bold; break;
            case TagKind::OpenColor: colors.push_back(t.color); break;
            // The stack cannot be empty here, because a closing tag is valid only after its
            // opening tag was matched, and that one has already pushed its colour.
            case TagKind::CloseColor: colors.pop_back(); break;
            default: break;
            }
            i = t.end;
            continue;
        }
        StyledChar sc;
        sc.cp = cps[i++];
        if (!colors.empty()) sc.color = colors.back();
        sc.bold = bold > 0;
        out.push_back(sc);
    }
    return out;
}

// Uses the same parser as drawing, so unpaired or unknown tags stay in the result just as they
// would on screen.
std::string StripRichText(std::string_view text) {
    std::u32string cps;
    for (const StyledChar& c : ParseRichText(text, true)) cps.push_back(c.cp);
    return utf8::Encode(cps);
}

// ---------------------------------------------------------------- layout

namespace {
// One character ready for measuring, with its colour resolved. Line breaks are not stored as
// glyphs.
struct Glyph {
    char32_t cp;
    int face; // 0 regular, 1 bold, 2 fallback regular, 3 fallback bold
    Color color;
};

// Both arrays are indexed by Glyph::face: f holds the plain faces, o the outlined ones. A null
// entry is a face that was not opened or could not be.
struct Faces {
    TTF_Font* f[4] = {};
    TTF_Font* o[4] = {};
};

// The places where a line may break. A no-break space is not among them, so it keeps its
// neighbours together.
bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }

// Measures glyph ranges for line breaking. It keeps references, so the faces and glyphs must
// outlive it and the indexes must stay put.
class Shaper {
public:
    Shaper(const Faces& faces, const std::vector<Glyph>& g, int pixelSize) : m_faces(faces), m_g(g), m_px(pixelSize) {}
    // Width of glyphs [a, b) measured run by run of one face.
    float Width(size_t a, size_t b) const {
        float w = 0;
        size_t i = a;
        while (i < b) {
            size_t j = i;
            std::string s;
            while (j < b && m_g[j].face == m_g[i].face) utf8::Append(s, m_g[j++].cp);
            int tw = 0, th = 0;
            // The whole run is measured in one call because kerning can make it differ from the
            // sum of its characters. A face that is not available adds no width.
            if (TTF_Font* f = FaceAt(m_faces.f[m_g[i].face], m_px, 0)) TTF_SizeUTF8(f, s.c_str(), &tw, &th);
            w += static_cast<float>(tw);
            i = j;
        }
        return w;
    }

private:
    const Faces& m_faces;
    const std::vector<Glyph>& m_g;
    int m_px;
};

// Splits one paragraph [a, b) into line ranges.
void BreakParagraph(const Shaper& sh, const std::vector<Glyph>& g, size_t a, size_t b, float maxWidth,
                    std::vector<std::pair<size_t, size_t>>& lines) {
    // Without a limit the paragraph is one line. An empty paragraph still yields an empty range,
    // so a blank line keeps its height.
    if (maxWidth <= 0 || a == b) {
        lines.emplace_back(a, b);
        return;
    }
    const size_t before = lines.size();
    // The current line is [ls, le), and it counts while has is true. The loop below alternates
    // between stretches of spaces and words. At one unit per character and a limit of 5, "aaa bbb"
    // takes "aaa" and the space, finds that the second word needs 7, emits [0, 3) and starts again
    // at 4.
    size_t ls = a, le = a;
    bool has = false;
    auto emit = [&]() {
        // Trailing spaces are cut so they do not shift centred or right-aligned lines.
        size_t e = le;
        while (e > ls && IsSpace(g[e - 1].cp)) --e;
        lines.emplace_back(ls, e);
        has = false;
    };
    size_t i = a;
    while (i < b) {
        size_t j = i;
        const bool space = IsSpace(g[i].cp);
        while (j < b && IsSpace(g[j].cp) == space) ++j;
        if (space) {
            if (!has) {
                ls = i;
                le = j;
                has = true;
            } // leading spaces of a paragraph
            else if (sh.Width(ls, j) <= maxWidth)
                le = j;
            else {
                emit();
                ls = le = j;
            } // the break eats the spaces
            i = j;
            continue;
        }
        if (has && sh.Width(ls, j) <= maxWidth) {
            le = j;
            i = j;
            continue;
        }
        if (has) {
            bool onlySpaces = true;
            // If the line holds nothing but leading spaces, they are dropped instead of being
            // emitted as an empty line above the word.
            for (size_t k = ls; k < le && onlySpaces; ++k) onlySpaces = IsSpace(g[k].cp);
            if (onlySpaces) has = false; // leading spaces give way to the word
            else emit();
        }
        // The word starts a line; a word wider than the line is broken between characters.
        size_t ws = i;
        while (ws < j) {
            if (sh.Width(ws, j) <= maxWidth) {
                ls = ws;
                le = j;
                has = true;
                break;
            }
            // Takes at least one glyph even if it is wider than the line, so the loop always
            // advances. A 7 unit word with a limit of 3 gives [0, 3) and [3, 6), and the last
            // character becomes the current line, which later words can join.
            size_t k = ws + 1;
            while (k < j && sh.Width(ws, k + 1) <= maxWidth) ++k;
            lines.emplace_back(ws, k);
            ws = k;
        }
        i = j;
    }
    if (has) emit();
    if (lines.size() == before) lines.emplace_back(a, a);
}
} // namespace

// If no usable font is found, the result is returned with no lines and without valid being set
// here; RasterizeText answers a layout that is not valid with an empty buffer.
TextLayout LayoutText(std::string_view text, const TextSettings& s) {
    TextLayout out;
    out.outline = std::max(0, s.outline);
    out.outlineColor = s.outlineColor;
    out.horizontal = HorizontalOf(s.alignment);
    std::shared_ptr<Font> font = s.font ? s.font : Font::Default();
    if (!font) return out;
    const int px = std::max(1, s.pixelSize);
    out.pixelSize = px;
    // Faces are opened as the text needs them (one per font file, kept for the run), so the bold
    // and fallback ones a text never uses stay closed. Every face is shared by all sizes and
    // outlines: each use below sets it to this text's size first.
    Faces faces;
    bool opened[4] = {};
    auto open = [&](int i, int outline) -> TTF_Font* {
        const bool bold = i == 1 || i == 3;
        return i < 2 ? font->Face(bold, px, outline) : font->FallbackFace(bold, px, outline);
    };
    auto faceOf = [&](int i) -> TTF_Font* {
        if (!opened[i]) {
            // Set before opening, so a face that fails is not tried again for each character.
            opened[i] = true;
            faces.f[i] = open(i, 0);
            // A font without a bold face uses its regular one. This relies on slot 0 being filled
            // first, which the call right after these lambdas does.
            if (i == 1 && !faces.f[1]) faces.f[1] = faces.f[0];
        }
        return faces.f[i];
    };
    // When the font has no regular face, the fallback takes its slot and supplies the line metrics
    // too.
    if (!faceOf(0)) faces.f[0] = faceOf(2);
    if (!faces.f[0]) return out;
    TTF_Font* primary = FaceAt(faces.f[0], px, 0);
    if (!primary) return out;
    const float ascent = static_cast<float>(TTF_FontAscent(primary));
    out.fontHeight = static_cast<float>(TTF_FontHeight(primary));
    // Line distance comes from the primary face alone, so fallback characters do not change it. A
    // line skip of 30 with spacing 1.5 gives 45; zero or negative spacing counts as 1.
    out.lineHeight = static_cast<float>(TTF_FontLineSkip(primary)) * (s.lineSpacing > 0 ? s.lineSpacing : 1.f);
    out.valid = true;

    // Characters with their faces and colours.
    const Color base = s.color;
    std::vector<Glyph> glyphs;
    // Each entry is the number of glyphs before the break. For "ab", two line breaks and "c" the
    // entries are 2 and 2, giving the paragraphs [0, 2), [2, 2) and [2, 3).
    std::vector<size_t> breaks; // indexes of "\n" (not stored as glyphs)
    for (const StyledChar& c : ParseRichText(text, s.richText)) {
        // Dropped so that a carriage return followed by a line feed makes a single break.
        if (c.cp == '\r') continue;
        if (c.cp == '\n') {
            breaks.push_back(glyphs.size());
            continue;
        }
        const bool bold = s.bold || c.bold;
        int face = bold ? 1 : 0;
        // Spaces keep the text's own face, which avoids needless run splits and fallback lookups.
        // When the fallback lacks the character as well, the original face is kept.
        if (!IsSpace(c.cp) && !TTF_GlyphIsProvided32(FaceAt(faceOf(face), px, 0), c.cp)) {
            const int fb = bold ? 3 : 2;
            if (faceOf(fb) && TTF_GlyphIsProvided32(faces.f[fb], c.cp)) face = fb;
        }
        glyphs.push_back({c.cp, face, c.color ? *c.color : base});
    }
    // Outlined faces are opened just for the slots that glyphs refer to, which is known once all
    // characters have been assigned.
    if (out.outline > 0) {
        bool used[4] = {};
        for (const Glyph& g : glyphs) used[g.face] = true;
        for (int i = 0; i < 4; ++i)
            if (used[i]) faces.o[i] = open(i, out.outline);
    }
    Shaper sh(faces, glyphs, px);
    std::vector<std::pair<size_t, size_t>> ranges;
    size_t start = 0;
    // Runs one step past the last break, so the text after it, or a text with no breaks at all,
    // forms the final paragraph.
    for (size_t k = 0; k <= breaks.size(); ++k) {
        const size_t end = k < breaks.size() ? breaks[k] : glyphs.size();
        BreakParagraph(sh, glyphs, start, end, s.maxWidth, ranges);
        start = end;
    }
    // The loop above yields one empty range even for an empty text. A text that is a single line
    // break keeps its two empty lines.
    if (glyphs.empty() && breaks.empty()) ranges.clear(); // an empty text has no lines

    for (size_t li = 0; li < ranges.size(); ++li) {
        TextLine line;
        line.top = static_cast<float>(li) * out.lineHeight;
        auto [a, b] = ranges[li];
        size_t i = a;
        float x = 0;
        while (i < b) {
            TextRun run;
            const int face = glyphs[i].face;
            run.face = faces.f[face];
            run.outlineFace = faces.o[face];
            run.color = glyphs[i].color;
            size_t j = i;
            // A change of face or colour ends the run, because each run is drawn by one call with
            // one font and one colour.
            while (j < b && glyphs[j].face == face && glyphs[j].color == run.color)
                utf8::Append(run.utf8, glyphs[j++].cp);
            int tw = 0, th = 0;
            if (TTF_Font* f = FaceAt(run.face, px, 0)) {
                TTF_SizeUTF8(f, run.utf8.c_str(), &tw, &th);
                // Lines up baselines rather than tops. With a primary ascent of 20 and a fallback
                // ascent of 24, the run starts 4 pixels above the line's top, which may be
                // negative on the first line; Composite clips what falls outside.
                run.top = line.top + (ascent - static_cast<float>(TTF_FontAscent(f)));
            }
            run.x = x;
            run.width = static_cast<float>(tw);
            x += run.width;
            line.runs.push_back(std::move(run));
            i = j;
        }
        line.width = x;
        out.width = std::max(out.width, x);
        out.lines.push_back(std::move(line));
    }
    // The last line counts its font height, not the full line distance: three lines at distance 30
    // with font height 28 make 88.
    if (!out.lines.empty()) out.height = static_cast<float>(out.lines.size() - 1) * out.lineHeight + out.fontHeight;
    return out;
}

// Ignores the caller's maxWidth, so nothing wraps. Hard line breaks still count: the width is that
// of the widest line.
glm::vec2 MeasureText(std::string_view text, const TextSettings& s) {
    TextSettings t = s;
    t.maxWidth = 0;
    TextLayout l = LayoutText(text, t);
    return {l.width, l.height};
}

// ---------------------------------------------------------------- raster

namespace {
// Draws the coverage of a white glyph surface in `color` over `dst` (straight alpha).
void Composite(PixelBuffer& dst, SDL_Surface* src, int dx, int dy, const Color& color) {
    SDL_Surface* s = src;
    // The pixel loop reads alpha from the top byte of 32-bit values, so other formats are
    // converted first. A converted copy is freed at the end, while src stays with the caller.
    if (src->format->format != SDL_PIXELFORMAT_ARGB8888) {
        s = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0);
        if (!s) return;
    }
    SDL_LockSurface(s);
    const float cr = std::clamp(color.r, 0.f, 1.f), cg = std::clamp(color.g, 0.f, 1.f),
                cb = std::clamp(color.b, 0.f, 1.f), ca = std::clamp(color.a, 0.f, 1.f);
    for (int y = 0; y < s->h; ++y) {
        const int ty = dy + y;
        if (ty < 0 || ty >= dst.height) continue;
        // Rows are stepped by pitch in bytes, since they may be padded beyond the width.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            const int tx = dx + x;
            if (tx < 0 || tx >= dst.width) continue;
            const float sa = static_cast<float>(row[x] >> 24) / 255.f * ca;
            // Skipping empty pixels also ensures that oa is above zero, which the division below
            // needs.
            if (sa <= 0.f) continue;
            uint32_t& d = dst.at(tx, ty);
            const float da = static_cast<float>(d >> 24) / 255.f;
            // Straight alpha blending: half-covered white over half-opaque black gives oa = 0.5 +
            // 0.5 * 0.5 = 0.75 and a channel value of 0.5 / 0.75, stored as 170.
            const float oa = sa + da * (1.f - sa);
            auto ch = [&](float sc, int shift) {
                const float dc = static_cast<float>((d >> shift) & 0xFF) / 255.f;
                const float v = (sc * sa + dc * da * (1.f - sa)) / oa;
                return static_cast<uint32_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
            };
            // All channels are computed from the old pixel before the single assignment; writing
            // them one at a time would blend against changed data.
            d = (static_cast<uint32_t>(std::lround(oa * 255.f)) << 24) | (ch(cr, 16) << 16) | (ch(cg, 8) << 8) |
                ch(cb, 0);
        }
    }
    SDL_UnlockSurface(s);
    if (s != src) SDL_FreeSurface(s);
}

// Lets RasterizeText skip runs that would leave no pixels.
bool Blank(const std::string& s) {
    for (char c : s)
        if (c != ' ' && c != '\t') return false;
    return true;
}
} // namespace

// The buffer is the rounded-up block plus the outline on each side: width 100.2 with outline 2
// gives 101 + 4 = 105. Text with nothing to draw gives an empty buffer.
PixelBuffer RasterizeText(const TextLayout& l) {
    if (!l.valid || l.lines.empty() || l.width <= 0) return {};
    const int o = l.outline;
    PixelBuffer pb(static_cast<int>(std::ceil(l.width)) + 2 * o, static_cast<int>(std::ceil(l.height)) + 2 * o);
    const SDL_Color white{255, 255, 255, 255};
    // All outlines are drawn before any fill, so the outline of one run cannot cover the glyphs of
    // its neighbour. Without an outline the first pass is skipped.
    for (int pass = (o > 0 ? 0 : 1); pass < 2; ++pass) {
        for (const TextLine& line : l.lines) {
            // Aligns each line within the block; rounding keeps the whole line on one pixel
            // offset.
            const float off = std::round((l.width - line.width) * 0.5f * static_cast<float>(l.horizontal));
            for (const TextRun& run : line.runs) {
                if (run.utf8.empty() || Blank(run.utf8)) continue;
                TTF_Font* f = pass == 0 ? FaceAt(run.outlineFace, l.pixelSize, o) : FaceAt(run.face, l.pixelSize, 0);
                if (!f) continue;
                // Rendered in white because Composite uses the coverage alone and applies the
                // colour itself.
                SDL_Surface* s = TTF_RenderUTF8_Blended(f, run.utf8.c_str(), white);
                if (!s) continue;
                // Outlined glyphs extend o pixels further on each side, so they start at the
                // buffer's edge while the fill is moved in by o and lands in their middle.
                const int x = static_cast<int>(std::lround(off + run.x)) + (pass == 0 ? 0 : o);
                const int y = static_cast<int>(std::lround(run.top)) + (pass == 0 ? 0 : o);
                Composite(pb, s, x, y, pass == 0 ? l.outlineColor : run.color);
                SDL_FreeSurface(s);
            }
        }
    }
    return pb;
}

} // namespace engine::ui
