/*
 * Turns the localisation CSV into an ID-to-text map and a banned-word list for one language,
 * answers text lookups from the map and masks banned words in typed text. OnAwake supplies the
 * table texts, asks for the language and runs LoadLocalString, which sends both tables through
 * ForEachRow. The results are static, so lookups and filtering need no instance, but until a load
 * succeeds a lookup simply returns the ID. Filtering decodes UTF-8 into code points that remember
 * their byte offsets, so matching ignores case while the cut is made in the original bytes.
 */
#include "data/StringLocalizer.h"

#include <exception>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "data/CSVData.h"
#include "data/ResourceText.h"
#include "engine/Json.h"
#include "engine/PlayerPrefs.h"
#include "framework/CollectionExtensions.h"
#include "framework/Debug.h"
#include "platform/NumberFormat.h"

namespace Tamri {

// This array, LANGUAGE_TAG and LANGUAGE_CULTURE are indexed by the LANGUAGE value itself (KOREAN =
// 0 to JAPANESE = 4), so their entries must stay in enum order and grow together.
const std::array<std::string, 5> StringLocalizer::LANGUAGE_NAMES = {"한국어", "ENGLISH", "简体中文", "繁體中文",
                                                                    "日本語"};
const std::array<const platform::Culture*, 5> StringLocalizer::LANGUAGE_CULTURE = {
    platform::Culture::Find("ko-KR"), platform::Culture::Find("en-US"), platform::Culture::Find("zh-CN"),
    platform::Culture::Find("zh-TW"), platform::Culture::Find("ja-JP")};

namespace {

// ---------------------------------------------------------------------------------------------
// Case-insensitive search over UTF-8 texts

struct CodePoint {
    char32_t value;
    size_t offset; // byte offset in the text
    size_t length; // bytes
};

// Decodes UTF-8; a byte that does not start a valid sequence stands for itself.
std::vector<CodePoint> Decode(std::string_view s) {
    std::vector<CodePoint> out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        size_t len = 1;
        char32_t cp = b;
        // Continuation bytes (0x80 to 0xBF) and 0xC0, 0xC1 and 0xF5 upwards cannot start a valid
        // sequence, so they keep length 1.
        if (b >= 0xC2 && b <= 0xF4) {
            len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            if (i + len > s.size()) {
                len = 1;
            } else {
                // The lead byte gives its low 5, 4 or 3 bits and each following byte adds 6. For
                // ED 95 9C that is 0xD, then 0x15, then 0x1C, which makes U+D55C. A sequence cut
                // short or broken falls back to one raw byte, so decoding resumes at the very next
                // byte.
                cp = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
                for (size_t k = 1; k < len; ++k) {
                    const auto c = static_cast<unsigned char>(s[i + k]);
                    if ((c & 0xC0) != 0x80) {
                        len = 1;
                        cp = b;
                        break;
                    }
                    cp = (cp << 6) | (c & 0x3F);
                }
            }
        }
        // A raw byte from 0x80 up is moved above 0x10FFFF, the last Unicode value, so a stray 0xE9
        // becomes 0x1100E9 and cannot match a real U+00E9.
        out.push_back({len == 1 ? static_cast<char32_t>(b) | (b >= 0x80 ? 0x110000u : 0u) : cp, i, len});
        i += len;
    }
    return out;
}

// Simple case folding of the Latin, Greek, Cyrillic and full-width Latin letters.
char32_t Fold(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 32;
    if (c < 0x80) return c;
    // U+00D7 is the multiplication sign, which sits among the capitals but has no lower case.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    // In these blocks capital and small letters alternate. Here the capital is the even value
    // (U+0100 to U+0101); in the ranges of the next line it is the odd one (U+0139 to U+013A).
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c % 2 == 0) ? c + 1 : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? c + 1 : c;
    if (c == 0x178) return 0xFF;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;
    return c;
}

// Index (in code points) of the first occurrence of `word` in `text`, or -1.
long FindFolded(const std::vector<CodePoint>& text, const std::vector<char32_t>& word) {
    // An empty word would match at once at index 0. The word must arrive already folded, since
    // only the text side is folded during the comparison.
    if (word.empty() || word.size() > text.size()) return -1;
    for (size_t i = 0; i + word.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < word.size() && Fold(text[i + k].value) == word[k]) ++k;
        if (k == word.size()) return static_cast<long>(i);
    }
    return -1;
}

