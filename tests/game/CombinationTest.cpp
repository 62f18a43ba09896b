// The combination kinds on card lists: thresholds, pee values, bright sets, card sets with their
// warnings, ordered alternatives, penalties at their boundaries and the chongtong checks.
#include "GameFixture.h"

#include "game/rules/Combination.h"

namespace gametest {

using CombinationTest = GameTest;
using CombinationTableTest = TableTest;

TEST_F(CombinationTest, CountScoresFromItsThreshold) {
    // With a threshold of 5 the score is the count minus 4 from five cards on, and the remaining
    // count is 5 minus the count but never below 0. Seven animals thus give 3 points and 0
    // remaining.
    CombiCount animals("멍", 5);
    // The check is chosen by its name, so a name that is not found has to stop the test here and
    // not show up later as wrong scores.
    ASSERT_TRUE(animals.BindTest("CheckScore"));
    const struct {
        std::initializer_list<int> ids;
        int score, remain;
    } cases[] = {
        {{}, 0, 5},
        {{201, 401, 501, 601}, 0, 1},
        {{201, 401, 501, 601, 701}, 1, 0},
        {{201, 401, 501, 601, 701, 801, 1001}, 3, 0},
    };
    for (const auto& c : cases) {
        CardList cards = MakeCards(c.ids);
        auto info = std::dynamic_pointer_cast<CombiCountInfo>(animals.GetCombiInfo(&cards, nullptr));
        ASSERT_NE(info, nullptr) << "a counted combination always answers";
        EXPECT_EQ(info->score(), c.score) << cards.size();
        EXPECT_EQ(info->remainCount(), c.remain) << cards.size();
        EXPECT_EQ(info->cardCount(), static_cast<int>(cards.size()));
    }
}

TEST_F(CombinationTest, PeeCountWithDoublePeeAndBonusCards) {
    CombiCount pee("피", 10);
    ASSERT_TRUE(pee.BindTest("CheckPeeScore"));
    const struct {
        std::initializer_list<int> ids;
        int value, score, remain;
    } cases[] = {
        {{103, 104, 203, 204, 303, 304, 403, 404, 503}, 9, 0, 1}, // nine single pee
        {{103, 104, 203, 204, 303, 304, 403, 404, 503, 504}, 10, 1, 0}, // ten: 1 point
        {{103, 104, 1105, 1503, 1505}, 9, 0, 1}, // 1+1+2+2+3 with bonus cards
        {{103, 104, 203, 1105, 1503, 1505}, 10, 1, 0},
        {{1105, 1205, 103, 104, 203, 204, 303, 304, 403, 404}, 12, 3, 0}, // two double pee
        {{1105, 1205, 1503, 1504, 1505}, 11, 2, 0}, // doubles and all bonus cards
    };
    // Scoring works as for counted cards, but on the pee value with a threshold of 10. The last
    // case adds up 2 + 2 + 2 + 2 + 3 = 11 from five cards, which gives 11 - 9 = 2 points.
    for (const auto& c : cases) {
        CardList cards = MakeCards(c.ids);
        EXPECT_EQ(CombiCount::GetPeeScore(&cards), c.value);
        auto info = std::dynamic_pointer_cast<CombiCountInfo>(pee.GetCombiInfo(&cards, nullptr));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->score(), c.score) << c.value;
        EXPECT_EQ(info->remainCount(), c.remain) << c.value;
        EXPECT_EQ(info->cardCount(), static_cast<int>(cards.size())) << "the card count is cards, not pee value";
    }
    EXPECT_EQ(CombiCount::GetPeeScore(nullptr), 0);
}

TEST_F(CombinationTest, SeptemberAnimalCountsForItsType) {
    // 901 is an animal card with a pee value of 2 that only counts once it is typed as double pee.
    Card* september = MakeCard(901);
    EXPECT_EQ(september->type(), Card::TYPE::MUNG);
    EXPECT_EQ(september->peeScore(), 2);
    EXPECT_TRUE(Card::IsTypeSelectable(september));
    // CheckGroup reports that the card's type is open and leaves the card in the selecting state,
    // which lasts until SetType is called.
    EXPECT_TRUE(september->CheckGroup());
    EXPECT_TRUE(september->isTypeSelecting());
    september->SetType(Card::TYPE::PEE_DOUBLE);
    EXPECT_FALSE(september->isTypeSelecting());
    // Choosing the type also changes the ID from 901 to 905, so code that remembers this card by
    // its ID must allow for that.
    EXPECT_EQ(september->ID(), 905);
    EXPECT_FALSE(Card::IsTypeSelectable(september)) << "a September card already typed double pee";
    // Being a September card is not enough: 902 and 903 offer no choice.
    EXPECT_FALSE(Card::IsTypeSelectable(MakeCard(902)));
    EXPECT_FALSE(Card::IsTypeSelectable(MakeCard(903)));
    EXPECT_FALSE(Card::IsTypeSelectable(nullptr));
}

