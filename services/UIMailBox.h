/*
 * Opening the popup asks FirebaseMailBox for a refresh; lists arrive through the onUserMailList
 * event, not as a return value. OnUserMailList borrows plain pointers from the list and ListMails
 * rebuilds the rows from them, calling Initialize on each row. The popup and the badge subscribe
 * in OnStart and unsubscribe in OnDestroyed, and both calls must name the same method and object.
 * T needs an Initialize that takes an IMailData pointer.
 */
#pragma once
// The mailbox's screens: UIMailBox<T>, a mailbox popup listing the player's mails in rows of type
// T (the game has no concrete one); UIMailBoxItem, one row with its receive button and the time
// left before the mail expires; UIMailSlider, the row's time-left bar; UIMailIndicator, the
// waiting-mail badge. The mails themselves are services/FirebaseMailBox.h.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "data/ChildMaker.h"
#include "engine/DateTime.h"
#include "engine/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/EventEx.h"
#include "services/FirebaseMailBox.h"
#include "ui/framework/UIControlHelpers.h"
#include "ui/framework/UIPopupGlobal.h"

namespace Tamri {

// A slider's range and value, with an optional fill picture that shows value within the range.
class UIMailSlider : public engine::Component {
public:
    float minValue = 0.f;
    float maxValue = 1.f;
    engine::Ref<engine::ui::Image> m_imgFill;

    float value() const { return m_fValue; }
    void value(float v);

private:
    // Clamped only when value(v) is called: after changing minValue or maxValue, set the value
    // again.
    float m_fValue = 0.f;
};

class UIMailBoxItem : public engine::Component {
public:
    engine::Ref<engine::ui::Text> m_txtTitle, m_txtBody;
    engine::Ref<engine::ui::Button> m_btnRecv;
    engine::Ref<engine::ui::Text> m_txtSendTime, m_txtExpireTime;
    engine::Ref<UIMailSlider> m_sliderExpireTime;
    engine::Ref<engine::GameObject> m_objExpireTime;
    int32_t m_iMailID = 0;
    // MaxValue stands for a mail that does not expire.
    engine::DateTime m_dateExpire = engine::DateTime::MaxValue();
    int32_t m_iRemainSec = INT32_MAX;

    virtual void Initialize(const IMailData* mail);
    virtual void SetSendTime(const engine::DateTime& sendTime);
    virtual void SetExpireTime(int32_t hours);
    virtual void SetAttachment(const std::optional<std::vector<const IAttachment*>>& attachments);
    virtual void OnClickRecv();
    // Follows the object that SetExpireTime switches on or off, so it is false for a row without
    // that object.
    bool isExistExpireTime() const { return m_objExpireTime && m_objExpireTime->activeSelf(); }

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    void UpdateRemainTime();
};

template<class T> class UIMailBox : public UIPopupGlobal<UIMailBox<T>> {
    using Base = UIPopupGlobal<UIMailBox<T>>;

public:
    engine::Ref<engine::GameObject> m_objItemRoot;
    std::shared_ptr<engine::Prefab> m_prefabItem;
    engine::Ref<ChildMaker> m_mailItemMaker;

    void Open(const EventEx::On<>& onClose) override {
        Base::Open(onClose);
        // Goes back to the position that ListMails saved with BackupPosition.
        if (ChildMaker* maker = m_mailItemMaker.get()) maker->RestorePosition();
        FirebaseMailBox::RefreshMailBox();
    }
    using Base::Open;

    virtual void ListMails(const std::vector<const IMailData*>* mails) {
        ChildMaker* maker = m_mailItemMaker.get();
        // A null list keeps the rows already shown; an empty one clears them.
        if (!mails || !maker) return;
        maker->ClearChildren();
        for (const IMailData* mail : *mails) {
            if (!mail) continue;
            if (T* row = maker->template CreateChild<T>()) row->Initialize(mail);
        }
        maker->BackupPosition();
    }
    virtual void OnUserMailList(MailList mails) {
        // These pointers own nothing: a row must copy in Initialize what it needs later, as
        // UIMailBoxItem does with the id and the expiry date.
        std::vector<const IMailData*> list;
        for (const MailPtr& m : mails) list.push_back(m.get());
        ListMails(&list);
    }

protected:
    void OnDestroyed() override {
        Base::OnDestroyed();
        FirebaseCloudMailBox::onUserMailList.Delete(EventEx::Bind<&UIMailBox::OnUserMailList>(this));
    }
    void OnCreate() override {
        Base::OnCreate();
        // A maker set beforehand is kept; otherwise one is made from the item root and the prefab.
        if (!m_mailItemMaker) m_mailItemMaker = ChildMaker::CreateChildMaker(m_objItemRoot.get(), m_prefabItem);
    }
    void OnStart() override {
        FirebaseCloudMailBox::onUserMailList.Add(EventEx::Bind<&UIMailBox::OnUserMailList>(this));
    }
};

class UIMailIndicator : public UIBaseIndicator {
protected:
    void OnStart() override;
    void OnDestroyed() override;

private:
    void OnUserMailList(MailList mails);
};

} // namespace Tamri
