// Captured cards scored by the calculators of two linked decks: the events, the penalties made by
// the opponent's cards, the multipliers and the settlement numbers.
#include "GameFixture.h"

#include <algorithm>
#include <limits>
#include <random>

namespace gametest {

// Records what the calculators announce as plain strings, so a test can compare the kind, the
// deck, the content and the order of events in one list. Tests clear the list after their setup,
// and only the step under test is left in it.
class ScoringTest : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        // The handlers capture this and write to its events member, so they are valid only while
        // this fixture object lives. The deck is told apart by the name of the calculator's parent
        // object, PlayerDeck or EnemyDeck.
        Calculator::onAddNewCombi.Add([this](Calculator* c, CombiInfoPtr info) {
            events.push_back("new:" + std::string(c->gameObject().transform().parent()->gameObject().name()) + ":" +
                             info->name());
        });
        // The number in the text is the size of the combination list after the change. The last
        // part tells whether a card caused the change or it came without one, as on a clear or a
        // change on the opponent's side.
        Calculator::onChangedCombiInfos.Add([this](Calculator* c, const CombiList* list, Card* card) {
            events.push_back("changed:" + std::string(c->gameObject().transform().parent()->gameObject().name()) + ":" +
                             std::to_string(list->size()) + (card ? ":card" : ":none"));
        });
    }
    std::vector<std::string> events;
};

TEST_F(ScoringTest, EachCombinationAtItsThreshold) {
    const struct {
        // The list at must begin with the same ids as below, because the second round of giving
        // starts at index below.size(). For {100, 300} and {100, 300, 800} only 800 is added.
        std::vector<int> below, at;
        const char* name;
        int points;
    } cases[] = {
        {{100, 300}, {100, 300, 800}, "삼광", 3},
        {{201, 401}, {201, 401, 801}, "고도리", 5},
        {{102, 202}, {102, 202, 302}, "홍단", 3},
        {{602, 902}, {602, 902, 1002}, "청단", 3},
        {{402, 502}, {402, 502, 702}, "초단", 3},
        {{201, 401, 501, 601}, {201, 401, 501, 601, 701}, "멍", 1},
        {{102, 202, 402, 602}, {102, 202, 402, 602, 1002}, "띠", 1},
        {{103, 104, 203, 204, 303, 304, 403, 404, 503}, {103, 104, 203, 204, 303, 304, 403, 404, 503, 504}, "피", 1},
    };
    // The sets are chosen so that nothing else scores and the deck total equals the points of the
    // tested combination. The five ribbons 102, 202, 402, 602, 1002, for example, complete no
    // ribbon set, so the total is 1.
    for (const auto& c : cases) {
        // The cases share card ids, such as 102 and 201, so both decks are emptied before each
        // one.
        board.pDeck->InitDeck();
        board.eDeck->InitDeck();
        for (int id : c.below) Give(board.pDeck, id);
        CombiInfoPtr before = board.pDeck->GetCombiInfo(c.name);
        // Below the threshold there may be no entry at all or, for a counted combination, an entry
        // with 0 points. Both are accepted.
        EXPECT_TRUE(!before || before->score() == 0) << c.name << " made below its threshold";
        EXPECT_EQ(board.pDeck->score().Value(), 0) << c.name;
        for (size_t i = c.below.size(); i < c.at.size(); ++i) Give(board.pDeck, c.at[i]);
        CombiInfoPtr made = board.pDeck->GetCombiInfo(c.name);
        ASSERT_NE(made, nullptr) << c.name;
        EXPECT_EQ(made->score(), c.points) << c.name;
        EXPECT_EQ(board.pDeck->score().Value(), c.points) << c.name;
    }
}

