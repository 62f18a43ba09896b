// Cloud values: delayed cloud preferences, the guarded save steps, local round trips of every
// form, the immediate local write of a loaded observable, and the object encoding with its
// failure cases.
#include "tests/data/CloudFixture.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/DateTime.h"
#include "platform/Crypto.h"

using namespace Tamri;

namespace {

class CloudValueTest : public CloudTestBase {};

TEST_F(CloudValueTest, PreferenceIsMadeWhenTheLayerIsInitialised) {
    CloudObEncInt level("CLOUD_LEVEL", PersistenceType::Highest, 3, 9);
    EXPECT_EQ(level.key(), "");
    EXPECT_EQ(level.cloudPreference(), nullptr);
    level.SetValue(4); // no key yet: nothing is written anywhere
    level.SaveLocal();
    EXPECT_FALSE(EncryptPrefs::HasKey("CLOUD_LEVEL"));

    CloudValue::ReqInitialize();
    EXPECT_EQ(level.key(), "CLOUD_LEVEL");
    auto pref =
        std::dynamic_pointer_cast<platform::CloudPrefInt>(platform::GamesService::Instance().Find("CLOUD_LEVEL"));
    ASSERT_NE(pref, nullptr);
    EXPECT_EQ(pref, level.cloudPreference());
    EXPECT_EQ(pref->rule(), platform::PersistenceRule::Highest);
    EXPECT_EQ(pref->value(), 3) << "the constructor's value is the preference's initial value";
    EXPECT_EQ(level.defaultValue(), 9);
    EXPECT_EQ(level.value(), 4) << "the observable never took the initial value";

    // A value made after initialisation gets its preference at once.
    CloudObEncLong money("CLOUD_PLAYER_MONEY", PersistenceType::Latest, 0, 0);
    EXPECT_EQ(money.key(), "CLOUD_PLAYER_MONEY");
    CloudValue::ReqInitialize(); // a second call does nothing
    EXPECT_EQ(level.key(), "CLOUD_LEVEL");
}

// A value that outlives a reset of all static state (a function's static does) behaves as if made
// anew: whether it was made before the reset or had its preference already, the next
// initialisation gives it one from the games service of the new run, it is unloaded until it is read
// again, and its saves reach the store.
TEST_F(CloudValueTest, AValueMadeBeforeAResetGetsItsPreferenceAgain) {
    for (const bool initialisedBefore : {false, true}) {
        SCOPED_TRACE(initialisedBefore ? "initialised before the reset" : "made before any initialisation");
        if (initialisedBefore) CloudValue::ReqInitialize();
        CloudData<std::vector<std::string>> codes("CLOUD_RECEIVED_COUPON_LIST", PersistenceType::Latest, nullptr,
                                                  nullptr);
        ResetRun();
        UseDevice("A");
        CloudValue::ReqInitialize();
        EXPECT_EQ(codes.key(), "CLOUD_RECEIVED_COUPON_LIST");
        EXPECT_EQ(codes.cloudPreference(), platform::GamesService::Instance().Find("CLOUD_RECEIVED_COUPON_LIST"));
        codes.LoadLocal();
        codes.value(std::make_shared<std::vector<std::string>>(std::vector<std::string>{"GOLD"}));
        codes.SaveLocal();
        codes.value(nullptr);
        codes.LoadLocal();
        ASSERT_NE(codes.value(), nullptr);
        EXPECT_EQ(*codes.value(), std::vector<std::string>{"GOLD"});
        ResetRun();
        UseDevice("A");
    }
}

TEST_F(CloudValueTest, UnloadedValuesRefuseSavesButSetValueWrites) {
    CloudValue::ReqInitialize();
    CloudObEncInt a("A", PersistenceType::Latest, 0, 0);
    CloudObEncInt b("B", PersistenceType::Latest, 0, 0);
    a.value(5);
    a.SaveLocal();
    a.SaveCloud();
    EXPECT_FALSE(EncryptPrefs::HasKey("A"));
    EXPECT_EQ(a.cloudPreference()->writeTime(), 0) << "nothing committed";
    b.SetValue(6);
    EXPECT_EQ(EncryptPrefs::GetInt("B", -1), 6);
    EXPECT_FALSE(b.isLoaded());

    a.LoadLocal(); // no local copy: the preference's default
    EXPECT_TRUE(a.isLoaded());
    EXPECT_EQ(a.value(), 0);
    a.value(8);
    a.SaveCloud();
    EXPECT_EQ(a.cloudPreference()->value(), 8);
}

TEST_F(CloudValueTest, PullLocalWithoutACopyGivesTheDefaultAndNotifiesOnChangeOnly) {
    CloudValue::ReqInitialize();
    CloudObEncInt v("V", PersistenceType::Highest, 5, 7);
    int calls = 0;
    EventEx::On<ObEncInt&> observer([&](ObEncInt&) { ++calls; });
    v.observer().AddObserver(observer, false);
    v.LoadLocal();
    EXPECT_EQ(v.value(), 7);
    EXPECT_EQ(calls, 1);
    v.LoadLocal();
    EXPECT_EQ(calls, 1) << "an equal value notifies nobody";
    v.observer().DelObserver(observer);
}

TEST_F(CloudValueTest, EveryFormRoundTripsThroughTheLocalStore) {
    CloudValue::ReqInitialize();
    const engine::DateTime when(engine::DateTime::UnixEpochTicks + 12345);
    {
        CloudObEncInt i("I", PersistenceType::Latest, 0, 0);
        CloudObEncLong l("L", PersistenceType::Latest, 0, 0);
        CloudObEncBool b("B", PersistenceType::Latest, false, false);
        CloudObEncFloat f("F", PersistenceType::Latest, 0.f, 0.f);
        CloudObEncDouble d("D", PersistenceType::Latest, 0, 0.0);
        CloudValueDateTime t("T", PersistenceType::Latest, engine::DateTime(), engine::DateTime());
        i.SetValue(-42);
        l.SetValue(int64_t{1} << 40);
        b.SetValue(true);
        f.SetValue(1.5f);
        d.SetValue(2.25);
        t.SetValue(when);
    }
    EXPECT_EQ(EncryptPrefs::GetInt("L", -1), -1) << "read as another type: the default";
    EXPECT_EQ(EncryptPrefs::GetLong("T", -1), when.Ticks()) << "a date is stored as its ticks";

    CloudObEncInt i("I", PersistenceType::Latest, 0, 0);
    CloudObEncLong l("L", PersistenceType::Latest, 0, 0);
    CloudObEncBool b("B", PersistenceType::Latest, false, false);
    CloudObEncFloat f("F", PersistenceType::Latest, 0.f, 0.f);
    CloudObEncDouble d("D", PersistenceType::Latest, 0, 0.0);
    CloudValueDateTime t("T", PersistenceType::Latest, engine::DateTime(), engine::DateTime());
    CloudValue::ReqPullLocal();
    EXPECT_EQ(i.value(), -42);
    EXPECT_EQ(l.value(), int64_t{1} << 40);
    EXPECT_TRUE(b.value());
    EXPECT_FLOAT_EQ(f.value(), 1.5f);
    EXPECT_DOUBLE_EQ(d.value(), 2.25);
    EXPECT_EQ(t.value().Ticks(), when.Ticks());
}

TEST_F(CloudValueTest, BroadcastListsFollowConstructionAndDestruction) {
    CloudValue::ReqInitialize();
    auto a = std::make_unique<CloudObEncInt>("A", PersistenceType::Latest, 0, 0);
    CloudObEncInt b("B", PersistenceType::Latest, 0, 0);
    EXPECT_TRUE(!CloudValue::ReqHasLocal());
    b.SetValue(1);
    EXPECT_TRUE(CloudValue::ReqHasLocal());
    a.reset();
    CloudValue::ReqPullLocal(); // the destroyed value is no longer in the lists
    CloudValue::ReqPushLocal();
    EXPECT_TRUE(b.isLoaded());

    // A value destroyed before initialisation leaves no pending set-up behind.
    CloudValue::ResetLayer();
    { CloudObEncInt gone("GONE", PersistenceType::Latest, 0, 0); }
    CloudObEncInt kept("KEPT", PersistenceType::Latest, 0, 0);
    CloudValue::ReqInitialize();
    EXPECT_EQ(kept.key(), "KEPT");
    EXPECT_EQ(platform::GamesService::Instance().Find("GONE"), nullptr);
}

TEST_F(CloudValueTest, ALoadedObservableIsWrittenAtOnceWhenItChanges) {
    CloudValue::ReqInitialize();
    CloudObEncLong money("CLOUD_PLAYER_MONEY", PersistenceType::Latest, 0, 0);
    money.observer().Value(500);
    EXPECT_FALSE(EncryptPrefs::HasKey("CLOUD_PLAYER_MONEY")) << "not loaded: nothing written";
    money.LoadLocal();
    EXPECT_EQ(money.value(), 0);
    EXPECT_FALSE(EncryptPrefs::HasKey("CLOUD_PLAYER_MONEY")) << "a pull does not write";
    money.observer().Value(10000); // first-run money, set on the observer
    EXPECT_EQ(EncryptPrefs::GetLong("CLOUD_PLAYER_MONEY", -1), 10000);
    money.value(20000);
    EXPECT_EQ(EncryptPrefs::GetLong("CLOUD_PLAYER_MONEY", -1), 20000);
}

// A push of an unchanged value leaves the stored copy and its write time as they are, as long as
// the store still holds them as written; whatever else removed or replaced either entry, the next
// push writes the value again.
TEST_F(CloudValueTest, AnUnchangedValueIsNotWrittenAgainUnlessItsEntriesChanged) {
    using Ints = std::vector<int32_t>;
    CloudValue::ReqInitialize();
    CloudObEncLong money("CLOUD_PLAYER_MONEY", PersistenceType::Latest, 0, 0);
    CloudData<Ints> mails("CLOUD_RECEIVED_MAIL_LIST", PersistenceType::Latest, nullptr, nullptr);
    CloudValue::ReqPullLocal();
    CloudValue::MarkReconciled(); // writes are stamped with their time
    money.SetValue(500);
    mails.value(std::make_shared<Ints>(Ints{1, 2}));
    mails.SaveLocal();
    auto stored = [](const std::string& key) { return EncryptPrefs::StoredText(key); };
    const std::string copy = stored("CLOUD_PLAYER_MONEY");
    const std::string time = stored(CloudValue::WriteTimeKey("CLOUD_PLAYER_MONEY"));
    const std::string mailCopy = stored("CLOUD_RECEIVED_MAIL_LIST");
    ASSERT_FALSE(copy.empty() || time.empty() || mailCopy.empty());
    CloudValue::ReqPushLocal();
    money.SetValue(500);
    EXPECT_EQ(stored("CLOUD_PLAYER_MONEY"), copy);
    EXPECT_EQ(stored(CloudValue::WriteTimeKey("CLOUD_PLAYER_MONEY")), time);
    EXPECT_EQ(stored("CLOUD_RECEIVED_MAIL_LIST"), mailCopy);

    const std::string otherValue = (EncryptPrefs::SetLong("SCRATCH", 7), stored("SCRATCH"));
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"copy deleted", [] { EncryptPrefs::DeleteKey("CLOUD_PLAYER_MONEY"); }},
        {"write time deleted", [] { EncryptPrefs::DeleteKey(CloudValue::WriteTimeKey("CLOUD_PLAYER_MONEY")); }},
        {"copy replaced",
         [&] { engine::PlayerPrefs::SetString(EncryptPrefs::EncryptKey("CLOUD_PLAYER_MONEY"), otherValue); }},
        {"store cleared", [] { EncryptPrefs::DeleteAll(); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        CloudValue::ReqPushLocal();
        EXPECT_EQ(EncryptPrefs::GetLong("CLOUD_PLAYER_MONEY", -1), 500);
        EXPECT_TRUE(EncryptPrefs::HasKey(CloudValue::WriteTimeKey("CLOUD_PLAYER_MONEY")));
    }
    EXPECT_EQ(EncryptPrefs::GetString("CLOUD_RECEIVED_MAIL_LIST"), CloudData<Ints>::ToCloudString(mails.value()))
        << "the list was written again after the store was cleared";

    // A change is written with a later time.
    const int64_t before = EncryptPrefs::GetLong(CloudValue::WriteTimeKey("CLOUD_PLAYER_MONEY"));
    money.SetValue(600);
    EXPECT_EQ(EncryptPrefs::GetLong("CLOUD_PLAYER_MONEY", -1), 600);
    EXPECT_GT(EncryptPrefs::GetLong(CloudValue::WriteTimeKey("CLOUD_PLAYER_MONEY")), before);
    mails.value()->push_back(3);
    mails.SaveLocal();
    EXPECT_EQ(EncryptPrefs::GetString("CLOUD_RECEIVED_MAIL_LIST"), CloudData<Ints>::ToCloudString(mails.value()));
}

TEST_F(CloudValueTest, UndecipherableLocalCopyGivesTheDefault) {
    CloudValue::ReqInitialize();
    DamageEntry("CLOUD_LEVEL", "!I");
    CloudObEncInt level("CLOUD_LEVEL", PersistenceType::Highest, 0, 1);
    CloudObEncInt other("OTHER", PersistenceType::Latest, 0, 0);
    other.SetValue(3);
    CloudValue::ReqPullLocal();
    EXPECT_EQ(level.value(), 1);
    EXPECT_EQ(other.value(), 3) << "the other values are not lost";
}

// Each pull finds its copies damaged or not anew. A damaged copy's default is not committed to the
// snapshot until a load decides it; once the copy reads again, the next pull takes it, commits it
// and has nothing to tell. A value made after the pull reads its own stored copy at once, loaded,
// and a damaged one is told then (nothing else is loading).
TEST_F(CloudValueTest, EachPullFindsDamageAnewAndAValueMadeLaterReadsItsCopy) {
    std::vector<std::string> lines;
    engine::Engine::SetErrorSink([&](const std::string& line) { lines.push_back(line); });
    CloudValue::ReqInitialize();
    DamageEntry("CLOUD_LEVEL", "!I");
    CloudObEncInt level("CLOUD_LEVEL", PersistenceType::Highest, 0, 0);
    CloudValue::ReqPullLocal();
    EXPECT_TRUE(level.wasLocalDamaged());
    CloudValue::ReqCommitCloud();
    EXPECT_EQ(level.cloudPreference()->writeTime(), 0) << "the default waits, uncommitted";

    EncryptPrefs::SetInt("CLOUD_LEVEL", 7);
    CloudValue::ReqPullLocal();
    EXPECT_FALSE(level.wasLocalDamaged());
    EXPECT_EQ(level.value(), 7);
    CloudValue::ReqCommitCloud();
    EXPECT_EQ(level.cloudPreference()->value(), 7);
    EXPECT_NE(level.cloudPreference()->writeTime(), 0);
    CloudValue::ReqNoteDamaged(false, "it is read from this device only");
    EncryptPrefs::TellDamaged();
    EXPECT_TRUE(lines.empty()) << lines.front();

    EncryptPrefs::SetLong("LATE", 42);
    CloudObEncLong late("LATE", PersistenceType::Latest, 0, 0);
    EXPECT_TRUE(late.isLoaded());
    EXPECT_EQ(late.value(), 42);
    DamageEntry("LATE_DAMAGED", "!L");
    CloudObEncLong lateDamaged("LATE_DAMAGED", PersistenceType::Latest, 5, 5);
    EXPECT_TRUE(lateDamaged.isLoaded());
    EXPECT_EQ(lateDamaged.value(), 5);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("held 1 entry that could not be read"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("LATE_DAMAGED took its default (it is read from this device only)"), std::string::npos)
        << lines[0];
    engine::Engine::SetErrorSink(nullptr);
}

// The store's bookkeeping that cannot be read is decided from the write times beside the values,
// of which only those of this device's clock count: the mark of a copy never reconciled (1) is no
// clock time, however many stand, nor is a time no clock can give.
//   - A damaged reconciled mark: reconciled when a clock time stands (only a reconciled store holds
//     them), else not.
//   - A damaged write time beside an intact copy: refused; the copy takes the newest clock time of
//     the store's other values, with which it was written, or, with none standing, counts as older
//     than any snapshot entry.
TEST_F(CloudValueTest, DamagedBookkeepingIsDecidedByTheClockTimesBesideTheValues) {
    const int64_t clockTime = platform::CloudPreferenceBase::NextWriteTime();
    const int64_t never = CloudValue::kUnreconciledWrite;
    const std::string moneyTime = CloudValue::WriteTimeKey("CLOUD_PLAYER_MONEY");
    const struct {
        const char* what;
        std::string damaged;
        int64_t levelTime, moneyTime; // the money's time is not stored when it is the damaged entry
        bool reconciled;
        int64_t moneyWritten; // the time the money's copy counts as written
        std::string said;
    } rows[] = {
        {"the mark, every copy never reconciled", CloudValue::kReconciledKey, never, never, false, never,
         "was taken as not reconciled"},
        {"the mark, a time no clock gives", CloudValue::kReconciledKey, never, -5, false, never,
         "was taken as not reconciled"},
        {"the mark, one time of the clock", CloudValue::kReconciledKey, never, clockTime, true, clockTime,
         "was taken as reconciled"},
        {"a write time, another value's clock time standing", moneyTime, clockTime, 0, true, clockTime,
         "was refused as damaged: the copy of CLOUD_PLAYER_MONEY takes the newest write time of the store's other "
         "values"},
        {"a write time, no other clock time standing", moneyTime, never, 0, true, never,
         "was refused as damaged: the copy of CLOUD_PLAYER_MONEY counts as older than the cloud snapshot, as no other "
         "value's write time stands in the store"},
    };
    CloudValue::ReqInitialize();
    CloudObEncInt level("CLOUD_LEVEL", PersistenceType::Highest, 0, 0);
    CloudObEncLong money("CLOUD_PLAYER_MONEY", PersistenceType::Latest, 0, 0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> lines;
        engine::Engine::SetErrorSink([&](const std::string& line) { lines.push_back(line); });
        EncryptPrefs::SetBool(CloudValue::kReconciledKey, true);
        EncryptPrefs::SetInt("CLOUD_LEVEL", 3);
        EncryptPrefs::SetLong("CLOUD_PLAYER_MONEY", 500);
        EncryptPrefs::SetLong(CloudValue::WriteTimeKey("CLOUD_LEVEL"), row.levelTime);
        EncryptPrefs::SetLong(moneyTime, row.moneyTime);
        DamageEntry(row.damaged.c_str(), row.damaged == moneyTime ? "!L" : "!B");
        CloudValue::ReqPullLocal();
        EXPECT_EQ(CloudValue::isReconciled(), row.reconciled);
        EXPECT_EQ(money.value(), 500) << "the copy is intact";
        if (row.reconciled) {
            EXPECT_EQ(money.cloudPreference()->writeTime(), row.moneyWritten);
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(row.damaged + " " + row.said), std::string::npos) << lines[0];
        engine::Engine::SetErrorSink(nullptr);
    }
}

using Bools = std::vector<bool>;
using Ints = std::vector<int32_t>;
using Texts = std::vector<std::string>;

TEST_F(CloudValueTest, CloudDataRoundTripsLocallyAndThroughThePreference) {
    CloudValue::ReqInitialize();
    {
        CloudData<Bools> bets("CLOUD_SUPER_BET", PersistenceType::Latest, nullptr, nullptr);
        CloudData<Ints> mails("CLOUD_RECEIVED_MAIL_LIST", PersistenceType::Latest, nullptr, nullptr);
        CloudData<Texts> coupons("CLOUD_RECEIVED_COUPON_LIST", PersistenceType::Latest, nullptr, nullptr);
        CloudValue::ReqPullLocal();
        EXPECT_EQ(bets.value(), nullptr) << "no local copy and a none default: none";
        bets.value(std::make_shared<Bools>(Bools{true, false, true}));
        mails.value(std::make_shared<Ints>(Ints{3, 1, 4}));
        coupons.value(std::make_shared<Texts>(Texts{"쿠폰", ""}));
        CloudValue::ReqPushLocal();
        CloudValue::ReqCommitCloud();
        EXPECT_EQ(bets.cloudPreference()->value(), CloudData<Bools>::ToCloudString(bets.value()));
    }
    CloudData<Bools> bets("CLOUD_SUPER_BET", PersistenceType::Latest, nullptr, nullptr);
    CloudData<Ints> mails("CLOUD_RECEIVED_MAIL_LIST", PersistenceType::Latest, nullptr, nullptr);
    CloudData<Texts> coupons("CLOUD_RECEIVED_COUPON_LIST", PersistenceType::Latest, nullptr, nullptr);
    CloudValue::ReqPullLocal();
    ASSERT_TRUE(bets.value() && mails.value() && coupons.value());
    EXPECT_EQ(*bets.value(), (Bools{true, false, true}));
    EXPECT_EQ(*mails.value(), (Ints{3, 1, 4}));
    EXPECT_EQ(*coupons.value(), (Texts{"쿠폰", ""}));
    CloudValue::ReqPullCloud();
    EXPECT_EQ(*mails.value(), (Ints{3, 1, 4}));

    EXPECT_EQ(CloudData<Ints>::ToCloudString(nullptr), "");
    const std::string text = CloudData<Ints>::ToCloudString(std::make_shared<Ints>(Ints{1}));
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.size() % 4, 0u) << "padded standard Base64";
}

