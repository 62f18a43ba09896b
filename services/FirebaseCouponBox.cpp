/*
 * Redeems coupon codes against records in the remote configuration and drives the popup where the
 * player types them. A request passes quick local checks, asks for a fresh fetch and then goes
 * through Check, which repeats the checks that may have changed meanwhile, records the code and
 * sends out the attachments and the coupon. The outcome travels through two static events, so the
 * popup knows nothing about the request beyond the code it sent. The redeemed list is cloud data
 * and can be relied on only after CloudManager reports its data loaded.
 */
#include "services/FirebaseCouponBox.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "data/CloudManager.h"
#include "framework/Debug.h"
#include "framework/StaticReset.h"
#include "services/FirebaseConfig.h"
#include "services/FirebaseRecord.h"
#include "ui/framework/UIControlHelpers.h"

namespace Tamri {

namespace {
const StaticReset kResetFirebaseCouponBox("FirebaseCouponBox", &FirebaseCouponBox::ResetStatics,
                                          StaticReset::Stage::Services);
} // namespace

// ---------------------------------------------------------------- record

bool FirebaseCouponData::IsAvailable(const engine::DateTime& now) const {
    // The record's dates start at MinValue and MaxValue, so a coupon that sets neither has no
    // limit in time.
    if (now < startTime()) return false;
    return !(now > endTime());
}

void from_json(const nlohmann::json& j, FirebaseCouponData::AttachmentData& a) {
    FirebaseRecord::Read(j, "m_szKey", a.m_szKey);
    FirebaseRecord::Read(j, "m_szValue", a.m_szValue);
}

void from_json(const nlohmann::json& j, FirebaseCouponData& c) {
    FirebaseRecord::Read(j, "m_szID", c.m_szID);
    FirebaseRecord::Read(j, "m_szName", c.m_szName);
    FirebaseRecord::Read(j, "m_szTargetUserID", c.m_szTargetUserID);
    FirebaseRecord::Read(j, "m_dateStart", c.m_dateStart);
    FirebaseRecord::Read(j, "m_dateEnd", c.m_dateEnd);
    // An absent or null list leaves the optional empty, while [] gives an empty vector; Check
    // hands out nothing in both cases. A member of another type makes get throw.
    auto it = j.find("m_lstAttachments");
    if (it != j.end() && !it->is_null())
        c.m_lstAttachments = it->get<std::vector<FirebaseCouponData::AttachmentData>>();
}

// ---------------------------------------------------------------- redeemed list

CloudData<std::vector<std::string>>& FirebaseCouponBox::s_couponSaves() {
    // A function-local static is built on the first call, so code that runs early, such as a
    // static reset, still finds a constructed object.
    static CloudData<std::vector<std::string>> saves("CLOUD_RECEIVED_COUPON_LIST", PersistenceType::Latest, nullptr,
                                                     nullptr);
    return saves;
}

std::vector<std::string>& FirebaseCouponBox::couponSaves() {
    auto& saves = s_couponSaves();
    // The value is null until a list has been stored, and again after ResetStatics. Do not keep
    // the returned reference: replacing the value can free the vector behind it.
    if (!saves.value()) saves.value(std::make_shared<std::vector<std::string>>());
    return *saves.value();
}

bool FirebaseCouponBox::IsCouponRewarded(const std::string& code) {
    const auto& list = couponSaves();
    return std::find(list.begin(), list.end(), code) != list.end();
}

// Adds without looking for a duplicate; Check tests IsCouponRewarded just before calling it.
void FirebaseCouponBox::AddCouponRewarded(const std::string& code) {
    couponSaves().push_back(code);
    s_couponSaves().SaveLocal();
}

// ---------------------------------------------------------------- redemption

void FirebaseCouponBox::Fail(const std::string& code, ERROR error) { onFirebaseCouponFailed.Call(code, error); }

void FirebaseCouponBox::RequestCouponReward(const std::string& code) {
    // An empty code would look up the bare key prefix, so it is turned away before anything else.
    if (code.empty()) return Fail(code, ERROR::NOT_EXIST);
    // Until the player's data is loaded the redeemed list says nothing reliable, so this test
    // comes before IsCouponRewarded.
    if (!CloudManager::isDataLoaded()) return Fail(code, ERROR::NOT_INITIALIZED);
    if (IsCouponRewarded(code)) return Fail(code, ERROR::REWARDED);
    // Whatever the fetch's result, the check runs on the values the configuration holds.
    const bool started = FirebaseConfig::FetchAsync(EventEx::On<bool>([code](bool) { Check(code); }));
    // A throttled fetch never calls back, so the check runs here at once and the outcome event
    // fires before this method returns.
    if (!started) Check(code);
}

void FirebaseCouponBox::Check(const std::string& code) {
    // The player's state may have changed while the fetch ran (the same code redeemed by a
    // second request, or the player's data reloaded after a restore).
    if (!CloudManager::isDataLoaded()) return Fail(code, ERROR::NOT_INITIALIZED);
    if (IsCouponRewarded(code)) return Fail(code, ERROR::REWARDED);
    // The code is appended unchanged: typing ABC reads the key "COUPON_ID_ABC", and case or spaces
    // make a different key.
    const std::optional<FirebaseCouponData> coupon =
        FirebaseRecord::Get<FirebaseCouponData>(KEY_COUPON_ID_PREFIX + code);
    if (!coupon) return Fail(code, ERROR::NOT_EXIST);
    // EXPIRED stands for both sides of the period, so a coupon that has not started yet reports it
    // too.
    if (!coupon->IsAvailable(TimeManager::LocalNow())) return Fail(code, ERROR::EXPIRED);
    // Recorded first, so a listener that asks again finds the code redeemed.
    AddCouponRewarded(code);
    // Attachments go out one by one in record order, and the coupon event follows, so its
    // listeners run after the attachment listeners.
    if (coupon->m_lstAttachments)
        for (const auto& a : *coupon->m_lstAttachments) s_recvAttachment.Call(a);
    onFirebaseCouponRewarded.Call(*coupon);
}

void FirebaseCouponBox::ProcessAttachment(FirebaseCouponData::AttachmentData) {}

void FirebaseCouponBox::OnCreate() {
    s_couponSaves();
    s_recvAttachment.Add(EventEx::Bind<&FirebaseCouponBox::ProcessAttachment>(this));
}

void FirebaseCouponBox::OnDestroyed() {
    // Takes the same method and object as the Add in OnCreate; without it the static event would
    // keep a binding to a destroyed component.
    s_recvAttachment.Delete(EventEx::Bind<&FirebaseCouponBox::ProcessAttachment>(this));
}

void FirebaseCouponBox::ResetStatics() {
    onFirebaseCouponRewarded.DeleteAll();
    onFirebaseCouponFailed.DeleteAll();
    s_recvAttachment.DeleteAll();
    // Drops the list but keeps the CloudData object; couponSaves puts a new empty list in place on
    // the next access.
    s_couponSaves().value(nullptr);
}

// ---------------------------------------------------------------- popup

void UICouponBox::Initialize(const std::string& defaultMsg, const std::string& errorCloud,
                             const std::string& errorNotExist, const std::string& errorExpired,
                             const std::string& errorRewarded) {
    m_szDefaultMsg = defaultMsg;
    m_szErrorCloud = errorCloud;
    m_szErrorNotExist = errorNotExist;
    m_szErrorExpired = errorExpired;
    m_szErrorRewarded = errorRewarded;
}

void UICouponBox::OnStart() {
    // Enter in the field and a click on the button both end in Submit.
    InputFieldEx::AddListnerOnEnter(m_inputCoupon.get(), EventEx::Bind<&UICouponBox::Submit>(this), true);
    ButtonEx::AddListnerOnClick(m_btnInput.get(), EventEx::Bind<&UICouponBox::OnClickInput>(this), true);
    FirebaseCouponBox::onFirebaseCouponRewarded.Add(EventEx::Bind<&UICouponBox::OnRewarded>(this));
    FirebaseCouponBox::onFirebaseCouponFailed.Add(EventEx::Bind<&UICouponBox::OnFailed>(this));
    // With no default message given, the text already set in the label becomes the default. It is
    // read here, before ShowMessage can overwrite it with an error.
    if (m_szDefaultMsg.empty() && m_txtMessage) m_szDefaultMsg = m_txtMessage->text;
}

void UICouponBox::OnDestroyed() {
    FirebaseCouponBox::onFirebaseCouponRewarded.Delete(EventEx::Bind<&UICouponBox::OnRewarded>(this));
    FirebaseCouponBox::onFirebaseCouponFailed.Delete(EventEx::Bind<&UICouponBox::OnFailed>(this));
    // A popup destroyed while open does not pass through Close, so the pause is given back here as
    // well.
    m_pauseHandler.Resume();
    UIPopupGlobal<UICouponBox>::OnDestroyed();
}

void UICouponBox::Open(const EventEx::On<>& onClose) {
    UIPopupGlobal<UICouponBox>::Open(onClose);
    m_pauseHandler.Pause();
    // Replaces an error left over from the last time the popup was open.
    ShowMessage(m_szDefaultMsg);
}

void UICouponBox::Close() {
    // The token goes back before the close callback runs, so a callback that opens the popup
    // again leaves it holding its pause.
    m_pauseHandler.Resume();
    UIPopupGlobal<UICouponBox>::Close();
}

void UICouponBox::Submit(std::string code) { FirebaseCouponBox::RequestCouponReward(code); }

// Without an input field the code is empty, which comes back as NOT_EXIST and shows that message.
void UICouponBox::OnClickInput() { Submit(m_inputCoupon ? m_inputCoupon->text() : std::string()); }

// The events are static and the coupon is not compared with the typed code, so a redemption
// started elsewhere closes the popup too.
void UICouponBox::OnRewarded(FirebaseCouponData) { Close(); }

void UICouponBox::OnFailed(std::string, FirebaseCouponBox::ERROR error) {
    switch (error) {
    case FirebaseCouponBox::ERROR::NOT_INITIALIZED: return ShowMessage(m_szErrorCloud);
    case FirebaseCouponBox::ERROR::NOT_EXIST: return ShowMessage(m_szErrorNotExist);
    case FirebaseCouponBox::ERROR::EXPIRED: return ShowMessage(m_szErrorExpired);
    case FirebaseCouponBox::ERROR::REWARDED: return ShowMessage(m_szErrorRewarded);
    }
    // Reached for a value outside the four named errors, since each case above returns.
    ShowMessage(m_szDefaultMsg);
}

void UICouponBox::ShowMessage(const std::string& message) {
    if (engine::ui::Text* t = m_txtMessage.get()) t->text = message;
}

} // namespace Tamri
