#pragma once
// Joining texts and taking a file name from a web address.
#include <string>
#include <string_view>

namespace Tamri {

class StringExtensions {
public:
    // add when source is empty; source when add is empty; else source + delimeter + add.
    static std::string Attach(const std::string& source, const std::string& add, const std::string& delimeter);

    // The last segment of the decoded path of an absolute address
    // ("https://host/a/My%20Card.png?v=2" gives "My Card.png"). An empty text for anything that is
    // not an absolute address, and for a name that could leave its folder once used as a file name:
    // "." or "..", or one holding a path separator ('/' or '\') or NUL after decoding.
    static std::string GetFileNameFromUrl(std::string_view url);
};

} // namespace Tamri
