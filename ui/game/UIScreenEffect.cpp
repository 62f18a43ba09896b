/*
 * Picks one effect for a win by its score, shows it with the money won and reports back when its
 * time is up. OnPlayerWin starts the effect and stores the callback, OnUpdate ends it on the
 * unscaled clock, and Stop hides it. They share m_curEffect, which is null while nothing plays.
 */
#include "ui/game/UIScreenEffect.h"

#include "engine/Time.h"
#include "framework/GameObjectExtensions.h"
#include "game/rules/Defines.h"
#include "ui/game/UIGamePopups.h"

namespace Pelmora {

using Tamri::EventEx::Bind;

void UIWinEffect::OnStart() { UIResultWin::onPlayerWinEffect.Add(Bind<&UIWinEffect::OnPlayerWin>(this)); }
void UIWinEffect::OnDestroyed() { UIResultWin::onPlayerWinEffect.Delete(Bind<&UIWinEffect::OnPlayerWin>(this)); }

void UIWinEffect::Stop() {
    if (m_curEffect) Tamri::GameObjectExtensions::SafeSetActive(m_curEffect->m_objEffect, false);
    m_curEffect = nullptr;
}

void UIWinEffect::OnPlayerWin(int score, int64_t money, Tamri::EventEx::On<> onFinished) {
    if (m_curEffect) {
        Stop();
        m_onFinished.DeleteAll();
    }
    const EffectInfo* chosen = nullptr;
    // With thresholds 3, 7 and 15 a score of 10 picks 7; a threshold of 0 or below never matches.
    for (const EffectInfo& e : m_lstEffectInfos)
        if (e.activeScore() > 0 && e.activeScore() <= score && (!chosen || e.activeScore() > chosen->activeScore()))
            chosen = &e;
    engine::GameObject* obj = chosen ? chosen->m_objEffect.get() : nullptr;
    if (!obj) {
        onFinished.Invoke();
        return;
    }
    if (engine::ui::Text* t = chosen->m_txtMoney.get()) t->text = Defines::Text::GetMoneyText(money);
    obj->SetActive(false);
    obj->SetActive(true);
    obj->transform().SetAsLastSibling();
    m_curEffect = chosen;
    m_fEndTime = static_cast<float>(engine::Time::unscaledTime()) + chosen->playTime();
    m_onFinished.Set(onFinished);
}

void UIWinEffect::OnUpdate() {
    if (!m_curEffect || static_cast<float>(engine::Time::unscaledTime()) < m_fEndTime) return;
    Stop();
    const Tamri::EventEx::On<> done = m_onFinished.Get();
    // Emptied before the call, so that a callback which starts another effect does not lose the
    // callback stored for it.
    m_onFinished.DeleteAll();
    done.Invoke();
}

} // namespace Pelmora
