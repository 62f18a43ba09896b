/*
 * Keeps key texts in three maps behind one process-wide state: defaults, the active set, and a
 * fetched set waiting for activation. A fetch starts its transfer on the caller's thread; a worker
 * then waits for it, parses the reply and records the outcome before calling the completion.
 * Activate moves the waiting set over the active one, and reads look there first, then in the
 * defaults. One mutex guards the values and the fetch info, a second one the stop flag.
 */
#include "platform/RemoteConfig.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Json.h"
#include "platform/Settings.h"
#include "platform/WebRequest.h"

namespace platform {

namespace {

// The list of workers is changed by FetchAsync and StopAll without a lock, so those calls must not
// overlap.
struct State {
    std::mutex mutex;
    std::map<std::string, std::string> defaults;
    std::map<std::string, std::string> active;
    std::optional<std::map<std::string, std::string>> fetched;
    RemoteConfig::FetchInfo info;
    std::vector<std::thread> workers;
    // Set to end the running fetches: their transfers are aborted and their workers return at
    // once, so that neither a reset nor the end of the program waits on a server that hangs.
    std::mutex stopMutex;
    std::condition_variable stopWake;
    bool stopping = false;
    ~State() { StopAll(); }
    // The joins run with stopMutex released, since Await must take it again to see the flag. A
    // completion must not lead here, because its worker would then join itself.
    void StopAll() {
        {
            std::lock_guard lock(stopMutex);
            stopping = true;
        }
        stopWake.notify_all();
        for (auto& w : workers)
            if (w.joinable()) w.join();
        workers.clear();
        // The flag is lowered only after the joins, so no worker can miss it and later fetches can
        // run.
        std::lock_guard lock(stopMutex);
        stopping = false;
    }
    // Waits for the transfer; false when the fetch was told to stop (the transfer is aborted).
    bool Await(WebRequest& request) {
        std::unique_lock lock(stopMutex);
        while (!request.isDone()) {
            if (stopping) {
                request.Abort();
                return false;
            }
            // Waiting gives up stopMutex, which lets StopAll raise the flag. The end of a transfer
            // does not signal stopWake, hence the look every 10 ms.
            stopWake.wait_for(lock, std::chrono::milliseconds(10));
        }
        // A transfer that ended just as the stop came still counts as stopped.
        return !stopping;
    }
};

State& S() {
    static State s;
    return s;
}

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The members of a JSON object as key texts; none when the body is not a JSON object.
std::optional<std::map<std::string, std::string>> ParseBody(const std::string& body) {
    nlohmann::json j = engine::json::Parse(body);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    std::map<std::string, std::string> out;
    // For example, {"a":"x","b":5,"c":{"d":1}} gives the texts x, 5 and {"d":1}.
    for (auto it = j.begin(); it != j.end(); ++it)
        out[it.key()] = it->is_string() ? it->get<std::string>() : it->dump();
    return out;
}

// A failure changes only the status, reason and error: a set fetched earlier can still be
// activated, and its fetch time stays.
void Finish(bool ok, std::optional<std::map<std::string, std::string>> values, std::string error,
            const std::function<void(bool)>& done) {
    {
        std::lock_guard lock(S().mutex);
        auto& info = S().info;
        if (ok) {
            S().fetched = std::move(values);
            info.lastFetchStatus = RemoteConfig::FetchStatus::Success;
            info.lastFetchFailureReason = RemoteConfig::FailureReason::None;
            info.fetchTimeMs = NowMs();
            info.error.clear();
        } else {
            info.lastFetchStatus = RemoteConfig::FetchStatus::Failure;
            info.lastFetchFailureReason = RemoteConfig::FailureReason::Unknown;
            info.error = std::move(error);
        }
    }
    // Called with the mutex released, because a completion may call Activate or a read, which lock
    // the same non-recursive mutex.
    if (done) done(ok);
}

} // namespace

void RemoteConfig::SetDefaults(const std::map<std::string, std::string>& defaults) {
    std::lock_guard lock(S().mutex);
    S().defaults = defaults;
}

void RemoteConfig::FetchAsync(std::function<void(bool)> done) {
    const std::string url = Settings::GetString("REMOTE_CONFIG_URL", "");
    {
        std::lock_guard lock(S().mutex);
        S().info.lastFetchStatus = FetchStatus::Pending;
    }
    if (url.empty()) {
        Finish(false, std::nullopt, "no remote-configuration service", done);
        return;
    }
    WebOptions options;
    options.timeoutMs = static_cast<long>(Settings::GetInt("REMOTE_CONFIG_TIMEOUT_MS", 10000));
    options.maxBytes = 1024 * 1024;
    // The transfer is started here, on the calling thread (the web client is set up there); the
    // worker only waits for it.
    std::shared_ptr<WebRequest> request = WebRequest::SendGet(url, options);
    // The thread stays in the list after its work is done, until StopAll joins it; destroying a
    // joinable std::thread would end the program.
    S().workers.emplace_back([request = std::move(request), done = std::move(done)] {
        if (!S().Await(*request)) return; // stopped: nobody waits for the completion any more
        const WebResult& r = request->result();
        if (!r.succeeded()) {
            Finish(false, std::nullopt, r.isNetworkError() ? r.error : "HTTP status " + std::to_string(r.status), done);
            return;
        }
        auto values = ParseBody(r.text);
        if (!values) {
            Finish(false, std::nullopt, "the reply is not a JSON object", done);
            return;
        }
        Finish(true, std::move(values), {}, done);
    });
}

RemoteConfig::FetchInfo RemoteConfig::info() {
    std::lock_guard lock(S().mutex);
    return S().info;
}

bool RemoteConfig::Activate() {
    std::lock_guard lock(S().mutex);
    if (!S().fetched) return false;
    // The map is replaced, not merged: a key absent from the new set falls back to its default.
    S().active = std::move(*S().fetched);
    // A moved-from optional still holds a value, so without this the next call would report a new
    // set again.
    S().fetched.reset();
    return true;
}

std::optional<std::string> RemoteConfig::GetText(const std::string& key) {
    std::lock_guard lock(S().mutex);
    // An active value hides the default even when its text is empty.
    if (auto it = S().active.find(key); it != S().active.end()) return it->second;
    if (auto it = S().defaults.find(key); it != S().defaults.end()) return it->second;
    return std::nullopt;
}

std::string RemoteConfig::GetString(const std::string& key) { return GetText(key).value_or(std::string()); }

std::optional<int64_t> RemoteConfig::TryGetLong(const std::string& key, const char** why) {
    auto fail = [why](const char* what) -> std::optional<int64_t> {
        if (why) *why = what;
        return std::nullopt;
    };
    auto text = GetText(key);
    if (!text) return fail("no value");
    const std::string& t = *text;
    size_t b = t.find_first_not_of(" \t\r\n"), e = t.find_last_not_of(" \t\r\n");
    if (b == std::string::npos) return fail("empty value");
    const char* first = t.data() + b;
    const char* last = t.data() + e + 1;
    // from_chars takes a minus sign but no plus, and it must reach the end: " +42\n" is cut to 42
    // and read, while "12.5" stops at the point and is refused, as is a number beyond 64 bits.
    if (*first == '+') ++first;
    int64_t v = 0;
    auto [p, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || p != last) return fail("not a whole number");
    return v;
}

int64_t RemoteConfig::GetLong(const std::string& key) {
    const char* why = "";
    if (auto v = TryGetLong(key, &why)) return *v;
    throw std::invalid_argument(why);
}

double RemoteConfig::GetDouble(const std::string& key) {
    auto text = GetText(key);
    if (!text) throw std::invalid_argument("no value");
    size_t used = 0;
    const double v = std::stod(*text, &used);
    // stod skips leading blanks itself, and only blanks may follow the number: "1.5 " passes with
    // 3 characters used, "1.5x" throws.
    if (text->find_first_not_of(" \t\r\n", used) != std::string::npos) throw std::invalid_argument("not a number");
    return v;
}

void RemoteConfig::Reset() {
    // Must come before the lock: a worker inside Finish needs the mutex to end, and joining it
    // while holding that mutex would deadlock.
    S().StopAll();
    std::lock_guard lock(S().mutex);
    S().defaults.clear();
    S().active.clear();
    S().fetched.reset();
    S().info = {};
}

} // namespace platform