TEST_F(ScoringTest, SeptemberCardAsAnimalOrAsDoublePee) {
    Give(board.pDeck, {201, 401, 501, 601});
    Give(board.pDeck, {103, 104, 203, 204, 303, 304, 403, 404}); // eight single pee
    // The card is put straight into the group of its own type, which makes it the fifth animal: 5
    // - 5 + 1 = 1 point. The pee group stays at 8, two short of its threshold.
    Card* asAnimal = MakeCard(901);
    board.pDeck->GetGroup(asAnimal->type())->SetCard(asAnimal);
    EXPECT_EQ(board.pDeck->GetCombiInfo("멍")->score(), 1) << "fifth animal";
    EXPECT_EQ(board.pDeck->GetCombiInfo("피")->score(), 0) << "its pee value does not count as an animal";

    board.pDeck->InitDeck();
    Give(board.pDeck, {201, 401, 501, 601});
    Give(board.pDeck, {103, 104, 203, 204, 303, 304, 403, 404});
    Card* asPee = MakeCard(901);
    asPee->CheckGroup();
    asPee->SetType(Card::TYPE::PEE_DOUBLE);
    // The group is looked up from the card's current type, so the type has to be changed before
    // this line. A double pee has no group of its own and lands in the one for PEE_A.
    CardGroup* group = board.pDeck->GetGroup(asPee->type());
    ASSERT_EQ(group, board.pDeck->GetGroup(Card::TYPE::PEE_A));
    group->SetCard(asPee);
    // The animals stay at four because the card went to the other group; it counts on one side
    // only.
    EXPECT_EQ(board.pDeck->GetCombiInfo("멍")->score(), 0);
    EXPECT_EQ(board.pDeck->GetCombiInfo("피")->score(), 1) << "8 + 2 = 10 pee";
}

TEST_F(ScoringTest, EventsOfACardEnteringAGroup) {
    Give(board.pDeck, 102);
    // A counted group: every card changes the card count, so every card rebuilds.
    EXPECT_EQ(events, (std::vector<std::string>{"new:PlayerDeck:띠", "changed:PlayerDeck:1:card"}));
    events.clear();
    // Two entries are held now: the counted ribbons and the warning for the red set, which is new
    // and so is announced first.
    Give(board.pDeck, 202); // one short of the red ribbons, the third still unseen
    EXPECT_EQ(events, (std::vector<std::string>{"new:PlayerDeck:홍단 주의", "changed:PlayerDeck:2:card"}));
    events.clear();
    Give(board.pDeck, 302);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "new:PlayerDeck:홍단") << "the new combination comes before the change";
    // The size stays at 2 because the finished set takes the place of its warning beside the
    // counted ribbons.
    EXPECT_EQ(events[1], "changed:PlayerDeck:2:card");

    // A group whose check results compare equal raises nothing: a bright alone.
    events.clear();
    Give(board.pDeck, 100);
    EXPECT_TRUE(events.empty());
}

// A calculator hears the group it watches, and after SetGroup the new group instead of the old.
TEST_F(ScoringTest, ACalculatorFollowsTheGroupItWatches) {
    Calculator* ribbons = board.pDeck->GetCalculator(Card::TYPE::DDEE);
    ASSERT_NE(ribbons, nullptr);
    Give(board.pDeck, 102);
    // A copy, not a reference, so the later comparisons are made with the list as it stood before
    // the calculator was moved to another group.
    const CombiList held = ribbons->combiInfos();
    ASSERT_FALSE(held.empty());
    ribbons->SetGroup(board.pDeck->GetGroup(Card::TYPE::PEE_A));
    Give(board.pDeck, 202); // into the group it left
    EXPECT_EQ(ribbons->combiInfos(), held);
    Give(board.pDeck, {103, 104}); // into the group it watches now: two cards counted
    EXPECT_NE(ribbons->combiInfos(), held);
    ribbons->SetGroup(nullptr);
    // Taken after the detach, so the test says nothing about what detaching does to the list, just
    // that a later card leaves it alone.
    const CombiList after = ribbons->combiInfos();
    Give(board.pDeck, 303);
    EXPECT_EQ(ribbons->combiInfos(), after) << "no group, nothing heard";
}

