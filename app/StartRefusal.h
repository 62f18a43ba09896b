#pragma once
// Why the game will not start, in words a player reads, for a start from a desktop where nobody
// sees stderr: shown in a message box before the game exits.
#include <string>

namespace app {

struct StartRefusal {
    std::string title;
    std::string text;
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
