/*
 * Drives the main game screen, the button that leads back from the land view and the header above
 * the table. Observers and events from PlayManager, PlayBoard and the framework arrive here and
 * are turned into texts, active states and animator flags, with UIHndInGame doing the widget work
 * for UIInGame. The static currentMode links the three: the screen and the return button set it
 * through LeaveLand, and the button and the header observe it to show or hide themselves. Player
 * values are read only after PlayManager has loaded its data, so each OnStart handles both load
 * orders.
 */
#include "ui/game/UIInGame.h"

#include <cstdio>

#include "engine/Engine.h"
#include "engine/ui/Screen.h"
#include "framework/Debug.h"
#include "framework/EngineManager.h"
#include "framework/GameObjectExtensions.h"
#include "framework/StaticReset.h"
#include "game/CommonUI.h"
#include "game/FirebaseGostop.h"
#include "game/PlayManager.h"
#include "game/rules/Defines.h"
#include "services/CrossPromotion.h"
#include "services/FirebaseManager.h"
#include "ui/framework/UIEventManager.h"

namespace Pelmora {

namespace {
// currentMode is static and outlives any screen object, so the reset puts a new Value in its
// place, starting in BOARD mode.
const Tamri::StaticReset kResetUIInGame(
    "UIInGame", [] { UIInGame::currentMode = Tamri::EventEx::Value<UIInGame::MODE>(UIInGame::MODE::BOARD); },
    Tamri::StaticReset::Stage::Screens);
} // namespace

using Tamri::EventEx::Bind;

// ---------------------------------------------------------------- references

void UIHndInGame::ShowPlayMenu(bool show) const {
    // Without a menu object the whole step is skipped, including the funnel log and HideGrac.
    if (engine::GameObject* menu = m_objPlayMenu.get()) {
        menu->SetActive(show);
        // Each call that shows the menu logs the title step, so repeated calls log it again;
        // hiding the menu also triggers HideGrac.
        if (show) Tamri::FirebaseManager::Funnel::LogStep(FUNNEL::TITLE_SCREEN);
        else HideGrac();
    }
}

void UIHndInGame::HideGrac() const {
    // Only switches the animator on; no object is deactivated here.
    if (engine::ui::Animator* a = m_aniGRAC.get()) a->SetEnabled(true);
}

void UIHndInGame::SetLevel(int level) const {
    if (engine::ui::Text* t = m_txtLevel.get()) t->text = std::to_string(level);
}

void UIHndInGame::SetMoney(int64_t money) const {
    if (engine::ui::Text* t = m_txtMoney.get()) t->text = Defines::Text::GetMoneyText(money);
}

void UIHndInGame::ShowFirebase(bool show) const { Tamri::GameObjectExtensions::SafeSetActive(m_objFirebase, show); }

void UIHndInGame::MatchCanvasScaler(glm::vec2 resolution) const {
    engine::ui::CanvasScaler* s = m_canvasScaler.get();
    // Both heights are divisors below, so a zero or negative one leaves the scaler as it was.
    if (!s || resolution.y <= 0.f || s->referenceResolution.y <= 0.f) return;
    const float screen = resolution.x / resolution.y;
    const float reference = s->referenceResolution.x / s->referenceResolution.y;
    // 1 matches the height and 0 the width, so the reference layout fits in both directions.
    // Against a 1080x1920 reference, 0.5625, a 1536x2048 screen has 0.75 and matches the height,
    // while 1080x2400 has 0.45 and matches the width. Equal ratios give 0.
    s->matchWidthOrHeight = screen > reference ? 1.f : 0.f;
}

std::string UIHndInGame::ResolutionLine(glm::vec2 resolution, int level) {
    const std::vector<float>& rates = Tamri::EngineManager::resoultionRates;
    char rate[32] = "none";
    // The level is checked for its sign before the cast to size_t, which would turn -1 into a huge
    // index. A level outside the table is logged with the rate "none".
    if (level >= 0 && level < static_cast<int>(rates.size()))
        std::snprintf(rate, sizeof rate, "%.8g", static_cast<double>(rates[static_cast<size_t>(level)]));
    return "[UIInGame.OnScreenResolution] " + std::to_string(static_cast<int>(resolution.x)) + "x" +
           std::to_string(static_cast<int>(resolution.y)) + ", level = " + std::to_string(level) + ", rate = " + rate;
}

// ---------------------------------------------------------------- screen

void UIInGame::OnStart() {
    currentMode.value(MODE::BOARD);
    engine::ui::Screen::SetNeverSleep(true);
    Tamri::UIEventManager::onInputEscape.Add(Bind<&UIInGame::OnEscape>(this));
    Tamri::UIEventManager::onScreenResolution.AddObserver(Bind<&UIInGame::OnScreenResolution>(this), true);
    PlayBoard::currentStatus.AddObserver(Bind<&UIInGame::OnPlayBoardStatus>(this), true);
    Tamri::FirebaseManager::isInitialized.AddObserver(Bind<&UIInGame::OnInitializedFirebase>(this), true);
    // The data may have been loaded before this screen started. In that case the event has already
    // passed, so the handler is called directly; otherwise it waits for the event.
    if (PlayManager::isDataLoaded) OnLoadComplete();
    else PlayManager::onLoadComplete.Add(Bind<&UIInGame::OnLoadComplete>(this));
    PlayManager::onConfigLoaded.Add(Bind<&UIInGame::OnConfigLoaded>(this));
    Tamri::CrossPromotion::onOpenedCrossPromotion.Add(Bind<&UIInGame::HideGrac>(this));
}

void UIInGame::OnDestroyed() {
    Tamri::UIEventManager::onInputEscape.Delete(Bind<&UIInGame::OnEscape>(this));
    Tamri::UIEventManager::onScreenResolution.DelObserver(Bind<&UIInGame::OnScreenResolution>(this));
    PlayBoard::currentStatus.DelObserver(Bind<&UIInGame::OnPlayBoardStatus>(this));
    Tamri::FirebaseManager::isInitialized.DelObserver(Bind<&UIInGame::OnInitializedFirebase>(this));
    // These two observers are added in OnLoadComplete and not in OnStart, but they still have to
    // be removed here.
    PlayManager::userLevel().DelObserver(Bind<&UIInGame::OnLevel>(this));
    PlayManager::playerMoney().DelObserver(Bind<&UIInGame::OnMoney>(this));
    PlayManager::onLoadComplete.Delete(Bind<&UIInGame::OnLoadComplete>(this));
    PlayManager::onConfigLoaded.Delete(Bind<&UIInGame::OnConfigLoaded>(this));
    Tamri::CrossPromotion::onOpenedCrossPromotion.Delete(Bind<&UIInGame::HideGrac>(this));
}

void UIInGame::OnClickPlay() {
    // The menu is hidden only if PlayManager accepts the request; after a refusal the player can
    // press play again.
    if (PlayManager::ReqReadyGame()) m_uiHandle.ShowPlayMenu(false);
}

void UIInGame::OnPlayBoardStatus(PlayBoard::STATUS status) {
    // The menu follows the board: it shows while the status is NONE and goes away for any other
    // status.
    m_uiHandle.ShowPlayMenu(status == PlayBoard::STATUS::NONE);
}
void UIInGame::OnScreenResolution(glm::vec2 resolution) {
    m_uiHandle.MatchCanvasScaler(resolution);
    Debug::Log(UIHndInGame::ResolutionLine(resolution, Tamri::EngineManager::GetScreenResolutionQuality()));
}
void UIInGame::OnInitializedFirebase(bool on) { m_uiHandle.ShowFirebase(on); }

// Returns true only if there was a land view to leave, so OnEscape can tell whether the key press
// has been used up.
bool UIInGame::LeaveLand() {
    if (currentMode.value() != MODE::LAND) return false;
    currentMode.value(MODE::BOARD);
    return true;
}

void UIInGame::OnEscape() {
    // Escape first leaves the land view. From there it takes a second press to reach the quit
    // question.
    if (LeaveLand()) return;
    // Yes quits the engine; no gets an empty callback, so nothing further happens.
    CommonUI::ShowYesNo(Defines::Text::APPLICATION_QUIT_TITLE, Defines::Text::APPLICATION_QUIT_MESSAGE,
                        CommonUI::On([] { engine::Engine::Quit(); }), CommonUI::On());
}

void UIInGame::OnLoadComplete() {
    // Observed from here on and not in OnStart, so the labels do not follow values that are not
    // loaded yet.
    PlayManager::userLevel().AddObserver(Bind<&UIInGame::OnLevel>(this), true);
    PlayManager::playerMoney().AddObserver(Bind<&UIInGame::OnMoney>(this), true);
}

void UIInGame::OnLevel(Tamri::ObEncInt& level) { m_uiHandle.SetLevel(level.Value()); }
void UIInGame::OnMoney(Tamri::ObEncLong& money) { m_uiHandle.SetMoney(money.Value()); }

// ---------------------------------------------------------------- the land view's way back

void UIButtonLandReturn::OnStart() {
    UIInGame::currentMode.AddObserver(Bind<&UIButtonLandReturn::OnInGameMode>(this), true);
}

void UIButtonLandReturn::OnDestroyed() {
    UIInGame::currentMode.DelObserver(Bind<&UIButtonLandReturn::OnInGameMode>(this));
}

void UIButtonLandReturn::OnInGameMode(UIInGame::MODE mode) {
    // The button is active only in LAND mode, the one mode that LeaveLand acts on.
    Tamri::GameObjectExtensions::SafeSetActive(m_objButton, mode == UIInGame::MODE::LAND);
}

void UIButtonLandReturn::OnClick() { UIInGame::LeaveLand(); }

// ---------------------------------------------------------------- table header

void UIPlayBoard::SetLevel(int level) {
    if (engine::ui::Text* t = m_txtLevel.get())
        t->text = Defines::Text::FormatNumber(Defines::Text::LEVEL_TO_STRING, level);
}

void UIPlayBoard::SetBetMoney(int64_t bet) {
    if (engine::ui::Text* t = m_txtBetMoney.get()) t->text = Defines::Text::GetBetMoney(bet);
}

void UIPlayBoard::Show(bool show) {
    // Visibility is a flag on the animator, not an inactive object, so the header goes on
    // receiving its events while it is out of view.
    if (engine::ui::Animator* a = m_animator.get()) a->SetBool(Defines::Animation::Hash::Show(), show);
}

void UIPlayBoard::TimeScale(float scale) {
    // Only the sign matters: 0.5 and 2 both resume, 0 pauses, and the scale itself is not passed
    // on.
    if (scale > 0.f) m_pauseHandler.Resume();
    else m_pauseHandler.Pause();
}

// Reads the current values once, because the events subscribed in OnStart report only later
// changes.
void UIPlayBoard::OnLoadComplete() {
    SetLevel(PlayManager::userLevel().Value());
    SetBetMoney(PlayManager::currentBet());
    OnPlayRecord(&PlayManager::playRecord());
    OnSuperBetStatus(PlayManager::superBetStatus());
}

void UIPlayBoard::OnPlayRecord(RecordSave* record) {
    engine::ui::Text* t = m_txtPlayRecord.get();
    if (!t) return;
    // A missing record counts as 0 wins and 0 losses, so the text is still written.
    const int wins = record ? record->totalWin() : 0, losses = record ? record->totalLose() : 0;
    std::string text = Defines::Text::GetRecordText(wins, losses);
    // The streak is added from the second win in a row; a streak of 1 shows only the totals.
    if (record && record->curWinStreak() > 1) text += " " + Defines::Text::GetWinStreakText(record->curWinStreak());
    t->text = text;
}

void UIPlayBoard::OnSuperBetStatus(std::vector<bool> status) {
    const size_t n = status.size();
    // Slot i has a gauge for a success and a fail mark for a miss, and both stay off for a slot
    // beyond the status list. With {true, false} and three slots, gauge 0 and fail 1 are on and
    // slot 2 shows neither. The test i < n comes first, so status is not read past its end.
    for (size_t i = 0; i < m_arrSuperBetGauges.size(); ++i)
        Tamri::GameObjectExtensions::SafeSetActive(m_arrSuperBetGauges[i], i < n && status[i]);
    for (size_t i = 0; i < m_arrSuperBetFails.size(); ++i)
        Tamri::GameObjectExtensions::SafeSetActive(m_arrSuperBetFails[i], i < n && !status[i]);
}

// The former level and the callback are ignored: the header only displays, and UIPopupLevelUp
// passes the callback on.
void UIPlayBoard::OnChangedLevel(std::shared_ptr<const Level>, std::shared_ptr<const Level> next,
                                 Tamri::EventEx::On<>) {
    SetLevel(next ? next->no() : 0);
    SetBetMoney(next ? next->betMoney() : 0);
}

void UIPlayBoard::OnInGameMode(UIInGame::MODE mode) { Show(mode == UIInGame::MODE::BOARD); }

void UIPlayBoard::OnSuperBetMultiplier(Tamri::ObEncInt& multiplier) {
    engine::ui::Text* t = m_txtSuperBetMulti.get();
    if (!t) return;
    // A multiplier of 1 changes nothing, so the label is emptied; from 2 on the number is shown
    // with its suffix.
    t->text = multiplier.Value() > 1 ? std::to_string(multiplier.Value()) + Defines::Text::MULTIPLIER : std::string();
}

void UIPlayBoard::OnStart() {
    if (PlayManager::isDataLoaded) OnLoadComplete();
    // Added even if the data is already there, unlike in UIInGame, so another load refreshes the
    // whole header.
    PlayManager::onLoadComplete.Add(Bind<&UIPlayBoard::OnLoadComplete>(this));
    PlayManager::onChangedLevel.Add(Bind<&UIPlayBoard::OnChangedLevel>(this));
    PlayManager::onSuperBetStatus.Add(Bind<&UIPlayBoard::OnSuperBetStatus>(this));
    PlayBoard::superBetMultiplier().AddObserver(Bind<&UIPlayBoard::OnSuperBetMultiplier>(this), true);
    RecordSave::onChanged.Add(Bind<&UIPlayBoard::OnPlayRecord>(this));
    UIInGame::currentMode.AddObserver(Bind<&UIPlayBoard::OnInGameMode>(this), true);
}

void UIPlayBoard::OnDestroyed() {
    // Resumes first, so a pause made through TimeScale does not outlast the header that would have
    // ended it.
    m_pauseHandler.Resume();
    PlayManager::onLoadComplete.Delete(Bind<&UIPlayBoard::OnLoadComplete>(this));
    PlayManager::onChangedLevel.Delete(Bind<&UIPlayBoard::OnChangedLevel>(this));
    PlayManager::onSuperBetStatus.Delete(Bind<&UIPlayBoard::OnSuperBetStatus>(this));
    PlayBoard::superBetMultiplier().DelObserver(Bind<&UIPlayBoard::OnSuperBetMultiplier>(this));
    RecordSave::onChanged.Delete(Bind<&UIPlayBoard::OnPlayRecord>(this));
    UIInGame::currentMode.DelObserver(Bind<&UIPlayBoard::OnInGameMode>(this));
}

} // namespace Pelmora
