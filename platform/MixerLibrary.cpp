// The sound mixer library, opened when the first sound device is opened rather than linked.
//
// The mixer brings its music decoders and their own dependencies (synthesiser, sound servers,
// tracker modules) whose loading, symbol binding and constructors were a third of every start of
// the program, while headless runs, tests and tools never open a sound device. This file is not
// part of the platform library: it stands in for the mixer library on the link line (see
// cmake/Pelmora.cmake) and defines the mixer calls the program makes, each forwarding to the
// library, which Mix_OpenAudio opens. A program that calls a mixer function missing here fails to
// link; add it beside the others.
//
// When the library cannot be opened, Mix_OpenAudio says so on stderr once and fails like a missing
// sound device: the game plays on without sound. The other calls are only made after a successful
// Mix_OpenAudio; without the library they do nothing and report nothing played.
#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <cstdio>
#include <type_traits>

namespace {

constexpr const char* kMixerLibrary = "libSDL2_mixer-2.0.so.0";

struct MixerApi {
    decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&::Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&::Mix_PlayChannel) PlayChannel = nullptr;
    decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&::Mix_Volume) Volume = nullptr;
    decltype(&::Mix_Pause) Pause = nullptr;
    decltype(&::Mix_Resume) Resume = nullptr;
    decltype(&::Mix_Paused) Paused = nullptr;
    decltype(&::Mix_Playing) Playing = nullptr;
    decltype(&::Mix_GetChunk) GetChunk = nullptr;
};

struct Loaded {
    const MixerApi* api = nullptr;   // none when the library could not be opened or lacks a call
    char error[256] = {};
};

// Opens the library once for the process (it is never closed).
const Loaded& Load() {
    static const Loaded loaded = [] {
        Loaded l;
        void* lib = dlopen(kMixerLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = dlerror();
            std::snprintf(l.error, sizeof l.error, "%s", why ? why : kMixerLibrary);
            return l;
        }
        static MixerApi m;
        const char* missing = nullptr;
        const auto find = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            if (!fn && !missing) missing = name;
        };
        find(m.OpenAudio, "Mix_OpenAudio");
        find(m.CloseAudio, "Mix_CloseAudio");
        find(m.AllocateChannels, "Mix_AllocateChannels");
        find(m.LoadWAV_RW, "Mix_LoadWAV_RW");
        find(m.FreeChunk, "Mix_FreeChunk");
        find(m.PlayChannel, "Mix_PlayChannel");
        find(m.HaltChannel, "Mix_HaltChannel");
        find(m.Volume, "Mix_Volume");
        find(m.Pause, "Mix_Pause");
        find(m.Resume, "Mix_Resume");
        find(m.Paused, "Mix_Paused");
        find(m.Playing, "Mix_Playing");
        find(m.GetChunk, "Mix_GetChunk");
        if (missing) {
            std::snprintf(l.error, sizeof l.error, "%s has no %s", kMixerLibrary, missing);
            return l;
        }
        l.api = &m;
        return l;
    }();
    return loaded;
}

// The library's calls once Mix_OpenAudio has opened it; none before, or when it could not be.
const MixerApi* s_api = nullptr;

} // namespace

extern "C" {

int Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize) {
    static bool reported = false;
    const Loaded& l = Load();
    if (!l.api) {
        if (!reported) std::fprintf(stderr, "pelmora: no sound: cannot open the sound mixer (%s)\n", l.error);
        reported = true;
        return SDL_SetError("cannot open the sound mixer (%s)", l.error);
    }
    s_api = l.api;
    return s_api->OpenAudio(frequency, format, channels, chunksize);
}

void Mix_CloseAudio(void) {
    if (s_api) s_api->CloseAudio();
}

int Mix_AllocateChannels(int numchans) { return s_api ? s_api->AllocateChannels(numchans) : 0; }

Mix_Chunk* Mix_LoadWAV_RW(SDL_RWops* src, int freesrc) {
    if (s_api) return s_api->LoadWAV_RW(src, freesrc);
    if (src && freesrc) SDL_RWclose(src);
    SDL_SetError("the sound mixer is not open");
    return nullptr;
}

void Mix_FreeChunk(Mix_Chunk* chunk) {
    if (s_api) s_api->FreeChunk(chunk);
}

int Mix_PlayChannel(int channel, Mix_Chunk* chunk, int loops) {
    return s_api ? s_api->PlayChannel(channel, chunk, loops) : -1;
}

int Mix_HaltChannel(int channel) { return s_api ? s_api->HaltChannel(channel) : 0; }

int Mix_Volume(int channel, int volume) { return s_api ? s_api->Volume(channel, volume) : 0; }

void Mix_Pause(int channel) {
    if (s_api) s_api->Pause(channel);
}

void Mix_Resume(int channel) {
    if (s_api) s_api->Resume(channel);
}

int Mix_Paused(int channel) { return s_api ? s_api->Paused(channel) : 0; }

int Mix_Playing(int channel) { return s_api ? s_api->Playing(channel) : 0; }

Mix_Chunk* Mix_GetChunk(int channel) { return s_api ? s_api->GetChunk(channel) : nullptr; }

} // extern "C"