TEST_F(ScoringTest, PenaltyFollowsTheOpponentsChange) {
    Give(board.pDeck, {103, 104, 203}); // the human holds three pee
    events.clear();
    // Nine pee, one short of the ten that score. The human's three are few enough for the penalty,
    // yet there is none while the opponent has no pee points.
    Give(board.eDeck, {403, 404, 503, 504, 603, 604, 703, 704, 803});
    EXPECT_EQ(board.pDeck->GetCombiInfo("피박"), nullptr);
    events.clear();
    Give(board.eDeck, 804); // the opponent's pee now scores: the human is under pee-bak
    // The human's calculator hears the opponent's change and re-checks inside it, with no card.
    auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
    // The helper gives the index of the first match, or events.size() when there is none. A
    // missing "new" event therefore fails here, since no index is greater than the size.
    EXPECT_LT(at("new:PlayerDeck:피박"), at("changed:PlayerDeck:2:none"));
    // Needed beside the order check: if the "changed" event were missing, its index would be
    // events.size() and the line above could still pass.
    EXPECT_LT(at("changed:PlayerDeck:2:none"), static_cast<std::ptrdiff_t>(events.size()));
    EXPECT_LT(at("changed:EnemyDeck:1:card"), static_cast<std::ptrdiff_t>(events.size()));
    auto bak = std::dynamic_pointer_cast<CombiBakInfo>(board.pDeck->GetCombiInfo("피박"));
    ASSERT_NE(bak, nullptr);
    // Pee still needed to escape: 8 - 3 held = 5.
    EXPECT_EQ(bak->remainCount(), 5);
    // The penalty multiplies on the side that suffers it, so the human's deck carries the 2 and
    // the computer's stays at 1.
    EXPECT_EQ(board.pDeck->bakMultiplier(), 2);
    EXPECT_EQ(board.eDeck->bakMultiplier(), 1);

    // The human escapes by reaching 8 pee: the penalty goes away with his own card.
    Give(board.pDeck, {204, 303, 304, 1105});
    // Three held plus 204, 303 and 304 make 6, and 1105 counts as two, which gives the 8 that lift
    // the penalty.
    EXPECT_EQ(board.pDeck->GetCombiInfo("피박"), nullptr);
    EXPECT_EQ(board.pDeck->bakMultiplier(), 1);
}

TEST_F(ScoringTest, StealLiftsThePenalty) {
    Give(board.pDeck, {103, 104});
    Give(board.eDeck, {403, 404, 503, 504, 603, 604, 703, 704, 803, 804});
    ASSERT_NE(board.pDeck->GetCombiInfo("피박"), nullptr);
    CardGroup* enemyPee = board.eDeck->GetGroup(Card::TYPE::PEE_A);
    // The opponent holds exactly ten pee, so one stolen card brings it to nine and its pee points
    // to 0. The human has only three afterwards, so the penalty ends because the opponent stops
    // scoring, not because he reached 8.
    CardList stolen = CardExtension::GetPeeCard(&enemyPee->cards(), 1);
    ASSERT_EQ(stolen.size(), 1u);
    // The card leaves the old group before it enters the new one, so it is not counted on both
    // sides. The stolen list keeps its own pointer to the card in between.
    enemyPee->UnsetCard(stolen[0].get(), nullptr);
    board.pDeck->GetGroup(Card::TYPE::PEE_A)->SetCard(stolen[0].get());
    EXPECT_EQ(board.eDeck->GetCombiInfo("피")->score(), 0);
    EXPECT_EQ(board.pDeck->GetCombiInfo("피박"), nullptr);
}

