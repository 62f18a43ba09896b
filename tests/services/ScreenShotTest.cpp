// The screenshot preview: capture at the end of a frame on an offscreen renderer, the preview,
// saving to the picture gallery, the shared PNG file and the clean-up of earlier files.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/DiskFull.h"

#include "engine/DateTime.h"
#include "engine/Engine.h"
#include "engine/ErrorLog.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/ui/Build.h"
#include "engine/ui/Screenshot.h"
#include "framework/MonoSingleton.h"
#include "framework/StaticReset.h"
#include "platform/Files.h"
#include "platform/MediaStore.h"
#include "platform/Settings.h"
#include "services/UIScreenShot.h"

namespace {

using engine::DateTime;
using Tamri::UIScreenShot;
namespace fs = std::filesystem;

// Counts the PNG files directly in the folder, not in its subfolders. With the error code a folder
// that does not exist gives an empty walk and a count of 0 instead of an exception.
int PngCount(const std::string& dir) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) n += e.path().extension() == ".png";
    return n;
}

// Gives each test a data folder of its own, a fixed clock and a small offscreen renderer, so that
// file names and picture sizes are known in advance.
class ScreenShotTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X letters, so this has to be a writable array
        // and not a pointer to a literal.
        char t[] = "/tmp/pelmora-shot-XXXXXX";
        m_dir = ::mkdtemp(t);
        Tamri::ResetAll();
        engine::Time::SetFixedClock(true);
        platform::Files::SetDataDir(m_dir);
        // The save name carries local time; with the offset at zero and the clock fixed it is
        // 2024-01-31_09-05-00 on any machine.
        DateTime::SetLocalOffsetOverride(engine::TimeSpan(0));
        DateTime::SetClockOverride([] { return DateTime(2024, 1, 31, 9, 5, 0, 0, engine::DateTimeKind::Utc); });
        // The picture has to come out 64 wide, as the capture test checks.
        m_target = std::make_unique<engine::ui::OffscreenTarget>(64, 32);
        m_target->Clear(engine::ui::Color(1.f, 0.f, 0.f, 1.f));
        engine::Engine::SetRenderer(m_target->renderer());
    }
    void TearDown() override {
        Tamri::ResetAll();
        // The engine holds the target's renderer, so it is taken away before the target is
        // destroyed.
        engine::Engine::SetRenderer(nullptr);
        m_target.reset();
        DateTime::SetClockOverride(nullptr);
        DateTime::SetLocalOffsetOverride(std::nullopt);
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // Builds the least scene the component needs: a preview node, an image in it and the list of
    // objects to hide. It then runs one frame so the component has started before a test uses it.
    UIScreenShot* Make() {
        engine::GameObject* canvas = engine::ui::MakeCanvas("Canvas");
        engine::GameObject* preview = engine::ui::MakeNode("Preview", canvas);
        auto* shot = engine::GameObject::Create("Shot")->AddComponent<UIScreenShot>();
        shot->m_uiHandle.m_objScreenShot = preview;
        shot->m_uiHandle.m_imgScreenShot = engine::ui::MakeNode("Picture", preview)->AddComponent<engine::ui::Image>();
        m_extra = engine::ui::MakeNode("Extra", canvas);
        // Starts inactive, so finding it active after a capture proves that the component switched
        // it on.
        m_extra->SetActive(false);
        // The null entry checks that a gap in the list is put up with.
        shot->m_uiHandle.m_arrHideObjects = {m_extra, nullptr};
        engine::Engine::Tick(1.0 / 60.0);
        return shot;
    }

    std::string m_dir;
    std::unique_ptr<engine::ui::OffscreenTarget> m_target;
    engine::GameObject* m_extra = nullptr;
};

TEST_F(ScreenShotTest, CaptureOpensThePreviewAndClearsEarlierFiles) {
    UIScreenShot* shot = Make();
    EXPECT_EQ(UIScreenShot::GetSaveName(), "2024-01-31_09-05-00_screenshot");
    // This name has the form of a shared picture from an earlier day, the only kind the clear-up
    // may remove.
    platform::Files::WriteAtomic(m_dir + "/2024-01-30_18-00-00_screenshot_screenshot.png", "x");
    shot->OpenScreenShot();
    EXPECT_EQ(PngCount(m_dir), 0) << "earlier shared pictures are deleted";
    // Opening only asks for the capture. The picture is taken at the end of a frame, so the tests
    // run two frames before they look for it.
    EXPECT_FALSE(shot->m_uiHandle.isOpenedScreenShot());
    engine::Engine::Tick(1.0 / 60.0);
    engine::Engine::Tick(1.0 / 60.0);
    ASSERT_TRUE(shot->m_texCapture);
    EXPECT_EQ(shot->m_texCapture->width(), 64);
    EXPECT_TRUE(shot->m_uiHandle.isOpenedScreenShot());
    EXPECT_TRUE(m_extra->activeSelf());
    auto first = shot->m_texCapture;
    // The first toggle closes the open preview, the second starts a new capture. Until that one is
    // done there is no picture, so the old one cannot be saved or shared by mistake.
    shot->ToggleScreenShot();
    EXPECT_FALSE(shot->m_uiHandle.isOpenedScreenShot());
    shot->ToggleScreenShot();
    EXPECT_EQ(shot->m_texCapture, nullptr) << "the previous picture goes first";
    engine::Engine::Tick(1.0 / 60.0);
    engine::Engine::Tick(1.0 / 60.0);
    ASSERT_TRUE(shot->m_texCapture);
    EXPECT_NE(shot->m_texCapture, first);
}

