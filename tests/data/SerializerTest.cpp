/*
 * Tests the saving and loading of objects as binary streams and as JSON, along with two small text
 * helpers. Binary values pass through a formatter, and types it does not know, such as the
 * vectors, need a surrogate registered in its selector before they can be written or read. Loading
 * reports failure by returning a default or null, while saving either throws or returns false
 * depending on the call. The file tests work in a temporary directory that exists for one test
 * only.
 */
#include "data/Serializer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/ParseString.h"
#include "data/UtilFile.h"
#include "framework/VectorSurrogates.h"
#include "platform/Files.h"
#include "platform/NumberFormat.h"

using namespace Tamri;
namespace fs = std::filesystem;
namespace nrbf = platform::nrbf;

namespace {

class SerializerTest : public ::testing::Test {
protected:
    void SetUp() override {
        char t[] = "/tmp/pelmora-serializer-XXXXXX";
        dir = ::mkdtemp(t);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string dir;
};

struct Options {
    std::string name;
    int count = 0;
    bool on = false;
};
// The macro has to stand in the same namespace as Options for the library to find its functions.
// It makes all three members required: reading JSON that lacks one of them throws.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Options, name, count, on)

// A record with vector members, as records handed to the cloud layer may hold.
struct Placed {
    glm::vec3 position{0.0f};
    glm::vec2 size{0.0f};
    std::string label;
    bool operator==(const Placed&) const = default;
};

} // namespace

// Describes how Placed is stored; it must be declared before the first use that serialises the
// type. Write and Read have to agree on the member names, since members are fetched by name. The
// two vectors also need surrogates in the formatter used.
template<> struct platform::nrbf::Traits<Placed> : RecordTraits<Placed, Traits<Placed>> {
    static constexpr const char* kName = "Tamri.Placed";
    static constexpr const char* kLibrary = "Pelmora, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
    static void Write(const Placed& p, ClassBuilder& b) {
        b.Add("position", p.position).Add("size", p.size).Add("label", p.label);
    }
    static void Read(const ClassReader& r, Placed& p) {
        r.Get("position", p.position);
        r.Get("size", p.size);
        r.Get("label", p.label);
    }
};

// The same list is read back by path and from an open stream, which covers both ways in.
TEST_F(SerializerTest, MapsAndValuesRoundTripThroughFiles) {
    std::map<std::string, int32_t> table{{"LEVEL", 3}, {"BET", 500}};
    Serializer::Serialize(dir + "/table.bytes", table);
    auto back = Serializer::DeSerialize<std::map<std::string, int32_t>>(dir + "/table.bytes");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, table);

    std::vector<std::string> list{"a", "b"};
    EXPECT_TRUE(Serializer::Serialize(dir + "/list.bytes", list));
    auto l = Serializer::DeSerialize<std::vector<std::string>>(dir + "/list.bytes");
    ASSERT_TRUE(l);
    EXPECT_EQ(*l, list);

    std::ifstream in(dir + "/list.bytes", std::ios::binary);
    auto s = Serializer::DeSerialize<std::vector<std::string>>(in);
    ASSERT_TRUE(s);
    EXPECT_EQ(*s, list);
}

TEST_F(SerializerTest, ReadFailuresGiveTheDefault) {
    // The default is a shared pointer, and the checks below compare pointers: a failed read
    // returns this very object and not a copy.
    auto def = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{9});
    EXPECT_TRUE(Serializer::Serialize(dir + "/texts.bytes", std::vector<std::string>{"x"}));
    std::ofstream(dir + "/junk.bytes", std::ios::binary) << "not a stream";

    EXPECT_EQ(Serializer::DeSerialize<std::vector<int32_t>>(dir + "/texts.bytes", nullptr, def), def); // another type
    EXPECT_EQ(Serializer::DeSerialize<std::vector<int32_t>>(dir + "/missing.bytes", nullptr, def), def);
    EXPECT_EQ(Serializer::DeSerialize<std::vector<int32_t>>(dir + "/junk.bytes", nullptr, def), def);
    // The cast selects the overload that takes a pointer to bytes.
    EXPECT_EQ(Serializer::DeSerialize<std::vector<int32_t>>(static_cast<const platform::Bytes*>(nullptr), nullptr, def),
              def);
    std::istringstream empty("");
    EXPECT_EQ(Serializer::DeSerialize<std::vector<int32_t>>(empty, nullptr, def), def);
    // The same unreadable type without a default gives null.
    EXPECT_EQ(Serializer::DeSerialize<std::vector<int32_t>>(dir + "/texts.bytes"), nullptr);

    // A stored none is none, even with a default.
    nrbf::BinaryFormatter f;
    // A stored null is a successful read of nothing, so the default is not used; that sets it
    // apart from the failures above.
    std::string null = f.SerializeNull();
    platform::Bytes bytes(null.begin(), null.end());
    EXPECT_EQ(Serializer::DeSerialize<std::vector<int32_t>>(bytes, nullptr, def), nullptr);
}

