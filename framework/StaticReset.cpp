#include "framework/StaticReset.h"

#include <algorithm>
#include <vector>

#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "engine/audio/Audio.h"
#include "engine/res/Resources.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Screen.h"
#include "platform/Analytics.h"
#include "platform/GamesService.h"

namespace Tamri {

namespace {

struct Entry {
    const char* owner;
    void (*reset)();
    StaticReset::Stage stage;
};

std::vector<Entry>& Entries() {
    static std::vector<Entry> s_entries;
    return s_entries;
}

void RunStage(bool beforeEngine) {
    // A reset may register another owner (a template's first use): run over a copy.
    std::vector<Entry> entries = Entries();
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return static_cast<int>(a.stage) < static_cast<int>(b.stage);
    });
    for (const Entry& e : entries)
        if ((e.stage == StaticReset::Stage::BeforeEngine) == beforeEngine) e.reset();
}

} // namespace

StaticReset::StaticReset(const char* owner, void (*reset)(), Stage stage) { Register(owner, reset, stage); }

void StaticReset::Register(const char* owner, void (*reset)(), Stage stage) {
    Entries().push_back({owner, reset, stage});
}

int StaticReset::Count() { return static_cast<int>(Entries().size()); }

void ResetAll() {
    RunStage(true);
    // The engine and the platform stand below the framework and know nothing of this registry.
    engine::Engine::Reset();
    engine::ui::Screen::Reset();
    engine::ui::Gui::Reset();
    engine::Resources::Reset();
    engine::Audio::Reset();
    engine::PlayerPrefs::Reset();
    platform::GamesService::Reset();
    platform::Analytics::Reset();
    RunStage(false);
}

} // namespace Tamri
