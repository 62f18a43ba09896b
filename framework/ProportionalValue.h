#pragma once
// Weighted entries and ordered groups of them. Laid end to end, the weights of a group divide a
// line into segments; the group finds the entry whose segment holds a point given as a fraction
// of the whole line. The base of the weighted random choice (RandomPick) and of colour gradients.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Tamri {

template<class T> class ProportionalValue {
public:
    ProportionalValue(float newProp, T newValue, std::string newName = {})
        : m_szName(std::move(newName)), m_fProportion(newProp), m_value(std::move(newValue)) {}

    const std::string& name() const noexcept { return m_szName; }
    float proportion() const noexcept { return m_fProportion; }
    const T& value() const noexcept { return m_value; }
    // The running sum of the group's weights up to and including this entry (set by the group).
    float accumProportion() const noexcept { return m_fAccumProportion; }
    void SetAccumProportion(float fAccumProportion) noexcept { m_fAccumProportion = fAccumProportion; }

protected:
    std::string m_szName;
    float m_fProportion = 0.f;
    T m_value;
    float m_fAccumProportion = 0.f;
};

// What a group gives for an index without an entry: T's zero (0, none). A value type whose zero
// is not its default constructed value (a colour) specialises this.
template<class T> struct ProportionalValueDefault {
    static T Get() { return T{}; }
};

// An ordered list of weighted entries (shared, possibly none), supplied by the subclass.
template<class T, class TRandom = ProportionalValue<T>> class PropotionalValueGroup {
public:
    using Entry = std::shared_ptr<TRandom>;
    using List = std::vector<Entry>;

    PropotionalValueGroup() = default;
    virtual ~PropotionalValueGroup() = default;

    // The entries in order; none when the group has no list.
    virtual const List* listValues() const = 0;
    virtual void listValues(List values) = 0;

    // Recomputes the total and every entry's running sum. The total is kept: entries changed
    // later count only after the next Initialize.
    void Initialize() {
        float total = 0.f;
        if (const List* list = listValues()) {
            for (const Entry& e : *list) {
                if (!e) continue;
                total += e->proportion();
                e->SetAccumProportion(total);
            }
        }
        m_fTotalProportion = total;
    }

    float totalProportion() {
        if (m_fTotalProportion < 0.f) Initialize();
        return m_fTotalProportion;
    }

    // The index of the entry whose segment holds fProgress x total (clamped to the line); a point
    // on a border belongs to the earlier entry. -1 for no list or an empty one. A remainder left
    // by float rounding belongs to the last entry.
    int GetIndex01(float fProgress) {
        const List* list = listValues();
        if (!list || list->empty()) return -1;
        const float total = totalProportion();
        float x = std::clamp(fProgress * total, 0.f, total);
        return WalkIndex(*list, x);
    }

    // The entry at iIndex (it may be none); none outside the list.
    Entry GetValueInfo(int iIndex) const {
        const List* list = listValues();
        if (!list || iIndex < 0 || iIndex >= static_cast<int>(list->size())) return nullptr;
        return (*list)[static_cast<size_t>(iIndex)];
    }
    T GetValue(int iIndex) const {
        Entry e = GetValueInfo(iIndex);
        return e ? e->value() : ProportionalValueDefault<T>::Get();
    }

protected:
    // Subtracts the weights in order (skipping none entries) until x reaches 0 or below. Past the
    // end (only through rounding or an out-of-date total) the last present entry is taken; 0 when
    // there is none at all.
    static int WalkIndex(const List& list, float x) {
        int last = -1;
        for (size_t i = 0; i < list.size(); ++i) {
            if (!list[i]) continue;
            last = static_cast<int>(i);
            x -= list[i]->proportion();
            if (x <= 0.f) return last;
        }
        return last < 0 ? 0 : last;
    }

    float m_fTotalProportion = -1.f;
};

} // namespace Tamri
