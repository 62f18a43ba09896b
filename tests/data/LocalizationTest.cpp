// Texts by ID in the player's language, the language choice, fonts, banned words and the
// Korean/English JSON texts.
#include "data/StringLocalizer.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "data/CSVData.h"
#include "data/ResourceText.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/ui/Font.h"
#include "framework/MonoSingleton.h"
#include "framework/StaticReset.h"
#include "platform/NumberFormat.h"
#include "platform/Settings.h"

using Tamri::StringLocalizer;
using Tamri::TextLanguage;
using LANGUAGE = StringLocalizer::LANGUAGE;

namespace {

// Each row is a case of its own: a repeated ID, an empty English cell, a backslash followed by the
// letter n (two characters, not a line break), an empty ID, texts equal to their ID, and a quoted
// row with a comma and doubled quotes inside its cells.
const char* kTable =
    "KEY_TEXT,TEXT_KOR,TEXT_ENG\r\n"
    "HELLO,안녕,Hello\r\n"
    "ONLY_KOR,한국어만,\r\n"
    "LINES,첫째\\n둘째,first\\nsecond\r\n"
    "HELLO,두 번째,Second\r\n"
    ",빈 ID,Empty ID\r\n"
    "SAME,SAME,SAME\r\n"
    "\"A, B\",\"가 \"\"나\"\"\",\"a \"\"b\"\"\"\r\n";

// Gives each test empty static state and a Korean device, and records every announced language in
// order. A test that stores no language therefore starts in Korean.
class LocalizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tamri::ResetAll();
        StringLocalizer::ClearForTests();
        SetSystemLanguage("ko_KR.UTF-8");
        // Added after the clearing and before any localizer exists, so the announcement made
        // during creation is recorded as well.
        StringLocalizer::onLanguage.Add(m_listener);
    }
    void TearDown() override {
        Tamri::ResetAll();
        StringLocalizer::ClearForTests();
        platform::Settings::Erase("SYSTEM_LANGUAGE");
        platform::Culture::SetCurrent("");
    }

    // Changes the device language in the middle of a test too. The culture is set again right
    // after the setting, and the next first-run read is expected to follow the new tag.
    static void SetSystemLanguage(const std::string& tag) {
        platform::Settings::Set("SYSTEM_LANGUAGE", tag);
        platform::Culture::SetCurrent("");
    }

    // A localizer whose scene values are set before its creation step runs.
    StringLocalizer* Make(std::optional<std::string> table, std::vector<StringLocalizer::Option> options = {},
                          std::optional<std::string> banned = std::string("KEY_TEXT,TEXT_KOR,TEXT_ENG\r\n")) {
        // The banned word table defaults to a header without rows, which gives no banned words.
        // Passing no table at all makes the localizer take the shipped resources.
        engine::GameObject* go = engine::GameObject::Create("StringLocalizer");
        // The object is inactive while the component is added, which holds back the creation step.
        // Were it active, that step would run before the three fields below are filled.
        go->SetActive(false);
        auto* localizer = go->AddComponent<StringLocalizer>();
        localizer->m_textAsset = std::move(table);
        localizer->m_lstLangOptions = std::move(options);
        localizer->m_textBannedWord = std::move(banned);
        // Runs the creation step: the tables are read, the language is decided and, if the text
        // table parses, announced.
        go->SetActive(true);
        return localizer;
    }

    // The fallback of -99 is no language value, so a missing entry can be told from a stored NONE,
    // which is -1.
    static int StoredLanguage() { return engine::PlayerPrefs::GetInt("PREFS_KEY_LANGUAGE", -99); }
    static std::string T(const std::string& id) { return StringLocalizer::GetLocalizedString(id); }

    std::vector<LANGUAGE> announced;

private:
    // Declared after the list it writes to. Members are destroyed in reverse order, so the list
    // outlives the listener.
    Tamri::EventEx::On<LANGUAGE> m_listener{[this](LANGUAGE l) { announced.push_back(l); }};
};

