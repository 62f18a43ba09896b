#pragma once
// Scripted whole hands: a deal laid out card by card (the rest of the pile follows in a fixed
// order), the human's throws given as a list of card ids, and checkpoints after a given number of
// moves of either side. The computer plays by its own rule (level 1: its first takeable card in
// arrival order, else its first card), so a deal fixes the whole hand.
#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <sstream>

#include "game/rules/CardDeck.h"
#include "game/rules/CardGroup.h"
#include "game/rules/CardOpenSpace.h"
#include "tests/game/FlowFixture.h"

namespace Pelmora {
// Reaches the board's first-player flag (a case may let the computer open the hand).
class PlayBoardTestAccess {
public:
    static void SetPlayerFirst(PlayBoard& b, bool v) { b.m_bPlayerFirst = v; }
};
} // namespace Pelmora

namespace flowtest {

// The cards of one deal, by id (month x 100 + type). `first` is the hand of whoever plays first.
// Hands given short are filled from the cards left over (ascending ids, cards of months on the
// table last, never a third card of one month); the table takes exactly eight; `flips` are the
// cards turned up, in move order; then the rest in ascending order, bonus cards last.
struct Deal {
    std::vector<int> first, second, table, flips;

    // A stored test arrangement: its player cards to the human, its enemy cards to the computer,
    // its open cards on the table.
    static Deal Of(const CardSet& set, bool humanFirst) {
        auto ids = [](const std::vector<const Card*>& cards) {
            std::vector<int> out;
            for (const Card* c : cards) out.push_back(c ? c->ID() : 0);
            return out;
        };
        const std::vector<int> human = ids(set.playerCards()), computer = ids(set.enemyCards());
        return {humanFirst ? human : computer, humanFirst ? computer : human, ids(set.openCards()), {}};
    }

    static std::vector<int> AllIds() {
        std::vector<int> ids;
        for (const auto& c : RulesData::cardPrefabs()) ids.push_back(c->ID());
        std::sort(ids.begin(), ids.end());
        for (const auto& c : RulesData::bonusCardPrefabs()) ids.push_back(c->ID());
        return ids;
    }

    // The full order of the pile (position 0 is popped first).
    std::vector<int> Sequence(std::string* error = nullptr) const {
        std::vector<int> all = AllIds();
        std::set<int> used;
        auto use = [&](int id) {
            if (std::find(all.begin(), all.end(), id) == all.end() || !used.insert(id).second) {
                if (error) *error += "card " + std::to_string(id) + " unknown or used twice; ";
            }
        };
        for (const auto* l : {&first, &second, &table, &flips})
            for (int id : *l) use(id);
        std::set<int> tableMonths;
        for (int id : table) tableMonths.insert(id / 100);
        // Cards of months not on the table first, then the others.
        auto fill = [&](std::vector<int> hand) {
            std::map<int, int> months;
            for (int id : hand) ++months[id / 100];
            for (bool tableMonthsToo : {false, true})
                for (int id : all) {
                    if (hand.size() >= 10) break;
                    const int m = id / 100;
                    if (used.count(id) || m > 12 || months[m] >= 2) continue;
                    if (!tableMonthsToo && tableMonths.count(m)) continue;
                    used.insert(id);
                    ++months[m];
                    hand.push_back(id);
                }
            return hand;
        };
        const std::vector<int> a = fill(first);
        const std::vector<int> b = fill(second);
        if (a.size() != 10 || b.size() != 10 || table.size() != 8)
            if (error) *error += "hands of ten and a table of eight are needed; ";
        std::vector<int> seq;
        auto put = [&](const std::vector<int>& v, size_t from, size_t to) {
            for (size_t i = from; i < to && i < v.size(); ++i) seq.push_back(v[i]);
        };
        put(a, 0, 5);
        put(b, 0, 5);
        put(a, 5, 10);
        put(b, 5, 10);
        put(table, 0, 8);
        put(flips, 0, flips.size());
        for (int id : all)
            if (!used.count(id)) seq.push_back(id);
        return seq;
    }
};

class HandScript : public FlowTest {
protected:
    // Builds the scene and starts a hand with this deal. The human's throws come from `humanPlays`;
    // once they run out the human plays on under auto play (unless `autoAfterScript` is off).
    void BeginHand(const Deal& deal, bool humanFirst = true) {
        if (!board) Start();
        if (HasFatalFailure()) return;
        std::string error;
        const std::vector<int> seq = deal.Sequence(&error);
        ASSERT_TRUE(error.empty()) << error;
        StackDeck(seq);
        PlayBoardTestAccess::SetPlayerFirst(*board, humanFirst);
        answerer->autoPlay = false;
        ASSERT_TRUE(PlayManager::ReqReadyGame());
    }

