/*
 * Drives listener chains, the event holders around them and observable values, and checks them
 * mostly by the order of strings that listeners push into one shared log. SetUp empties that log
 * before each EventExTest case, and a case clears it again between phases, so every comparison
 * covers only the calls since the last clear. Lambdas capture locals of the test by reference, so
 * they may run only while the test body is alive. The case that destroys a scene object uses the
 * engine fixture instead, because it must step a frame.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FrameworkFixture.h"
#include "framework/EventEx.h"
#include "framework/UEvent.h"

using namespace Tamri;
using fwtest::Log;
using Strings = std::vector<std::string>;

namespace {

// The tag makes two objects with the same method distinguishable in the log, which is how the
// tests prove that identity includes the object and not just the method.
struct Named {
    std::string tag;
    void OnCall() { Log().push_back(tag); }
    void OnInt(int v) { Log().push_back(tag + std::to_string(v)); }
    int Answer() { return static_cast<int>(tag.size()); }
};

void FreeListener() { Log().push_back("free"); }

class EventExTest : public ::testing::Test {
protected:
    void SetUp() override { Log().clear(); }
};

} // namespace

// ---------------------------------------------------------------- listener identity and Add/Delete

TEST_F(EventExTest, ListenersOfTheSameObjectAndMethodAreEqualOtherwiseNot) {
    Named a{"a"}, b{"b"};
    EventEx::Type<> t;
    EXPECT_TRUE(t.Add(EventEx::Bind<&Named::OnCall>(&a)));
    EXPECT_FALSE(t.Add(EventEx::Bind<&Named::OnCall>(&a))); // a fresh value of the same pair
    EXPECT_TRUE(t.Add(EventEx::Bind<&Named::OnCall>(&b))); // other object
    EXPECT_TRUE(t.Add(&FreeListener));
    EXPECT_FALSE(t.Add(EventEx::Bind<&FreeListener>())); // the same function, either form
    auto lambda = [] { Log().push_back("lambda"); };
    EXPECT_TRUE(t.Add(lambda));
    EXPECT_TRUE(t.Add(lambda)); // a new listener value each time: a new identity
    // Wrapping the lambda once gives it an identity that can be named again. A lambda passed
    // straight to Add can't be removed later, because Delete would receive another fresh value.
    EventEx::On<> kept = [] { Log().push_back("kept"); };
    EXPECT_TRUE(t.Add(kept));
    EXPECT_FALSE(t.Add(kept)); // copies of one value are the same listener

    EXPECT_TRUE(t.Call());
    // Six of the nine Add calls were accepted, and the log shows them in the order they were
    // added.
    EXPECT_EQ(Log(), (Strings{"a", "b", "free", "lambda", "lambda", "kept"}));

    Log().clear();
    t.Delete(EventEx::Bind<&Named::OnCall>(&a));
    t.Delete(&FreeListener);
    t.Delete([] {}); // matches nothing
    t.Delete(kept);
    t.Call();
    EXPECT_EQ(Log(), (Strings{"b", "lambda", "lambda"}));
}

TEST_F(EventExTest, AddAndDeleteOfNoneAndOfChains) {
    EventEx::Type<> t;
    EXPECT_TRUE(t.Add(nullptr)); // empty holder: accepted, stays empty
    EXPECT_TRUE(t.isEmpty());
    // Call answers whether there was a listener to call, so an empty holder gives false although
    // the Add above was accepted.
    EXPECT_FALSE(t.Call());

    Named a{"a"}, b{"b"}, c{"c"};
    t.Add(EventEx::Bind<&Named::OnCall>(&a));
    EXPECT_FALSE(t.Add(nullptr)); // holder with listeners: refused
    t.Delete(nullptr);
    t.Delete(EventEx::Bind<&Named::OnCall>(&c)); // absent
    EXPECT_FALSE(t.isEmpty());

    // A value with two listeners is appended whole, even though one of them is present.
    EventEx::On<> pair = EventEx::Bind<&Named::OnCall>(&a);
    // Combine changes its first argument in place, so pair now holds a followed by b.
    EventEx::Combine(pair, EventEx::On<>(EventEx::Bind<&Named::OnCall>(&b)));
    EXPECT_TRUE(t.Add(pair));
    t.Call();
    // The duplicate test applies to single listeners only: [a] plus [a, b] gives [a, a, b].
    EXPECT_EQ(Log(), (Strings{"a", "a", "b"}));

    // Delete of the pair removes its most recent contiguous run.
    Log().clear();
    // In [a, a, b] the run [a, b] matches at positions 1 and 2, so the first a stays.
    t.Delete(pair);
    t.Call();
    EXPECT_EQ(Log(), (Strings{"a"}));

    t.Delete(EventEx::Bind<&Named::OnCall>(&a));
    EXPECT_TRUE(t.isEmpty());
    EXPECT_FALSE(t.Call());
}

TEST_F(EventExTest, SetReplacesWithoutDuplicateTestAndCopiesAreIndependent) {
    Named a{"a"};
    EventEx::Type<int> t;
    t.Set(EventEx::Bind<&Named::OnInt>(&a));
    // The copy takes over the listener a but has its own chain from here on. The lambda added to
    // it is therefore absent from t, whose call logs only a1, while the copy logs a2 and copy2.
    EventEx::Type<int> copy = t;
    copy.Add([](int v) { Log().push_back("copy" + std::to_string(v)); });
    t.Call(1);
    copy.Call(2);
    EXPECT_EQ(Log(), (Strings{"a1", "a2", "copy2"}));
    // Unlike Add, Set with null empties a holder that has listeners. The copy is unaffected and
    // has to be cleared on its own.
    t.Set(nullptr);
    EXPECT_TRUE(t.isEmpty());
    copy.DeleteAll();
    EXPECT_TRUE(copy.isEmpty());
}

// ---------------------------------------------------------------- calls

TEST_F(EventExTest, ChangesDuringACallTakeEffectFromTheNextCall) {
    EventEx::Type<> t;
    Named c{"C"}, d{"D"};
    // The holder is changed from inside its own call. The running call keeps walking the chain it
    // started with, [A, B, C], while the holder already has [A, B, D]. In the second call the same
    // Add is refused as a duplicate and the same Delete finds nothing, so the chain settles.
    t.Add([&] {
        Log().push_back("A");
        t.Add(EventEx::Bind<&Named::OnCall>(&d));
        t.Delete(EventEx::Bind<&Named::OnCall>(&c));
    });
    t.Add([] { Log().push_back("B"); });
    t.Add(EventEx::Bind<&Named::OnCall>(&c));
    t.Call();
    EXPECT_EQ(Log(), (Strings{"A", "B", "C"})); // D not yet, C still
    Log().clear();
    t.Call();
    EXPECT_EQ(Log(), (Strings{"A", "B", "D"}));
}

TEST_F(EventExTest, ListenerThatDeletesItselfDoesNotMakeTheNextMissTheCall) {
    EventEx::Type<> t;
    EventEx::On<> self;
    // The lambda captures self by reference and so sees the finished value when it runs, with the
    // same identity as the copy in the chain. Captured by value it would hold the still empty
    // self, and Delete would remove nothing.
    self = [&] {
        Log().push_back("A");
        t.Delete(self);
    };
    t.Add(self);
    t.Add([] { Log().push_back("B"); });
    t.Call();
    t.Call();
    // The first call logs A and B although A removes itself midway; the second finds only B.
    EXPECT_EQ(Log(), (Strings{"A", "B", "B"}));
}

TEST_F(EventExTest, ThrowingListenerStopsTheCallAndTheChainStays) {
    EventEx::Type<> t;
    // Captured by reference, so the very same listener can throw in one call and pass in the next
    // without the chain being touched.
    bool raise = true;
    t.Add([] { Log().push_back("A"); });
    t.Add([&] {
        Log().push_back("B");
        if (raise) throw std::runtime_error("boom");
    });
    t.Add([] { Log().push_back("C"); });
    EXPECT_THROW(t.Call(), std::runtime_error);
    EXPECT_EQ(Log(), (Strings{"A", "B"}));
    raise = false;
    Log().clear();
    t.Call();
    EXPECT_EQ(Log(), (Strings{"A", "B", "C"}));
}

TEST_F(EventExTest, TypeCheckAnswersTheLastListenerOrTheDefault) {
    // With no listener the result is the default of the return type: false, 0 or a null pointer.
    EventEx::TypeCheck<> empty;
    EXPECT_FALSE(empty.Call());
    EventEx::TypeCheck<int, int> ints;
    EXPECT_EQ(ints.Call(5), 0);
    EventEx::TypeCheck<std::shared_ptr<int>> objects;
    EXPECT_EQ(objects.Call(), nullptr);

    Named a{"a"}, abc{"abc"};
    EventEx::TypeCheck<int> t;
    t.Add(EventEx::Bind<&Named::Answer>(&abc));
    t.Add(EventEx::Bind<&Named::Answer>(&a));
    // The answers are tag lengths: 3 from abc, then 1 from a. The last one wins, so the order of
    // the two Adds decides the result.
    EXPECT_EQ(t.Call(), 1);
    ints.Add([](int v) { return v * 2; });
    ints.Add([](int v) { return v + 1; });
    // Each listener gets the original argument, not the previous result: 5 * 2 = 10 is dropped and
    // 5 + 1 = 6 is returned. Chaining the results would give 11.
    EXPECT_EQ(ints.Call(5), 6);
}

TEST_F(EventExTest, BatchCallSkipsNoneItemsAndReadsTheChainPerItem) {
    EventEx::Type<std::shared_ptr<std::string>> t;
    std::vector<std::shared_ptr<std::string>> items{std::make_shared<std::string>("x"), nullptr,
                                                    std::make_shared<std::string>("y")};
    const std::vector<std::shared_ptr<std::string>>* none = nullptr;
    EXPECT_FALSE(t.BatchCall(none));
    EXPECT_FALSE(t.BatchCall(items)); // nobody listens
    bool added = false;
    // This listener dereferences its item without a test, so it relies on BatchCall leaving out
    // null items.
    t.Add([&](const std::shared_ptr<std::string>& s) {
        Log().push_back("a" + *s);
        if (!added) {
            added = true;
            t.Add([](const std::shared_ptr<std::string>& s2) { Log().push_back("b" + *s2); });
        }
    });
    // The result tells whether anybody listens, not whether an item was delivered, so an empty
    // list still gives true.
    EXPECT_TRUE(t.BatchCall(std::vector<std::shared_ptr<std::string>>{}));
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(t.BatchCall(items));
    // Item x meets only the first listener, which adds the second during that call. The null item
    // is skipped, and y is sent to the chain as it is by then, giving ay and by.
    EXPECT_EQ(Log(), (Strings{"ax", "ay", "by"}));
}

TEST_F(EventExTest, BroadcastCallCallsOncePerItemNoneIncluded) {
    std::vector<int*> items{nullptr, nullptr, nullptr};
    int calls = 0;
    // Null items count here, in contrast to BatchCall, so the listener must cope with a null
    // pointer.
    EventEx::BroadcastCall(items, [&](int*) { ++calls; });
    EXPECT_EQ(calls, 3);
    const std::vector<int*>* none = nullptr;
    // A null list and an empty listener are both accepted and do nothing, so the counter stays at
    // 3.
    EventEx::BroadcastCall(none, [&](int*) { ++calls; });
    EventEx::BroadcastCall(items, EventEx::On<int*>());
    EXPECT_EQ(calls, 3);
}

TEST_F(EventExTest, ToLogStringNamesTheMostRecentListener) {
    EXPECT_EQ(EventEx::ToLogString(EventEx::On<>()), "null");
    Named a{"a"};
    EventEx::On<int> chain = [](int) {};
    // The bound method is combined last, so it is the one the text must name, not the lambda
    // before it.
    EventEx::Combine(chain, EventEx::On<int>(EventEx::Bind<&Named::OnInt>(&a)));
    const std::string text = EventEx::ToLogString(chain);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(text.rfind("'EventOn<int> : Target = [", 0), 0u) << text;
    EXPECT_NE(text.find("Named::OnInt"), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\'');
    EXPECT_EQ(EventEx::ToLogString(EventEx::On<>(&FreeListener)).find("'EventOn : Target = []"), 0u);
}

// ---------------------------------------------------------------- destroyed targets

using EventExEngineTest = fwtest::EngineCase;

TEST_F(EventExEngineTest, ListenerOfADestroyedObjectIsSkipped) {
    auto* host = engine::GameObject::Create("h")->AddComponent<fwtest::Host>();
    EventEx::Type<int> t;
    int others = 0;
    t.Add(EventEx::Bind<&fwtest::Host::OnValue>(host));
    t.Add([&](int v) { others += v; });
    t.Call(2);
    EXPECT_EQ(host->calls, 2);
    // From here on host must not be dereferenced, so the rest is checked through the second
    // listener's sum, 2 + 3 = 5.
    engine::Destroy(&host->gameObject());
    Frame();
    EXPECT_TRUE(t.Call(3)); // never calls into the dead object
    EXPECT_EQ(others, 5);
    // Skipping a dead target does not prune it: the count still includes it.
    EXPECT_EQ(t.Get().count(), 2u); // still in the chain until deleted
}

TEST_F(EventExTest, ListenerOfAReleasedSharedObjectIsSkipped) {
    auto owner = std::make_shared<Named>(Named{"s"});
    EventEx::Type<> t;
    t.Add(EventEx::Bind<&Named::OnCall>(owner));
    t.Call();
    // This releases the last owner. A single s in the log shows that the listener does not keep
    // its target alive; if it did, the second call would log another.
    owner.reset();
    t.Call();
    EXPECT_EQ(Log(), (Strings{"s"}));
}

// ---------------------------------------------------------------- scene-bound events

TEST_F(EventExTest, EventToggleSetsEnabledWithTheFlagAndDisabledWithItsNegation) {
    EventToggle toggle;
    toggle.enabled.AddPersistentListener([](bool on) { Log().push_back(on ? "en1" : "en0"); });
    toggle.disabled.AddListener([](bool on) { Log().push_back(on ? "dis1" : "dis0"); });
    // Set passes true to enabled and its negation to disabled, giving en1 and dis0. SetDisables
    // then reaches only disabled and passes its flag unchanged, giving dis1.
    toggle.Set(true);
    toggle.SetDisables(true);
    EXPECT_EQ(Log(), (Strings{"en1", "dis0", "dis1"}));
    toggle.disabled.RemoveAllListeners();
    toggle.enabled.RemoveAllListeners(); // persistent ones stay
    Log().clear();
    // Only the persistent listener is left, so the call to disabled goes unheard.
    toggle.Set(false);
    EXPECT_EQ(Log(), (Strings{"en0"}));
}

// ---------------------------------------------------------------- observable fields

TEST_F(EventExTest, ValueNotifiesUpdatersThenObserversOnlyOnAChange) {
    EventEx::Value<int> v;
    EXPECT_EQ(v.value(), 0);
    v.SetUpdater([] { Log().push_back("u"); }, false);
    v.AddObserver([](int x) { Log().push_back("o" + std::to_string(x)); }, false);
    // Writing the value already held is no change, so neither the updater nor the observer runs.
    v.value(0);
    EXPECT_TRUE(Log().empty());
    v.value(3);
    EXPECT_EQ(Log(), (Strings{"u", "o3"}));
    Log().clear();
    v.DelUpdater();
    v.value(4);
    EXPECT_EQ(Log(), (Strings{"o4"}));
}

TEST_F(EventExTest, ValueObserversSeeTheValueAfterTheUpdaters) {
    EventEx::Value<int> v;
    // Writing 1 runs the updater, which writes 2. That nested write notifies the observer with 2,
    // and the outer one then reads the value again and passes 2 as well. The test for 1 keeps the
    // updater from recursing without end.
    v.SetUpdater(
        [&] {
        if (v.value() == 1) v.value(2);
        },
        false);
    v.AddObserver([](int x) { Log().push_back("o" + std::to_string(x)); }, false);
    v.value(1);
    EXPECT_EQ(Log(), (Strings{"o2", "o2"})); // nested change first, then the outer one
}

TEST_F(EventExTest, SetUpdaterNowCallsAtOnceAndReplaces) {
    EventEx::Value<bool> v;
    // The flag true runs the updater at registration. The next SetUpdater replaces it silently, so
    // the later change logs only second.
    v.SetUpdater([] { Log().push_back("first"); }, true);
    v.SetUpdater([] { Log().push_back("second"); }, false);
    v.value(true);
    EXPECT_EQ(Log(), (Strings{"first", "second"}));
}

TEST_F(EventExTest, AddObserverNowCallsOnceAlsoForADuplicateAndIgnoresNone) {
    Named a{"a"};
    EventEx::Value<int> v(7);
    v.AddObserver(nullptr, true);
    v.AddObserver(EventEx::Bind<&Named::OnInt>(&a), true);
    // The duplicate is not registered again, yet its immediate call still happens, hence a7 twice
    // here but a8 once after the change.
    v.AddObserver(EventEx::Bind<&Named::OnInt>(&a), true);
    EXPECT_EQ(Log(), (Strings{"a7", "a7"}));
    Log().clear();
    v.value(8);
    EXPECT_EQ(Log(), (Strings{"a8"})); // registered once
    Log().clear();
    v.DelObserver(EventEx::Bind<&Named::OnInt>(&a));
    v.value(9);
    EXPECT_TRUE(Log().empty());
}

TEST_F(EventExTest, ObserverThatWritesRunsANestedNotification) {
    EventEx::Value<int> v;
    // The nested write of 2 is delivered to both observers before the outer round goes on to B
    // with its own value 1. The last value an observer receives can therefore be older than the
    // one stored.
    v.AddObserver(
        [&](int x) {
        Log().push_back("A" + std::to_string(x));
        if (x == 1) v.value(2);
        },
        false);
    v.AddObserver([](int x) { Log().push_back("B" + std::to_string(x)); }, false);
    v.value(1);
    EXPECT_EQ(Log(), (Strings{"A1", "A2", "B2", "B1"}));
    EXPECT_EQ(v.value(), 2);
}

TEST_F(EventExTest, ValueObserverThatRemovesItselfDoesNotHideTheChangeFromTheNext) {
    EventEx::Value<int> v;
    EventEx::On<int> self;
    self = [&](int) {
        Log().push_back("A");
        v.DelObserver(self);
    };
    v.AddObserver(self, false);
    v.AddObserver([](int x) { Log().push_back("B" + std::to_string(x)); }, false);
    v.value(5);
    EXPECT_EQ(Log(), (Strings{"A", "B5"}));
}

TEST_F(EventExTest, VectorValueCountsNaNAsEqualToItself) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EventEx::Value<glm::vec2> v(glm::vec2(nan, 1.f));
    int calls = 0;
    v.AddObserver([&](glm::vec2) { ++calls; }, false);
    // NaN differs from itself under ordinary comparison, so a plain test would notify here. Only
    // the step from NaN to -0 counts as a change, which makes one call in all.
    v.value(glm::vec2(nan, 1.f));
    v.value(glm::vec2(-0.f, 1.f));
    v.value(glm::vec2(0.f, 1.f)); // +0 equals -0
    EXPECT_EQ(calls, 1);
}

TEST_F(EventExTest, ThreadSafeValuePublishesOnlyTheValuePresentAtUpdate) {
    EventEx::ValueThreadSafe<bool> v;
    std::vector<bool> seen;
    v.AddObserver([&](bool b) { seen.push_back(b); }, true);
    // Joining the thread before Update orders its writes ahead of the read. The value goes to true
    // and back to false, so Update finds what was already published and notifies nobody.
    std::thread([&] {
        v.value(true);
        v.value(false);
    }).join();
    v.Update();
    EXPECT_EQ(seen, (std::vector<bool>{false})); // the call-now only

    std::thread([&] { v.value(true); }).join();
    // value() gives the newest write at once, while valueSync() keeps the published value until
    // Update.
    EXPECT_TRUE(v.value());
    EXPECT_FALSE(v.valueSync());
    v.AddObserver([&](bool b) { seen.push_back(b); }, true); // gets the published value
    EXPECT_EQ(seen, (std::vector<bool>{false, false}));
    v.Update();
    EXPECT_TRUE(v.valueSync());
    // The two lambdas are separate listeners, so one Update adds true twice.
    EXPECT_EQ(seen, (std::vector<bool>{false, false, true, true}));
}