TEST_F(LocalizerTest, FirstRunTakesTheDeviceLanguage) {
    struct Case {
        const char* system;
        LANGUAGE language;
    };
    // The region is optional, as "ko" alone gives Korean. A Japanese device gets English although
    // JAPANESE is a language value, and so does the "C" locale.
    for (const Case c : {Case{"ko_KR.UTF-8", StringLocalizer::KOREAN}, Case{"ko", StringLocalizer::KOREAN},
                         Case{"en_US.UTF-8", StringLocalizer::ENGLISH}, Case{"ja_JP", StringLocalizer::ENGLISH},
                         Case{"C", StringLocalizer::ENGLISH}}) {
        SCOPED_TRACE(c.system);
        // Removes the language stored by the previous case, which makes every case a first run.
        engine::PlayerPrefs::Reset();
        SetSystemLanguage(c.system);
        EXPECT_EQ(StringLocalizer::currentLanguage(), c.language);
        // Reading the language is what stores it: nothing but the read above has written this
        // entry since the reset.
        EXPECT_EQ(StoredLanguage(), c.language);
        // Once stored, the device no longer decides.
        SetSystemLanguage(c.language == StringLocalizer::KOREAN ? "en_US" : "ko_KR");
        EXPECT_EQ(StringLocalizer::currentLanguage(), c.language);
    }
    engine::PlayerPrefs::SetInt("PREFS_KEY_LANGUAGE", 9); // outside the enumeration: as it is
    EXPECT_EQ(StringLocalizer::currentLanguage(), 9);
}

TEST_F(LocalizerTest, CreationLoadsTheStoredLanguageAndAnnouncesIt) {
    // Stored before the creation, so this choice has to win over the Korean device set by the
    // fixture.
    engine::PlayerPrefs::SetInt("PREFS_KEY_LANGUAGE", StringLocalizer::ENGLISH);
    Make(kTable);
    EXPECT_EQ(announced, std::vector<LANGUAGE>{StringLocalizer::ENGLISH});
    EXPECT_EQ(T("HELLO"), "Hello"); // the first row of an ID wins
    EXPECT_EQ(T("ONLY_KOR"), "ONLY_KOR"); // an empty cell shows the ID
    EXPECT_EQ(T("LINES"), "first\nsecond"); // backslash n is a line break
    // The quotes around the ID keep its comma from splitting the cell, and each doubled quote in
    // the text becomes a single one.
    EXPECT_EQ(T("A, B"), "a \"b\"");
    EXPECT_EQ(T("SAME"), "SAME");
    EXPECT_EQ(T("MISSING"), "MISSING");
    // The table has a row with an empty ID and the text "Empty ID", yet an empty ID still gives an
    // empty text.
    EXPECT_EQ(T(""), "");
    // T("SAME") gives the same answer whether the row is stored or not, so the map itself has to
    // be checked.
    EXPECT_EQ(StringLocalizer::s_dicLocalStrings.count("SAME"), 0u); // a text equal to its ID is not stored
    // The cast selects the overload for C strings. A null pointer is refused with an exception
    // instead of being shown as an empty ID.
    EXPECT_THROW(StringLocalizer::GetLocalizedString(static_cast<const char*>(nullptr)), std::invalid_argument);
}

