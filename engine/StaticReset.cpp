#include "engine/StaticReset.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {

struct Entry {
    const char* owner;
    void (*reset)();
    StaticReset::Stage stage;
    int place;
};

std::vector<Entry>& Entries() {
    static std::vector<Entry> s_entries;
    return s_entries;
}

} // namespace

StaticReset::StaticReset(const char* owner, void (*reset)(), Stage stage, int place) {
    Register(owner, reset, stage, place);
}

void StaticReset::Register(const char* owner, void (*reset)(), Stage stage, int place) {
    Entries().push_back({owner, reset, stage, place});
}

int StaticReset::Count() { return static_cast<int>(Entries().size()); }

void StaticReset::RunAll() {
    for (int stage = 0; stage <= static_cast<int>(Stage::Above); ++stage) {
        // A reset may register another owner (a template's first use), which runs from its own stage
        // on: each stage runs over a copy taken when it begins.
        std::vector<Entry> entries;
        for (const Entry& e : Entries())
            if (static_cast<int>(e.stage) == stage) entries.push_back(e);
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.place < b.place; });
        for (const Entry& e : entries) e.reset();
    }
}

} // namespace engine
