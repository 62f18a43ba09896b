/*
 * Polls a pending sprite load and puts the result on the object's image. SetSpriteAsync stores the
 * request and checks it at once, and OnUpdate repeats the check each frame until UpdateRequest
 * drops the request.
 */
#include "ui/framework/UIAsyncSprite.h"

#include "engine/GameObject.h"

namespace Tamri {

void UIAsyncSprite::OnCreate() {
    m_imgSprite = gameObject().GetComponent<engine::ui::Image>();
    if (engine::ui::Image* image = m_imgSprite.get()) m_spriteDefalut = image->sprite;
}

void UIAsyncSprite::OnUpdate() { UpdateRequest(); }

void UIAsyncSprite::SetSpriteAsync(const std::string& szPath) {
    if (szPath.empty()) return;
    // Without a loading sprite the image keeps its present sprite and enabled state until the load
    // ends.
    if (m_spriteLoading) {
        if (engine::ui::Image* image = m_imgSprite.get()) {
            image->sprite = m_spriteLoading;
            image->SetEnabled(true);
        }
    }
    // Only the request held here is polled, so the result of an earlier one can no longer reach
    // the image.
    m_asyncPortrait = AssetManager::LoadAssetAsync<engine::ImageAsset>(szPath);
    UpdateRequest();
}

void UIAsyncSprite::UpdateRequest() {
    engine::ui::Image* image = m_imgSprite.get();
    if (!image || !m_asyncPortrait || !m_asyncPortrait->isDone()) return;

    std::shared_ptr<engine::ImageAsset> asset = m_asyncPortrait->asset();
    std::shared_ptr<engine::ui::Sprite> sprite = asset ? asset->sprite() : nullptr;
    if (sprite) {
        image->sprite = sprite;
        // An earlier failure may have disabled the image, so a success has to enable it again.
        image->SetEnabled(true);
        if (setNativeSize) image->SetNativeSize();
        m_asyncPortrait.reset();
        return;
    }
    if (hideOnFail) {
        image->SetEnabled(false);
        // The failure is settled once the image is hidden: keeping the request would hide the image
        // again every frame and undo a later RestoreDefaultSprite.
        m_asyncPortrait.reset();
    }
}

void UIAsyncSprite::RestoreDefaultSprite() {
    engine::ui::Image* image = m_imgSprite.get();
    if (!image) return;
    image->sprite = m_spriteDefalut;
    image->SetEnabled(true);
}

} // namespace Tamri
