/*
 * Captures the drawn frame into a texture, shows it in a preview and writes it out when a button
 * asks for it. The capture is a coroutine: it installs two engine hooks, waits until the frame is
 * over, turns the pixels into m_texCapture and then calls back to open the preview. The save,
 * share and cancel handlers all end by dropping m_texCapture and hiding the preview, so anything
 * that needs the picture has to run before that. The hook ids are shared state: a stopped capture
 * leaves them for RemoveHooks to clean up.
 */
#include "services/UIScreenShot.h"

#include <climits>
#include <cstdio>
#include <filesystem>

#include "engine/DateTime.h"
#include "engine/Engine.h"
#include "engine/Time.h"
#include "engine/ui/Screenshot.h"
#include "framework/Debug.h"
#include "framework/GameObjectExtensions.h"
#include "platform/Files.h"
#include "platform/MediaStore.h"
#include "services/ServiceUtil.h"

namespace Tamri {
namespace {

// What the player reads when a picture they asked for is not saved (the log keeps the cause).
constexpr const char* kNotSavedNotice = "사진을 저장하지 못했습니다.";
constexpr const char* kNotSharedNotice = "사진을 공유하지 못했습니다.";

} // namespace

// ---------------------------------------------------------------- preview handle

void UIHndScreenShot::ShowScreenShot(bool show) { Tamri::GameObjectExtensions::SafeSetActive(m_objScreenShot, show); }

// A null picture changes nothing here. Otherwise the sprite covers the whole texture and the image
// takes its size; the frame is sized from the background, so a 1000 x 600 background with
// m_fFrameSize 0.8 gives 800 x 480.
void UIHndScreenShot::SetCaptureImage(const std::shared_ptr<engine::ui::Texture>& picture) {
    if (!picture) return;
    if (engine::ui::Image* img = m_imgScreenShot.get()) {
        img->sprite = engine::ui::Sprite::Create(
            picture, engine::ui::PixelRect{0, 0, picture->width(), picture->height()}, m_pivot);
        img->SetNativeSize();
    }
    engine::ui::Image* frame = m_imgFrame.get();
    engine::RectTransform* bg = m_transBG.get();
    if (frame && bg)
        if (engine::RectTransform* rt = frame->rectTransform()) rt->SetSize(bg->size() * m_fFrameSize);
}

void UIHndScreenShot::OpenScreenShot(const std::shared_ptr<engine::ui::Texture>& picture) {
    ShowScreenShot(true);
    SetCaptureImage(picture);
    ShowHideObjects(true);
}

void UIHndScreenShot::ShowHideObjects(bool show) {
    for (const auto& o : m_arrHideObjects) Tamri::GameObjectExtensions::SafeSetActive(o, show);
}

void UIHndScreenShot::ShowSaveButton(bool show) {
    if (engine::ui::Button* b = m_btnSave.get()) b->gameObject().SetActive(show);
}

void UIHndScreenShot::Initialize(std::function<void()> onSave, std::function<void()> onShare,
                                 std::function<void()> onCancel) {
    // A missing button or an empty action is skipped. Old listeners are removed before the new one
    // is added, so a second Initialize does not make one click act twice.
    auto bind = [](const engine::Ref<engine::ui::Button>& button, std::function<void()> action) {
        engine::ui::Button* b = button.get();
        if (!b || !action) return;
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(std::move(action));
    };
    bind(m_btnSave, std::move(onSave));
    bind(m_btnShare, std::move(onShare));
    bind(m_btnCancel, std::move(onCancel));
}

// ---------------------------------------------------------------- component

void UIScreenShot::OnStart() {
    engine::Ref<UIScreenShot> self(this);
    // Wraps a handler so that the component is looked up at click time: a click that comes after
    // it is gone does nothing.
    auto call = [self](void (UIScreenShot::*m)()) {
        return [self, m] {
            if (UIScreenShot* s = self.get()) (s->*m)();
        };
    };
    m_uiHandle.Initialize(call(&UIScreenShot::OnClickSave), call(&UIScreenShot::OnClickShare),
                          call(&UIScreenShot::OnClickCancel));
}

// The hooks belong to the engine, not to this component, and would go on being called after it is
// gone.
void UIScreenShot::OnDestroyed() { RemoveHooks(); }

void UIScreenShot::OpenScreenShot() {
    // Hidden before the capture starts, so that an open preview is not part of the new picture.
    m_uiHandle.ShowScreenShot(false);
    engine::Ref<UIScreenShot> self(this);
    // The callback runs frames later, when the component may be gone, hence the lookup through the
    // reference.
    CaptureScreenShot([self] {
        if (UIScreenShot* s = self.get()) s->m_uiHandle.OpenScreenShot(s->m_texCapture);
    });
    ClearSavedScreenShots();
}

void UIScreenShot::ToggleScreenShot() {
    if (m_uiHandle.isOpenedScreenShot()) m_uiHandle.ShowScreenShot(false);
    else OpenScreenShot();
}

void UIScreenShot::CaptureScreenShot(std::function<void()> onCaptured) {
    // The order matters: a routine stopped midway does not reach its own RemoveHooks, so its hooks
    // are removed here before the new routine stores its ids over the old ones.
    MonoCoroutineExtension::SafeStopCo(this, m_coCapture, false);
    RemoveHooks();
    MonoCoroutineExtension::SafeStartCo(this, m_coCapture, CoCaptureScreen(std::move(onCaptured)));
}

// An id of 0 means no hook, so calling this twice, or before a capture, does nothing.
void UIScreenShot::RemoveHooks() {
    if (m_renderHook) engine::Engine::RemoveHook(m_renderHook);
    if (m_frameEndHook) engine::Engine::RemoveHook(m_frameEndHook);
    m_renderHook = m_frameEndHook = 0;
}

engine::Routine UIScreenShot::CoCaptureScreen(std::function<void()> onCaptured) {
    // The old picture goes first, so a capture that reads nothing leaves m_texCapture empty
    // instead of showing an outdated one.
    ClearScreenShot();
    // The last render hook of the frame reads what was drawn; the frame-end hook marks that the
    // frame is over (without a renderer there is nothing to read and the picture stays none).
    auto pixels = std::make_shared<engine::ui::PixelBuffer>();
    // Both values are held by shared pointers that the hooks copy: they stay valid for the hooks
    // even when the routine is stopped and its own variables are gone.
    auto ended = std::make_shared<bool>(false);
    m_renderHook =
        engine::Engine::AddRenderHook([pixels](SDL_Renderer* r) { *pixels = engine::ui::ReadPixels(r); }, INT_MAX);
    m_frameEndHook = engine::Engine::AddFrameEndHook([ended] { *ended = true; });
    while (!*ended) co_yield nullptr;
    // Without this the screen would be read back again in every later frame.
    RemoveHooks();
    if (!pixels->empty()) m_texCapture = engine::ui::Texture::Create(std::move(*pixels));
    else Debug::LogError("UIScreenShot.CoCaptureScreen() - nothing was drawn to capture");
    // Called after a failed capture too; the receiver has to expect m_texCapture to be null.
    if (onCaptured) onCaptured();
}

void UIScreenShot::ClearScreenShot() { m_texCapture.reset(); }

namespace {

// A name that GetSavePath gives: "yyyy-MM-dd_HH-mm-ss_screenshot_screenshot.png".
bool IsSavedScreenShotName(const std::string& name) {
    // Must stay in step with GetSaveName and GetSavePath, which each add one "_screenshot". In the
    // stamp a 'd' stands for one digit and any other character for itself.
    static const std::string suffix = "_screenshot_screenshot.png";
    static const std::string stamp = "dddd-dd-dd_dd-dd-dd";
    // The length is tested first because compare throws when its start lies beyond the end of the
    // name. A match has 19 + 26 = 45 characters.
    if (name.size() != stamp.size() + suffix.size() || name.compare(stamp.size(), std::string::npos, suffix) != 0)
        return false;
    // Checks the shape, not the calendar: "2024-99-99_99-99-99" passes as a stamp.
    for (size_t i = 0; i < stamp.size(); ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        if (stamp[i] == 'd' ? !digit : name[i] != stamp[i]) return false;
    }
    return true;
}

} // namespace

void UIScreenShot::ClearSavedScreenShots() {
    // The data folder can be any folder the player names: only the pictures shared from here go.
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& e : std::filesystem::directory_iterator(platform::Files::DataDir(), ec)) {
        if (!e.is_regular_file(ec) || !IsSavedScreenShotName(e.path().filename().string())) continue;
        std::filesystem::remove(e.path(), ec);
    }
}