TEST_F(CombinationTest, GwangVariantsWithAndWithoutDecember) {
    // The group holds the bright sets as alternatives and answers with one of them. The December
    // bright 1200 lowers a set of three from 3 points to 2, but a set of four is worth 4 with or
    // without it.
    CombinationPtr group = RulesData::GetCombination("광");
    ASSERT_NE(group, nullptr);
    const struct {
        std::initializer_list<int> ids;
        const char* name;
        int score;
    } cases[] = {
        {{100, 300}, nullptr, 0},
        {{100, 300, 800}, "삼광", 3},
        {{100, 300, 1200}, "비삼광", 2},
        {{100, 1100, 1200}, "비삼광", 2},
        {{100, 300, 800, 1200}, "사광", 4},
        {{100, 300, 800, 1100}, "사광", 4},
        {{100, 300, 800, 1100, 1200}, "오광", 15},
    };
    for (const auto& c : cases) {
        CardList cards = MakeCards(c.ids);
        CombiInfoPtr info = group->GetCombiInfo(&cards, nullptr);
        // A null name marks a hand without a set: the group must give no info and hold a score of
        // 0.
        if (!c.name) {
            EXPECT_EQ(info, nullptr);
            EXPECT_EQ(group->score(), 0);
            continue;
        }
        ASSERT_NE(info, nullptr) << c.name;
        EXPECT_EQ(info->name(), c.name);
        EXPECT_EQ(info->score(), c.score);
        // One group serves all the cases in turn, so its own score must follow the latest check,
        // for example down from 3 to 2 between the second and the third case.
        EXPECT_EQ(group->score(), c.score);
    }
    // Both three-bright tests accept three brights with the December one; the group's order decides.
    CardList three = MakeCards({100, 300, 1200});
    // Built by hand, outside the group, so each test is seen alone. Trying the plain one first
    // would give 3 points to a hand that is worth only 2.
    CombiGwang b3("비삼광", 2), plain("삼광", 3);
    b3.BindTest("CheckB3Gwang");
    plain.BindTest("Check3Gwang");
    EXPECT_NE(b3.GetCombiInfo(&three, nullptr), nullptr);
    EXPECT_NE(plain.GetCombiInfo(&three, nullptr), nullptr);
}

TEST_F(CombinationTableTest, CardSetsMadeWarnedOrNeither) {
    CombinationPtr red = RulesData::GetCombination("홍단");
    ASSERT_NE(red, nullptr);
    // The set has three cards. All three make it; two give a warning as long as the opponent has
    // not captured the third; with fewer there is no answer.
    CardList none = MakeCards({});
    CardList one = MakeCards({102});
    CardList two = MakeCards({102, 202});
    // Card 402 does not belong to this set and must not get in its way.
    CardList all = MakeCards({102, 202, 302, 402});
    EXPECT_EQ(red->GetCombiInfo(&none, board.eDeck), nullptr) << "fewer cards than the set size minus 2";
    EXPECT_EQ(red->GetCombiInfo(&one, board.eDeck), nullptr) << "two missing";
    CombiInfoPtr warned = red->GetCombiInfo(&two, board.eDeck);
    ASSERT_NE(warned, nullptr);
    EXPECT_EQ(warned->name(), "홍단 주의");
    EXPECT_EQ(warned->score(), 0);
    ASSERT_NE(warned->cards(), nullptr);
    // All three cards are there, including the one the player still lacks, so the warning can show
    // what is missing.
    EXPECT_EQ(warned->cards()->size(), 3u) << "the warning carries the set's cards";
    CombiInfoPtr made = red->GetCombiInfo(&all, board.eDeck);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name(), "홍단");
    EXPECT_EQ(made->score(), 3);
    EXPECT_EQ(red->GetCombiInfo(&two, nullptr), nullptr) << "without an opposing deck nothing is known to warn of";
    // The third card in the opponent's captured cards: neither made nor warned.
    Give(board.eDeck, 302);
    EXPECT_EQ(red->GetCombiInfo(&two, board.eDeck), nullptr);

    // A set of five with only two cards is not tested at all.
    CombiCards five("다섯", 5);
    five.BindTest("CheckCards");
    for (int id : {100, 300, 800, 1100, 1200}) five.m_lstCheckIDs.emplace_back(RulesData::GetPrefab(id));
    // The set is given a warning so that the null answer below cannot come from having none. Two
    // cards are fewer than 5 - 2 = 3.
    five.m_combiWarning = std::make_shared<CombiWarning>("다섯 주의");
    CardList gw = MakeCards({100, 300});
    EXPECT_EQ(five.GetCombiInfo(&gw, board.eDeck), nullptr);
}

