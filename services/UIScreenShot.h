#pragma once
// The screenshot button: hides its preview, captures the screen at the end of the frame and shows
// the picture with three buttons: save it to the picture gallery (the media store), share it (a
// PNG file in the data folder) or discard it. Every capture first deletes the shared pictures
// left in the data folder (the files named as GetSavePath names them; nothing else there is
// touched). One picture at a time. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Texture.h"
#include "framework/EventEx.h"
#include "framework/MonoCoroutine.h"

namespace Tamri {

struct UIHndScreenShot {
    engine::Ref<engine::GameObject> m_objScreenShot;
    engine::Ref<engine::ui::Image> m_imgScreenShot;
    engine::Ref<engine::ui::Image> m_imgFrame;
    glm::vec2 m_pivot{0.5f};
    float m_fFrameSize = 1.f;
    engine::Ref<engine::RectTransform> m_transBG;
    engine::Ref<engine::ui::Button> m_btnSave;
    engine::Ref<engine::ui::Button> m_btnShare;
    engine::Ref<engine::ui::Button> m_btnCancel;
    std::vector<engine::Ref<engine::GameObject>> m_arrHideObjects;

    bool isOpenedScreenShot() const { return m_objScreenShot && m_objScreenShot->activeSelf(); }
    void ShowScreenShot(bool show);
    void SetCaptureImage(const std::shared_ptr<engine::ui::Texture>& picture);
    void OpenScreenShot(const std::shared_ptr<engine::ui::Texture>& picture);
    void ShowHideObjects(bool show);
    void ShowSaveButton(bool show);
    void Initialize(std::function<void()> onSave, std::function<void()> onShare, std::function<void()> onCancel);
};

class UIScreenShot : public engine::Component {
public:
    static constexpr const char* MediaStoreImagesMediaClass = "android.provider.MediaStore$Images$Media";

    UIHndScreenShot m_uiHandle;
    std::shared_ptr<engine::ui::Texture> m_texCapture;

    void OpenScreenShot();
    void ToggleScreenShot();
    void CaptureScreenShot(std::function<void()> onCaptured);
    void ClearScreenShot();
    static void ClearSavedScreenShots();

    void OnClickSave();
    void OnClickShare();
    void OnClickCancel();

    // The new gallery image's address; empty without a picture or when it could not be stored.
    std::string SaveScreenShotToGallery();
    // Writes the picture as PNG in the data folder; its path, or empty without a picture.
    std::string SaveScreenShot();
    static std::string SaveImageToGallery(const std::shared_ptr<engine::ui::Texture>& picture, const std::string& title,
                                          const std::string& description);
    // The picture in the form the media store takes (its pixels, through a PNG round trip).
    static engine::ui::PixelBuffer Texture2DToAndroidBitmap(const std::shared_ptr<engine::ui::Texture>& picture);
    engine::Routine DelayedShare_Image(std::string path);
    void NativeShare_Image(const std::string& path);

    // "yyyy-MM-dd_HH-mm-ss_screenshot" in local device time.
    static std::string GetSaveName();
    static std::string GetSavePath();

protected:
    void OnStart() override;
    void OnDestroyed() override;

private:
    engine::Routine CoCaptureScreen(std::function<void()> onCaptured);
    void RemoveHooks();

    engine::Ref<MonoCoroutine> m_coCapture;
    int m_renderHook = 0, m_frameEndHook = 0;
};

} // namespace Tamri