    // The board waits for the human to throw (no question pending).
    bool WaitsForHumanThrow() const {
        if (PlayBoard::currentStatus.value() != PlayBoard::STATUS::PLAYER_TURN || !board->isWaitingTurn()) return false;
        if (answerer->pendingAnswers() > 0) return false;
        UserHand* h = board->playerHand();
        return h && !h->cards().empty() && board->CanAcceptThrow(h->cards().front().get(), false);
    }

    // One frame of the script: taps the next card when the board waits for the human's throw.
    void Step() {
        Observe();
        if (!WaitsForHumanThrow()) return;
        if (humanPlays.empty()) {
            if (autoAfterScript && !PlayBoard::isAutoPlay().Value()) PlayBoard::SetAutoPlay(true);
            return;
        }
        Card* c = InHand(board->playerHand(), humanPlays.front());
        if (!c) {
            ADD_FAILURE() << "the human does not hold card " << humanPlays.front()
                          << "; hand: " << Ids(board->playerHand()->cards());
            humanPlays.clear();
            return;
        }
        humanPlays.pop_front();
        c->OnClickCard(); // the tap, as the screen would pass it on
        Observe();
    }

    bool Drive(const std::function<bool()>& until, int maxFrames = 40000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (until()) return true;
            Step();
            if (until()) return true;
            Frame();
        }
        return until();
    }
    bool UntilHumanMoves(int n) {
        return Drive([&] { return humanMoves >= n || HandOver(); });
    }
    bool UntilEnemyMoves(int n) {
        return Drive([&] { return enemyMoves >= n || HandOver(); });
    }
    bool UntilHandOver() {
        return Drive([] { return HandOver(); });
    }

    // Counts finished throws of each side (a throw ends when the board stops waiting for it). With
    // instant moves a turn may begin and end between two looks: it shows as a new turn already
    // thrown.
    void Observe() {
        const bool w = board->isWaitingTurn();
        const auto s = PlayBoard::currentStatus.value();
        auto count = [this](PlayBoard::STATUS of) {
            if (of == PlayBoard::STATUS::PLAYER_TURN) ++humanMoves;
            else if (of == PlayBoard::STATUS::ENEMY_TURN) ++enemyMoves;
        };
        if (!w) {
            if (m_lastWaiting && s != m_lastStatus) count(m_lastStatus);
            if (m_lastWaiting || s != m_lastStatus) count(s);
        }
        m_lastWaiting = w;
        m_lastStatus = s;
    }

    static Card* InHand(UserHand* hand, int id) {
        if (!hand) return nullptr;
        for (const auto& c : hand->cards())
            if (c && c->ID() == id) return c.get();
        return nullptr;
    }
    // Moves a card, wherever it lies now (draw pile, a hand, the table), into the deck's group.
    static void Give(PlayBoard* board, UserDeck* deck, int id) {
        Card* card = nullptr;
        for (UserHand* h : {board->playerHand(), board->enemyHand()})
            if (Card* c = InHand(h, id)) {
                h->ThrowCard(c, &board->transform());
                card = c;
            }
        if (!card)
            for (const auto& s : board->openSpaces())
                if (CardOpenSpace* x = s.get())
                    for (const auto& c : x->cards())
                        if (c && c->ID() == id) {
                            card = c.get();
                            x->UnsetCard(card, &board->transform());
                            break;
                        }
        if (!card) card = board->cardDeck()->PopCard(RulesData::GetPrefab(id));
        ASSERT_NE(card, nullptr) << id;
        CardGroup* g = deck->GetGroup(card->type());
        ASSERT_NE(g, nullptr);
        g->SetCard(card);
    }
    static std::string Ids(const CardList& cards) {
        std::ostringstream o;
        for (const auto& c : cards) o << (c ? c->ID() : -1) << ' ';
        return o.str();
    }
    // Every captured card of a deck, by id, sorted.
    static std::vector<int> Captured(const UserDeck* deck) {
        std::vector<int> out;
        for (const auto& g : deck->groups())
            if (g)
                for (const auto& c : g->cards())
                    if (c) out.push_back(c->ID());
        std::sort(out.begin(), out.end());
        return out;
    }
    static int PeeCount(const UserDeck* deck) {
        const CardGroup* g = deck->GetGroup(Card::TYPE::PEE_A);
        return g ? g->cardCount() : 0;
    }
    // The table pile whose bottom card has this month.
    CardOpenSpace* Pile(int month) const { return board->GetSpace(month, false); }

    static void SetOption(Tamri::PrefsBool& option, bool on) { option.Value(on); }

    std::deque<int> humanPlays;
    bool autoAfterScript = true;
    int humanMoves = 0;
    int enemyMoves = 0;

private:
    bool m_lastWaiting = false;
    PlayBoard::STATUS m_lastStatus = PlayBoard::STATUS::NONE;
};

} // namespace flowtest
