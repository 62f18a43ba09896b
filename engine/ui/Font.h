#pragma once
// Font families for on-screen texts. A family is a regular and a bold file; every family draws
// the glyphs it lacks from DejaVu Sans (regular or bold), glyph by glyph. Each font file is opened
// once, when a text first needs it, and serves every pixel size and outline width: whoever
// measures or draws with a face sets its size and outline first (FaceAt).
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

    // The face of a file set to a pixel size (size of the em square) and outline width in pixels;
    // none when the file cannot be opened. The face is shared: it keeps that size only until the
    // next FaceAt or Face with another one. For the text layout code.
    TTF_Font* Face(bool bold, int pixelSize, int outline = 0) const;
    TTF_Font* FallbackFace(bool bold, int pixelSize, int outline = 0) const;

private:
    Font(std::string name, std::string regular, std::string bold);
    std::string m_name, m_regular, m_bold;
};

// The one face of a font file (opened on first use and kept for the whole run), set to a pixel
// size and outline width; none when the file cannot be opened.
TTF_Font* OpenFace(const std::string& file, int pixelSize, int outline);
// Sets a face from OpenFace to a pixel size and outline width, when it is not at them already
// (a change empties the face's glyph cache). Returns the face; none when it is none or the size
// cannot be set.
TTF_Font* FaceAt(TTF_Font* face, int pixelSize, int outline);

} // namespace engine::ui
