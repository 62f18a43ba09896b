/*
 * Checks a reader and writer of .NET BinaryFormatter streams against bytes spelled out by hand, by
 * round trips and by damaged input. Bytes joins hex and text pieces into whole streams;
 * SampleRecord is the value that RecordBytes encodes, so the two must change together.
 * BinaryFormatter converts typed C++ values, using Traits for Record, while Read and Write work on
 * untyped Value graphs, which the tests build or alter directly to get shapes the typed side does
 * not produce. The streams made here also serve as samples for the damage tests, some of which
 * patch them at computed offsets.
 */
#include "platform/Nrbf.h"

#include <gtest/gtest.h>

#include <random>

using namespace platform::nrbf;

namespace {

// "0B 01 00" -> bytes; text pieces are appended as they stand.
struct Bytes {
    std::string b;
    // Reads two digits at a time and skips spaces between pairs, so fields can be grouped as one
    // likes. Numbers are little-endian: 0B000000 is 11 and FCFFFFFF is -4. Digits must come in
    // pairs, and stoi throws when it finds no hex digit.
    Bytes& hex(const char* h) {
        std::string s(h);
        for (size_t i = 0; i < s.size();) {
            if (s[i] == ' ') {
                ++i;
                continue;
            }
            b += static_cast<char>(std::stoi(s.substr(i, 2), nullptr, 16));
            i += 2;
        }
        return *this;
    }
    // Adds no length of its own: the length byte has to be given by the hex piece before it, as 06
    // stands before "_items".
    Bytes& text(const char* t) {
        b += t;
        return *this;
    }
};

// Its 62 bytes are counted by the length byte 3E in RecordBytes, so another text here needs
// another length there.
constexpr const char* kLib = "Pelmora, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

// The shape of the play record: eleven members in declaration order.
struct Record {
    int32_t totalWin = 0, totalLose = 0;
    int64_t totalEarn = 0, totalLoss = 0, topEarn = 0;
    int32_t topStreak = 0, curStreak = 0, topScore = 0, topGo = 0, goCount = 0, stopCount = 0;
    // Compares all eleven members, which lets the round trips check a whole record with one
    // EXPECT_EQ.
    bool operator==(const Record&) const = default;
};

} // namespace

// A specialization must be declared in a namespace that encloses the template's own, so the
// unnamed namespace is closed before it and reopened after it. It also has to stand before the
// first use of Record with the formatter.
template<> struct platform::nrbf::Traits<Record> : RecordTraits<Record, Traits<Record>> {
    static constexpr const char* kName = "Pelmora.RecordSave";
    static constexpr const char* kLibrary = kLib;
    // The order of the Add calls is the order in the stream, and the C++ type of each value picks
    // its type code: int32_t gives 08 and int64_t gives 09. Reordering them or changing a type
    // breaks the match with RecordBytes.
    static void Write(const Record& r, ClassBuilder& b) {
        b.Add("m_iTotalWin", r.totalWin).Add("m_iTotalLose", r.totalLose);
        b.Add("m_iTotalEarnMoney", r.totalEarn).Add("m_iTotalLossMoney", r.totalLoss).Add("m_iTopEarnMoney", r.topEarn);
        b.Add("m_iTopWinStreak", r.topStreak).Add("m_iCurWinStreak", r.curStreak).Add("m_iTopScore", r.topScore);
        b.Add("m_iTopGoCount", r.topGo).Add("m_iGoCount", r.goCount).Add("m_iStopCount", r.stopCount);
    }
    // Looks members up by name, so it does not depend on their order and passes over names it does
    // not ask for. A missing member or one of another type ends in Error.
    static void Read(const ClassReader& r, Record& o) {
        r.Get("m_iTotalWin", o.totalWin);
        r.Get("m_iTotalLose", o.totalLose);
        r.Get("m_iTotalEarnMoney", o.totalEarn);
        r.Get("m_iTotalLossMoney", o.totalLoss);
        r.Get("m_iTopEarnMoney", o.topEarn);
        r.Get("m_iTopWinStreak", o.topStreak);
        r.Get("m_iCurWinStreak", o.curStreak);
        r.Get("m_iTopScore", o.topScore);
        r.Get("m_iTopGoCount", o.topGo);
        r.Get("m_iGoCount", o.goCount);
        r.Get("m_iStopCount", o.stopCount);
    }
};

