/*
 * Fills a mail row, counts down the time it has left and keeps the waiting-mail badge current.
 * Initialize stores the expiry date before it calls the setters that read it; from then on
 * OnUpdate lets UpdateRemainTime refresh text and bar until the time runs out and the row hides
 * itself. The badge takes its number from the shared mail list when it starts, then from each
 * onUserMailList event.
 */
#include "services/UIMailBox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "data/DateTimeExtensions.h"
#include "data/TimeFormat.h"
#include "framework/TimeManager.h"

namespace Tamri {

// The limits are sorted first because std::clamp needs low <= high. An empty range shows a full
// bar instead of dividing by 0; 1800 in 0..7200 fills 0.25.
void UIMailSlider::value(float v) {
    m_fValue = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    if (engine::ui::Image* fill = m_imgFill.get()) {
        const float range = maxValue - minValue;
        fill->fillAmount = range == 0.f ? 1.f : (m_fValue - minValue) / range;
    }
}

void UIMailBoxItem::Initialize(const IMailData* mail) {
    m_iMailID = mail ? mail->ID() : 0;
    m_dateExpire = mail ? mail->expireTime() : engine::DateTime::MaxValue();
    // No real count yet, so the first UpdateRemainTime sees a change and writes the text.
    m_iRemainSec = INT32_MAX;
    if (auto* t = m_txtTitle.get()) t->text = mail ? mail->title() : std::string();
    if (auto* t = m_txtBody.get()) t->text = mail ? mail->body() : std::string();
    SetSendTime(mail ? mail->sendTime() : engine::DateTime::MinValue());
    SetExpireTime(mail ? mail->expireHours() : 0);
    SetAttachment(mail ? mail->attachments() : std::nullopt);
}

void UIMailBoxItem::SetSendTime(const engine::DateTime& t) {
    if (engine::ui::Text* text = m_txtSendTime.get()) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.Year(), t.Month(), t.Day(), t.Hour(),
                      t.Minute(), t.Second());
        text->text = buf;
    }
}

void UIMailBoxItem::SetExpireTime(int32_t hours) {
    if (!(m_dateExpire < engine::DateTime::MaxValue())) {
        // 0 stops OnUpdate from counting, and returning here keeps a mail without expiry visible.
        m_iRemainSec = 0;
        if (auto* o = m_objExpireTime.get()) o->SetActive(false);
        return;
    }
    UpdateRemainTime();
    if (auto* o = m_objExpireTime.get()) o->SetActive(true);
    if (auto* s = m_sliderExpireTime.get()) {
        s->minValue = 0.f;
        s->maxValue = static_cast<float>(hours) * 3600.f;
        // Set again after the range: the write inside UpdateRemainTime was clamped to the old
        // limits.
        s->value(static_cast<float>(m_iRemainSec));
    }
}

void UIMailBoxItem::UpdateRemainTime() {
    // Rounded up, so 0.2 s left still reads 1 and 0 comes only when the time is up; clamped
    // because an out-of-range cast to an integer is undefined.
    const double seconds = std::ceil((m_dateExpire - TimeManager::LocalNow()).TotalSeconds());
    const int32_t remain =
        static_cast<int32_t>(std::clamp(seconds, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
    if (remain != m_iRemainSec) {
        m_iRemainSec = remain;
        if (auto* t = m_txtExpireTime.get())
            t->text = IntExtensions::RemainSecondsToString(remain, TimeFormat::Default);
        if (auto* s = m_sliderExpireTime.get()) s->value(static_cast<float>(remain));
    }
    if (m_iRemainSec <= 0) gameObject().SetActive(false);
}

void UIMailBoxItem::SetAttachment(const std::optional<std::vector<const IAttachment*>>&) {}

void UIMailBoxItem::OnClickRecv() { FirebaseCloudMailBox::RequestRecvMail(m_iMailID); }

void UIMailBoxItem::OnStart() {
    if (engine::ui::Button* b = m_btnRecv.get()) {
        engine::Ref<UIMailBoxItem> self(this);
        b->onClick.AddListener([self] {
            if (UIMailBoxItem* item = self.get()) item->OnClickRecv();
        });
    }
}

void UIMailBoxItem::OnUpdate() {
    if (m_iRemainSec > 0) UpdateRemainTime();
}

void UIMailIndicator::OnStart() {
    FirebaseCloudMailBox::onUserMailList.Add(EventEx::Bind<&UIMailIndicator::OnUserMailList>(this));
    UpdateCount(static_cast<int32_t>(FirebaseCloudMailBox::userMails().size()));
}

void UIMailIndicator::OnDestroyed() {
    FirebaseCloudMailBox::onUserMailList.Delete(EventEx::Bind<&UIMailIndicator::OnUserMailList>(this));
}

void UIMailIndicator::OnUserMailList(MailList mails) { UpdateCount(static_cast<int32_t>(mails.size())); }

} // namespace Tamri