TEST_F(ScoringTest, ClearsAndRoundCombination) {
    Give(board.pDeck, {102, 202, 302});
    events.clear();
    board.pDeck->InitDeck();
    int cleared = 0;
    // rfind with position 0 tests only the start of the string, so this is a prefix match.
    for (const auto& e : events)
        if (e.rfind("changed:PlayerDeck:0:none", 0) == 0) ++cleared;
    EXPECT_EQ(cleared, 4) << "one empty change per calculator";
    EXPECT_EQ(board.pDeck->score().Value(), 0);
    EXPECT_TRUE(board.pDeck->GetCombiInfos().empty());
    // After a clear a counted combination is new again, even at 0 points.
    events.clear();
    Give(board.pDeck, 201);
    EXPECT_EQ(events.front(), "new:PlayerDeck:멍");

    // A name only the round calculator holds is found there; a stop on it adds its points.
    for (int id : {300, 302, 303, 304}) ToHand(board.pHand, id);
    // Set inside the callback and read right after CheckRound returns, which shows that the
    // question is asked during the call and not on a later frame.
    bool asked = false;
    board.onChongtong = [&](CombiInfoPtr, bool) {
        asked = true;
        EXPECT_TRUE(board.pDeck->isWaitGoStop()) << "the deck waits before the question is asked";
    };
    EXPECT_TRUE(board.pDeck->CheckRound(&board));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(board.pDeck->isWaitGoStop());
    EXPECT_EQ(board.pDeck->GetCombiInfo("총통"), nullptr) << "found, not yet applied";
    board.pDeck->StopGame(true);
    ASSERT_NE(board.pDeck->GetCombiInfo("총통"), nullptr);
    // The whole total comes from the round combination: the single animal in the deck is held as a
    // counted combination with 0 points.
    EXPECT_EQ(board.pDeck->score().Value(), 10);
    EXPECT_EQ(UserDeckExtensions::GetDeckCombiDescription(board.pDeck), "총통");
    // A "play on" answered inside the question is not undone by the round check.
    board.pDeck->InitDeck();
    board.onChongtong = [&](CombiInfoPtr, bool) { board.pDeck->GoGame(true); };
    EXPECT_TRUE(board.pDeck->CheckRound(&board));
    EXPECT_FALSE(board.pDeck->isWaitGoStop());
    // GoGame(true) answers the round question and is not counted as a go, unlike GoGame(false),
    // which raises the count in the settlement test.
    EXPECT_EQ(board.pDeck->goCount().Value(), 0);
    // No round combination: the wait flag stays as it was.
    board.pHand->ClearCards();
    EXPECT_FALSE(board.pDeck->CheckRound(&board));
    EXPECT_FALSE(board.pDeck->isWaitGoStop());
}

// The array index is the count. Gos start to double at the third, so 3 gives 2 and 6 gives 16;
// shakes and bombs double from the first, so 6 gives 64.
TEST(Multipliers, GoShakeAndBomb) {
    const int64_t go[] = {1, 1, 1, 2, 4, 8, 16};
    const int64_t shake[] = {1, 2, 4, 8, 16, 32, 64};
    for (int n = 0; n <= 6; ++n) {
        EXPECT_EQ(UserDeck::CalcGoMultiplier(n), go[n]) << n << " go";
        EXPECT_EQ(UserDeck::CalcShakeMultiplier(n), shake[n]) << n << " shakes and bombs";
    }
    // A negative count is treated like zero and leaves the score unmultiplied.
    EXPECT_EQ(UserDeck::CalcShakeMultiplier(-1), 1);
    EXPECT_EQ(UserDeck::CalcGoMultiplier(200), std::numeric_limits<int64_t>::max()) << "saturates, never wraps";
    // Signed 64-bit values end at 2^63 - 1, so 2^64 cannot be held and the result stops at the
    // maximum.
    EXPECT_EQ(UserDeck::CalcShakeMultiplier(64), std::numeric_limits<int64_t>::max());
}