namespace {

// The 17 header bytes that a stream begins with: record type 0, root id 1, header id -1, then
// version 1 and 0. The root object of a test stream must therefore have id 1.
const std::string kHeader = Bytes().hex("00 01000000 FFFFFFFF 01000000 00000000").b;

// A list of three over an array of four: _size tells how many items count, and the fourth slot is
// a spare zero that the writer has to produce as well. The malformed-stream test computes offsets
// from this layout, so a piece added or removed here shifts them.
std::string IntListBytes() {
    return Bytes()
        .hex("00 01000000 FFFFFFFF 01000000 00000000") // header: root 1, version 1.0
        .hex("04 01000000 7E") // system class, id 1, name of 126 bytes
        .text(
            "System.Collections.Generic.List`1[[System.Int32, mscorlib, Version=4.0.0.0, "
            "Culture=neutral, PublicKeyToken=b77a5c561934e089]]")
        .hex("03000000") // three members
        .hex("06")
        .text("_items")
        .hex("05")
        .text("_size")
        .hex("08")
        .text("_version")
        .hex("07 00 00") // primitive array, primitive, primitive
        .hex("08 08 08") // Int32 each
        .hex("09 02000000") // _items: reference to object 2
        .hex("03000000 03000000") // _size 3, _version 3
        .hex("0F 02000000 04000000 08") // primitive array 2, length 4, Int32
        .hex("01000000 02000000 03000000 00000000")
        .hex("0B")
        .b;
}

// The record is described first, with names, then type kinds, then primitive types, and its values
// follow in the same order without tags. For example A086010000000000 read from the low byte is
// 0x186A0, the 100000 of m_iTotalEarnMoney.
std::string RecordBytes() {
    return Bytes()
        .hex("00 01000000 FFFFFFFF 01000000 00000000")
        .hex("0C 02000000 3E")
        .text(kLib) // library 2, 62 bytes
        .hex("05 01000000 12")
        .text("Pelmora.RecordSave") // class 1, 18 bytes
        .hex("0B000000") // eleven members
        .hex("0B")
        .text("m_iTotalWin")
        .hex("0C")
        .text("m_iTotalLose")
        .hex("11")
        .text("m_iTotalEarnMoney")
        .hex("11")
        .text("m_iTotalLossMoney")
        .hex("0F")
        .text("m_iTopEarnMoney")
        .hex("0F")
        .text("m_iTopWinStreak")
        .hex("0F")
        .text("m_iCurWinStreak")
        .hex("0B")
        .text("m_iTopScore")
        .hex("0D")
        .text("m_iTopGoCount")
        .hex("0A")
        .text("m_iGoCount")
        .hex("0C")
        .text("m_iStopCount")
        .hex("00 00 00 00 00 00 00 00 00 00 00") // all primitive
        .hex("08 08 09 09 09 08 08 08 08 08 08") // Int32 x2, Int64 x3, Int32 x6
        .hex("02000000") // in library 2
        .hex("03000000 01000000") // 3 wins, 1 loss
        .hex("A086010000000000 1027000000000000 50C3000000000000") // 100000, 10000, 50000
        .hex("03000000 00000000 15000000 02000000 05000000 04000000") // 3, 0, 21, 2, 5, 4
        .hex("0B")
        .b;
}

// The fields are set in stream order, to be read side by side with the last value lines of
// RecordBytes.
Record SampleRecord() {
    Record r;
    r.totalWin = 3;
    r.totalLose = 1;
    r.totalEarn = 100000;
    r.totalLoss = 10000;
    r.topEarn = 50000;
    r.topStreak = 3;
    r.curStreak = 0;
    r.topScore = 21;
    r.topGo = 2;
    r.goCount = 5;
    r.stopCount = 4;
    return r;
}

} // namespace

TEST(Nrbf, IntListMatchesHandCheckedBytes) {
    BinaryFormatter f;
    std::vector<int32_t> list{1, 2, 3};
    // Writing and reading are each compared with the fixed bytes, because a mistake made alike in
    // both directions would pass a plain round trip.
    EXPECT_EQ(f.Serialize(list), IntListBytes());
    auto back = f.Deserialize<std::vector<int32_t>>(IntListBytes());
    // The result is a pointer that can be null, so it is checked before it is followed.
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, list);
}

