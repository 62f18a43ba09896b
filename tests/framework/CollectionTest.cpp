/*
 * Checks the collection helpers: weighted tables, shuffles, routines stepped as a group, and the
 * extensions for lists, arrays, dictionaries, queues, stacks and general sequences. Much of it
 * pins down edge cases, above all which calls throw, which return a default and which do nothing
 * when the source is null, empty or indexed out of range. A typed null pointer stands for a
 * missing source. Tests that draw from the shared engine::Random seed it first where the outcome
 * depends on the draws, so their results repeat.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <stack>
#include <string>
#include <vector>

#include "engine/Random.h"
#include "engine/Routine.h"
#include "framework/CollectionExtensions.h"
#include "framework/EnumerableExtensions.h"
#include "framework/RandomPick.h"

using namespace Tamri;

namespace {

using Entry = std::shared_ptr<ProportionalValue<int>>;

// A weighted table over a plain vector. With present set to false it reports no list at all, which
// lets a test tell a missing list from an empty one. Editing through list() does not tell the base
// class, so its stored total stays as it was until Initialize() runs.
class Table : public RandomPick<int> {
public:
    explicit Table(List values = {}, bool present = true) : m_list(std::move(values)), m_present(present) {}
    const List* listValues() const override { return m_present ? &m_list : nullptr; }
    void listValues(List values) override { m_list = std::move(values); }
    List& list() { return m_list; }

private:
    List m_list;
    bool m_present;
};

Entry E(float weight, int value) { return std::make_shared<ProportionalValue<int>>(weight, value); }

// One call is one full enumeration, which matters for lazy sequences: calling it twice on the same
// sequence runs the sequence twice.
template<class Seq> std::vector<int> All(const Seq& seq) {
    std::vector<int> out;
    for (int v : seq) out.push_back(v);
    return out;
}

} // namespace

// ---------------------------------------------------------------- proportional values

TEST(ProportionalValueTest, GetIndex01FindsTheSegmentWithBordersToTheEarlierEntry) {
    // The weights sum to 4, so the entries end at 1, 2 and 4, which is at progress 0.25, 0.5 and
    // 1.
    Table t({E(1, 10), E(1, 20), E(2, 30)});
    struct Case {
        float progress;
        int index;
    };
    // A progress of 0.25 lands exactly on the first border and stays with entry 0, while 0.3 gives
    // 1.2 and falls into entry 1. Values outside 0 to 1 act like the nearest end.
    for (const Case c : {Case{0.f, 0}, {0.25f, 0}, {0.3f, 1}, {0.5f, 1}, {0.51f, 2}, {1.f, 2}, {-3.f, 0}, {7.f, 2}})
        EXPECT_EQ(t.GetIndex01(c.progress), c.index) << c.progress;
    // The walk leaves the running sum in each entry, so the last one holds 1 + 1 + 2.
    EXPECT_FLOAT_EQ(t.list()[2]->accumProportion(), 4.f);

    // A null entry has no weight and is passed over, but it still takes up an index, so the answer
    // is 1 and not 0.
    Table withHole({nullptr, E(1, 5)});
    EXPECT_EQ(withHole.GetIndex01(0.5f), 1);
    EXPECT_EQ(Table().GetIndex01(0.5f), -1);
    EXPECT_EQ(Table({E(1, 1)}, false).GetIndex01(0.5f), -1);
}

TEST(ProportionalValueTest, TotalIsKeptUntilInitializeAndMissingEntriesGiveTheDefault) {
    Table t({E(1, 10), E(3, 20)});
    EXPECT_FLOAT_EQ(t.totalProportion(), 4.f);
    t.list().push_back(E(4, 30));
    // The first read stored 1 + 3 = 4, and the added entry is not seen until Initialize() sums
    // again to 8.
    EXPECT_FLOAT_EQ(t.totalProportion(), 4.f);
    t.Initialize();
    EXPECT_FLOAT_EQ(t.totalProportion(), 8.f);
    EXPECT_EQ(t.GetValue(1), 20);
    // Index 3 is one past the end; it gives the int default instead of throwing, as does a
    // negative index.
    EXPECT_EQ(t.GetValue(3), 0);
    EXPECT_EQ(t.GetValue(-1), 0);
    EXPECT_EQ(t.GetValueInfo(5), nullptr);
}

TEST(ProportionalValueTest, ProgressPastAStaleTotalTakesTheLastEntryNotTheFirst) {
    Table t({E(1, 10), E(3, 20)});
    t.Initialize();
    // The stored total is still 4 while the weights now sum to 2, so progress 1 leaves a remainder
    // after the last entry.
    t.list()[1] = E(1, 20); // reweighted without Initialize: the walk runs past the end
    EXPECT_EQ(t.GetIndex01(1.f), 1);
}

// ---------------------------------------------------------------- weighted pick

TEST(RandomPickTest, PicksInProportionToTheWeights) {
    // A fixed seed makes the sample the same on each run, so the tolerance below cannot fail by
    // chance now and then.
    engine::Random::Seed(1234);
    Table t({E(1, 1), E(3, 2)});
    int second = 0;
    const int draws = 4000;
    for (int i = 0; i < draws; ++i)
        if (t.PickValue() == 2) ++second;
    // The second entry has 3 of 4 parts of the weight. For 4000 independent draws the standard
    // deviation is about 0.007, so 0.03 leaves more than four of them.
    EXPECT_NEAR(second / double(draws), 0.75, 0.03);
}

TEST(RandomPickTest, EmptyAndNoneTables) {
    EXPECT_EQ(Table().PickIndex(), -1);
    EXPECT_EQ(Table().Pick(), nullptr);
    EXPECT_EQ(Table().PickValue(), 0);
    // The list has a length but nothing to pick, so the result must match that of an empty table.
    Table allNone({nullptr, nullptr});
    EXPECT_EQ(allNone.Pick(), nullptr);
    EXPECT_EQ(allNone.PickValue(), 0);
}

TEST(RandomPickTest, RemainderPastTheLastEntryPicksTheLastEntry) {
    // The draw can reach the stored total while the weights now sum to less: a remainder is left
    // after the last entry. It must still pick an entry (a multiplier of 0 would follow otherwise).
    engine::Random::Seed(7);
    Table t({E(0.001f, 3), E(1.5f, 5)});
    t.Initialize();
    t.list()[1] = E(0.5f, 5); // the total stays 1.501: draws above 0.501 run past the end
    int first = 0;
    for (int i = 0; i < 400; ++i) {
        const int v = t.PickValue();
        ASSERT_TRUE(v == 3 || v == 5) << v;
        if (v == 3) ++first;
    }
    // The first entry's own share is 0.001 of 1.501, less than one hit expected in 400 draws. Were
    // remainders given to the first entry, about two thirds of the draws would land there, far
    // above this limit.
    EXPECT_LT(first, 20);
}

// ---------------------------------------------------------------- shuffles

TEST(ShuffleTest, EmptyAndSingleSourcesAndPermutation) {
    EXPECT_TRUE(All(EnumerableExtensions::Shuffle(std::vector<int>{})).empty());
    EXPECT_EQ(All(EnumerableExtensions::Shuffle(std::vector<int>{9})), (std::vector<int>{9}));
    std::vector<int> src(20);
    for (int i = 0; i < 20; ++i) src[i] = i;
    auto shuffled = All(EnumerableExtensions::Shuffle(src));
    std::sort(shuffled.begin(), shuffled.end());
    // Sorting brings back the source, so no item was lost or doubled. It also shows that the
    // shuffle left src itself in order.
    EXPECT_EQ(shuffled, src);
    const std::vector<int>* none = nullptr;
    // A missing source or generator is refused by the call itself, although the shuffling waits
    // until the sequence is read.
    EXPECT_THROW(EnumerableExtensions::Shuffle(none), ArgumentNullException);
    EXPECT_THROW(EnumerableExtensions::Shuffle(src, static_cast<std::mt19937*>(nullptr)), ArgumentNullException);
}

TEST(ShuffleTest, SeededFormRepeatsAndPlainFormsDifferWithinOneRunButRepeatUnderASeed) {
    std::vector<int> src(32);
    for (int i = 0; i < 32; ++i) src[i] = i;
    EXPECT_EQ(All(EnumerableExtensions::Shuffle(src, 42)), All(EnumerableExtensions::Shuffle(src, 42)));

    engine::Random::Seed(99);
    const auto first = All(EnumerableExtensions::Shuffle(src));
    const auto second = All(EnumerableExtensions::Shuffle(src)); // same clock tick, other order
    EXPECT_NE(first, second);
    // The plain form draws from engine::Random, so the same seed brings back the same first order.
    engine::Random::Seed(99);
    EXPECT_EQ(All(EnumerableExtensions::Shuffle(src)), first); // a seeded run repeats
}

TEST(ShuffleTest, SequenceIsLazyAndEachEnumerationStartsAfresh) {
    std::mt19937 rng(5);
    std::vector<int> src{1, 2, 3, 4, 5, 6};
    // The sequence draws from the caller's generator and not from a copy, so rng has to outlive
    // each enumeration.
    auto seq = EnumerableExtensions::Shuffle(src, &rng);
    const std::mt19937 before(5);
    // Comparing two generators compares their whole state, so a single draw would already make
    // them differ.
    EXPECT_EQ(rng, before); // nothing drawn yet
    auto a = All(seq);
    auto b = All(seq); // goes on with the same generator
    EXPECT_EQ(a.size(), 6u);
    EXPECT_EQ(b.size(), 6u);
    EXPECT_NE(rng, before);
    auto e = seq.GetEnumerator();
    // An enumerator runs once; to start over, ask the sequence for a new one.
    EXPECT_THROW(e.Reset(), NotSupportedException);
}

// ---------------------------------------------------------------- routines together

TEST(CoWaitEnumeratorsTest, StepsAllTogetherFromTheFirstStepUntilNoneHasWork) {
    std::vector<std::string> log;
    // The coroutine reaches log through the closure object, not through a copy in its own frame,
    // so steps must stay alive for as long as its routines run. The tag and count are parameters
    // by value and are kept in the frame.
    auto steps = [&log](std::string tag, int n) -> engine::Routine {
        for (int i = 0; i < n; ++i) {
            log.push_back(tag + std::to_string(i));
            co_yield nullptr;
        }
    };
    std::vector<engine::Routine> list;
    list.push_back(steps("a", 1));
    list.push_back(steps("b", 2));
    auto wait = EnumerableExtensions::CoWaitEnumerators(std::move(list));
    // One step of the group advances both routines, so a0 and b0 are logged before the first
    // return.
    EXPECT_TRUE(wait.MoveNext());
    EXPECT_EQ(log, (std::vector<std::string>{"a0", "b0"}));
    // Here "a" runs off its end while "b" logs b1. The group reports work as long as one routine
    // still yields, and only the third step finds none.
    EXPECT_TRUE(wait.MoveNext());
    EXPECT_EQ(log.back(), "b1");
    EXPECT_FALSE(wait.MoveNext());

    std::vector<engine::Routine>* none = nullptr;
    // Creating the group with a null list does not throw yet; the check runs at the first step.
    // The direct MoveNext() call below throws at once.
    auto bad = EnumerableExtensions::CoWaitEnumerators(none);
    EXPECT_THROW(bad.MoveNext(), ArgumentNullException);
    EXPECT_THROW(EnumerableExtensions::MoveNext(none), ArgumentNullException);
}

// ---------------------------------------------------------------- lists and arrays

TEST(ListExtensionsTest, PopAtSwapAndSafeGetAt) {
    std::vector<int> one{7};
    EXPECT_EQ(ListExtensions::PopAt(one, -1), 7);
    EXPECT_TRUE(one.empty());
    // The list is empty by now, so popping yields the int default instead of throwing.
    EXPECT_EQ(ListExtensions::PopAt(one), 0);
    std::vector<int>* none = nullptr;
    EXPECT_EQ(ListExtensions::PopAt(none), 0);
    std::vector<int> three{1, 2, 3};
    // For a list that has items, an index equal to its size is an error and not a request for the
    // last item.
    EXPECT_THROW(ListExtensions::PopAt(three, 3), ArgumentOutOfRangeException);
    EXPECT_EQ(ListExtensions::PopAt(three, 1), 2);

    std::vector<int> l{1, 2, 3};
    try {
        ListExtensions::Swap(l, 0, 3);
        FAIL();
    } catch (const IndexOutOfRangeException& e) {
        // The exception text is the name of the offending parameter.
        EXPECT_STREQ(e.what(), "indexB");
    }
    try {
        // Both indexes are out of range here; the first one is checked first and is the one
        // reported.
        ListExtensions::Swap(l, -1, 5);
        FAIL();
    } catch (const IndexOutOfRangeException& e) {
        EXPECT_STREQ(e.what(), "indexA");
    }
    ListExtensions::Swap(l, 0, 2);
    EXPECT_EQ(l, (std::vector<int>{3, 2, 1}));
    ListExtensions::Swap(l, 1, 1); // equal indexes: nothing
    EXPECT_EQ(l, (std::vector<int>{3, 2, 1}));
    // A missing list is accepted before the indexes are looked at, so 9 raises nothing.
    ListExtensions::Swap(none, 0, 9); // nothing

    EXPECT_EQ(ListExtensions::SafeGetAt(l, 5, -1), -1);
    EXPECT_EQ(ListExtensions::SafeGetAt(none, 0, -2), -2);
    EXPECT_EQ(ListExtensions::SafeGetAt(l, 1), 2);
}

TEST(ListExtensionsTest, ReverseWalksFromTheLastToTheFirst) {
    std::vector<int> l{1, 2, 3};
    EXPECT_EQ(All(ListExtensions::ReverseIterator(l)), (std::vector<int>{3, 2, 1}));
    const std::vector<int>* none = nullptr;
    EXPECT_TRUE(All(ListExtensions::ReverseIterator(none)).empty());
    auto e = ListExtensions::GetReverseEnumerator(l);
    std::vector<int> seen;
    while (e.MoveNext()) seen.push_back(e.Current());
    EXPECT_EQ(seen, (std::vector<int>{3, 2, 1}));
    // Stepping again after the end keeps answering false.
    EXPECT_FALSE(e.MoveNext());
}

TEST(ArrayExtensionsTest, ClampAndLastIndex) {
    const std::vector<int> four{1, 2, 3, 4};
    const std::vector<int> empty;
    const std::vector<int>* none = nullptr;
    EXPECT_EQ(ArrayExtensions::ClampIndex(four, 10), 3);
    EXPECT_EQ(ArrayExtensions::ClampIndex(four, -2), 0);
    // An empty or missing array has no valid index to clamp to, so the answer is -1, and callers
    // must test for it before indexing.
    EXPECT_EQ(ArrayExtensions::ClampIndex(empty, 0), -1);
    EXPECT_EQ(ArrayExtensions::ClampIndex(none, 0), -1);
    EXPECT_EQ(ArrayExtensions::ClampGetAt(four, 99), 4);
    EXPECT_EQ(ArrayExtensions::ClampGetAt(empty, 1), 0);

    const std::vector<int> three{1, 2, 3};
    EXPECT_TRUE(ArrayExtensions::IsLastIndex(three, 2));
    EXPECT_FALSE(ArrayExtensions::IsLastIndex(three, 1));
    // A missing array answers true for index 0, while an empty one compares with its size minus
    // one, which is -1.
    EXPECT_TRUE(ArrayExtensions::IsLastIndex(none, 0));
    EXPECT_TRUE(ArrayExtensions::IsLastIndex(empty, -1));

    // The values have a gap: JAPANESE is 4, past the end of a two-item array, so the enum's value
    // and not its position among the names is the index.
    enum class Lang : int32_t { KOREAN = 0, ENGLISH = 1, JAPANESE = 4 };
    const std::vector<std::string> tags{"ko", "en"};
    EXPECT_EQ(ArrayExtensions::SafeGetAt(tags, Lang::ENGLISH), "en");
    // Read at run time, so the optimiser does not report the element the range check never reads.
    volatile int32_t japanese = static_cast<int32_t>(Lang::JAPANESE);
    EXPECT_EQ(ArrayExtensions::SafeGetAt(tags, static_cast<Lang>(japanese)), "");

    std::vector<int> target{0, 0};
    EXPECT_TRUE(ArrayExtensions::SafeSetAt(target, 1, 5));
    // Setting at the size is refused and does not grow the array.
    EXPECT_FALSE(ArrayExtensions::SafeSetAt(target, 2, 5));
    EXPECT_EQ(target, (std::vector<int>{0, 5}));
}

TEST(DictionaryExtensionsTest, SafeGetAndRandomPick) {
    std::map<std::string, int> m{{"a", 1}, {"b", 2}};
    EXPECT_EQ(DictionaryExtensions::SafeGetAt(m, "a"), 1);
    EXPECT_EQ(DictionaryExtensions::SafeGetAt(m, "z", -1), -1);
    const std::map<std::string, int>* none = nullptr;
    EXPECT_EQ(DictionaryExtensions::SafeGetAt(none, "a", 7), 7);
    std::string key = "x";
    EXPECT_FALSE(DictionaryExtensions::TryPickRandomKey(std::map<std::string, int>{}, key));
    // A failed pick overwrites the output with the default value, so whatever the caller had in it
    // is gone.
    EXPECT_EQ(key, "");
    EXPECT_TRUE(DictionaryExtensions::TryPickRandomKey(m, key));
    EXPECT_TRUE(key == "a" || key == "b");
    int value = 0;
    EXPECT_TRUE(DictionaryExtensions::TryPickRandomValue(m, value));
    EXPECT_TRUE(value == 1 || value == 2);
}

// ---------------------------------------------------------------- queues and stacks

namespace {
// Takes the queue by value, so emptying it leaves the caller's queue as it was.
template<class T> std::vector<T> Drain(std::queue<T> q) {
    std::vector<T> out;
    for (; !q.empty(); q.pop()) out.push_back(q.front());
    return out;
}
std::queue<char> Q(std::string s) {
    std::queue<char> q;
    for (char c : s) q.push(c);
    return q;
}
} // namespace

TEST(QueueExtensionsTest, RemovalsKeepTheOrderOfTheRest) {
    auto q = Q("abcd");
    QueueExtensions::RemoveAt(q, 1);
    EXPECT_EQ(Drain(q), (std::vector<char>{'a', 'c', 'd'}));
    // Three items are left, so index 4 is out of range and is ignored without an exception.
    QueueExtensions::RemoveAt(q, 4);
    EXPECT_EQ(q.size(), 3u);

    auto twice = Q("abab");
    // Only the match nearest the head goes; the second 'a' stays in its place.
    EXPECT_TRUE(QueueExtensions::Remove(twice, 'a'));
    EXPECT_EQ(Drain(twice), (std::vector<char>{'b', 'a', 'b'}));
    std::queue<char> empty;
    EXPECT_FALSE(QueueExtensions::Remove(empty, 'a'));
    EXPECT_THROW(QueueExtensions::MoveHeadToTail(empty), InvalidOperationException);

    auto many = Q("abcabc");
    // Unlike Remove(), this takes out each occurrence of the listed values, so both pairs of 'a'
    // and 'c' go.
    QueueExtensions::RemoveRange(many, std::string("ac"));
    EXPECT_EQ(Drain(many), (std::vector<char>{'b', 'b'}));
    const std::string* none = nullptr;
    EXPECT_THROW(QueueExtensions::RemoveRange(many, none), ArgumentNullException);
}

TEST(StackExtensionsTest, RemoveKeepsTheOrderAndAbsentValueChangesNothing) {
    std::stack<int> s;
    for (int v : {1, 2, 3, 2}) s.push(v);
    EXPECT_TRUE(StackExtensions::Remove(s, 2)); // the topmost
    std::vector<int> top;
    // A std::stack can only be read by popping, so the walk uses a copy and s stays intact for the
    // checks below.
    auto copy = s;
    for (; !copy.empty(); copy.pop()) top.push_back(copy.top());
    // From the top the stack was 2, 3, 2, 1. Removing the topmost 2 leaves 3, 2, 1, whereas
    // removing the deeper one would leave 2, 3, 1.
    EXPECT_EQ(top, (std::vector<int>{3, 2, 1}));
    EXPECT_FALSE(StackExtensions::Remove(s, 9));
    EXPECT_EQ(s.size(), 3u);
    EXPECT_EQ(s.top(), 3);
}

TEST(EnumerableExtensionsTest, ContainsAndContainsEquals) {
    const std::vector<char> aab{'a', 'a', 'b'}, abb{'a', 'b', 'b'}, ab{'a', 'b'}, abc{'a', 'b', 'c'};
    // How often an item occurs does not count: both sides hold just 'a' and 'b', in different
    // numbers. The next pair differs because 'c' is found on one side only.
    EXPECT_TRUE(EnumerableExtensions::ContainsEquals(aab, abb));
    EXPECT_FALSE(EnumerableExtensions::ContainsEquals(ab, abc));
    const std::vector<char>* none = nullptr;
    EXPECT_THROW(EnumerableExtensions::ContainsEquals(none, &ab), ArgumentNullException);
    EXPECT_TRUE(EnumerableExtensions::SafeContains(ab, 'b'));
    EXPECT_FALSE(EnumerableExtensions::SafeContains(none, 'b'));
}

TEST(EnumerableExtensionsTest, CastConvertsEachItemWhenItIsReached) {
    const std::string text = "x";
    // Since text is const, &text is stored as const std::string*, exactly the type asked for
    // below; std::any matches the exact type and does no pointer conversion. The empty any stands
    // for a null reference.
    const std::vector<std::any> items{&text, std::any(), 7, &text};
    auto e = EnumerableExtensions::Cast<const std::string*>(items);
    ASSERT_TRUE(e.MoveNext());
    EXPECT_EQ(e.Current(), &text);
    ASSERT_TRUE(e.MoveNext());
    EXPECT_EQ(e.Current(), nullptr) << "none stays none";
    EXPECT_THROW(e.MoveNext(), InvalidCastException) << "an int is no text, and only where it is reached";
    // The item that failed has been stepped over, so the enumeration goes on with the fourth one.
    ASSERT_TRUE(e.MoveNext());
    EXPECT_EQ(e.Current(), &text);
    EXPECT_FALSE(e.MoveNext());
    EXPECT_THROW(e.Reset(), NotSupportedException);

    const std::vector<std::any> numbers{1, 2};
    std::vector<int> read;
    // Cast also accepts an enumerator in place of a list. This one is given the address of
    // numbers, which must outlive the loop.
    for (auto n = EnumerableExtensions::Cast<int>(AnyListEnumerator<std::vector<std::any>>(&numbers)); n.MoveNext();)
        read.push_back(n.Current());
    EXPECT_EQ(read, (std::vector<int>{1, 2}));
}