TEST_F(ScoringTest, GoStopAndSettlementNumbers) {
    UserDeck* human = board.pDeck;
    UserDeck* computer = board.eDeck;
    Give(human, {102, 202, 302, 602, 902}); // red ribbons 3 + ribbons 1 = 4
    EXPECT_FALSE(human->CheckGoStop());
    Give(human, {402, 502}); // ribbons 3 = 6
    EXPECT_EQ(human->score().Value(), 6);
    EXPECT_FALSE(human->CheckGoStop()) << "6 points: no question";
    Give(human, 702); // grass ribbons 3 + ribbons 4 = 10
    EXPECT_EQ(human->score().Value(), 10);
    EXPECT_TRUE(human->CheckGoStop());
    // The go clears the wait flag and remembers the current score. The next question needs a score
    // above it, so asking again at 10 gives false and 14 gives true.
    human->GoGame(false);
    EXPECT_FALSE(human->isWaitGoStop());
    EXPECT_FALSE(human->CheckGoStop()) << "the same 10 points after a go";
    Give(human, 1002); // blue ribbons 3 + ribbons 5 = 14
    EXPECT_TRUE(human->CheckGoStop());
    human->GoGame(false);
    EXPECT_EQ(human->goCount().Value(), 2);
    // Each go adds one point: 14 + 2 = 16. The deck's own score stays free of these points.
    EXPECT_EQ(human->totalScore(), 16);

    human->Shake(3);
    human->Bomb();
    // A shake and a bomb go into one shared count, and each doubles: 2 x 2 = 4.
    EXPECT_EQ(human->shakeTotalCount().Value(), 2);
    EXPECT_EQ(human->scoreMultiplierShake(), 4);

    // The computer: two penalties (no bright, pee 1..7) and a go of its own (go-bak).
    Give(computer, {103, 104});
    computer->GoGame(false);
    Give(human, {100, 300, 800}); // 삼광: the computer is under gwang-bak
    Give(human, {203, 204, 303, 304, 403, 404, 503, 504, 603, 604}); // pee 10: pee-bak
    // Only the two card penalties are in this number, 2 x 2. The go-bak is not part of it and
    // enters in CalcScore.
    EXPECT_EQ(computer->bakMultiplier(), 4);
    int score = 0;
    int64_t multiply = 0;
    // The winner comes first, the loser second. Here the human has 14 from ribbons, 3 from brights
    // and 1 from pee, so 18 + 2 gos = 20, and 20 x 32 = 640 is the settlement.
    UserDeck::CalcScore(human, computer, score, multiply);
    EXPECT_EQ(score, human->score().Value() + 2);
    EXPECT_EQ(multiply, 1 * 4 * 4 * 2) << "go x shake x penalties x go-bak";
    EXPECT_EQ(UserDeck::CalcScore(human, computer), score * multiply);
    // The two outputs still hold the previous result, so the zeros below show that they are
    // written even when a deck is missing.
    UserDeck::CalcScore(nullptr, computer, score, multiply);
    EXPECT_EQ(score, 0);
    EXPECT_EQ(multiply, 0);
    EXPECT_EQ(UserDeck::CalcScore(human, nullptr), 0);

    EXPECT_EQ(UserDeckExtensions::GetBakDescription(computer, true), "광박(2배), 피박(2배), 고박(2배)");
    EXPECT_EQ(UserDeckExtensions::GetBakDescription(computer, false), "광박(2배), 피박(2배)");
    // Two gos appear as points, not as a multiplier, because doubling begins with the third.
    EXPECT_EQ(UserDeckExtensions::GetExtraCombiDescription(human), "2고(2점), 1폭탄(2배), 1흔듬(2배)");
    EXPECT_EQ(UserDeckExtensions::GetExtraCombiDescription(nullptr), "");
}

TEST_F(ScoringTest, ScoreSevenAsksOnce) {
    UserDeck* deck = board.pDeck;
    Give(deck, {100, 300, 800}); // 3
    Give(deck, {102, 202, 302}); // 3 -> 6
    EXPECT_FALSE(deck->CheckGoStop());
    Give(deck, {402, 502}); // ribbons 1 -> 7
    // 7 is the lowest score that raises the question: 3 for brights, 3 for the red set and 1 for
    // five ribbons. The 6 checked before it did not.
    EXPECT_EQ(deck->score().Value(), 7);
    EXPECT_TRUE(deck->CheckGoStop());
    deck->GoGame(false);
    EXPECT_EQ(deck->goScore(), 7);
    EXPECT_FALSE(deck->CheckGoStop()) << "a go at 7 asks again only above 7";
    Give(deck, 702); // grass ribbons + ribbons 2 -> 11
    EXPECT_TRUE(deck->CheckGoStop());
}

