#pragma once
// An image whose sprite is loaded by the asset's managed name:
//
//     portrait->SetSpriteAsync("ui/portraits/hero");   // shows the loading sprite meanwhile
//
// At most one load is pending; a new SetSpriteAsync replaces it. When the load ends with a sprite
// the image shows it (and takes its native size with setNativeSize); when it fails the loading
// sprite stays, or with hideOnFail the image is hidden. Showing and hiding enable and disable the
// image. Main thread only.
#include <memory>
#include <string>

#include "data/AssetManager.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/res/Resources.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Texture.h"

namespace Tamri {

class UIAsyncSprite : public engine::Component {
public:
    bool hideOnFail = false;
    bool setNativeSize = false;
    // Shown while loading (optional).
    std::shared_ptr<engine::ui::Sprite> m_spriteLoading;
    // The image of the same object and its sprite, both taken at creation.
    engine::Ref<engine::ui::Image> m_imgSprite;
    std::shared_ptr<engine::ui::Sprite> m_spriteDefalut;
    // The pending load.
    std::shared_ptr<AssetRequest<engine::ImageAsset>> m_asyncPortrait;

    // Nothing for an empty name.
    void SetSpriteAsync(const std::string& szPath);
    // The image shows its sprite from creation again. A pending load is not cancelled: it still
    // replaces the sprite when it finishes.
    void RestoreDefaultSprite();

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    void UpdateRequest();
};

} // namespace Tamri