TEST_F(CombinationTableTest, CardSetsFoundInAnyOrderAmongOthersAndStaleCardsMissing) {
    CombinationPtr red = RulesData::GetCombination("홍단");
    ASSERT_NE(red, nullptr);
    // Turns the three outcomes, made, warned and neither, into plain strings, with "-" for no
    // info.
    auto nameOf = [&](CombinationPtr c, const CardList* l) {
        CombiInfoPtr info = c->GetCombiInfo(l, board.eDeck);
        return info ? info->name() : std::string("-");
    };
    CardList mixed = MakeCards({402, 302, 1105, 202, 103, 102});
    EXPECT_EQ(nameOf(red, &mixed), "홍단") << "order and other cards do not matter";
    CardList stale = MakeCards({102, 202, 302, 402});
    // Renewing the card makes the list's entry for 302 stale. The list still has four entries, but
    // only 102 and 202 count for the set, which leaves one card missing.
    ASSERT_TRUE(stale[2]->Renew());
    EXPECT_EQ(nameOf(red, &stale), "홍단 주의") << "a card of an earlier hand is not in the list";

    // A set larger than a usual one is checked the same way.
    auto ten = std::make_shared<CombiCards>("열", 1);
    ten->BindTest("CheckCards");
    const std::vector<int> ids{103, 104, 203, 204, 303, 304, 403, 404, 503, 504};
    for (int id : ids) ten->m_lstCheckIDs.emplace_back(RulesData::GetPrefab(id));
    ten->m_combiWarning = std::make_shared<CombiWarning>("열 주의");
    CardList all = MakeCards({504, 503, 404, 403, 304, 303, 204, 203, 104, 103});
    CardList nine = MakeCards({103, 104, 203, 204, 303, 304, 403, 404, 503});
    // Eight cards pass the size check, as 10 - 2 = 8, and are then turned down because 503 and 504
    // are both missing. The nine above lack only 504 and so give the warning.
    CardList eight = MakeCards({103, 104, 203, 204, 303, 304, 403, 404});
    EXPECT_EQ(nameOf(ten, &all), "열");
    EXPECT_EQ(nameOf(ten, &nine), "열 주의");
    EXPECT_EQ(nameOf(ten, &eight), "-") << "two missing";
}

TEST_F(CombinationTest, WarningCarriesTheCardsOfEachCheck) {
    CombiWarning warn("주의");
    CardList two = MakeCards({201, 401});
    CardList three = MakeCards({201, 401, 501});
    // Gives -1 both for no info and for an info without cards, so neither is mistaken for an empty
    // list.
    const auto sizeOf = [&](const CardList* l) {
        CombiInfoPtr info = warn.GetCombiInfo(l, nullptr);
        return info && info->cards() ? static_cast<int>(info->cards()->size()) : -1;
    };
    EXPECT_EQ(sizeOf(&two), 2);
    EXPECT_EQ(sizeOf(&three), 3);
    // Going back to the first list must give its own two cards again, not the three of the check
    // in between.
    EXPECT_EQ(sizeOf(&two), 2);
    EXPECT_EQ(sizeOf(nullptr), -1) << "no list, no cards";
    // Taken before the list grows, to show that an answer handed out earlier does not change with
    // it.
    CombiInfoPtr kept = warn.GetCombiInfo(&two, nullptr);
    // The list changes in place and keeps its address, so an answer remembered by the list's
    // address alone would be out of date here.
    two.push_back(three.back());
    EXPECT_EQ(warn.GetCombiInfo(&two, nullptr)->cards()->size(), 3u) << "a changed list is seen";
    EXPECT_EQ(kept->cards()->size(), 2u) << "an earlier answer keeps its cards";
}