TEST_F(ScoringTest, ShakeOpensTheComputersCardsOnlyWithTheOption) {
    // Four cards of month 3 and one of another month, so the test can tell a limit of three from
    // opening the whole month or the whole hand.
    for (int id : {300, 302, 303, 304, 100}) ToHand(board.eHand, id);
    board.eDeck->Shake(3);
    EXPECT_FALSE(board.eHand->cards()[0]->isOpened()) << "OPEN_SHAKE_CARD is off by default";
    board.openShakeCard = true;
    board.eDeck->Shake(3);
    int opened = 0;
    for (const auto& c : board.eHand->cards()) opened += c->isOpened() ? 1 : 0;
    EXPECT_EQ(opened, 3) << "at most three of the month even with four held";
    EXPECT_FALSE(board.eHand->cards()[3]->isOpened());
    EXPECT_TRUE(board.eDeck->IsShakedNumber(3));
    // Both calls are counted, also the first one that opened nothing. The option decides about
    // showing cards, not about the shake itself.
    EXPECT_EQ(board.eDeck->shakeCount(), 2);
    for (int id : {300, 302, 303}) ToHand(board.pHand, id);
    board.pDeck->Shake(3);
    for (const auto& c : board.pHand->cards()) EXPECT_TRUE(c->isOpened()) << "the human's hand is face up anyway";
}

TEST_F(ScoringTest, GroupsAndLookups) {
    EXPECT_EQ(board.pDeck->GetGroup(Card::TYPE::PEE_B), board.pDeck->GetGroup(Card::TYPE::PEE_A));
    EXPECT_EQ(board.pDeck->GetGroup(Card::TYPE::PEE_A)->cardType(), Card::TYPE::PEE_A);
    Calculator* pee = board.pDeck->GetCalculator(Card::TYPE::PEE_DOUBLE);
    ASSERT_NE(pee, nullptr);
    EXPECT_EQ(pee->group(), board.pDeck->GetGroup(Card::TYPE::PEE_A));
    EXPECT_EQ(pee->enemyGroup(), board.eDeck->GetGroup(Card::TYPE::PEE_A));
    Give(board.pDeck, {201, 103});
    // The number asked for is the month, the id without its last two digits: 201 belongs to 2,
    // while 103 belongs to 1.
    EXPECT_EQ(board.pDeck->GetCardNoCount(2), 1);
    EXPECT_TRUE(board.pDeck->IsCardContains(RulesData::GetPrefab(103)));
    EXPECT_FALSE(board.pDeck->IsCardContains(RulesData::GetPrefab(104)));
    // This object is made here and is not one the deck holds, so the lookup has to work from its
    // content and not from the pointer.
    CombiInfo mung("멍", 0);
    EXPECT_EQ(board.pDeck->GetGroupOfCombi(&mung), board.pDeck->GetGroup(Card::TYPE::MUNG));
    EXPECT_EQ(board.pDeck->GetGroupOfCombi(nullptr), nullptr);
    EXPECT_EQ(board.pDeck->GetPeeCards(1).size(), 1u);
}

