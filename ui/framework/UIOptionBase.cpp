/*
 * Keeps the options popup's toggles and language name in step with the shared sound, music, frame
 * rate and language settings. A click on one of the toggles only writes the setting; the toggles
 * themselves are set in OnSound, OnMusic and OnFrameRate, which OnStart registers as observers and
 * OnDestroyed removes. The backup, restore and language clicks hand over to other classes.
 */
#include "ui/framework/UIOptionBase.h"

#include "data/CloudManager.h"
#include "data/SoundObject.h"
#include "framework/FrameRateManager.h"
#include "ui/framework/UIPopupPause.h"

namespace Tamri {

using SoundType = SoundObjectBase::TYPE;

void UIOptionBase::OnStart() {
    m_togSound.SetToggle(SoundObjectBase::IsOn(SoundType::SOUNDS));
    m_togMusic.SetToggle(SoundObjectBase::IsOn(SoundType::MUSIC));
    SoundObjectBase::AddObserver(SoundType::SOUNDS, EventEx::Bind<&UIOptionBase::OnSound>(this));
    SoundObjectBase::AddObserver(SoundType::MUSIC, EventEx::Bind<&UIOptionBase::OnMusic>(this));
    FrameRateManager::currentFrameRate.AddObserver(EventEx::Bind<&UIOptionBase::OnFrameRate>(this), true);
    StringLocalizer::onLanguage.Add(EventEx::Bind<&UIOptionBase::OnChangedLanguage>(this));
    // Called directly so the language name is filled in at once, without waiting for a language
    // change.
    OnChangedLanguage(StringLocalizer::currentLanguage());
    CloseSilently();
}

void UIOptionBase::OnDestroyed() {
    UIPopupGlobal<UIOptionBase>::OnDestroyed();
    // Each Bind here names the same method and object as in OnStart, so that it matches the
    // observer to remove.
    SoundObjectBase::DelObserver(SoundType::SOUNDS, EventEx::Bind<&UIOptionBase::OnSound>(this));
    SoundObjectBase::DelObserver(SoundType::MUSIC, EventEx::Bind<&UIOptionBase::OnMusic>(this));
    FrameRateManager::currentFrameRate.DelObserver(EventEx::Bind<&UIOptionBase::OnFrameRate>(this));
    StringLocalizer::onLanguage.Delete(EventEx::Bind<&UIOptionBase::OnChangedLanguage>(this));
}

void UIOptionBase::Open(const EventEx::On<>& onClose) {
    UIPopupGlobal<UIOptionBase>::Open(onClose);
    // Runs at each opening, also when the popup is already open and the base has returned early.
    if (engine::GameObject* c = m_rtContents.get())
        if (engine::RectTransform* rt = c->rectTransform()) rt->anchoredPosition.Set(1, 0.f);
}

void UIOptionBase::OnClickSound() { OnClickSound(!SoundObjectBase::IsOn(SoundType::SOUNDS)); }
void UIOptionBase::OnClickSound(bool on) { SoundObjectBase::SetOn(SoundType::SOUNDS, on); }
void UIOptionBase::OnClickMusic() { OnClickMusic(!SoundObjectBase::IsOn(SoundType::MUSIC)); }
void UIOptionBase::OnClickMusic(bool on) { SoundObjectBase::SetOn(SoundType::MUSIC, on); }
// Any rate below the high one switches up: with 60 and 30 as the rates, a current 30 or 45 goes to
// 60, and 60 goes to 30.
void UIOptionBase::OnClickFrameRate() {
    OnClickFrameRate(FrameRateManager::currentFrameRate.value() < m_iFrameRateHigh);
}
void UIOptionBase::OnClickFrameRate(bool high) {
    FrameRateManager::currentFrameRate.value(high ? m_iFrameRateHigh : m_iFrameRateLow);
}
void UIOptionBase::OnClickSave() { CloudManager::AskSaveCloud(); }
void UIOptionBase::OnClickLoad() { CloudManager::AskLoadCloud(); }
void UIOptionBase::OnClickLanguage() { UIPopupGlobal<UIPopupLanguage>::RequestOpen({}); }
// The close is silent but still runs the close callback of the current opening.
void UIOptionBase::OnClickRecord() { CloseSilently(); }
void UIOptionBase::OnClickCoupon() { CloseSilently(); }

void UIOptionBase::OnSound(bool on) { m_togSound.SetToggle(on); }
void UIOptionBase::OnMusic(bool on) { m_togMusic.SetToggle(on); }
void UIOptionBase::OnFrameRate(int frameRate) { m_togFrame.SetToggle(frameRate < m_iFrameRateHigh); }

void UIOptionBase::OnChangedLanguage(StringLocalizer::LANGUAGE language) {
    if (engine::ui::Text* t = m_txtLanguage.get()) t->text = StringLocalizer::GetLanguageName(language);
}

} // namespace Tamri
