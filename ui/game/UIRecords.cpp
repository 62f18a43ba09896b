/*
 * Fills the statistics window from the player's level and play record. OnStart waits for the game
 * data, or uses it at once if it is already loaded; OnLoadCompleted then fills the texts and
 * starts following changes. From there the level and the record each refresh their own texts,
 * whether or not the window is showing.
 */
#include "ui/game/UIRecords.h"

#include <string>

#include "data/TextFormat.h"
#include "framework/GameObjectExtensions.h"
#include "game/PlayManager.h"
#include "game/rules/Defines.h"

namespace Pelmora {

using Tamri::EventEx::Bind;
using Text = Defines::Text;

namespace {

// Texts the scene does not provide are skipped, so callers need no check.
void SetText(const engine::Ref<engine::ui::Text>& ref, const std::string& value) {
    if (engine::ui::Text* t = ref.get()) t->text = value;
}

std::string Money(int64_t money) { return Tamri::LongExtensions::ToStringKorean(money) + Text::CURRENCY; }

} // namespace

void UIRecord::OnStart() {
    // The load may have finished before this window started, and its event would then not come in
    // time to fill the texts.
    if (PlayManager::isDataLoaded) OnLoadCompleted();
    PlayManager::onLoadComplete.Add(Bind<&UIRecord::OnLoadCompleted>(this));
    onShowRecord.Add(Bind<&UIRecord::Open>(this));
}

void UIRecord::OnDestroyed() {
    PlayManager::onLoadComplete.Delete(Bind<&UIRecord::OnLoadCompleted>(this));
    // This observer and the record's were added in OnLoadCompleted, not in OnStart, but they end
    // here too.
    PlayManager::userLevel().DelObserver(Bind<&UIRecord::OnChangedLevel>(this));
    RecordSave::onChanged.Delete(Bind<&UIRecord::OnChangedRecord>(this));
    onShowRecord.Delete(Bind<&UIRecord::Open>(this));
}

void UIRecord::Show(bool bShow) { Tamri::GameObjectExtensions::SetActiveWithPause(m_objRoot, bShow); }

void UIRecord::OnChangedLevel(Tamri::ObEncInt& level) { SetText(m_txtLevel, std::to_string(level.Value())); }

void UIRecord::OnChangedRecord(RecordSave* record) {
    // A null record is shown as a default-constructed one, so no old figures stay on screen.
    const RecordSave none;
    const RecordSave& r = record ? *record : none;
    SetText(m_txtTotalWinLose, Text::GetRecordText(r.totalWin(), r.totalLose()));
    SetText(m_txtTotalWinRate, Text::GetWinRate(r.totalWin(), r.totalLose()));
    SetText(m_txtTotalEarns, Money(r.totalEarnMoney()));
    SetText(m_txtTotalLoss, Money(r.totalLossMoney()));
    SetText(m_txtTopEarn, Money(r.topEarnMoney()));
    SetText(m_txtTopScore, std::to_string(r.topScore()) + Text::SCORE);
    SetText(m_txtTopGo, std::to_string(r.topGo()) + Text::GO);
    SetText(m_txtTopWinStreak, Text::GetWinStreakText(r.topWinStreak()));
    SetText(m_txtCurWinStreak, Text::GetWinStreakText(r.curWinStreak()));
    SetText(m_txtTotalGoCount, std::to_string(r.totalGoCount()) + Text::GO);
    SetText(m_txtTotalStopCount, std::to_string(r.totalStopCount()) + Text::STOP);
}

void UIRecord::OnLoadCompleted() {
    PlayManager::userLevel().AddObserver(Bind<&UIRecord::OnChangedLevel>(this), true);
    // The record is passed in by hand once, since its event only reports later changes.
    OnChangedRecord(&PlayManager::playRecord());
    RecordSave::onChanged.Add(Bind<&UIRecord::OnChangedRecord>(this));
}

} // namespace Pelmora
