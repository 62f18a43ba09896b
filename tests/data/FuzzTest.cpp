// Bounded seeded fuzzing of the data layer's readers of outside data: CSV tables (and the
// localisation table on top of them), enciphered stored values, the bundle records and the
// bundle start-up from damaged files. Each input gives a value or a clean failure.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <unordered_map>

#include "ContentFixture.h"
#include "data/AesEncryptor.h"
#include "data/CSVData.h"
#include "data/EncryptPrefs.h"
#include "data/StringLocalizer.h"
#include "framework/StaticReset.h"
#include "tests/FuzzInput.h"

namespace {

using Tamri::AesEncryptor;
using Tamri::CSVData;
using Tamri::CSVReader;
using Tamri::EncryptPrefs;

// Holds the characters that carry meaning in CSV, both line ends among them, beside a little plain
// text. The last three bytes together are one Korean syllable in UTF-8.
constexpr std::string_view kCsvAlphabet = ",,\"\"\r\n\n1a- .x\xEA\xB0\x80";
// Mostly valid Base64 characters, so a changed text can still decode and reach the steps behind
// the decoder. The exclamation mark is not a Base64 character and gives texts that cannot decode.
constexpr std::string_view kBase64Alphabet = "ABCXYZabcxyz0189+/=!ISFDLBs";

TEST(CsvFuzz, AnyTextGivesATableOrAFailure) {
    const std::vector<std::string> samples = {
        "LEVEL,NOTE,BET\r\n1,x,100\r\n2,\"a,\"\"b\"\"\",200\r\n3,,\r\n",
        "LEVEL,BET\n1,100\n2,200\n",
        "KEY_TEXT,TEXT_KOR,TEXT_ENG\r\nHELLO,\"안녕\",\"Hi\\nthere\"\r\n",
    };
    for (const std::string& text : fuzz::Inputs(201, samples, 5000, kCsvAlphabet, 120)) {
        CSVData table;
        // The result is kept instead of asserted because refusing a text is allowed. The cell
        // bound and the debug output below run before the early continue, so they must also hold
        // for the grid that a failed parse leaves behind.
        const bool ok = table.ParseCSV(text);
        const auto& grid = table.grid();
        // Every stored cell is a field of the text, and every field takes at least one character.
        EXPECT_LE(grid.storedCellCount(), text.size());
        CSVReader::DebugOutputGrid(grid);
        if (!ok) continue;
        for (int line = 0; line < table.GetLineCount(); ++line) {
            for (int column = 0; column < grid.width(); ++column) table.GetString(line, column);
            try { // a missing name reads column 0, which an empty grid does not have
                // The reads take names from the samples, so a name may be absent or its cell may
                // hold text of another kind. Only std::out_of_range is accepted here; an exception
                // of another type leaves the test body and fails the test.
                table.GetInt(line, "LEVEL");
                table.GetLong(line, "BET", 0, false);
                table.GetDouble(line, "NOTE");
                table.GetBool(line, "TEXT_KOR");
            } catch (const std::out_of_range&) {
                EXPECT_EQ(grid.width(), 0);
            }
        }
        // A new map for each input, so no text carries over from an earlier table. The result is
        // not looked at: the call only has to return without throwing.
        std::unordered_map<std::string, std::string> strings;
        Tamri::StringLocalizer::ParseTable(text, strings, "TEXT_KOR");
    }
}

// Fixes the cipher key so that the samples are enciphered and read under the same settings.
// LoadVector comes last in both SetUp and TearDown, after the settings have changed.
class EncryptPrefsFuzz : public ::testing::Test {
protected:
    void SetUp() override {
        Tamri::ResetAll();
        platform::Settings::Set(AesEncryptor::kKeySetting, AesEncryptor::kDefaultKeyText);
        EncryptPrefs::LoadVector();
    }
    void TearDown() override {
        Tamri::ResetAll();
        platform::Settings::Reset();
        EncryptPrefs::LoadVector();
    }
};

// Whatever text sits under a stored name, every typed read gives a value and never throws.
TEST_F(EncryptPrefsFuzz, AnyStoredTextReadsAsAValueOrTheDefault) {
    // The name is enciphered too. Asking for the stored form of "k" lets the test reach the same
    // entry through PlayerPrefs, below the enciphering layer.
    const std::string stored = EncryptPrefs::EncryptKey("k");
    std::vector<std::string> samples;
    // Copies the raw stored text of the last write. It has to run after each setter, since they
    // all write to the one name "k" and the next one replaces the text.
    auto keep = [&] { samples.push_back(engine::PlayerPrefs::GetString(stored)); };
    EncryptPrefs::SetInt("k", 7);
    keep();
    EncryptPrefs::SetLong("k", -8);
    keep();
    EncryptPrefs::SetDouble("k", 0.5);
    keep();
    EncryptPrefs::SetBool("k", true);
    keep();
    EncryptPrefs::SetShort("k", 3);
    keep();
    EncryptPrefs::SetString("k", "상자 of text");
    keep();
    for (const std::string& text : fuzz::Inputs(202, samples, 3000, kBase64Alphabet, 80)) {
        // Writes the text as it is, without enciphering it, so the typed reads below meet damaged
        // data.
        engine::PlayerPrefs::SetString(stored, text);
        // Each text goes through all seven reads whatever type it was stored as, so a number is
        // also read as a string and a string as a number. The text is printed on failure to make
        // the case repeatable.
        EXPECT_NO_THROW({
            EncryptPrefs::GetInt("k", -1);
            EncryptPrefs::GetLong("k", -1);
            EncryptPrefs::GetFloat("k", -1);
            EncryptPrefs::GetDouble("k", -1);
            EncryptPrefs::GetBool("k", false);
            EncryptPrefs::GetShort("k", -1);
            EncryptPrefs::GetString("k", "none");
        }) << text;
    }
}

// The cipher utility raises its documented error for a text it cannot read, and nothing else.
TEST_F(EncryptPrefsFuzz, CipherTextsDecipherOrRaiseACryptoError) {
    const std::vector<std::string> samples = {AesEncryptor::Encrypt(int32_t{5}), AesEncryptor::Encrypt(2.5),
                                              AesEncryptor::Encrypt(std::string("텍스트 text"))};
    // Counts the texts that all three reads accept. Without it the test would also pass if every
    // single text were refused.
    int read = 0;
    for (const std::string& text : fuzz::Inputs(203, samples, 3000, kBase64Alphabet, 80)) {
        // The first read that throws ends the turn for this text. Only CryptoError is caught, so
        // any other exception type fails the test.
        try {
            AesEncryptor::DecryptString(text);
            AesEncryptor::DecryptInt(text);
            AesEncryptor::DecryptDouble(text);
            ++read;
        } catch (const platform::CryptoError&) {}
    }
    EXPECT_GT(read, 0);
}

TEST(BundleRecordsFuzz, ListAndAssetInfosReadOrFailWithAReason) {
    // Silences the engine's error output, as damaged records are expected here. The sink is set
    // back to null at the end of the test.
    engine::Engine::SetErrorSink([](const std::string&) {});
    const std::vector<std::string> lists = {R"({"streamingBundleList": ["cards", "sounds"]})",
                                            R"({"streamingBundleList": null})"};
    for (const std::string& text : fuzz::Inputs(204, lists, 2000, fuzz::kJsonAlphabet)) {
        std::string error;
        const auto info = Tamri::BundleManager::BundleListInfo::FromJson(text, &error);
        // The error text is created anew in each turn, so a reason left by an earlier input cannot
        // satisfy this check.
        EXPECT_TRUE(info || !error.empty());
        // The second sample has null in place of the list, so the query is also tried on any
        // record that was accepted without names.
        if (info) info->IsStreamingBundle("cards");
    }
    const std::vector<std::string> assets = {
        R"({"a": {"bundleName": "cards", "assetPath": "card/1.png", "managedName": "card1"}, "b": {"managedName": "x"}})"};
    for (const std::string& text : fuzz::Inputs(205, assets, 2000, fuzz::kJsonAlphabet)) {
        std::string error;
        const bool ok = Tamri::AssetManager::ManagedAssetFromBundle::LoadFromJson(text, &error);
        EXPECT_TRUE(ok || !error.empty());
        // A load fills static state, which is cleared after each input so that the next one starts
        // from nothing.
        Tamri::AssetManager::ResetStatics();
    }
    engine::Engine::SetErrorSink(nullptr);
}

// The start-up from a folder whose manifest, bundle info or list file is damaged: it ends,
// initialised or in error, every time.
class BundleStartUpFuzz : public contenttest::ContentCase {};

TEST_F(BundleStartUpFuzz, DamagedFilesEndTheStartUp) {
    const std::string dir = StreamingDir();
    UseSettings(false, "file://" + AssetsDir() + "/Tamri/AssetBundles");
    platform::BundleSource cards;
    cards.name = "cards";
    cards.entries = {{"c.txt", "x"}};
    cards.preload = true;
    platform::BundleSource sounds;
    sounds.name = "sounds";
    sounds.entries = {{"s.txt", "y"}};
    // The dependency makes the manifest matter: both bundles are preloaded, and "sounds" needs
    // "cards".
    sounds.dependencies = {"cards"};
    sounds.preload = true;
    sounds.streaming = true;
    BuildBundles(dir, "{}", {cards, sounds});
    // Intact copies of the three files are kept in memory. They seed the damaged versions and are
    // written back between the loops.
    const std::string manifestBundle = *platform::Files::ReadAll(dir + "/Standalones");
    const auto archive = platform::BundleArchive::Parse(manifestBundle);
    ASSERT_NE(archive, nullptr);
    // The manifest text is an entry inside the "Standalones" archive, so it is damaged in two
    // ways: here as text later packed into a well-formed archive, and further down as the raw
    // bytes of the archive itself.
    const std::string manifest = *archive->Find(platform::BundleManifest::ENTRY_NAME);
    const std::string info = *platform::Files::ReadAll(dir + "/BundleInfo.txt");
    const std::string list = *platform::Files::ReadAll(dir + "/BundleListInfo.txt");

    const auto manifests = fuzz::Inputs(207, {manifest}, 400, fuzz::kJsonAlphabet);
    const auto infos = fuzz::Inputs(208, {info}, 400, fuzz::kJsonAlphabet);
    const auto lists = fuzz::Inputs(209, {list}, 200, fuzz::kJsonAlphabet);
    const auto archives = fuzz::Inputs(210, {manifestBundle}, 200);
    // Puts one file in place and performs a whole start-up, returning whether it initialised. The
    // reset comes first so that the managers of the previous turn do not count as the result of
    // this one.
    auto run = [&](const std::string& file, const std::string& bytes) {
        Tamri::ResetAll();
        // Replaced without the sync of an atomic write: the start-up is what is tested here.
        std::filesystem::remove(dir + "/" + file);
        // The stream is a temporary, destroyed at the end of this statement, so the bytes are
        // flushed and the file is closed before the managers start.
        std::ofstream(dir + "/" + file, std::ios::binary) << bytes;
        StartManagers();
        // An error is an acceptable end. What fails is a start-up that is in neither state when
        // StartManagers returns.
        EXPECT_TRUE(Tamri::BundleManager::isInitialized() || Tamri::BundleManager::isError());
        return Tamri::BundleManager::isInitialized();
    };
    for (const auto& m : manifests)
        run("Standalones", platform::BundleArchive::Write({{platform::BundleManifest::ENTRY_NAME, m}}));
    // Putting the intact file back must give an initialised start-up. This shows that earlier
    // damage left nothing behind, and it means the next loop has only its own file damaged.
    EXPECT_TRUE(run("Standalones", manifestBundle));
    for (const auto& i : infos) run("BundleInfo.txt", i);
    EXPECT_TRUE(run("BundleInfo.txt", info));
    for (const auto& l : lists) run("BundleListInfo.txt", l);
    EXPECT_TRUE(run("BundleListInfo.txt", list));
    // This loop runs last and no start-up follows it, so the intact archive is not written back.
    for (const auto& a : archives) run("Standalones", a);
}

} // namespace
