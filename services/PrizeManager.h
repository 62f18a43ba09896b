#pragma once
// The prize draws. A JSON configuration downloaded at start lists one event per app; the
// component picks this app's event, shows its notice popup once per scene run (always on the
// first run of a UTC day, otherwise by a rate), enters the signed-in player into the draw by
// posting a web form (on every sixth hand readied, and after each share while the day's share
// entries last), shows a short toast with the entry count, and, when the player's games-service id
// is on the event's winner list, shows a winner popup whose form posts the winner's name, phone
// number and e-mail address (or a refusal) to a second web form. Without a games-service sign-in
// it stays silent.
//
// The configuration's address is the setting "PRIZE_CONFIG_URL" (empty: no events). Form posts
// count only when the server accepted them (a 2xx reply): a failed entry shows no toast and uses
// up no share entry, and a failed winner answer leaves the winner popup to come back.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "data/CloudValue.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Texture.h"
#include "framework/EventEx.h"
#include "framework/MonoCoroutine.h"
#include "framework/StaticMonoBehaviour.h"

namespace Tamri {

class UIButtonLink;

// The configuration: one event per app.
struct PrizeInfo {
    struct Item {
        std::string name;
        std::string eventName;
        int32_t version = 0;
        std::string imageUrl;
        int32_t imageVersion = 0;
        std::string eventUrl;
        std::string urlGoogleForm;
        std::string urlUserNumber;
        std::string urlNickName;
        std::string urlProductName;
        std::string urlBuildVersion;
        std::string urlPrizeVersion;
        std::string urlGoogleForm_Winner;
        std::string urlUserNumber_Winner;
        std::string urlNickName_Winner;
        std::string urlProductName_Winner;
        std::string urlBuildVersion_Winner;
        std::string urlPrizeVersion_Winner;
        std::string urlName_Winner;
        std::string urlPhoneNumber_Winner;
        std::string urlEmailAddress_Winner;
        std::string urlRejection_Winner;
        std::string urlAgreementLink;
        std::string eventPopupTitle;
        std::string eventMessage;
        std::string eventExplanation;
        std::string eventButtonText;
        std::string winnerPopupTitle;
        std::string winnerMessage;
        std::string winnerExplanation;
        bool enable = false;
        bool enable_Winner = false;
        std::string Winners;

        Item() = default;
        explicit Item(std::string n) : name(std::move(n)) {}
    };

    // None: no list.
    std::optional<std::vector<Item>> items;

    // The first item of that name (exact); a new, disabled item of the name otherwise.
    Item GetItem(const std::string& itemName) const;
};

// Missing keys read as empty text, 0 or false; a value of another type raises (the caller
// treats the configuration as unreadable).
void from_json(const nlohmann::json& j, PrizeInfo::Item& item);
void from_json(const nlohmann::json& j, PrizeInfo& info);

// The entry toast.
class PrizeNoti : public engine::Component {
public:
    engine::Ref<engine::ui::Text> Message;

    // Restarts the toast's showing with the message.
    void Show(const std::string& message);
    void Hide();
};

class PrizeManager : public StaticMonoBehaviour<PrizeManager> {
public:
    PrizeManager() = default;

    static constexpr const char* SavedTextureName = "PrizeEventTexture";
    static constexpr const char* PlayerPrefKey_PrizeNotice = "PrizeNotice";
    static constexpr const char* PlayerPrefKey_EntryRemainCount_Share = "EntryRemainCount_Share";
    static constexpr const char* PlayerPrefKey_EntryTryCount = "EntryTryCount";
    static constexpr const char* PRIZE_IMAGE_PATH = "PrizeImage";
    static constexpr int EntryTryCount_Max = 5;
    static constexpr int EntryRemainCount_Share_Max = 10;
    static constexpr const char* EventClickPrize = "PRIZE_EVENT_CLICKED";
    static constexpr const char* ParameterPrizeName = "PRIZE_EVENT_NAME";
    static constexpr const char* ParameterPrizeUrl = "PRIZE_EVENT_URL";
    static constexpr const char* MESSAGE_ENTRY = "{0} 이벤트에 응모되었습니다. 현재 응모횟수:{1}";
    static constexpr const char* MESSAGE_ENTRY_SHARE =
        "{0} 이벤트에 응모되었습니다. 현재 응모횟수:{1} 남은 공유 응모횟수:{2}";
    static constexpr const char* NOTICE_TITLE = "알림";
    static constexpr const char* NOTICE_AGREE = "약관에 동의해주세요.";
    static constexpr const char* NOTICE_FILL_ALL = "이름, 전화번호, 주소를 모두 입력해주세요.";