void UIScreenShot::OnClickSave() {
    // Saved while m_texCapture still holds the picture; the next line drops it.
    SaveScreenShotToGallery();
    ClearScreenShot();
    m_uiHandle.ShowScreenShot(false);
}

void UIScreenShot::OnClickShare() {
    // The file is written before the picture is dropped, and the routine gets only the path, so it
    // does not depend on the texture.
    const std::string path = SaveScreenShot();
    StartRoutine(DelayedShare_Image(path));
    ClearScreenShot();
    m_uiHandle.ShowScreenShot(false);
}

void UIScreenShot::OnClickCancel() {
    ClearScreenShot();
    m_uiHandle.ShowScreenShot(false);
}

std::string UIScreenShot::SaveScreenShotToGallery() {
    // Having no picture is not an error: the result is empty and nothing is reported.
    if (!m_texCapture) return {};
    return SaveImageToGallery(m_texCapture, GetSaveName(), "screenshot");
}

std::string UIScreenShot::SaveImageToGallery(const std::shared_ptr<engine::ui::Texture>& picture,
                                             const std::string& title, const std::string& description) {
    const engine::ui::PixelBuffer bitmap = Texture2DToAndroidBitmap(picture);
    // Set in advance for the case where the bitmap is empty and InsertImage is not called;
    // otherwise InsertImage gets the string to put its own cause in.
    std::string error = "the picture cannot be prepared in " + platform::Files::CacheDir();
    std::string address =
        bitmap.empty() ? std::string() : platform::MediaStore::InsertImage(bitmap, title, description, &error);
    if (address.empty()) {
        Debug::LogErrorFormat("UIScreenShot.SaveImageToGallery({0}) is failed! - {1}", title, error);
        // The player asked for it: told in words of their own (the capture is gone with the screen).
        engine::Engine::ReportError("UIScreenShot", "cannot save the picture '" + title + "': " + error,
                                    kNotSavedNotice);
    }
    return address;
}

