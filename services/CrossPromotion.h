#pragma once
// Promotion of the makers' other apps. A JSON configuration, downloaded each time the component
// starts, lists the apps with their pictures and store links; this app's entry names the app it
// promotes. The component shows a popup for that app on the first start of a UTC day and
// otherwise by a rate, with its picture, its name and a store link carrying a referrer. The
// other-game button (services/UIButtonOtherGame.h) shows a banner of a randomly chosen other app. Pictures
// are cached in the data folder per app and per kind, with the cached version kept in the plain
// preference store under the file's name. A click opens the store link and logs an analytics
// event.
//
// The configuration's address is the setting "CROSS_PROMOTION_CONFIG_URL" (empty: nothing is
// downloaded and nothing shows). An app name that cannot serve as a file name (a path separator,
// "..", a control character) is never cached: its pictures are downloaded every time.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/Texture.h"
#include "framework/EventEx.h"
#include "framework/MonoCoroutine.h"
#include "framework/StaticMonoBehaviour.h"

namespace Tamri {

// The configuration: one entry per app.
struct CrossPromotionInfo {
    static constexpr const char* REFERRER_URL = "&referrer=utm_source%3D{0}%26utm_medium%3D{1}%26utm_campaign%3D{2}";

    struct Item {
        std::string name;
        int32_t version = 0;
        std::string imageUrl;
        std::string imageUrlBanner;
        std::string urlAppStore;
        std::string urlGooglePlay;
        std::string urlOneStore;
        bool enable_GooglePlay = false;
        std::string targetProductName_GooglePlay;
        bool enable_AppStore = false;
        std::string targetProductName_AppStore;
        bool enable_OneStore = false;
        std::string targetProductName_OneStore;

        // What a configuration entry starts from: every key missing reads as empty, 0 or false.
        Item() = default;
        // A stand-in for an app without an entry: only the name, the store switches on.
        explicit Item(std::string itemName)
            : name(std::move(itemName)), enable_GooglePlay(true), enable_AppStore(true), enable_OneStore(true) {}

        // The app this entry promotes; empty when it promotes none.
        std::string targetProductName() const;
        // The store link with the referrer of the campaign.
        std::string GetReferrerUrl(const std::string& source, const std::string& medium,
                                   const std::string& content) const;
    };

    // None: no list.
    std::optional<std::vector<Item>> items;

    // The store link followed by the referrer filled with source, medium and content.
    static std::string GenerateReferrerUrl(const std::string& storeUrl, const std::string& source,
                                           const std::string& medium, const std::string& content);
    // The first item of that name (exact); a new item of the name otherwise.
    Item GetItem(const std::string& itemName) const;
    // A random item with a banner picture other than this app's own; an item with an empty name
    // when there is none.
    Item GetItem_RandomBanner() const;
};

// Missing keys read as empty text, 0 or false; a value of another type raises (the caller
// treats the configuration as unreadable).
void from_json(const nlohmann::json& j, CrossPromotionInfo::Item& item);
void from_json(const nlohmann::json& j, CrossPromotionInfo& info);

class CrossPromotion : public StaticMonoBehaviour<CrossPromotion> {
public:
    enum class ImageKind : int { Standard = 0, Banner = 1 };

    CrossPromotion() = default;

    static constexpr const char* PlayerPrefKey_CrossPromotion = "CrossPromotion";
    static constexpr const char* EventClickCross = "CROSS_PROMOTION_CLICKED";
    static constexpr const char* ParameterCrossName = "CROSS_PROMOTION_NAME";
    static constexpr const char* ParameterCrossUrl = "CROSS_PROMOTION_URL";
    static constexpr const char* CROSS_IMAGE_PATH = "CrossImage";

    // The configuration address (setting "CROSS_PROMOTION_CONFIG_URL").
    static std::string CONFIG_URL();

    // Raised with the configuration address; the running component decides and downloads.
    static inline EventEx::Type<std::string> onInitialize;
    // Raised when the popup opens.
    static inline EventEx::Type<> onOpenedCrossPromotion;
    static inline std::string s_szLoadingConfigUrl;
    static inline std::string s_szLoadingCrossName;
    static inline CrossPromotionInfo s_info;

    // The downloaded list, none before a download.
    static const std::optional<std::vector<CrossPromotionInfo::Item>>& info() { return s_info.items; }
    static bool isLoading() { return !s_szLoadingConfigUrl.empty() || !s_szLoadingCrossName.empty(); }

    // UTC day of the month of the last daily showing (plain preference "CrossPromotion", default 0).
    static int CrossPromotionDay();
    static void CrossPromotionDay(int day);

    // ---- scene values and references ----
    engine::Ref<engine::GameObject> m_objPopup;
    engine::Ref<engine::ui::Text> m_txtCrossGame;
    engine::Ref<engine::ui::RawImage> ImgCrossGame;
    engine::Ref<engine::ui::Button> m_btnCrossLink;
    std::string m_szCampaignSource = "CrossPromotion";
    std::string m_szCampaignMedium = "popup";
    float ShowRate = 0.f;

    CrossPromotionInfo::Item m_currentCrossItem;
    std::shared_ptr<engine::ui::Texture> m_texCrossItem;
    std::shared_ptr<engine::ui::Texture> m_texCrossItem_Banner;
    std::string m_szReferrerUrl;

    static void Initialize();
    // The day rule, then the download (and the popup when the rule says so).
    void ShowCrossPromotion(std::string link);
    // Prepares the popup of the promoted app from the loaded configuration; it opens once its
    // picture has loaded.
    void ShowCrossPromotion();
    void LoadConfig(std::string link, EventEx::On<> onLoaded);

    engine::Routine CoGetRequest(std::string link, EventEx::On<> onSuccess, EventEx::On<std::string> onFailed);
    engine::Routine CoLoadImage(CrossPromotionInfo::Item item, ImageKind kind, EventEx::On<ImageKind> onSuccess,
                                EventEx::On<std::string> onFailed);
    engine::Routine CoLoadSavedImage(CrossPromotionInfo::Item item, ImageKind kind);

    // ---- pictures ----
    static std::string GetImageSavePath();
    static std::string GetImageSavePath(const std::string& fileName);
    // "<name>_Standard" or "<name>_Banner"; empty for any other kind or a name unfit for a file.
    static std::string GetSavedImageFileName(const CrossPromotionInfo::Item& item, ImageKind kind);
    static void SaveImage(const std::string& bytes, const CrossPromotionInfo::Item& item, ImageKind kind);
    std::shared_ptr<engine::ui::Texture> GetTexture(ImageKind kind) const;
    void SetTexture(ImageKind kind, std::shared_ptr<engine::ui::Texture> texture);

    // ---- popup ----
    void OnImageLoaded(ImageKind kind);
    void OnClickCrossLink();
    void OnClickClose();
    static void LogClickCross(const CrossPromotionInfo::Item& item);

    // Tamri::ResetAll: the statics back to the start.
    static void ResetStatics();

protected:
    void OnStart() override;
    void OnDestroyed() override;

private:
    engine::Ref<MonoCoroutine> m_coConfig;
    engine::Ref<MonoCoroutine> m_coImage;
    bool m_bLoadingConfig = false;
    bool m_bLoadingImage = false;
};

} // namespace Tamri
