/*
 * Checks the observable number types: which sets count as a change, what the previous value holds,
 * how the walk over the observers copes with changes made during it, and how arithmetic and
 * conversions behave at the limits of each type. Most observers write a tag and the current value
 * to one shared log, so comparing the log checks who was called, in which order and with what
 * value. The fixture clears that log before each test. The case with a destroyed observer needs a
 * running engine and uses the engine fixture instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "FrameworkFixture.h"
#include "framework/ObservableTypes.h"

using namespace Tamri;
using fwtest::Log;
using Strings = std::vector<std::string>;

namespace {

// Binding the same method to the same object twice gives observers that compare equal, which is
// what lets the duplicate test add, refuse and remove by a newly made binding.
struct Watcher {
    std::string tag;
    void OnInt(ObEncInt& v) { Log().push_back(tag + std::to_string(v.Value())); }
};

class ObservableTest : public ::testing::Test {
protected:
    void SetUp() override { Log().clear(); }
    // An observer that logs its tag and the value.
    static EventEx::On<ObEncInt&> Logger(const std::string& tag) {
        // The tag is captured by value because the observer outlives the call that made it.
        return [tag](ObEncInt& v) { Log().push_back(tag + std::to_string(v.Value())); };
    }
};

// An engine component rather than a plain struct, so that its binding can be recognised as dead
// once the object is destroyed.
class Target : public engine::Component {
public:
    int calls = 0;
    void OnChange(ObEncInt&) { ++calls; }
};

} // namespace

TEST_F(ObservableTest, PreviousValueIsZeroUntilTheFirstChangeAndFollowsRealChanges) {
    ObEncInt v(5);
    EXPECT_EQ(v.Value(), 5);
    EXPECT_EQ(v.PreValue(), 0);
    int calls = 0;
    v.AddObserver([&](ObEncInt&) { ++calls; }, false);
    v.Value(5); // no change
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(v.PreValue(), 0);
    v.Value(7);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(v.PreValue(), 5);
    // Copies the current value into the previous one, 5 becoming 7, without a notification.
    v.ResetPrevalue();
    EXPECT_EQ(v.PreValue(), 7);
    EXPECT_EQ(calls, 1);
    const int asInt = v; // implicit read
    EXPECT_EQ(asInt, 7);
}

TEST_F(ObservableTest, DuplicateObserverIsRefusedAndNotCalledNow) {
    Watcher w{"w"};
    ObEncInt v(1);
    v.AddObserver(EventEx::Bind<&Watcher::OnInt>(&w), true);
    // Refused before the immediate call that the true asks for, so the log holds w1 only once.
    v.AddObserver(EventEx::Bind<&Watcher::OnInt>(&w), true);
    EXPECT_EQ(Log(), (Strings{"w1"}));
    EXPECT_EQ(v.observerCount(), 1u);
    v.Value(2);
    EXPECT_EQ(Log(), (Strings{"w1", "w2"}));
    v.DelObserver(EventEx::Bind<&Watcher::OnInt>(&w));
    v.DelObserver(EventEx::Bind<&Watcher::OnInt>(&w)); // absent: nothing
    EXPECT_FALSE(v.hasObservers());
    v.Value(3);
    EXPECT_EQ(Log().size(), 2u);
}

TEST_F(ObservableTest, ObserverThatFailsItsFirstCallIsNotAdded) {
    ObEncInt v(1);
    // The immediate call happens inside AddObserver. Its exception does not reach the caller, and
    // the observer is not kept.
    v.AddObserver([](ObEncInt&) { throw std::runtime_error("first"); }, true);
    EXPECT_FALSE(v.hasObservers());
}

TEST_F(ObservableTest, ThrowingObserverIsDroppedWithoutDisturbingTheOthers) {
    ObEncInt v;
    v.AddObserver(Logger("A"), false);
    v.AddObserver(
        [](ObEncInt& x) {
        Log().push_back("B" + std::to_string(x.Value()));
        throw std::runtime_error("B");
        },
        false);
    v.AddObserver(Logger("C"), false);
    // The exception from B is held inside the walk, so C still hears the 1. B is then dropped and
    // is absent when 2 is set.
    EXPECT_NO_THROW(v.Value(1));
    EXPECT_EQ(Log(), (Strings{"A1", "B1", "C1"}));
    Log().clear();
    v.Value(2);
    EXPECT_EQ(Log(), (Strings{"A2", "C2"}));
}

TEST_F(ObservableTest, ObserverThatRemovesItselfDoesNotMakeTheNextMissTheChange) {
    ObEncInt v;
    EventEx::On<ObEncInt&> self;
    // Captured by reference because self is still empty while the lambda is being built; a copy
    // taken here would be that empty observer and could not remove the real one.
    self = [&](ObEncInt& x) {
        Log().push_back("A" + std::to_string(x.Value()));
        x.DelObserver(self);
    };
    v.AddObserver(self, false);
    v.AddObserver(Logger("B"), false);
    v.AddObserver(Logger("C"), false);
    v.Value(1);
    EXPECT_EQ(Log(), (Strings{"A1", "B1", "C1"}));
    Log().clear();
    v.Value(2);
    EXPECT_EQ(Log(), (Strings{"B2", "C2"}));
}

TEST_F(ObservableTest, ObserversAddedDuringAWalkAreCalledAtItsEndAndRemovedOnesNotAtAll) {
    ObEncInt v;
    EventEx::On<ObEncInt&> c = Logger("C");
    EventEx::On<ObEncInt&> d = Logger("D");
    v.AddObserver(
        [&](ObEncInt& x) {
        Log().push_back("A" + std::to_string(x.Value()));
        // The change happens in the middle of the walk. D joins the end and is still called with
        // 1, while C, whose turn had not come, is skipped: A1, B1, D1.
        if (x.Value() == 1) {
            x.AddObserver(d, false);
            x.DelObserver(c);
        }
        },
        false);
    v.AddObserver(Logger("B"), false);
    v.AddObserver(c, false);
    v.Value(1);
    EXPECT_EQ(Log(), (Strings{"A1", "B1", "D1"}));
}

// The outer walk calls A with 1, A sets 2, and the nested walk runs A2 and B2 to the end. The
// outer walk then goes on to B, which logs B2 a second time: observers receive the object itself
// and so read its current value, not the one that started their walk.
TEST_F(ObservableTest, NestedSetReachesEveryObserverBeforeTheOuterWalkGoesOn) {
    ObEncInt v;
    v.AddObserver(
        [](ObEncInt& x) {
        Log().push_back("A" + std::to_string(x.Value()));
        if (x.Value() == 1) x.Value(2);
        },
        false);
    v.AddObserver(Logger("B"), false);
    v.Value(1);
    EXPECT_EQ(Log(), (Strings{"A1", "A2", "B2", "B2"}));
    EXPECT_EQ(v.PreValue(), 1);
}

TEST_F(ObservableTest, AfterLoadNotifiesWithoutASet) {
    ObEncLong v(3);
    int calls = 0;
    v.AddObserver([&](ObEncLong&) { ++calls; }, false);
    // The value stays 3 throughout, yet the pair of calls notifies once: loading counts as news
    // even when nothing differs.
    v.OnBeforeSerialize();
    v.OnAfterDeserialize();
    EXPECT_EQ(calls, 1);
}

using ObservableEngineTest = fwtest::EngineCase;

TEST_F(ObservableEngineTest, ObserverOfADestroyedObjectIsDroppedWithoutACall) {
    auto* t = engine::GameObject::Create("t")->AddComponent<Target>();
    ObEncInt v;
    int others = 0;
    v.AddObserver(EventEx::Bind<&Target::OnChange>(t), false);
    v.AddObserver([&](ObEncInt&) { ++others; }, false);
    v.Value(1);
    EXPECT_EQ(t->calls, 1);
    // The object is gone after the next frame, so t must not be used from here on. The set of 2
    // skips its binding and removes it, leaving one observer.
    engine::Destroy(&t->gameObject());
    Frame();
    v.Value(2);
    EXPECT_EQ(others, 2);
    EXPECT_EQ(v.observerCount(), 1u);
}

// ---------------------------------------------------------------- concrete types

TEST_F(ObservableTest, IncrementAndDecrementWrapAtTheTypeWidthAndNotifyTheSameObject) {
    ObByte b(255);
    int calls = 0;
    b.AddObserver([&](ObByte&) { ++calls; }, false);
    // The operator changes the object in place and returns it, so the observers stay attached. 255
    // + 1 wraps to 0 in eight bits, and the previous value keeps 255.
    ObByte& same = ++b;
    EXPECT_EQ(&same, &b);
    EXPECT_EQ(b.Value(), 0);
    EXPECT_EQ(b.PreValue(), 255);
    EXPECT_EQ(calls, 1);

    // Wrapping is the rule for the signed types too: one above the maximum is the minimum, and one
    // below the minimum is the maximum.
    ObEncInt i(std::numeric_limits<int32_t>::max());
    i++;
    EXPECT_EQ(i.Value(), std::numeric_limits<int32_t>::min());
    ObUInt u(0);
    --u;
    EXPECT_EQ(u.Value(), 4294967295u);
    ObEncLong l(std::numeric_limits<int64_t>::min());
    l--;
    EXPECT_EQ(l.Value(), std::numeric_limits<int64_t>::max());
    ObFloat f(1.5f);
    ++f;
    EXPECT_FLOAT_EQ(f.Value(), 2.5f);
}

TEST_F(ObservableTest, FloatingPointEqualityDecidesWhatIsAChange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ObFloat f(0.f);
    int calls = 0;
    f.AddObserver([&](ObFloat&) { ++calls; }, false);
    // Negative zero compares equal to zero, so this set is no change.
    f.Value(-0.f);
    EXPECT_EQ(calls, 0);
    f.Value(nan);
    f.Value(nan); // NaN equals nothing: a change again
    EXPECT_EQ(calls, 2);

    ObDecimal d(*Decimal::Parse("1.0"));
    int dcalls = 0;
    d.AddObserver([&](ObDecimal&) { ++dcalls; }, false);
    // 1.0 and 1.00 differ in their digits but are equal as numbers, so nobody is notified.
    d.Value(*Decimal::Parse("1.00"));
    EXPECT_EQ(dcalls, 0);
    d.Value(*Decimal::Parse("1.01"));
    EXPECT_EQ(dcalls, 1);
}

TEST_F(ObservableTest, DefaultConstructedEncFormsStartAtZero) {
    ObEncBool b;
    ObEncInt i;
    ObEncFloat f;
    ObEncDouble d;
    ObEncLong l;
    EXPECT_FALSE(b.Value());
    EXPECT_EQ(i.Value(), 0);
    EXPECT_EQ(i.PreValue(), 0);
    EXPECT_EQ(f.Value(), 0.f);
    EXPECT_EQ(d.Value(), 0.0);
    EXPECT_EQ(l.Value(), 0);
}

TEST_F(ObservableTest, ExplicitConversionsKeepLowBitsTruncateAndSaturate) {
    ObInt i(300);
    // Conversions between integers keep the low bits: 300 is 256 + 44, so a byte gets 44. In the
    // same way -129 is -256 + 127, so a signed byte gets 127.
    EXPECT_EQ(static_cast<uint8_t>(i), 44);
    EXPECT_EQ(static_cast<uint64_t>(i), 300u);
    ObInt minusOne(-1);
    EXPECT_EQ(static_cast<uint32_t>(minusOne), 4294967295u);
    EXPECT_EQ(static_cast<int8_t>(ObShort(-129)), 127);

    struct Case {
        float value;
        int32_t asInt;
        uint8_t asByte;
    };
    // From floating point the fraction is cut towards zero, a value out of range stops at the
    // nearest limit, and NaN gives 0. So -2.9 becomes -2 as an int, but 0 as an unsigned byte.
    const Case cases[] = {
        {2.9f, 2, 2},
        {-2.9f, -2, 0},
        {1e20f, std::numeric_limits<int32_t>::max(), 255},
        {-1e20f, std::numeric_limits<int32_t>::min(), 0},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0},
    };
    for (const auto& c : cases) {
        ObFloat f(c.value);
        EXPECT_EQ(static_cast<int32_t>(f), c.asInt) << c.value;
        EXPECT_EQ(static_cast<uint8_t>(f), c.asByte) << c.value;
    }
    // Far above the float range, so narrowing gives infinity, while the integer conversion stops
    // at its maximum.
    ObDouble big(1e300);
    EXPECT_TRUE(std::isinf(static_cast<float>(big)));
    EXPECT_EQ(static_cast<int64_t>(big), std::numeric_limits<int64_t>::max());

    ObDecimal d(*Decimal::Parse("-2.75"));
    EXPECT_EQ(static_cast<int32_t>(d), -2);
    // Decimals cut the fraction as well, but do not saturate: a negative value for an unsigned
    // type, or 1000 for a signed byte, throws.
    EXPECT_THROW((void)static_cast<uint32_t>(d), OverflowException);
    EXPECT_THROW((void)static_cast<int8_t>(ObDecimal(Decimal(1000))), OverflowException);
}

TEST_F(ObservableTest, EncFormsGiveTheValueTextPlainFormsTheClassName) {
    EXPECT_EQ(ObEncLong(1234).ToString(), "1234");
    EXPECT_EQ(ObEncBool(true).ToString(), "True");
    EXPECT_EQ(ObEncFloat(0.5f).ToString(), "0.5");
    // The text keeps the trailing zero the decimal was parsed with.
    EXPECT_EQ(ObEncDecimal(*Decimal::Parse("1.50")).ToString(), "1.50");
    EXPECT_EQ(ObInt(5).ToString(), "Tamri::ObInt");
}

TEST_F(ObservableTest, DecimalAddsExactlyAndRefusesToOverflow) {
    ObEncDecimal d(*Decimal::Parse("0.99"));
    ++d;
    EXPECT_EQ(d.ToString(), "1.99");
    ObDecimal neg(*Decimal::Parse("-0.5"));
    ++neg;
    EXPECT_EQ(neg.Value(), *Decimal::Parse("0.5"));
    // The largest 96-bit mantissa, 2^96 - 1, as a whole number. Adding one would need a 97th bit,
    // so the increment throws before anything is stored.
    const Decimal max = Decimal::FromParts((Decimal::Mantissa(1) << 96) - 1, 0, false);
    ObDecimal top(max);
    EXPECT_THROW(++top, OverflowException);
    EXPECT_EQ(top.Value(), max); // unchanged
}
