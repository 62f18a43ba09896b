#pragma once
// Helpers over sequences and over lists of routines.
//
// Shuffle gives a lazy random permutation: nothing is drawn until it is enumerated, each
// enumeration starts afresh from a copy of the source (taken when Shuffle is called) and goes on
// with the same generator. The plain form seeds its own generator from engine::Random, so a run
// started with --seed shuffles the same way again while two shuffles in one run still differ.
//
//     std::vector<Card*> order;
//     for (Card* c : EnumerableExtensions::Shuffle(m_lstCards)) order.push_back(c);
#include <algorithm>
#include <any>
#include <concepts>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <ranges>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Random.h"
#include "engine/Routine.h"
#include "framework/Exceptions.h"

namespace Tamri {

// The lazy inside-out Fisher-Yates permutation of a copied source.
template<class T> class ShuffleSequence {
public:
    // What every enumeration of one sequence shares: the copied source and the generator, its
    // own or the caller's. One allocation holds both.
    struct State {
        std::vector<T> source;
        std::optional<std::mt19937> own;
        std::mt19937* rng = nullptr;
    };

    explicit ShuffleSequence(std::shared_ptr<const State> state) : m_state(std::move(state)) {}

    // One pass over the permutation: MoveNext() then Current(), until MoveNext() is false. The
    // pick of each step is swapped into its place, so after the last step the list holds the
    // whole permutation in order.
    class Enumerator {
    public:
        explicit Enumerator(std::shared_ptr<const State> state) : m_state(std::move(state)) {}

        bool MoveNext() {
            if (!m_started) {
                m_items = m_state->source;
                m_i = 0;
                m_started = true;
            } else if (m_i < m_items.size()) {
                ++m_i;
            }
            if (m_i >= m_items.size()) return false;
            std::uniform_int_distribution<size_t> pick(m_i, m_items.size() - 1);
            const size_t j = pick(*m_state->rng);
            if (j != m_i) std::swap(m_items[m_i], m_items[j]);
            return true;
        }
        const T& Current() const noexcept { return m_items[m_i]; }
        [[noreturn]] void Reset() { throw NotSupportedException(); }

    private:
        friend class ShuffleSequence;
        std::shared_ptr<const State> m_state;
        std::vector<T> m_items;
        size_t m_i = 0;
        bool m_started = false;
    };

    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        iterator() = default;
        explicit iterator(std::shared_ptr<Enumerator> e) : m_e(std::move(e)) { Advance(); }
        reference operator*() const { return m_e->Current(); }
        pointer operator->() const { return &m_e->Current(); }
        iterator& operator++() {
            Advance();
            return *this;
        }
        void operator++(int) { Advance(); }
        bool operator==(const iterator& o) const noexcept { return m_e == o.m_e; }

    private:
        void Advance() {
            if (m_e && !m_e->MoveNext()) m_e.reset();
        }
        std::shared_ptr<Enumerator> m_e;
    };

    Enumerator GetEnumerator() const { return Enumerator(m_state); }
    iterator begin() const { return iterator(std::make_shared<Enumerator>(m_state)); }
    iterator end() const { return iterator(); }
    // The whole permutation at once: one enumeration run through, its list taken as it stands.
    std::vector<T> ToList() const {
        Enumerator e(m_state);
        while (e.MoveNext()) {}
        return std::move(e.m_items);
    }

private:
    std::shared_ptr<const State> m_state;
};

// A typed enumerator over an untyped one (MoveNext(), and Current() giving a std::any). Each
// item is converted when it is reached: an empty item (none) reads as T{} (none for pointers),
// an item of another type throws InvalidCastException. It cannot be reset.
template<class T, class Untyped> class CastEnumerator {
public:
    explicit CastEnumerator(Untyped source) : m_source(std::move(source)) {}

    bool MoveNext() {
        if (!m_source.MoveNext()) return false;
        const std::any& item = m_source.Current();
        if (!item.has_value()) m_current = T{};
        else if (const T* v = std::any_cast<T>(&item)) m_current = *v;
        else throw InvalidCastException(std::string("an item of another type: ") + item.type().name());
        return true;
    }
    const T& Current() const noexcept { return m_current; }
    [[noreturn]] void Reset() { throw NotSupportedException(); }

private:
    Untyped m_source;
    T m_current{};
};

// The untyped enumerator over a list of std::any (the list must outlive it).
template<class List> class AnyListEnumerator {
public:
    explicit AnyListEnumerator(const List* source) : m_source(source) {}
    bool MoveNext() {
        if (!m_source || m_next >= std::size(*m_source)) return false;
        m_current = &*(std::begin(*m_source) + static_cast<std::ptrdiff_t>(m_next++));
        return true;
    }
    const std::any& Current() const noexcept { return *m_current; }

private:
    const List* m_source;
    size_t m_next = 0;
    const std::any* m_current = nullptr;
};