TEST_F(ScoringTest, DetailRowTexts) {
    Calculator* ribbons = board.pDeck->GetCalculator(Card::TYPE::DDEE);
    EXPECT_EQ(CalculatorText::GetDescription(ribbons), "") << "no points and no named combination";
    Give(board.pDeck, {102, 202});
    EXPECT_EQ(CalculatorText::GetDescription(ribbons), "-  (홍단 주의)") << "the counted combination is not named";
    Give(board.pDeck, {302, 402, 502});
    // Five ribbons give 1 and the red set 3, which makes 4. The grass set has two of three cards
    // and shows up as a warning in the same brackets.
    EXPECT_EQ(CalculatorText::GetDescription(ribbons), "- 4점 (홍단, 초단 주의)");
    Give(board.pDeck, 702);
    // The finished grass set replaces its warning: 3 + 3 for the sets and 2 for six ribbons make
    // 8.
    EXPECT_EQ(CalculatorText::GetDescription(ribbons), "- 8점 (홍단, 초단)");

    // The row on real scene objects: a text, a child maker with a card-image template, a grid.
    Card::onPicture = [](const Card& c) {
        auto sprite = std::make_shared<engine::ui::Sprite>();
        sprite->name = c.sprite();
        return sprite;
    };
    engine::GameObject* panel = engine::GameObject::Create("Row", true);
    engine::GameObject* images = engine::GameObject::Create("Cards", true);
    images->transform().SetParent(&panel->transform(), false);
    CalculatorText row;
    row.m_txtDescription = panel->AddComponent<engine::ui::Text>();
    row.m_gridLayout = images->AddComponent<engine::ui::GridLayout>();
    row.m_childMaker = Tamri::ChildMaker::CreateChildMaker(images, std::make_shared<engine::Prefab>(
                                                                       "Image",
                                                                       [] {
        engine::GameObject* go = engine::GameObject::Create("Image", true);
        go->AddComponent<engine::ui::Image>();
        return go;
                                                                       },
                                                                       engine::Prefab::Placement{}));
    // The calculator holds six ribbons at this point, one more than this limit, so the first fill
    // takes the narrow spacing.
    row.m_iLimitCardCount = 5;
    row.m_vecLimitGridSpacing = {-20.f, 0.f};
    // Reads back what the row really built, one name per child. A child without an image or sprite
    // gives "?", so a missing picture shows in the comparison and does not crash the test.
    auto shown = [&] {
        std::vector<std::string> names;
        for (int i = 0; i < row.m_childMaker->childCount(); ++i) {
            auto* img = row.m_childMaker->GetChild<engine::ui::Image>(i);
            names.push_back(img && img->sprite ? img->sprite->name : "?");
        }
        return names;
    };
    row.Initialize(ribbons);
    row.Initialize(ribbons); // the row is cleared before it is filled again
    EXPECT_EQ(row.m_txtDescription->text, "- 8점 (홍단, 초단)");
    EXPECT_EQ(shown(),
              (std::vector<std::string>{"card_0102", "card_0202", "card_0302", "card_0402", "card_0502", "card_0702"}));
    EXPECT_FLOAT_EQ(row.m_gridLayout->spacing.x, -20.f) << "more cards than the limit narrow the grid";
    row.m_iLimitCardCount = 6;
    row.Initialize(ribbons);
    EXPECT_EQ(row.m_gridLayout->spacing, glm::vec2(0.f)) << "up to the limit the cards lie side by side";

    // Without a text nothing happens; a calculator without cards keeps the pictures and sets
    // only the text.
    CalculatorText noText = row;
    // The copy shares the child maker and the grid with row, so anything it did to the pictures
    // would be seen by shown().
    noText.m_txtDescription = nullptr;
    noText.Initialize(board.pDeck->GetCalculator(Card::TYPE::GWANG));
    EXPECT_EQ(shown().size(), 6u);
    row.Initialize(nullptr);
    EXPECT_EQ(row.m_txtDescription->text, "");
    EXPECT_EQ(shown().size(), 6u);
    // The picture hook is static and would stay in force for later tests, so it is taken out
    // again.
    Card::onPicture = nullptr;
}

TEST_F(ScoringTest, CountWithoutAList) {
    CombiCount pee("피", 10);
    // The test is chosen by name: the pee one adds up card values, the one bound to the animals
    // further down counts cards.
    pee.BindTest("CheckPeeScore");
    auto info = std::dynamic_pointer_cast<CombiCountInfo>(pee.GetCombiInfo(nullptr, nullptr));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->score(), 0);
    EXPECT_EQ(info->remainCount(), 10);
    EXPECT_EQ(info->cardCount(), 0);
    EXPECT_EQ(info->cards(), nullptr);
    CombiCount animals("멍", 5);
    animals.BindTest("CheckScore");
    CardList seven = MakeCards({201, 401, 501, 601, 701, 801, 1001});
    // Run first with seven cards, enough to reach the threshold of 5, so that a count left over in
    // the object would show in the next answer as 0 remaining.
    animals.GetCombiInfo(&seven, nullptr);
    auto none = std::dynamic_pointer_cast<CombiCountInfo>(animals.GetCombiInfo(nullptr, nullptr));
    EXPECT_EQ(none->remainCount(), 5) << "a missing list leaves nothing of the last test behind";
}

} // namespace gametest

