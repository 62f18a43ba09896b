// The sound mixer, picture and font libraries, each opened at the first call that needs it rather
// than linked.
//
// The three bring their decoders and the libraries those use (synthesiser and tracker modules,
// picture formats, text shaping); loading them, binding their symbols and running their
// constructors was well over a third of every start of the program, while a headless run, a test
// or a tool mostly never plays a sound, reads a picture or draws a text. This file is not part of
// the platform library: it stands in for the three libraries on the link line (see
// cmake/Pelmora.cmake) and defines the calls the program makes, each forwarding to the library,
// which the first of them opens (once for the process; it is never closed). A call missing here
// fails to link: add it to its library's list below.
//
// A library that cannot be opened, or lacks one of the calls, is reported once on stderr, and
// every call of it fails as its library documents a failure (with the reason as SDL's error): the
// game plays on without sound, pictures or texts instead of refusing to start.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <dlfcn.h>

#include <cstdio>
#include <type_traits>

namespace {

// The calls of each library: X(result, name, (parameters), (arguments), result on failure).
#define PELMORA_MIXER_CALLS(X)                                                                                    \
    X(int, Mix_OpenAudio, (int frequency, Uint16 format, int channels, int chunksize),                            \
      (frequency, format, channels, chunksize), -1)                                                               \
    X(void, Mix_CloseAudio, (void), (), void())                                                                   \
    X(int, Mix_AllocateChannels, (int numchans), (numchans), 0)                                                   \
    X(Mix_Chunk*, Mix_LoadWAV_RW, (SDL_RWops * src, int freesrc), (src, freesrc), (Close(src, freesrc), nullptr)) \
    X(void, Mix_FreeChunk, (Mix_Chunk * chunk), (chunk), void())                                                  \
    X(int, Mix_PlayChannel, (int channel, Mix_Chunk* chunk, int loops), (channel, chunk, loops), -1)              \
    X(int, Mix_HaltChannel, (int channel), (channel), 0)                                                          \
    X(int, Mix_Volume, (int channel, int volume), (channel, volume), 0)                                           \
    X(void, Mix_Pause, (int channel), (channel), void())                                                          \
    X(void, Mix_Resume, (int channel), (channel), void())                                                         \
    X(int, Mix_Paused, (int channel), (channel), 0)                                                               \
    X(int, Mix_Playing, (int channel), (channel), 0)                                                              \
    X(Mix_Chunk*, Mix_GetChunk, (int channel), (channel), nullptr)

#define PELMORA_IMAGE_CALLS(X)                                                                                   \
    X(int, IMG_Init, (int flags), (flags), 0)                                                                    \
    X(SDL_Surface*, IMG_Load, (const char* file), (file), nullptr)                                               \
    X(SDL_Surface*, IMG_Load_RW, (SDL_RWops * src, int freesrc), (src, freesrc), (Close(src, freesrc), nullptr)) \
    X(SDL_Surface*, IMG_LoadPNG_RW, (SDL_RWops * src), (src), nullptr)                                           \
    X(SDL_Surface*, IMG_LoadJPG_RW, (SDL_RWops * src), (src), nullptr)                                           \
    X(int, IMG_SaveJPG_RW, (SDL_Surface * surface, SDL_RWops * dst, int freedst, int quality),                   \
      (surface, dst, freedst, quality), (Close(dst, freedst), -1))                                               \
    X(int, IMG_SavePNG, (SDL_Surface * surface, const char* file), (surface, file), -1)

#define PELMORA_FONT_CALLS(X)                                                                                    \
    X(int, TTF_Init, (void), (), -1)                                                                             \
    X(int, TTF_WasInit, (void), (), 0)                                                                           \
    X(TTF_Font*, TTF_OpenFont, (const char* file, int ptsize), (file, ptsize), nullptr)                          \
    X(int, TTF_SetFontSize, (TTF_Font * font, int ptsize), (font, ptsize), -1)                                   \
    X(void, TTF_SetFontOutline, (TTF_Font * font, int outline), (font, outline), void())                         \
    X(void, TTF_SetFontHinting, (TTF_Font * font, int hinting), (font, hinting), void())                         \
    X(int, TTF_FontHeight, (const TTF_Font* font), (font), 0)                                                    \
    X(int, TTF_FontAscent, (const TTF_Font* font), (font), 0)                                                    \
    X(int, TTF_FontLineSkip, (const TTF_Font* font), (font), 0)                                                  \
    X(int, TTF_GlyphIsProvided32, (TTF_Font * font, Uint32 ch), (font, ch), 0)                                   \
    X(int, TTF_SizeUTF8, (TTF_Font * font, const char* text, int* w, int* h), (font, text, w, h), -1)            \
    X(SDL_Surface*, TTF_RenderUTF8_Blended, (TTF_Font * font, const char* text, SDL_Color fg), (font, text, fg), \
      nullptr)

// A library's file, what it is and what its absence means (for the report), and why it could not
// be used.
struct Library {
    const char* file;
    const char* what;
    const char* without;
    char error[256];
};

// Opens the library and finds each call into the table; false (with the error) when it cannot.
template<class Table> bool Open(Library& lib, Table& table, void (*find)(void*, Table&, const char*&)) {
    void* handle = dlopen(lib.file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        std::snprintf(lib.error, sizeof lib.error, "%s", why ? why : lib.file);
    } else {
        const char* missing = nullptr;
        find(handle, table, missing);
        if (!missing) return true;
        std::snprintf(lib.error, sizeof lib.error, "%s has no %s", lib.file, missing);
    }
    std::fprintf(stderr, "pelmora: cannot use the %s (%s); %s\n", lib.what, lib.error, lib.without);
    return false;
}

template<class Fn> void Find(void* handle, Fn& fn, const char* name, const char*& missing) {
    fn = reinterpret_cast<Fn>(dlsym(handle, name));
    if (!fn && !missing) missing = name;
}

// A call of a library that could not be opened: SDL's error says why.
void Missing(const Library& lib) { SDL_SetError("%s", lib.error); }

// What a failed load does with its source: closes it when it was handed over.
void Close(SDL_RWops* src, int freesrc) {
    if (src && freesrc) SDL_RWclose(src);
}

#define PELMORA_MEMBER(R, name, params, args, failed) decltype(&::name) name = nullptr;
#define PELMORA_FIND(R, name, params, args, failed) Find(handle, t.name, #name, missing);
// One library: its table of calls, and the function that opens it at the first call.
#define PELMORA_LIBRARY(Api, Get, file, what, without, CALLS)                                                  \
    struct Api {                                                                                               \
        CALLS(PELMORA_MEMBER)                                                                                  \
    };                                                                                                         \
    Library s_##Api{file, what, without, {}};                                                                  \
    const Api* Get() {                                                                                         \
        static Api table;                                                                                      \
        static const bool open =                                                                               \
            Open<Api>(s_##Api, table, [](void* handle, Api& t, const char*& missing) { CALLS(PELMORA_FIND) }); \
        return open ? &table : nullptr;                                                                        \
    }

PELMORA_LIBRARY(MixerApi, Mixer, "libSDL2_mixer-2.0.so.0", "sound library", "the game plays without sound",
                PELMORA_MIXER_CALLS)
PELMORA_LIBRARY(ImageApi, Image, "libSDL2_image-2.0.so.0", "picture library", "pictures are neither read nor saved",
                PELMORA_IMAGE_CALLS)
PELMORA_LIBRARY(FontApi, Font, "libSDL2_ttf-2.0.so.0", "font library", "texts are not drawn", PELMORA_FONT_CALLS)

} // namespace

#define PELMORA_FORWARD(Get, R, name, params, args, failed) \
    R name params {                                         \
        if (const auto* api = Get()) return api->name args; \
        Missing(s_##Get##Api);                              \
        return failed;                                      \
    }
#define PELMORA_FORWARD_MIXER(...) PELMORA_FORWARD(Mixer, __VA_ARGS__)
#define PELMORA_FORWARD_IMAGE(...) PELMORA_FORWARD(Image, __VA_ARGS__)
#define PELMORA_FORWARD_FONT(...) PELMORA_FORWARD(Font, __VA_ARGS__)

extern "C" {
PELMORA_MIXER_CALLS(PELMORA_FORWARD_MIXER)
PELMORA_IMAGE_CALLS(PELMORA_FORWARD_IMAGE)
PELMORA_FONT_CALLS(PELMORA_FORWARD_FONT)
}