TEST(Nrbf, PlayRecordMatchesHandCheckedBytes) {
    BinaryFormatter f;
    EXPECT_EQ(f.Serialize(SampleRecord()), RecordBytes());
    auto back = f.Deserialize<Record>(RecordBytes());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, SampleRecord());
}

TEST(Nrbf, BoolListNameUsesATwoByteLength) {
    // The list's type name is 128 bytes long, so its length prefix takes two bytes (80 01).
    BinaryFormatter f;
    // Each bool takes a whole byte in the stream, and the spare fourth slot is written as false.
    std::string bytes = f.Serialize(std::vector<bool>{true, false, true});
    std::string expected = Bytes()
                               .hex("00 01000000 FFFFFFFF 01000000 00000000 04 01000000 8001")
                               .text(
                                   "System.Collections.Generic.List`1[[System.Boolean, mscorlib, Version=4.0.0.0, "
                                   "Culture=neutral, PublicKeyToken=b77a5c561934e089]]")
                               .hex("03000000 06")
                               .text("_items")
                               .hex("05")
                               .text("_size")
                               .hex("08")
                               .text("_version")
                               .hex("07 00 00 01 08 08 09 02000000 03000000 03000000")
                               .hex("0F 02000000 04000000 01 01 00 01 00 0B")
                               .b;
    EXPECT_EQ(bytes, expected);
    auto back = f.Deserialize<std::vector<bool>>(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, (std::vector<bool>{true, false, true}));
}

TEST(Nrbf, TextListsRoundTripWithEmptyKoreanAndLongTexts) {
    BinaryFormatter f;
    // The 300 letters need a length of two bytes (AC 02), and the two equal texts show that a
    // repeated text comes back in both places.
    std::vector<std::string> list{"", "쿠폰-2024", std::string(300, 'x'), "same", "same"};
    // Goes through each leading part of the list, from the empty one up to all five texts.
    for (size_t n = 0; n <= list.size(); ++n) {
        std::vector<std::string> part(list.begin(), list.begin() + n);
        auto back = f.Deserialize<std::vector<std::string>>(f.Serialize(part));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, part);
    }
}

TEST(Nrbf, ReadsDictionaryWithNegativeIdsAndReusedMetadata) {
    // Value types written in place with negative ids, the pair class repeated through ClassWithId,
    // a string referenced a second time, and the usual comparer object.
    // Length-prefixed texts (the generic names are longer than 127 bytes).
    auto lps = [](const std::string& t) {
        std::string out;
        size_t n = t.size();
        do {
            uint8_t b = n & 0x7F;
            n >>= 7;
            out += static_cast<char>(n ? (b | 0x80) : b);
        } while (n);
        return out + t;
    };
    const std::string sys = ", mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
    const std::string args = "[[System.String" + sys + "],[System.Int32" + sys + "]]";
    const std::string kvp = "System.Collections.Generic.KeyValuePair`2" + args;
    const std::string dict = "System.Collections.Generic.Dictionary`2" + args;
    const std::string cmp = "System.Collections.Generic.GenericEqualityComparer`1[[System.String" + sys + "]]";

    std::string s = kHeader;
    s += Bytes().hex("04 01000000").b + lps(dict);
    // Four members follow: their names, then their kinds (primitive, system class, primitive,
    // system class), then the details of each kind in the same order. The 08 that ends this piece
    // belongs to Version, and the next line adds the comparer's name, another 08 for HashSize and
    // the pair array's name.
    s += Bytes()
             .hex("04000000 07")
             .text("Version")
             .hex("08")
             .text("Comparer")
             .hex("08")
             .text("HashSize")
             .hex("0D")
             .text("KeyValuePairs")
             .hex("00 03 00 03 08")
             .b;
    s += lps(cmp) + Bytes().hex("08").b + lps(kvp + "[]");
    // The member values: version 2, a reference to object 2, hash size 3 and a reference to object
    // 3. Both objects come later in the stream, so the reader must accept forward references.
    s += Bytes().hex("02000000 09 02000000 03000000 09 03000000").b;
    s += Bytes().hex("04 02000000").b + lps(cmp) + Bytes().hex("00000000").b;
    // Object 3 is a one-dimensional array of two pairs; its items follow in place.
    s += Bytes().hex("07 03000000 00 01000000 02000000 03").b + lps(kvp);
    // The first pair has id -4 and carries the full class description, which the second pair
    // reuses by that id.
    s += Bytes().hex("04 FCFFFFFF").b + lps(kvp);
    s += Bytes()
             .hex("02000000 03")
             .text("key")
             .hex("05")
             .text("value")
             .hex("01 00 08")
             .hex("06 05000000 03")
             .text("one")
             .hex("01000000")
             .b;
    // The second pair has id -6, takes its class from -4, and refers to text 5, "one", for its
    // key.
    s += Bytes().hex("01 FAFFFFFF FCFFFFFF 09 05000000 02000000").b; // same key text again
    s += Bytes().hex("0B").b;

    using Table = std::map<std::string, int32_t>;
    BinaryFormatter f;
    // The second pair repeats the key "one": a dictionary must refuse it.
    EXPECT_THROW(f.Deserialize<Table>(s), Error);

    // With a distinct second key the stream reads.
    std::string ok = s;
    size_t at = ok.find(Bytes().hex("09 05000000 02000000").b);
    ASSERT_NE(at, std::string::npos);
    // Swaps the nine bytes of reference and value for a new text record, id 7, and the same value
    // 2. The new piece is longer, which is fine because the stream holds no offsets.
    ok.replace(at, 9, Bytes().hex("06 07000000 03").text("two").hex("02000000").b);
    auto back = f.Deserialize<Table>(ok);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, (Table{{"one", 1}, {"two", 2}}));

    // Our own writer's form of the same map reads back too.
    auto again = f.Deserialize<Table>(f.Serialize(*back));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *back);
    // The empty map is a case of its own, as there are no pairs to write or to take a class
    // description from.
    std::map<std::string, std::string> empty;
    auto e = f.Deserialize<std::map<std::string, std::string>>(f.Serialize(empty));
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->empty());
}