TEST_F(LocalizerTest, ChangingTheLanguageReloadsStoresAndAnnounces) {
    auto korean = engine::ui::Font::FromFiles("KoreanFont", "ko.ttf", "");
    auto japanese = engine::ui::Font::FromFiles("JapaneseFont", "ja.ttf", "");
    auto none = engine::ui::Font::FromFiles("NoneFont", "none.ttf", "");
    // Japanese is listed twice, the second time with the Korean font, to show which entry is used.
    // English is left out on purpose of the later check for a missing font.
    Make(kTable, {{StringLocalizer::KOREAN, korean},
                  {StringLocalizer::JAPANESE, japanese},
                  {StringLocalizer::NONE, none},
                  {StringLocalizer::JAPANESE, korean}});
    ASSERT_EQ(announced, std::vector<LANGUAGE>{StringLocalizer::KOREAN}); // a Korean device, first run
    EXPECT_EQ(T("HELLO"), "안녕");
    EXPECT_EQ(T("LINES"), "첫째\n둘째");
    EXPECT_EQ(T("A, B"), "가 \"나\"");
    EXPECT_EQ(StringLocalizer::currentDefaultFont(), korean);

    // The same language again: no reload, no announcement.
    StringLocalizer::s_dicLocalStrings["MARK"] = "kept";
    // Called with an argument, the function sets the language. The "MARK" entry is in no table, so
    // it survives only if the texts are not loaded again.
    StringLocalizer::currentLanguage(StringLocalizer::KOREAN);
    EXPECT_EQ(T("MARK"), "kept");
    EXPECT_EQ(announced.size(), 1u);

    // Japanese reads the English column and takes the first Japanese option's font.
    StringLocalizer::currentLanguage(StringLocalizer::JAPANESE);
    EXPECT_EQ(StoredLanguage(), StringLocalizer::JAPANESE);
    EXPECT_EQ(announced.back(), StringLocalizer::JAPANESE);
    EXPECT_EQ(T("HELLO"), "Hello");
    // The planted entry is gone and its ID is shown, which proves that the change replaced the
    // whole map.
    EXPECT_EQ(T("MARK"), "MARK");
    EXPECT_EQ(StringLocalizer::currentDefaultFont(), japanese);

    // English has no option: no font.
    StringLocalizer::currentLanguage(StringLocalizer::ENGLISH);
    EXPECT_EQ(StringLocalizer::currentDefaultFont(), nullptr);

    // NONE: English texts, the NONE option's font, -1 stored; the next read decides again.
    StringLocalizer::currentLanguage(StringLocalizer::NONE);
    EXPECT_EQ(announced.back(), StringLocalizer::NONE);
    EXPECT_EQ(StoredLanguage(), -1);
    EXPECT_EQ(T("HELLO"), "Hello");
    EXPECT_EQ(StringLocalizer::currentDefaultFont(), none);
    // NONE counts as undecided, so this read goes back to the device language, which is Korean in
    // this fixture.
    EXPECT_EQ(StringLocalizer::currentLanguage(), StringLocalizer::KOREAN);
    // One announcement at creation and one each for Japanese, English and NONE. The read above
    // decided on Korean again without announcing it.
    EXPECT_EQ(announced.size(), 4u);
}

TEST_F(LocalizerTest, AnUnreadableTableShowsIdsAndRefusesChanges) {
    // Two ways to fail: a text with nothing in it and a header that names the same column twice.
    for (const char* bad : {"", "KEY_TEXT,KEY_TEXT\r\nA,B\r\n"}) {
        SCOPED_TRACE(bad);
        Tamri::ResetAll();
        // Plants a text from an earlier table, to see whether a failed load leaves it in place.
        StringLocalizer::s_dicLocalStrings = {{"HELLO", "old"}};
        announced.clear();
        Make(std::string(bad));
        EXPECT_TRUE(announced.empty());
        EXPECT_EQ(StoredLanguage(), StringLocalizer::KOREAN); // decided at creation all the same
        // With a table that cannot be read, the change is dropped as a whole: the checks below
        // find neither an announcement nor a new stored value.
        StringLocalizer::currentLanguage(StringLocalizer::ENGLISH);
        EXPECT_TRUE(announced.empty());
        EXPECT_EQ(StoredLanguage(), StringLocalizer::KOREAN);
        // The ID comes back instead of the planted "old", so the failed load emptied the map.
        EXPECT_EQ(T("HELLO"), "HELLO"); // a table that fails to parse leaves no texts
    }
}

