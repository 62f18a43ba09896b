/*
 * Exercises typed settings kept in an enciphered store, from plain reads and writes to change
 * handlers and damaged entries. A setting object has a cached value and a handler chain of its
 * own, while objects made for the same key share one stored entry. Many tests therefore write
 * through one route, such as EncryptPrefs or a second setting, and read through another. The
 * fixture sets the cipher key and loads the vector before any entry is written, and gives each
 * test a store file in its own temporary directory.
 */
#include "data/Prefs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <vector>

#include "data/AesEncryptor.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "platform/Crypto.h"
#include "platform/Files.h"
#include "platform/Settings.h"

using namespace Tamri;

namespace {

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlayerPrefs::Reset();
        platform::Settings::Set(AesEncryptor::kKeySetting, "mossyLanternBowl");
        EncryptPrefs::LoadVector();
        // mkdtemp writes the chosen name over the X characters, so it needs a writable array and
        // not a string literal.
        char t[] = "/tmp/pelmora-prefs-XXXXXX";
        dir = ::mkdtemp(t);
        engine::PlayerPrefs::SetPath(dir + "/prefs.json");
    }
    void TearDown() override {
        engine::PlayerPrefs::Reset();
        std::filesystem::remove_all(dir);
    }
    // After this, the store is dirty again only when something is written.
    static void ClearDirty() { ASSERT_TRUE(engine::PlayerPrefs::Save()); }
    std::string dir;
};

// Collects the values passed to a handler. It is bound by address, so it must outlive any set that
// may call it.
template<class T> struct Recorder {
    std::vector<T> calls;
    void On(T v) { calls.push_back(v); }
};

} // namespace

// A bool is stored as an int, and only a value above zero reads as true: 5 gives true, while 0 and
// -3 give false. Writing stores 1 or 0.
TEST_F(PrefsTest, BoolReadsTheIntFormAndSharesItsEntryWithAnInt) {
    EncryptPrefs::SetInt("STEAL_ON_KISS", 5);
    PrefsBool b("STEAL_ON_KISS", false);
    PrefsInt i("STEAL_ON_KISS", 0);
    EXPECT_TRUE(b.Value());
    Recorder<bool> rec;
    // The false argument leaves out the immediate call, so the recorder sees changes only.
    b.Subscribe(EventEx::Bind<&Recorder<bool>::On>(&rec), false);
    b.Value(false);
    // The fallback of -1 tells a stored 0 apart from a missing entry.
    EXPECT_EQ(EncryptPrefs::GetInt("STEAL_ON_KISS", -1), 0);
    EXPECT_EQ(i.Value(), 0);
    EXPECT_EQ(rec.calls, std::vector<bool>{false});
    // The change is made through the other object; b still sees it because a read goes to the
    // store and not just to its cache.
    i.Value(1);
    EXPECT_TRUE(b.Value());
    EXPECT_EQ(PrefsBool::BoolToInt(true), 1);
    EXPECT_FALSE(PrefsBool::IntToBool(0));
    EXPECT_FALSE(PrefsBool::IntToBool(-3));
}

TEST_F(PrefsTest, AnEqualSetWritesNothingAndCallsNoHandler) {
    EncryptPrefs::SetInt("BONUS_PEE_COUNT", 3);
    PrefsInt count("BONUS_PEE_COUNT", 0); // never read: the first set reads the store first
    Recorder<int32_t> rec;
    count.Subscribe(EventEx::Bind<&Recorder<int32_t>::On>(&rec), false);
    // The SetInt above left the store dirty, so it is saved first; otherwise the check after the
    // equal set would prove nothing.
    ClearDirty();
    // 3 equals the stored value but not the default of 0, so skipping the write shows that the
    // comparison used the store.
    count.Value(3);
    EXPECT_FALSE(engine::PlayerPrefs::isDirty());
    EXPECT_TRUE(rec.calls.empty());
    count.Value(2);
    EXPECT_TRUE(engine::PlayerPrefs::isDirty());
    EXPECT_EQ(rec.calls, std::vector<int32_t>{2});
    EXPECT_EQ(EncryptPrefs::GetInt("BONUS_PEE_COUNT"), 2);
}

