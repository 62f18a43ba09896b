// A card's tap, face, hint overlay and motions; the captured-card groups and the table piles.
#include "GameFixture.h"

#include "engine/Time.h"

namespace gametest {

// Counts the calls that reach the guide, so a test can tell a value the card passes on from one it
// holds back.
class CountingGuide : public CardGuide {
public:
    int states = 0, props = 0;
    void SetState(CardGuideState) override { ++states; }
    void SetCombiProp(float, float, float) override { ++props; }
};

// Counts each animator write whatever its parameter, so a test compares against a count taken
// beforehand. The alpha keeps only the last value painted.
class FlipVisual : public CardVisual {
public:
    int turns = 0;
    bool lastOpen = false;
    bool back = true;
    float alpha = 1.f;
    bool hasBack() const override { return back; }
    void SetBackColor(float, float, float, float a) override { alpha = a; }
    void SetAnimatorBool(int, bool v) override {
        ++turns;
        lastOpen = v;
    }
};

using CardTest = GameTest;
using PileTest = TableTest;

TEST_F(CardTest, TapThrowsOrShakes) {
    std::vector<std::string> calls;
    UseBoard();
    // The board's hooks and the card's callback write to one list, so a check on it shows both
    // which path a tap took and that no other path ran.
    board.onThrow = [&](Card* c) { calls.push_back("throw " + std::to_string(c->ID())); };
    board.onShake = [&](Card* c) { calls.push_back("shake " + std::to_string(c->ID())); };
    board.onShakeChoice = [&](Card* c) { calls.push_back("ask " + std::to_string(c->ID())); };
    Card* card = MakeCard(300);
    card->SetClickCallback(EventOn<Card*>([&](Card* c) { calls.push_back("tap " + std::to_string(c->ID())); }));
    // These four states share one path: each tap must reach the callback and none of the board's
    // hooks, which gives four equal entries.
    for (auto s : {CardGuideState::FIXED, CardGuideState::NONE, CardGuideState::EMPTY, CardGuideState::AVAILABLE}) {
        card->SetGuideState(s);
        card->OnClickCard();
    }
    EXPECT_EQ(calls, std::vector<std::string>(4, "tap 300"))
        << "every state but SHAKE is a throw through the hand's callback";
    calls.clear();
    card->SetGuideState(CardGuideState::SHAKE);
    card->OnClickCard(); // CONFIRM_SHAKE is on by default: only the question
    board.confirmShake = false;
    card->OnClickCard(); // off: the shake at once, without the question and the callback
    EXPECT_EQ(calls, (std::vector<std::string>{"ask 300", "shake 300"}));
    calls.clear();
    card->SetClickCallback({});
    // The state has to leave SHAKE here, because a tap in that state goes to the board and would
    // not show what a missing callback does.
    card->SetGuideState(CardGuideState::NONE);
    card->OnClickCard();
    EXPECT_TRUE(calls.empty()) << "without a callback a tap does nothing";
    // This card has no callback and stands in SHAKE while confirmShake is still off, so an
    // ordinary card would be shaken at once. The single "throw 2000" entry therefore shows that
    // the bomb check comes before the state, and that its throw goes through the board.
    Card* bomb = Card::Instantiate(RulesData::bombPrefab(), nullptr);
    bomb->SetGuideState(CardGuideState::SHAKE);
    bomb->OnClickCard();
    EXPECT_EQ(calls, (std::vector<std::string>{"throw 2000"})) << "the bomb placeholder always asks to throw";
}

TEST_F(CardTest, FaceGuideAndSeeThrough) {
    // The hook is static and applies to each card made while it is set. It is cleared right after
    // this card, so the joker made further down gets no visual.
    Card::onDecorate = [](engine::GameObject& go) { go.AddComponent<FlipVisual>(); };
    Card* card = MakeCard(1100);
    Card::onDecorate = nullptr;
    auto* visual = card->gameObject().GetComponent<FlipVisual>();
    ASSERT_NE(visual, nullptr);
    Frame(); // the card's first run applies its face and its see-through state
    // The first run may already have written to the animator, so the later checks count from here
    // and not from zero.
    const int turnsAtStart = visual->turns;
    card->isOpened(true);
    EXPECT_EQ(visual->turns, turnsAtStart + 1);
    EXPECT_TRUE(card->isAnimating());
    card->isOpened(true);
    EXPECT_EQ(visual->turns, turnsAtStart + 1) << "the same face does not restart the animation";
    // No frame runs between the turn and this call, so it is the call itself that ends the
    // animation state.
    card->FinishOpen();
    EXPECT_FALSE(card->isAnimating());
    card->SeeThrough(true);
    EXPECT_FLOAT_EQ(visual->alpha, 0.5f);
    card->SeeThrough(false);
    EXPECT_FLOAT_EQ(visual->alpha, 1.f);

    // The card is handed a factory and calls it with itself, which lets the guide be created as a
    // child of the card's own transform.
    card->AddGuide([](Card& c) -> CardGuide* {
        return engine::GameObject::Create("Guide", &c.transform())->AddComponent<CountingGuide>();
    });
    auto* guide = dynamic_cast<CountingGuide*>(card->guide());
    ASSERT_NE(guide, nullptr);
    card->SetGuideState(CardGuideState::BOMB);
    card->SetGuideState(CardGuideState::BOMB);
    EXPECT_EQ(guide->states, 1) << "the current state is not passed again";
    card->SetCombiProp(0.1f, 0.f, 0.f);
    card->SetCombiProp(0.1f, 0.f, 0.f);
    // The two calls carry equal chances and both arrive, unlike the guide state, where the
    // repeated BOMB was dropped.
    EXPECT_EQ(guide->props, 2) << "chances are passed every time";
    Card* joker = MakeCard(1503);
    joker->AddGuide([](Card& c) -> CardGuide* {
        return engine::GameObject::Create("G", &c.transform())->AddComponent<CountingGuide>();
    });
    // The joker was offered a working factory just like the card above, yet it keeps no guide.
    // Code that uses guide() must therefore expect null for such cards.
    EXPECT_EQ(joker->guide(), nullptr);
    joker->ShowGuide(true); // nothing to show, nothing breaks
    EXPECT_TRUE(joker->isBonusPee());
    // The argument is a month number: 0 and 20 lie outside the twelve months and count as bonus,
    // while 12 is still an ordinary month.
    EXPECT_TRUE(Card::IsBonusCard(0));
    EXPECT_TRUE(Card::IsBonusCard(20));
    EXPECT_FALSE(Card::IsBonusCard(12));
}

TEST_F(CardTest, ASecondMoveEndsTheFirstWithItsCallback) {
    // Moves must take frames here, otherwise the first one would be over before the second could
    // interrupt it.
    Card::instantMotion = false;
    engine::GameObject* a = engine::GameObject::Create("A");
    engine::GameObject* b = engine::GameObject::Create("B");
    a->transform().SetPosition({100.f, 0.f, 0.f});
    b->transform().SetPosition({0.f, 100.f, 0.f});
    Card* card = MakeCard(300);
    Frame();
    std::vector<std::string> log;
    // The text is built while the callback runs, so it records what isMoving() says at that moment
    // and not what it says after the call.
    card->MoveFor(&a->transform(), 1.f,
                  [&] { log.push_back("first done, moving " + std::to_string(card->isMoving())); });
    EXPECT_TRUE(card->isMoving());
    Frame(3);
    card->MoveFor(&b->transform(), 0.1f, [&] { log.push_back("second done"); });
    // The first callback has run inside the second MoveFor, with no frame in between, and the
    // second move has not ended yet. The assertion also guards the access to log[0] below.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "first done, moving 0")
        << "the first move has ended when its callback runs, before the second starts";
    Frame(12);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_FALSE(card->isMoving());
    EXPECT_FLOAT_EQ(card->transform().position().y, 100.f);
    // The first target lay at x 100. Ending at x 0 shows that nothing of the interrupted move
    // still pulls at the card.
    EXPECT_FLOAT_EQ(card->transform().position().x, 0.f);

    // A throw routine runs until its move has ended.
    int landed = 0;
    engine::Routine r = card->CoThrowFor(&a->transform(), Defines::Card::Size::TYPE::MEDIUM, 0.05f, [&] { ++landed; });
    int steps = 0;
    // The routine is stepped by hand, one step a frame, because it was not started on a component.
    // Without the Frame() call no time would pass and the move could not end.
    while (r.MoveNext()) {
        ++steps;
        Frame();
    }
    // At least one step shows that the throw really waited for its move and did not land at once.
    EXPECT_GT(steps, 0);
    EXPECT_EQ(landed, 1);
    EXPECT_FLOAT_EQ(card->transform().position().x, 100.f);

    // The throw without a routine (nothing in the game calls it) moves to the offset and scales.
    card->ThrowFor(&a->transform(), {0.f, 10.f, 0.f}, Defines::Card::Size::TYPE::MEDIUM, 0.05f, [&] { ++landed; });
    // The limit of 60 frames turns a move that never ends into a failed check instead of a test
    // that hangs.
    for (int i = 0; i < 60 && card->isMoving(); ++i) Frame();
    EXPECT_EQ(landed, 2);
    // A stands at y 0, so with the offset of 10 the card ends at y 10.
    EXPECT_FLOAT_EQ(card->transform().position().y, a->transform().position().y + 10.f);
}

// With instant motion a move, scale or turn sets its end state and runs its callback inside the
// call, and a throw leaves nothing to wait for.
TEST_F(CardTest, InstantMovesEndInsideTheCall) {
    engine::GameObject* a = engine::GameObject::Create("A");
    a->transform().SetPosition({100.f, 50.f, 0.f});
    Card* card = MakeCard(300);
    Frame();
    std::vector<std::string> log;
    // The offset is added to the target's position: 100 + 5 gives x 105, and y stays 50. The
    // duration of one second plays no part.
    card->MoveFor(&a->transform(), {5.f, 0.f, 0.f}, 1.f,
                  [&] { log.push_back("moved, moving " + std::to_string(card->isMoving())); });
    EXPECT_EQ(log, std::vector<std::string>{"moved, moving 0"});
    EXPECT_FLOAT_EQ(card->transform().position().x, 105.f);
    EXPECT_FLOAT_EQ(card->transform().position().y, 50.f);
    card->ScaleFor(0.5f, 1.f);
    card->RotateFor({0.f, 0.f, 30.f}, 1.f);
    EXPECT_FLOAT_EQ(card->transform().localScale.value().x, 0.5f);
    EXPECT_NEAR(card->transform().localEulerAngles().z, 30.f, 1e-3f);

    int landed = 0;
    engine::Routine r = card->CoThrowFor(&a->transform(), Defines::Card::Size::TYPE::MEDIUM, 1.f, [&] { ++landed; });
    EXPECT_EQ(landed, 1) << "the throw lands inside the call";
    // The very first step already reports the end, so a caller that loops on the routine spends no
    // frame on it.
    EXPECT_FALSE(r.MoveNext());

    // Without a destination the card stays where it is; the move still ends with its callback.
    card->MoveFor(&a->transform(), 0.f);
    card->MoveFor(nullptr, 1.f, [&] { ++landed; });
    // One landing comes from the throw and one from the move to null, so a caller waiting for the
    // callback is not left hanging.
    EXPECT_EQ(landed, 2);
    EXPECT_FLOAT_EQ(card->transform().position().x, 100.f);
}

// A routine that waits for a state asks for no frame of its own; the change asks for the next
// frame only while something waits for it.
TEST_F(CardTest, AStateWaitAsksForAFrameOnlyWhenItsStateChanges) {
    // The flag `ready` is the state and `wake` is only the signal. The loop tests the flag again
    // after each wake, so a Notify without a change of the flag does not end the wait.
    struct Waiter : engine::Component {
        BoardWake wake;
        bool ready = false;
        bool done = false;
        engine::Routine Wait() {
            while (!ready) co_yield wake.WaitYield();
            done = true;
        }
    };
    Waiter* w = engine::GameObject::Create("Waiter")->AddComponent<Waiter>();
    Frame();
    w->wake.Notify(); // nothing waits yet
    // The flag is read between frames, where it tells whether something has asked for a further
    // frame.
    EXPECT_FALSE(engine::RoutineWakes::Noted().polling);
    // Two frames bring the routine to its wait and past it, so a flag raised by merely waiting
    // would show in the next check.
    w->StartRoutine(w->Wait());
    Frame(2);
    EXPECT_FALSE(engine::RoutineWakes::Noted().polling) << "the wait holds no frame";
    w->ready = true;
    w->wake.Notify();
    EXPECT_TRUE(engine::RoutineWakes::Noted().polling) << "the change asks for the next frame";
    Frame();
    // One frame after the change is enough: the routine steps, finds `ready` set and runs to its
    // end.
    EXPECT_TRUE(w->done);
    Frame();
    // The frame just before has used up the earlier request, so a flag seen after this call could
    // only come from this call.
    w->wake.Notify();
    EXPECT_FALSE(engine::RoutineWakes::Noted().polling) << "a change that nothing waits for asks for nothing";

    // A change made in the updates, before the waiting routine's step, is seen in the same frame.
    struct Changer : engine::Component {
        // Makes one change per arming, from inside the update step. Clearing `armed` first keeps
        // later frames from notifying again.
        Waiter* waiter = nullptr;
        bool armed = false;
        void OnUpdate() override {
            if (!armed) return;
            armed = false;
            waiter->ready = true;
            waiter->wake.Notify();
        }
    };
    Changer* c = engine::GameObject::Create("Changer")->AddComponent<Changer>();
    c->waiter = w;
    // The first wait has run to its end, so both flags go back to false and a new routine is
    // started. Otherwise `done` would already be true and prove nothing.
    w->ready = false;
    w->done = false;
    w->StartRoutine(w->Wait());
    Frame(2);
    c->armed = true;
    Frame();
    // A single frame does it all: the update sets the flag and notifies, then the routine's step
    // in that same frame sees it. No request for another frame may remain.
    EXPECT_TRUE(w->done);
    EXPECT_FALSE(engine::RoutineWakes::Noted().polling) << "no frame of its own";
}

TEST_F(CardTest, PeeCardsAStealTakes) {
    // Pee values in arrival order; the steal walks from the most recent card.
    const struct {
        std::vector<int> values;
        int steal;
        std::vector<int> taken; // indexes into `values`, in the order taken
    } cases[] = {
        {{1, 1, 2}, 2, {2}}, {{2, 1, 1}, 3, {2, 1, 0}}, {{1, 1, 1}, 2, {2, 1}}, {{3}, 1, {0}},
        {{1}, 2, {0}},       {{1, 2}, 0, {}},           {{1, 2}, -1, {}},       {{}, 1, {}},
    };
    // Indexed by pee value, to make a card worth exactly that much: 103 is worth 1, 1105 is worth
    // 2 and 1505 is worth 3. Index 0 only fills the place, as no case uses it.
    const int idOfValue[] = {0, 103, 1105, 1505};
    // Cards are taken until their values reach the steal, and a surplus is not given back. For {2,
    // 1, 1} and a steal of 3, the last two give 2, so the double goes too and 4 is taken. For {1}
    // and a steal of 2 the list just runs out, and a steal of 0 or less takes nothing.
    for (const auto& c : cases) {
        CardList list;
        for (int v : c.values) list.emplace_back(MakeCard(idOfValue[v]));
        CardList got = CardExtension::GetPeeCard(&list, c.steal);
        ASSERT_EQ(got.size(), c.taken.size()) << "steal " << c.steal;
        // Compares the card objects and their order, since cards of equal value would otherwise be
        // mistaken for one another.
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i].get(), list[static_cast<size_t>(c.taken[i])].get()) << i;
    }
    EXPECT_TRUE(CardExtension::GetPeeCard(nullptr, 2).empty());
}