TEST_F(LocalizerTest, LanguageTables) {
    EXPECT_EQ(StringLocalizer::GetLanguageName(StringLocalizer::KOREAN), "한국어");
    EXPECT_EQ(StringLocalizer::GetLanguageName(StringLocalizer::ENGLISH), "ENGLISH");
    EXPECT_EQ(StringLocalizer::GetLanguageName(StringLocalizer::JAPANESE), "日本語");
    // Values outside the tables are accepted, and each lookup has its own way of saying so: an
    // empty name, no tag, a null culture. The column name falls back to the English one.
    EXPECT_EQ(StringLocalizer::GetLanguageName(-1), "");
    EXPECT_EQ(StringLocalizer::GetLanguageName(5), "");
    EXPECT_EQ(StringLocalizer::GetLanguageTag(StringLocalizer::CHINESE_TRADITIONAL), "zh-TW");
    EXPECT_EQ(StringLocalizer::GetLanguageTag(5), std::nullopt);
    ASSERT_NE(StringLocalizer::GetLanguageCultureInfo(StringLocalizer::KOREAN), nullptr);
    EXPECT_EQ(StringLocalizer::GetLanguageCultureInfo(StringLocalizer::KOREAN)->name, "ko-KR");
    EXPECT_EQ(StringLocalizer::GetLanguageCultureInfo(-1), nullptr);
    EXPECT_EQ(StringLocalizer::ColName(StringLocalizer::KOREAN), "TEXT_KOR");
    EXPECT_EQ(StringLocalizer::ColName(StringLocalizer::CHINESE_SIMPLIFIED), "TEXT_ENG");
    EXPECT_EQ(StringLocalizer::ColName(-1), "TEXT_ENG");
}

TEST_F(LocalizerTest, ShippedTablesHoldTheFrameworkTexts) {
    for (const char* path : {StringLocalizer::DEFAULT_TABLE, StringLocalizer::DEFAULT_BANNED_WORD_TABLE}) {
        SCOPED_TRACE(path);
        const std::optional<std::string> text = Tamri::ResourceText::Read(path);
        ASSERT_TRUE(text);
        // Must come before the next line. For a text shorter than two characters, size() - 2 would
        // wrap around to a huge position and substr would throw.
        ASSERT_GE(text->size(), 2u);
        EXPECT_EQ(text->substr(text->size() - 2), "\r\n"); // a final line end
        // Visits every line feed, including those inside quoted cells. In "A\r\n" the line feed is
        // at index 2 and index 1 must be the carriage return. A line feed at index 0 has nothing
        // before it and fails.
        for (size_t i = text->find('\n'); i != std::string::npos; i = text->find('\n', i + 1))
            ASSERT_TRUE(i > 0 && (*text)[i - 1] == '\r') << "LF without CR at " << i;
        Tamri::CSVData table;
        ASSERT_TRUE(table.ParseCSV(*text));
        int index = 0;
        for (const char* column : {"KEY_TEXT", "TEXT_KOR", "TEXT_ENG"})
            EXPECT_TRUE(table.TryParseColumnIndex(column, index)) << column;
    }

    Make(std::nullopt, {}, std::nullopt); // the shipped resources
    EXPECT_EQ(T("TXT_SUN"), "일");
    EXPECT_EQ(T("TXT_SATURDAY"), "토요일");
    EXPECT_EQ(T("Notice"), "알림");
    EXPECT_EQ(T("OK"), "확인");
    StringLocalizer::currentLanguage(StringLocalizer::ENGLISH);
    EXPECT_EQ(T("TXT_MON"), "Mon");
    EXPECT_EQ(T("TXT_WEDNESDAY"), "Wednesday");
    // Would pass with or without an entry in the table, because an ID without a stored text is
    // shown as it is.
    EXPECT_EQ(T("Notice"), "Notice");
}

