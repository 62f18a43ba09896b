#pragma once
// Null-tolerant helpers over lists, arrays, dictionaries, queues and stacks. Most return a
// default instead of failing on a missing collection (the pointer overloads take none) or an
// index out of range; the few argument errors are named in each comment. Random choices use
// engine::Random, the game's one seedable source. Main thread only.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <queue>
#include <ranges>
#include <stack>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Random.h"
#include "framework/Exceptions.h"

namespace Tamri {

// A container with size() and operator[] (std::vector, std::array, std::deque, ...).
template<class C>
concept IndexedCollection = requires(const C& c, size_t i) {
    { c.size() } -> std::convertible_to<size_t>;
    c[i];
};

template<class C> using CollectionValue = std::remove_cvref_t<decltype(std::declval<const C&>()[size_t{}])>;

namespace detail {
template<class C> bool InRange(const C& c, int i) { return i >= 0 && static_cast<size_t>(i) < c.size(); }
} // namespace detail

// A lazy walk of a list from its last element to its first, read from the list at each step
// (the list must outlive it).
template<class List> class ReverseSequence {
public:
    using value_type = CollectionValue<List>;

    explicit ReverseSequence(const List* source) : m_source(source) {}

    class Enumerator {
    public:
        explicit Enumerator(const List* source) : m_source(source) {}
        bool MoveNext() {
            if (!m_source) return false;
            if (!m_started) {
                m_started = true;
                m_index = static_cast<int64_t>(m_source->size()) - 1;
            } else if (m_index >= 0) {
                --m_index;
            }
            if (m_index < 0) return false;
            if (static_cast<size_t>(m_index) >= m_source->size()) throw ArgumentOutOfRangeException("index");
            return true;
        }
        decltype(auto) Current() const { return (*m_source)[static_cast<size_t>(m_index)]; }
        [[noreturn]] void Reset() { throw NotSupportedException(); }

    private:
        const List* m_source;
        int64_t m_index = -1;
        bool m_started = false;
    };

    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = CollectionValue<List>;
        using difference_type = std::ptrdiff_t;

        iterator() = default;
        explicit iterator(const List* source) : m_e(source), m_live(true) { Advance(); }
        decltype(auto) operator*() const { return m_e.Current(); }
        iterator& operator++() {
            Advance();
            return *this;
        }
        void operator++(int) { Advance(); }
        bool operator==(const iterator& o) const noexcept { return !m_live && !o.m_live; }

    private:
        void Advance() {
            if (m_live && !m_e.MoveNext()) m_live = false;
        }
        Enumerator m_e{nullptr};
        bool m_live = false;
    };

    Enumerator GetEnumerator() const { return Enumerator(m_source); }
    iterator begin() const { return iterator(m_source); }
    iterator end() const { return iterator(); }

private:
    const List* m_source;
};

class ListExtensions {
public:
    // The element at iIndex, or defaultValue for a none list or an index outside [0, count).
    template<IndexedCollection L>
    static CollectionValue<L> SafeGetAt(const L& source, int iIndex, CollectionValue<L> defaultValue = {}) {
        return detail::InRange(source, iIndex) ? CollectionValue<L>(source[static_cast<size_t>(iIndex)]) : defaultValue;
    }
    template<IndexedCollection L>
    static CollectionValue<L> SafeGetAt(const L* source, int iIndex, CollectionValue<L> defaultValue = {}) {
        return source ? SafeGetAt(*source, iIndex, std::move(defaultValue)) : defaultValue;
    }

    // Last to first; a none list gives an empty sequence.
    template<IndexedCollection L> static ReverseSequence<L> ReverseIterator(const L& source) {
        return ReverseSequence<L>(&source);
    }
    template<IndexedCollection L> static ReverseSequence<L> ReverseIterator(const L* source) {
        return ReverseSequence<L>(source);
    }
    template<IndexedCollection L>
    static ReverseSequence<L> ReverseIterator(const L&& source) = delete; // would outlive the list

    template<IndexedCollection L> static typename ReverseSequence<L>::Enumerator GetReverseEnumerator(const L& source) {
        return ReverseSequence<L>(&source).GetEnumerator();
    }
    template<IndexedCollection L> static typename ReverseSequence<L>::Enumerator GetReverseEnumerator(const L* source) {
        return ReverseSequence<L>(source).GetEnumerator();
    }
    template<IndexedCollection L>
    static typename ReverseSequence<L>::Enumerator GetReverseEnumerator(const L&& source) = delete;

    // -1 for a none or empty list, else a random index in [0, count).
    template<IndexedCollection L> static int PickRandomIndex(const L& source) {
        if (source.size() == 0) return -1;
        return engine::Random::Range(0, static_cast<int>(source.size()));
    }
    template<IndexedCollection L> static int PickRandomIndex(const L* source) {
        return source ? PickRandomIndex(*source) : -1;
    }

