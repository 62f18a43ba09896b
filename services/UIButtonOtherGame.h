#pragma once
// The other-game button: a banner of a randomly chosen other app from the cross-promotion
// configuration. It chooses again each time it is enabled, stays hidden until the banner picture
// is ready (and when the configuration has not arrived yet), and a click opens the app's store
// link with the button's referrer and logs the click.
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "framework/MonoCoroutine.h"
#include "services/CrossPromotion.h"

namespace Tamri {

// A banner button for a randomly chosen other app; hidden until its picture is ready.
class UIButtonOtherGame : public engine::Component {
public:
    static constexpr const char* CROSS_IMAGE_PATH = "CrossImage";
    static std::string GetImageSavePath();
    static std::string GetImageSavePath(const std::string& fileName);

    engine::Ref<engine::GameObject> m_objButton;
    engine::Ref<engine::ui::RawImage> m_imgCrossGame;
    engine::Ref<engine::ui::Button> m_btnCrossLink;
    std::string m_szSelfItemName;
    std::string m_szCampaignSource = "CrossPromotion";
    std::string m_szCampaignMedium = "UIButtonOtherGame";
    CrossPromotionInfo::Item m_currentCrossItem;

    void Initialize();
    void OnImageLoaded(CrossPromotion::ImageKind kind);
    void OnClickCrossLink();

protected:
    void OnEnabled() override { Initialize(); }

private:
    engine::Ref<MonoCoroutine> m_coImage;
};

} // namespace Tamri
