#pragma once
// Coupons: the operators define one JSON record per code in the remote configuration, under
// "COUPON_ID_" followed by the code. A code typed by the player is redeemed when its record
// exists, the current local time lies within its period (both ends included) and the player has
// not redeemed it before; redeemed codes live in the cloud-saved list
// "CLOUD_RECEIVED_COUPON_LIST", so a code works once per player on every device. Each attachment
// of a redeemed coupon goes to s_recvAttachment, whose only listener is the component's own
// (empty) ProcessAttachment.
//
// The code is used exactly as typed, as the record key's suffix and in the redeemed list; it is
// never part of a path or a command. The redeemed list is tested again when the record is checked,
// so two requests of one code that overlap a fetch grant it once.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "data/CloudValue.h"
#include "data/DateTimeExtensions.h"
#include "engine/DateTime.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/CachedMonoBehaviour.h"
#include "framework/EventEx.h"
#include "framework/TimeManager.h"
#include "ui/framework/UIPopupGlobal.h"

namespace Tamri {

struct FirebaseCouponData {
    struct AttachmentData {
        std::string m_szKey;
        std::string m_szValue;
        const std::string& key() const { return m_szKey; }
        const std::string& value() const { return m_szValue; }
    };

    std::string m_szID;
    std::string m_szName;
    std::string m_szTargetUserID;
    DateTimeExtensions::JsonData m_dateStart{DateTimeExtensions::JsonData::MinValue};
    DateTimeExtensions::JsonData m_dateEnd{DateTimeExtensions::JsonData::MaxValue};
    std::optional<std::vector<AttachmentData>> m_lstAttachments;

    const std::string& ID() const { return m_szID; }
    const std::string& name() const { return m_szName; }
    const std::string& targetUserID() const { return m_szTargetUserID; }
    engine::DateTime startTime() const { return m_dateStart; }
    engine::DateTime endTime() const { return m_dateEnd; }
    const std::optional<std::vector<AttachmentData>>& attachments() const { return m_lstAttachments; }

    // Within start .. end, both included.
    bool IsAvailable(const engine::DateTime& now) const;
};

void from_json(const nlohmann::json& j, FirebaseCouponData::AttachmentData& a);
void from_json(const nlohmann::json& j, FirebaseCouponData& c);

class FirebaseCouponBox : public CachedMonoBehaviour {
public:
    enum class ERROR : int { NOT_INITIALIZED = 0, NOT_EXIST = 1, EXPIRED = 2, REWARDED = 3 };

    static constexpr const char* KEY_COUPON_ID_PREFIX = "COUPON_ID_";

    static inline EventEx::Type<FirebaseCouponData> onFirebaseCouponRewarded;
    static inline EventEx::Type<std::string, ERROR> onFirebaseCouponFailed;
    static inline EventEx::Type<FirebaseCouponData::AttachmentData> s_recvAttachment;

    // The cloud value of the redeemed codes (made on first use).
    static CloudData<std::vector<std::string>>& s_couponSaves();
    // The redeemed codes; an empty list becomes the value when it holds none.
    static std::vector<std::string>& couponSaves();

    // Starts a redemption; the outcome comes through onFirebaseCouponRewarded or
    // onFirebaseCouponFailed, at once or when a fetch ends.
    static void RequestCouponReward(const std::string& code);
    static bool IsCouponRewarded(const std::string& code);
    // Appends the code and writes the list to the local store now.
    static void AddCouponRewarded(const std::string& code);

    // Tamri::ResetAll: listeners and the in-memory list back to the start.
    static void ResetStatics();

protected:
    virtual void ProcessAttachment(FirebaseCouponData::AttachmentData attachment);
    void OnDestroyed() override;
    void OnCreate() override;

private:
    static void Fail(const std::string& code, ERROR error);
    static void Check(const std::string& code);
};

class UICouponBox : public UIPopupGlobal<UICouponBox> {
public:
    engine::Ref<engine::ui::InputField> m_inputCoupon;
    engine::Ref<engine::ui::Button> m_btnInput;
    engine::Ref<engine::ui::Text> m_txtMessage;
    // Shown as they are (not text IDs).
    std::string m_szDefaultMsg;
    std::string m_szErrorCloud;
    std::string m_szErrorNotExist;
    std::string m_szErrorExpired;
    std::string m_szErrorRewarded;
    TimeManager::PauseHandler m_pauseHandler;

    void Initialize(const std::string& defaultMsg, const std::string& errorCloud, const std::string& errorNotExist,
                    const std::string& errorExpired, const std::string& errorRewarded);

    void Open(const EventEx::On<>& onClose) override;
    void Close() override;
    using UIPopupGlobal<UICouponBox>::Open;

protected:
    void OnStart() override;
    void OnDestroyed() override;

private:
    void Submit(std::string code);
    void OnClickInput();
    void OnRewarded(FirebaseCouponData coupon);
    void OnFailed(std::string code, FirebaseCouponBox::ERROR error);
    void ShowMessage(const std::string& message);
};

} // namespace Tamri
