#pragma once
// Font families for on-screen texts. A family is a regular and a bold file; every family draws
// the glyphs it lacks from DejaVu Sans (regular or bold), glyph by glyph. Faces are opened lazily
// per pixel size and outline width and shared by every text.
#include <memory>
#include <string>

typedef struct _TTF_Font TTF_Font;

namespace engine::ui {

class Font {
public:
    // Known families (Debian's fonts-nanum and fonts-dejavu): "NanumGothic" (the default),
    // "NanumSquareRound", "NanumBarunGothic", "NanumMyeongjo", "DejaVuSans". None for others.
    static std::shared_ptr<Font> Get(const std::string& family);
    static std::shared_ptr<Font> Default();
    // A family from two font files (the bold one may be empty: the regular serves).
    static std::shared_ptr<Font> FromFiles(std::string name, std::string regularFile, std::string boldFile);

    const std::string& name() const noexcept { return m_name; }
    // True when the regular face opens at all (fonts installed).
    bool available() const;

    // Faces at a pixel size (size of the em square) and outline width in pixels; none when the
    // file cannot be opened. For the text layout code.
    TTF_Font* Face(bool bold, int pixelSize, int outline = 0) const;
    TTF_Font* FallbackFace(bool bold, int pixelSize, int outline = 0) const;

private:
    Font(std::string name, std::string regular, std::string bold);
    std::string m_name, m_regular, m_bold;
};

// Opens (and caches) a face of a font file; none when it cannot be opened. The cache lives for
// the whole run.
TTF_Font* OpenFace(const std::string& file, int pixelSize, int outline);

} // namespace engine::ui
