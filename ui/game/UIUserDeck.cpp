/*
 * Keeps the in-game panels in step with the game state. UIUserDeck observes the values of its
 * UserDeck; a change rewrites a text or a counter, or gives the money display a new target that
 * OnUpdate moves towards. A click on the panel raises the static onDeckDetail, on which
 * UIDeckDetail fills itself from that deck, shows itself and holds a pause until it closes. The
 * auto and speed buttons write to PlayBoard and redraw from its notification, while UITurnMarker
 * reads the status again on each late update.
 */
#include "ui/game/UIUserDeck.h"

#include "framework/GameObjectExtensions.h"
#include "framework/StringExtensions.h"
#include "game/PlayBoard.h"
#include "game/rules/Calculator.h"
#include "game/rules/Defines.h"
#include "game/rules/UserDeck.h"

namespace Pelmora {

using Tamri::EventEx::Bind;

// ---------------------------------------------------------------- counter

void UITextPlatforms::OnStart() {
    if (!Target) Target = gameObject().GetComponent<engine::ui::Text>();
    if (engine::ui::Text* t = Target.get()) t->text = CurrentText();
}

void UITextCounter::SetCounter(int count) {
    // m_objDisabled is touched only when m_bHideDisabled is set; otherwise it keeps its state and
    // can stay visible behind the enabled object. A count of 0 or below counts as disabled.
    if (m_bHideDisabled) Tamri::GameObjectExtensions::SafeSetActive(m_objDisabled, count <= 0);
    Tamri::GameObjectExtensions::SafeSetActive(m_objEnabled, count > 0);
    engine::ui::Text* t = m_txtCount.get();
    if (!t) return;
    if (m_bHideCount) t->gameObject().SetActive(count > 0);
    t->text = std::to_string(count);
}

// ---------------------------------------------------------------- one player's panel

void UIUserDeck::OnStart() {
    if (!m_userDeck) m_userDeck = gameObject().GetComponent<UserDeck>();
    UserDeck* deck = m_userDeck.get();
    if (!deck) return;
    // Set only once a deck is found, so OnDestroyed removes observers only if they were added.
    m_bObserving = true;
    if (Tamri::ObEncLong* money = deck->money()) money->AddObserver(Bind<&UIUserDeck::OnMoney>(this), false);
    deck->score().AddObserver(Bind<&UIUserDeck::OnScore>(this), true);
    deck->goCount().AddObserver(Bind<&UIUserDeck::OnGo>(this), true);
    deck->shakeTotalCount().AddObserver(Bind<&UIUserDeck::OnShake>(this), true);
    deck->shitCount().AddObserver(Bind<&UIUserDeck::OnShit>(this), true);
    // The formatter goes in before the first SetValue, which already receives the text to fill. A
    // deck without a money value starts at 0.
    m_delayMoney.valueFormatter(
        Tamri::DelayValue::ValueFormatter([](int64_t v) { return Defines::Text::GetMoneyText(v); }));
    m_delayMoney.SetValue(deck->money() ? deck->money()->Value() : 0, m_txtMoney.get());
}

void UIUserDeck::OnDestroyed() {
    UserDeck* deck = m_userDeck.get();
    if (!deck || !m_bObserving) return;
    if (Tamri::ObEncLong* money = deck->money()) money->DelObserver(Bind<&UIUserDeck::OnMoney>(this));
    deck->score().DelObserver(Bind<&UIUserDeck::OnScore>(this));
    deck->goCount().DelObserver(Bind<&UIUserDeck::OnGo>(this));
    deck->shakeTotalCount().DelObserver(Bind<&UIUserDeck::OnShake>(this));
    deck->shitCount().DelObserver(Bind<&UIUserDeck::OnShit>(this));
}

void UIUserDeck::OnUpdate() {
    m_delayMoney.UpdateValue(m_txtMoney.get());
    m_delayMoney.UpdateColor(m_txtMoney.get());
}

// Sets only the target; the text follows in OnUpdate.
void UIUserDeck::OnMoney(Tamri::ObEncLong& money) { m_delayMoney.SetDelayValue(money.Value()); }

void UIUserDeck::OnScore(Tamri::ObEncInt& score) {
    // Score and go count share one text, so each of the two handlers takes its own new value from
    // the argument and the other one from the deck.
    const UserDeck* deck = m_userDeck.get();
    ApplyTotalScore(score.Value(), deck ? deck->goCount().Value() : 0);
}

void UIUserDeck::OnGo(Tamri::ObEncInt& go) {
    if (UITextCounter* c = m_txtGo.get()) c->SetCounter(go.Value());
    const UserDeck* deck = m_userDeck.get();
    ApplyTotalScore(deck ? deck->score().Value() : 0, go.Value());
}

void UIUserDeck::OnShake(Tamri::ObEncInt& count) {
    if (UITextCounter* c = m_txtShake.get()) c->SetCounter(count.Value());
}

void UIUserDeck::OnShit(Tamri::ObEncInt& count) {
    if (UITextCounter* c = m_txtShit.get()) c->SetCounter(count.Value());
}

void UIUserDeck::ApplyTotalScore(int score, int goCount) {
    // A score of 7 with 2 goes shows 9, followed by the score suffix.
    if (engine::ui::Text* t = m_txtScore.get()) t->text = std::to_string(score + goCount) + Defines::Text::SCORE;
}

void UIUserDeck::OnClickDetail() { onDeckDetail.Call(m_userDeck.get()); }

// ---------------------------------------------------------------- detail panel

void UIDeckDetail::OnCreate() {
    // Takes over the state the root was left in. If the root is active while m_bShow is still
    // false, the Show(false) in OnStart would return early and leave the panel open.
    if (engine::GameObject* root = m_objRoot.get()) m_bShow = root->activeSelf();
}

void UIDeckDetail::OnStart() {
    UIUserDeck::onDeckDetail.Add(Bind<&UIDeckDetail::Open>(this));
    Show(false);
}

void UIDeckDetail::OnDestroyed() {
    // A panel destroyed while open has to give back its pause, or the pause would outlast it.
    m_pauseHandler.Resume();
    UIUserDeck::onDeckDetail.Delete(Bind<&UIDeckDetail::Open>(this));
}

void UIDeckDetail::Open(UserDeck* deck) {
    Initialize(deck);
    Show(true);
}

void UIDeckDetail::Initialize(UserDeck* deck) {
    // A null or destroyed deck leaves the texts as they were.
    if (!engine::IsAlive(deck)) return;
    if (engine::ui::Text* t = m_txtTitle.get())
        t->text = deck->isPlayer() ? Defines::Text::PLAYER_DECK_DETAIL_TITLE : Defines::Text::ENEMY_DECK_DETAIL_TITLE;
    const std::pair<const CalculatorText*, Card::TYPE> rows[] = {{&m_calcTextGwang, Card::TYPE::GWANG},
                                                                 {&m_calcTextMung, Card::TYPE::MUNG},
                                                                 {&m_calcTextDdee, Card::TYPE::DDEE},
                                                                 {&m_calcTextPee, Card::TYPE::PEE_A}};
    for (const auto& [row, type] : rows) row->Initialize(deck->GetCalculator(type));
    if (engine::ui::Text* t = m_txtExtraCombi.get()) t->text = UserDeckExtensions::GetExtraCombiDescription(deck);
    if (engine::ui::Text* t = m_txtEnemyBak.get())
        t->text = Tamri::StringExtensions::Attach(
            UserDeckExtensions::GetBakDescription(deck->enemyDeck(), deck->isEnoughScore()),
            PlayBoard::GetBetMultiDescription(), Defines::Text::DELIMETER_COMMA);
    if (engine::ui::Text* t = m_txtScore.get()) {
        int score = 0;
        int64_t multi = 0;
        UserDeck::CalcScore(deck, deck->enemyDeck(), score, multi);
        // CalcScore fills score and multi by reference. The product with the bet multiplier goes
        // through Saturate::Mul because a plain signed multiplication that overflows is undefined;
        // a multi of 4 and a bet multiplier of 2 show as 8.
        t->text = Defines::Text::GetScore(score, Saturate::Mul(multi, PlayBoard::totalBetMultiplier()));
    }
}

void UIDeckDetail::Show(bool show) {
    // Keeps Pause and Resume in step: opening another deck while the panel is up refreshes the
    // texts but does not pause a second time.
    if (show == m_bShow) return;
    m_bShow = show;
    Tamri::GameObjectExtensions::SafeSetActive(m_objRoot, show);
    // Opened over a popup (go/stop, a result), the panel draws above it.
    if (show) transform().SetAsLastSibling();
    if (show) m_pauseHandler.Pause();
    else m_pauseHandler.Resume();
}

// ---------------------------------------------------------------- buttons

void UIButtonAuto::OnStart() { PlayBoard::isAutoPlay().AddObserver(Bind<&UIButtonAuto::OnChangedAuto>(this), true); }
void UIButtonAuto::OnDestroyed() { PlayBoard::isAutoPlay().DelObserver(Bind<&UIButtonAuto::OnChangedAuto>(this)); }
// Only flips the setting. The mark follows in OnChangedAuto, so it is also right when auto play is
// changed elsewhere.
void UIButtonAuto::OnClickAuto() { PlayBoard::SetAutoPlay(!PlayBoard::isAutoPlay().Value()); }
void UIButtonAuto::OnChangedAuto(Tamri::ObEncBool& on) {
    Tamri::GameObjectExtensions::SafeSetActive(m_objActive, on.Value());
}

void UIButtonPlaySpeed::OnStart() {
    // The event reports changes only, so the starting state is read directly.
    Tamri::GameObjectExtensions::SafeSetActive(m_objOn, PlayBoard::playSpeedIndex() == m_eSpeed);
    PlayBoard::onPlaySpeedIndex.Add(Bind<&UIButtonPlaySpeed::OnPlaySpeed>(this));
}
void UIButtonPlaySpeed::OnDestroyed() {
    PlayBoard::onPlaySpeedIndex.Delete(Bind<&UIButtonPlaySpeed::OnPlaySpeed>(this));
}
void UIButtonPlaySpeed::OnClick() { PlayBoard::playSpeedIndex(m_eSpeed); }
void UIButtonPlaySpeed::OnPlaySpeed(SPEED speed) {
    // A button hears about every change, not just its own click, so choosing one speed turns off
    // the mark of the others.
    Tamri::GameObjectExtensions::SafeSetActive(m_objOn, speed == m_eSpeed);
}

void UITurnMarker::Apply() {
    const PlayBoard::STATUS status = PlayBoard::currentStatus.value();
    Tamri::GameObjectExtensions::SafeSetActive(m_objPlayer, status == PlayBoard::STATUS::PLAYER_TURN);
    Tamri::GameObjectExtensions::SafeSetActive(m_objEnemy, status == PlayBoard::STATUS::ENEMY_TURN);
}

} // namespace Pelmora