TEST_F(SerializerTest, WriteFailuresRaiseForMapsAndReportFalseForValues) {
    std::ofstream(dir + "/file", std::ios::binary) << "x";
    // A regular file stands where a directory would be needed, so the open fails whatever rights
    // the test runs with.
    const std::string bad = dir + "/file/under-a-file.bytes";
    // Maps go through an overload that lets the error out, while other values report it as false.
    // A caller has to know which of the two it is using.
    EXPECT_THROW(Serializer::Serialize(bad, std::map<std::string, int32_t>{{"a", 1}}), std::exception);
    EXPECT_FALSE(Serializer::Serialize(bad, std::vector<int32_t>{1}));
    // A value that cannot be serialised (a vector without its surrogate) is a failure as well.
    EXPECT_FALSE(Serializer::Serialize(dir + "/v.bytes", Placed{}));
    // The failed save leaves no empty or partial file behind.
    EXPECT_FALSE(fs::exists(dir + "/v.bytes"));
}

TEST_F(SerializerTest, VectorsNeedTheirSurrogates) {
    // Without a selector a vector member cannot be written.
    nrbf::BinaryFormatter plain;
    EXPECT_THROW(plain.Serialize(glm::vec3(1, 2, 3)), nrbf::Error);

    // A null selector is ignored.
    Vector2Extensions::AddVector2Surrogate(nullptr);
    Vector3Extensions::AddVector3Surrogate(nullptr);

    // This formatter comes with the 3-float surrogate already in its selector.
    nrbf::BinaryFormatter f3 = Vector3Extensions::CreateBinaryFormatter();
    std::string bytes = f3.Serialize(glm::vec3(1, 2, 3));
    nrbf::Value v = nrbf::Read(bytes);
    const nrbf::ClassObject& o = v.AsClass();
    EXPECT_EQ(o.name, kVector3TypeName);
    // The stream is opened up to check its layout: three members named x, y and z, in that order,
    // each a single float. Stored data depends on these names.
    ASSERT_EQ(o.members.size(), 3u);
    const char* names[] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(o.members[i].name, names[i]);
        EXPECT_EQ(o.members[i].type, nrbf::TypeInfo::Primitive(nrbf::PrimitiveType::Single));
        EXPECT_EQ(o.members[i].value.AsSingle(), float(i + 1));
    }
    auto back = f3.Deserialize<glm::vec3>(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, glm::vec3(1, 2, 3));

    nrbf::BinaryFormatter f2 = Vector2Extensions::CreateBinaryFormatter();
    auto v2 = f2.Deserialize<glm::vec2>(f2.Serialize(glm::vec2(-1.5f, 4)));
    ASSERT_TRUE(v2);
    EXPECT_EQ(*v2, glm::vec2(-1.5f, 4));
    // A 2-float vector lacks the "z" a 3-float vector is built from.
    nrbf::BinaryFormatter both = Vector3Extensions::CreateBinaryFormatter();
    // With both surrogates present the 2-float vector can be written, so the error comes from
    // reading it as three floats: only x and y are there.
    Vector2Extensions::AddVector2Surrogate(both.surrogateSelector.get());
    EXPECT_THROW(both.Deserialize<glm::vec3>(both.Serialize(glm::vec2(1, 2))), nrbf::Error);
}

TEST_F(SerializerTest, VectorsReadFromTheirMembersWhateverTheTypeName) {
    // Values stored by an earlier build carry that build's type names.
    auto stored = [](const char* type, std::initializer_list<std::pair<const char*, float>> members) {
        // Builds a stream by hand with any type name and any members, which the formatter itself
        // would not write.
        nrbf::SerializationInfo info;
        info.SetType(type, "OlderLibrary, Version=0.0.0.0");
        info.SetValueType(true);
        for (const auto& [name, v] : members) info.AddValue(name, v);
        return nrbf::Write(info.ToValue());
    };
    nrbf::BinaryFormatter both = Vector3Extensions::CreateBinaryFormatter();
    Vector2Extensions::AddVector2Surrogate(both.surrogateSelector.get());
    // The type name matches neither current vector. The target type picks the surrogate, and the
    // members are then found by name.
    auto v3 = both.Deserialize<glm::vec3>(stored("Older.Vector3", {{"x", 1.f}, {"y", 2.f}, {"z", 3.f}}));
    ASSERT_TRUE(v3);
    EXPECT_EQ(*v3, glm::vec3(1, 2, 3));
    auto v2 = both.Deserialize<glm::vec2>(stored("Older.Vector2", {{"x", -1.f}, {"y", 0.5f}}));
    ASSERT_TRUE(v2);
    EXPECT_EQ(*v2, glm::vec2(-1.f, 0.5f));
    EXPECT_THROW(both.Deserialize<glm::vec2>(stored("Older.Vector2", {{"x", 1.f}})), nrbf::Error) << "a missing member";
}

