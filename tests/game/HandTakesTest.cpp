// Scripted hands of the take step: kiss, double, bonus cards, the clean table and every steal
// option on and off; ppeok with its first-round payment, taking one's own ppeok back, and the
// third ppeok that ends the hand. A hand may be laid out from a stored test arrangement.
#include "tests/game/HandScriptFixture.h"

namespace flowtest {
namespace {

// A hand laid out from a stored arrangement: the human holds its player cards, the computer its
// enemy cards, the table its open cards, one a pile.
TEST_F(HandScript, AStoredArrangementLaysOutTheHand) {
    Start(); // the card templates
    ASSERT_FALSE(HasFatalFailure());
    auto cards = [](std::initializer_list<int> ids) {
        std::vector<const Card*> out;
        for (int id : ids) out.push_back(RulesData::GetPrefab(id));
        return out;
    };
    const CardSet set{cards({100, 204, 1003}), cards({501, 601}), cards({103, 203, 300, 401, 502, 603, 702, 803})};
    autoAfterScript = false;
    BeginHand(Deal::Of(set, true));
    ASSERT_TRUE(Drive([&] { return WaitsForHumanThrow(); }));
    for (int id : {100, 204, 1003}) EXPECT_NE(InHand(board->playerHand(), id), nullptr) << id;
    for (int id : {501, 601}) EXPECT_NE(InHand(board->enemyHand(), id), nullptr) << id;
    for (int id : {103, 203, 300, 401, 502, 603, 702, 803}) {
        CardOpenSpace* pile = Pile(id / 100);
        ASSERT_NE(pile, nullptr) << id;
        ASSERT_EQ(pile->cards().size(), 1u) << id;
        EXPECT_EQ(pile->cards().front()->ID(), id);
    }
}

struct StealCase {
    const char* name;
    Deal deal; // the computer plays first
    std::vector<int> plays; // the human's throws
    Tamri::PrefsBool& (*option)();
    bool on;
    std::vector<int> own; // the cards the human's move takes from the table (or the hand)
    int stolen; // pee cards that go over from the computer
};
void PrintTo(const StealCase& c, std::ostream* os) { *os << c.name; }

// The computer opens by taking a pair of pee (104 onto 103); its own flip (1003) lands alone.
const std::vector<int> kTable = {103, 203, 300, 401, 502, 603, 702, 803};
const std::vector<int> kDoubleTable = {103, 203, 204, 300, 401, 502, 603, 702};
// Two threes that gather (each gets its marker) and two single pee.
const std::vector<int> kCleanTable = {100, 102, 103, 201, 202, 203, 503, 603};

const StealCase kStealCases[] = {
    // 1202 onto an empty place, 1205 turned up: a kiss.
    {"KissOn", {{104}, {1202}, kTable, {1003, 1205}}, {1202}, &PlayManager::stealOnKiss, true, {1202, 1205}, 1},
    {"KissOff", {{104}, {1202}, kTable, {1003, 1205}}, {1202}, &PlayManager::stealOnKiss, false, {1202, 1205}, 0},
    // 201 onto the gathered pair 203 204, 202 turned up: a double, all four taken.
    {"DoubleOn",
     {{104}, {201}, kDoubleTable, {1003, 202}},
     {201},
     &PlayManager::stealOnDouble,
     true,
     {201, 202, 203, 204},
     1},
    {"DoubleOff",
     {{104}, {201}, kDoubleTable, {1003, 202}},
     {201},
     &PlayManager::stealOnDouble,
     false,
     {201, 202, 203, 204},
     0},
    // A bonus card from the hand: captured, 904 drawn in its place, then 1104 thrown (903 turned
    // up; both land alone).
    {"BonusFromHandOn",
     {{104}, {1503, 1104}, kTable, {1003, 904, 903}},
     {1503, 1104},
     &PlayManager::stealOnBonusPee,
     true,
     {1503},
     1},
    {"BonusFromHandOff",
     {{104}, {1503, 1104}, kTable, {1003, 904, 903}},
     {1503, 1104},
     &PlayManager::stealOnBonusPee,
     false,
     {1503},
     0},
    // 1202 onto an empty place, the bonus 1504 turned up onto it, then 1205 (kisses do not steal
    // here): only the bonus card's marker steals.
    {"BonusTurnedUpOn",
     {{104}, {1202}, kTable, {1003, 1504, 1205}},
     {1202},
     &PlayManager::stealOnBonusPee,
     true,
     {1202, 1205, 1504},
     1},
    {"BonusTurnedUpOff",
     {{104}, {1202}, kTable, {1003, 1504, 1205}},
     {1202},
     &PlayManager::stealOnBonusPee,
     false,
     {1202, 1205, 1504},
     0},
    // 1202 alone with the bonus 1504 turned up onto it and 903 turned up elsewhere: only the
    // bonus card is taken, and its marker steals.
    {"BonusOnALoneCardOn",
     {{104}, {1202}, kTable, {1003, 1504, 903}},
     {1202},
     &PlayManager::stealOnBonusPee,
     true,
     {1504},
     1},
    {"BonusOnALoneCardOff",
     {{104}, {1202}, kTable, {1003, 1504, 903}},
     {1202},
     &PlayManager::stealOnBonusPee,
     false,
     {1504},
     0},
    // The computer takes the two single piles (504 onto 503, 604 turned up onto 603: four pee);
    // the human's 104 and the turned-up 204 take both threes (one steal each for their markers)
    // and empty the table with cards still in hand.
    {"CleanOn",
     {{504}, {104}, kCleanTable, {604, 204}},
     {104},
     &PlayManager::stealOnClean,
     true,
     {100, 102, 103, 104, 201, 202, 203, 204},
     3},
    {"CleanOff",
     {{504}, {104}, kCleanTable, {604, 204}},
     {104},
     &PlayManager::stealOnClean,
     false,
     {100, 102, 103, 104, 201, 202, 203, 204},
     2},
};

class StealTest : public HandScript, public ::testing::WithParamInterface<StealCase> {};

TEST_P(StealTest, StealsOnlyWhatTheOptionsSay) {
    const StealCase& c = GetParam();
    Start();
    // Kisses steal only in their own cases, so the bonus cases see the bonus card's steal alone.
    SetOption(PlayManager::stealOnKiss(), std::string(c.name).rfind("Kiss", 0) == 0);
    SetOption(c.option(), c.on);
    humanPlays.assign(c.plays.begin(), c.plays.end());
    autoAfterScript = false;
    BeginHand(c.deal, false);
    ASSERT_TRUE(UntilEnemyMoves(1));
    const std::vector<int> enemyPee = Captured(board->enemyDeck());
    const int peeBefore = PeeCount(board->enemyDeck());
    ASSERT_TRUE(UntilHumanMoves(1));
    ASSERT_FALSE(HandOver());
    EXPECT_EQ(PeeCount(board->enemyDeck()), peeBefore - c.stolen);
    const std::vector<int> took = Captured(board->playerDeck());
    for (int id : c.own) EXPECT_TRUE(std::count(took.begin(), took.end(), id)) << "not taken: " << id;
    int fromEnemy = 0;
    for (int id : took) fromEnemy += static_cast<int>(std::count(enemyPee.begin(), enemyPee.end(), id));
    EXPECT_EQ(fromEnemy, c.stolen);
    EXPECT_EQ(took.size(), c.own.size() + static_cast<size_t>(c.stolen)) << ::testing::PrintToString(took);
    EXPECT_EQ(answerer->counts().cleanBoards, std::string(c.name).rfind("Clean", 0) == 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Options, StealTest, ::testing::ValuesIn(kStealCases),
                         [](const ::testing::TestParamInfo<StealCase>& i) { return std::string(i.param.name); });

// The human throws onto a gathered pair of pee of its month (102 turned up lands alone): the
// pair is no question, the higher pee value is taken, and of two of one value the later laid.
TEST_F(HandScript, OfTwoPeeTheHigherIsTakenAndOfTwoAlikeTheLater) {
    struct Case {
        const char* name;
        std::vector<int> pair; // as laid on the table
        int thrown;
        int taken;
    };
    const Case cases[] = {
        {"two single pee: the later", {103, 104}, 102, 104},
        {"the same laid the other way: the later again", {104, 103}, 102, 103},
        {"a double pee laid before a single one: the double", {1105, 1103}, 1100, 1105},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        board = nullptr;
        humanMoves = enemyMoves = 0;
        humanPlays = {c.thrown};
        autoAfterScript = false;
        std::vector<int> table = c.pair;
        table.insert(table.end(), {203, 300, 401, 502, 603, 702});
        BeginHand({{c.thrown}, {}, table, {1205}});
        ASSERT_TRUE(UntilHumanMoves(1));
        EXPECT_EQ(answerer->counts().cardChoices, 0);
        std::vector<int> own = {c.thrown, c.taken};
        std::sort(own.begin(), own.end());
        EXPECT_EQ(Captured(board->playerDeck()), own);
        const int left = c.pair[0] == c.taken ? c.pair[1] : c.pair[0];
        ASSERT_NE(Pile(c.thrown / 100), nullptr);
        EXPECT_EQ(Ids(Pile(c.thrown / 100)->cards()), std::to_string(left) + " ");
    }
}

// The human opens: 104 onto 103 with 102 turned up is a ppeok in the first round (paid at once);
// the computer takes 203 with 204; the human's 100 then takes the ppeok pile back with two pee.
TEST_F(HandScript, PpeokPaysInTheFirstRoundAndStealsTwoWhenTakenBack) {
    std::vector<int64_t> firstPaid;
    Start();
    answerer->onFirstPpeok = [&](int64_t m) { firstPaid.push_back(m); };
    const int64_t player = PlayManager::playerMoney().Value(), enemy = PlayManager::enemyMoney().Value();
    const int64_t bet = PlayManager::currentBet();
    humanPlays = {104, 100};
    autoAfterScript = false;
    BeginHand({{104, 100}, {204}, kTable, {102, 302, 402}});
    ASSERT_TRUE(UntilHumanMoves(1));
    CardOpenSpace* pile = Pile(1);
    ASSERT_NE(pile, nullptr);
    EXPECT_EQ(pile->cardNoCount(), 3);
    EXPECT_TRUE(pile->IsSelfShit(board->playerDeck()));
    EXPECT_EQ(board->playerDeck()->shitCount().Value(), 1);
    EXPECT_TRUE(Captured(board->playerDeck()).empty());
    ASSERT_EQ(firstPaid.size(), 1u);
    EXPECT_EQ(firstPaid[0], 7 * bet);
    EXPECT_EQ(PlayManager::playerMoney().Value(), player + 7 * bet);
    EXPECT_EQ(PlayManager::enemyMoney().Value(), enemy - 7 * bet);

    ASSERT_TRUE(UntilEnemyMoves(1));
    ASSERT_EQ(PeeCount(board->enemyDeck()), 2); // 203 and 204
    ASSERT_TRUE(UntilHumanMoves(2));
    EXPECT_EQ(PeeCount(board->enemyDeck()), 0);
    const std::vector<int> took = Captured(board->playerDeck());
    for (int id : {100, 102, 103, 104, 203, 204, 401, 402}) EXPECT_TRUE(std::count(took.begin(), took.end(), id)) << id;
    EXPECT_EQ(Pile(1), nullptr);
    EXPECT_EQ(firstPaid.size(), 1u); // a ppeok pile taken back pays nothing more
}

// The same first-round ppeok against an opponent holding less than 7 x bet: the maker still
// receives the full 7 x bet and the opponent's money ends at 0.
TEST_F(HandScript, FirstPpeokPaysItsMakerInFullFromAPoorerPayer) {
    std::vector<int64_t> firstPaid;
    Start();
    answerer->onFirstPpeok = [&](int64_t m) { firstPaid.push_back(m); };
    const int64_t bet = PlayManager::currentBet();
    PlayManager::s_iEnemyMoney().SetValue(3 * bet);
    const int64_t player = PlayManager::playerMoney().Value();
    humanPlays = {104, 100};
    autoAfterScript = false;
    BeginHand({{104, 100}, {204}, kTable, {102, 302, 402}});
    ASSERT_TRUE(UntilHumanMoves(1));
    ASSERT_EQ(firstPaid.size(), 1u);
    EXPECT_EQ(firstPaid[0], 7 * bet);
    EXPECT_EQ(PlayManager::playerMoney().Value(), player + 7 * bet);
    EXPECT_EQ(PlayManager::enemyMoney().Value(), 0);
}

// Ppeoks in rounds 1, 2 and 3 (103, 203, 303 each met with the pair turned up): the first is
// paid at once, the third ends the hand for its maker at 7 points without a result screen.
TEST_F(HandScript, ThirdPpeokEndsTheHandForItsMaker) {
    Start();
    const int64_t player = PlayManager::playerMoney().Value(), enemy = PlayManager::enemyMoney().Value();
    const int64_t bet = PlayManager::currentBet();
    humanPlays = {104, 204, 304};
    autoAfterScript = false;
    BeginHand({{104, 204, 304}, {404, 504}, {103, 203, 303, 401, 502, 603, 702, 803}, {102, 1205, 202, 800, 302}});
    ASSERT_TRUE(UntilHandOver());
    EXPECT_EQ(board->roundNo(), 3);
    EXPECT_EQ(board->playerDeck()->shitCount().Value(), 3);
    EXPECT_EQ(answerer->counts().firstPpeok, 1);
    EXPECT_EQ(answerer->counts().threePpeok, 1);
    EXPECT_EQ(PlayBoard::currentStatus.value(), PlayBoard::STATUS::WIN);
    EXPECT_EQ(answerer->counts().wins, 1); // counted from the three-ppeok popup, no result screen
    const ResultInfo r = PlayManager::s_lastResult;
    EXPECT_TRUE(r.isPlayerWin());
    EXPECT_EQ(r.score(), 7);
    EXPECT_EQ(r.multiplier(), 1);
    EXPECT_EQ(r.earnMoeny(), 7 * bet);
    EXPECT_EQ(PlayBoard::s_iLastWinScore, 7);
    EXPECT_EQ(PlayManager::playerMoney().Value(), player + 14 * bet);
    EXPECT_EQ(PlayManager::enemyMoney().Value(), enemy - 14 * bet);
    EXPECT_EQ(PlayManager::superBetStatus(), std::vector<bool>{true});
    // The popup's OK finishes the hand and the next one begins.
    const int hands = answerer->counts().hands;
    ASSERT_TRUE(RunUntil([&] { return answerer->counts().hands > hands; }));
}

// The same three ppeoks made by either side, with the hand's bet multiplier t and the loser's
// money set once the first ppeok is paid: the maker takes 7 x t x bet, capped by what the loser
// has; the result shows 7 points at t; the win record counts 7 points (not 7 x t), the loss
// record the amount paid (not the amount owed, as after a stop).
struct ThreePpeokCase {
    const char* name;
    bool humanMakes;
    int nagari, superBet;
    int64_t loserBets; // the loser's money after the first ppeok, in bets
    int t;
};
void PrintTo(const ThreePpeokCase& c, std::ostream* os) { *os << c.name; }

class ThreePpeokTest : public HandScript, public ::testing::WithParamInterface<ThreePpeokCase> {};

TEST_P(ThreePpeokTest, PaysSevenTimesTheBetMultiplierCappedByTheLoser) {
    const ThreePpeokCase& c = GetParam();
    Start();
    // The hand's end is looked at between frames: a popup answered in the frame it opens would
    // begin the next hand before the look when the computer makes the third ppeok.
    answerer->answerDelayFrames = 1;
    const int64_t bet = PlayManager::currentBet();
    const RecordSave before = PlayManager::playRecord();
    int64_t makerMoney = 0;
    answerer->onFirstPpeok = [&](int64_t) {
        PlayBoard::nagariCount().Value(c.nagari);
        PlayBoard::superBetMultiplier().Value(c.superBet);
        (c.humanMakes ? PlayManager::enemyMoney() : PlayManager::playerMoney()).Value(c.loserBets * bet);
        makerMoney = (c.humanMakes ? PlayManager::playerMoney() : PlayManager::enemyMoney()).Value();
    };
    // Whoever plays first makes the ppeoks of rounds 1 to 3; the other side takes 401 and 502.
    if (c.humanMakes) humanPlays = {104, 204, 304};
    else humanPlays = {404, 504};
    autoAfterScript = false;
    BeginHand({{104, 204, 304}, {404, 504}, {103, 203, 303, 401, 502, 603, 702, 803}, {102, 1205, 202, 800, 302}},
              c.humanMakes);
    ASSERT_TRUE(UntilHandOver());
    ASSERT_EQ(answerer->counts().threePpeok, 1);
    ASSERT_EQ(PlayBoard::totalBetMultiplier(), c.t);

    const int64_t paid = std::min<int64_t>(7 * c.t * bet, c.loserBets * bet);
    EXPECT_EQ(PlayBoard::currentStatus.value(), c.humanMakes ? PlayBoard::STATUS::WIN : PlayBoard::STATUS::LOSE);
    const ResultInfo r = PlayManager::s_lastResult;
    EXPECT_EQ(r.isPlayerWin(), c.humanMakes);
    EXPECT_EQ(r.score(), 7);
    EXPECT_EQ(r.multiplier(), c.t);
    EXPECT_EQ(r.betMoney(), bet);
    EXPECT_EQ(r.earnMoeny(), paid);
    EXPECT_EQ(PlayManager::playerMoney().Value(), c.humanMakes ? makerMoney + paid : c.loserBets * bet - paid);
    EXPECT_EQ(PlayManager::enemyMoney().Value(), c.humanMakes ? c.loserBets * bet - paid : makerMoney + paid);
    const RecordSave& after = PlayManager::playRecord();
    if (c.humanMakes) {
        EXPECT_EQ(after.totalWin(), before.totalWin() + 1);
        EXPECT_EQ(after.totalEarnMoney(), before.totalEarnMoney() + paid);
        EXPECT_EQ(after.topScore(), std::max(before.topScore(), 7));
    } else {
        EXPECT_EQ(after.totalLose(), before.totalLose() + 1);
        EXPECT_EQ(after.totalLossMoney(), before.totalLossMoney() + paid);
    }
    EXPECT_EQ(PlayManager::superBetStatus(), std::vector<bool>{c.humanMakes});
}

const ThreePpeokCase kThreePpeokCases[] = {
    {"HumanAfterADraw", true, 1, 1, 1000, 2},
    {"HumanCappedByTheComputer", true, 0, 3, 10, 3},
    {"ComputerAgainstAPoorerPlayer", false, 0, 1, 3, 1},
    {"ComputerWithASuperBet", false, 1, 2, 1000, 4},
};
INSTANTIATE_TEST_SUITE_P(Makers, ThreePpeokTest, ::testing::ValuesIn(kThreePpeokCases),
                         [](const ::testing::TestParamInfo<ThreePpeokCase>& i) { return std::string(i.param.name); });

} // namespace
} // namespace flowtest