TEST(Nrbf, NullRootReadsAsNone) {
    BinaryFormatter f;
    // A null root is a valid stream that holds no list, so it gives a null pointer and not an
    // Error or an empty list.
    EXPECT_EQ(f.Deserialize<std::vector<int32_t>>(f.SerializeNull()), nullptr);
}

TEST(Nrbf, AnotherShapeIsAnError) {
    BinaryFormatter f;
    std::string ints = f.Serialize(std::vector<int32_t>{1});
    std::string texts = f.Serialize(std::vector<std::string>{"a"});
    EXPECT_THROW(f.Deserialize<std::vector<std::string>>(ints), Error);
    // Refused although each int32 would fit an int64: the element type must match, and no widening
    // is done.
    EXPECT_THROW(f.Deserialize<std::vector<int64_t>>(ints), Error);
    EXPECT_THROW(f.Deserialize<std::vector<int32_t>>(texts), Error);
    EXPECT_THROW(f.Deserialize<Record>(ints), Error);
    EXPECT_THROW(f.Deserialize<std::vector<int32_t>>(RecordBytes()), Error);
}

TEST(Nrbf, RecordToleratesExtraMembersButNotMissingOnes) {
    BinaryFormatter f;
    ClassBuilder extra(f, "Pelmora.RecordSave", kLib);
    Record r = SampleRecord();
    Traits<Record>::Write(r, extra);
    // Added after the eleven known members, under the same class name, as a later form of the
    // record might have it.
    extra.Add("m_iFutureField", int32_t{9});
    auto back = f.Deserialize<Record>(Write(extra.Build()));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, r);

    ClassBuilder missing(f, "Pelmora.RecordSave", kLib);
    // One member of eleven is present, so the read must fail and not fill the rest with defaults.
    missing.Add("m_iTotalWin", int32_t{1});
    EXPECT_THROW(f.Deserialize<Record>(Write(missing.Build())), Error);

    ClassBuilder wrongType(f, "Pelmora.RecordSave", kLib);
    Traits<Record>::Write(r, wrongType);
    // The built value gives out its object as const, so the cast is needed to alter it. The shared
    // pointer keeps the object alive after the temporary value is gone.
    auto obj = std::const_pointer_cast<ClassObject>(wrongType.Build().classPtr());
    // Index 2 is m_iTotalEarnMoney, the third member added. Type and value are changed together,
    // because Write refuses a member whose value does not fit its type, and the error wanted here
    // is the reader's.
    obj->members[2].type = TypeInfo::Primitive(PrimitiveType::Int32); // a long stored as int
    obj->members[2].value = Value::Int32(5);
    EXPECT_THROW(f.Deserialize<Record>(Write(Value::Class(obj))), Error);
}

