/*
 * Turns card movements in a watched group into held combinations, points and events. A card event
 * leads through OnAddCard to Recheck for the own and the opponent-related list; when either
 * differs, UpdateCombiInfos merges both, sums the points and raises the events. The static change
 * event in turn reaches the other calculators, and the one watching this group re-checks its
 * opponent-related list. Listeners are attached in OnStart, moved by SetGroup and removed in
 * OnDestroyed. The deck calculator is driven by calls instead, and the text part only reads
 * finished results.
 */
#include "game/rules/Calculator.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/ui/Graphic.h"
#include "framework/StaticReset.h"
#include "framework/StringExtensions.h"
#include "game/rules/CardGroup.h"
#include "game/rules/Defines.h"
#include "game/rules/Saturate.h"
#include "game/rules/UserDeck.h"

namespace Pelmora {

namespace {
// Both events are static and belong to no single calculator, so handlers still registered have to
// be dropped here.
const Tamri::StaticReset kResetCalculator(
    "Calculator",
    [] {
    Calculator::onChangedCombiInfos.DeleteAll();
    Calculator::onAddNewCombi.DeleteAll();
    },
    Tamri::StaticReset::Stage::GameRules);
} // namespace

// ---------------------------------------------------------------- CombiHolder

int64_t CombiHolder::bakMultiplier() const { return CombiInfoExtension::GetBakMultiplier(&m_lstCombiInfos); }

void CombiHolder::ClearCombies() {
    m_iScore = 0;
    m_lstCombiInfos.clear();
}

CombiInfoPtr CombiHolder::GetCombiInfo(const std::string& szName) const {
    const CombiInfoPtr* e = CombiInfoExtension::FindNamed(&m_lstCombiInfos, szName);
    return e ? *e : nullptr;
}

// The raw pointer is good only while the held list keeps the entry; a later update or clear can
// release it.
const CombiInfo* CombiHolder::FindCombiInfo(const std::string& szName) const {
    const CombiInfoPtr* e = CombiInfoExtension::FindNamed(&m_lstCombiInfos, szName);
    return e ? e->get() : nullptr;
}

// ---------------------------------------------------------------- Calculator

void Calculator::SetEnemy(CardGroup* enemyGroup, UserDeck* enemyDeck) {
    // Nothing is re-checked here: the new opponent counts from the next card event or the next
    // change of the watched calculator.
    m_enemyGroup = enemyGroup;
    m_enemyGroupAddress = enemyGroup;
    m_enemyDeck = enemyDeck;
}

// Before OnStart this only remembers the group; afterwards it also moves the card listeners.
// Combinations already held stay until the next re-check.
void Calculator::SetGroup(CardGroup* group) {
    m_group = group;
    m_groupAddress = group;
    if (m_bSubscribed) Listen(group);
}

// Null only unsubscribes, and the group already listened to is left alone, so repeated calls do
// not register twice. Delete is given a freshly made Bind, which works because it names the same
// method and object as the added one.
void Calculator::Listen(CardGroup* group) {
    if (CardGroup* old = m_listened.get(); old && old != group) {
        old->onAddCardHere.Delete(Tamri::EventEx::Bind<&Calculator::OnAddCard>(this));
        old->onDelCardHere.Delete(Tamri::EventEx::Bind<&Calculator::OnDelCard>(this));
    }
    if (group && m_listened.get() != group) {
        group->onAddCardHere.Add(Tamri::EventEx::Bind<&Calculator::OnAddCard>(this));
        group->onDelCardHere.Add(Tamri::EventEx::Bind<&Calculator::OnDelCard>(this));
    }
    m_listened = group;
}

CardGroup* Calculator::group() const { return m_group.get(); }
CardGroup* Calculator::enemyGroup() const { return m_enemyGroup.get(); }
UserDeck* Calculator::enemyDeck() const { return m_enemyDeck.get(); }

const CardList* Calculator::cards() const {
    const CardGroup* g = m_group.get();
    return g ? &g->cards() : nullptr;
}

void Calculator::OnStart() {
    // A group given through SetGroup beforehand wins over the one on this object.
    if (!m_group) {
        m_group = gameObject().GetComponent<CardGroup>();
        m_groupAddress = m_group.get();
    }
    // A second registration would run the handlers twice for one change.
    if (m_bSubscribed) return;
    m_bSubscribed = true;
    Listen(m_group.get());
    onChangedCombiInfos.Add(Tamri::EventEx::Bind<&Calculator::OnChangedCombiInfos>(this));
}

// The static event outlives this object, so its binding must go before the calculator does.
void Calculator::OnDestroyed() {
    if (!m_bSubscribed) return;
    m_bSubscribed = false;
    Listen(nullptr);
    onChangedCombiInfos.Delete(Tamri::EventEx::Bind<&Calculator::OnChangedCombiInfos>(this));
}

void Calculator::ClearCombies() {
    CombiHolder::ClearCombies();
    // Empty lists rather than no lists: a following check that finds nothing then equals the
    // stored result and raises no event, whereas an absent list makes the first check count as a
    // change.
    m_lstCombiBySelf = CombiList{};
    m_lstCombiByEnemy = CombiList{};
    onChangedCombiInfos.Call(this, &m_lstCombiInfos, nullptr);
}

std::optional<CombiList> Calculator::CheckCombinations(const CombinationList* combinations, const CardList* cards,
                                                       Card* newCard, UserDeck* enemyDeck) {
    (void)newCard;
    // No value means the check could not be made; an empty list means it was made and found
    // nothing.
    if (!combinations || !cards) return std::nullopt;
    CombiList out;
    out.reserve(combinations->size());
    CheckInto(*combinations, cards, enemyDeck, out);
    return out;
}

void Calculator::CheckInto(const CombinationList& combinations, const CardList* cards, UserDeck* enemyDeck,
                           CombiList& out) {
    // Whether a made combination is new matters only to someone listening for new ones.
    const bool announce = !onAddNewCombi.isEmpty();
    for (const auto& c : combinations) {
        if (!c) continue;
        CombiInfoPtr info = c->GetCombiInfo(cards, enemyDeck);
        if (!info) continue;
        out.push_back(info);
        // The held list is still that of the last update, so new means absent before this check
        // began. The entry is already stored in the output, so this pointer can be given away.
        if (announce && !FindCombiInfo(info->name())) onAddNewCombi.Call(this, std::move(info));
    }
}

// Order does not matter. With stored A, B and new B, A, neither matches in place but each is found
// at the other position, so the lists count as the same and no update follows.
bool Calculator::SameInfos(const CombiList& stored, const CombiList& newList) {
    if (stored.size() != newList.size()) return false;
    for (size_t i = 0; i < stored.size(); ++i) {
        const CombiInfo* s = stored[i].get();
        if (!s) return false;
        // The entry at the same place first, and an answer given again is equal to itself.
        const CombiInfo* same = newList[i].get();
        if (s == same || s->Equals(same)) continue;
        bool found = false;
        for (size_t j = 0; j < newList.size() && !found; ++j) found = j != i && s->Equals(newList[j].get());
        if (!found) return false;
    }
    return true;
}

bool Calculator::Recheck(const CombinationList* combinations, const CardList* cards, UserDeck* enemyDeck,
                         std::optional<CombiList>& stored) {
    // Missing input empties a stored result and reports a change if it held anything.
    if (!combinations || !cards) return RefreshCombiInfos(stored, std::nullopt);
    // Built in the spare list; a listener that re-enters a check of this calculator builds its own.
    const bool nested = m_bChecking;
    std::optional<CombiList> own;
    CombiList& fresh = nested ? own.emplace() : m_lstSpare;
    m_bChecking = true;
    fresh.reserve(combinations->size());
    CheckInto(*combinations, cards, enemyDeck, fresh);
    // Restored to the earlier value, not to false: when an inner check ends, the outer one is
    // still building in the spare list.
    m_bChecking = nested;
    bool changed = true;
    // The first result counts as a change even when it is empty.
    if (!stored) stored.emplace();
    else changed = !SameInfos(*stored, fresh);
    // After the swap the working list holds the old entries; clearing it releases them while the
    // spare keeps its capacity for the next check.
    if (changed) stored->swap(fresh);
    fresh.clear();
    return changed;
}

// A stored list that loses its input is emptied but stays present, so the next missing input
// reports no change.
bool Calculator::RefreshCombiInfos(std::optional<CombiList>& stored, std::optional<CombiList>&& newList) {
    if (!stored) {
        if (!newList) return false;
        stored = std::move(newList);
        return true;
    }
    if (!newList) {
        if (stored->empty()) return false;
        stored->clear();
        return true;
    }
    if (SameInfos(*stored, *newList)) return false;
    stored = std::move(newList);
    return true;
}

void Calculator::UpdateCombiInfos(Card* newCard) {
    int64_t total = 0;
    // Written over the held entries in place: an entry that is still held is not released and taken again.
    size_t n = 0;
    // Own combinations come first, so a lookup by name finds them before opponent-related ones.
    // With A, B, C held and A, C now made, A stays, C is written over B and the last place is
    // erased below.
    for (const auto* part : {&m_lstCombiBySelf, &m_lstCombiByEnemy}) {
        if (!*part) continue;
        for (const auto& e : **part) {
            if (!e) continue;
            if (n < m_lstCombiInfos.size()) {
                if (m_lstCombiInfos[n] != e) m_lstCombiInfos[n] = e;
            } else {
                m_lstCombiInfos.push_back(e);
            }
            ++n;
            total = Saturate::Add(total, e->score());
        }
    }
    m_lstCombiInfos.erase(m_lstCombiInfos.begin() + static_cast<std::ptrdiff_t>(n), m_lstCombiInfos.end());
    // The points are summed in 64 bits and narrowed once, after the last entry.
    m_iScore = Saturate::ToInt(total);
    // List and score are final before either event, so a listener may read both from the
    // calculator.
    onUpdatedCombiInfo.Call(this);
    onChangedCombiInfos.Call(this, &m_lstCombiInfos, newCard);
}

void Calculator::OnAddCard(CardGroup* newGroup, Card* newCard) {
    CardGroup* g = m_group.get();
    if (!g || g != newGroup) return;
    const CardList* list = &g->cards();
    // Both results are taken before they are combined; calling the second check inside the
    // condition would skip it whenever the first had changed. One card event thus causes at most
    // one update.
    const bool self = Recheck(&m_lstCombinations, list, nullptr, m_lstCombiBySelf);
    const bool enemy = Recheck(&m_lstEnemyRelatedCombinations, list, m_enemyDeck.get(), m_lstCombiByEnemy);
    if (self || enemy) UpdateCombiInfos(newCard);
}

void Calculator::OnDelCard(CardGroup* newGroup, Card* newCard) {
    (void)newCard;
    OnAddCard(newGroup, nullptr);
}

void Calculator::OnChangedCombiInfos(Calculator* newCalculator, const CombiList* newCombiInfos, Card* newCard) {
    (void)newCombiInfos;
    (void)newCard;
    // Every calculator hears every change; the addresses tell the one that watches the changed
    // group before any reference is read (a watched group is alive under the address it was set with).
    if (!newCalculator || !m_enemyGroupAddress || newCalculator->m_groupAddress != m_enemyGroupAddress) return;
    CardGroup* g = m_group.get();
    if (!g || !newCalculator) return;
    CardGroup* watched = m_enemyGroup.get();
    if (!watched || watched != newCalculator->group()) return;
    // The own list is left out because this group's cards have not changed. Two calculators
    // watching each other stop answering as soon as a re-check gives an unchanged result.
    if (Recheck(&m_lstEnemyRelatedCombinations, &g->cards(), m_enemyDeck.get(), m_lstCombiByEnemy))
        UpdateCombiInfos(nullptr);
}

// ---------------------------------------------------------------- CalculatorDeck

bool CalculatorDeck::OnStartRound(IPlayBoard* board) {
    // Cleared first, so points of the previous round are gone before ApplyRoundCombiInfo adds to
    // the score.
    ClearCombies();
    if (!m_combiRound) return false;
    return m_combiRound->OnStartRound(board) != nullptr;
}

bool CalculatorDeck::ApplyRoundCombiInfo() {
    if (!m_combiRound) return false;
    CombiInfoPtr info = m_combiRound->Info();
    if (!info) return false;
    // Each call adds the points and the entry again, so one call per round start is expected.
    m_iScore = Saturate::ToInt(Saturate::Add(m_iScore, info->score()));
    m_lstCombiInfos.push_back(info);
    return true;
}

// ---------------------------------------------------------------- CalculatorText

std::string CalculatorText::GetDescription(const Calculator* calculator) {
    if (!calculator) return {};
    const int score = calculator->score();
    const std::string scorePart =
        score > 0 ? Defines::Text::FormatNumber(Defines::Text::SCORE_TO_STRING, score) : std::string();
    std::string names;
    for (const auto& e : calculator->combiInfos()) {
        // Count combinations are left out of the names, though their points are part of the score
        // shown in front.
        if (!e || e->AsCount()) continue;
        names = Tamri::StringExtensions::Attach(names, e->name(), Defines::Text::DELIMETER_COMMA);
    }
    std::string text = names.empty() ? scorePart : scorePart + " (" + names + ")";
    if (!text.empty()) text = "- " + text;
    return text;
}

void CalculatorText::Initialize(const Calculator* calculator) const {
    engine::ui::Text* text = m_txtDescription.get();
    if (!text) return;
    Tamri::ChildMaker* maker = m_childMaker.get();
    // Without a calculator, a group or a child maker the pictures stay as they are; the text is
    // still written, and is empty for a null calculator.
    const CardList* cards = calculator ? calculator->cards() : nullptr;
    if (maker && cards) {
        maker->ClearChildren();
        for (const auto& c : *cards)
            if (const Card* x = c.get(); x && !x->sprite().empty())
                if (auto* img = maker->CreateChild<engine::ui::Image>()) img->sprite = x->picture();
        // The count includes cards skipped above for lack of a sprite. With a limit of 10, ten
        // cards keep zero spacing and eleven switch to the limit spacing.
        if (engine::ui::GridLayout* grid = m_gridLayout.get())
            grid->spacing =
                static_cast<int>(cards->size()) > m_iLimitCardCount ? m_vecLimitGridSpacing : glm::vec2(0.f);
    }
    text->text = GetDescription(calculator);
}

} // namespace Pelmora
