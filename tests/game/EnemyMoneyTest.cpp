// The opponent's starting money by level: the default of 100 bets, the weighted lists for the
// levels of the table and past it, the remote configuration's table where no list is set, and
// the shipped lists read from game/enemy_money.json; tables that play as written are read.
#include "tests/game/GameFixture.h"

#include <map>
#include <set>

#include "game/AIPlayManager.h"
#include "game/rules/Level.h"
#include "game/rules/RandomBaseMoney.h"
#include "platform/RemoteConfig.h"
#include "services/FirebaseConfig.h"

namespace gametest {
namespace {

std::shared_ptr<RandomBaseMoney> OneEntry(int multiplier) {
    return std::make_shared<RandomBaseMoney>(RandomBaseMoney::List{std::make_shared<BaseMoney>(1.f, multiplier)});
}

class EnemyMoneyTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_TRUE(Level::LoadLevelData(RulesData::LevelTableText()));
        flow = engine::GameObject::Create("AIPlayManager")->AddComponent<AIPlayManager>();
    }
    static LevelPtr L(int no) { return Level::GetLevelNoLimit(no); }
    AIPlayManager* flow = nullptr;
};

// The remote configuration's table, one entry of multiplier 777; one of the smallest, 1.
constexpr const char* kRemote777 = R"({"m_lstBetMoney": [{"m_fProportion": 1, "m_value": 777}]})";
constexpr const char* kRemote1 = R"({"m_lstBetMoney": [{"m_fProportion": 1, "m_value": 1}]})";

