#pragma once
// A text in a rectangle. Sizes (fontSize, outlineWidth) are in canvas units; the text is drawn at
// the canvas' pixel scale so it stays sharp on every screen. The picture of the text is cached and
// made again only when the shown text or its look changes (colour included; the alpha of `color`
// and of canvas groups is applied when drawing, without a rebuild).
//
// Texts that show what the player typed or what was downloaded use SetPlainText (or richText =
// false and maxCharacters), so tags in them show as typed and their length stays bounded.
#include "engine/ui/Graphic.h"
#include "engine/ui/TextLayout.h"
#include <memory>
#include <string>
#include <string_view>

namespace engine::ui {

class Font;

class Text : public Graphic {
public:
    enum class FontStyle { Normal, Bold };
    enum class HorizontalWrapMode { Wrap, Overflow };
    enum class VerticalWrapMode { Truncate, Overflow };

    std::string text;
    std::shared_ptr<Font> font; // none: Font::Default()
    int fontSize = 28;
    FontStyle fontStyle = FontStyle::Normal;
    float lineSpacing = 1.f;
    bool richText = true;
    // At most this many characters (code points) are shown; 0 shows all.
    int maxCharacters = 0;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    // Shrinks (or grows) the size between the two bounds so the text fits its rectangle.
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
    // Outline around the glyphs (0: none).
    float outlineWidth = 0.f;
    Color outlineColor = Color::Black();

    // Shows `s` as plain text: rich text off, control characters removed (line breaks kept),
    // capped at `maxChars` characters (0: no cap).
    void SetPlainText(std::string_view s, int maxChars);
    // The text as it is drawn before tags are read (after maxCharacters).
    std::string displayedText() const;

    // Size the text needs in canvas units: unwrapped width, and height when wrapped at the
    // rectangle's width (horizontalOverflow Wrap) or unwrapped.
    float preferredWidth();
    float preferredHeight();
    glm::vec2 GetPreferredSize(float maxWidth);
    // The font size used by the last draw (the best fit, or fontSize).
    int fontSizeUsed() const { return m_usedSize; }
    // Lines of the last draw.
    int lineCount() const { return static_cast<int>(m_layout.lines.size()); }
    // Local position (x, top of the line) of the caret before code point `index` of
    // displayedText() (single lines and hard line breaks), and the line height, as of the last draw.
    glm::vec2 CaretPosition(size_t index, float* lineHeight = nullptr);

    Texture* mainTexture() override { return m_texture.get(); }
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    TextSettings Settings(float scale, int size) const;
    float Scale() const;
    void Rebuild(float scale, const Rect& r);
    struct Key {
        std::string text;
        const Font* font = nullptr;
        int size = 0, minSize = 0, maxSize = 0;
        bool bold = false, rich = false, bestFit = false, wrap = false, truncate = false;
        float lineSpacing = 0, scale = 0, width = 0, height = 0, outline = 0;
        Color color, outlineColor;
        int alignment = 0;
        bool operator==(const Key&) const = default;
    };
    Key MakeKey(float scale, const Rect& r) const;
    Key m_key;
    bool m_built = false;
    std::shared_ptr<Texture> m_texture;
    TextLayout m_layout;
    float m_layoutScale = 1.f;
    int m_usedSize = 0;
};

} // namespace engine::ui
