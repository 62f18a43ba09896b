#include "ui/game/UIRuleToggles.h"

#include "game/rules/Defines.h"

namespace Pelmora {

using Tamri::EventEx::Bind;

void UIButtonJokerCount::OnStart() { PlayManager::bonesPeeCount().Subscribe(Bind<&UIButtonJokerCount::OnBonusPeeCount>(this), true); }

void UIButtonJokerCount::OnDestroyed() { PlayManager::bonesPeeCount().Unsubscribe(Bind<&UIButtonJokerCount::OnBonusPeeCount>(this)); }

void UIButtonJokerCount::OnClick() { PlayManager::bonesPeeCount().Value(m_iBonusPeeCount); }

void UIButtonJokerCount::OnBonusPeeCount(int count) {
    if (engine::GameObject* on = m_objOn.get()) on->SetActive(count == m_iBonusPeeCount);
}

void UIButtonShareGostop::OnFirstRun() {
    Tamri::UIButtonShare::OnFirstRun();
    Initialize(Defines::Text::SHARE_GAME_MESSAGE, Defines::Text::SHARE_GAME_SUBJECT, Defines::Text::SHARE_GAME_TITLE,
               Defines::Store::MARKET_URL());
}

} // namespace Pelmora
