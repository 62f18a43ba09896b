/*
 * Declares a component that holds effects with score thresholds and plays at most one of them at a
 * time, until an end time on the unscaled clock.
 */
#pragma once
// The big win effect chosen by the winning score, played before the win screen opens.
#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/Text.h"
#include "framework/EventEx.h"

namespace Pelmora {

class UIWinEffect : public engine::Component {
public:
    struct EffectInfo {
        int m_iActiveScore = 0;
        float m_fPlayTime = 2.f;
        engine::Ref<engine::GameObject> m_objEffect;
        engine::Ref<engine::ui::Text> m_txtMoney;
        int activeScore() const { return m_iActiveScore; }
        float playTime() const { return m_fPlayTime; }
    };

    std::vector<EffectInfo> m_lstEffectInfos;
    // Points into m_lstEffectInfos, so that vector must not grow or be reassigned while an effect
    // plays. Null means idle.
    const EffectInfo* m_curEffect = nullptr;
    float m_fEndTime = 0.f;
    Tamri::EventEx::Type<> m_onFinished;

    void OnPlayerWin(int score, int64_t money, Tamri::EventEx::On<> onFinished);
    bool isPlaying() const { return m_curEffect != nullptr; }

protected:
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroyed() override;

private:
    void Stop();
};

} // namespace Pelmora
