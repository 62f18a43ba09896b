#include "engine/ui/Font.h"
#include <SDL_ttf.h>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

namespace engine::ui {

namespace {
const char* kNanum = "/usr/share/fonts/truetype/nanum/";
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/";

std::string Path(const char* dir, const char* file) { return std::string(dir) + file; }

bool EnsureTtf() {
    if (TTF_WasInit()) return true;
    return TTF_Init() == 0;
}
} // namespace

TTF_Font* OpenFace(const std::string& file, int pixelSize, int outline) {
    if (file.empty() || pixelSize <= 0) return nullptr;
    if (!EnsureTtf()) return nullptr;
    if (pixelSize > 1024) pixelSize = 1024;
    if (outline < 0) outline = 0;
    using Key = std::tuple<std::string, int, int>;
    static auto* cache = new std::map<Key, TTF_Font*>();   // faces live for the whole run
    static auto* failed = new std::set<std::string>();
    Key key{file, pixelSize, outline};
    auto it = cache->find(key);
    if (it != cache->end()) return it->second;
    if (failed->count(file)) return nullptr;
    TTF_Font* f = TTF_OpenFont(file.c_str(), pixelSize);
    if (!f) {
        failed->insert(file);
        std::fprintf(stderr, "ui: cannot open font %s: %s\n", file.c_str(), TTF_GetError());
        return nullptr;
    }
    if (outline > 0) TTF_SetFontOutline(f, outline);
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    cache->emplace(key, f);
    return f;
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
    if (f) fonts.emplace(family, f);
    return f;
}

std::shared_ptr<Font> Font::Default() {
    static const std::shared_ptr<Font> f = Get("NanumGothic");
    return f;
}

bool Font::available() const {
    return OpenFace(m_regular, 16, 0) != nullptr;
}

TTF_Font* Font::Face(bool bold, int pixelSize, int outline) const {
    if (bold && !m_bold.empty())
        if (TTF_Font* f = OpenFace(m_bold, pixelSize, outline)) return f;
    return OpenFace(m_regular, pixelSize, outline);
}

TTF_Font* Font::FallbackFace(bool bold, int pixelSize, int outline) const {
    return OpenFace(Path(kDejaVu, bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf"), pixelSize, outline);
}

} // namespace engine::ui
