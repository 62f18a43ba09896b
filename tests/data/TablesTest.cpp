// The generic table layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/DataManager.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "framework/MonoSingleton.h"
#include "framework/StaticReset.h"

using namespace Tamri;

namespace {

// Concrete manager for these tests. Both real loaders log their name to calls, so a test can check
// which loaders ran and in what order.
class Tables : public DataManager<Tables> {
public:
    std::vector<std::string> calls;
    // The second loader reads this when it runs, not when it is registered, so a test can set it
    // after Instance() and before LoadTables().
    bool failSecond = false;
    int postProcessed = 0;

protected:
    void InitOnApp() override {
        RegisterTable("first", EventEx::Check<>([this] {
                          calls.push_back("first");
                          return true;
                      }));
        // This check holds no function. It still takes a place in the counts, but adds nothing to
        // calls.
        RegisterTable("absent", EventEx::Check<>());
        RegisterTable("second", EventEx::Check<>([this] {
                          calls.push_back("second");
                          return !failSecond;
                      }));
    }
    void PostProcessOnLoadTables() override { ++postProcessed; }
};

// The manager is a singleton and its status and table name are read through statics, so state
// would carry over between tests without a reset on both sides.
class TableLayerTest : public ::testing::Test {
protected:
    void SetUp() override { Tamri::ResetAll(); }
    void TearDown() override { Tamri::ResetAll(); }
};

TEST_F(TableLayerTest, LoadersRunInOrderAndAnAbsentOneStillCounts) {
    Tables* t = Tables::Instance();
    ASSERT_NE(t, nullptr);
    // Registration is already done once Instance() returns: the count is 3 before any load.
    EXPECT_EQ(t->maxLoadCount(), 3);
    t->LoadTables();
    EXPECT_EQ(t->calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(t->curLoadCount(), 3);
    EXPECT_EQ(t->postProcessed, 1);
    EXPECT_EQ(Tables::currentStatus(), Tables::STATUS::FINISHED);
}

TEST_F(TableLayerTest, FailingLoaderStopsWithItsName) {
    Tables* t = Tables::Instance();
    t->failSecond = true;
    t->LoadTables();
    EXPECT_EQ(Tables::currentStatus(), Tables::STATUS::ERROR);
    EXPECT_EQ(Tables::loadingTableName(), "second");
    // "first" and "absent" are counted; the failing loader is not, and post-processing is skipped.
    EXPECT_EQ(t->curLoadCount(), 2);
    EXPECT_EQ(t->postProcessed, 0);
}

struct Row : ManagedDataCSV<std::string, Row> {
    int bet = 0;
};

TEST_F(TableLayerTest, DatabaseKeepsTheFirstRowAndSurvivesAFailedLoad) {
    ManagedDatabaseCSV<std::string, Row> db;
    auto a = std::make_shared<Row>();
    a->bet = 1;
    auto b = std::make_shared<Row>();
    b->bet = 2;
    db.AddData("L1", a);
    // The key is taken, so this row is dropped and the lookup below still finds bet 1.
    db.AddData("L1", b);
    ASSERT_NE(db.GetData("L1"), nullptr);
    EXPECT_EQ(db.GetData("L1")->bet, 1);
    EXPECT_EQ(db.GetData("L9"), nullptr);

    // A separate map with the one row; the loads below work on it, not on the database's own rows.
    auto dic = db.dictionary();
    EXPECT_FALSE((ManagedDatabaseCSV<std::string, Row>::LoadDatabase(nullptr, dic)));
    // A buffer that exists but holds no valid serialisation, as opposed to the null buffer above.
    const platform::Bytes junk{1, 2, 3};
    EXPECT_FALSE((ManagedDatabaseCSV<std::string, Row>::LoadDatabase(&junk, dic)));
    EXPECT_EQ(dic.size(), 1u); // a failed load leaves the rows in place
    db.AddData("L2", b);
    EXPECT_EQ(db.dictionary().size(), 2u);
    db.ClearDatabase();
    EXPECT_TRUE(db.dictionary().empty());
}

// Round trip: plain int values are serialised, and come back behind pointers, hence the
// dereference at the end.
TEST_F(TableLayerTest, PrimitiveDictionaryLoadsFromItsSerialisation) {
    const std::map<std::string, int32_t> table{{"A", 1}, {"B", 2}};
    const std::string bytes = platform::nrbf::BinaryFormatter().Serialize(table);
    const platform::Bytes buffer(bytes.begin(), bytes.end());
    ManagedDatabaseCSV<std::string, int32_t>::Dictionary dic;
    ASSERT_TRUE((ManagedDatabaseCSV<std::string, int32_t>::LoadDatabase(&buffer, dic)));
    ASSERT_EQ(dic.size(), 2u);
    EXPECT_EQ(*dic.at("B"), 2);
}

struct LevelRow : ILevelData {
    explicit LevelRow(int l) : m_level(l) {}
    int level() const override { return m_level; }
    int m_level;
};

// A lookup returns the first row whose level is strictly greater than the one asked for: 10 skips
// row 10 and gives 20. Past the last bound, as with 99, the last row answers; with no rows the
// result is null.
TEST_F(TableLayerTest, LevelRowsAreUpperBounds) {
    LevelData<LevelRow> rows;
    EXPECT_EQ(rows.GetData(1), nullptr);
    for (int l : {10, 20, 30}) rows.m_data.push_back(std::make_shared<LevelRow>(l));
    const std::vector<std::pair<int, int>> cases = {{5, 10}, {10, 20}, {29, 30}, {99, 30}};
    for (auto [level, expected] : cases) EXPECT_EQ(rows.GetData(level)->level(), expected) << level;
}

TEST_F(TableLayerTest, BaseDataUsesTheCallersLoader) {
    using Store = BaseData<std::string, int>;
    EXPECT_FALSE(Store::LoadData("x", {}));
    // The caller's loader fills the dictionary itself: it receives the key "x" and stores 7 under
    // it. A missing key later reads as 0.
    EXPECT_TRUE(Store::LoadData("x", EventEx::Check<bool, std::string>([](const std::string& s) {
                                    Store::dictionary()[s] = 7;
                                    return true;
                                })));
    EXPECT_EQ(Store::GetData("x"), 7);
    EXPECT_EQ(Store::GetData("y"), 0);
}

} // namespace