TEST_F(LocalizerTest, BannedWordsFollowTheLanguageAndAreMasked) {
    // The second row has no word in either language and is skipped, while the repeated Korean word
    // in the fourth row is kept. The list therefore has three words, in table order.
    Make(kTable, {}, std::string("KEY_TEXT,TEXT_KOR,TEXT_ENG\r\n1,바보,abc\r\n2,,\r\n3,**,**\r\n4,바보,Fool\r\n"));
    EXPECT_EQ(StringLocalizer::s_lstBannedWords, (std::vector<std::string>{"바보", "**", "바보"}));
    // The mask has one star for each character, not for each byte: the word is two characters but
    // six bytes in UTF-8, and it becomes two stars.
    EXPECT_EQ(StringLocalizer::FilterBannedWord("너는 바보야, 바보!"), "너는 **야, **!");
    // A word made only of the mask character matches its own mask: it must not hang the filter.
    EXPECT_EQ(StringLocalizer::FilterBannedWord("a ** b"), "a ** b");

    // A language change reloads the banned words as well, this time from the English column of the
    // same rows.
    StringLocalizer::currentLanguage(StringLocalizer::ENGLISH);
    EXPECT_EQ(StringLocalizer::s_lstBannedWords, (std::vector<std::string>{"abc", "**", "Fool"}));
    // Letter case is ignored and a match need not be a whole word: "endabc" loses only its last
    // three letters.
    EXPECT_EQ(StringLocalizer::FilterBannedWord("ABC start, in aBc the middle, at the endabc"),
              "*** start, in *** the middle, at the end***");
    // Only the four matched letters are replaced; the letter after them stays in its own case.
    EXPECT_EQ(StringLocalizer::FilterBannedWord("FOOLS and fools"), "****S and ****s");
    // The beginning of "abc" occurs twice here but the word is never complete, so nothing is
    // masked.
    EXPECT_EQ(StringLocalizer::FilterBannedWord("abab"), "abab");

    // Case folding beyond ASCII, and masks that open a new match before the old one.
    StringLocalizer::s_lstBannedWords = {"ÉTÉ", "a*", ""};
    // The word is three characters in five bytes, and it matches in lower case with three stars as
    // the result.
    EXPECT_EQ(StringLocalizer::FilterBannedWord("un été"), "un ***");
    // The first match of "a*" is at index 1 and turns "aa*" into "a**". That opens a match at
    // index 0, before the old one, and masking it gives three stars. The empty word in the list
    // must be passed over.
    EXPECT_EQ(StringLocalizer::FilterBannedWord("aa*"), "***");
    EXPECT_EQ(StringLocalizer::GetReplaceWord(3), "***");
    // A length of zero or below gives an empty mask and no error.
    EXPECT_EQ(StringLocalizer::GetReplaceWord(0), "");
    EXPECT_EQ(StringLocalizer::GetReplaceWord(-2), "");
}

TEST(TextLanguage, PicksTheLanguageFromAJsonText) {
    const std::string json = R"({"kor": "공지", "eng": "Notice"})";
    EXPECT_EQ(TextLanguage::GetText(StringLocalizer::ENGLISH, json), "Notice");
    EXPECT_EQ(TextLanguage::GetText(StringLocalizer::KOREAN, json), "공지");
    // Only Korean reads the "kor" field here; Chinese is served the English text.
    EXPECT_EQ(TextLanguage::GetText(StringLocalizer::CHINESE_SIMPLIFIED, json), "Notice");
    // The other language does not stand in for a missing field: the English text is there, but
    // Korean still gets an empty string.
    EXPECT_EQ(TextLanguage::GetText(StringLocalizer::KOREAN, R"({"eng": "only"})"), ""); // a missing field
    // Whatever is not a JSON object comes back unchanged. That includes valid JSON of another
    // kind, such as the array and the quoted string, which keeps its quotes.
    for (const char* plain : {"just a sentence", "", "[1, 2]", "\"quoted\"", "{broken"}) {
        SCOPED_TRACE(plain);
        EXPECT_EQ(TextLanguage::GetText(StringLocalizer::ENGLISH, plain), plain);
    }
    // The fields are filled by position, Korean first and English second, so changing their order
    // in the type would swap the texts.
    const TextLanguage value{"한국어", "English"};
    EXPECT_EQ(value.GetText(StringLocalizer::KOREAN), "한국어");
    EXPECT_EQ(value.GetText(StringLocalizer::JAPANESE), "English");
}

} // namespace
