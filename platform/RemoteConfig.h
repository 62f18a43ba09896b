#pragma once
// The remote-configuration client: built-in defaults, a fetch of the remote values and their
// activation, and reads of a key as text, 64-bit integer or double.
//
// A fetch is an HTTP GET of a JSON object from the address in the setting "REMOTE_CONFIG_URL"
// (empty: no service; every fetch fails at once and the defaults hold). Each member of the object
// is one key; a text member is the key's text, any other member its JSON text (so a record can be
// given either as an object or as the text of one). A fetched set becomes the active one only
// through Activate. The transfer runs on a worker thread; its completion is called on that thread
// (at once, on the calling thread, when there is no service). Reads are for the main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace platform {

class RemoteConfig {
public:
    enum class FetchStatus { Pending, Success, Failure };
    enum class FailureReason { None, Throttled, Unknown };

    struct FetchInfo {
        FetchStatus lastFetchStatus = FetchStatus::Pending;
        FailureReason lastFetchFailureReason = FailureReason::None;
        int64_t fetchTimeMs = 0; // wall-clock time of the last successful fetch
        int64_t throttledEndTimeMs = 0; // never throttled by this stand-in
        std::string error; // what went wrong, without the address
    };

    static void SetDefaults(const std::map<std::string, std::string>& defaults);
    // Starts a fetch; `done` gets true for a fetched set (not yet active).
    static void FetchAsync(std::function<void(bool)> done);
    static FetchInfo info();
    // Makes the last fetched set the active one; false when there was nothing new.
    static bool Activate();

    // The key's active value, else its default; none when it has neither.
    static std::optional<std::string> GetText(const std::string& key);
    // The value as text (empty without a value).
    static std::string GetString(const std::string& key);
    // The value as a whole number; throws std::invalid_argument when it is none or not one.
    static int64_t GetLong(const std::string& key);
    // As GetLong, with none instead of the throw; `why` (may be null) gets the throw's text.
    static std::optional<int64_t> TryGetLong(const std::string& key, const char** why = nullptr);
    // The value as a number; throws std::invalid_argument when it is none or not one.
    static double GetDouble(const std::string& key);

    // Ends a running fetch at once (its transfer is aborted and its completion never comes), then
    // forgets defaults, values and state. The end of the program ends a running fetch the same way.
    static void Reset();
};

} // namespace platform