TEST_F(CardTest, CardQueries) {
    CardList list = MakeCards({300, 302, 1100, 303});
    // The null entry stays in the list for the queries below, which must pass over it: March still
    // counts three cards and no extra month appears.
    list.emplace_back(nullptr);
    EXPECT_EQ(CardExtension::GetCardNoCount(&list, 3), 3);
    EXPECT_EQ(CardExtension::GetCardNoCount(nullptr, 3), 0);
    // The result is optional: a null list gives no list at all, while the count above gives a
    // plain 0 for it.
    EXPECT_EQ(CardExtension::GetCardNoList(&list, 11)->size(), 1u);
    EXPECT_FALSE(CardExtension::GetCardNoList(nullptr, 11).has_value());
    // A second object with the same ID as list[1], so a search by address would find nothing.
    Card* other = MakeCard(302);
    EXPECT_EQ(CardExtension::GetCard(&list, other), list[1].get()) << "found by ID, not by object";
    EXPECT_EQ(CardExtension::GetCard(&list, nullptr), nullptr);
    CardNumberMap months = CardExtension::ArrangeCardNumber(&list);
    // 300, 302, 1100 and 303 fall into two months. The last March card joins the first entry
    // although November came in between.
    ASSERT_EQ(months.size(), 2u);
    EXPECT_EQ(months[0].first, 3) << "months in order of first appearance";
    EXPECT_EQ(months[0].second.size(), 3u);
    EXPECT_EQ(months[1].first, 11);
    // The predicate tests for null itself because the list holds a null entry.
    const auto march = CardExtension::GetCards(&list, [](const Card* c) { return c && c->number() == 3; });
    ASSERT_TRUE(march.has_value());
    EXPECT_EQ(march->size(), 3u);
    // An empty predicate gives an empty list, whereas a null list gives no list, so callers can
    // tell the two apart.
    EXPECT_TRUE(CardExtension::GetCards(&list, {})->empty());
    EXPECT_FALSE(CardExtension::GetCards(nullptr, [](const Card*) { return true; }).has_value());
}

