/*
 * Keeps a shared count of pending waits and lets a busy indicator follow it, opens and closes
 * notice popups, and fades a canvas group. IncWaiting and DecWaiting change only the shared count
 * and name set; FixedUpdate, driven by OnUpdate, later compares the count with the indicator's
 * state and switches the object.
 */
#include "ui/framework/GlobalTopUI.h"

#include <algorithm>

#include "engine/Time.h"
#include "framework/Debug.h"
#include "framework/StaticReset.h"
#include "ui/framework/UIWindowManager.h"

namespace Tamri {

namespace {
const StaticReset kResetGlobalTopUI("GlobalTopUI", &GlobalTopUI::ResetStatics, StaticReset::Stage::UIFramework);
} // namespace

void GlobalTopUI::IncWaiting(int32_t amount, const std::string& name) {
    if (amount <= 0) return;
    if (!name.empty()) {
        // A named wait counts once until it is released: two calls with the same name and amount 1
        // raise the count by 1, not 2. Unnamed waits add up on each call.
        if (s_waitingSet.count(name)) return;
        s_waitingSet.insert(name);
    }
    s_waitingCount += amount;
}

void GlobalTopUI::DecWaiting(int32_t amount, const std::string& name) {
    if (amount <= 0 || s_waitingCount <= 0) return;
    if (!name.empty()) {
        if (!s_waitingSet.count(name)) return;
        s_waitingSet.erase(name);
    }
    // Releasing more than is pending stops at zero, which FixedUpdate needs because it hides the
    // indicator at exactly 0.
    s_waitingCount = std::max(0, s_waitingCount - amount);
}

void GlobalTopUI::OnAwake() {
    if (!m_objCanvasGroup) m_objCanvasGroup = gameObject().GetComponentInChildren<engine::ui::CanvasGroup>(true);
}

void GlobalTopUI::OnQuit() { UIPopup::ClearPopup(); }

void GlobalTopUI::OnStart() {
    // The flag is taken from the object's real state, since FixedUpdate acts only when flag and
    // count disagree.
    if (auto* ind = objIndicator.get()) isIndicating = ind->activeSelf();
    else Debug::LogWarning("GlobalTopUI - the busy indicator is missing");
}

void GlobalTopUI::OnUpdate() {
    m_fixedAccumulator += engine::Time::deltaTime();
    // Leftover time is carried over: a frame of two and a half steps runs FixedUpdate twice and
    // keeps half a step for later.
    while (m_fixedAccumulator >= FIXED_STEP) {
        m_fixedAccumulator -= FIXED_STEP;
        FixedUpdate();
    }
}

void GlobalTopUI::FixedUpdate() {
    auto* ind = objIndicator.get();
    if (!ind) return;
    // A wait that begins and ends between two steps never shows the indicator.
    if (s_waitingCount > 0 && !isIndicating) {
        ind->SetActive(true);
        isIndicating = true;
    } else if (s_waitingCount == 0 && isIndicating) {
        ind->SetActive(false);
        isIndicating = false;
    }
}

void GlobalTopUI::OpenOkPopUp(const std::string& popupName, const std::string& title, const std::string& szContext,
                              EventEx::On<> OnOkClickEvent, bool bForceShowOnTopUI) {
    if (!m_popupTemplate) return;
    engine::Transform* parent = UIWindowManager::PopupRootTransform();
    // The window manager's popup root is preferred. Without one, or when forced to the top, the
    // popup goes under this object's panel, or under the object itself if no panel is set.
    if (!parent || bForceShowOnTopUI) parent = transformParentPanel ? &transformParentPanel->transform() : &transform();
    UIPopupSingle::CreatePopup(m_popupTemplate, parent, popupName, title, szContext, "OK", std::move(OnOkClickEvent));
}

void GlobalTopUI::OpenOkPopUp(const std::string& szContext, EventEx::On<> OkBtnFunc, bool bForceShowOnTopUI) {
    // The fixed name is what lets CloseOkPopup find this popup again.
    OpenOkPopUp(DEFAULT_OK_POPUP_NAME, "Notice", szContext, std::move(OkBtnFunc), bForceShowOnTopUI);
}

void GlobalTopUI::CloseOkPopup() { UIPopup::ClosePopup(DEFAULT_OK_POPUP_NAME); }
void GlobalTopUI::CloseYesNoPopup() { UIPopup::ClosePopup(DEFAULT_YES_NO_POPUP_NAME); }

void GlobalTopUI::SetVisibility(float alpha, float duration) {
    // The earlier fade is stopped first, so that two routines do not pull alpha towards different
    // targets.
    StopRoutine(m_coFade);
    m_coFade = StartRoutine(AlphaFade(alpha, duration));
}

engine::Routine GlobalTopUI::AlphaFade(float alpha, float duration) {
    auto* group = m_objCanvasGroup.get();
    if (!group) co_return;
    const double start = engine::Time::time();
    // The group is looked up again after each yield, as it may be destroyed while the routine
    // waits.
    while (m_objCanvasGroup && m_objCanvasGroup->alpha != alpha) {
        if (duration <= 0.f) {
            // A fade without duration ends at once.
            m_objCanvasGroup->alpha = alpha;
            break;
        }
        const double elapsed = engine::Time::time() - start;
        const float n = static_cast<float>(std::clamp(elapsed / duration * engine::Time::deltaTime() * 4.0, 0.0, 1.0));
        float& a = m_objCanvasGroup->alpha;
        a = a + (alpha - a) * n;
        if (n >= 1.f) a = alpha;
        if (a == alpha) break;
        co_yield nullptr;
    }
    if (!m_objCanvasGroup) co_return;
    SetVisibility(alpha != 0.f ? 0.f : 1.f, 0.1f);
}

} // namespace Tamri