TEST(Nrbf, WriterRefusesInconsistentValues) {
    auto obj = std::make_shared<ClassObject>();
    obj->name = "X";
    obj->members.push_back({"a", TypeInfo::Primitive(PrimitiveType::Int32), Value::String("no")});
    EXPECT_THROW(Write(Value::Class(obj)), Error);
    // Puts the first member right, so the next refusal can come only from the second member
    // repeating the name "a".
    obj->members[0] = {"a", TypeInfo::Primitive(PrimitiveType::Int32), Value::Int32(1)};
    obj->members.push_back({"a", TypeInfo::Primitive(PrimitiveType::Int32), Value::Int32(2)});
    EXPECT_THROW(Write(Value::Class(obj)), Error);
    // A bare number cannot be the root of a stream; the malformed list below has the reader's side
    // of this.
    EXPECT_THROW(Write(Value::Int32(1)), Error);
}

TEST(Nrbf, OnlyObjectsOfTheSameShapeShareTheirClassRecord) {
    // Two distinct objects in members "a" and "b": the second refers to the first one's class
    // record only when name, member names and member types all agree.
    auto point = [](const char* member, PrimitiveType type, int32_t v) {
        auto o = std::make_shared<ClassObject>();
        o->name = "Shape.Point";
        o->library = kLib;
        o->members.push_back({member, TypeInfo::Primitive(type), Value::Int32(v)});
        // Replaces the value as well as the type, since the two have to agree for Write to accept
        // the object.
        if (type == PrimitiveType::Int64) o->members.back().value = Value::Int64(v);
        return o;
    };
    struct Case {
        const char* what;
        const char* member;
        PrimitiveType type;
        bool shared;
    };
    for (const Case& c : {Case{"same shape", "x", PrimitiveType::Int32, true},
                          Case{"another member type", "x", PrimitiveType::Int64, false},
                          Case{"another member name", "y", PrimitiveType::Int32, false}}) {
        auto outer = std::make_shared<ClassObject>();
        outer->name = "Shape.Pair";
        outer->library = kLib;
        outer->members.push_back(
            {"a", TypeInfo::Class("Shape.Point", kLib), Value::Class(point("x", PrimitiveType::Int32, 1))});
        outer->members.push_back({"b", TypeInfo::Class("Shape.Point", kLib), Value::Class(point(c.member, c.type, 2))});
        const std::string bytes = Write(Value::Class(outer));
        // The name stands in the pair's two member types and in every full class record.
        size_t names = 0;
        for (size_t at = bytes.find("Shape.Point"); at != std::string::npos; at = bytes.find("Shape.Point", at + 1))
            ++names;
        // Two member types and one full record make 3; a second object that needs its own full
        // record makes 4.
        EXPECT_EQ(names, c.shared ? 3u : 4u) << c.what;
        const Value back = Read(bytes);
        EXPECT_EQ(back.AsClass().Get("a").AsClass().Get("x").AsInt32(), 1) << c.what;
        // Points into the graph that back holds, so back must stay alive while it is used.
        const Value& b = back.AsClass().Get("b").AsClass().Get(c.member);
        EXPECT_EQ(c.type == PrimitiveType::Int64 ? b.AsInt64() : b.AsInt32(), 2) << c.what;
    }
}

TEST(Nrbf, SharedObjectsAreWrittenOnceAndReadBackShared) {
    auto arr = std::make_shared<ArrayObject>();
    arr->element = TypeInfo::Primitive(PrimitiveType::Int32);
    arr->items = {Value::Int32(7)};
    auto obj = std::make_shared<ClassObject>();
    obj->name = "Pair";
    obj->library = kLib;
    obj->members.push_back({"a", TypeInfo::PrimitiveArray(PrimitiveType::Int32), Value::Array(arr)});
    obj->members.push_back({"b", TypeInfo::PrimitiveArray(PrimitiveType::Int32), Value::Array(arr)});
    Value back = Read(Write(Value::Class(obj)));
    const ClassObject& c = back.AsClass();
    // Compares the pointers and not the contents: both members must hold the same array, where two
    // equal copies would fail.
    EXPECT_EQ(c.Get("a").arrayPtr(), c.Get("b").arrayPtr());
    EXPECT_EQ(c.Get("a").AsArray().items.at(0).AsInt32(), 7);
}

