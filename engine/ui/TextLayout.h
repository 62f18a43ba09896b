#pragma once
// Text shaping for the Text component: rich-text parsing, per-glyph font fallback, line breaking
// and rasterising into a pixel buffer. Everything here is in raster pixels.
//
// Rich text: <color=#RRGGBB> or <color=#RRGGBBAA> ... </color> (nestable) and <b> ... </b>.
// A tag that is malformed, unknown or unbalanced stays in the text as it is written. With rich
// text off every character shows literally (texts typed by the player or downloaded).
#include "engine/ui/Color.h"
#include "engine/ui/Texture.h"
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace engine::ui {

class Font;

// Nine alignments of a text inside its rectangle.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};
// 0 left, 1 centre, 2 right.
inline int HorizontalOf(TextAnchor a) { return static_cast<int>(a) % 3; }
// 0 upper, 1 middle, 2 lower.
inline int VerticalOf(TextAnchor a) { return static_cast<int>(a) / 3; }

struct StyledChar {
    char32_t cp = 0;
    std::optional<Color> color; // a <color> tag's colour
    bool bold = false;
};
// The characters of `text` with their tag styles (tags removed). With `richText` off every
// character is literal.
std::vector<StyledChar> ParseRichText(std::string_view text, bool richText);
// The text without its tags (what a reader sees).
std::string StripRichText(std::string_view text);

struct TextSettings {
    std::shared_ptr<Font> font; // none: Font::Default()
    int pixelSize = 28;
    bool bold = false;
    bool richText = true;
    Color color = Color::White(); // colour of untagged characters
    float lineSpacing = 1.f;
    TextAnchor alignment = TextAnchor::UpperLeft; // only the horizontal part matters here
    float maxWidth = 0.f; // > 0: lines wrap at this width
    int outline = 0; // outline width in pixels (0: none)
    Color outlineColor = Color::Black();
};

// Faces are shared by every size and outline width: set one with FaceAt (engine/ui/Font.h) to the
// layout's pixelSize and outline before measuring or drawing with it.
struct TextRun {
    TTF_Font* face = nullptr;
    TTF_Font* outlineFace = nullptr;
    std::string utf8;
    Color color;
    float x = 0; // from the line's left edge
    float width = 0;
    float top = 0; // of the face's box, from the top of the text block
};
struct TextLine {
    std::vector<TextRun> runs;
    float width = 0;
    float top = 0;
};
struct TextLayout {
    std::vector<TextLine> lines;
    float width = 0; // widest line
    float height = 0; // all lines (0 without lines)
    float lineHeight = 0; // distance between baselines
    float fontHeight = 0; // height of one line's box
    int pixelSize = 0; // of every run's face
    int outline = 0;
    Color outlineColor;
    int horizontal = 0; // 0 left, 1 centre, 2 right
    bool valid = false; // a face could be opened
};

// Lays out `text` (with "\n" line breaks). Words wrap at spaces; a word wider than the line is
// broken between characters.
TextLayout LayoutText(std::string_view text, const TextSettings& s);
// Draws the layout into a buffer of ceil(width) + 2*outline by ceil(height) + 2*outline pixels
// (straight alpha). Empty for an empty layout.
PixelBuffer RasterizeText(const TextLayout& layout);
// Width and height in pixels of the text laid out without wrapping.
glm::vec2 MeasureText(std::string_view text, const TextSettings& s);

} // namespace engine::ui
