/*
 * Hands a web address to `xdg-open` as a separate process, or to the test handler when one is set.
 * Open asks IsOpenable first, then fetches the handler under the mutex, and starts the program
 * only when there is none.
 */
#include "platform/UrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <mutex>
#include <thread>
#include <vector>

#include "platform/WebRequest.h"

extern char** environ;

namespace platform {

namespace {
std::mutex g_mutex;
std::function<void(const std::string&)> g_handler;
} // namespace

bool UrlOpener::IsOpenable(const std::string& url) {
    if (url.empty() || url.size() > 8192) return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    const bool http = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    return http && WebRequest::IsAllowedAddress(url);
}

bool UrlOpener::Open(const std::string& url) {
    if (!IsOpenable(url)) return false;
    std::function<void(const std::string&)> handler;
    {
        // Copied under the lock and called after it is released, so a handler may itself call
        // SetHandlerForTests without a deadlock.
        std::lock_guard<std::mutex> lock(g_mutex);
        handler = g_handler;
    }
    if (handler) {
        handler(url);
        return true;
    }
    std::vector<char> program{'x', 'd', 'g', '-', 'o', 'p', 'e', 'n', '\0'};
    std::vector<char> argument(url.begin(), url.end());
    argument.push_back('\0');
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns an error number, not -1, so every non-zero value means failure.
    if (posix_spawnp(&pid, program.data(), nullptr, nullptr, argv, environ) != 0) return false;
    // Reap the opener when it ends, without holding up the caller.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

void UrlOpener::SetHandlerForTests(std::function<void(const std::string&)> handler) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_handler = std::move(handler);
}

} // namespace platform