TEST_F(PileTest, GroupEvents) {
    CardGroup* group = board.pDeck->GetGroup(Card::TYPE::GWANG);
    int adds = 0, dels = 0;
    CardGroup::onAddCard.Add([&](CardGroup*, Card*) { ++adds; });
    CardGroup::onDelCard.Add([&](CardGroup*, Card*) { ++dels; });
    Card* c = MakeCard(100);
    // Run drives the routine to its end. The deck finds the group from the card's type, so card
    // 100 must turn up in the GWANG group fetched above.
    Run(board.pDeck->CoRecvCard(c, 0.1f));
    EXPECT_EQ(adds, 1);
    EXPECT_EQ(group->cardCount(), 1);
    group->UnsetCard(MakeCard(300), nullptr);
    EXPECT_EQ(dels, 1) << "raised also for a card that was not in the group";
    group->ClearCards();
    EXPECT_EQ(dels, 1) << "a clear raises nothing";
    EXPECT_TRUE(group->isEmpty());
    EXPECT_EQ(CardGroup().cardType(), Card::TYPE::PEE_A) << "a group with no types";
    int received = 0;
    UserDeck::onRecvCard.Add([&](UserDeck*) { ++received; });
    Run(board.pDeck->CoRecvCard(MakeCard(1100), 0.f));
    EXPECT_EQ(received, 1);
    // The event is static and its handler refers to a local counter, so the handler has to go
    // before the counter does.
    UserDeck::onRecvCard.DeleteAll();
}

