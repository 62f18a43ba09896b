#pragma once
// Opens a web address in the desktop's browser: `xdg-open` started directly (never through a
// shell) with the address as its one argument. Only http and https addresses with a host and
// without control characters or blanks are opened; anything else is refused.
#include <functional>
#include <string>

namespace platform {

class UrlOpener {
public:
    // True when the address was handed to the opener (nothing reports whether a browser showed it).
    static bool Open(const std::string& url);
    // Whether Open would hand the address on.
    static bool IsOpenable(const std::string& url);

    // Tests: every accepted address goes to the handler instead of a program (none restores it).
    static void SetHandlerForTests(std::function<void(const std::string&)> handler);
};

} // namespace platform