// Calls each(table, row, column) for the data rows; row 0 is the header. A row that throws is
// logged and skipped while the rest still load, so false means that the CSV as a whole did not
// parse.
template<class Each> bool ForEachRow(std::string_view csvText, const std::string& colName, Each each) {
    CSVData table;
    if (!table.ParseCSV(csvText)) return false;
    const int column = table.GetColumnIndex(colName);
    for (int row = 1; row < table.GetLineCount(); ++row) {
        try {
            each(table, row, column);
        } catch (const std::exception& e) {
            Debug::LogErrorFormat("load row failed. table = [{0}], row = [{1}]\nerror = {2}", csvText, row, e.what());
        }
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------

StringLocalizer::LANGUAGE StringLocalizer::currentLanguage() {
    // -1 marks an unset preference and equals NONE. The first call therefore also writes: a device
    // language of "ko" stores 0, any other stores 1, and later calls return the stored number
    // without looking at the device again.
    const int32_t stored = engine::PlayerPrefs::GetInt(PREFS_KEY_LANGUAGE, -1);
    if (stored != -1) return static_cast<LANGUAGE>(stored);
    const LANGUAGE decided = platform::Culture::SystemLanguage() == "ko" ? KOREAN : ENGLISH;
    engine::PlayerPrefs::SetInt(PREFS_KEY_LANGUAGE, decided);
    return decided;
}

void StringLocalizer::currentLanguage(LANGUAGE language) {
    // Compares with the raw preference instead of calling the getter, which would store a
    // device-based choice as a side effect.
    if (engine::PlayerPrefs::GetInt(PREFS_KEY_LANGUAGE, -1) == language) return;
    StringLocalizer* localizer = Instance();
    if (!localizer || !localizer->LoadLocalString(language)) return;
    // Stored and announced only after the load, so a listener that reads texts or the language
    // during the call already gets the new ones.
    engine::PlayerPrefs::SetInt(PREFS_KEY_LANGUAGE, language);
    onLanguage.Call(language);
}

std::string StringLocalizer::GetLocalizedString(const std::string& id) {
    // ParseTable leaves out texts that equal their ID and relies on this fallback to produce them.
    const auto it = s_dicLocalStrings.find(id);
    return it == s_dicLocalStrings.end() ? id : it->second;
}

std::string StringLocalizer::GetLocalizedString(const char* id) {
    if (!id) throw std::invalid_argument("StringLocalizer::GetLocalizedString: the text ID is null");
    return GetLocalizedString(std::string(id));
}

std::string StringLocalizer::GetLanguageName(int32_t language) {
    return ArrayExtensions::SafeGetAt(LANGUAGE_NAMES, static_cast<LANGUAGE>(language));
}

std::optional<std::string> StringLocalizer::GetLanguageTag(int32_t language) {
    const char* tag = ArrayExtensions::SafeGetAt(LANGUAGE_TAG, static_cast<LANGUAGE>(language));
    // Building a std::string from a null pointer is undefined, so the out-of-range result is
    // turned into an empty optional first.
    if (!tag) return std::nullopt;
    return tag;
}

const platform::Culture* StringLocalizer::GetLanguageCultureInfo(int32_t language) {
    return ArrayExtensions::SafeGetAt(LANGUAGE_CULTURE, static_cast<LANGUAGE>(language));
}

const platform::Culture* StringLocalizer::currentCultureInfo() { return GetLanguageCultureInfo(currentLanguage()); }

// Both tables use these names, so the banned-word CSV needs the same language columns as the text
// table.
std::string StringLocalizer::ColName(int32_t language) {
    return language == KOREAN ? KOREAN_COL_NAME : ENGLISH_COL_NAME;
}

bool StringLocalizer::LoadLocalString(LANGUAGE language) {
    // A missing or unparsable text table ends the load before the font and banned words are
    // touched.
    if (!m_textAsset || !ParseTable(*m_textAsset, language)) {
        Debug::LogErrorFormat("StringLocalizer.LoadLocalString({0}) is failed!", static_cast<int>(language));
        return false;
    }
    const Option* option = GetOption(language);
    s_currentDefaultFont = option ? option->font() : nullptr;
    // The result is ignored on purpose of the flow: the load counts as successful on the text
    // table alone, with or without banned words.
    if (m_textBannedWord) ParseBannedWord(*m_textBannedWord, language);
    return true;
}

const StringLocalizer::Option* StringLocalizer::GetOption(LANGUAGE language) const {
    for (const Option& o : m_lstLangOptions)
        if (o.language() == language) return &o;
    return nullptr;
}

bool StringLocalizer::ParseTable(std::string_view csvText, LANGUAGE language) {
    return ParseTable(csvText, s_dicLocalStrings, ColName(language));
}

bool StringLocalizer::ParseTable(std::string_view csvText, std::unordered_map<std::string, std::string>& dictionary,
                                 const std::string& colName) {
    dictionary = {};
    return ForEachRow(csvText, colName, [&](const CSVData& table, int row, int column) {
        const CsvCell id = table.GetString(row, KEY_COL_NAME);
        // Rows without an ID are skipped, and the first stored row of a repeated ID wins.
        if (!id || id->empty() || dictionary.count(*id)) return;
        const CsvCell cell = table.GetString(row, column);
        std::string text = ParseEscape(cell ? *cell : std::string());
        // A blank cell falls back to the ID with its escapes resolved. The ID "OK" then equals its
        // text and is not stored, while an ID containing backslash + n differs from its text and
        // is.
        if (text.empty()) text = ParseEscape(*id);
        if (text != *id) dictionary.emplace(*id, std::move(text));
    });
}

bool StringLocalizer::ParseBannedWord(std::string_view csvText, LANGUAGE language) {
    return ParseBannedWord(csvText, s_lstBannedWords, ColName(language));
}

bool StringLocalizer::ParseBannedWord(std::string_view csvText, std::vector<std::string>& list,
                                      const std::string& colName) {
    list = {};
    return ForEachRow(csvText, colName, [&](const CSVData& table, int row, int column) {
        const CsvCell cell = table.GetString(row, column);
        std::string word = ParseEscape(cell ? *cell : std::string());
        if (!word.empty()) list.push_back(std::move(word));
    });
}

std::string StringLocalizer::ParseEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only the pair backslash + n is replaced. Any other backslash, including one at the very
        // end, is copied as it is.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string StringLocalizer::FilterBannedWord(std::string_view input) {
    std::string text(input);
    // Words are applied in list order to the text already masked so far: with "ab" listed before
    // "abc", the input "abc" becomes "**c" and the second word no longer matches.
    for (const std::string& banned : s_lstBannedWords) {
        std::vector<char32_t> word;
        bool onlyMask = true;
        for (const CodePoint& cp : Decode(banned)) {
            word.push_back(Fold(cp.value));
            if (cp.value != static_cast<char32_t>(SUBSTITION_CHAR)) onlyMask = false;
        }
        // A word made only of the mask character would match its own mask for ever.
        if (word.empty() || onlyMask) continue;
        // Each pass turns at least one character that is not the mask into the mask, so this ends.
        while (true) {
            // Decoded afresh on each pass because a mask is often shorter in bytes than the word:
            // three Hangul syllables take 9 bytes and their mask 3, which shifts all later
            // offsets.
            const std::vector<CodePoint> points = Decode(text);
            const long at = FindFolded(points, word);
            if (at < 0) break;
            const CodePoint& first = points[static_cast<size_t>(at)];
            const CodePoint& last = points[static_cast<size_t>(at) + word.size() - 1];
            // The match is counted in code points but cut in bytes, so its end is the last
            // character's offset plus its own byte length. With "bad" banned, "xBADx" becomes
            // "x***x".
            const size_t end = last.offset + last.length;
            text = text.substr(0, first.offset) + GetReplaceWord(static_cast<int>(word.size())) + text.substr(end);
        }
    }
    return text;
}

std::string StringLocalizer::GetReplaceWord(int length) {
    // A negative length cast to size_t would become a huge count, so it gives an empty string.
    return length > 0 ? std::string(static_cast<size_t>(length), SUBSTITION_CHAR) : std::string();
}

// The stored language preference and the instance's own table texts are left as they are.
void StringLocalizer::ClearForTests() {
    s_dicLocalStrings = {};
    s_lstBannedWords = {};
    s_currentDefaultFont = nullptr;
    onLanguage.DeleteAll();
}

void StringLocalizer::OnAwake() {
    // Must come before the load, which fails without a text table. Values already set are kept.
    if (!m_textAsset) m_textAsset = ResourceText::Read(DEFAULT_TABLE);
    if (!m_textBannedWord) m_textBannedWord = ResourceText::Read(DEFAULT_BANNED_WORD_TABLE);
    const LANGUAGE language = currentLanguage();
    // Announced even though the stored choice has not changed, so listeners added earlier learn
    // that texts are now available.
    if (LoadLocalString(language)) onLanguage.Call(language);
}

// ---------------------------------------------------------------------------------------------

std::string TextLanguage::GetText(int32_t language) const { return language == StringLocalizer::KOREAN ? kor : eng; }

std::string TextLanguage::GetText(int32_t language, const std::string& text) {
    const nlohmann::json json = engine::json::Parse(text);
    // Plain text passes through unchanged, whereas an object that lacks the wanted field gives an
    // empty string: {"kor": "A"} read in English returns "", not the JSON.
    if (json.is_discarded() || !json.is_object()) return text;
    const char* field = language == StringLocalizer::KOREAN ? "kor" : "eng";
    const auto it = json.find(field);
    if (it == json.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

} // namespace Tamri