TEST_F(PrefsTest, SubscribeCallsBackNowAndAddsAHandlerOnce) {
    PrefsBool open("OPEN_SHAKE_CARD", false);
    Recorder<bool> rec;
    auto handler = EventEx::Bind<&Recorder<bool>::On>(&rec);
    open.Subscribe(handler, true); // nothing stored: the default
    open.Subscribe(handler, true); // already there: not added again, but called again
    EXPECT_EQ(rec.calls, (std::vector<bool>{false, false}));
    // Although Subscribe ran twice with this handler, the change adds one call: two immediate ones
    // plus this one make three.
    open.Value(true);
    EXPECT_EQ(rec.calls, (std::vector<bool>{false, false, true}));
    open.Unsubscribe(handler);
    open.Value(false);
    EXPECT_EQ(rec.calls.size(), 3u);

    // The stored 0 disagrees with the default of true, so the immediate call can only have taken
    // false from the store.
    EncryptPrefs::SetInt("CONFIRM_SHAKE", 0);
    PrefsBool confirm("CONFIRM_SHAKE", true);
    Recorder<bool> rec2;
    confirm.Subscribe(EventEx::Bind<&Recorder<bool>::On>(&rec2), true); // the stored value
    EXPECT_EQ(rec2.calls, std::vector<bool>{false});
}

TEST_F(PrefsTest, AfterOneReadAMissingEntryReadsAsTheLastValue) {
    PrefsLong money("PREFS_MONEY", 10);
    money.Value(500);
    // The entry is removed without the setting knowing. Its cache still holds 500, while a new
    // object for the key has nothing but its default of 10.
    EncryptPrefs::DeleteKey("PREFS_MONEY");
    EXPECT_EQ(money.Value(), 500);
    PrefsLong fresh("PREFS_MONEY", 10);
    EXPECT_EQ(fresh.Value(), 10);
}

TEST_F(PrefsTest, AnUnreadableEntryReadsAsTheCachedValue) {
    PrefsInt level("PREFS_LEVEL", 4);
    // The text is stored directly, under the enciphered key, so the lookup finds an entry but
    // cannot decipher it.
    engine::PlayerPrefs::SetString(EncryptPrefs::EncryptKey("PREFS_LEVEL"),
                                   platform::crypto::Base64Encode(platform::Bytes(32, 7)) + "!I");
    // Starting from 0 makes the 4 below prove that the read returned a value and did not merely
    // avoid throwing.
    int32_t v = 0;
    EXPECT_NO_THROW(v = level.Value());
    EXPECT_EQ(v, 4);
    level.Value(6); // replaces the entry
    EXPECT_EQ(EncryptPrefs::GetInt("PREFS_LEVEL"), 6);
}

