#pragma once
// The game's own popups: a root object shown and hidden with an open and a close sound, the OK,
// Yes/No and OK-with-money popups that show finished texts, and the popup manager that turns the
// notice requests and the board's and flow's confirmations into them. Every button first closes
// its popup and then runs its callback, so a callback may open the same popup again. A popup the
// manager needs but does not have runs the OK (or Yes) callback at once.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/GameObject.h"
#include "engine/ui/Text.h"
#include "framework/CachedMonoBehaviour.h"
#include "framework/EventEx.h"

namespace engine {
class AudioClip;
} // namespace engine
namespace Tamri {
class SoundObject;
} // namespace Tamri

namespace Pelmora {

class UIPopupBase : public Tamri::CachedMonoBehaviour {
public:
    using On = Tamri::EventEx::On<>;

    std::string m_szName;
    engine::Ref<engine::GameObject> m_objRoot;
    engine::Ref<Tamri::SoundObject> m_soundObject;
    std::shared_ptr<engine::AudioClip> m_audioOpen;
    std::shared_ptr<engine::AudioClip> m_audioClose;

    const std::string& popupName() const { return m_szName; }
    bool isOpend() const;
    virtual void Open();
    virtual void Close();

protected:
    void OnCreate() override;
};

class UIPopupOk : public UIPopupBase {
public:
    engine::Ref<engine::ui::Text> m_txtTitle;
    engine::Ref<engine::ui::Text> m_txtMessage;
    Tamri::EventEx::Type<> m_onClick;

    using UIPopupBase::Open;
    void Open(const std::string& szTitle, const std::string& szMessage, const On& onClick);
    void OnClickOk();
};

class UIPopupYesNo : public UIPopupOk {
public:
    Tamri::EventEx::Type<> m_onClickNo;

    using UIPopupOk::Open;
    void Open(const std::string& szTitle, const std::string& szMessage, const On& onClickYes, const On& onClickNo);
    void OnClickNo();
};

class UIPopupOkMoney : public UIPopupOk {
public:
    // The amount in the colours of the result popups: a gain (or nothing) in gold, a loss in red.
    static inline const engine::ui::Color GAIN_COLOR = engine::ui::Color::Bytes(255, 214, 102);
    static inline const engine::ui::Color LOSS_COLOR = engine::ui::Color::Bytes(255, 112, 100);

    engine::Ref<engine::ui::Text> m_txtMoney;

    using UIPopupOk::Open;
    void Open(const std::string& szTitle, const std::string& szMessage, const On& onClick, int64_t iMoney);
};

class UIPopupManager : public engine::Component {
public:
    using On = Tamri::EventEx::On<>;

    engine::Ref<UIPopupOk> m_uiPopupOk;
    engine::Ref<UIPopupYesNo> m_uiPopupYesNo;
    engine::Ref<UIPopupOkMoney> m_uiPopupOkMoney;
    engine::Ref<UIPopupOkMoney> m_uiSpecialPopupOkMoney;

    void OpenOkPopup(std::string title, std::string message, On onClickOk);
    void OpenYesNoPopup(std::string title, std::string message, On onClickYes, On onClickNo);
    void OpenOkMoneyPopup(std::string title, std::string message, int64_t money, On onConfirm);
    void OpenSpecialOkMoneyPopup(std::string title, std::string message, int64_t money, On onConfirm);

    void OnDrawGame(On confirm);
    void OnFirstShit(int64_t money, On confirm);
    void OnThreeShit(int64_t money, On confirm);
    void OnRvWinPrize(int64_t money);
    void OnRvRestoreLoss(int64_t money);
    void OnRvRestoreBankruptcy(int64_t money);
    void OnRequestReview(On onReview);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroyed() override;

private:
    bool m_bSubscribed = false;
};

} // namespace Pelmora