TEST_F(CombinationTableTest, PenaltiesAtTheirBoundaries) {
    // The pee-bak: own pee value 1..7 while the opponent scores with pee.
    CombinationPtr peeBak = RulesData::GetCombination("피박");
    ASSERT_NE(peeBak, nullptr);
    CardList emptyList;
    CardList five = MakeCards({103, 104, 203, 204, 303});
    // The names give pee values, not numbers of cards: five singles and the double 1105 make 7
    // from six cards, and one more single makes 8.
    CardList seven = MakeCards({103, 104, 203, 204, 303, 1105});
    CardList eight = MakeCards({103, 104, 203, 204, 303, 1105, 304});
    // The opponent holds nine pee: no points yet, so no penalty anywhere.
    Give(board.eDeck, {403, 404, 503, 504, 603, 604, 703, 704, 803});
    EXPECT_EQ(peeBak->GetCombiInfo(&five, board.pDeck->enemyDeck()), nullptr);
    Give(board.eDeck, 804); // ten: the opponent's pee scores
    // Makes sure the opponent now scores with pee. Without this, a missing penalty below could not
    // be put down to the player's own list.
    ASSERT_NE(board.eDeck->GetCombiInfo("피"), nullptr);
    ASSERT_EQ(board.eDeck->GetCombiInfo("피")->score(), 1);
    const struct {
        const CardList* list;
        bool made;
        int remain;
    } cases[] = {{&emptyList, false, 0}, {&five, true, 3}, {&seven, true, 1}, {&eight, false, 0}, {nullptr, false, 0}};
    // The remaining count is what is needed to reach 8: a value of 5 leaves 3, and 7 leaves 1. A
    // value of 0 is outside the range, so an empty or null list is not penalised.
    for (const auto& c : cases) {
        auto info = std::dynamic_pointer_cast<CombiBakInfo>(peeBak->GetCombiInfo(c.list, board.eDeck));
        EXPECT_EQ(info != nullptr, c.made) << CombiCount::GetPeeScore(c.list);
        if (info) {
            EXPECT_EQ(info->remainCount(), c.remain);
            EXPECT_EQ(info->bakMultiplier(), 2);
            // The penalty brings no points of its own; it acts through its multiplier of 2.
            EXPECT_EQ(info->score(), 0);
        }
    }

    // The gwang-bak: no bright while the opponent scores with brights.
    CombinationPtr gwangBak = RulesData::GetCombination("광박");
    CardList bright = MakeCards({100});
    EXPECT_EQ(gwangBak->GetCombiInfo(&emptyList, board.eDeck), nullptr) << "the opponent has no bright set";
    // Three brights without December give the opponent a bright set, which the penalty depends on.
    Give(board.eDeck, {300, 800, 1100});
    auto made = std::dynamic_pointer_cast<CombiBakInfo>(gwangBak->GetCombiInfo(&emptyList, board.eDeck));
    ASSERT_NE(made, nullptr);
    // One bright is enough to escape, so the remaining count is 1, as the case with `bright`
    // confirms.
    EXPECT_EQ(made->remainCount(), 1);
    EXPECT_EQ(gwangBak->GetCombiInfo(nullptr, board.eDeck) != nullptr, true) << "a missing list counts as empty";
    EXPECT_EQ(gwangBak->GetCombiInfo(&bright, board.eDeck), nullptr) << "one bright escapes";
    EXPECT_EQ(gwangBak->GetCombiInfo(&emptyList, nullptr), nullptr);

    // The animal penalty: no animal while the opponent scores with animals.
    CombinationPtr mungBak = RulesData::GetCombination("멍박");
    // Only the opponent's captured cards change between the two checks, so the fifth animal, 701,
    // is what brings the penalty about.
    Give(board.eDeck, {201, 401, 501, 601});
    EXPECT_EQ(mungBak->GetCombiInfo(&emptyList, board.eDeck), nullptr) << "four animals score nothing";
    Give(board.eDeck, 701);
    EXPECT_NE(mungBak->GetCombiInfo(&emptyList, board.eDeck), nullptr);
}