TEST_F(EnemyMoneyTest, BaseMoneyByLevelAndList) {
    const int past = Level::maxLevel() + 1;
    struct Case {
        const char* name;
        int level;
        std::shared_ptr<RandomBaseMoney> levels, overLevel;
        const char* remote; // the remote configuration's "ENEMY_LEVEL_MONEY", none when empty
        int64_t multiplier; // times the level's bet
    };
    const Case cases[] = {
        {"level 1 always brings the default", 1, OneEntry(150), OneEntry(50), kRemote777, 100},
        {"level 2 draws from the list", 2, OneEntry(150), nullptr, "", 150},
        {"level 2 with a list draws from it, whatever the remote table holds", 2, OneEntry(150), nullptr, kRemote777,
         150},
        {"level 2 without a list draws from the remote table", 2, nullptr, nullptr, kRemote777, 777},
        {"a remote table of multiplier 1 is drawn from too", 2, nullptr, nullptr, kRemote1, 1},
        {"level 2 without a list or a remote table brings the default", 2, nullptr, nullptr, "", 100},
        {"level 2 with an empty list falls back to the default", 2, std::make_shared<RandomBaseMoney>(), nullptr, "",
         100},
        {"the table's last level still uses the level list", Level::maxLevel(), OneEntry(200), OneEntry(50), "", 200},
        {"past the table the over-level list", past, OneEntry(150), OneEntry(50), kRemote777, 50},
        {"past the table an empty list falls back to the default", past, nullptr, std::make_shared<RandomBaseMoney>(),
         kRemote777, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tamri::FirebaseConfig::ResetStatics();
        platform::RemoteConfig::SetDefaults(*c.remote
                                                ? std::map<std::string, std::string>{{"ENEMY_LEVEL_MONEY", c.remote}}
                                                : std::map<std::string, std::string>{});
        Tamri::FirebaseConfig::isInitialized.value(true);
        flow->m_randBaseMoney = c.levels;
        flow->m_randBaseMoneyOverLevel = c.overLevel;
        const LevelPtr level = L(c.level);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(flow->GetBaseMoney(level), c.multiplier * level->betMoney());
    }
    EXPECT_EQ(L(past)->betMoney(), static_cast<int64_t>(past) * 10000);
    EXPECT_EQ(flow->GetBaseMoney(nullptr), 0);
}

// The shipped lists are read and their draws stay among their multipliers.
TEST_F(EnemyMoneyTest, ShippedListsAreUsedAndDrawOnlyTheirMultipliers) {
    auto levels = RulesData::EnemyMoneyTable("levels");
    auto overLevel = RulesData::EnemyMoneyTable("overLevel");
    ASSERT_NE(levels, nullptr);
    ASSERT_NE(overLevel, nullptr);
    flow->m_randBaseMoney = levels;
    flow->m_randBaseMoneyOverLevel = overLevel;
    std::set<int64_t> seen;
    for (int i = 0; i < 400; ++i) seen.insert(flow->GetBaseMoney(L(2)) / L(2)->betMoney());
    EXPECT_EQ(seen, (std::set<int64_t>{100, 150, 200, 300}));
    seen.clear();
    for (int i = 0; i < 400; ++i)
        seen.insert(flow->GetBaseMoney(L(Level::maxLevel() + 3)) / L(Level::maxLevel() + 3)->betMoney());
    EXPECT_EQ(seen, (std::set<int64_t>{50, 100, 150}));
}

// A broken file or entry gives no list (the default multiplier then holds), never a throw, and
// says what is wrong, naming the row and the member (a member left out: RulesDataTest).
TEST_F(EnemyMoneyTest, UnusableTextsGiveNoListAndNameTheRowAndMember) {
    struct Case {
        const char* key;
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"levels", "", "the text is not JSON (or is nested too deeply)"},
        {"levels", "not json", "the text is not JSON (or is nested too deeply)"},
        {"levels", "[]", "the text is not a JSON object"},
        {"levels", R"({"other": {"m_lstBetMoney": []}})", "the text has no \"levels\""},
        {"levels", R"({"levels": 3})", "levels is not an object"},
        {"levels", R"({"levels": {}})", "levels has no \"m_lstBetMoney\""},
        {"levels", R"({"levels": {"m_lstBetMoney": null}})", "levels has \"m_lstBetMoney\" that is not a list"},
        {"levels", R"({"levels": {"m_lstBetMoney": 5}})", "levels has \"m_lstBetMoney\" that is not a list"},
        {"levels", R"({"levels": {"m_lstBetMoney": []}})", "levels has no rows"},
        {"levels", R"({"levels": {"m_lstBetMoney": [7]}})", "levels.m_lstBetMoney[0] is not an object"},
        // A member of another kind or out of its range.
        {"levels", R"({"levels": {"m_lstBetMoney": [{"m_fProportion": "x", "m_value": 150}]}})",
         "levels.m_lstBetMoney[0] has \"m_fProportion\" that is not a weight of 0 or more"},
        {"levels", R"({"levels": {"m_lstBetMoney": [{"m_fProportion": true, "m_value": 150}]}})",
         "levels.m_lstBetMoney[0] has \"m_fProportion\" that is not a weight of 0 or more"},
        {"levels", R"({"levels": {"m_lstBetMoney": [{"m_fProportion": -1, "m_value": 150}]}})",
         "levels.m_lstBetMoney[0] has \"m_fProportion\" that is not a weight of 0 or more"},
        {"levels", R"({"levels": {"m_lstBetMoney": [{"m_fProportion": 1e300, "m_value": 150}]}})",
         "levels.m_lstBetMoney[0] has \"m_fProportion\" that is not a weight of 0 or more"},
        {"levels", R"({"levels": {"m_lstBetMoney": [{"m_fProportion": 1, "m_value": 0}]}})",
         "levels.m_lstBetMoney[0] has \"m_value\" that is not a whole number from 1 to 2147483647"},
        {"levels", R"({"levels": {"m_lstBetMoney": [{"m_fProportion": 1, "m_value": 150.5}]}})",
         "levels.m_lstBetMoney[0] has \"m_value\" that is not a whole number from 1 to 2147483647"},
        {"levels", R"({"levels": {"m_lstBetMoney": [{"m_fProportion": 1, "m_value": 4294967446}]}})",
         "levels.m_lstBetMoney[0] has \"m_value\" that is not a whole number from 1 to 2147483647"},
        {"levels", R"({"levels": {"m_lstBetMoney": [{"m_fProportion": 1, "m_value": 1.5e300}]}})",
         "levels.m_lstBetMoney[0] has \"m_value\" that is not a whole number from 1 to 2147483647"},
        {"levels", R"({"levels": {"m_lstBetMoney": [{"m_fProportion": 1, "m_value": "150"}]}})",
         "levels.m_lstBetMoney[0] has \"m_value\" that is not a whole number from 1 to 2147483647"},
        {"levels", R"({"levels": {"m_lstBetMoney": [{"m_fProportion": 0, "m_value": 150}]}})",
         "the weights of levels add up to 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_EQ(RulesData::EnemyMoneyTableFromText(c.text, c.key, &error), nullptr);
        EXPECT_EQ(error, c.says);
    }
    std::string error;
    auto ok = RulesData::EnemyMoneyTableFromText(
        R"({"levels": {"m_lstBetMoney": [{"m_fProportion": 2, "m_value": 120}]}})", "levels", &error);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(error, "");
    EXPECT_EQ(ok->PickValue(), 120);
}

// A table that plays as written is read as written, and draws as the plain table of the same odds:
// a multiplier written with a point or an exponent is that whole number, a name (null, of another
// kind, or shared by two rows) changes nothing, and one multiplier on two rows is drawn by the
// weights of both.
TEST_F(EnemyMoneyTest, TablesThatPlayAsWrittenDrawAsWritten) {
    struct Case {
        const char* name;
        const char* rows;
        const char* plain; // the same odds, written plainly
    };
    const Case cases[] = {
        {"a multiplier with a point", R"([{"m_fProportion": 1, "m_value": 100.0}])",
         R"([{"m_fProportion": 1, "m_value": 100}])"},
        {"the smallest and the largest multipliers",
         R"([{"m_fProportion": 1, "m_value": 1.0}, {"m_fProportion": 1, "m_value": 2.147483647e9}])",
         R"([{"m_fProportion": 1, "m_value": 1}, {"m_fProportion": 1, "m_value": 2147483647}])"},
        {"multipliers with an exponent",
         R"([{"m_fProportion": 3, "m_value": 1e2}, {"m_fProportion": 1, "m_value": 2.5E1}])",
         R"([{"m_fProportion": 3, "m_value": 100}, {"m_fProportion": 1, "m_value": 25}])"},
        {"a null name and a name that is no text",
         R"([{"m_szName": null, "m_fProportion": 3, "m_value": 100}, {"m_szName": 3, "m_fProportion": 1, "m_value": 200}])",
         R"([{"m_fProportion": 3, "m_value": 100}, {"m_fProportion": 1, "m_value": 200}])"},
        {"two rows of one name",
         R"([{"m_szName": "a", "m_fProportion": 3, "m_value": 100}, {"m_szName": "a", "m_fProportion": 1, "m_value": 200}])",
         R"([{"m_fProportion": 3, "m_value": 100}, {"m_fProportion": 1, "m_value": 200}])"},
        {"one multiplier on two rows",
         R"([{"m_szName": "usual", "m_fProportion": 50, "m_value": 100},
             {"m_szName": "usual", "m_fProportion": 30, "m_value": 100}, {"m_fProportion": 20, "m_value": 200}])",
         R"([{"m_fProportion": 80, "m_value": 100}, {"m_fProportion": 20, "m_value": 200}])"},
    };
    auto read = [](const char* rows) {
        std::string error;
        auto table = RulesData::EnemyMoneyTableFromText(std::string(R"({"levels": {"m_lstBetMoney": )") + rows + "}}",
                                                        "levels", &error);
        EXPECT_EQ(error, "");
        return table;
    };
    auto draws = [](RandomBaseMoney& table) {
        engine::Random::Seed(7);
        std::vector<int> out;
        for (int i = 0; i < 300; ++i) out.push_back(table.PickValue());
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = read(c.rows), plain = read(c.plain);
        ASSERT_NE(table, nullptr);
        ASSERT_NE(plain, nullptr);
        const std::vector<int> drawn = draws(*table);
        EXPECT_EQ(drawn, draws(*plain));
        std::set<int> values;
        for (const auto& e : plain->GetValueEnumerator()) values.insert(e->value());
        EXPECT_EQ(std::set<int>(drawn.begin(), drawn.end()), values);
    }
}

// The super-bet twin of the table: nothing in the game draws from it, but it draws by weight the
// same way, and an empty table gives 0.
TEST(SuperBetValueTable, DrawsOnlyWeightedValuesAndZeroWhenEmpty) {
    RandomSuperBetValue table;
    EXPECT_EQ(table.PickValue(), 0);
    table.listValues(
        RandomSuperBetValue::List{std::make_shared<SuperBetValue>(3.f, 2), std::make_shared<SuperBetValue>(1.f, 5)});
    ASSERT_EQ(table.GetValueEnumerator().size(), 2u);
    EXPECT_FLOAT_EQ(table.totalProportion(), 4.f);
    std::set<int> seen;
    for (int i = 0; i < 400; ++i) seen.insert(table.PickValue());
    EXPECT_EQ(seen, (std::set<int>{2, 5}));
}

} // namespace
} // namespace gametest