TEST_F(SerializerTest, RecordsWithVectorMembersReadThroughTheSharedSelector) {
    nrbf::BinaryFormatter f;
    // One selector serves both vector types, so a record that mixes them can be written in a
    // single pass.
    f.surrogateSelector = std::make_shared<nrbf::SurrogateSelector>();
    Vector3Extensions::AddVector3Surrogate(f.surrogateSelector.get());
    Vector2Extensions::AddVector2Surrogate(f.surrogateSelector.get());
    Placed p{{1, 2, 3}, {4, 5}, "card"};
    std::string bytes = f.Serialize(p);
    platform::Bytes buffer(bytes.begin(), bytes.end());
    // The formatter is passed by pointer and stays with the caller. Leaving it out uses a default
    // one, which fails on these bytes.
    auto back = Serializer::DeSerialize<Placed>(buffer, &f);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, p);
    // The default formatter has no surrogates: the same bytes give the default.
    EXPECT_EQ(Serializer::DeSerialize<Placed>(buffer), nullptr);
}

TEST_F(SerializerTest, JsonRecords) {
    // The Korean text checks that names outside ASCII survive the file.
    Options o{"규칙", 3, true};
    UtilFile::SaveObjectToJson(o, dir + "/o.json");
    auto back = UtilFile::LoadJsonToObject<Options>(dir + "/o.json");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "규칙");
    EXPECT_EQ(back->count, 3);
    EXPECT_TRUE(back->on);
    // Saving indents by default, so the file has line breaks; passing false writes a single line.
    EXPECT_NE(platform::Files::ReadAll(dir + "/o.json")->find('\n'), std::string::npos);
    UtilFile::SaveObjectToJson(o, dir + "/flat.json", false);
    EXPECT_EQ(platform::Files::ReadAll(dir + "/flat.json")->find('\n'), std::string::npos);

    // Four kinds of bad input all give null without throwing: no file, broken JSON, a JSON null,
    // and a number where a string belongs.
    EXPECT_EQ(UtilFile::LoadJsonToObject<Options>(dir + "/missing.json"), nullptr);
    std::ofstream(dir + "/bad.json") << "{ \"name\": ";
    EXPECT_EQ(UtilFile::LoadJsonToObject<Options>(dir + "/bad.json"), nullptr);
    std::ofstream(dir + "/null.json") << "null";
    EXPECT_EQ(UtilFile::LoadJsonToObject<Options>(dir + "/null.json"), nullptr);
    std::ofstream(dir + "/wrong.json") << "{\"name\": 5}";
    EXPECT_EQ(UtilFile::LoadJsonToObject<Options>(dir + "/wrong.json"), nullptr);
    // Saving is stricter than loading: o.json is a file, so nothing can be created beneath it, and
    // the error reaches the caller.
    EXPECT_THROW(UtilFile::SaveObjectToJson(o, dir + "/o.json/x.json"), std::exception);
}

TEST(UtilFile, FileLengthToString) {
    // The culture decides the decimal mark, so it is fixed for the table. It applies to the whole
    // process and is therefore set back at the end.
    platform::Culture::SetCurrent("en-US");
    // The unit is chosen before rounding: 1048575 is below 1 MB, so it stays in KB, and 1023.999
    // rounds to "1024 KB". At most two decimals are kept, without trailing zeros: 1536 / 1024 is
    // "1.5 KB", and five and a third MB is "5.33 MB".
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0 Bytes"},
        {1023, "1023 Bytes"},
        {1024, "1 KB"},
        {1536, "1.5 KB"},
        {1048575, "1024 KB"},
        {1048576, "1 MB"},
        {5 * 1048576 + 1048576 / 3, "5.33 MB"},
        {int64_t(1) << 30, "1 GB"},
        {int64_t(1) << 40, "1 TB"},
        {int64_t(3) << 40, "3 TB"},
    };
    for (auto [n, text] : cases) EXPECT_EQ(UtilFile::FileLengthToString(n), text) << n;
    platform::Culture::SetCurrent("");
}

TEST(ParseString, ParsesWholeNumbersWithoutFailing) {
    // Starting from 5 shows that the call on empty text sets the result to 0 and does not just
    // leave it alone.
    int32_t r = 5;
    EXPECT_FALSE(ParseString::CheckString("", r));
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(ParseString::CheckString("x", r));

    // Spaces around the number and a leading sign are accepted. Fractions, empty text and words
    // give the fallback of 7, as does 2147483648, one more than an int32 can hold; -2147483648 is
    // the lowest value that fits.
    const std::pair<const char*, int32_t> cases[] = {
        {" 42 ", 42}, {"-7", -7}, {"+3", 3},         {"4.2", 7},
        {"", 7},      {"abc", 7}, {"2147483648", 7}, {"-2147483648", INT32_MIN},
    };
    for (auto [text, expected] : cases) EXPECT_EQ(ParseString::ToInt(text, 7), expected) << text;
    // TryParse has no fallback: a failure returns false and leaves 0 in the result.
    EXPECT_FALSE(ParseString::TryParse("", r));
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(ParseString::TryParse("12", r));
    EXPECT_EQ(r, 12);
}