TEST_F(CloudValueTest, CloudDataChangedInPlaceIsWrittenAsItNowIs) {
    // The owner changes the object in place between saves, and back again: every save writes the
    // object as it is at that moment, into both copies.
    CloudValue::ReqInitialize();
    CloudData<Ints> mails("CLOUD_RECEIVED_MAIL_LIST", PersistenceType::Latest, nullptr, nullptr);
    CloudValue::ReqPullLocal();
    mails.value(std::make_shared<Ints>(Ints{1}));
    for (const Ints& now : {Ints{1}, Ints{1, 2}, Ints{1}, Ints{}}) {
        *mails.value() = now;
        mails.SaveLocal();
        mails.CommitCloud();
        EXPECT_EQ(mails.cloudPreference()->value(), CloudData<Ints>::ToCloudString(std::make_shared<Ints>(now)));
        CloudData<Ints> reader("CLOUD_RECEIVED_MAIL_LIST", PersistenceType::Latest, nullptr, nullptr);
        reader.LoadLocal();
        ASSERT_TRUE(reader.value());
        EXPECT_EQ(*reader.value(), now);
    }
}

TEST_F(CloudValueTest, CloudDataDefaultIsANewObjectEachTime) {
    CloudValue::ReqInitialize();
    CloudData<Ints> v("K", PersistenceType::Latest, nullptr, std::make_shared<Ints>(Ints{9}));
    auto d1 = v.defaultValue();
    auto d2 = v.defaultValue();
    ASSERT_TRUE(d1 && d2);
    EXPECT_NE(d1.get(), d2.get());
    EXPECT_EQ(*d1, (Ints{9}));
    v.LoadLocal();
    ASSERT_TRUE(v.value());
    EXPECT_EQ(*v.value(), (Ints{9}));
}

