#pragma once
// Texts by text ID in the player's language.
//
// StringLocalizer holds one table of texts (read from the localisation CSV for the current
// language), the language choice (plain stored setting "PREFS_KEY_LANGUAGE", first taken from the
// device's language), a default font per language and a banned-word list with a masking filter.
// A change of language reloads the table and is announced through onLanguage.
//
// Tables: CSV (data/CSVData.h) with a header row naming "KEY_TEXT", "TEXT_KOR" and "TEXT_ENG";
// every language other than Korean reads "TEXT_ENG". In a text, backslash + n is a line break.
// Unless the scene sets them, the tables are the shipped resources
// "localization/Localization.csv" and "localization/BannedWord.csv".
//
// TextLanguage: texts that arrive as a small JSON object {"kor": ..., "eng": ...}.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/EventEx.h"
#include "framework/MonoSingleton.h"

namespace engine::ui {
class Font;
} // namespace engine::ui
namespace platform {
struct Culture;
} // namespace platform

namespace Tamri {

class StringLocalizer : public MonoSingleton<StringLocalizer> {
public:
    enum LANGUAGE : int32_t {
        NONE = -1,
        KOREAN = 0,
        ENGLISH = 1,
        CHINESE_SIMPLIFIED = 2,
        CHINESE_TRADITIONAL = 3,
        JAPANESE = 4,
    };

    struct Option {
        LANGUAGE m_eLanguage = NONE;
        std::shared_ptr<engine::ui::Font> m_font;
        LANGUAGE language() const { return m_eLanguage; }
        const std::shared_ptr<engine::ui::Font>& font() const { return m_font; }
    };

    static constexpr const char* PREFS_KEY_LANGUAGE = "PREFS_KEY_LANGUAGE";
    static constexpr const char* KEY_COL_NAME = "KEY_TEXT";
    static constexpr const char* KOREAN_COL_NAME = "TEXT_KOR";
    static constexpr const char* ENGLISH_COL_NAME = "TEXT_ENG";
    // Declared for the other languages; never read (they use the English column).
    static constexpr const char* CHINESE_SIMPLIFIED_COL_NAME = "TEXT_CHI_CAN";
    static constexpr const char* CHINESE_TRADITIONAL_COL_NAME = "TEXT_CHI_BUN";
    static constexpr const char* JAPANESE_COL_NAME = "TEXT_JAP";
    static constexpr char SUBSTITION_CHAR = '*';
    static constexpr const char* DEFAULT_TABLE = "localization/Localization.csv";
    static constexpr const char* DEFAULT_BANNED_WORD_TABLE = "localization/BannedWord.csv";

    static const std::array<std::string, 5> LANGUAGE_NAMES;
    static constexpr std::array<const char*, 5> LANGUAGE_TAG = {"ko-KR", "en-US", "zh-CN", "zh-TW", "ja-JP"};
    static const std::array<const platform::Culture*, 5> LANGUAGE_CULTURE;

    StringLocalizer() = default;

    // Scene values: the localisation table's text, the per-language options and the banned-word
    // table's text (none: the shipped resources).
    std::optional<std::string> m_textAsset;
    std::vector<Option> m_lstLangOptions;
    std::optional<std::string> m_textBannedWord;

    // The texts and banned words of the loaded language, replaced as a whole by each load.
    static inline std::unordered_map<std::string, std::string> s_dicLocalStrings;
    static inline std::vector<std::string> s_lstBannedWords;
    // Raised with the new language after it was loaded.
    static inline EventEx::Type<LANGUAGE> onLanguage;

    // The stored language (plain preference "PREFS_KEY_LANGUAGE"); decided from the device's
    // language and stored when unset.
    static LANGUAGE currentLanguage();
    // Stores and announces a new language, only when it differs from the stored value and its
    // table loads.
    static void currentLanguage(LANGUAGE language);

    // The text of the ID in the loaded table; the ID itself when it has none.
    static std::string GetLocalizedString(const std::string& id);
    // A null ID is an argument error (std::invalid_argument).
    static std::string GetLocalizedString(const char* id);

    static const std::shared_ptr<engine::ui::Font>& currentDefaultFont() { return s_currentDefaultFont; }

    static std::string GetLanguageName(int32_t language); // "" out of range
    static std::optional<std::string> GetLanguageTag(int32_t language); // none out of range
    static const platform::Culture* GetLanguageCultureInfo(int32_t language); // none out of range
    static const platform::Culture* currentCultureInfo();
    static std::string ColName(int32_t language);

    bool LoadLocalString(LANGUAGE language);
    const Option* GetOption(LANGUAGE language) const;

    static bool ParseTable(std::string_view csvText, LANGUAGE language);
    static bool ParseTable(std::string_view csvText, std::unordered_map<std::string, std::string>& dictionary,
                           const std::string& colName);
    static bool ParseBannedWord(std::string_view csvText, LANGUAGE language);
    static bool ParseBannedWord(std::string_view csvText, std::vector<std::string>& list, const std::string& colName);
    static std::string ParseEscape(std::string_view text);
    // Masks every banned word (case-insensitive) with as many '*' as it has characters.
    static std::string FilterBannedWord(std::string_view text);
    static std::string GetReplaceWord(int length);

    // Tests: forgets the table, the banned words, the font and the listeners.
    static void ClearForTests();

protected:
    void OnAwake() override;

private:
    static inline std::shared_ptr<engine::ui::Font> s_currentDefaultFont;
};

struct TextLanguage {
    std::string kor;
    std::string eng;

    // kor for KOREAN (0), eng for any other language.
    std::string GetText(int32_t language) const;
    // Reads the text as {"kor": ..., "eng": ...}; a text that is no such object comes back unchanged.
    static std::string GetText(int32_t language, const std::string& text);
};

} // namespace Tamri
