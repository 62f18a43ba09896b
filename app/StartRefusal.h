#pragma once
// Why the game will not start, in words a player reads, for a start from a desktop where nobody
// sees stderr: shown in a message box before the game exits.
#include <string>

namespace app {

// The game's name as a player reads it: the window's title, and the title of every box the game
// shows before its window.
inline constexpr const char* kGameName = "펠모라 맞고";

struct StartRefusal {
    std::string title = kGameName;
    std::string text;
    std::string button = "확인"; // the one button, which closes the box (Enter and Escape too)
};

// For a data folder `dataDir` that could not be locked; `error` is the lock's own line (which
// stderr gets as it is).
StartRefusal DataDirLockRefusal(const std::string& dataDir, const std::string& error);
// For a store in the data folder that does not open under the settings' key and the cipher vector.
StartRefusal StoreKeyRefusal(const std::string& dataDir, const std::string& error);
// For any other start-up error: the settings, the data folder or the game's own files.
StartRefusal StartUpRefusal(const std::string& error);

// Shows the refusal in a message box when there is a display to show it on; false when none
// could be shown (no display, or the box failed).
bool ShowStartRefusal(const StartRefusal& refusal);

} // namespace app
