#pragma once
// The framework's run-long overlay: a busy indicator driven by a count of pending operations,
// the default one-button notice popup, and a blinking fade of its canvas group.
#include <memory>
#include <set>
#include <string>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/res/Resources.h"
#include "engine/ui/Canvas.h"
#include "framework/EventEx.h"
#include "framework/MonoSingleton.h"

namespace Tamri {

class GlobalTopUI : public MonoSingleton<GlobalTopUI> {
public:
    GlobalTopUI() = default;

    static constexpr const char* DEFAULT_OK_POPUP_NAME = "defaultOkPopup";
    static constexpr const char* DEFAULT_YES_NO_POPUP_NAME = "defaultYesNoPopup";
    // The indicator follows the count at this fixed rate (steps per second).
    static constexpr double FIXED_STEP = 0.02;

    engine::Ref<engine::GameObject> objIndicator;
    static inline int32_t s_waitingCount = 0;
    static inline std::set<std::string> s_waitingSet;
    bool isIndicating = false;
    engine::Ref<engine::ui::CanvasGroup> m_objCanvasGroup;
    engine::Ref<engine::GameObject> transformParentPanel;
    std::shared_ptr<engine::Prefab> m_popupTemplate;

    static bool isWaiting() { return s_waitingCount > 0; }
    static void IncWaiting(int32_t amount, const std::string& name);
    static void DecWaiting(int32_t amount, const std::string& name);

    void OpenOkPopUp(const std::string& popupName, const std::string& title, const std::string& szContext,
                     EventEx::On<> OnOkClickEvent, bool bForceShowOnTopUI);
    void OpenOkPopUp(const std::string& szContext, EventEx::On<> OkBtnFunc, bool bForceShowOnTopUI);
    void CloseOkPopup();
    void CloseYesNoPopup();

    void SetVisibility(float alpha, float duration);
    engine::Routine AlphaFade(float alpha, float duration);

    // Shows or hides the indicator by the count (the fixed-rate step).
    void FixedUpdate();

    static void ResetStatics() {
        s_waitingCount = 0;
        s_waitingSet.clear();
    }

protected:
    void OnAwake() override;
    void OnQuit() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    engine::RoutineHandle m_coFade;
    double m_fixedAccumulator = 0;
};

} // namespace Tamri