TEST_F(ScreenShotTest, TheClearUpDeletesOnlyThePicturesItShared) {
    struct File {
        const char* name;
        bool shared;
    };
    // A shared picture is a date and time in digits, then "_screenshot" twice, then ".png", with
    // nothing before or after. The names that must stay each break one part of that: no stamp, the
    // suffix once, a leading x, a letter among the digits, a second extension.
    const File files[] = {
        {"2024-01-30_18-00-00_screenshot_screenshot.png", true},
        {"1999-12-31_23-59-59_screenshot_screenshot.png", true},
        {"holiday.png", false},
        {"old_screenshot.png", false},
        {"2024-01-30_18-00-00_screenshot.png", false},
        {"x2024-01-30_18-00-00_screenshot_screenshot.png", false},
        {"2024-01-30_18-00-0a_screenshot_screenshot.png", false},
        {"2024-01-30_18-00-00_screenshot_screenshot.png.png", false},
    };
    for (const File& f : files) ASSERT_TRUE(platform::Files::WriteAtomic(m_dir + "/" + f.name, "x"));
    fs::create_directory(m_dir + "/album");
    // The name itself would match, so only its place in a subfolder keeps this file.
    platform::Files::WriteAtomic(m_dir + "/album/2024-01-30_18-00-00_screenshot_screenshot.png", "x");
    UIScreenShot::ClearSavedScreenShots();
    for (const File& f : files) EXPECT_EQ(fs::exists(m_dir + "/" + f.name), !f.shared) << f.name;
    EXPECT_TRUE(fs::exists(m_dir + "/album/2024-01-30_18-00-00_screenshot_screenshot.png")) << "only the folder itself";
}

TEST_F(ScreenShotTest, ShareWritesThePngAndSaveGoesToTheGallery) {
    UIScreenShot* shot = Make();
    // Before a capture both ways of saving give an empty address and not an error.
    EXPECT_EQ(shot->SaveScreenShotToGallery(), "") << "no picture";
    EXPECT_EQ(shot->SaveScreenShot(), "");
    shot->OpenScreenShot();
    engine::Engine::Tick(1.0 / 60.0);
    engine::Engine::Tick(1.0 / 60.0);
    ASSERT_TRUE(shot->m_texCapture);
    // Sharing writes the file into the data folder, then drops the picture and closes the preview,
    // so a new capture is needed before the save below.
    shot->OnClickShare();
    EXPECT_TRUE(fs::exists(m_dir + "/2024-01-31_09-05-00_screenshot_screenshot.png"));
    EXPECT_EQ(shot->m_texCapture, nullptr);
    EXPECT_FALSE(shot->m_uiHandle.isOpenedScreenShot());

    shot->OpenScreenShot();
    engine::Engine::Tick(1.0 / 60.0);
    engine::Engine::Tick(1.0 / 60.0);
    const std::string address = shot->SaveScreenShotToGallery();
    // rfind from position 0 looks at the start only, so this is a test for the prefix.
    ASSERT_EQ(address.rfind("file://", 0), 0u);
    EXPECT_NE(address.find("2024-01-31_09-05-00_screenshot"), std::string::npos);
    EXPECT_EQ(PngCount(platform::MediaStore::PicturesDir()), 1);
    shot->OnClickCancel();
    EXPECT_EQ(shot->m_texCapture, nullptr);
}

// Nothing shows or hides the preview's save button by itself; the handle does, and does nothing
// without a button.
TEST_F(ScreenShotTest, TheSaveButtonShowsAndHidesThroughTheHandle) {
    Tamri::UIHndScreenShot handle;
    handle.ShowSaveButton(false); // no button: nothing
    engine::GameObject* canvas = engine::ui::MakeCanvas("Canvas");
    handle.m_btnSave = engine::ui::MakeButton(canvas, "Save", "Save", {}, {100, 40});
    handle.ShowSaveButton(false);
    EXPECT_FALSE(handle.m_btnSave->gameObject().activeSelf());
    handle.ShowSaveButton(true);
    EXPECT_TRUE(handle.m_btnSave->gameObject().activeSelf());
}

// On a full disk a picture the player saves or shares is not written, and they are told so in
// Korean (the log keeps the cause).
TEST_F(ScreenShotTest, APictureThatCannotBeWrittenIsToldToThePlayer) {
    // The log is shared by the whole program; reports of earlier tests would confuse the checks on
    // the last one.
    engine::ErrorLog::Reset();
    UIScreenShot* shot = Make();
    for (const bool share : {false, true}) {
        SCOPED_TRACE(share ? "share" : "save");
        shot->OpenScreenShot();
        engine::Engine::Tick(1.0 / 60.0);
        engine::Engine::Tick(1.0 / 60.0);
        ASSERT_TRUE(shot->m_texCapture);
        {
            // The disk is full only inside this block, so the log and the notices are read under
            // normal conditions.
            testsupport::DiskFull full(16);
            EXPECT_EQ(share ? shot->SaveScreenShot() : shot->SaveScreenShotToGallery(), "");
        }
        // Taking the notices also empties the list; the second round therefore expects its own
        // message alone.
        const auto notices = engine::ErrorLog::TakeNotices();
        EXPECT_EQ(notices,
                  std::vector<std::string>{share ? "사진을 공유하지 못했습니다." : "사진을 저장하지 못했습니다."});
        ASSERT_FALSE(engine::ErrorLog::reports().empty());
        EXPECT_NE(engine::ErrorLog::reports().back().find("cannot save the picture"), std::string::npos)
            << engine::ErrorLog::reports().back();
        // Drops the picture that could not be written and closes the preview, so the next round
        // captures afresh.
        shot->OnClickCancel();
    }
    // A failed save must not leave a partly written picture in the gallery.
    EXPECT_EQ(PngCount(platform::MediaStore::PicturesDir()), 0);
    engine::ErrorLog::Reset();
}

} // namespace
