// Card objects kept between hands: the next hand deals the same objects as new cards, and no
// reference of the old hand reaches them.
#include "FlowFixture.h"

#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "game/rules/CardGroup.h"
#include "game/rules/UserDeck.h"
#include "game/rules/UserHand.h"

namespace flowtest {

namespace {

// Every card the board holds, wherever it lies.
CardList CardsOnBoard(const PlayBoard& b) {
    CardList out;
    auto add = [&](const CardList& l) { out.insert(out.end(), l.begin(), l.end()); };
    add(b.cardDeck()->stack());
    add(b.playerHand()->cards());
    add(b.enemyHand()->cards());
    for (const auto& s : b.openSpaces()) add(s->cards());
    for (const UserDeck* d : {b.playerDeck(), b.enemyDeck()})
        for (const auto& g : d->groups()) add(g->cards());
    return out;
}

// What a card of a new build shows, position by position in the pile: its template's data and its
// transform. Its per-hand state is checked whole: that of a new copy (Card::HandState).
using CardState = std::tuple<int, int, float, float, float, float, float, float>;
std::vector<CardState> BuildState(const CardDeck& deck) {
    std::vector<CardState> out;
    for (const auto& ref : deck.stack()) {
        const Card* c = ref.get();
        EXPECT_TRUE(c->handState() == Card::HandState{}) << "card " << c->ID() << " carries state of a hand";
        const engine::Transform& t = c->transform();
        const glm::vec3 p = t.localPosition();
        const glm::quat r = t.localRotation();
        out.emplace_back(c->ID(), c->peeScore(), p.x, p.y, t.localScale[0], r.w, r.z,
                         t.parent() == &deck.transform() ? 1.f : 0.f);
    }
    return out;
}

} // namespace

// A whole hand is played, then the next one begins: the new build deals the old card objects
// again, each in the state a new copy of its template has (a September animal played as double
// pee is an animal again), while every reference the old hand left (Refs in lists and
// combinations, a routine's pending answer, listener tokens) reads none.
TEST_F(FlowTest, KeptCardsComeBackAsNewAndOldReferencesReadNone) {
    std::vector<std::vector<CardState>> builds;
    PlayBoard::shuffleOverride = [&](CardDeck& deck) {
        deck.ShufflePlayerAdvantage(true, 1.f);
        builds.push_back(BuildState(deck));
    };
    Start();
    // The result is answered a frame late, so the hand's end is seen before the next one begins.
    answerer->answerDelayFrames = 1;
    ASSERT_TRUE(PlayManager::ReqReadyGame());
    ASSERT_TRUE(RunUntil(HandOver));
    ASSERT_EQ(answerer->counts().hands, 1);

    const CardList old = CardsOnBoard(*board);
    ASSERT_EQ(static_cast<int>(old.size()), CardDeck::totalCardCount());
    std::map<const Card*, int> oldIds;
    std::vector<std::weak_ptr<const void>> tokens;
    for (const auto& c : old) {
        oldIds[c.get()] = c->instanceId();
        tokens.push_back(c->lifeToken());
    }
    // What a holder of a combination keeps, and a routine's answer still to come.
    CardList combined;
    for (const UserDeck* d : {board->playerDeck(), board->enemyDeck()})
        for (const auto& info : d->GetCombiInfos())
            if (info && info->cards()) combined.insert(combined.end(), info->cards()->begin(), info->cards()->end());
    int lateAnswers = 0;
    std::function<void()> lateAnswer = [ref = old.front(), &lateAnswers] {
        if (ref) ++lateAnswers;
    };
    engine::Ref<engine::GameObject> object(&old.front()->gameObject());

    ASSERT_TRUE(RunUntil([&] { return answerer->counts().hands == 2; }));
    Frame();
    for (const auto& c : old) EXPECT_FALSE(c) << "a list of the old hand reaches a card";
    for (const auto& c : combined) EXPECT_FALSE(c) << "a combination of the old hand reaches a card";
    for (const auto& t : tokens) EXPECT_TRUE(t.expired());
    EXPECT_FALSE(object);
    lateAnswer();
    EXPECT_EQ(lateAnswers, 0);

    // The same objects, each under a new identity and in the new hand's places.
    const CardList now = CardsOnBoard(*board);
    ASSERT_EQ(now.size(), oldIds.size());
    std::set<const Card*> seen;
    for (const auto& c : now) {
        ASSERT_TRUE(c);
        EXPECT_TRUE(seen.insert(c.get()).second);
        const auto it = oldIds.find(c.get());
        ASSERT_NE(it, oldIds.end()) << "card " << c->ID() << " was built anew";
        EXPECT_NE(c->instanceId(), it->second);
    }
    // The kept build looks as the first build did, card for card, in the same order of templates.
    ASSERT_EQ(builds.size(), 2u);
    ASSERT_EQ(builds[0].size(), builds[1].size());
    std::multiset<CardState> first(builds[0].begin(), builds[0].end()), second(builds[1].begin(), builds[1].end());
    for (size_t i = 0; i < builds[0].size(); ++i) {
        // The place depends on the position only; compare the rest through the multisets.
        EXPECT_EQ(std::get<2>(builds[0][i]), std::get<2>(builds[1][i]));
        EXPECT_EQ(std::get<3>(builds[0][i]), std::get<3>(builds[1][i]));
    }
    auto withoutPlace = [](const std::vector<CardState>& b) {
        std::multiset<std::tuple<int, int, float, float, float, float>> out;
        for (const auto& s : b)
            out.emplace(std::get<0>(s), std::get<1>(s), std::get<4>(s), std::get<5>(s), std::get<6>(s), std::get<7>(s));
        return out;
    };
    EXPECT_EQ(withoutPlace(builds[0]), withoutPlace(builds[1]));
    ASSERT_TRUE(RunUntil([&] { return answerer->counts().hands == 3; }));
}

// Only a card that is nothing but its card is made over; anything the screens or a routine
// added keeps the card out, and it is destroyed and built anew as before.
TEST_F(FlowTest, OnlyPlainStillCardsAreMadeOver) {
    Start();
    Card* prefab = RulesData::GetPrefab(901);
    ASSERT_NE(prefab, nullptr);
    const struct {
        const char* what;
        std::function<void(Card&)> change;
        bool renewable;
    } cases[] =
        {
            {"plain", [](Card&) {}, true},
            {"with a hint overlay",
             [](Card& c) { engine::GameObject::Create("Guide", &c.transform())->AddComponent<CardGuide>(); }, false},
            {"with another part", [](Card& c) { c.gameObject().AddComponent<CardVisual>(); }, false},
            {"inactive", [](Card& c) { c.gameObject().SetActive(false); }, false},
            {"being destroyed", [](Card& c) { engine::Destroy(&c.gameObject()); }, false},
            {"moving",
             [this](Card& c) {
        Card::instantMotion = false;
        c.MoveFor(&board->transform(), 1.f);
        Card::instantMotion = true;
             },
             false},
    };
    for (const auto& k : cases) {
        Card* card = Card::Instantiate(prefab, &board->transform());
        ASSERT_NE(card, nullptr);
        k.change(*card);
        CardRef before(card);
        EXPECT_EQ(card->isRenewable(), k.renewable) << k.what;
        EXPECT_EQ(card->Renew(), k.renewable) << k.what;
        EXPECT_EQ(static_cast<bool>(before), !k.renewable) << k.what;
        if (!card->isDestroying() && !card->gameObject().isDestroying()) engine::Destroy(&card->gameObject());
    }
    Card::onDecorate = [](engine::GameObject&) {};
    Card* card = Card::Instantiate(prefab, &board->transform());
    EXPECT_FALSE(card->isRenewable()) << "a new copy would be decorated";
    Card::onDecorate = nullptr;
    Frame();
}

} // namespace flowtest
