#pragma once
// Seeded inputs for the fuzz tests of the readers of outside data: random bytes, random texts over
// an alphabet, random JSON values, mutations of valid samples (bytes changed, inserted, deleted,
// pieces repeated or cut, two samples spliced) and deep nesting. The same seed gives the same
// inputs on every run, so a failure repeats.
#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace fuzz {

// Characters that JSON texts are made of, for texts that get past the first character.
inline constexpr std::string_view kJsonAlphabet = "{}[]\":,.-+0123456789eEtruefalsn \\/u\xEA\xB0\x80x";

inline size_t Below(std::mt19937& rng, size_t n) { return n == 0 ? 0 : static_cast<size_t>(rng() % n); }

inline char AnyChar(std::mt19937& rng, std::string_view alphabet) {
    return alphabet.empty() ? static_cast<char>(rng() & 0xFF) : alphabet[Below(rng, alphabet.size())];
}

inline std::string RandomText(std::mt19937& rng, size_t maxLen, std::string_view alphabet = {}) {
    std::string s(Below(rng, maxLen + 1), '\0');
    for (char& c : s) c = AnyChar(rng, alphabet);
    return s;
}

// Brackets nested `depth` deep around `inner` (closed when `close` is set).
inline std::string Nested(size_t depth, std::string_view inner = "", bool close = true) {
    std::string s(depth, '[');
    s += inner;
    if (close) s.append(depth, ']');
    return s;
}

// A random JSON value at most `depth` deep.
inline nlohmann::json RandomJson(std::mt19937& rng, int depth) {
    switch (Below(rng, depth > 0 ? 9 : 6)) {
    case 0: return nullptr;
    case 1: return Below(rng, 2) == 1;
    case 2: return static_cast<int64_t>(rng()) - (int64_t{1} << 31);
    case 3: return static_cast<uint64_t>(rng()) << Below(rng, 33);
    case 4: return std::ldexp(static_cast<double>(rng()), static_cast<int>(Below(rng, 80)) - 40);
    case 5: { // valid UTF-8 with characters that need escapes
        static const char* const pieces[] = {"a", "Z", "0", " ", ",", "\"", "\\", "{", "]", "\n", "가", "\u00e9"};
        std::string s;
        for (size_t i = Below(rng, 8); i > 0; --i) s += pieces[Below(rng, std::size(pieces))];
        return s;
    }
    case 6:
    case 7: {
        nlohmann::json o = nlohmann::json::object();
        for (size_t i = Below(rng, 5); i > 0; --i) o[RandomText(rng, 8, "abcxyz_")] = RandomJson(rng, depth - 1);
        return o;
    }
    default: {
        nlohmann::json a = nlohmann::json::array();
        for (size_t i = Below(rng, 5); i > 0; --i) a.push_back(RandomJson(rng, depth - 1));
        return a;
    }
    }
}

// One to four edits of `s`; bytes come from `alphabet` (any byte when empty). `other` is spliced in
// by one kind of edit.
inline std::string Mutate(std::string s, std::mt19937& rng, std::string_view alphabet = {},
                          std::string_view other = {}) {
    for (size_t edits = 1 + Below(rng, 4); edits > 0; --edits) {
        const size_t at = Below(rng, s.size() + 1);
        switch (Below(rng, 8)) {
        case 0: // change a byte
            if (!s.empty()) s[Below(rng, s.size())] = AnyChar(rng, alphabet);
            break;
        case 1: // flip a bit
            if (!s.empty()) s[Below(rng, s.size())] ^= static_cast<char>(1u << Below(rng, 8));
            break;
        case 2: // insert bytes
            s.insert(at, RandomText(rng, 4, alphabet));
            break;
        case 3: // delete a run
            s.erase(at, 1 + Below(rng, 8));
            break;
        case 4: // cut the end
            s.resize(at);
            break;
        case 5: { // repeat a piece
            const std::string piece = s.substr(at, 1 + Below(rng, 16));
            s.insert(at, piece);
            break;
        }
        case 6: { // splice a piece of another sample
            if (other.empty()) break;
            const size_t from = Below(rng, other.size());
            s.insert(at, other.substr(from, 1 + Below(rng, 32)));
            break;
        }
        default: // bytes that mean something to many readers
            s.insert(at, std::string(1, "\"\\,{}[]\r\n\0=!"[Below(rng, 13)]));
            break;
        }
    }
    return s;
}

// `count` inputs: mostly mutations of the samples, some random texts over `alphabet` (any byte
// when empty) up to `maxLen` long, and some samples wrapped in deep brackets.
inline std::vector<std::string> Inputs(uint32_t seed, const std::vector<std::string>& samples, int count,
                                       std::string_view alphabet = {}, size_t maxLen = 64) {
    std::mt19937 rng(seed);
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string& sample = samples[Below(rng, samples.size())];
        const std::string& other = samples[Below(rng, samples.size())];
        switch (Below(rng, 10)) {
        case 0: out.push_back(RandomText(rng, maxLen, alphabet)); break;
        case 1: out.push_back(RandomText(rng, maxLen)); break;
        case 2: out.push_back(Nested(60 + Below(rng, 10), sample, Below(rng, 2) == 1)); break;
        default: out.push_back(Mutate(sample, rng, alphabet, other)); break;
        }
    }
    return out;
}

} // namespace fuzz