TEST_F(PileTest, PilesMarkersAndOrder) {
    CardOpenSpace* pile = board.spaces[0].get();
    ToSpace(0, 300);
    ToSpace(0, 1503);
    EXPECT_EQ(pile->cardNoCount(), 1) << "bonus cards do not count";
    EXPECT_EQ(pile->cardNo(), 3);
    pile->SetShit(board.pDeck);
    // One marker lies on the pile, so its maker gets 1 + 1 = 2 and the other deck gets the bare
    // count of 1.
    EXPECT_EQ(pile->GetShitScore(board.pDeck), 2) << "the ppeok's maker takes back markers + 1";
    EXPECT_EQ(pile->GetShitScore(board.eDeck), 1);
    EXPECT_TRUE(pile->IsSelfShit(board.pDeck));
    pile->SetShit(nullptr);
    EXPECT_EQ(pile->shitCount(), 2);
    EXPECT_EQ(pile->shitDeck(), board.pDeck) << "a marker without maker keeps the maker";

    // Removing the bottom card makes the next card the bottom one.
    Card* bottom = pile->card();
    pile->UnsetCard(bottom, nullptr);
    // The pile held 300 with 1503 on top. With 300 gone the number comes from 1503, so a bonus
    // card can be the bottom one and gives 15.
    EXPECT_EQ(pile->cardNo(), 15);

    // Found by the bottom card's month only.
    ToSpace(1, 501);
    ToSpace(1, 302);
    // Space 1 holds 501 with 302 above it and answers to month 5.
    EXPECT_EQ(CardOpenSpaceExtension::GetSpace(&board.spaces, 5), board.spaces[1]);
    EXPECT_EQ(CardOpenSpaceExtension::GetSpace(&board.spaces, 12), nullptr);
    EXPECT_EQ(CardOpenSpaceExtension::GetSpace(nullptr, 5), nullptr);
}