// Malformed streams: each must be refused with Error, never crash or allocate without bound.
TEST(Nrbf, MalformedStreamsAreRefused) {
    std::string list = IntListBytes();
    // Overwrites bytes without changing the length, so offsets computed for the whole list remain
    // right and a case differs from the good stream in one place.
    auto patched = [&](size_t at, const std::string& bytes) {
        std::string s = list;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    // Comes to 149. From there 4 bytes are the member count and 22 the three names with their
    // length bytes; the three kinds then start at +26, the three primitive types at +29 and the
    // _items reference at +32, with its id one byte further.
    const size_t nameEnd = 17 + 1 + 4 + 1 + 126; // header, type, id, length byte, name
    // Counted from the end: 1 byte for the end record, 16 for four Int32 items and 10 for the
    // array's own head. In that head the id is at +1, the length at +5 and the element type at +9.
    const size_t arrayRecord = list.size() - 1 - 16 - 10;
    // Two cases need a sum. The text length FF has its high bit set, so it also takes in the S
    // after it (53): 127 + 83 * 128 is 10751, far beyond the stream. The array of another element
    // type gets length 8 and the code for Int16, which again fills 16 bytes, so the type alone is
    // out of place.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"header only", kHeader},
        {"no header", list.substr(17)},
        {"wrong version", patched(9, Bytes().hex("02000000").b)},
        {"trailing data", list + "x"},
        {"missing end", list.substr(0, list.size() - 1)},
        {"unknown record type", kHeader + Bytes().hex("16 0B").b},
        {"class without member types", kHeader + Bytes().hex("02 01000000 01 41 00000000 0B").b},
        {"negative member count", patched(nameEnd, Bytes().hex("FFFFFFFF").b)},
        {"huge member count", patched(nameEnd, Bytes().hex("FFFFFF7F").b)},
        {"invalid member type", patched(nameEnd + 4 + 22, Bytes().hex("09").b)},
        {"invalid primitive type", patched(nameEnd + 4 + 25, Bytes().hex("04").b)},
        {"reference to unknown id", patched(nameEnd + 4 + 28 + 1, Bytes().hex("63000000").b)},
        {"reference to the root (cycle)", patched(nameEnd + 4 + 28 + 1, Bytes().hex("01000000").b)},
        {"huge array length", patched(arrayRecord + 5, Bytes().hex("FFFFFF7F").b)},
        {"negative array length", patched(arrayRecord + 5, Bytes().hex("FFFFFFFF").b)},
        {"repeated object id", patched(arrayRecord + 1, Bytes().hex("01000000").b)},
        {"object id zero", patched(arrayRecord + 1, Bytes().hex("00000000").b)},
        {"array of another element type", patched(arrayRecord + 5, Bytes().hex("08000000 07").b)},
        {"text length past the end", patched(18 + 4, Bytes().hex("FF").b)},
        {"text length too many bytes", kHeader + Bytes().hex("06 01000000 FF FF FF FF FF 01 0B").b},
        {"text not UTF-8", kHeader + Bytes().hex("06 01000000 02 C0 80 0B").b},
        {"unknown library", kHeader + Bytes().hex("05 01000000 01 41 00000000 07000000 0B").b},
        {"repeated library", kHeader + Bytes().hex("0C 02000000 01 41 0C 02000000 01 42 0B").b},
        {"unknown class metadata", kHeader + Bytes().hex("01 01000000 05000000 0B").b},
        {"null run outside an array", kHeader + Bytes().hex("04 01000000 01 41 01000000 01 61 01 0D 05 0B").b},
        {"null run beyond the array", kHeader + Bytes().hex("11 01000000 02000000 0D 03 0B").b},
        {"huge null run", kHeader + Bytes().hex("10 01000000 FFFFFF7F 0E FFFFFF7F 0B").b},
        {"multidimensional array", kHeader + Bytes().hex("07 01000000 02 02000000 01000000 01000000 00 08 0B").b},
        {"root missing", kHeader + Bytes().hex("06 05000000 01 41 0B").b},
        {"primitive at top level", kHeader + Bytes().hex("08 08 01000000 0B").b},
    };
    for (const auto& c : cases) EXPECT_THROW(Read(c.bytes), Error) << c.what;

    // Deep nesting of in-place objects is refused rather than recursing without bound.
    std::string deep = kHeader;
    // Each round opens an object array of one item, and that item is the next round's array, so
    // the depth reaches 200. The ids 1 to 200 fit in the low byte, with the three zero bytes after
    // it completing the number.
    for (int i = 0; i < 200; ++i)
        deep += Bytes().hex("10").b + std::string(1, char(i + 1)) + Bytes().hex("000000 01000000").b;
    deep += Bytes().hex("0A").b;
    EXPECT_THROW(Read(deep), Error);
}

