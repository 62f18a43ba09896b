#pragma once
// A weighted random choice over the entries of a proportional value group:
//
//     class BaseMoneyTable : public Tamri::RandomPick<int> {
//     public:
//         const List* listValues() const override { return &m_list; }
//         void listValues(List v) override { m_list = std::move(v); Initialize(); }
//     private:
//         List m_list;
//     };
//     int multiplier = table.PickValue();
//
// The draw is a uniform number r in [0, total weight] from engine::Random (the game's one
// seedable source); each entry's weight is subtracted in order and the first that brings r to 0
// or below wins. A remainder left past the last entry by float rounding picks the last entry.
#include "engine/Random.h"
#include "framework/ProportionalValue.h"

namespace Tamri {

template<class T, class TRandom = ProportionalValue<T>> class RandomPick : public PropotionalValueGroup<T, TRandom> {
public:
    using Group = PropotionalValueGroup<T, TRandom>;
    using typename Group::Entry;
    using typename Group::List;

    RandomPick() = default;

    // The chosen entry; none when the group has no present entry.
    Entry Pick() {
        const int i = PickIndex();
        return i < 0 ? nullptr : this->GetValueInfo(i);
    }
    // The chosen entry's value; T's zero when nothing could be chosen.
    T PickValue() {
        Entry e = Pick();
        return e ? e->value() : ProportionalValueDefault<T>::Get();
    }
    // The chosen index; -1 for no list or an empty one (0 when every entry is none).
    int PickIndex() {
        const List* list = this->listValues();
        if (!list || list->empty()) return -1;
        const float total = this->totalProportion();
        const float r = engine::Random::Range(0.f, total);
        return Group::WalkIndex(*list, r);
    }
};

} // namespace Tamri