// A setting whose entry gives no value (it does not decipher, or holds another kind) reads as its
// default, is written back so the next start reads it, and is told once: the store file as it was
// found set aside, byte for byte; the settings a start reads in its one line, when it ends.
TEST_F(PrefsTest, DamagedSettingsAreWrittenBackAndToldOnceWithTheStoreSetAside) {
    std::vector<std::string> lines;
    // The sink holds a reference to the local list, so it has to be removed before the test
    // returns.
    engine::Engine::SetErrorSink([&](const std::string& line) { lines.push_back(line); });
    const auto damage = [](const char* key, const char* suffix = "!I") {
        engine::PlayerPrefs::SetString(EncryptPrefs::EncryptKey(key),
                                       platform::crypto::Base64Encode(platform::Bytes(32, 7)) + suffix);
    };
    const std::string file = dir + "/prefs.json";
    // The store written with the damage in it, and read again as a start reads it.
    const auto restart = [&] {
        // Saving puts the damage on disk, and setting the path again loads the file. The returned
        // bytes are what the set-aside copy is compared with later.
        ClearDirty();
        engine::PlayerPrefs::SetPath(file);
        return platform::Files::ReadAll(file).value();
    };
    // An intact neighbour, to show that repairing the damaged entries leaves the others alone.
    EncryptPrefs::SetInt("PREFS_KEPT", 41);
    damage("PREFS_A");
    EncryptPrefs::SetLong("PREFS_B", 5); // a long where an int is read
    const std::string found = restart();
    PrefsBool a("PREFS_A", true);
    PrefsInt b("PREFS_B", 3);
    // From here damage is collected instead of told, until TellDamaged() joins it in one line. The
    // entries are read by Value() below, inside that span.
    EncryptPrefs::HoldDamaged(); // a start reads them
    EXPECT_TRUE(a.Value());
    EXPECT_EQ(b.Value(), 3);
    EXPECT_TRUE(lines.empty()) << "told when the start ends";
    EncryptPrefs::TellDamaged();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("held 2 entries that could not be read"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("PREFS_A took its default"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("PREFS_B took its default"), std::string::npos) << lines[0];
    // Written back: read again, and by another setting of the key, without a word.
    EXPECT_EQ(PrefsInt("PREFS_B", 9).Value(), 3);
    // The default here is the opposite of the one first used, so true must come from the entry
    // that was written back.
    EXPECT_TRUE(PrefsBool("PREFS_A", false).Value());
    EXPECT_EQ(EncryptPrefs::GetInt("PREFS_KEPT"), 41);
    EXPECT_EQ(lines.size(), 1u);
    // Directory order is unspecified, so the names are sorted to keep repeated calls comparable.
    const auto copies = [&] {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().filename().string().rfind("prefs.json.bad-", 0) == 0) out.push_back(e.path().string());
        std::sort(out.begin(), out.end());
        return out;
    };
    ASSERT_EQ(copies().size(), 1u);
    const std::string first = copies()[0];
    EXPECT_NE(lines[0].find("set aside as " + first), std::string::npos) << lines[0];
    EXPECT_EQ(platform::Files::ReadAll(first).value(), found);
    EXPECT_EQ(platform::Files::ReadAll(file).value(), found) << "the store itself stays until it is written";

    // Outside a start: told at once, with the store as that start found it set aside beside the first.
    damage("PREFS_C");
    // The store now holds the repaired entries and the new damage, so this second copy has its own
    // contents.
    const std::string foundLater = restart();
    EXPECT_EQ(PrefsInt("PREFS_C", 8).Value(), 8);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("PREFS_C took its default"), std::string::npos) << lines[1];
    ASSERT_EQ(copies().size(), 2u);
    // The second copy is found by being different from the first; nothing relies on the names
    // sorting by age.
    const std::string second = copies()[0] == first ? copies()[1] : copies()[0];
    EXPECT_NE(lines[1].find("set aside as " + second), std::string::npos) << lines[1];
    EXPECT_EQ(platform::Files::ReadAll(second).value(), foundLater);
    engine::Engine::SetErrorSink(nullptr);
    // The damage record is shared state and would otherwise carry over into later tests.
    EncryptPrefs::ResetDamage();
}

// NaN is not equal to itself, so the equal-value check cannot skip it: two sets give two calls. Of
// the two sets to 1.5 only the first counts, which makes three.
TEST_F(PrefsTest, NaNAlwaysWritesAndNotifies) {
    PrefsFloat scale("PREFS_SCALE", 1.0f);
    Recorder<float> rec;
    scale.Subscribe(EventEx::Bind<&Recorder<float>::On>(&rec), false);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    scale.Value(nan);
    scale.Value(nan);
    EXPECT_EQ(rec.calls.size(), 2u);
    EXPECT_TRUE(std::isnan(scale.Value()));
    scale.Value(1.5f);
    scale.Value(1.5f);
    EXPECT_EQ(rec.calls.size(), 3u);
}