// Writes the picture to a temporary PNG, reads the bytes back and decodes them. A failure at any
// step gives an empty buffer, which SaveImageToGallery takes as "cannot be prepared". The
// temporary file has a fixed name, so two calls must not overlap.
engine::ui::PixelBuffer UIScreenShot::Texture2DToAndroidBitmap(const std::shared_ptr<engine::ui::Texture>& picture) {
    if (!picture) return {};
    const std::string tmp = platform::Files::CacheDir() + "/bitmap.png";
    platform::Files::MakeDirs(platform::Files::CacheDir());
    if (!engine::ui::SavePNG(picture->pixels(), tmp)) return {};
    auto bytes = platform::Files::ReadAll(tmp);
    std::error_code ec;
    // Removed before decoding, since the bytes are already in memory; this way it also goes when
    // reading or decoding fails.
    std::filesystem::remove(tmp, ec);
    auto decoded = bytes ? ServiceUtil::DecodeTexture(*bytes) : nullptr;
    return decoded ? decoded->pixels() : engine::ui::PixelBuffer{};
}

std::string UIScreenShot::SaveScreenShot() {
    if (!m_texCapture) return {};
    const std::string path = GetSavePath();
    std::string error;
    if (!engine::ui::SavePNG(m_texCapture->pixels(), path, &error)) {
        Debug::LogErrorFormat("UIScreenShot.SaveScreenShot() is failed! - {0}", error);
        engine::Engine::ReportError("UIScreenShot", "cannot save the picture to share: " + error, kNotSharedNotice);
        // An empty path tells the caller that there is no file.
        return {};
    }
    return path;
}

engine::Routine UIScreenShot::DelayedShare_Image(std::string path) {
    const double deadline = engine::Time::time() + 3.0;
    for (;;) {
        std::error_code ec;
        if (!path.empty() && std::filesystem::exists(path, ec)) co_return;
        if (engine::Time::time() >= deadline) co_return;
        auto wait = MonoCoroutine::CoWaitForSeconds(0.05f);
        while (wait.MoveNext()) co_yield nullptr;
    }
}

void UIScreenShot::NativeShare_Image(const std::string&) {}

std::string UIScreenShot::GetSaveName() {
    const engine::DateTime t = engine::DateTime::Now();
    char buf[48];
    // 19 characters of stamp and 11 of suffix fit the buffer with a four-digit year. The name is
    // only as fine as a second: two pictures in the same second get the same one.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d_%02d-%02d-%02d_screenshot", t.Year(), t.Month(), t.Day(), t.Hour(),
                  t.Minute(), t.Second());
    return buf;
}

std::string UIScreenShot::GetSavePath() { return platform::Files::DataDir() + "/" + GetSaveName() + "_screenshot.png"; }

} // namespace Tamri
