// The hand's hint states and chances, the overlays and taps it sets, its order and its moves.
#include "GameFixture.h"

namespace gametest {

// An overlay that remembers what the card told it.
class RecordingGuide : public CardGuide {
public:
    bool shown = false;
    CardGuideState state = CardGuideState::EMPTY;
    // Minus one marks a chance that was never reported: the chances expected below start at 0, so
    // a missing SetCombiProp call cannot pass for a real result.
    float kiss = -1, dbl = -1, ppeok = -1;
    int stateCalls = 0, propCalls = 0;
    bool enemyShake = false;
    void ShowGuide(bool show) override { shown = show; }
    void SetState(CardGuideState s) override {
        state = s;
        ++stateCalls;
    }
    void SetEnemyShake(bool s) override { enemyShake = s; }
    void SetCombiProp(float k, float d, float p) override {
        kiss = k;
        dbl = d;
        ppeok = p;
        ++propCalls;
    }
};

// Builds a new recorder under the card it is called for, so two cards never share one record.
inline CardGuideTemplate RecordingGuideTemplate() {
    return [](Card& card) -> CardGuide* {
        return engine::GameObject::Create("Guide", &card.transform())->AddComponent<RecordingGuide>();
    };
}

// Gives null when the card has no overlay or one of another type.
inline RecordingGuide* GuideOf(Card* c) { return dynamic_cast<RecordingGuide*>(c->guide()); }

class HandTest : public TableTest {
protected:
    // Fixes the numbers behind the expected chances: g cards in the draw pile, o in the computer's
    // hand and m = g + o = 48 + 2 = 50. Cards a test makes for the human or the table are extra
    // and leave g as it is.
    void SetUp() override {
        TableTest::SetUp();
        // Has to come before the shuffle: bonus cards in the pile would raise g and shift the
        // expected chances.
        board.bonusCards = 0;
        drawPile->m_prefabCardGuide = RecordingGuideTemplate();
        drawPile->Shuffle(); // g = 48
        ToHand(board.eHand, 1201);
        ToHand(board.eHand, 1202); // o = 2
    }
    // MakeCard alone attaches no overlay, so it is added here for the tests that read the card's
    // chances back.
    Card* HumanCard(int id) {
        Card* c = MakeCard(id);
        c->AddGuide(RecordingGuideTemplate());
        board.pHand->AddCard(c);
        return c;
    }
    // Call this once the layout is complete, since states and chances are worked out from the
    // hand, table, captured cards and draw pile as they stand at the call.
    void Ready(const EventOn<Card*>& onClick = {}) {
        board.pHand->CheckCards(&board.spaces, board.eDeck, board.pDeck, drawPile, onClick);
    }
};

// Each row lays out month 3 alone and expects one state and one set of chances for all held cards
// of that month. With one card held and one on the table, a third already captured by either side
// turns AVAILABLE into FIXED_AVAILABLE and removes the ppeok chance.
TEST_F(HandTest, HintStatesByHandTableAndCapturedCards) {
    enum Captured { NO, MINE, THEIRS };
    const struct {
        std::vector<int> hand; // cards of month 3 in hand
        std::vector<int> table; // the pile of month 3
        Captured captured;
        CardGuideState state;
        // Numerators of the chances, mostly the cards of the month still unseen: 300 alone leaves
        // 3 for a kiss, 300 and 302 leave 2. Three or four held cards both expect 1, although with
        // four none is left.
        int kiss, dbl, ppeok;
    } cases[] = {
        {{300, 302, 303, 304}, {}, NO, CardGuideState::SHAKE, 1, 0, 0},
        {{300, 302, 303}, {}, NO, CardGuideState::SHAKE, 1, 0, 0},
        {{300, 302, 303}, {304}, NO, CardGuideState::BOMB, 0, 0, 0},
        {{300}, {302, 303, 304}, NO, CardGuideState::FIXED_AVAILABLE, 0, 0, 0},
        {{300}, {302, 303}, NO, CardGuideState::AVAILABLE, 0, 1, 0},
        {{300}, {302}, THEIRS, CardGuideState::FIXED_AVAILABLE, 0, 0, 0},
        {{300}, {302}, MINE, CardGuideState::FIXED_AVAILABLE, 0, 0, 0},
        {{300}, {302}, NO, CardGuideState::AVAILABLE, 0, 0, 2},
        {{300}, {}, NO, CardGuideState::NONE, 3, 0, 0},
        {{300, 302}, {303, 304}, NO, CardGuideState::BOMB, 0, 0, 0},
        {{300, 302}, {303}, NO, CardGuideState::AVAILABLE, 0, 1, 0},
        {{300, 302}, {}, MINE, CardGuideState::FIXED, 0, 0, 0},
        {{300, 302}, {}, NO, CardGuideState::NONE, 2, 0, 0},
    };
    const float m = 50.f, g = 48.f;
    int row = 0;
    for (const auto& c : cases) {
        ++row;
        // The board is shared by all rows, so hand, pile and captured cards are emptied each time.
        // The computer's hand and the draw pile stay, which keeps m and g constant.
        board.pHand->ClearCards();
        board.spaces[2]->ClearCards(true);
        board.pDeck->InitDeck();
        board.eDeck->InitDeck();
        for (int id : c.table) ToSpace(2, id);
        if (c.captured == MINE) Give(board.pDeck, 304);
        if (c.captured == THEIRS) Give(board.eDeck, 304);
        std::vector<Card*> held;
        // The whole hand is laid before Ready because the cards count together: against a pair on
        // the table a single card is AVAILABLE, while two held cards make a BOMB.
        for (int id : c.hand) held.push_back(HumanCard(id));
        Ready();
        for (Card* h : held) {
            EXPECT_EQ(h->guideState(), c.state) << "row " << row;
            RecordingGuide* guide = GuideOf(h);
            ASSERT_NE(guide, nullptr);
            // The count is divided by m and then scaled by g / m. For 300 with nothing on the
            // table that is 3 / 50 * (48 / 50) = 0.0576.
            EXPECT_FLOAT_EQ(guide->kiss, c.kiss / m * (g / m)) << "row " << row;
            EXPECT_FLOAT_EQ(guide->dbl, c.dbl / m * (g / m)) << "row " << row;
            EXPECT_FLOAT_EQ(guide->ppeok, c.ppeok / m * (g / m)) << "row " << row;
        }
    }
}

// With g = 0 and the computer's two cards left, m is 2 and the factor g / m becomes 0 / 2, so the
// chances vanish. The states still follow from hand and table.
TEST_F(HandTest, EmptyDrawPileGivesNoChance) {
    drawPile->ClearCards();
    Card* lone = HumanCard(300);
    Card* pair = HumanCard(401);
    ToSpace(0, 402);
    Ready();
    EXPECT_EQ(lone->guideState(), CardGuideState::NONE);
    EXPECT_EQ(pair->guideState(), CardGuideState::AVAILABLE);
    EXPECT_FLOAT_EQ(GuideOf(lone)->kiss, 0.f) << "the opponent still holds cards, but g / m is 0";
    EXPECT_FLOAT_EQ(GuideOf(pair)->ppeok, 0.f);
}

// The 302 lying on 501 neither makes a March pile nor lowers the count: the kiss chance still uses
// 3 cards, not 2.
TEST_F(HandTest, APileIsFoundByItsBottomCardOnly) {
    ToSpace(0, 501); // May at the bottom
    ToSpace(0, 302); // a March card further up
    Card* march = HumanCard(300);
    Ready();
    EXPECT_EQ(march->guideState(), CardGuideState::NONE) << "t is 0 for March";
    EXPECT_FLOAT_EQ(GuideOf(march)->kiss, 3 / 50.f * (48 / 50.f));
}

// The same layout is checked twice, first without and then with a handler. The hint state is set
// both times; the overlay and the tap depend on the handler.
TEST_F(HandTest, OverlaysAndTapsOnlyWithAClickHandler) {
    Card* a = HumanCard(300);
    Card* bonus = MakeCard(1503);
    // Added directly rather than through HumanCard, so the card arrives without an overlay.
    board.pHand->AddCard(bonus);
    ToSpace(0, 302);
    Ready(); // the computer's turn: no handler
    EXPECT_EQ(a->guideState(), CardGuideState::AVAILABLE);
    EXPECT_FALSE(GuideOf(a)->shown);
    EXPECT_FALSE(a->hasClickCallback());
    EXPECT_EQ(bonus->guideState(), CardGuideState::NONE) << "bonus cards keep their state";
    EXPECT_EQ(bonus->guide(), nullptr) << "a bonus card never gets an overlay";

    std::vector<int> thrown;
    Ready(EventOn<Card*>([&](Card* c) { thrown.push_back(c->ID()); }));
    EXPECT_TRUE(GuideOf(a)->shown);
    EXPECT_TRUE(a->hasClickCallback());
    EXPECT_TRUE(bonus->hasClickCallback()) << "bonus cards can be thrown too";
    a->OnClickCard();
    bonus->OnClickCard();
    EXPECT_EQ(thrown, (std::vector<int>{300, 1503}));

    // Hiding one card takes away both its overlay and its tap.
    board.pHand->OnHideCard(a);
    EXPECT_FALSE(GuideOf(a)->shown);
    EXPECT_FALSE(a->hasClickCallback());
}

// The ids are neither ascending nor descending, so a real sort in either direction would change
// the list and fail here.
TEST_F(HandTest, SortKeepsTheArrivalOrder) {
    for (int id : {1201, 103, 701, 102}) HumanCard(id);
    board.pHand->SortCards();
    std::vector<int> ids;
    for (const auto& c : board.pHand->cards()) ids.push_back(c->ID());
    EXPECT_EQ(ids, (std::vector<int>{1201, 103, 701, 102}));
}

TEST_F(HandTest, ReceivingAndThrowing) {
    int sounds = 0;
    board.onTakeSound = [&] { ++sounds; };
    Card* c = MakeCard(300);
    // The take sound is played even though the card is not added for want of a marker.
    board.pHand->RecieveCard(c, 0.1f);
    EXPECT_EQ(sounds, 1);
    EXPECT_FALSE(board.pHand->IsInHand(c)) << "a hand without a target marker never adds the card";

    engine::GameObject* marker = engine::GameObject::Create("Target", true);
    board.pHand->SetTargetMarker(marker->rectTransform());
    // The card is expected in the hand directly after the call, with no frames run for the 0.1
    // passed in.
    board.pHand->RecieveCard(c, 0.1f);
    EXPECT_TRUE(board.pHand->IsInHand(c));
    EXPECT_TRUE(c->isOpened()) << "the human's hand lies face up";

    c->AddGuide(RecordingGuideTemplate());
    // Set beforehand so that the false expected after ThrowCard comes from a reset and not from
    // the recorder's starting value.
    c->SetEnemyShake(true);
    board.pHand->ThrowCard(c, nullptr);
    EXPECT_FALSE(board.pHand->IsInHand(c));
    EXPECT_FALSE(GuideOf(c)->enemyShake);
    EXPECT_FALSE(c->hasClickCallback());
}

TEST_F(HandTest, ShowAndHideTheHand) {
    engine::GameObject* home = engine::GameObject::Create("Home");
    home->transform().SetPosition({10.f, 20.f, 0.f});
    engine::GameObject* marker = engine::GameObject::Create("Target", true);
    marker->rectTransform()->sizeDelta = {60.f, 96.f};
    CardGrid* grid = engine::GameObject::Create("Grid")->AddComponent<CardGrid>();
    board.pHand->SetContainer(&grid->transform(), grid);
    board.pHand->SetTargetMarker(marker->rectTransform());
    // The second argument is the hidden offset from home: shown, the hand sits at y = 20; hidden,
    // at 20 - 300 = -280.
    board.pHand->SetHomePosition(&home->transform(), {0.f, -300.f});
    board.pHand->eType = Defines::Card::Size::TYPE::SMALL;
    HumanCard(300);
    board.pHand->ReadyHand(&board.spaces, board.pDeck, board.eDeck, drawPile, {});
    EXPECT_TRUE(board.pHand->isShow());
    EXPECT_FLOAT_EQ(grid->cellSize().x, Defines::Card::Size::large);
    // The cell height keeps the marker's 60 by 96 proportions, so it is 1.6 times the cell width.
    EXPECT_FLOAT_EQ(grid->cellSize().y, 96.f * Defines::Card::Size::large / 60.f);
    EXPECT_FLOAT_EQ(board.pHand->transform().position().y, 20.f);
    board.pHand->HideHand();
    EXPECT_FALSE(board.pHand->isShow());
    // The cells grow to the large width while the hand is shown, although eType is SMALL, and
    // shrink again on hiding.
    EXPECT_FLOAT_EQ(grid->cellSize().x, Defines::Card::Size::small);
    EXPECT_FLOAT_EQ(board.pHand->transform().position().y, -280.f);
}

} // namespace gametest
