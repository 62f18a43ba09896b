/*
 * Joins texts and extracts a file name from an address. GetFileNameFromUrl strips the address from
 * the outside in (scheme, fragment, query, authority) and takes the text after the last slash.
 * Decoding comes after that, so the final check sees the name in the form the caller receives.
 */
#include "framework/StringExtensions.h"

#include <cctype>

#include "framework/Debug.h"

namespace Tamri {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%41" becomes 4 * 16 + 1 = 65, 'A'. An incomplete or non-hexadecimal escape is copied as it
// stands. Decoding is done once: "%2541" gives "%41".
std::string PercentDecode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

// "scheme:" with a scheme of a letter followed by letters, digits, '+', '-' or '.'.
bool SplitScheme(std::string_view url, std::string_view& rest) {
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    for (size_t i = 1; i < url.size(); ++i) {
        const char c = url[i];
        if (c == ':') {
            rest = url.substr(i + 1);
            return i >= 2; // a single letter would be a drive name, not a scheme
        }
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

std::string Fail(std::string_view url) {
    Debug::LogErrorFormat("StringExtensions.GetFileNameFromUrl({0}) is failed!", std::string(url));
    return {};
}

} // namespace

std::string StringExtensions::Attach(const std::string& source, const std::string& add, const std::string& delimeter) {
    if (source.empty()) return add;
    if (add.empty()) return source;
    return source + delimeter + add;
}

std::string StringExtensions::GetFileNameFromUrl(std::string_view url) {
    std::string_view rest;
    if (!SplitScheme(url, rest)) return Fail(url);
    for (char c : rest)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return Fail(url);
    // Drop the fragment and the query, then the authority.
    if (auto p = rest.find('#'); p != std::string_view::npos) rest = rest.substr(0, p);
    // Both are cut before the search for the last slash, since a query such as "?next=/a/b" may
    // hold slashes.
    if (auto p = rest.find('?'); p != std::string_view::npos) rest = rest.substr(0, p);
    if (rest.substr(0, 2) == "//") {
        rest = rest.substr(2);
        const auto slash = rest.find('/');
        if (slash == std::string_view::npos) {
            if (rest.empty()) return Fail(url);
            return {}; // an address without a path names no file
        }
        // The leading slash is kept, so "//host/" leaves "/" and the name comes out empty.
        rest = rest.substr(slash);
    }
    const auto last = rest.rfind('/');
    // The split comes before decoding: an escaped slash, as in "a%2Fb", stays within the name and
    // is then refused below.
    const std::string name = PercentDecode(last == std::string_view::npos ? rest : rest.substr(last + 1));
    // The explicit length 3 keeps the NUL in the set; a plain C string would end before it.
    if (name == "." || name == ".." || name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
        return Fail(url);
    return name;
}

} // namespace Tamri