namespace gametest {

// Counted combinations over a long run of cards entering and leaving the groups (as takes and
// steals do): the held count always matches a count made from scratch, and an answer taken
// earlier keeps the cards and count it was made with.
TEST_F(ScoringTest, CountsFollowARandomRunOfTakesAndSteals) {
    struct Counted {
        const char* name;
        Card::TYPE type;
        bool pee;
    };
    const Counted counted[] = {
        {"멍", Card::TYPE::MUNG, false}, {"띠", Card::TYPE::DDEE, false}, {"피", Card::TYPE::PEE_A, true}};
    std::vector<int> ids;
    // Brights are left out because their combinations are not counted ones. Empty slots in the
    // prefab list are skipped.
    for (const auto& c : RulesData::cardPrefabs())
        if (c && c->type() != Card::TYPE::GWANG) ids.push_back(c->ID());
    ASSERT_FALSE(ids.empty());

    // The cards and count are copied beside the answer, so a later change inside the answer can be
    // told from what it held when it was taken.
    struct Kept {
        CombiInfoPtr info;
        CardList cards;
        int count;
    };
    std::vector<Kept> kept;
    // A fixed seed with this engine yields the same sequence on every platform. The draws use
    // plain remainders, since the results of the standard distributions may differ between
    // libraries.
    std::mt19937 random(7);
    for (int step = 0; step < 400; ++step) {
        const Counted& at = counted[random() % 3];
        CardGroup* group = board.pDeck->GetGroup(at.type);
        ASSERT_NE(group, nullptr);
        // About two steps in three add a card, and so does a step whose chosen group is empty,
        // which keeps the remainder by size() below from dividing by zero. The same id can be
        // drawn again, so a group may hold duplicates.
        if (random() % 3 != 0 || group->cards().empty()) {
            Give(board.pDeck, ids[random() % ids.size()]);
        } else {
            Card* out = group->cards()[random() % group->cards().size()].get();
            group->UnsetCard(out, nullptr);
        }
        int total = 0;
        for (const Counted& c : counted) {
            const CardList& cards = board.pDeck->GetGroup(c.type)->cards();
            auto combi = std::dynamic_pointer_cast<CombiCount>(RulesData::GetCombination(c.name));
            ASSERT_NE(combi, nullptr) << c.name;
            // The expected value is built from the group's cards as they are now, so an error in a
            // running count cannot hide in the expectation.
            int value = static_cast<int>(cards.size());
            if (c.pee) value = CombiCount::GetPeeScore(&cards);
            auto held = std::dynamic_pointer_cast<CombiCountInfo>(board.pDeck->GetCombiInfo(c.name));
            // A group that was emptied again still has its entry and goes through the checks
            // below, with 0 points expected.
            if (cards.empty() && !held) continue; // a group that never held a card
            ASSERT_NE(held, nullptr) << c.name << " at step " << step;
            // The card that reaches the threshold gives the first point and each further one adds
            // another: with a threshold of 10, a value of 12 gives 3 and 7 gives 0.
            EXPECT_EQ(held->score(), std::max(0, value - combi->m_iCardCount + 1)) << c.name << " at step " << step;
            EXPECT_EQ(held->remainCount(), std::max(0, combi->m_iCardCount - value)) << c.name << " at step " << step;
            // This is the number of cards, not their value: a double pee adds one here but two to
            // the score.
            EXPECT_EQ(held->cardCount(), static_cast<int>(cards.size())) << c.name << " at step " << step;
            ASSERT_NE(held->cards(), nullptr);
            // Compares the lists by content, so an answer built on an outdated copy of the group
            // fails here.
            EXPECT_EQ(*held->cards(), cards) << c.name << " at step " << step;
            if (step % 25 == 0) kept.push_back({held, *held->cards(), held->cardCount()});
        }
        // The sum runs over every held combination, ribbon sets and warnings included, because the
        // deck's total covers more than the three counted ones.
        for (const auto& e : board.pDeck->GetCombiInfos()) total += e->score();
        EXPECT_EQ(board.pDeck->score().Value(), total) << "at step " << step;
    }
    ASSERT_FALSE(kept.empty());
    for (const Kept& k : kept) {
        // AsCount gives the counted view of an answer; what was kept came from counted
        // combinations, so null would be a failure here.
        const auto* count = k.info->AsCount();
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(count->cardCount(), k.count);
        EXPECT_EQ(*count->cards(), k.cards) << k.info->name() << " changed after it was handed out";
    }
}

} // namespace gametest
