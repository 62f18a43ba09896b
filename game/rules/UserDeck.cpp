/*
 * Keeps one side's captured cards, combinations and counts in step and turns them into settlement
 * numbers. Groups and calculators are searched for once and cached, so parts added later are seen
 * only after CollectParts runs again. A calculator's update event leads to UpdateScore, which sums
 * the scores anew; CheckGoStop compares that sum with the score at the last go, and GoGame records
 * it and wakes the waiting board. The static CalcScore reads both decks, since the loser's
 * penalties and go calls raise the winner's multiplier.
 */
#include "game/rules/UserDeck.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "framework/StringExtensions.h"
#include "game/rules/BoardWake.h"
#include "game/rules/CardGroup.h"
#include "game/rules/Defines.h"
#include "game/rules/IPlayBoard.h"
#include "game/rules/Saturate.h"
#include "game/rules/UserHand.h"

namespace Pelmora {

// ---------------------------------------------------------------- collection

void UserDeck::EnsureCollected() const {
    // Const queries come through here too, hence the mutable cache. An empty result also counts as
    // collected: a query made before the parts exist fixes empty lists until CollectParts clears
    // the flag.
    if (m_bCollected) return;
    m_bCollected = true;
    m_calcDeck = gameObject().GetComponent<CalculatorDeck>();
    m_lstGroups.clear();
    for (CardGroup* g : gameObject().GetComponentsInChildren<CardGroup>(true)) m_lstGroups.emplace_back(g);
    m_lstCalculators.clear();
    for (Calculator* c : gameObject().GetComponentsInChildren<Calculator>(true)) m_lstCalculators.emplace_back(c);
}

void UserDeck::OnStart() { OnFirstRun(); }

void UserDeck::OnFirstRun() { CollectParts(); }

void UserDeck::CollectParts() {
    // The handlers come off before the lists are rebuilt, because a calculator missing from the
    // new list could no longer be reached to unsubscribe it.
    if (m_bListening)
        for (auto& c : m_lstCalculators)
            if (Calculator* calc = c.get())
                calc->onUpdatedCombiInfo.Delete(Tamri::EventEx::Bind<&UserDeck::OnCalculatorUpdated>(this));
    m_bCollected = false;
    EnsureCollected();
    m_bListening = true;
    for (auto& c : m_lstCalculators)
        if (Calculator* calc = c.get())
            calc->onUpdatedCombiInfo.Add(Tamri::EventEx::Bind<&UserDeck::OnCalculatorUpdated>(this));
}

void UserDeck::OnDestroyed() {
    // A deck that never subscribed has nothing to undo. The cached list is read directly below, as
    // calculators() could start a new search during teardown.
    if (!m_bListening) return;
    m_bListening = false;
    for (auto& c : m_lstCalculators)
        if (Calculator* calc = c.get())
            calc->onUpdatedCombiInfo.Delete(Tamri::EventEx::Bind<&UserDeck::OnCalculatorUpdated>(this));
}

// The sender is ignored: the score is summed again in full rather than adjusted by a difference.
void UserDeck::OnCalculatorUpdated(Calculator*) { UpdateScore(); }

const std::vector<engine::Ref<CardGroup>>& UserDeck::groups() const {
    EnsureCollected();
    return m_lstGroups;
}

const std::vector<engine::Ref<Calculator>>& UserDeck::calculators() const {
    EnsureCollected();
    return m_lstCalculators;
}

CalculatorDeck* UserDeck::roundCalculator() const {
    EnsureCollected();
    return m_calcDeck.get();
}

// ---------------------------------------------------------------- counts

int UserDeck::totalScore() const { return Saturate::ToInt(Saturate::Add(m_iScore.Value(), m_iGoCount.Value())); }

// Uses the combination score without the go points. After a go at 7, a score of 7 is not enough
// and 8 is.
bool UserDeck::isEnoughScore() const {
    const int s = m_iScore.Value();
    return s >= Defines::Score::STOPPABLE && s > m_iGoScore;
}

// Starts from 1, so a deck without calculators leaves the winner's multiplier unchanged.
int64_t UserDeck::bakMultiplier() const {
    int64_t product = 1;
    for (const auto& c : calculators())
        if (const Calculator* calc = c.get()) product = Saturate::Mul(product, calc->bakMultiplier());
    return product;
}

// ---------------------------------------------------------------- queries

int UserDeck::GetCardNoCount(int number) const {
    int n = 0;
    for (const auto& g : groups())
        if (const CardGroup* group = g.get()) n += group->GetCardNoCount(number);
    return n;
}

bool UserDeck::IsCardContains(const ICard* card) const {
    for (const auto& g : groups())
        if (const CardGroup* group = g.get(); group && CardExtension::IsCardContains(&group->cards(), card))
            return true;
    return false;
}

CardGroup* UserDeck::GetGroup(Card::TYPE type) const {
    for (const auto& g : groups())
        if (CardGroup* group = g.get(); group && group->IsGroupType(type)) return group;
    return nullptr;
}

// A calculator is matched through the type of its group; one without a group is skipped.
Calculator* UserDeck::GetCalculator(Card::TYPE type) const {
    for (const auto& c : calculators())
        if (Calculator* calc = c.get())
            if (const CardGroup* g = calc->group(); g && g->IsGroupType(type)) return calc;
    return nullptr;
}

bool UserDeck::IsShakedNumber(int number) const {
    return std::find(m_lstShakedNumber.begin(), m_lstShakedNumber.end(), number) != m_lstShakedNumber.end();
}

// The result points to an entry the calculator holds, not to a copy, so it must be used before the
// combinations change. GetCombiInfo copies the entry and can be kept longer.
const CombiInfoPtr* UserDeck::FindHeld(const std::string& szName) const {
    for (const auto& c : calculators())
        if (const Calculator* calc = c.get())
            if (const CombiInfoPtr* e = CombiInfoExtension::FindNamed(&calc->combiInfos(), szName)) return e;
    if (const CalculatorDeck* round = roundCalculator())
        return CombiInfoExtension::FindNamed(&round->combiInfos(), szName);
    return nullptr;
}

CombiInfoPtr UserDeck::GetCombiInfo(const std::string& szName) const {
    const CombiInfoPtr* e = FindHeld(szName);
    return e ? *e : nullptr;
}

const CombiInfo* UserDeck::FindCombiInfo(const std::string& szName) const {
    const CombiInfoPtr* e = FindHeld(szName);
    return e ? e->get() : nullptr;
}

CombiList UserDeck::GetCombiInfos() const {
    CombiList out;
    for (const auto& c : calculators())
        if (const Calculator* calc = c.get())
            out.insert(out.end(), calc->combiInfos().begin(), calc->combiInfos().end());
    if (const CalculatorDeck* round = roundCalculator())
        out.insert(out.end(), round->combiInfos().begin(), round->combiInfos().end());
    return out;
}

// Null means there is no round calculator; a round calculator without combinations gives an empty
// list instead.
const CombiList* UserDeck::GetDeckCombiInfos() const {
    const CalculatorDeck* round = roundCalculator();
    return round ? &round->combiInfos() : nullptr;
}

// Matches by name, not by identity: the first calculator holding a combination of that name
// decides the group.
CardGroup* UserDeck::GetGroupOfCombi(const ICombination* combination) const {
    if (!combination) return nullptr;
    for (const auto& c : calculators())
        if (const Calculator* calc = c.get(); calc && calc->GetCombiInfo(combination->name())) return calc->group();
    return nullptr;
}

CardList UserDeck::GetPeeCards(int peeScore) const {
    const CardGroup* g = GetGroup(Card::TYPE::PEE_A);
    if (!g) return {};
    return CardExtension::GetPeeCard(&g->cards(), peeScore);
}

// ---------------------------------------------------------------- settlement

int64_t UserDeck::CalcGoMultiplier(int goCount) { return Defines::Score::GoMultiplier(goCount); }

int64_t UserDeck::CalcShakeMultiplier(int shakeCount) { return Defines::Score::ShakeMultiplier(shakeCount); }

void UserDeck::CalcScore(const UserDeck* userDeck, const UserDeck* otherDeck, int& iScore, int64_t& iMultiply) {
    // With both numbers zero, the overload that returns one amount gives 0 for a missing deck.
    if (!userDeck || !otherDeck) {
        iScore = 0;
        iMultiply = 0;
        return;
    }
    iScore = userDeck->totalScore();
    // With 7 points, 3 go calls, one shake and a loser's penalty of 2, the score is 10 and the
    // multiplier 2 * 2 * 2 = 8, which settles at 80.
    iMultiply = Saturate::Mul(Saturate::Mul(userDeck->scoreMultiplierGo(), userDeck->scoreMultiplierShake()),
                              otherDeck->bakMultiplier());
    // Doubles once, however many go calls the loser made; the example above would settle at 160.
    if (otherDeck->m_iGoCount.Value() >= 1) iMultiply = Saturate::Mul(iMultiply, 2);
}

int64_t UserDeck::CalcScore(const UserDeck* userDeck, const UserDeck* otherDeck) {
    int score = 0;
    int64_t multiply = 0;
    CalcScore(userDeck, otherDeck, score, multiply);
    return Saturate::Mul(score, multiply);
}

// ---------------------------------------------------------------- changes

void UserDeck::InitDeck() {
    // The total of shakes and bombs is stored apart from its two parts, so all three are reset
    // together.
    m_iScore.Value(0);
    m_iGoCount.Value(0);
    m_iTotalShakeCount.Value(0);
    m_iShakeCount = 0;
    m_iBombCount = 0;
    m_iShitCount.Value(0);
    m_iGoScore = 0;
    m_bWaitGoStop = false;
    m_lstShakedNumber.clear();
    for (const auto& g : groups())
        if (CardGroup* group = g.get()) group->ClearCards();
    for (const auto& c : calculators())
        if (Calculator* calc = c.get()) calc->ClearCombies();
    if (CalculatorDeck* round = roundCalculator()) round->ClearCombies();
}

void UserDeck::Initialize(int64_t money) {
    // The parameter hides the method of the same name, hence this->. A side without a money value
    // still gets its reset.
    if (ObEncLong* m = this->money()) m->Value(money);
    InitDeck();
}

void UserDeck::ClearCards() {
    for (const auto& g : groups())
        if (CardGroup* group = g.get()) group->ClearCards();
}

// An ordinary function, not a coroutine, so its body runs at the call and not at the first resume.
// The references let it notice a card or deck that goes away during the calls in between.
engine::Routine UserDeck::CoRecvCard(Card* newCard, float duration) {
    CardRef card(newCard);
    engine::Ref<UserDeck> self(this);
    if (!card || !self) return {};
    card->PlayMoveSound();
    engine::Ref<CardGroup> group(GetGroup(card->type()));
    if (!group) return {};
    engine::Routine move = group->CoSetCard(card.get(), duration);
    // If the first step leaves work to do, CoFinishRecv raises the event later; otherwise it is
    // raised below. One of the two paths signals, not both.
    if (move.MoveNext()) return CoFinishRecv(self, std::move(move));
    if (self) onRecvCard.Call(self.get());
    return {};
}

// Static and holding a reference instead of this, so a deck destroyed during the throw is not
// touched; its event is dropped.
engine::Routine UserDeck::CoFinishRecv(engine::Ref<UserDeck> self, engine::Routine move) {
    // The throw's first step has run: it waits for the move's end, which signals.
    co_yield engine::WakeOnSignal{};
    while (move.MoveNext()) co_yield nullptr;
    if (self) onRecvCard.Call(self.get());
}

// Sums in 64 bits and clamps to int only at the end, so a partial sum outside the int range is not
// cut early.
void UserDeck::UpdateScore() {
    int64_t total = 0;
    for (const auto& c : calculators())
        if (const Calculator* calc = c.get()) total = Saturate::Add(total, calc->score());
    if (const CalculatorDeck* round = roundCalculator()) total = Saturate::Add(total, round->score());
    // Most rebuilds leave the score as it was; an equal value would be stored as no change anyway.
    const int score = Saturate::ToInt(total);
    if (m_iScore.Value() != score) m_iScore.Value(score);
}

// True means a combination was found, not that the deck still waits: an answer given inside
// OnStartRound may have cleared the flag. When none is found, a wait that was already open stays
// open.
bool UserDeck::CheckRound(IPlayBoard* board) {
    CalculatorDeck* round = roundCalculator();
    if (!round) return false;
    // The deck already waits while the round combination asks its question, so an answer given
    // at once (play on) is not undone afterwards.
    const bool before = m_bWaitGoStop;
    m_bWaitGoStop = true;
    const bool found = round->OnStartRound(board);
    if (!found) m_bWaitGoStop = before;
    return found;
}

// Can return true with a low score, while a wait set earlier, such as by CheckRound, is still
// open.
bool UserDeck::CheckGoStop() {
    UpdateScore();
    if (isEnoughScore()) {
        m_bWaitGoStop = true;
        return true;
    }
    return m_bWaitGoStop;
}

// The flag drops before the wake, because the waiter tests isWaitGoStop. Playing on after a round
// combination is not counted as a go. A first go at 9 stores 9 as the score to beat and makes
// totalScore 10.
void UserDeck::GoGame(bool bChongTong) {
    m_bWaitGoStop = false;
    m_wakeGoStop.Notify(); // the board's go/stop wait goes on
    if (bChongTong) return;
    m_iGoScore = m_iScore.Value();
    m_iGoCount.Value(Saturate::ToInt(Saturate::Add(m_iGoCount.Value(), 1)));
}

// An ordinary stop changes nothing here. For the round combination the score is summed again only
// if applying it reports success.
void UserDeck::StopGame(bool bChongTong) {
    if (!bChongTong) return;
    CalculatorDeck* round = roundCalculator();
    if (round && round->ApplyRoundCombiInfo()) UpdateScore();
}

// The counts apply to both sides; the part after isPlayer only reveals the computer's shaken
// cards, and only if the board has that option on.
void UserDeck::Shake(int number) {
    m_lstShakedNumber.push_back(number);
    ++m_iShakeCount;
    RefreshTotalShake();
    if (isPlayer()) return;
    UserHand* h = hand();
    if (!h || !IPlayBoard::Host().isOpenShakeCard()) return;
    // At most three cards are shown, so a fourth card of the month in the hand stays as it was.
    int opened = 0;
    for (const auto& c : h->cards()) {
        if (opened >= 3) break;
        Card* x = c.get();
        if (!x || x->number() != number) continue;
        x->isOpened(true);
        x->SetEnemyShake(true);
        ++opened;
    }
}

// Unlike Shake, this records no month, so IsShakedNumber does not report a bombed one.
void UserDeck::Bomb() {
    ++m_iBombCount;
    RefreshTotalShake();
}

// Must follow a change to either count, since the multiplier reads the stored total. One shake and
// one bomb give 2, hence times 4.
void UserDeck::RefreshTotalShake() {
    m_iTotalShakeCount.Value(Saturate::ToInt(Saturate::Add(m_iShakeCount, m_iBombCount)));
}

// ---------------------------------------------------------------- the two sides

ObEncLong* PlayerDeck::money() const { return IPlayBoard::Host().playerMoney(); }
// The board is asked anew at each call and no pointer is kept; without a current board the result
// is null.
UserHand* PlayerDeck::hand() const {
    IPlayBoard* b = IPlayBoard::current();
    return b ? b->playerHand() : nullptr;
}
UserDeck* PlayerDeck::enemyDeck() const {
    IPlayBoard* b = IPlayBoard::current();
    return b ? b->enemyDeck() : nullptr;
}

ObEncLong* EnemyDeck::money() const { return IPlayBoard::Host().enemyMoney(); }
UserHand* EnemyDeck::hand() const {
    IPlayBoard* b = IPlayBoard::current();
    return b ? b->enemyHand() : nullptr;
}
// Seen from the computer's side, the opponent is the player's deck.
UserDeck* EnemyDeck::enemyDeck() const {
    IPlayBoard* b = IPlayBoard::current();
    return b ? b->playerDeck() : nullptr;
}

// ---------------------------------------------------------------- texts

namespace {
void Attach(std::string& out, const std::string& part) {
    out = Tamri::StringExtensions::Attach(out, part, Defines::Text::DELIMETER_COMMA);
}
} // namespace

std::string UserDeckExtensions::GetDeckCombiDescription(const UserDeck* deck) {
    if (!deck) return {};
    const CombiList* list = deck->GetDeckCombiInfos();
    if (!list) return {};
    std::string out;
    for (const auto& e : *list)
        if (e) Attach(out, e->name());
    return out;
}

// Shakes and bombs are passed separately here, not as the total the multiplier uses.
std::string UserDeckExtensions::GetExtraCombiDescription(const UserDeck* deck) {
    if (!deck) return {};
    std::string out = GetDeckCombiDescription(deck);
    Attach(out, Defines::Text::GetExtraCombiDescription(deck->goCount().Value(), deck->shakeCount(), deck->bombCount(),
                                                        deck->shitCount().Value()));
    return out;
}

// Penalties are picked from all held combinations by AsBak. The go penalty is no combination, so
// it is added by hand, under the same go count test as the doubling in CalcScore.
std::string UserDeckExtensions::GetBakDescription(const UserDeck* deck, bool bEnemyStoppable) {
    if (!deck) return {};
    std::string out;
    for (const auto& e : deck->GetCombiInfos())
        if (const CombiBakInfo* bak = e ? e->AsBak() : nullptr) Attach(out, CombiInfoExtension::GetDescription(bak));
    if (bEnemyStoppable && deck->goCount().Value() >= 1) Attach(out, Defines::Text::GO_BAK_DESCRIPTION);
    return out;
}

} // namespace Pelmora
