/*
 * Lets the player pick one bonus-card count from several buttons that share a setting.
 */
#include "ui/game/UIRuleToggles.h"

#include "framework/GameObjectExtensions.h"

namespace Pelmora {

using Tamri::EventEx::Bind;

void UIButtonJokerCount::OnStart() {
    PlayManager::bonesPeeCount().Subscribe(Bind<&UIButtonJokerCount::OnBonusPeeCount>(this), true);
}

void UIButtonJokerCount::OnDestroyed() {
    PlayManager::bonesPeeCount().Unsubscribe(Bind<&UIButtonJokerCount::OnBonusPeeCount>(this));
}

// Only the setting is written; the markers, including the previously chosen button's, follow
// through OnBonusPeeCount.
void UIButtonJokerCount::OnClick() { PlayManager::bonesPeeCount().Value(m_iBonusPeeCount); }

void UIButtonJokerCount::OnBonusPeeCount(int count) {
    Tamri::GameObjectExtensions::SafeSetActive(m_objOn, count == m_iBonusPeeCount);
}

} // namespace Pelmora
