/*
 * Picks a random promoted app, has the scene's CrossPromotion component load its banner, and shows
 * the button once that load reports success. Initialize starts by hiding the button, so each early
 * return, and a failed load, leaves it hidden. The chosen item is kept for the click, which opens
 * its store link and logs it.
 */
#include "services/UIButtonOtherGame.h"

#include "framework/GameObjectExtensions.h"
#include "platform/Files.h"
#include "platform/UrlOpener.h"
#include "services/ServiceUtil.h"

namespace Tamri {

std::string UIButtonOtherGame::GetImageSavePath() { return platform::Files::DataDir() + "/" + CROSS_IMAGE_PATH; }
std::string UIButtonOtherGame::GetImageSavePath(const std::string& fileName) {
    return GetImageSavePath() + "/" + fileName;
}

void UIButtonOtherGame::Initialize() {
    Tamri::GameObjectExtensions::SafeSetActive(m_objButton, false);
    // A load already under way keeps its item and shows the button when it ends; choosing anew
    // here would pair that picture with another app's link.
    if (MonoCoroutineExtension::IsRunning(m_coImage)) return;
    const auto& items = CrossPromotion::info();
    if (!items || items->empty()) return;

    m_currentCrossItem = CrossPromotion::s_info.GetItem_RandomBanner();
    if (m_currentCrossItem.name.empty() || m_currentCrossItem.imageUrlBanner.empty()) return;

    if (engine::ui::Button* b = m_btnCrossLink.get()) {
        // Initialize runs at each enabling, so without this one click would open the link several
        // times.
        b->onClick.RemoveAllListeners();
        engine::Ref<UIButtonOtherGame> self(this);
        b->onClick.AddListener([self] {
            if (UIButtonOtherGame* button = self.get()) button->OnClickCrossLink();
        });
    }

    // The banner is loaded and kept by the scene's cross-promotion component.
    CrossPromotion* cross = CrossPromotion::instance();
    if (!cross) return;
    MonoCoroutineExtension::SafeStartCo(
        this, m_coImage,
        cross->CoLoadImage(m_currentCrossItem, CrossPromotion::ImageKind::Banner,
                           EventEx::Bind<&UIButtonOtherGame::OnImageLoaded>(this), nullptr));
}

void UIButtonOtherGame::OnImageLoaded(CrossPromotion::ImageKind kind) {
    if (engine::ui::RawImage* img = m_imgCrossGame.get()) {
        CrossPromotion* cross = CrossPromotion::instance();
        std::shared_ptr<engine::ui::Texture> tex = cross ? cross->GetTexture(kind) : nullptr;
        // Tested before the move below empties `tex`. Without a texture the image is switched off,
        // yet the button is still shown.
        img->enabled(tex != nullptr);
        img->texture = std::move(tex);
    }
    Tamri::GameObjectExtensions::SafeSetActive(m_objButton, true);
}

void UIButtonOtherGame::OnClickCrossLink() {
    platform::UrlOpener::Open(
        m_currentCrossItem.GetReferrerUrl(m_szCampaignSource, m_szCampaignMedium, ServiceUtil::AppIdentifier()));
    CrossPromotion::LogClickCross(m_currentCrossItem);
}

} // namespace Tamri
