/*
 * Runs the options panel through shared settings: a click on sound, music or frame rate only
 * writes the new value, and the icons and the number follow through the observers that OnStart
 * adds and OnDestroyed removes. A change made elsewhere reaches the panel by the same path.
 * Opening and closing both go through Show, whose m_bShow flag keeps the calls to the pause
 * handler paired.
 */
#include "ui/game/UIOptions.h"

#include <string>

#include "data/SoundObject.h"
#include "framework/FrameRateManager.h"
#include "framework/GameObjectExtensions.h"
#include "game/CommonUI.h"
#include "game/PlayManager.h"
#include "game/rules/Defines.h"
#include "ui/game/UIRecords.h"

namespace Pelmora {

using Tamri::SoundObjectBase;
using Tamri::EventEx::Bind;
using SoundType = Tamri::SoundObjectBase::TYPE;

// Takes the starting state from the scene, so the first Show compares against what the root really
// is.
void UIOption::OnCreate() {
    if (engine::GameObject* root = m_objRoot.get()) m_bShow = root->activeSelf();
}

void UIOption::OnStart() {
    // Bring both icons in line with the stored switches before the observers take over later
    // changes.
    OnSound(SoundObjectBase::IsOn(SoundType::SOUNDS));
    OnMusic(SoundObjectBase::IsOn(SoundType::MUSIC));
    SoundObjectBase::AddObserver(SoundType::SOUNDS, Bind<&UIOption::OnSound>(this));
    SoundObjectBase::AddObserver(SoundType::MUSIC, Bind<&UIOption::OnMusic>(this));
    Tamri::FrameRateManager::currentFrameRate.AddObserver(Bind<&UIOption::OnFrameRate>(this), true);
}

void UIOption::OnDestroyed() {
    // A panel destroyed while open would otherwise leave the game paused.
    m_pauseHandler.Resume();
    SoundObjectBase::DelObserver(SoundType::SOUNDS, Bind<&UIOption::OnSound>(this));
    SoundObjectBase::DelObserver(SoundType::MUSIC, Bind<&UIOption::OnMusic>(this));
    Tamri::FrameRateManager::currentFrameRate.DelObserver(Bind<&UIOption::OnFrameRate>(this));
}

void UIOption::Show(bool bShow) {
    // A repeated call changes nothing: no second pause, and the contents keep their scroll
    // position.
    if (m_bShow == bShow) return;
    m_bShow = bShow;
    Tamri::GameObjectExtensions::SafeSetActive(m_objRoot, bShow);
    Tamri::GameObjectExtensions::SafeSetActive(m_objButton, !bShow);
    if (bShow) m_pauseHandler.Pause();
    else m_pauseHandler.Resume();
    if (engine::RectTransform* rt = m_rtContents ? m_rtContents->rectTransform() : nullptr)
        rt->anchoredPosition.Set(1, 0.f);
}

void UIOption::OnClickSound() { SoundObjectBase::SetOn(SoundType::SOUNDS, !SoundObjectBase::IsOn(SoundType::SOUNDS)); }

void UIOption::OnClickMusic() { SoundObjectBase::SetOn(SoundType::MUSIC, !SoundObjectBase::IsOn(SoundType::MUSIC)); }

// With the defaults, 60 goes to 30 and 30 to 60; an in-between rate such as 45 goes up to 60.
void UIOption::OnClickFrameRate() {
    auto& rate = Tamri::FrameRateManager::currentFrameRate;
    rate.value(rate.value() >= m_iFrameRateHigh ? m_iFrameRateLow : m_iFrameRateHigh);
}

void UIOption::OnClickSave() {
    CommonUI::ShowYesNo(Defines::Text::CLOUD_BACKUP_TITLE, Defines::Text::CLOUD_BACKUP_MESSAGE,
                        CommonUI::On(Bind<&PlayManager::SaveCloudOnce>()), CommonUI::On());
}

void UIOption::OnClickLoad() {
    CommonUI::ShowYesNo(Defines::Text::CLOUD_LOAD_TITLE, Defines::Text::CLOUD_LOAD_MESSAGE,
                        CommonUI::On(Bind<&PlayManager::LoadCloudOnce>()), CommonUI::On());
}

void UIOption::onClickRecord() { UIRecord::ShowRecord(); }

void UIOption::OnSound(bool on) { Tamri::GameObjectExtensions::SafeSetActive(m_objSoundOff, !on); }

void UIOption::OnMusic(bool on) { Tamri::GameObjectExtensions::SafeSetActive(m_objMusicOff, !on); }

void UIOption::OnFrameRate(int frameRate) {
    Tamri::GameObjectExtensions::SafeSetActive(m_objFrameRateDown, frameRate < m_iFrameRateHigh);
    if (engine::ui::Text* t = m_txtFrameRate.get()) t->text = std::to_string(frameRate);
}

} // namespace Pelmora