class EnumerableExtensions {
public:
    // A typed view over untyped items, converted lazily as they are reached (see CastEnumerator).
    template<class T, class Untyped>
    requires requires(Untyped& u) {
        { u.MoveNext() } -> std::convertible_to<bool>;
        { u.Current() } -> std::convertible_to<const std::any&>;
    }
    static CastEnumerator<T, Untyped> Cast(Untyped source) { return CastEnumerator<T, Untyped>(std::move(source)); }
    // Over a list of std::any that outlives the enumerator.
    template<class T, std::ranges::random_access_range List>
    requires std::same_as<std::ranges::range_value_t<List>, std::any>
    static CastEnumerator<T, AnyListEnumerator<List>> Cast(const List& source) {
        return CastEnumerator<T, AnyListEnumerator<List>>(AnyListEnumerator<List>(&source));
    }

    template<std::ranges::input_range R> using ElementOf = std::remove_cvref_t<std::ranges::range_value_t<R>>;

    // A lazy random permutation with a generator seeded from engine::Random.
    template<std::ranges::input_range R> static ShuffleSequence<ElementOf<R>> Shuffle(const R& source) {
        return Shuffle(source, static_cast<int>(engine::Random::NextSeed()));
    }
    // The same order for the same seed and source.
    template<std::ranges::input_range R> static ShuffleSequence<ElementOf<R>> Shuffle(const R& source, int Seed) {
        auto state = NewShuffleState(source);
        state->rng = &state->own.emplace(static_cast<uint32_t>(Seed));
        return ShuffleSequence<ElementOf<R>>(std::move(state));
    }
    // With the caller's generator, which must outlive the enumerations; none throws "rng".
    template<std::ranges::input_range R>
    static ShuffleSequence<ElementOf<R>> Shuffle(const R& source, std::mt19937* rng) {
        if (!rng) throw ArgumentNullException("rng");
        return ShuffleIterator(source, rng);
    }
    // A none source throws "source" (at the call).
    template<std::ranges::input_range R, class... More>
    static ShuffleSequence<ElementOf<R>> Shuffle(const R* source, More&&... more) {
        if (!source) throw ArgumentNullException("source");
        return Shuffle(*source, std::forward<More>(more)...);
    }
    template<std::ranges::input_range R>
    static ShuffleSequence<ElementOf<R>> ShuffleIterator(const R& source, std::mt19937* rng) {
        auto state = NewShuffleState(source);
        state->rng = rng;
        return ShuffleSequence<ElementOf<R>>(std::move(state));
    }

    // False for a none source, else whether some element equals argValue.
    template<std::ranges::input_range R, class V> static bool SafeContains(const R& source, const V& argValue) {
        for (const auto& e : source)
            if (e == argValue) return true;
        return false;
    }
    template<std::ranges::input_range R, class V> static bool SafeContains(const R* source, const V& argValue) {
        return source && SafeContains(*source, argValue);
    }

    // Same number of elements and neither has an element the other lacks ({a, a, b} equals
    // {a, b, b}). None lists throw.
    template<std::ranges::forward_range R1, std::ranges::forward_range R2>
    static bool ContainsEquals(const R1& list1, const R2& list2) {
        if (std::ranges::distance(list1) != std::ranges::distance(list2)) return false;
        for (const auto& a : list1)
            if (!SafeContains(list2, a)) return false;
        for (const auto& b : list2)
            if (!SafeContains(list1, b)) return false;
        return true;
    }
    template<std::ranges::forward_range R1, std::ranges::forward_range R2>
    static bool ContainsEquals(const R1* list1, const R2* list2) {
        if (!list1) throw ArgumentNullException("list1");
        if (!list2) throw ArgumentNullException("list2");
        return ContainsEquals(*list1, *list2);
    }

    // Steps every routine of the list once (finished ones report no more work); true when at
    // least one has more. Elements: engine::Routine, std::unique_ptr<engine::IEnumerator> or
    // engine::IEnumerator*.
    template<std::ranges::range L> static bool MoveNext(L& enumerators) {
        bool more = false;
        for (auto& e : enumerators)
            if (StepOne(e)) more = true;
        return more;
    }
    template<std::ranges::range L> static bool MoveNext(L* enumerators) {
        if (!enumerators) throw ArgumentNullException("enumerators");
        return MoveNext(*enumerators);
    }

    // A routine that steps all the given routines together, one pass per step (the first at its
    // first step), until none has more work. What they yield is ignored.
    template<std::ranges::range L> static engine::Routine CoWaitEnumerators(L enumerators) {
        while (MoveNext(enumerators)) co_yield nullptr;
    }
    // Over a list the caller keeps alive; a none list throws "enumerators" at the first step.
    template<std::ranges::range L> static engine::Routine CoWaitEnumerators(L* enumerators) {
        if (!enumerators) throw ArgumentNullException("enumerators");
        while (MoveNext(*enumerators)) co_yield nullptr;
    }

private:
    template<std::ranges::input_range R>
    static std::shared_ptr<typename ShuffleSequence<ElementOf<R>>::State> NewShuffleState(const R& source) {
        auto state = std::make_shared<typename ShuffleSequence<ElementOf<R>>::State>();
        state->source.assign(std::ranges::begin(source), std::ranges::end(source));
        return state;
    }
    static bool StepOne(engine::IEnumerator& e) { return e.MoveNext(); }
    static bool StepOne(engine::IEnumerator* e) { return e && e->MoveNext(); }
    template<class P>
    requires requires(P& p) { p.get(); }
    static bool StepOne(P& p) { return p && p->MoveNext(); }
};

} // namespace Tamri
