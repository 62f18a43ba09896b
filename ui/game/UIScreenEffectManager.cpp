/*
 * Turns game events into queued effects and plays them from a routine. OnStart hands Reserve to
 * the child effects through Initialize, which also subscribes an effect to its own event; when
 * that event fires, the effect passes itself to m_onEnoughCondition and so lands in
 * s_queueEffects. CoPlayScreenEffects then alternates PlayNext with waiting for isQueuePlaying to
 * turn false. The queue and the playing effect are static, so they do not end with a manager:
 * ClearEffectQueue empties them when play starts, ResetStatics on a global reset.
 */
#include "ui/game/UIScreenEffectManager.h"

#include <algorithm>

#include "engine/Time.h"
#include "framework/CollectionExtensions.h"
#include "framework/StaticReset.h"
#include "game/PlayBoard.h"
#include "game/SoundManager.h"
#include "game/rules/Calculator.h"

namespace Pelmora {

namespace {
const Tamri::StaticReset kResetUIScreenEffectManager("UIScreenEffectManager", &UIScreenEffectManager::ResetStatics,
                                                     Tamri::StaticReset::Stage::Screens);
} // namespace

using Tamri::EventEx::Bind;

// ---------------------------------------------------------------- the base effect

void UIScreenEffect::PlayEffect() {
    engine::GameObject& go = gameObject();
    go.SetActive(false);
    go.SetActive(true);
    // With a play time of 2 at time 10 the effect ends at 12. With 0 it stays up, and the queue
    // waits, until something else hides it.
    m_dStopTime = m_fPlayTime > 0.f ? engine::Time::time() + static_cast<double>(m_fPlayTime) : -1.0;
}

void UIScreenEffect::StopEffect() {
    m_dStopTime = -1.0;
    // Hiding the object is what ends the effect for the queue, since isPlaying reads only the
    // active flag.
    gameObject().SetActive(false);
}

void UIScreenEffect::OnUpdate() {
    // Without the sign test an effect that has no scheduled end would stop at once, because the
    // clock is already past -1.
    if (m_dStopTime >= 0.0 && engine::Time::time() >= m_dStopTime) StopEffect();
}

void UIScreenEffect::Initialize(const OnReserve& onReserve) { m_onEnoughCondition.Add(onReserve); }

void UIScreenEffect::CheckConflictReserved(UIScreenEffectQueue&) {}

// ---------------------------------------------------------------- combination

void UIScreenEffectCombi::Initialize(const OnReserve& onReserve) {
    UIScreenEffect::Initialize(onReserve);
    if (m_combiCheck) Calculator::onAddNewCombi.Add(Bind<&UIScreenEffectCombi::OnAddNewCombi>(this));
}

// Reached from the manager's ClearEffect, from OnDestroyed and from the destructor, so the same
// handler may be deleted more than once.
void UIScreenEffectCombi::Clear() { Calculator::onAddNewCombi.Delete(Bind<&UIScreenEffectCombi::OnAddNewCombi>(this)); }

void UIScreenEffectCombi::OnAddNewCombi(Calculator*, CombiInfoPtr info) {
    // The event carries whichever combination was made, so the effect filters for its own. The
    // calculator is ignored: the effect reserves itself no matter which one reports.
    if (!info || !m_combiCheck || info->name() != m_combiCheck->name()) return;
    m_onEnoughCondition.Call(this);
}

// Combinations are told apart by name: the name is a combination's identity.
bool UIScreenEffectCombi::Cancels(const UIScreenEffectCombi& other) const {
    if (!other.m_combiCheck) return false;
    return std::any_of(m_combiCancel.begin(), m_combiCancel.end(),
                       [&](const CombinationPtr& c) { return c && c->name() == other.m_combiCheck->name(); });
}

void UIScreenEffectCombi::CheckConflictReserved(UIScreenEffectQueue& queue) {
    if (m_combiCancel.empty() || queue.empty()) return;
    // The waiting combination effects this one supersedes, taken in one pass over the queue.
    std::vector<engine::Ref<UIScreenEffect>> superseded;
    // A std::queue cannot be iterated, so a copy is popped empty while the real queue stays as it
    // is. The cast gives null for go and stop effects and for null entries, which therefore stay
    // queued.
    for (UIScreenEffectQueue rest = queue; !rest.empty(); rest.pop())
        if (const auto* combi = dynamic_cast<const UIScreenEffectCombi*>(rest.front().get()); combi && Cancels(*combi))
            superseded.push_back(rest.front());
    if (!superseded.empty()) Tamri::QueueExtensions::RemoveRange(queue, superseded);
}

// ---------------------------------------------------------------- go

void UIScreenEffectGo::Initialize(const OnReserve& onReserve) {
    UIScreenEffect::Initialize(onReserve);
    PlayBoard::onGo.Add(Bind<&UIScreenEffectGo::OnGo>(this));
}

void UIScreenEffectGo::Clear() { PlayBoard::onGo.Delete(Bind<&UIScreenEffectGo::OnGo>(this)); }

int UIScreenEffectGo::ClipIndex(int goCount, int clipCount) {
    if (clipCount <= 0) return -1;
    // With 3 clips, go 1 gives index 0, go 2 gives 1 and go 5 gives 2. The case of no clips has to
    // leave earlier, because std::clamp requires an upper bound that is not below the lower one.
    return std::clamp(goCount - 1, 0, clipCount - 1);
}

void UIScreenEffectGo::OnGo(int goCount) {
    const std::string count = std::to_string(goCount);
    for (const auto& t : m_txtGoCount)
        if (engine::ui::Text* text = t.get()) text->text = count;
    const int clip = ClipIndex(goCount, static_cast<int>(m_audioClips.size()));
    if (clip >= 0 && SoundManager::IsInstantiated())
        SoundManager::Instance()->PlayFxSound(m_audioClips[static_cast<size_t>(clip)]);
    m_onEnoughCondition.Call(this);
}

// ---------------------------------------------------------------- stop

void UIScreenEffectStop::Initialize(const OnReserve& onReserve) {
    UIScreenEffect::Initialize(onReserve);
    PlayBoard::onStop.Add(Bind<&UIScreenEffectStop::OnStop>(this));
}

void UIScreenEffectStop::Clear() { PlayBoard::onStop.Delete(Bind<&UIScreenEffectStop::OnStop>(this)); }

void UIScreenEffectStop::OnStop() { m_onEnoughCondition.Call(this); }

// ---------------------------------------------------------------- the queue

void UIScreenEffectManager::Reserve(UIScreenEffect* effect) {
    if (!effect) return;
    // Runs before the effect is added, so an effect cannot drop the entry it is about to make,
    // even if its cancel list names its own combination.
    effect->CheckConflictReserved(s_queueEffects);
    s_queueEffects.emplace(effect);
}

void UIScreenEffectManager::Cancel(UIScreenEffect* effect) {
    if (!effect) return;
    Tamri::QueueExtensions::Remove(s_queueEffects, effect);
}

void UIScreenEffectManager::ClearEffectQueue() {
    // Clearing the reference alone would leave the effect on screen until its own timer ended it.
    if (UIScreenEffect* fx = s_fxPlaying.get()) fx->StopEffect();
    s_fxPlaying = nullptr;
    s_queueEffects = {};
}

bool UIScreenEffectManager::isQueuePlaying() {
    UIScreenEffect* fx = s_fxPlaying.get();
    // A destroyed effect counts as finished, so the routine does not wait for it forever.
    return fx && fx->isPlaying();
}

bool UIScreenEffectManager::PlayNext() {
    // Cuts a running effect short. CoPlayScreenEffects calls this only after its wait, when the
    // previous effect is already over.
    if (isQueuePlaying()) {
        s_fxPlaying->StopEffect();
        s_fxPlaying = nullptr;
    }
    // An effect destroyed while it waited (a scene reload) is passed over.
    while (!s_queueEffects.empty() && !s_queueEffects.front()) s_queueEffects.pop();
    if (s_queueEffects.empty()) return false;
    UIScreenEffect* next = s_queueEffects.front().get();
    // Taken off before it plays, so the queue holds only waiting effects and Cancel does not touch
    // the running one.
    s_queueEffects.pop();
    s_fxPlaying = next;
    next->PlayEffect();
    return true;
}

void UIScreenEffectManager::ResetStatics() {
    // Unlike ClearEffectQueue this does not stop the playing effect, it only lets go of it.
    s_queueEffects = {};
    s_fxPlaying = nullptr;
}

void UIScreenEffectManager::OnStartPlay() { ClearEffectQueue(); }

void UIScreenEffectManager::OnCleanBoard() {
    if (UIScreenEffect* fx = m_effectCleanBoard.get()) Reserve(fx);
}

void UIScreenEffectManager::OnPlayScreenEffects(Tamri::EventEx::On<> onDone) {
    // The board waits for the answer: a manager that cannot run its routine answers at once.
    if (!isActiveAndEnabled() || isDestroying()) {
        onDone.Invoke();
        return;
    }
    StartRoutine(CoPlayScreenEffects(onDone));
}

engine::Routine UIScreenEffectManager::CoPlayScreenEffects(Tamri::EventEx::On<> onDone) {
    // PlayNext reads the live queue, so effects reserved during playback are played in the same
    // run. An empty queue ends the loop at once and the board gets its answer without a wait.
    while (PlayNext()) {
        while (isQueuePlaying()) co_yield nullptr;
    }
    onDone.Invoke();
}

void UIScreenEffectManager::InitEffect(UIScreenEffect* effect) {
    if (effect) effect->Initialize(Bind<&UIScreenEffectManager::Reserve>());
}

void UIScreenEffectManager::ClearEffect(UIScreenEffect* effect) {
    if (effect) effect->Clear();
}

std::vector<UIScreenEffect*> UIScreenEffectManager::ChildEffects() const {
    return gameObject().GetComponentsInChildren<UIScreenEffect>(true);
}

void UIScreenEffectManager::OnStart() {
    PlayBoard::onStartPlay.Add(Bind<&UIScreenEffectManager::OnStartPlay>(this));
    PlayBoard::onCleanBoard.Add(Bind<&UIScreenEffectManager::OnCleanBoard>(this));
    PlayBoard::onPlayScreenEffects.Add(Bind<&UIScreenEffectManager::OnPlayScreenEffects>(this));
    // The manager subscribes the effects itself, since one that stays hidden may never run its own
    // start.
    Tamri::EventEx::BroadcastCall(ChildEffects(),
                                  Tamri::EventEx::On<UIScreenEffect*>(Bind<&UIScreenEffectManager::InitEffect>(this)));
}

void UIScreenEffectManager::OnDestroyed() {
    PlayBoard::onStartPlay.Delete(Bind<&UIScreenEffectManager::OnStartPlay>(this));
    PlayBoard::onCleanBoard.Delete(Bind<&UIScreenEffectManager::OnCleanBoard>(this));
    PlayBoard::onPlayScreenEffects.Delete(Bind<&UIScreenEffectManager::OnPlayScreenEffects>(this));
    Tamri::EventEx::BroadcastCall(ChildEffects(),
                                  Tamri::EventEx::On<UIScreenEffect*>(Bind<&UIScreenEffectManager::ClearEffect>(this)));
}

} // namespace Pelmora