TEST_F(CombinationTableTest, ChongtongOnlyInTheFirstRound) {
    // The same combination exists once for each side. The cast is needed because OnStartRound and
    // Info are reached through CombiRound.
    auto human = std::dynamic_pointer_cast<CombiRound>(RulesData::GetCombination("총통:player"));
    auto computer = std::dynamic_pointer_cast<CombiRound>(RulesData::GetCombination("총통:enemy"));
    ASSERT_TRUE(human && computer);
    std::vector<std::pair<std::string, bool>> asked;
    // The hook records each announcement with its winner, so the size of this list also shows
    // which checks announced nothing.
    board.onChongtong = [&](CombiInfoPtr info, bool humanWins) { asked.emplace_back(info->name(), humanWins); };

    // Card 203 lies among the four Januaries, so the result must pick cards by month and not
    // simply take the first four.
    for (int id : {100, 102, 203, 103, 104}) ToHand(board.pHand, id);
    ASSERT_NE(human->OnStartRound(&board), nullptr) << "four Januaries in the human's hand";
    ASSERT_EQ(human->Info()->cards()->size(), 4u);
    std::vector<int> ids;
    const CombiInfoPtr four = human->Info();
    for (const auto& c : *four->cards()) ids.push_back(c->ID());
    EXPECT_EQ(ids, (std::vector<int>{100, 102, 103, 104})) << "the month's four in hand order, nothing else";
    EXPECT_EQ(human->Info()->score(), 10);
    board.round = 2;
    EXPECT_EQ(human->OnStartRound(&board), nullptr) << "round 2 clears and reports nothing";
    // Still a single entry: the hand with four Januaries is unchanged, and only the round number
    // kept it from being announced again.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].second);

    // Four of a month on one pile: the computer's only when it plays first.
    board.round = 1;
    for (int id : {800, 801, 803, 804}) ToSpace(0, id);
    board.playerFirst = true;
    EXPECT_EQ(computer->OnStartRound(&board), nullptr);
    board.playerFirst = false;
    EXPECT_NE(computer->OnStartRound(&board), nullptr);
    // Only the second of the two computer checks made an announcement, and its flag is false
    // because the computer wins.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_FALSE(asked[1].second);
    // Four of a month in the computer's hand give none.
    board.spaces[0]->ClearCards(true);
    for (int id : {300, 302, 303, 304}) ToHand(board.eHand, id);
    EXPECT_EQ(computer->OnStartRound(&board), nullptr);
    // The human takes the table's four only when he plays first.
    board.pHand->ClearCards();
    for (int id : {800, 801, 803, 804}) ToSpace(1, id);
    EXPECT_EQ(human->OnStartRound(&board), nullptr);
    // Nothing but the order of play changes between the two checks, so it alone decides whether
    // the table's four count for the human.
    board.playerFirst = true;
    EXPECT_NE(human->OnStartRound(&board), nullptr);
}

TEST_F(CombinationTest, CombiInfoEquality) {
    CardList two = MakeCards({201, 401});
    CardList three = MakeCards({201, 401, 501});
    CombiInfo a("홍단", 3), b("홍단", 3), c("홍단", 0);
    CombiCountInfo n2("멍", 0, two, 3), n3("멍", 0, three, 2), n2b("멍", 0, two, 3);
    CombiBakInfo p3("피박", 2, std::nullopt, 3), p1("피박", 2, std::nullopt, 1), p3b("피박", 2, std::nullopt, 3);
    // These are two separate objects, so equality goes by content. Infos `a` and `c` share a name
    // and differ only in score, which is enough to make them unequal.
    EXPECT_TRUE(a.Equals(&b));
    EXPECT_FALSE(a.Equals(&c));
    EXPECT_FALSE(a.Equals(nullptr));
    EXPECT_TRUE(n2.Equals(&n2b));
    EXPECT_FALSE(n2.Equals(&n3)) << "a counted combination changes with its card count";
    EXPECT_TRUE(p3.Equals(&p3b));
    EXPECT_FALSE(p3.Equals(&p1)) << "a penalty changes with its remaining count";
    // A counted info and a plain one with another name and score do not match, whatever their
    // cards.
    EXPECT_FALSE(n2.Equals(&a));
    EXPECT_EQ(CombiInfoExtension::GetDescription(&p3), "피박(2배)");
    EXPECT_EQ(CombiInfoExtension::GetDescription(nullptr), "");
    CombiList list{std::make_shared<CombiInfo>("홍단", 3)};
    // The list holds a different object from `b` with the same name and score, and that is enough
    // for a match. A null list contains nothing.
    EXPECT_TRUE(CombiInfoExtension::IsContainEqualInfo(&list, &b));
    EXPECT_FALSE(CombiInfoExtension::IsContainEqualInfo(nullptr, &b));
    // The entry is found although its score is 3 and that of `c` is 0, so this lookup is looser
    // than Equals, which tells the two apart.
    EXPECT_EQ(CombiInfoExtension::GetInfo(&list, &c), list[0]);
}

} // namespace gametest
