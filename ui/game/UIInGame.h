#pragma once
// The root of the game screen (the play menu, the level and money header, the canvas fit, the
// back key) and the header of the card table (level, bet, record, super-bet gauge).
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "framework/EventEx.h"
#include "framework/ObservableTypes.h"
#include "framework/TimeManager.h"
#include "game/PlayBoard.h"
#include "game/rules/Level.h"
#include "game/rules/RecordSave.h"

namespace Pelmora {

struct UIHndInGame {
    engine::Ref<engine::GameObject> m_objPlayMenu;
    engine::Ref<engine::ui::CanvasScaler> m_canvasScaler;
    engine::Ref<engine::ui::Text> m_txtLevel;
    engine::Ref<engine::ui::Text> m_txtMoney;
    engine::Ref<engine::GameObject> m_objFirebase;
    engine::Ref<engine::ui::Animator> m_aniGRAC;

    void ShowPlayMenu(bool show) const;
    void HideGrac() const;
    void SetLevel(int level) const;
    void SetMoney(int64_t money) const;
    void ShowFirebase(bool show) const;
    void MatchCanvasScaler(glm::vec2 resolution) const;
    // The layout's diagnostic line for a screen size and a screen-resolution level: the level's
    // factor, or none for a level outside the factor table (nothing is read past its end).
    static std::string ResolutionLine(glm::vec2 resolution, int level);
};

class UIInGame : public engine::Component {
public:
    enum class MODE : int { BOARD = 0, LAND = 1 };
    static inline Tamri::EventEx::Value<MODE> currentMode{MODE::BOARD};

    UIHndInGame m_uiHandle;

    void OnClickPlay();
    // The rating badge's animation, when the cross-promotion popup opens.
    void HideGrac() { m_uiHandle.HideGrac(); }
    void OnPlayBoardStatus(PlayBoard::STATUS status);
    void OnScreenResolution(glm::vec2 resolution);
    void OnInitializedFirebase(bool on);
    void OnEscape();
    // From the land view back to the board (the back key's first step, and the land view's
    // button); false when the board is in front already.
    static bool LeaveLand();
    void OnLoadComplete();
    void OnLevel(Tamri::ObEncInt& level);
    void OnMoney(Tamri::ObEncLong& money);
    void OnConfigLoaded() {}

protected:
    void OnStart() override;
    void OnDestroyed() override;
};

// The way back from the land view on the screen: its button shows while the land view is in
// front (the table's header is hidden then) and does what the back key does there.
class UIButtonLandReturn : public engine::Component {
public:
    engine::Ref<engine::GameObject> m_objButton;

    void OnInGameMode(UIInGame::MODE mode);
    void OnClick();

protected:
    void OnStart() override;
    void OnDestroyed() override;
};

class UIPlayBoard : public engine::Component {
public:
    engine::Ref<engine::ui::Text> m_txtLevel, m_txtBetMoney, m_txtSuperBetMulti, m_txtPlayRecord;
    std::vector<engine::Ref<engine::GameObject>> m_arrSuperBetGauges, m_arrSuperBetFails;
    engine::Ref<engine::ui::Animator> m_animator;
    Tamri::TimeManager::PauseHandler m_pauseHandler;

    void SetLevel(int level);
    void SetBetMoney(int64_t bet);
    void Show(bool show);
    void TimeScale(float scale);
    void OnLoadComplete();
    void OnPlayRecord(RecordSave* record);
    void OnSuperBetStatus(std::vector<bool> status);
    void OnChangedLevel(std::shared_ptr<const Level> previous, std::shared_ptr<const Level> next,
                        Tamri::EventEx::On<> confirm);
    void OnInGameMode(UIInGame::MODE mode);
    void OnSuperBetMultiplier(Tamri::ObEncInt& multiplier);

protected:
    void OnStart() override;
    void OnDestroyed() override;
};

} // namespace Pelmora