TEST(Nrbf, EveryTruncationAndEveryByteFlipIsHandled) {
    BinaryFormatter f;
    const std::string samples[] = {
        IntListBytes(),
        RecordBytes(),
        f.Serialize(std::vector<std::string>{"a", "", "b"}),
        f.Serialize(std::map<std::string, int32_t>{{"k", 1}, {"l", 2}}),
    };
    for (const std::string& s : samples) {
        // Takes each proper prefix, from the empty one to the stream without its last byte; the
        // end record alone missing is enough to be refused.
        for (size_t n = 0; n < s.size(); ++n) EXPECT_THROW(Read(s.substr(0, n)), Error) << n;
        // A flipped byte is refused, or it reads as a well-formed graph: one that writes a stream
        // which reads back and writes again to the same bytes. The stream's first byte (its
        // header record) and last byte (its end record) are never let through.
        int refused = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            // The lowest bit, the highest bit and all eight: none of the masks is zero, so the
            // byte really changes each time.
            for (uint8_t mask : {0x01, 0x80, 0xFF}) {
                std::string m = s;
                m[i] = static_cast<char>(m[i] ^ mask);
                Value v;
                try {
                    v = Read(m);
                } catch (const Error&) {
                    ++refused;
                    continue;
                }
                EXPECT_TRUE(i != 0 && i != s.size() - 1) << "byte " << i << " ^ " << int(mask) << " was let through";
                std::string again;
                ASSERT_NO_THROW(again = Write(v)) << "byte " << i << " ^ " << int(mask);
                // Compared with the writer's own output and not with m, because a damaged stream
                // may be accepted in a form the writer would not use.
                EXPECT_EQ(Write(Read(again)), again) << "byte " << i << " ^ " << int(mask);
            }
        }
        // Guards against a reader that lets everything through, for which the checks above might
        // still hold.
        EXPECT_GT(refused, 0);
    }
    // Random damage of several bytes at once, read as a play record: a stream is refused, or it
    // reads as a well-formed graph, and a record it gives writes a stream that reads back to the
    // same record. Damage that spares the record's shape (a changed number) still reads.
    std::mt19937 rng(12345);
    int refused = 0, records = 0;
    for (int k = 0; k < 5000; ++k) {
        // The 4 is the number of samples and has to follow the array above. Only the second sample
        // holds a Record, so much of the refusal here comes from reading another shape.
        const std::string& sample = samples[k % 4];
        std::string m = sample;
        int hits = 1 + static_cast<int>(rng() % 4);
        // The same place may be hit twice and the new byte may equal the old one, so now and then
        // a stream stays undamaged.
        for (int h = 0; h < hits; ++h) m[rng() % m.size()] = static_cast<char>(rng());
        std::shared_ptr<Record> r;
        try {
            r = f.Deserialize<Record>(m);
        } catch (const Error&) {
            ++refused;
            continue;
        }
        // What the typed reader accepts, the untyped one must accept and be able to write again;
        // this is checked even when the result is null.
        ASSERT_NO_THROW(Write(Read(m))) << "damage " << k;
        if (!r) continue; // a stream that holds none
        ++records;
        const std::shared_ptr<Record> again = f.Deserialize<Record>(f.Serialize(*r));
        ASSERT_NE(again, nullptr);
        // Compared with the record just read and not with SampleRecord, since damage to a number
        // gives a different but valid record.
        EXPECT_EQ(*again, *r) << "damage " << k;
    }
    // Both outcomes must have occurred, or the loop would have tested one side only.
    EXPECT_GT(refused, 0);
    EXPECT_GT(records, 0);
}