TEST_F(CloudValueTest, MalformedCloudTextsGiveTheDefault) {
    const std::string ints = CloudData<Ints>::ToCloudString(std::make_shared<Ints>(Ints{1, 2}));
    const std::string texts = CloudData<Texts>::ToCloudString(std::make_shared<Texts>(Texts{"a"}));
    const auto intBytes = *platform::crypto::Base64Decode(ints);
    const std::string nullStream = platform::crypto::Base64Encode(platform::nrbf::BinaryFormatter().SerializeNull());
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"not Base64", "%%%not base64%%%"},
        {"bad padding", ints.substr(0, ints.size() - 1)},
        {"Base64 of garbage", platform::crypto::Base64Encode(std::string("\x00\x01\x02garbage", 10))},
        {"truncated stream", platform::crypto::Base64Encode(std::string(intBytes.begin(), intBytes.end() - 5))},
        {"another type", texts},
    };
    const auto def = std::make_shared<Ints>(Ints{7});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto v = CloudData<Ints>::ToCloudValue(c.text, def);
        EXPECT_EQ(v, def);
    }
    EXPECT_EQ(CloudData<Ints>::ToCloudValue("", def), def);
    EXPECT_EQ(CloudData<Ints>::ToCloudValue(nullStream, def), nullptr) << "a stream holding none gives none";
    auto back = CloudData<Ints>::ToCloudValue(ints, def);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, (Ints{1, 2}));

    // A bad local copy on its way in: default, and the next value still loads.
    CloudValue::ReqInitialize();
    EncryptPrefs::SetString("LIST", "%%%");
    CloudData<Ints> list("LIST", PersistenceType::Latest, nullptr, nullptr);
    CloudObEncInt after("AFTER", PersistenceType::Latest, 0, 0);
    after.SetValue(2);
    CloudValue::ReqPullLocal();
    EXPECT_EQ(list.value(), nullptr);
    EXPECT_EQ(after.value(), 2);
}

} // namespace