// The entry is a long holding the ticks alone, so the kind is lost on the way: UTC goes in,
// Unspecified comes out. Equality also looks at ticks only.
TEST_F(PrefsTest, DateKeepsTicksAndReadsBackUnspecified) {
    engine::DateTime utc(2024, 3, 9, 12, 30, 0, 0, engine::DateTimeKind::Utc);
    PrefsDateTime notice("PREFS_KEY_NOTICE", engine::DateTime::MinValue());
    Recorder<engine::DateTime> rec;
    notice.Subscribe(EventEx::Bind<&Recorder<engine::DateTime>::On>(&rec), false);
    notice.Value(utc);
    engine::DateTime back = notice.Value();
    EXPECT_EQ(back.Ticks(), utc.Ticks());
    EXPECT_EQ(back.Kind(), engine::DateTimeKind::Unspecified);
    EXPECT_EQ(EncryptPrefs::GetLong("PREFS_KEY_NOTICE"), utc.Ticks());
    notice.Value(utc.SpecifyKind(engine::DateTimeKind::Local)); // same ticks: nothing
    EXPECT_EQ(rec.calls.size(), 1u);
}

// A set writes first and then calls the handlers in the order they subscribed. An exception from
// one reaches the caller with 7 already stored and the later handlers not called.
TEST_F(PrefsTest, AThrowingHandlerStopsTheOthersAfterTheWrite) {
    PrefsInt v("PREFS_V", 0);
    Recorder<int32_t> after;
    v.Subscribe([](int32_t) { throw std::runtime_error("handler"); }, false);
    v.Subscribe(EventEx::Bind<&Recorder<int32_t>::On>(&after), false);
    EXPECT_THROW(v.Value(7), std::runtime_error);
    EXPECT_EQ(EncryptPrefs::GetInt("PREFS_V"), 7);
    EXPECT_TRUE(after.calls.empty());
}

TEST_F(PrefsTest, ComparisonEqualityHashAndText) {
    // Nothing is stored under these keys, so the settings compare by their defaults.
    PrefsInt a("A", 1), b("B", 2), a2("A", 1);
    PrefsFloat f("F", 1.0f);
    EXPECT_LT(a.CompareTo(b), 0);
    EXPECT_GT(b.CompareTo(a), 0);
    EXPECT_EQ(a.CompareTo(a2), 0);
    // The cast picks the overload, which a bare nullptr would leave open. A null, like a setting
    // of another type, sorts before any value, hence 1.
    EXPECT_EQ(a.CompareTo(static_cast<const PrefsInt*>(nullptr)), 1);
    EXPECT_EQ(a.CompareTo(&f), 1);
    EXPECT_TRUE(a.Equals(a2));
    EXPECT_TRUE(a.Equals(&a2));
    EXPECT_FALSE(a.Equals(&f));
    EXPECT_FALSE(a.Equals(static_cast<const PrefsInt*>(nullptr)));
    EXPECT_EQ(a.GetHashCode(), a2.GetHashCode());
    EXPECT_EQ(PrefsBool("T", true).CompareTo(PrefsBool("U", false)), 1);
    EXPECT_EQ(a.ToString(), "1");
    EXPECT_EQ(PrefsBool("T", true).ToString(), "True");
    EXPECT_EQ(f.ToString(platform::Culture::Invariant()), "1");
    int32_t converted = a;
    EXPECT_EQ(converted, 1);
}

TEST_F(PrefsTest, CopiesKeepTheirOwnCacheAndHandlers) {
    PrefsInt original("COPY", 1);
    Recorder<int32_t> rec;
    original.Subscribe(EventEx::Bind<&Recorder<int32_t>::On>(&rec), false);
    // Copying takes the handlers subscribed so far, so a set through the copy reaches the
    // original's recorder.
    PrefsInt copy = original;
    copy.Value(5);
    EXPECT_EQ(rec.calls, std::vector<int32_t>{5}); // the copy carries the handler chain too
    PrefsInt other("COPY", 0);
    other.Value(9);
    EXPECT_EQ(original.Value(), 9); // one stored entry for one key
    EXPECT_EQ(rec.calls.size(), 1u); // other has no handlers
}