    // The configuration addresses (settings "PRIZE_CONFIG_URL", "PRIZE_CONFIG_URL_TEST").
    static std::string CONFIG_URL();
    static std::string CONFIG_URL_TEST();

    // Shows a notice (title, message) to the player; the scene fills it with the game's notice
    // popup. Unset: the notice is dropped.
    std::function<void(const std::string&, const std::string&)> noticeSink;

    static inline std::string s_szLoadingConfigUrl;
    static inline EventEx::Type<std::string> onInitialize;
    static inline PrizeInfo s_info;
    static inline PrizeInfo::Item s_PrizeInfo;

    // Stored counters (plain preferences).
    static int EntryTryCount();
    static void EntryTryCount(int v);
    static int PrizeNoticeDay();
    static void PrizeNoticeDay(int v);
    static int EntryRemainCount_Share();
    static void EntryRemainCount_Share(int v);
    // Cloud-saved counters.
    static CloudObEncInt& WinnerInputVersion();
    static CloudObEncInt& EntryEventVersion();
    static CloudObEncInt& EntryCount();

    // ---- scene values and references ----
    float ShowNoticeRate = 1.f;
    engine::Ref<engine::GameObject> NoticePopupObj;
    engine::Ref<engine::ui::RawImage> ImgNotice;
    engine::Ref<engine::ui::Text> NoticeTitleText, NoticeMessageText, NoticeExplanationText, NoticeButtonText;
    engine::Ref<engine::GameObject> WinnerPopupObj;
    engine::Ref<engine::ui::RawImage> ImgWinner;
    engine::Ref<engine::ui::Text> WinnerTitleText, WinnerMessageText, WinnerExplanationText;
    engine::Ref<engine::ui::InputField> NameInputField, PhoneNumberInputField, EmailInputField;
    engine::Ref<engine::GameObject> AgreeCheckBox_Empty, AgreeCheckBox_OK;
    engine::Ref<UIButtonLink> ButtonLink_Agree;
    engine::Ref<Tamri::PrizeNoti> PrizeNoti;

    std::vector<std::string> m_Winners;
    bool IsAgree = false;
    bool m_IsInProgress_GoogleForm = false;
    bool m_IsInProgress_LoadTexture = false;
    std::shared_ptr<engine::ui::Texture> m_texEvent;
    bool m_IsFirstRequestShowNotice = true;

    // ---- the game's requests ----
    void RequestEntry(bool isShare);
    void RequestShowNotice();

    static void Initialize();
    void LoadConfig(std::string link);
    bool IsReady() const;
    bool IsReadyWinner() const;
    bool IsWinner() const;
    void ShowNotice();
    bool ShowWinner();
    void RequestWinner(bool isReject);
    void ShowEntryNoti(bool fromShare);

    // ---- popup buttons ----
    void OnClickEvent();
    void OnClickNoticeClose();
    void OnClickCheckBox_Agree();
    void OnClickConfirmWinner();
    void OnClickRejectWinner();
    void NoticeOpen();
    void NoticeClose();
    void WinnerOpen();
    void WinnerClose();
    void SetCheckBox_Agree(bool on);

    // ---- pictures ----
    static std::string GetImageSavePath();
    static std::string GetImageSavePath(const std::string& fileName);
    static void SaveImage(const std::string& bytes);
    engine::Routine CoLoadImage(int version, std::string link, EventEx::On<> onSuccess,
                                EventEx::On<std::string> onFailed);
    engine::Routine CoLoadSavedImage();

    engine::Routine CoRequestShowNotice();
    engine::Routine CoRequestEntry(bool isShare);
    engine::Routine CoRequestWinner(bool isReject);
    engine::Routine CoGetRequest(std::string link);
    void OnCompleteLoadConfig();
    void OnFailedLoadConfig(const std::string& error);

    static void LogClickPrize(const PrizeInfo::Item& item);
    static std::string xorIt(const std::string& key, const std::string& input);
    // The winner ids of a `Winners` text.
    static std::vector<std::string> ParseWinners(const std::string& winners);

    // Tamri::ResetAll: the statics back to the start (the cloud counters keep their objects).
    static void ResetStatics();

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroyed() override;

private:
    void OnImageLoaded_Notice();
    void OnImageLoaded_Winner();
    static void ShowPicture(engine::ui::RawImage* image, const std::shared_ptr<engine::ui::Texture>& texture);

    engine::Ref<MonoCoroutine> m_coConfig;
    engine::Ref<MonoCoroutine> m_coImage;
    bool m_bLoadingConfig = false;
};

} // namespace Tamri
