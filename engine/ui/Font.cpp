/*
 * Maps font family names to pairs of font files and hands out SDL_ttf faces for them. A Font holds
 * only its name and two paths; Face and FallbackFace go through OpenFace, which opens a file on
 * first use and leaves the size and outline to FaceAt. FaceAt compares what is wanted with what
 * States() records for the face and changes only what differs. Because a face is shared, a caller
 * that kept one has to pass it through FaceAt again before using it after other font calls.
 */
#include "engine/ui/Font.h"
#include <SDL_ttf.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

namespace engine::ui {

namespace {
const char* kNanum = "/usr/share/fonts/truetype/nanum/";
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/";

std::string Path(const char* dir, const char* file) { return std::string(dir) + file; }

// Runs before a file is opened, so the library starts with the first text and not at program
// start. A library that is already running is left as it is.
bool EnsureTtf() {
    if (TTF_WasInit()) return true;
    return TTF_Init() == 0;
}
} // namespace

namespace {
// The size and outline a shared face is set to.
struct FaceState {
    int pixelSize = 0;
    int outline = 0;
};
std::map<TTF_Font*, FaceState>& States() {
    static auto* states = new std::map<TTF_Font*, FaceState>(); // faces live for the whole run
    return *states;
}
int ClampSize(int pixelSize) { return std::min(pixelSize, 1024); }
} // namespace

// Sizes above 1024 and outlines below 0 are brought into range before the comparison, so 2000 px
// and 1024 px count as the same setting. A face without an entry in States() is refused, since its
// current size is not known.
TTF_Font* FaceAt(TTF_Font* face, int pixelSize, int outline) {
    if (!face || pixelSize <= 0) return nullptr;
    pixelSize = ClampSize(pixelSize);
    outline = std::max(outline, 0);
    auto it = States().find(face);
    if (it == States().end()) return nullptr;
    FaceState& st = it->second;
    if (st.pixelSize != pixelSize) {
        if (TTF_SetFontSize(face, pixelSize) != 0) {
            std::fprintf(stderr, "ui: cannot set a font to %d px: %s\n", pixelSize, TTF_GetError());
            st.pixelSize = 0; // unknown now: set again on next use
            return nullptr;
        }
        st.pixelSize = pixelSize;
    }
    if (st.outline != outline) {
        TTF_SetFontOutline(face, outline);
        st.outline = outline;
    }
    return face;
}

TTF_Font* OpenFace(const std::string& file, int pixelSize, int outline) {
    if (file.empty() || pixelSize <= 0) return nullptr;
    if (!EnsureTtf()) return nullptr;
    pixelSize = ClampSize(pixelSize);
    static auto* cache = new std::map<std::string, TTF_Font*>(); // faces live for the whole run
    // A file that failed once is not tried again in this run, so its message is printed once and
    // not for each text drawn.
    static auto* failed = new std::set<std::string>();
    auto it = cache->find(file);
    if (it != cache->end()) return FaceAt(it->second, pixelSize, outline);
    if (failed->count(file)) return nullptr;
    TTF_Font* f = TTF_OpenFont(file.c_str(), pixelSize);
    if (!f) {
        failed->insert(file);
        std::fprintf(stderr, "ui: cannot open font %s: %s\n", file.c_str(), TTF_GetError());
        return nullptr;
    }
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    cache->emplace(file, f);
    // Records the state the face has just after opening, so FaceAt has only the outline left to
    // set. For size 2000 and outline 2 the entry starts as {1024, 0}, the size matches and the
    // outline goes from 0 to 2.
    States().emplace(f, FaceState{pixelSize, 0});
    return FaceAt(f, pixelSize, outline);
}

Font::Font(std::string name, std::string regular, std::string bold)
    : m_name(std::move(name)), m_regular(std::move(regular)), m_bold(std::move(bold)) {}

std::shared_ptr<Font> Font::FromFiles(std::string name, std::string regularFile, std::string boldFile) {
    return std::shared_ptr<Font>(new Font(std::move(name), std::move(regularFile), std::move(boldFile)));
}

std::shared_ptr<Font> Font::Get(const std::string& family) {
    static std::mutex m;
    static std::map<std::string, std::shared_ptr<Font>> fonts;
    std::lock_guard<std::mutex> lock(m);
    auto it = fonts.find(family);
    if (it != fonts.end()) return it->second;
    std::shared_ptr<Font> f;
    if (family == "NanumGothic")
        f = FromFiles(family, Path(kNanum, "NanumGothic.ttf"), Path(kNanum, "NanumGothicBold.ttf"));
    else if (family == "NanumSquareRound")
        f = FromFiles(family, Path(kNanum, "NanumSquareRoundR.ttf"), Path(kNanum, "NanumSquareRoundB.ttf"));
    else if (family == "NanumBarunGothic")
        f = FromFiles(family, Path(kNanum, "NanumBarunGothic.ttf"), Path(kNanum, "NanumBarunGothicBold.ttf"));
    else if (family == "NanumMyeongjo")
        f = FromFiles(family, Path(kNanum, "NanumMyeongjo.ttf"), Path(kNanum, "NanumMyeongjoBold.ttf"));
    else if (family == "DejaVuSans")
        f = FromFiles(family, Path(kDejaVu, "DejaVuSans.ttf"), Path(kDejaVu, "DejaVuSans-Bold.ttf"));
    // An unknown family is not stored and gives null; a known one is built once, and later calls
    // share that object. The font files are not touched here, so a family can be returned whose
    // files are not installed.
    if (f) fonts.emplace(family, f);
    return f;
}

std::shared_ptr<Font> Font::Default() {
    static const std::shared_ptr<Font> f = Get("NanumGothic");
    return f;
}

// The test leaves the shared face at 16 px without outline, so a face obtained earlier needs
// FaceAt again.
bool Font::available() const { return OpenFace(m_regular, 16, 0) != nullptr; }

// A bold face that cannot be opened or sized gives way to the regular one, so null means that the
// regular face failed too.
TTF_Font* Font::Face(bool bold, int pixelSize, int outline) const {
    if (bold && !m_bold.empty())
        if (TTF_Font* f = OpenFace(m_bold, pixelSize, outline)) return f;
    return OpenFace(m_regular, pixelSize, outline);
}

TTF_Font* Font::FallbackFace(bool bold, int pixelSize, int outline) const {
    return OpenFace(Path(kDejaVu, bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf"), pixelSize, outline);
}

} // namespace engine::ui
