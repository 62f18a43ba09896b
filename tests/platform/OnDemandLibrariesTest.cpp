// The mixer, picture and font libraries opened at their first call: the calls reach the real
// libraries, and when a library cannot be opened every call fails as a missing device or file
// would, with one line on stderr per library and the reason as SDL's error.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A mono 16-bit WAV of `samples` samples of silence.
std::vector<uint8_t> SilentWav(uint32_t samples) {
    // The buffer starts zeroed and zero is silence in 16-bit samples, so only the 44 header bytes
    // need writing. Each sample takes two bytes.
    const uint32_t rate = 22050;
    const uint32_t data = samples * 2;
    std::vector<uint8_t> w(44 + data, 0);
    size_t at = 0;
    // Copies exactly four bytes, so a tag must have four characters; that is why "fmt " carries a
    // trailing space.
    auto text = [&](const char* s) {
        for (int i = 0; i < 4; ++i) w[at++] = static_cast<uint8_t>(s[i]);
    };
    // Writes the lowest byte first, as WAV requires on any host: 22050 is 0x5622 and goes out as
    // 0x22, 0x56.
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) w[at++] = static_cast<uint8_t>(v >> (8 * i));
    };
    text("RIFF");
    // The RIFF size leaves out its own tag and size field, the first 8 bytes, so 44 - 8 = 36 is
    // added to the data.
    put(36 + data, 4);
    text("WAVE");
    text("fmt ");
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    text("data");
    put(data, 4);
    return w;
}

TEST(OnDemandLibrariesTest, MixerPlaysOnTheDummyDevice) {
    // Must come before SDL_InitSubSystem, which reads it to choose the driver; the dummy driver
    // needs no sound card.
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024), 0) << Mix_GetError();
    EXPECT_EQ(Mix_AllocateChannels(4), 4);
    // One second of sound at 22050 samples per second, long enough to be still playing at the
    // checks below. SDL_RWFromConstMem does not copy, so the vector must outlive the load.
    const std::vector<uint8_t> wav = SilentWav(22050);
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
    ASSERT_NE(chunk, nullptr) << Mix_GetError();
    const int ch = Mix_PlayChannel(-1, chunk, 0);
    ASSERT_GE(ch, 0) << Mix_GetError();
    EXPECT_TRUE(Mix_Playing(ch));
    EXPECT_EQ(Mix_GetChunk(ch), chunk);
    Mix_Volume(ch, MIX_MAX_VOLUME / 2);
    // A volume of -1 only queries, so this reads back what the line above set.
    EXPECT_EQ(Mix_Volume(ch, -1), MIX_MAX_VOLUME / 2);
    Mix_Pause(ch);
    EXPECT_TRUE(Mix_Paused(ch));
    Mix_Resume(ch);
    EXPECT_FALSE(Mix_Paused(ch));
    Mix_HaltChannel(-1);
    EXPECT_FALSE(Mix_Playing(ch));
    Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Run by MissingLibrariesFailCleanly in a child whose library path holds unreadable stand-ins of
// the three libraries; skipped in an ordinary run.
TEST(OnDemandLibrariesChild, CallsFailCleanly) {
    if (!std::getenv("PELMORA_ONDEMAND_CHILD")) GTEST_SKIP() << "runs as a child of MissingLibrariesFailCleanly";
    // The second round shows that calls keep failing in the same way after the first failed
    // attempt; the parent then checks that the message was not repeated.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024), -1);
        EXPECT_NE(std::string(SDL_GetError()).find("libSDL2_mixer"), std::string::npos) << SDL_GetError();
        const std::vector<uint8_t> wav = SilentWav(16);
        EXPECT_EQ(Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1), nullptr);
        EXPECT_EQ(Mix_PlayChannel(-1, nullptr, 0), -1);
        EXPECT_EQ(Mix_Playing(-1), 0);
        Mix_HaltChannel(-1);
        Mix_CloseAudio();

        EXPECT_EQ(IMG_Init(IMG_INIT_PNG), 0);
        EXPECT_EQ(IMG_Load_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1), nullptr);
        EXPECT_NE(std::string(IMG_GetError()).find("libSDL2_image"), std::string::npos) << IMG_GetError();
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(IMG_SavePNG(s, "never-written.png"), -1);
        SDL_FreeSurface(s);

        EXPECT_EQ(TTF_WasInit(), 0);
        EXPECT_EQ(TTF_Init(), -1);
        EXPECT_NE(std::string(TTF_GetError()).find("libSDL2_ttf"), std::string::npos) << TTF_GetError();
        EXPECT_EQ(TTF_OpenFont("any.ttf", 12), nullptr);
    }
    // The relative name resolves in the temporary directory, which the parent makes the working
    // directory.
    EXPECT_FALSE(std::filesystem::exists("never-written.png"));
}

TEST(OnDemandLibrariesTest, MissingLibrariesFailCleanly) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pelmora-ondemand-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const char* name : {"libSDL2_mixer-2.0.so.0", "libSDL2_image-2.0.so.0", "libSDL2_ttf-2.0.so.0"})
        std::ofstream(dir / name) << "not a library";
    // Resolved to an absolute path because the command changes directory before it starts the
    // binary.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The loader reads LD_LIBRARY_PATH when a process starts, so changing it needs a new process.
    // Merging stderr into stdout lets the pipe carry the library messages too.
    const std::string command = "cd '" + dir.string() + "' && PELMORA_ONDEMAND_CHILD=1 LD_LIBRARY_PATH='" +
                                dir.string() + "' '" + self +
                                "' --gtest_filter=OnDemandLibrariesChild.CallsFailCleanly 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string output;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) output.append(buffer, n);
    const int status = pclose(p);
    // Removed before the checks on the result, so a failing child leaves no directory behind.
    std::filesystem::remove_all(dir);

    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    // An exit status of 0 is not enough: a skipped test or a filter that matches nothing also
    // exits with 0.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    // One line per library however often it is called, naming it and what is lost without it.
    for (const char* line : {"pelmora: cannot use the sound library (", "pelmora: cannot use the picture library (",
                             "pelmora: cannot use the font library ("}) {
        const size_t at = output.find(line);
        EXPECT_NE(at, std::string::npos) << line << "\n" << output;
        // Searches again from just past the first match, so a second copy of the line fails. If
        // the first search found nothing, at + 1 wraps to 0 and this check still passes, leaving
        // one failure to read.
        EXPECT_EQ(output.find(line, at + 1), std::string::npos) << line << "\n" << output;
    }
    EXPECT_NE(output.find("the game plays without sound"), std::string::npos) << output;
}

} // namespace