    // Default for a none or empty list, else the element at a random index.
    template<IndexedCollection L> static CollectionValue<L> PickRandomElement(const L& source) {
        const int i = PickRandomIndex(source);
        return i < 0 ? CollectionValue<L>{} : CollectionValue<L>(source[static_cast<size_t>(i)]);
    }
    template<IndexedCollection L> static CollectionValue<L> PickRandomElement(const L* source) {
        return source ? PickRandomElement(*source) : CollectionValue<L>{};
    }

    // Removes and returns the element at iIndex; a negative index takes a random element.
    // Default for a none or empty list; an index at or past the end throws ArgumentOutOfRange.
    template<class T, class A> static T PopAt(std::vector<T, A>& source, int iIndex = -1) {
        if (source.empty()) return T{};
        if (iIndex < 0) iIndex = engine::Random::Range(0, static_cast<int>(source.size()));
        if (static_cast<size_t>(iIndex) >= source.size()) throw ArgumentOutOfRangeException("index");
        T value = std::move(source[static_cast<size_t>(iIndex)]);
        source.erase(source.begin() + iIndex);
        return value;
    }
    template<class T, class A> static T PopAt(std::vector<T, A>* source, int iIndex = -1) {
        return source ? PopAt(*source, iIndex) : T{};
    }

    // Exchanges two elements; equal indexes do nothing, a none list does nothing. An index
    // outside throws IndexOutOfRange with "indexA" or "indexB" (indexA checked first).
    template<class L>
    requires IndexedCollection<L>
    static void Swap(L& source, int indexA, int indexB) {
        if (!detail::InRange(source, indexA)) throw IndexOutOfRangeException("indexA");
        if (!detail::InRange(source, indexB)) throw IndexOutOfRangeException("indexB");
        if (indexA == indexB) return;
        using std::swap;
        swap(source[static_cast<size_t>(indexA)], source[static_cast<size_t>(indexB)]);
    }
    template<class L>
    requires IndexedCollection<L>
    static void Swap(L* source, int indexA, int indexB) {
        if (source) Swap(*source, indexA, indexB);
    }
};

class ArrayExtensions {
public:
    // -1 for a none or empty array, else iIndex clamped into [0, length - 1].
    template<IndexedCollection C> static int ClampIndex(const C& array, int iIndex) {
        if (array.size() == 0) return -1;
        return std::clamp(iIndex, 0, static_cast<int>(array.size()) - 1);
    }
    template<IndexedCollection C> static int ClampIndex(const C* array, int iIndex) {
        return array ? ClampIndex(*array, iIndex) : -1;
    }

    // The element at the clamped index: the first or last one for an index outside; default for a
    // none or empty array.
    template<IndexedCollection C> static CollectionValue<C> ClampGetAt(const C& array, int iIndex) {
        return SafeGetAt(array, ClampIndex(array, iIndex));
    }
    template<IndexedCollection C> static CollectionValue<C> ClampGetAt(const C* array, int iIndex) {
        return array ? ClampGetAt(*array, iIndex) : CollectionValue<C>{};
    }

    // The element, or defaultValue for a none array or an index outside [0, length).
    template<IndexedCollection C>
    static CollectionValue<C> SafeGetAt(const C& array, int iIndex, CollectionValue<C> defaultValue = {}) {
        return ListExtensions::SafeGetAt(array, iIndex, std::move(defaultValue));
    }
    template<IndexedCollection C>
    static CollectionValue<C> SafeGetAt(const C* array, int iIndex, CollectionValue<C> defaultValue = {}) {
        return ListExtensions::SafeGetAt(array, iIndex, std::move(defaultValue));
    }
    // With an enumeration value (over a 32-bit int) as the index.
    template<IndexedCollection C, class E>
    requires std::is_enum_v<E>
    static CollectionValue<C> SafeGetAt(const C& array, E eIndex, CollectionValue<C> defaultValue = {}) {
        static_assert(sizeof(std::underlying_type_t<E>) == sizeof(int32_t), "the index is a 32-bit int enumeration");
        return SafeGetAt(array, static_cast<int>(eIndex), std::move(defaultValue));
    }
    template<IndexedCollection C, class E>
    requires std::is_enum_v<E>
    static CollectionValue<C> SafeGetAt(const C* array, E eIndex, CollectionValue<C> defaultValue = {}) {
        return array ? SafeGetAt(*array, eIndex, std::move(defaultValue)) : defaultValue;
    }

    // Stores and answers true when the index is inside; else false and nothing is stored.
    template<class C, class V>
    requires IndexedCollection<C>
    static bool SafeSetAt(C& array, int iIndex, V&& argValue) {
        if (!detail::InRange(array, iIndex)) return false;
        array[static_cast<size_t>(iIndex)] = std::forward<V>(argValue);
        return true;
    }
    template<class C, class V>
    requires IndexedCollection<C>
    static bool SafeSetAt(C* array, int iIndex, V&& argValue) {
        return array && SafeSetAt(*array, iIndex, std::forward<V>(argValue));
    }

