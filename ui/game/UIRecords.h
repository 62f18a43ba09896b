#pragma once
// The play-statistics window: the player's level and the play record as texts, kept up to date
// while the window exists, shown on request (UIRecord::ShowRecord, so a caller needs no
// reference) and pausing the game while it is open. The window starts hidden in the scene.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/Text.h"
#include "framework/EventEx.h"
#include "framework/ObservableTypes.h"
#include "game/rules/RecordSave.h"

namespace Pelmora {

class UIRecord : public engine::Component {
public:
    // The request to show the window.
    static inline Tamri::EventEx::Type<> onShowRecord;

    engine::Ref<engine::GameObject> m_objRoot;
    engine::Ref<engine::ui::Text> m_txtLevel;
    engine::Ref<engine::ui::Text> m_txtTotalWinLose;
    engine::Ref<engine::ui::Text> m_txtTotalWinRate;
    engine::Ref<engine::ui::Text> m_txtTotalEarns;
    engine::Ref<engine::ui::Text> m_txtTotalLoss;
    engine::Ref<engine::ui::Text> m_txtTopEarn;
    engine::Ref<engine::ui::Text> m_txtTopScore;
    engine::Ref<engine::ui::Text> m_txtTopGo;
    engine::Ref<engine::ui::Text> m_txtTopWinStreak;
    engine::Ref<engine::ui::Text> m_txtCurWinStreak;
    engine::Ref<engine::ui::Text> m_txtTotalGoCount;
    engine::Ref<engine::ui::Text> m_txtTotalStopCount;

    // Raises the request; with no window in the scene nothing happens.
    static void ShowRecord() { onShowRecord.Call(); }

    void Open() { Show(true); }
    // Shows or hides the window, taking or giving back one game pause on a real change.
    void Show(bool bShow);
    void OnClickClose() { Show(false); }

    void OnChangedLevel(Tamri::ObEncInt& level);
    void OnChangedRecord(RecordSave* record);
    void OnLoadCompleted();

protected:
    void OnStart() override;
    void OnDestroyed() override;
};

} // namespace Pelmora
