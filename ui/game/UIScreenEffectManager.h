#pragma once
// Full-screen effects that announce what just happened on the board: a new combination, a go, a
// stop, a cleaned table. An effect does not play when it is triggered: it reserves itself in one
// static queue, and the board asks the queue to play at fixed points of a turn
// (PlayBoard::onPlayScreenEffects); the queue plays its effects one after another, each for its
// own play time of game time, and answers the board when the last has ended. A combination effect
// drops the waiting combination effects that it supersedes before it queues itself.
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/audio/Audio.h"
#include "engine/ui/Text.h"
#include "framework/CachedMonoBehaviour.h"
#include "framework/EventEx.h"
#include "game/rules/Combination.h"

namespace Pelmora {

class Calculator;
class UIScreenEffect;

using UIScreenEffectQueue = std::queue<engine::Ref<UIScreenEffect>>;

class UIScreenEffect : public Tamri::CachedMonoBehaviour {
public:
    using OnReserve = Tamri::EventEx::On<UIScreenEffect*>;

    // How long the effect stays shown (game time); 0 or less schedules no end.
    float m_fPlayTime = 2.f;
    // Raised when the effect's trigger happened; the manager puts its reserve operation here.
    Tamri::EventEx::Type<UIScreenEffect*> m_onEnoughCondition;

    // Shown while its own object is active.
    bool isPlaying() const { return gameObject().activeSelf(); }

    // Hides and shows its object again (so its animation restarts) and schedules the end.
    void PlayEffect();
    void StopEffect();

    virtual void Initialize(const OnReserve& onReserve);
    // Runs on the queue just before this effect is added to it.
    virtual void CheckConflictReserved(UIScreenEffectQueue& queue);
    virtual void Clear() {}

protected:
    void OnUpdate() override;

private:
    double m_dStopTime = -1.0; // game time of the scheduled end; negative: none
};

class UIScreenEffectCombi : public UIScreenEffect {
public:
    CombinationPtr m_combiCheck;
    CombinationList m_combiCancel;

    void Initialize(const OnReserve& onReserve) override;
    // Drops every waiting combination effect whose combination is in m_combiCancel.
    void CheckConflictReserved(UIScreenEffectQueue& queue) override;
    void Clear() override;

    void OnAddNewCombi(Calculator* calculator, CombiInfoPtr info);
    bool Cancels(const UIScreenEffectCombi& other) const;

    // Also for an effect that never ran (hidden all along): it stops listening when freed.
    ~UIScreenEffectCombi() override { UIScreenEffectCombi::Clear(); }

protected:
    void OnDestroyed() override { Clear(); }
};

class UIScreenEffectGo : public UIScreenEffect {
public:
    std::vector<engine::Ref<engine::ui::Text>> m_txtGoCount;
    std::vector<std::shared_ptr<engine::AudioClip>> m_audioClips;

    void Initialize(const OnReserve& onReserve) override;
    void Clear() override;
    // The count texts and the voice at the go itself; the picture when the queue plays it.
    void OnGo(int goCount);
    // The clip of a go count: the first for the first go, the last from the clip count on.
    static int ClipIndex(int goCount, int clipCount);

    // Also for an effect that never ran (hidden all along): it stops listening when freed.
    ~UIScreenEffectGo() override { UIScreenEffectGo::Clear(); }

protected:
    void OnDestroyed() override { Clear(); }
};

class UIScreenEffectStop : public UIScreenEffect {
public:
    void Initialize(const OnReserve& onReserve) override;
    void Clear() override;
    void OnStop();

    // Also for an effect that never ran (hidden all along): it stops listening when freed.
    ~UIScreenEffectStop() override { UIScreenEffectStop::Clear(); }

protected:
    void OnDestroyed() override { Clear(); }
};

class UIScreenEffectManager : public engine::Component {
public:
    engine::Ref<UIScreenEffect> m_effectCleanBoard;

    static inline UIScreenEffectQueue s_queueEffects;
    static inline engine::Ref<UIScreenEffect> s_fxPlaying;

    static void Reserve(UIScreenEffect* effect);
    static void Cancel(UIScreenEffect* effect);
    static void ClearEffectQueue();
    static bool isQueuePlaying();
    static bool PlayNext();

    void OnStartPlay();
    void OnCleanBoard();
    void OnPlayScreenEffects(Tamri::EventEx::On<> onDone);
    void InitEffect(UIScreenEffect* effect);
    void ClearEffect(UIScreenEffect* effect);
    engine::Routine CoPlayScreenEffects(Tamri::EventEx::On<> onDone);

    // Forgets the queue and the last played effect (Tamri::ResetAll).
    static void ResetStatics();

protected:
    void OnStart() override;
    void OnDestroyed() override;

private:
    std::vector<UIScreenEffect*> ChildEffects() const;
};

} // namespace Pelmora