    // True for a none array or when iIndex >= length - 1.
    template<IndexedCollection C> static bool IsLastIndex(const C& array, int iIndex) {
        return static_cast<int64_t>(iIndex) >= static_cast<int64_t>(array.size()) - 1;
    }
    template<IndexedCollection C> static bool IsLastIndex(const C* array, int iIndex) {
        return !array || IsLastIndex(*array, iIndex);
    }
};

class DictionaryExtensions {
public:
    // defaultValue for a none dictionary or a missing key, else the value.
    template<class M, class K = typename M::key_type>
    static typename M::mapped_type SafeGetAt(const M& source, const K& argKey,
                                             typename M::mapped_type defaultValue = {}) {
        auto it = source.find(argKey);
        return it == source.end() ? defaultValue : it->second;
    }
    template<class M, class K = typename M::key_type>
    static typename M::mapped_type SafeGetAt(const M* source, const K& argKey,
                                             typename M::mapped_type defaultValue = {}) {
        return source ? SafeGetAt(*source, argKey, std::move(defaultValue)) : defaultValue;
    }

    // A random key (value) of the dictionary, in its own enumeration order; false with a default
    // out for a none or empty dictionary.
    template<class M> static bool TryPickRandomKey(const M& source, typename M::key_type& argKey) {
        if (source.empty()) {
            argKey = typename M::key_type{};
            return false;
        }
        argKey = RandomEntry(source)->first;
        return true;
    }
    template<class M> static bool TryPickRandomKey(const M* source, typename M::key_type& argKey) {
        if (source) return TryPickRandomKey(*source, argKey);
        argKey = typename M::key_type{};
        return false;
    }
    template<class M> static bool TryPickRandomValue(const M& source, typename M::mapped_type& argValue) {
        if (source.empty()) {
            argValue = typename M::mapped_type{};
            return false;
        }
        argValue = RandomEntry(source)->second;
        return true;
    }
    template<class M> static bool TryPickRandomValue(const M* source, typename M::mapped_type& argValue) {
        if (source) return TryPickRandomValue(*source, argValue);
        argValue = typename M::mapped_type{};
        return false;
    }

private:
    template<class M> static auto RandomEntry(const M& source) {
        const int k = engine::Random::Range(0, static_cast<int>(source.size()));
        return std::next(source.begin(), k);
    }
};

class QueueExtensions {
public:
    // Takes the head and puts it at the tail; an empty queue throws InvalidOperation.
    template<class T, class C> static void MoveHeadToTail(std::queue<T, C>& source) {
        if (source.empty()) throw InvalidOperationException("Queue empty.");
        T head = std::move(source.front());
        source.pop();
        source.push(std::move(head));
    }

    // Removes the element at that position from the head, the rest in order; an index outside
    // [0, count) does nothing.
    template<class T, class C> static void RemoveAt(std::queue<T, C>& queue, int index) {
        const int count = static_cast<int>(queue.size());
        if (index < 0 || index >= count) return;
        for (int i = 0; i < index; ++i) MoveHeadToTail(queue);
        queue.pop();
        for (int i = 0; i < count - 1 - index; ++i) MoveHeadToTail(queue);
    }

    // Removes the first element equal to remValue, the rest in order; true when one was removed.
    template<class T, class C, class V> static bool Remove(std::queue<T, C>& source, const V& remValue) {
        if (source.empty()) return false;
        bool removed = false;
        const size_t count = source.size();
        for (size_t i = 0; i < count; ++i) {
            T item = std::move(source.front());
            source.pop();
            if (!removed && item == remValue) {
                removed = true;
                continue;
            }
            source.push(std::move(item));
        }
        return removed;
    }

    // Removes every element that remValues contains, the rest in order. A none remValues throws.
    template<class T, class C, std::ranges::input_range R>
    static void RemoveRange(std::queue<T, C>& source, const R& remValues) {
        if (source.empty()) return;
        const size_t count = source.size();
        for (size_t i = 0; i < count; ++i) {
            T item = std::move(source.front());
            source.pop();
            const bool drop = std::ranges::find(remValues, item) != std::ranges::end(remValues);
            if (!drop) source.push(std::move(item));
        }
    }
    template<class T, class C, std::ranges::input_range R>
    static void RemoveRange(std::queue<T, C>& source, const R* remValues) {
        if (source.empty()) return;
        if (!remValues) throw ArgumentNullException("collection");
        RemoveRange(source, *remValues);
    }
};

class StackExtensions {
public:
    // Removes the topmost element equal to remValue, the others keep their order; true when one
    // was removed.
    template<class T, class C, class V> static bool Remove(std::stack<T, C>& source, const V& remValue) {
        if (source.empty()) return false;
        std::vector<T> held;
        bool removed = false;
        while (!source.empty()) {
            T top = std::move(source.top());
            source.pop();
            if (top == remValue) {
                removed = true;
                break;
            }
            held.push_back(std::move(top));
        }
        for (auto it = held.rbegin(); it != held.rend(); ++it) source.push(std::move(*it));
        return removed;
    }
};

} // namespace Tamri