TEST_F(PileTest, LayingThrowingAndMovingPiles) {
    // The waits and the slowed throw below need motions that last several frames, so instant
    // motion is turned off.
    Card::instantMotion = false;
    CardOpenSpace* empty = board.spaces[3].get();
    Card* first = MakeCard(703);
    Run(empty->CoSetCard(first, 0.05f, true));
    EXPECT_EQ(empty->cards().size(), 1u);
    glm::vec3 angles = first->transform().localEulerAngles();
    EXPECT_NEAR(angles.z, 0.f, 1e-4f) << "a card laid on an empty pile is never turned";

    // A slowed throw slows the whole game until the card has waited its check time.
    std::vector<float> scales;
    board.onTimeScale = [&](float f) { scales.push_back(f); };
    Card* thrown = MakeCard(702);
    bool done = false;
    Run(empty->CoThrowCard(
        thrown, 0.05f, [&] { done = true; }, 0.2f));
    // One slow-down and one return to normal speed, in that order, with no other value in between.
    EXPECT_EQ(scales, (std::vector<float>{0.2f, 1.f}));
    EXPECT_TRUE(done);
    EXPECT_EQ(empty->cards().size(), 2u);
    // Stopped while it waits (a new hand): the game speed comes back all the same.
    scales.clear();
    {
        // The routine lives only in this block. Five steps leave its one-second move unfinished,
        // and leaving the block destroys it there, so the return to speed 1 must come from the
        // routine's own clean-up and not from its last step.
        engine::Routine r = empty->CoThrowCard(MakeCard(704), 1.f, {}, 0.2f);
        for (int i = 0; i < 5; ++i) {
            r.MoveNext();
            Frame();
        }
        EXPECT_EQ(scales, (std::vector<float>{0.2f}));
    }
    EXPECT_EQ(scales, (std::vector<float>{0.2f, 1.f}));

    // Moving a pile carries its markers and maker over, replacing the target's.
    CardOpenSpace* from = board.spaces[4].get();
    for (int id : {800, 801}) ToSpace(4, id);
    // The target gets two markers of its own first, so the count of 0 after the move shows that
    // markers are replaced and not added up.
    empty->SetShit(nullptr);
    empty->SetShit(nullptr);
    Run(empty->CoMoveSpace(from, 0.05f));
    // These are 703 and 702 with 800 and 801. Card 704, whose throw was stopped, never joined the
    // pile.
    EXPECT_EQ(empty->cards().size(), 4u) << "the two cards of the moved pile join the two laid ones";
    EXPECT_EQ(empty->shitCount(), 0) << "the moved pile had no markers";
    EXPECT_TRUE(from->isEmpty());
    // The emptied pile can be used again. It now carries one marker made by the other deck, and
    // both the count and the maker must reach the target.
    from->SetShit(board.eDeck);
    ToSpace(4, 903);
    Run(empty->CoMoveSpace(from, 0.f));
    EXPECT_EQ(empty->shitCount(), 1);
    EXPECT_EQ(empty->shitDeck(), board.eDeck);
    // The checks that follow show that this call drops the markers and their maker along with the
    // cards.
    empty->ClearCards(true);
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_EQ(empty->shitCount(), 0);
    EXPECT_EQ(empty->shitDeck(), nullptr);
}

} // namespace gametest
