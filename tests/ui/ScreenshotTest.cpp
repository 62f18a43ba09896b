// A headless picture of a demo canvas with the framework's OK popup open.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "UiFrameworkFixture.h"
#include "engine/GameObject.h"
#include "engine/ui/Build.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Screenshot.h"
#include "engine/ui/Text.h"
#include "ui/framework/UIPopupOk.h"

using namespace Tamri;
using engine::GameObject;
namespace fs = std::filesystem;

namespace {

class FwScreenshot : public fwtest::FwUiTest {
protected:
    void TearDown() override {
        UIPopupOk::onReqOpen.DeleteAll();
        UIPopupOk::onReqClose.DeleteAll();
        engine::Engine::SetRenderer(nullptr);
        FwUiTest::TearDown();
    }
};

TEST_F(FwScreenshot, DemoCanvasWithPopupIsSavedAsPng) {
    constexpr int W = 640, H = 360;
    engine::ui::OffscreenTarget target(W, H);
    ASSERT_TRUE(target.valid());
    engine::Engine::SetScreenSize(W, H);
    engine::Engine::SetRenderer(target.renderer());

    GameObject* canvas = engine::ui::MakeCanvas("Demo", {1280.f, 720.f});
    engine::ui::MakeStretched("Background", canvas)->AddComponent<engine::ui::Image>()->color =
        engine::ui::Color::Bytes(20, 90, 50);
    engine::ui::MakeText(canvas, "Caption", "Pelmora", 48, {0, 250}, {600, 80});

    GameObject* popupCanvas = engine::ui::MakeCanvas("Popups", {1280.f, 720.f}, 0.f, 10);
    GameObject* root = engine::ui::MakeStretched("PopupOk", popupCanvas);
    root->AddComponent<engine::ui::Image>()->color = engine::ui::Color(0, 0, 0, 0.6f);
    GameObject* frame = engine::ui::MakeNode("Frame", root, {0, 0}, {640, 360});
    frame->AddComponent<engine::ui::Image>()->color = engine::ui::Color::Bytes(240, 230, 210);
    auto* popup = root->AddComponent<UIPopupOk>();
    popup->m_txtTitle = engine::ui::MakeText(frame, "Title", "", 40, {0, 120}, {600, 60},
                                             engine::ui::TextAnchor::MiddleCenter, engine::ui::Color::Black());
    popup->m_txtMessage = engine::ui::MakeText(frame, "Message", "", 28, {0, 20}, {600, 120},
                                               engine::ui::TextAnchor::MiddleCenter, engine::ui::Color::Black());
    engine::ui::MakeButton(frame, "OK", "OK", {0, -120}, {200, 70});
    Frames(1);
    ASSERT_EQ(UIPopupOk::RequestOpen("Backup", "Your data has been backed up"), popup);
    target.Clear(engine::ui::Color::Black());
    Frames(2);

    const engine::ui::PixelBuffer pixels = engine::ui::ReadPixels(target.renderer());
    ASSERT_EQ(pixels.width, W);
    ASSERT_EQ(pixels.height, H);
    std::set<uint32_t> colours(pixels.pixels.begin(), pixels.pixels.end());
    EXPECT_GT(colours.size(), 8u) << "the picture is blank";
    // The popup's frame covers the centre.
    const uint32_t centre = pixels.at(W / 2, H / 2 - 40);
    EXPECT_GT((centre >> 16) & 255, 200u);

    const fs::path dir = fs::temp_directory_path() / ("pelmora_fwui_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "popup.png";
    std::string error;
    ASSERT_TRUE(engine::ui::SavePNG(pixels, file.string(), &error)) << error;
    EXPECT_GT(fs::file_size(file), 1000u);
    fs::remove_all(dir);
}

// What runs on a temporary file just made (a new file opened in a folder's descriptor), before
// the caller gets it back: the test's way into the moment between making it and writing it. It
// gets the folder's path and the file's name.
std::function<void(const std::string&, const char*)> g_onTemporaryFile;

// Two places a link to another file is planted: at the picture's own name before it is saved, and
// at the temporary name the writer made (between its making and its writing). Nothing is ever
// written through either link, and no temporary file is left.
TEST(FwScreenshotFile, APictureIsNeverWrittenThroughAPlantedLink) {
    enum class Plant { AtThePicture, AtTheTemporaryFile };
    for (Plant plant : {Plant::AtThePicture, Plant::AtTheTemporaryFile}) {
        SCOPED_TRACE(static_cast<int>(plant));
        const fs::path dir = fs::temp_directory_path() / ("pelmora_fwshot_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path victim = dir / "victim.txt";
        { std::ofstream(victim) << "keep me"; }
        const fs::path file = dir / "shot.png";
        std::string planted;
        if (plant == Plant::AtThePicture) fs::create_symlink(victim, file);
        else
            g_onTemporaryFile = [&](const std::string& folder, const char* name) {
                if (fs::path(folder) != dir) return;
                planted = folder + "/" + name;
                fs::remove(planted);
                fs::create_symlink(victim, planted);
            };
        engine::ui::PixelBuffer pixels(4, 4);
        std::string error;
        const bool saved = engine::ui::SavePNG(pixels, file.string(), &error);
        g_onTemporaryFile = nullptr;
        std::ifstream in(victim);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
        if (plant == Plant::AtThePicture) {
            EXPECT_TRUE(saved) << error;
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        } else {
            EXPECT_FALSE(planted.empty()) << "the writer made its temporary file in the folder's descriptor";
            // The name no longer holds what was written: nothing is put in the picture's place.
            EXPECT_FALSE(saved);
            EXPECT_NE(error.find(file.string()), std::string::npos) << error;
            EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
        }
        int files = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
        EXPECT_EQ(files, plant == Plant::AtThePicture ? 2 : 1) << "no temporary file is left";
        fs::remove_all(dir);
    }
}

} // namespace

// The system's openat, and then the test's hook on a temporary file it made.
extern "C" int openat(int dirFd, const char* name, int flags, ...) {
    using Real = int (*)(int, const char*, int, ...);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "openat"));
    mode_t mode = 0;
    if (flags & O_CREAT) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    const int fd = real(dirFd, name, flags, mode);
    if (fd >= 0 && (flags & O_EXCL) && g_onTemporaryFile && std::string(name).find(".tmp-") != std::string::npos) {
        char folder[64], path[4096];
        std::snprintf(folder, sizeof folder, "/proc/self/fd/%d", dirFd);
        const ssize_t n = ::readlink(folder, path, sizeof path - 1);
        if (n > 0) g_onTemporaryFile(std::string(path, static_cast<size_t>(n)), name);
    }
    return fd;
}
