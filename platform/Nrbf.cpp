/*
 * Converts between a tree of Value objects and the bytes of the .NET binary object stream format,
 * and maps C++ primitives, lists, dictionaries and surrogate-made objects onto such trees. Writing
 * starts at the root, gives each referenced object an id and puts it on a queue, so the records
 * follow one another instead of nesting. Reading takes two passes: the records are first collected
 * by id with placeholders for references, then the placeholders are replaced from the root
 * downwards while declared types are checked. The typed helpers at the end work on Value trees
 * alone and touch no bytes. Failures are thrown as Error, with the class and member name put in
 * front where they are known.
 */
#include "platform/Nrbf.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <set>
#include <typeinfo>

#include "platform/Crypto.h"

namespace platform::nrbf {

// Record types of the format.
namespace rec {
constexpr uint8_t SerializedStreamHeader = 0;
constexpr uint8_t ClassWithId = 1;
// This record and ClassWithMembers carry member names without types. Reader recognises them in
// order to refuse them, and Writer does not produce them.
constexpr uint8_t SystemClassWithMembers = 2;
constexpr uint8_t ClassWithMembers = 3;
constexpr uint8_t SystemClassWithMembersAndTypes = 4;
constexpr uint8_t ClassWithMembersAndTypes = 5;
constexpr uint8_t BinaryObjectString = 6;
constexpr uint8_t BinaryArray = 7;
constexpr uint8_t MemberPrimitiveTyped = 8;
constexpr uint8_t MemberReference = 9;
constexpr uint8_t ObjectNull = 10;
constexpr uint8_t MessageEnd = 11;
constexpr uint8_t BinaryLibrary = 12;
constexpr uint8_t ObjectNullMultiple256 = 13;
constexpr uint8_t ObjectNullMultiple = 14;
constexpr uint8_t ArraySinglePrimitive = 15;
constexpr uint8_t ArraySingleObject = 16;
constexpr uint8_t ArraySingleString = 17;
} // namespace rec

namespace {

// The numbers of the primitives that can be stored as a value: 1 to 16 without the unused 4. Null
// and String have numbers of their own above 16 and are refused here, because both are written as
// records instead.
bool ValidPrimitive(uint8_t p) { return p >= 1 && p <= 16 && p != 4; }

// Fixed size of a primitive, 0 for the variable ones (Char, Decimal).
size_t FixedSize(PrimitiveType p) {
    // Writer uses the result as the byte count for PutLE, and Reader uses it to bound an array
    // length by the bytes left. A 0 must therefore not be used as a divisor; the callers replace
    // it with 1.
    switch (p) {
    case PrimitiveType::Boolean:
    case PrimitiveType::Byte:
    case PrimitiveType::SByte: return 1;
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16: return 2;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Single: return 4;
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::Double:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime: return 8;
    default: return 0;
    }
}

// Used in error texts. The value may come from a cast number, so one outside the enumeration falls
// through to the question mark.
const char* PrimitiveName(PrimitiveType p) {
    switch (p) {
    case PrimitiveType::Boolean: return "Boolean";
    case PrimitiveType::Byte: return "Byte";
    case PrimitiveType::Char: return "Char";
    case PrimitiveType::Decimal: return "Decimal";
    case PrimitiveType::Double: return "Double";
    case PrimitiveType::Int16: return "Int16";
    case PrimitiveType::Int32: return "Int32";
    case PrimitiveType::Int64: return "Int64";
    case PrimitiveType::SByte: return "SByte";
    case PrimitiveType::Single: return "Single";
    case PrimitiveType::TimeSpan: return "TimeSpan";
    case PrimitiveType::DateTime: return "DateTime";
    case PrimitiveType::UInt16: return "UInt16";
    case PrimitiveType::UInt32: return "UInt32";
    case PrimitiveType::UInt64: return "UInt64";
    case PrimitiveType::Null: return "Null";
    case PrimitiveType::String: return "String";
    }
    return "?";
}

// Appends the code point in one to four bytes and checks nothing itself, so the caller tests
// ValidCodePoint first. Example: U+20AC is below 0x10000 and gives 0xE0|2, 0x80|2, 0x80|0x2C,
// which is E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Excludes the surrogate range D800 to DFFF, which has no valid UTF-8 form, and anything beyond
// the last Unicode code point.
bool ValidCodePoint(char32_t cp) { return cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Names

std::string_view SystemTypeName(PrimitiveType p) {
    // The names serve as generic arguments in the type names of lists and dictionaries. Null and
    // String, which are no stored primitives, give an empty view.
    switch (p) {
    case PrimitiveType::Boolean: return "System.Boolean";
    case PrimitiveType::Byte: return "System.Byte";
    case PrimitiveType::Char: return "System.Char";
    case PrimitiveType::Decimal: return "System.Decimal";
    case PrimitiveType::Double: return "System.Double";
    case PrimitiveType::Int16: return "System.Int16";
    case PrimitiveType::Int32: return "System.Int32";
    case PrimitiveType::Int64: return "System.Int64";
    case PrimitiveType::SByte: return "System.SByte";
    case PrimitiveType::Single: return "System.Single";
    case PrimitiveType::TimeSpan: return "System.TimeSpan";
    case PrimitiveType::DateTime: return "System.DateTime";
    case PrimitiveType::UInt16: return "System.UInt16";
    case PrimitiveType::UInt32: return "System.UInt32";
    case PrimitiveType::UInt64: return "System.UInt64";
    default: return {};
    }
}

std::string QualifiedSystemName(std::string_view systemTypeName) {
    // Gives the form "System.Int32, " followed by the system library's name. IsGeneric relies on
    // the comma and space as the separator between the type and its library.
    std::string s(systemTypeName);
    s += ", ";
    s += kSystemLibrary;
    return s;
}

// ---------------------------------------------------------------------------------------------
// Value

Value Value::Single(float v) {
    // The bit pattern is kept, not the number, so NaN payloads and negative zero survive a round
    // trip. Example: 1.0f is stored as 0x3F800000 in the low 32 bits. Copying with memcpy avoids
    // reading a float through an integer pointer.
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return Prim(PrimitiveType::Single, bits);
}

Value Value::Double(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return Prim(PrimitiveType::Double, bits);
}

// A decimal travels as text in the format, so the digits stay in m_text, the numeric bits are 0,
// and AsString is the accessor that returns them.
Value Value::Decimal(std::string text) {
    Value v = Prim(PrimitiveType::Decimal, 0);
    v.m_text = std::move(text);
    return v;
}

Value Value::String(std::string text) {
    Value v;
    v.m_kind = Kind::String;
    v.m_text = std::move(text);
    return v;
}

Value Value::Class(std::shared_ptr<const ClassObject> object) {
    Value v;
    // A null pointer becomes a null value, which means that a value of kind Class made here has an
    // object behind it. AsClass and Describe dereference the pointer on the strength of that;
    // Array does the same for arrays.
    if (!object) return v;
    v.m_kind = Kind::Class;
    v.m_class = std::move(object);
    return v;
}

Value Value::Array(std::shared_ptr<const ArrayObject> array) {
    Value v;
    if (!array) return v;
    v.m_kind = Kind::Array;
    v.m_array = std::move(array);
    return v;
}

std::string Value::Describe() const {
    // Names the kind for error messages; a class also gives its type name, since "class" alone
    // would not tell two objects apart.
    switch (m_kind) {
    case Kind::Null: return "null";
    case Kind::Primitive: return PrimitiveName(m_prim);
    case Kind::String: return "String";
    case Kind::Class: return "class '" + m_class->name + "'";
    case Kind::Array: return "array";
    }
    return "?";
}

// Throws in every case, which is why the accessors can go on to use the value after calling it
// without a return of their own.
void Value::Mismatch(const char* wanted) const {
    throw Error(std::string("expected ") + wanted + ", found " + Describe());
}

// Generates the integer accessors. The type must match exactly and nothing is widened: an Int32
// asked for through AsInt64 throws. The cast keeps the low bits, so an Int16 whose low 16 bits are
// 0xFFFE comes back as -2 whatever the higher bits hold.
#define PELMORA_NRBF_AS(Name, Type, Prim)                                                \
    Type Value::As##Name() const {                                                       \
        if (m_kind != Kind::Primitive || m_prim != PrimitiveType::Prim) Mismatch(#Prim); \
        return static_cast<Type>(m_bits);                                                \
    }
PELMORA_NRBF_AS(Byte, uint8_t, Byte)
PELMORA_NRBF_AS(SByte, int8_t, SByte)
PELMORA_NRBF_AS(Int16, int16_t, Int16)
PELMORA_NRBF_AS(UInt16, uint16_t, UInt16)
PELMORA_NRBF_AS(Int32, int32_t, Int32)
PELMORA_NRBF_AS(UInt32, uint32_t, UInt32)
PELMORA_NRBF_AS(Int64, int64_t, Int64)
PELMORA_NRBF_AS(UInt64, uint64_t, UInt64)
PELMORA_NRBF_AS(Char, char32_t, Char)
#undef PELMORA_NRBF_AS

bool Value::AsBoolean() const {
    if (m_kind != Kind::Primitive || m_prim != PrimitiveType::Boolean) Mismatch("Boolean");
    return m_bits != 0;
}

float Value::AsSingle() const {
    if (m_kind != Kind::Primitive || m_prim != PrimitiveType::Single) Mismatch("Single");
    uint32_t bits = static_cast<uint32_t>(m_bits);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

double Value::AsDouble() const {
    if (m_kind != Kind::Primitive || m_prim != PrimitiveType::Double) Mismatch("Double");
    double d;
    std::memcpy(&d, &m_bits, 8);
    return d;
}

// Accepts a Decimal as well as a String because both keep their content in m_text. A null value is
// a mismatch here; callers that want to allow null test isNull first.
const std::string& Value::AsString() const {
    if (m_kind != Kind::String && !(m_kind == Kind::Primitive && m_prim == PrimitiveType::Decimal)) Mismatch("String");
    return m_text;
}

// The reference is to the shared object inside the value and lasts as long as some owner keeps
// that object.
const ClassObject& Value::AsClass() const {
    if (m_kind != Kind::Class) Mismatch("a class object");
    return *m_class;
}

const ArrayObject& Value::AsArray() const {
    if (m_kind != Kind::Array) Mismatch("an array");
    return *m_array;
}

// Searches in member order, which is fine for the handful of members a class has. The pointer
// leads into the members vector, so adding a member can invalidate it.
const Member* ClassObject::Find(std::string_view memberName) const {
    for (const auto& m : members)
        if (m.name == memberName) return &m;
    return nullptr;
}

// For members that must exist; where a member may be absent, use Find and test for null.
const Value& ClassObject::Get(std::string_view memberName) const {
    const Member* m = Find(memberName);
    if (!m) throw Error("member '" + std::string(memberName) + "' of '" + name + "' is missing");
    return m->value;
}

// ---------------------------------------------------------------------------------------------
// Writer

namespace {

// Holds the state of one stream: the bytes so far, the ids given out and the objects still to be
// written. Identity is the address of an object, so the caller's tree must stay alive and
// unchanged during Run.
class Writer {
public:
    std::string Run(const Value& root) {
        out.clear();
        out.reserve(512); // a record of a dozen members takes about half of that
        Put8(rec::SerializedStreamHeader);
        // A bare primitive has no record at the top level, so it can be written only as a member
        // or an array element.
        if (root.kind() == Value::Kind::Primitive) throw Error("a primitive cannot be the root of a stream");
        // The root is the first to ask for an id and nextId starts at 1, so its id is known before
        // it is written. A null root has no object, and 0 says so. The other three header numbers
        // are the header id and the version, 1.0.
        Put32(root.isNull() ? 0 : 1);
        Put32(-1);
        Put32(1);
        Put32(0);
        switch (root.kind()) {
        case Value::Kind::Null: Put8(rec::ObjectNull); break;
        case Value::Kind::String:
            Put8(rec::BinaryObjectString);
            Put32(NewId());
            PutString(root.AsString());
            break;
        case Value::Kind::Class:
        case Value::Kind::Array:
            // Gives the root id 1 and puts it on the queue, from where the loop picks it up.
            IdFor(root);
            // Writing an object may queue more; the queue is read by position for that reason.
            for (size_t next = 0; next < queue.size(); ++next) {
                // The entry is moved out before it is written, because writing may append to the
                // queue and reallocate it, which would leave a reference to the entry dangling.
                const int32_t id = queue[next].first;
                const Value v = std::move(queue[next].second);
                if (v.kind() == Value::Kind::Class) WriteClass(id, v.AsClass());
                else WriteArray(id, v.AsArray());
            }
            break;
        default: break;
        }
        Put8(rec::MessageEnd);
        return std::move(out);
    }

private:
    std::string out;
    int32_t nextId = 1;
    std::unordered_map<const void*, int32_t> ids;
    // Objects that already have an id, in the order of those ids' assignment. Entries are not
    // erased after use; the reading position in Run marks how far the work has come.
    std::vector<std::pair<int32_t, Value>> queue;
    // A stream names few libraries and few shapes of class, so both are searched in order.
    std::vector<std::pair<std::string, int32_t>> libraries;
    // The first object written of each shape (name, library, member names and types), which the
    // later objects of that shape refer to.
    std::vector<std::pair<const ClassObject*, int32_t>> metadata;

    void Put8(uint8_t b) { out += static_cast<char>(b); }
    // Writes the lowest byte first. Example: 0x12345678 in 4 bytes becomes 78 56 34 12. A negative
    // number must be cast to the unsigned type of its width first, as Put32 does.
    void PutLE(uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    void Put32(int32_t v) { PutLE(static_cast<uint32_t>(v), 4); }
    // The length in bytes, not characters, comes first in groups of seven bits, lowest group
    // first, with the top bit set while more follow. Example: 300 is 0x2C with the top bit, then
    // 2, giving AC 02. An empty text is the single byte 0.
    void PutString(const std::string& s) {
        if (s.size() > static_cast<size_t>(INT32_MAX)) throw Error("text too long");
        uint32_t n = static_cast<uint32_t>(s.size());
        do {
            uint8_t b = n & 0x7F;
            n >>= 7;
            if (n) b |= 0x80;
            Put8(b);
        } while (n);
        out += s;
    }

    // One counter serves objects, texts and libraries, so no two of them share an id within a
    // stream. It throws before the counter could overflow.
    int32_t NewId() {
        if (nextId == INT32_MAX) throw Error("too many objects");
        return nextId++;
    }

    // Two members that hold the same object get the same id, and the object is queued once, so
    // sharing is kept in the stream. Because the id is entered before the object is written, an
    // object that refers back to itself does not queue itself again.
    int32_t IdFor(const Value& v) {
        // The value must be of kind Class or Array; the callers have tested that.
        const void* key = v.kind() == Value::Kind::Class ? static_cast<const void*>(v.classPtr().get())
                                                         : static_cast<const void*>(v.arrayPtr().get());
        auto it = ids.find(key);
        if (it != ids.end()) return it->second;
        int32_t id = NewId();
        ids.emplace(key, id);
        queue.emplace_back(id, v);
        return id;
    }

    // The pointer leads into the vector and is valid until the next library is added, so it is
    // read at once and not stored.
    const int32_t* LibraryId(const std::string& name) const {
        for (const auto& [n, id] : libraries)
            if (n == name) return &id;
        return nullptr;
    }
    int32_t LibraryIdOf(const std::string& name) const {
        const int32_t* id = LibraryId(name);
        if (!id) throw Error("library '" + name + "' is not written");
        return *id;
    }

    // Writes the library record the first time a name is needed. An empty name and the system
    // library need no record, as system types are written by name alone. This must run before a
    // record that uses the id is begun: it appends a whole record of its own, which would
    // otherwise land in the middle of the other one.
    void EnsureLibrary(const std::string& name) {
        if (name.empty() || name == kSystemLibrary || LibraryId(name)) return;
        int32_t id = NewId();
        libraries.emplace_back(name, id);
        Put8(rec::BinaryLibrary);
        Put32(id);
        PutString(name);
    }

    // BinaryType::Class is the one declared type whose additional information names a library id.
    void EnsureLibraries(const TypeInfo& t) {
        if (t.binaryType == BinaryType::Class) EnsureLibrary(t.library);
    }

    // Writes what a declared type needs beyond its kind byte: the primitive's number, or the class
    // name with, for a non-system class, the library id. The other kinds need nothing. Reader's
    // GetAdditional takes the same fields in the same order.
    void PutAdditional(const TypeInfo& t) {
        switch (t.binaryType) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray:
            if (!ValidPrimitive(static_cast<uint8_t>(t.primitive)))
                throw Error("a primitive member needs a primitive type");
            Put8(static_cast<uint8_t>(t.primitive));
            break;
        case BinaryType::SystemClass: PutString(t.className); break;
        case BinaryType::Class:
            PutString(t.className);
            Put32(LibraryIdOf(t.library));
            break;
        default: break;
        }
    }

    // Names and types must agree at the same positions, because a later object with this shape is
    // written as bare values that the reader matches to members by position alone. The same
    // members in another order are another shape.
    static bool SameShape(const ClassObject& a, const ClassObject& b) {
        if (a.members.size() != b.members.size() || a.name != b.name || a.library != b.library) return false;
        for (size_t i = 0; i < a.members.size(); ++i)
            if (a.members[i].name != b.members[i].name || !(a.members[i].type == b.members[i].type)) return false;
        return true;
    }

    const int32_t* MetadataOf(const ClassObject& c) const {
        for (const auto& [shape, id] : metadata)
            if (SameShape(*shape, c)) return &id;
        return nullptr;
    }

    // Reader refuses a class with a repeated member name, so such a class is stopped before it
    // reaches the stream.
    static void CheckNamesUnique(const ClassObject& c) {
        const auto repeated = [&c](const Member& m) {
            return Error("member '" + m.name + "' is repeated in '" + c.name + "'");
        };
        if (c.members.size() <= 32) { // a record's few members: compared pairwise, no allocation
            for (size_t i = 1; i < c.members.size(); ++i)
                for (size_t j = 0; j < i; ++j)
                    if (c.members[i].name == c.members[j].name) throw repeated(c.members[i]);
            return;
        }
        // The set holds views into the members' own names, which do not change while it is in use.
        std::set<std::string_view> names;
        for (const auto& m : c.members)
            if (!names.insert(m.name).second) throw repeated(m);
    }

    // The bytes carry no type of their own here, so a value of another type would shift everything
    // the reader takes after it. That is why the type is compared before anything is written.
    void PutPrimitive(PrimitiveType p, const Value& v) {
        if (v.kind() != Value::Kind::Primitive || v.primitiveType() != p)
            throw Error(std::string("expected ") + PrimitiveName(p) + ", found " + v.Describe());
        switch (p) {
        case PrimitiveType::Boolean: Put8(v.rawBits() ? 1 : 0); break;
        // A Char is the bare UTF-8 sequence without a length; the reader finds the length from the
        // first byte.
        case PrimitiveType::Char: {
            char32_t cp = static_cast<char32_t>(v.rawBits());
            if (!ValidCodePoint(cp)) throw Error("invalid Char value");
            AppendUtf8(out, cp);
            break;
        }
        case PrimitiveType::Decimal: PutString(v.AsString()); break;
        default: PutLE(v.rawBits(), static_cast<int>(FixedSize(p))); break;
        }
    }

    // The first object of a shape carries names and types; later ones carry their own id, the
    // first one's id and the values. For a list of 100 equal-shaped pairs the names are thus
    // written once.
    void WriteClass(int32_t id, const ClassObject& c) {
        CheckNamesUnique(c);
        if (const int32_t* meta = MetadataOf(c)) {
            Put8(rec::ClassWithId);
            Put32(id);
            Put32(*meta);
        } else {
            bool system = c.library.empty() || c.library == kSystemLibrary;
            // Library records for the class and its members' types come first, while no class
            // record is open.
            if (!system) EnsureLibrary(c.library);
            for (const auto& m : c.members) EnsureLibraries(m.type);
            Put8(system ? rec::SystemClassWithMembersAndTypes : rec::ClassWithMembersAndTypes);
            Put32(id);
            PutString(c.name);
            Put32(static_cast<int32_t>(c.members.size()));
            // Three separate passes, as the format groups the fields: all names, then all kind
            // bytes, then the additional information of those members that have some. Merging the
            // loops would interleave them and make the stream unreadable.
            for (const auto& m : c.members) PutString(m.name);
            for (const auto& m : c.members) Put8(static_cast<uint8_t>(m.type.binaryType));
            for (const auto& m : c.members) PutAdditional(m.type);
            if (!system) Put32(LibraryIdOf(c.library));
            // The stored pointer leads to an object owned by the caller's tree, so it outlives the
            // local value in Run. It is entered before the values are written, so an object
            // inlined among them can already use this shape, and the reader registers it at the
            // same point.
            metadata.emplace_back(&c, id);
        }
        for (const auto& m : c.members) {
            try {
                // A member declared as a primitive is written without a record byte, since its
                // type stands in the class description; anything else is a record.
                if (m.type.binaryType == BinaryType::Primitive) PutPrimitive(m.type.primitive, m.value);
                else PutRecord(m.type, m.value);
            } catch (const Error& e) {
                // Inlined objects nest their messages, as in "Outer.part: Inner.x: expected Int32,
                // found null". An object written from the queue starts a new path with its own
                // class name.
                throw Error(c.name + "." + m.name + ": " + e.what());
            }
        }
    }

    // A value written as a record (member of a non-primitive type, or element of an array).
    void PutRecord(const TypeInfo& declared, const Value& v) {
        switch (v.kind()) {
        case Value::Kind::Null: Put8(rec::ObjectNull); break;
        case Value::Kind::Primitive:
            // A declared type of Object says nothing about the content, so the primitive's number
            // is written in front of it. For other declared types a primitive does not fit.
            if (declared.binaryType != BinaryType::Object) throw Error("a primitive needs a member of type Object");
            Put8(rec::MemberPrimitiveTyped);
            Put8(static_cast<uint8_t>(v.primitiveType()));
            PutPrimitive(v.primitiveType(), v);
            break;
        case Value::Kind::String:
            if (declared.binaryType != BinaryType::String && declared.binaryType != BinaryType::Object)
                throw Error("a text in a member that is no text");
            Put8(rec::BinaryObjectString);
            // Each text gets a new id and is written out in full, even if the same text occurred
            // before; texts are not shared by reference.
            Put32(NewId());
            PutString(v.AsString());
            break;
        case Value::Kind::Class:
            // A value type has no identity, so it is written in place with a fresh id. If its
            // class needs a new library, the library record comes between the values, where
            // ReadValueRecord accepts it.
            if (v.AsClass().isValueType) {
                WriteClass(NewId(), v.AsClass());
            } else {
                // Just the reference goes here, and the object's own record comes later from the
                // queue. References may therefore point forward, and a long chain of objects does
                // not deepen the call stack.
                int32_t id = IdFor(v);
                Put8(rec::MemberReference);
                Put32(id);
            }
            break;
        case Value::Kind::Array: {
            int32_t id = IdFor(v);
            Put8(rec::MemberReference);
            Put32(id);
            break;
        }
        }
    }

    // Picks the shortest form: one null is a single byte, 2 to 255 take two bytes, and 256 or more
    // take five. A run of 7 becomes the ObjectNullMultiple256 byte and a 7; no nulls write
    // nothing. The counter is reset so that the next run starts at zero.
    void FlushNulls(int32_t& nulls) {
        if (nulls == 1) {
            Put8(rec::ObjectNull);
        } else if (nulls > 1 && nulls < 256) {
            Put8(rec::ObjectNullMultiple256);
            Put8(static_cast<uint8_t>(nulls));
        } else if (nulls >= 256) {
            Put8(rec::ObjectNullMultiple);
            Put32(nulls);
        }
        nulls = 0;
    }

    void WriteArray(int32_t id, const ArrayObject& a) {
        if (a.items.size() > static_cast<size_t>(INT32_MAX)) throw Error("array too long");
        int32_t length = static_cast<int32_t>(a.items.size());
        const TypeInfo& e = a.element;
        // Primitive elements follow each other without record bytes, so there is no way to mark a
        // null among them; PutPrimitive throws if it meets one.
        if (e.binaryType == BinaryType::Primitive) {
            Put8(rec::ArraySinglePrimitive);
            Put32(id);
            Put32(length);
            if (!ValidPrimitive(static_cast<uint8_t>(e.primitive))) throw Error("array of an invalid primitive type");
            Put8(static_cast<uint8_t>(e.primitive));
            for (const auto& v : a.items) PutPrimitive(e.primitive, v);
            return;
        }
        if (e.binaryType == BinaryType::String) {
            Put8(rec::ArraySingleString);
        } else if (e.binaryType == BinaryType::Object) {
            Put8(rec::ArraySingleObject);
        } else {
            // Arrays of other element types, such as the key-value pairs of a dictionary, must
            // name that type, which needs the general array record. Its library has to precede it.
            EnsureLibraries(e);
            Put8(rec::BinaryArray);
            Put32(id);
            Put8(0); // single dimension
            Put32(1); // rank
            Put32(length);
            Put8(static_cast<uint8_t>(e.binaryType));
            PutAdditional(e);
            // Ids start at 1, so 0 can mark that the id and length are already written and must
            // not be repeated below.
            id = 0;
        }
        if (id) {
            Put32(id);
            Put32(length);
        }
        int32_t nulls = 0;
        // Nulls are counted and written as one run when a value follows. With the elements x,
        // null, null, y the output is x, a run of 2, y.
        for (const auto& v : a.items) {
            if (v.isNull()) {
                ++nulls;
                continue;
            }
            FlushNulls(nulls);
            PutRecord(e, v);
        }
        // Writes the nulls at the end of the array, for instance the three unused slots of a text
        // list with five items and a capacity of eight. Without this the array would be shorter
        // than its stated length.
        FlushNulls(nulls);
    }
};

} // namespace

std::string Write(const Value& root) {
    // Each call needs a new Writer, since Run does not clear the ids, libraries and shapes of an
    // earlier stream.
    Writer w;
    return w.Run(root);
}

// ---------------------------------------------------------------------------------------------
// Reader

class ReaderAccess {
public:
    // A reference is a null value with a non-zero m_ref. Id 0 would look like a plain null, so it
    // must be refused before it gets here.
    static Value MakeRef(int32_t id) {
        Value v;
        v.m_ref = id;
        return v;
    }
    static int32_t RefOf(const Value& v) { return v.m_ref; }
};

namespace {

// Reads one stream from bytes that it does not own; they must stay in place until Run returns.
// Counts and lengths are checked against the bytes left or the limits before memory is reserved
// for them.
class Reader {
public:
    Reader(std::string_view bytes, const ReadLimits& limits)
        : p(reinterpret_cast<const uint8_t*>(bytes.data())), n(bytes.size()), lim(limits) {}

    Value Run() {
        if (Get8() != rec::SerializedStreamHeader) throw Error("not a serialised object stream (no header)");
        int32_t rootId = Get32();
        Get32(); // header id
        int32_t major = Get32();
        int32_t minor = Get32();
        if (major != 1 || minor != 0) throw Error("unsupported stream version");
        bool sawNull = false;
        int topLevel = 0;
        for (;;) {
            uint8_t type = Get8();
            if (type == rec::MessageEnd) break;
            if (type == rec::BinaryLibrary) {
                ReadLibrary();
                continue;
            }
            // Counts the records other than libraries, so that a null root can be told from a
            // stream whose root object is absent.
            ++topLevel;
            if (type == rec::ObjectNull) {
                sawNull = true;
                continue;
            }
            // The returned value is not needed: the record has entered itself into objects under
            // its id, where references find it.
            Value v = ReadObjectRecord(type, 0);
            (void)v;
        }
        if (pos != n) throw Error("data after the end of the stream");
        auto it = objects.find(rootId);
        if (it == objects.end()) {
            // A null record has no id to look up. It is taken as the root if it is the one
            // top-level record; beside other records, a missing root id is an error.
            if (sawNull && topLevel == 1) return Value();
            throw Error("the root object is missing");
        }
        // References are resolved from the root, so objects that nothing reachable refers to are
        // left out of the result and their member types are not compared.
        return Resolve(ReaderAccess::MakeRef(rootId), 0);
    }

private:
    // The shape of a class, shared by the objects that refer to it. names and types run in
    // parallel: entry i of each describes member i.
    struct Meta {
        std::string name;
        std::string library;
        std::vector<std::string> names;
        std::vector<TypeInfo> types;
    };
    // One registered object. A text sets isString; otherwise either cls or arr is set. The objects
    // are held mutable here so that Resolve can fill in their members, and they become const once
    // wrapped in a Value.
    struct Node {
        std::shared_ptr<ClassObject> cls;
        std::shared_ptr<ArrayObject> arr;
        std::string text;
        bool isString = false;
        int state = 0; // 0 unresolved, 1 resolving, 2 done
    };

    const uint8_t* p;
    size_t n;
    size_t pos = 0;
    ReadLimits lim;
    // Array elements declared so far, added up over the whole stream and not for one array.
    size_t slots = 0;
    std::unordered_map<int32_t, std::string> libraryNames;
    std::unordered_map<int32_t, std::shared_ptr<const Meta>> metas;
    std::unordered_map<int32_t, Node> objects;

    [[noreturn]] void Truncated() const { throw Error("unexpected end of data"); }
    // pos does not pass n, because it moves forward only after a check of the bytes left; the
    // subtraction therefore cannot wrap around.
    size_t Remaining() const { return n - pos; }
    void Need(size_t k) const {
        // Compares with what is left rather than adding k to pos, as that sum could overflow for a
        // large k.
        if (Remaining() < k) Truncated();
    }
    uint8_t Get8() {
        Need(1);
        return p[pos++];
    }
    // The counterpart of PutLE: 78 56 34 12 gives 0x12345678. Signed types are made by casting the
    // result to their width.
    uint64_t GetLE(int bytes) {
        Need(static_cast<size_t>(bytes));
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint64_t(p[pos + i]) << (8 * i);
        pos += static_cast<size_t>(bytes);
        return v;
    }
    int32_t Get32() { return static_cast<int32_t>(static_cast<uint32_t>(GetLE(4))); }

    // Undoes the length coding of PutString: AC 02 gives 0x2C + (2 << 7) = 300.
    std::string GetString() {
        uint32_t len = 0;
        for (int i = 0;; ++i) {
            uint8_t b = Get8();
            if (i == 4) {
                // Four bytes give 28 bits, so the fifth may add three more. A limit of 7 keeps the
                // length within INT32_MAX and also rules out a sixth byte, as 7 has no
                // continuation bit.
                if (b > 0x07) throw Error("text length out of range");
                len |= uint32_t(b) << 28;
                break;
            }
            len |= uint32_t(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) break;
        }
        // Checked before the text is copied, so a false length cannot cause a large allocation.
        if (len > Remaining()) Truncated();
        std::string s(reinterpret_cast<const char*>(p + pos), len);
        pos += len;
        if (!crypto::IsValidUtf8(s)) throw Error("text is not valid UTF-8");
        return s;
    }

    // Checks the id but does not register it; the caller does so with AddNode. A record that can
    // contain other objects has to register before reading them, or a repeated id inside it would
    // go unnoticed.
    int32_t GetObjectId() {
        int32_t id = Get32();
        if (id == 0) throw Error("object id 0");
        if (objects.count(id)) throw Error("object id " + std::to_string(id) + " is repeated");
        return id;
    }

    int32_t GetCount(const char* what) {
        int32_t c = Get32();
        if (c < 0) throw Error(std::string("negative ") + what);
        return c;
    }

    // Libraries have a map of their own, and the name must be known before a class or member type
    // refers to its id, as LibraryName looks it up at once.
    void ReadLibrary() {
        int32_t id = Get32();
        std::string name = GetString();
        if (!libraryNames.emplace(id, std::move(name)).second)
            throw Error("library id " + std::to_string(id) + " is repeated");
    }

    const std::string& LibraryName(int32_t id) const {
        auto it = libraryNames.find(id);
        if (it == libraryNames.end()) throw Error("unknown library id " + std::to_string(id));
        return it->second;
    }

    PrimitiveType GetPrimitiveType() {
        uint8_t t = Get8();
        if (!ValidPrimitive(t)) throw Error("invalid primitive type " + std::to_string(t));
        return static_cast<PrimitiveType>(t);
    }

    TypeInfo GetAdditional(uint8_t binaryType) {
        // Tested before the cast, so the enumeration does not take on a value outside its members.
        if (binaryType > 7) throw Error("invalid member type " + std::to_string(binaryType));
        TypeInfo t;
        t.binaryType = static_cast<BinaryType>(binaryType);
        switch (t.binaryType) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray: t.primitive = GetPrimitiveType(); break;
        case BinaryType::SystemClass: t.className = GetString(); break;
        case BinaryType::Class:
            t.className = GetString();
            t.library = LibraryName(Get32());
            break;
        default: break;
        }
        return t;
    }

    Value GetPrimitive(PrimitiveType t) {
        switch (t) {
        // Any non-zero byte counts as true, while Writer always writes 1.
        case PrimitiveType::Boolean: return Value::Boolean(Get8() != 0);
        case PrimitiveType::Byte: return Value::Byte(Get8());
        case PrimitiveType::SByte: return Value::SByte(static_cast<int8_t>(Get8()));
        case PrimitiveType::Int16: return Value::Int16(static_cast<int16_t>(GetLE(2)));
        case PrimitiveType::UInt16: return Value::UInt16(static_cast<uint16_t>(GetLE(2)));
        case PrimitiveType::Int32: return Value::Int32(static_cast<int32_t>(GetLE(4)));
        case PrimitiveType::UInt32: return Value::UInt32(static_cast<uint32_t>(GetLE(4)));
        case PrimitiveType::Int64: return Value::Int64(static_cast<int64_t>(GetLE(8)));
        case PrimitiveType::UInt64: return Value::UInt64(GetLE(8));
        case PrimitiveType::Single: {
            uint32_t bits = static_cast<uint32_t>(GetLE(4));
            float f;
            std::memcpy(&f, &bits, 4);
            return Value::Single(f);
        }
        case PrimitiveType::Double: {
            uint64_t bits = GetLE(8);
            double d;
            std::memcpy(&d, &bits, 8);
            return Value::Double(d);
        }
        case PrimitiveType::TimeSpan: return Value::TimeSpan(static_cast<int64_t>(GetLE(8)));
        case PrimitiveType::DateTime: return Value::DateTime(GetLE(8));
        // The digits are kept as read; whether they form a number is not examined here.
        case PrimitiveType::Decimal: return Value::Decimal(GetString());
        case PrimitiveType::Char: {
            uint8_t b = Get8();
            // The leading bits of the first byte tell how many bytes follow: 0xxxxxxx none, 110
            // one, 1110 two, 11110 three. A continuation byte such as 0x82 matches none of these
            // and is refused.
            int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
            if (extra < 0) throw Error("invalid Char value");
            Need(static_cast<size_t>(extra));
            std::string s(1, static_cast<char>(b));
            s.append(reinterpret_cast<const char*>(p + pos), static_cast<size_t>(extra));
            pos += static_cast<size_t>(extra);
            if (!crypto::IsValidUtf8(s)) throw Error("invalid Char value");
            // Takes the payload bits of the first byte and adds six for each one that follows. For
            // E2 82 AC: 2, then (2 << 6) | 2 = 130, then (130 << 6) | 0x2C = 0x20AC.
            char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
            for (int i = 1; i <= extra; ++i) cp = (cp << 6) | (static_cast<uint8_t>(s[static_cast<size_t>(i)]) & 0x3F);
            return Value::Char(cp);
        }
        default: throw Error("invalid primitive type");
        }
    }

    // Needed besides the check against the bytes left, because a five-byte run of nulls can stand
    // for up to INT32_MAX elements. It is called before the elements are allocated.
    void CountSlots(size_t k) {
        slots += k;
        if (slots > lim.maxArraySlots) throw Error("arrays exceed the size limit");
    }

    // Creates the entry if there is none. References to entries of an unordered_map stay valid
    // when others are added, though iterators may not.
    Node& AddNode(int32_t id) { return objects[id]; }

    // Reads a class or array record (or a text) given its type byte; registers it and returns a
    // reference to it (a text is returned as its value).
    Value ReadObjectRecord(uint8_t type, int depth) {
        // Bounds the recursion of inlined objects. Each inner object adds two, one on the way into
        // ReadValueRecord and one from there into this method: with a maxDepth of 10, an object
        // five levels below a top-level one is still accepted.
        if (depth > lim.maxDepth) throw Error("objects nested too deeply");
        switch (type) {
        case rec::ClassWithId: {
            int32_t id = GetObjectId();
            int32_t metaId = Get32();
            auto it = metas.find(metaId);
            if (it == metas.end()) throw Error("class metadata " + std::to_string(metaId) + " is unknown");
            // A copy of the pointer, because reading the values may add shapes to metas and so
            // invalidate the iterator.
            auto meta = it->second;
            ReadClassValues(id, *meta, depth);
            // The object's own id becomes a further key to the same shape, so later records may
            // name either one.
            metas.emplace(id, meta);
            return ReaderAccess::MakeRef(id);
        }
        case rec::SystemClassWithMembersAndTypes:
        case rec::ClassWithMembersAndTypes: {
            int32_t id = GetObjectId();
            auto meta = std::make_shared<Meta>();
            meta->name = GetString();
            int32_t count = GetCount("member count");
            // Each name takes at least its length byte, so a count above the bytes left cannot be
            // met. This keeps a false count from reserving memory.
            if (static_cast<size_t>(count) > Remaining()) Truncated();
            meta->names.reserve(static_cast<size_t>(count));
            std::set<std::string> seen;
            for (int32_t i = 0; i < count; ++i) {
                meta->names.push_back(GetString());
                if (!seen.insert(meta->names.back()).second)
                    throw Error("member '" + meta->names.back() + "' is repeated");
            }
            std::vector<uint8_t> kinds(static_cast<size_t>(count));
            // All kind bytes come before the first additional information, so they are collected
            // first and then walked a second time.
            for (auto& k : kinds) k = Get8();
            meta->types.reserve(static_cast<size_t>(count));
            for (auto k : kinds) meta->types.push_back(GetAdditional(k));
            if (type == rec::ClassWithMembersAndTypes) meta->library = LibraryName(Get32());
            // Entered before the values are read, because an object inlined among them may already
            // refer to this shape.
            metas.emplace(id, meta);
            ReadClassValues(id, *meta, depth);
            return ReaderAccess::MakeRef(id);
        }
        case rec::SystemClassWithMembers:
        // Without the types there is no way to know how many bytes each primitive member takes.
        case rec::ClassWithMembers: throw Error("class records without member types are not supported");
        case rec::BinaryObjectString: {
            int32_t id = GetObjectId();
            Node& node = AddNode(id);
            node.isString = true;
            node.text = GetString();
            node.state = 2;
            // The value is returned directly and also stay registered, since a later reference may
            // name its id.
            return Value::String(node.text);
        }
        case rec::ArraySinglePrimitive: {
            int32_t id = GetObjectId();
            int32_t length = GetCount("array length");
            PrimitiveType t = GetPrimitiveType();
            size_t size = FixedSize(t);
            // Dividing the bytes left avoids the overflow a multiplication could have. With 80
            // bytes left, at most 10 Int64 elements pass. The variable sizes count as one byte,
            // the least they can take.
            if (static_cast<size_t>(length) > Remaining() / (size ? size : 1)) Truncated();
            CountSlots(static_cast<size_t>(length));
            auto arr = std::make_shared<ArrayObject>();
            arr->element = TypeInfo::Primitive(t);
            arr->items.reserve(static_cast<size_t>(length));
            for (int32_t i = 0; i < length; ++i) arr->items.push_back(GetPrimitive(t));
            // Registering after the elements is enough here: primitives contain no object records,
            // so no other id can appear in between.
            AddNode(id).arr = std::move(arr);
            return ReaderAccess::MakeRef(id);
        }
        case rec::ArraySingleObject:
        case rec::ArraySingleString: {
            int32_t id = GetObjectId();
            int32_t length = GetCount("array length");
            TypeInfo element = type == rec::ArraySingleString ? TypeInfo::String() : TypeInfo::Object();
            ReadArrayItems(id, element, length, depth);
            return ReaderAccess::MakeRef(id);
        }
        case rec::BinaryArray: {
            int32_t id = GetObjectId();
            uint8_t arrayType = Get8();
            int32_t rank = Get32();
            // Array types 0 and 1 are the single and the jagged array, which share this layout
            // when the rank is 1. Rectangular arrays and those with lower bounds have further
            // fields that are not read.
            if ((arrayType != 0 && arrayType != 1) || rank != 1)
                throw Error("only single-dimension arrays are supported");
            int32_t length = GetCount("array length");
            TypeInfo element = GetAdditional(Get8());
            if (element.binaryType == BinaryType::Primitive) {
                size_t size = FixedSize(element.primitive);
                if (static_cast<size_t>(length) > Remaining() / (size ? size : 1)) Truncated();
                CountSlots(static_cast<size_t>(length));
                auto arr = std::make_shared<ArrayObject>();
                arr->element = element;
                arr->items.reserve(static_cast<size_t>(length));
                for (int32_t i = 0; i < length; ++i) arr->items.push_back(GetPrimitive(element.primitive));
                AddNode(id).arr = std::move(arr);
            } else {
                ReadArrayItems(id, element, length, depth);
            }
            return ReaderAccess::MakeRef(id);
        }
        default: throw Error("unexpected record type " + std::to_string(type));
        }
    }

    // Builds the object from the shape, taking the values in member order. References among them
    // remain placeholders until Resolve runs.
    void ReadClassValues(int32_t id, const Meta& meta, int depth) {
        // Register before reading the values so that ids inside cannot repeat this one.
        Node& node = AddNode(id);
        auto cls = std::make_shared<ClassObject>();
        node.cls = cls;
        cls->name = meta.name;
        cls->library = meta.library;
        cls->members.reserve(meta.names.size());
        for (size_t i = 0; i < meta.names.size(); ++i) {
            Member m;
            m.name = meta.names[i];
            m.type = meta.types[i];
            if (m.type.binaryType == BinaryType::Primitive) {
                m.value = GetPrimitive(m.type.primitive);
            } else {
                int32_t nulls = 0;
                // The count of nulls has no use for a single member: a null arrives as an empty
                // Value, and runs are refused by the false argument.
                m.value = ReadValueRecord(depth + 1, false, nulls);
            }
            cls->members.push_back(std::move(m));
        }
    }

    // One value of a member or array element. `inArray` allows the null-run records, whose
    // count goes to `nulls`.
    Value ReadValueRecord(int depth, bool inArray, int32_t& nulls) {
        nulls = 0;
        // Repeats just for library records, which may stand in front of a value; any other record
        // returns or throws.
        for (;;) {
            uint8_t type = Get8();
            switch (type) {
            case rec::BinaryLibrary: ReadLibrary(); continue;
            // The count tells a real null from a reference, as both come back as a Value of kind
            // Null.
            case rec::ObjectNull: nulls = 1; return Value();
            case rec::ObjectNullMultiple256:
                if (!inArray) throw Error("a run of nulls outside an array");
                nulls = Get8();
                // With a count of 0 the caller would take the returned null for an ordinary
                // element and add one, so an empty run is an error.
                if (nulls == 0) throw Error("a run of zero nulls");
                return Value();
            case rec::ObjectNullMultiple:
                if (!inArray) throw Error("a run of nulls outside an array");
                nulls = Get32();
                if (nulls <= 0) throw Error("a run of zero nulls");
                return Value();
            case rec::MemberReference: {
                int32_t id = Get32();
                if (id == 0) throw Error("reference to object id 0");
                // The object may not have been read yet, so the id is noted and looked up in
                // Resolve, after the whole stream is in.
                return ReaderAccess::MakeRef(id);
            }
            case rec::MemberPrimitiveTyped: return GetPrimitive(GetPrimitiveType());
            case rec::MessageEnd: throw Error("the stream ends inside an object");
            default: return ReadObjectRecord(type, depth + 1);
            }
        }
    }

    void ReadArrayItems(int32_t id, const TypeInfo& element, int32_t length, int depth) {
        CountSlots(static_cast<size_t>(length));
        Node& node = AddNode(id);
        auto arr = std::make_shared<ArrayObject>();
        node.arr = arr;
        arr->element = element;
        // The declared length is trusted for the reservation just as far as bytes are left, since
        // an element outside a null run takes at least one. Long runs of nulls grow the vector as
        // they come.
        arr->items.reserve(std::min<size_t>(static_cast<size_t>(length), Remaining()));
        while (arr->items.size() < static_cast<size_t>(length)) {
            int32_t nulls = 0;
            Value v = ReadValueRecord(depth + 1, true, nulls);
            if (nulls > 0) {
                // The loop condition keeps the size below the length, so the subtraction cannot
                // wrap. With a length of 8 and five elements read, a run of 3 fits and a run of 4
                // throws.
                if (static_cast<size_t>(nulls) > static_cast<size_t>(length) - arr->items.size())
                    throw Error("a run of nulls beyond the end of the array");
                arr->items.resize(arr->items.size() + static_cast<size_t>(nulls));
            } else {
                arr->items.push_back(std::move(v));
            }
        }
    }

    bool IsRef(const Value& v) const { return v.isNull() && ReaderAccess::RefOf(v) != 0; }

    // Replaces references by the objects they name, checking the declared types.
    Value Resolve(const Value& v, int depth) {
        // Plain values, among them inlined texts and real nulls, are already final.
        if (!IsRef(v)) return v;
        int32_t id = ReaderAccess::RefOf(v);
        auto it = objects.find(id);
        if (it == objects.end()) throw Error("reference to unknown object id " + std::to_string(id));
        Node& node = it->second;
        if (node.isString) return Value::String(node.text);
        // Each further reference gets the same shared object, so sharing in the stream is kept in
        // the result.
        if (node.state == 2) return node.cls ? Value::Class(node.cls) : Value::Array(node.arr);
        // State 1 means that a caller further up is still working on this object, so the reference
        // leads back into its own contents. Shared pointers in such a ring would never be
        // released.
        if (node.state == 1) throw Error("cyclic object graphs are not supported");
        // Counts levels of reference, apart from the depth used while reading, because a chain of
        // separate records is flat in the stream but recursive here.
        if (depth > lim.maxDepth) throw Error("objects nested too deeply");
        node.state = 1;
        if (node.cls) {
            auto cls = node.cls;
            for (auto& m : cls->members) {
                m.value = Resolve(m.value, depth + 1);
                // Done after resolving, as the kind of a referenced object is not known before.
                // The member name goes into the error text.
                Check(m.type, m.value, m.name);
            }
        } else {
            auto arr = node.arr;
            for (auto& item : arr->items) {
                item = Resolve(item, depth + 1);
                Check(arr->element, item, "array element");
            }
        }
        // Set after the contents are complete; from here on the object is handed out without being
        // walked again.
        node.state = 2;
        return node.cls ? Value::Class(node.cls) : Value::Array(node.arr);
    }

    // Compares kinds, and for arrays the element type, but not class names; those are compared by
    // the typed readers such as ClassReader.
    static void Check(const TypeInfo& t, const Value& v, const std::string& what) {
        // A null fits any declared type except a primitive, which has no null form.
        if (v.isNull()) {
            if (t.binaryType == BinaryType::Primitive) throw Error(what + ": null primitive");
            return;
        }
        auto fail = [&] { throw Error(what + ": declared type does not match " + v.Describe()); };
        switch (t.binaryType) {
        case BinaryType::Primitive:
            if (v.kind() != Value::Kind::Primitive || v.primitiveType() != t.primitive) fail();
            break;
        case BinaryType::String:
            if (v.kind() != Value::Kind::String) fail();
            break;
        case BinaryType::StringArray:
            if (v.kind() != Value::Kind::Array || v.AsArray().element.binaryType != BinaryType::String) fail();
            break;
        case BinaryType::PrimitiveArray:
            if (v.kind() != Value::Kind::Array || v.AsArray().element.binaryType != BinaryType::Primitive ||
                v.AsArray().element.primitive != t.primitive)
                fail();
            break;
        case BinaryType::ObjectArray:
            if (v.kind() != Value::Kind::Array || v.AsArray().element.binaryType != BinaryType::Object) fail();
            break;
        case BinaryType::SystemClass:
        case BinaryType::Class:
            // An array is accepted too, because arrays of classes are declared by a class name
            // ending in "[]", as MakeDictionary does for its pairs.
            if (v.kind() != Value::Kind::Class && v.kind() != Value::Kind::Array) fail();
            break;
        case BinaryType::Object: break;
        }
    }
};

} // namespace

Value Read(std::string_view bytes, const ReadLimits& limits) {
    // The result owns its texts and objects, so neither the bytes nor the Reader are needed after
    // the call.
    Reader r(bytes, limits);
    return r.Run();
}

// ---------------------------------------------------------------------------------------------
// Typed mapping

SerializationInfo::SerializationInfo(const ClassObject& from) : m_object(from) {}

void SerializationInfo::SetType(std::string fullTypeName, std::string assemblyName) {
    m_object.name = std::move(fullTypeName);
    // The system library is stored as an empty name. Writer treats both alike when writing, but
    // SameShape compares the names literally, so one spelling lets equal classes share their
    // description.
    m_object.library = assemblyName == kSystemLibrary ? std::string() : std::move(assemblyName);
}

// Members are written in the order in which they are added, and that order is part of the shape.
void SerializationInfo::Add(std::string name, TypeInfo type, Value v) {
    if (m_object.Find(name)) throw Error("member '" + name + "' is added twice");
    m_object.members.push_back(Member{std::move(name), std::move(type), std::move(v)});
}

// The overload chosen by the C++ type fixes the declared type in the stream. The getters demand
// the same type: what was added as int32_t has to be read with GetInt32, and GetInt64 throws.
void SerializationInfo::AddValue(std::string name, bool v) {
    Add(std::move(name), TypeInfo::Primitive(PrimitiveType::Boolean), Value::Boolean(v));
}
void SerializationInfo::AddValue(std::string name, int32_t v) {
    Add(std::move(name), TypeInfo::Primitive(PrimitiveType::Int32), Value::Int32(v));
}
void SerializationInfo::AddValue(std::string name, int64_t v) {
    Add(std::move(name), TypeInfo::Primitive(PrimitiveType::Int64), Value::Int64(v));
}
void SerializationInfo::AddValue(std::string name, float v) {
    Add(std::move(name), TypeInfo::Primitive(PrimitiveType::Single), Value::Single(v));
}
void SerializationInfo::AddValue(std::string name, double v) {
    Add(std::move(name), TypeInfo::Primitive(PrimitiveType::Double), Value::Double(v));
}
void SerializationInfo::AddValue(std::string name, std::string v) {
    Add(std::move(name), TypeInfo::String(), Value::String(std::move(v)));
}

namespace {
// Runs the accessor on the named member and puts the class and member in front of whatever it
// throws, as in "Foo.count: expected Int32, found String". A missing member takes the same path,
// since Get is called inside the try.
template<class F> auto ReadMember(const ClassObject& o, std::string_view name, F read) {
    try {
        return read(o.Get(name));
    } catch (const Error& e) {
        throw Error(o.name + "." + std::string(name) + ": " + e.what());
    }
}
} // namespace

bool SerializationInfo::GetBoolean(std::string_view name) const {
    return ReadMember(m_object, name, [](const Value& v) { return v.AsBoolean(); });
}
int32_t SerializationInfo::GetInt32(std::string_view name) const {
    return ReadMember(m_object, name, [](const Value& v) { return v.AsInt32(); });
}
int64_t SerializationInfo::GetInt64(std::string_view name) const {
    return ReadMember(m_object, name, [](const Value& v) { return v.AsInt64(); });
}
float SerializationInfo::GetSingle(std::string_view name) const {
    return ReadMember(m_object, name, [](const Value& v) { return v.AsSingle(); });
}
double SerializationInfo::GetDouble(std::string_view name) const {
    return ReadMember(m_object, name, [](const Value& v) { return v.AsDouble(); });
}
std::string SerializationInfo::GetString(std::string_view name) const {
    // A null text becomes an empty one, so the caller cannot tell the two apart; a missing member
    // still throws.
    return ReadMember(m_object, name, [](const Value& v) { return v.isNull() ? std::string() : v.AsString(); });
}

Value SerializationInfo::ToValue() const {
    // Catches a surrogate that added values but did not call SetType, as a class record cannot do
    // without a name.
    if (m_object.name.empty()) throw Error("a surrogate gave no type name");
    // Wraps a copy, so values added afterwards do not alter the returned object.
    return Value::Class(std::make_shared<ClassObject>(m_object));
}

void SurrogateSelector::AddSurrogate(std::type_index type, const StreamingContext& context,
                                     std::shared_ptr<ISerializationSurrogate> surrogate) {
    if (!surrogate) throw Error("no surrogate given");
    // A duplicate means the same type with exactly the same state. Entries whose states merely
    // overlap, such as 1 and 3, may stand side by side.
    for (const auto& e : m_entries)
        if (e.type == type && e.state == context.state) throw Error("a surrogate for this type is already registered");
    m_entries.push_back(Entry{type, context.state, std::move(surrogate)});
}

// Matches the state exactly, as registration does; an entry made for the states 3 is not removed
// by asking for 1. If nothing matches, nothing happens.
void SurrogateSelector::RemoveSurrogate(std::type_index type, const StreamingContext& context) {
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const Entry& e) { return e.type == type && e.state == context.state; }),
                    m_entries.end());
}

ISerializationSurrogate* SurrogateSelector::GetSurrogate(std::type_index type, const StreamingContext& context) const {
    // One common state bit is enough here, and the first entry registered wins. If states 1 and 3
    // were added in that order, asking for 1 finds the first and asking for 2 the second. The
    // selector keeps its share of ownership; the caller gets a plain pointer.
    for (const auto& e : m_entries)
        if (e.type == type && (e.state & context.state) != 0) return e.surrogate.get();
    return nullptr;
}

// Derives a declared type for a member from the value it holds. A null shows no type, so it is
// declared as Object, which may hold anything.
TypeInfo BinaryFormatter::DeclaredFromValue(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Primitive: return TypeInfo::Primitive(v.primitiveType());
    case Value::Kind::String: return TypeInfo::String();
    case Value::Kind::Class: return TypeInfo::Class(v.AsClass().name, v.AsClass().library);
    case Value::Kind::Array: {
        const TypeInfo& e = v.AsArray().element;
        if (e.binaryType == BinaryType::Primitive) return TypeInfo::PrimitiveArray(e.primitive);
        if (e.binaryType == BinaryType::String) return TypeInfo::StringArray();
        return TypeInfo::ObjectArray();
    }
    default: return TypeInfo::Object();
    }
}

// Returns the error for the caller to throw. The demangled name is allocated with malloc, so it is
// copied into the string and then released with free; if demangling fails, the raw name is used
// and freeing null does nothing.
Error BinaryFormatter::NotSerialisable(const std::type_info& t) {
    int status = 0;
    char* name = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string text = (status == 0 && name) ? name : t.name();
    std::free(name);
    return Error("type '" + text + "' is not serialisable");
}

ClassBuilder::ClassBuilder(const BinaryFormatter& f, std::string name, std::string library, bool isValueType)
    : m_formatter(f), m_object(std::make_shared<ClassObject>()) {
    m_object->name = std::move(name);
    // An empty library stands for the system library, as in SetType.
    m_object->library = library == kSystemLibrary ? std::string() : std::move(library);
    m_object->isValueType = isValueType;
    m_object->members.reserve(16); // room for a record's members without growing on the way
}

// The order of the calls is the member order in the stream. A name added twice is refused here,
// before anything is written.
void ClassBuilder::AddMember(std::string memberName, TypeInfo type, Value v) {
    if (m_object->Find(memberName)) throw Error("member '" + memberName + "' is added twice");
    m_object->members.push_back(nrbf::Member{std::move(memberName), std::move(type), std::move(v)});
}

// Hands out the builder's own object and no copy, so a member added after this call would also
// appear in the returned value. Finish adding members first.
Value ClassBuilder::Build() { return Value::Class(m_object); }

ClassReader::ClassReader(const BinaryFormatter& f, const Value& v, std::string_view expectedName)
    : m_formatter(f), m_object(nullptr) {
    // Kind and name are tested before m_object is set. The name must match exactly, while the
    // library is not compared. The reader keeps a plain pointer, so the object behind v has to
    // outlive it.
    if (v.kind() != Value::Kind::Class)
        throw Error("expected an object of '" + std::string(expectedName) + "', found " + v.Describe());
    if (v.AsClass().name != expectedName)
        throw Error("expected an object of '" + std::string(expectedName) + "', found '" + v.AsClass().name + "'");
    m_object = &v.AsClass();
}

// Primitives

#define PELMORA_NRBF_PRIM(T, Name)                         \
    Value PrimitiveValueOf(T v) { return Value::Name(v); } \
    void PrimitiveFromValue(const Value& v, T& out) { out = v.As##Name(); }
// Each line defines the pair of conversions for one C++ type. Reading demands the exact stored
// type and leaves the output untouched if it throws.
PELMORA_NRBF_PRIM(bool, Boolean)
PELMORA_NRBF_PRIM(uint8_t, Byte)
PELMORA_NRBF_PRIM(int8_t, SByte)
PELMORA_NRBF_PRIM(int16_t, Int16)
PELMORA_NRBF_PRIM(uint16_t, UInt16)
PELMORA_NRBF_PRIM(int32_t, Int32)
PELMORA_NRBF_PRIM(uint32_t, UInt32)
PELMORA_NRBF_PRIM(int64_t, Int64)
PELMORA_NRBF_PRIM(uint64_t, UInt64)
PELMORA_NRBF_PRIM(float, Single)
PELMORA_NRBF_PRIM(double, Double)
#undef PELMORA_NRBF_PRIM

// Collections

namespace detail {

namespace {
// The prefixes end with the two opening brackets, one for the argument list and one for the first
// argument; GenericArgs and IsGeneric start right after them.
constexpr std::string_view kListPrefix = "System.Collections.Generic.List`1[[";
constexpr std::string_view kDictionaryPrefix = "System.Collections.Generic.Dictionary`2[[";
constexpr std::string_view kPairPrefix = "System.Collections.Generic.KeyValuePair`2[[";

// Joins the qualified names and closes the brackets the prefix has opened. Two arguments A and B
// with a library L give "A, L],[B, L]]".
std::string GenericArgs(std::initializer_list<std::string_view> args) {
    std::string s;
    bool first = true;
    for (auto a : args) {
        if (!first) s += "],[";
        first = false;
        s += QualifiedSystemName(a);
    }
    return s + "]]";
}

// Whether `name` is `prefix` + the qualified names of `args` (any version of their library).
bool IsGeneric(std::string_view name, std::string_view prefix, std::initializer_list<std::string_view> args) {
    // Consumes the name from the left, part by part, so each test looks at the start of what
    // remains.
    if (name.substr(0, prefix.size()) != prefix) return false;
    name.remove_prefix(prefix.size());
    bool first = true;
    for (auto a : args) {
        if (!first) {
            if (name.substr(0, 3) != "],[") return false;
            name.remove_prefix(3);
        }
        first = false;
        // The comma and space must follow directly, so that a longer type name beginning with the
        // same letters does not match.
        if (name.substr(0, a.size()) != a || name.substr(a.size(), 2) != ", ") return false;
        name.remove_prefix(a.size() + 2);
        // Skips the library's name and version up to the closing bracket, which is left in place
        // for the next "],[" or the final "]]". An opening bracket in between would mean a nested
        // generic argument and is refused.
        size_t end = name.find(']');
        if (end == std::string_view::npos || name.substr(0, end).find('[') != std::string_view::npos) return false;
        name.remove_prefix(end);
    }
    return name == "]]";
}

// Gives the table's first entry not below min, so 4 gives 7 and 7 stays 7. Beyond the table it
// tries odd numbers by division; the product is formed in 64 bits because d * d can exceed 32. c
// stops before INT32_MAX, so adding 2 cannot overflow.
int32_t NextPrime(int32_t min) {
    static const int32_t primes[] = {
        3,      7,       11,      17,      23,      29,      37,      47,      59,      71,      89,      107,
        131,    163,     197,     239,     293,     353,     431,     521,     631,     761,     919,     1103,
        1327,   1597,    1931,    2333,    2801,    3371,    4049,    4861,    5839,    7013,    8419,    10103,
        12143,  14591,   17519,   21023,   25229,   30293,   36353,   43627,   52361,   62851,   75431,   90523,
        108631, 130363,  156437,  187751,  225307,  270371,  324449,  389357,  467237,  560689,  672827,  807403,
        968897, 1162687, 1395263, 1674319, 2009191, 2411033, 2893249, 3471899, 4166287, 4999559, 5999471, 7199369};
    for (int32_t p : primes)
        if (p >= min) return p;
    for (int32_t c = min | 1; c < INT32_MAX; c += 2) {
        bool prime = true;
        for (int32_t d = 3; static_cast<int64_t>(d) * d <= c; d += 2)
            if (c % d == 0) {
                prime = false;
                break;
            }
        if (prime) return c;
    }
    return min;
}
} // namespace

std::string ListTypeName(std::string_view elementSystemName) {
    return std::string(kListPrefix) + GenericArgs({elementSystemName});
}

Value MakeList(std::string_view elementSystemName, const TypeInfo& itemsType, const TypeInfo& elementType,
               std::vector<Value> items) {
    // The backing array grows as a list filled one item at a time does: 4, 8, 16, ...
    size_t size = items.size();
    if (size > static_cast<size_t>(INT32_MAX)) throw Error("list too long");
    size_t capacity = 0;
    if (size > 0) {
        // Five items give a capacity of 8. Above 2^30 items the doubling would reach 2^31, which
        // no array length can express, so the exact size is taken.
        capacity = 4;
        while (capacity < size) capacity *= 2;
        if (capacity > static_cast<size_t>(INT32_MAX)) capacity = size;
    }
    // Fills the unused slots. It stays null for texts, but a primitive array cannot hold nulls and
    // needs a zero of exactly its element type, or PutPrimitive would throw.
    Value filler;
    if (elementType.binaryType == BinaryType::Primitive) {
        switch (elementType.primitive) {
        case PrimitiveType::Boolean: filler = Value::Boolean(false); break;
        case PrimitiveType::Byte: filler = Value::Byte(0); break;
        case PrimitiveType::SByte: filler = Value::SByte(0); break;
        case PrimitiveType::Int16: filler = Value::Int16(0); break;
        case PrimitiveType::UInt16: filler = Value::UInt16(0); break;
        case PrimitiveType::Int32: filler = Value::Int32(0); break;
        case PrimitiveType::UInt32: filler = Value::UInt32(0); break;
        case PrimitiveType::Int64: filler = Value::Int64(0); break;
        case PrimitiveType::UInt64: filler = Value::UInt64(0); break;
        case PrimitiveType::Single: filler = Value::Single(0.0f); break;
        case PrimitiveType::Double: filler = Value::Double(0.0); break;
        default: throw Error("unsupported list element type");
        }
    }
    items.resize(capacity, filler);
    auto arr = std::make_shared<ArrayObject>();
    arr->element = elementType;
    arr->items = std::move(items);
    auto list = std::make_shared<ClassObject>();
    list->name = ListTypeName(elementSystemName);
    list->members.push_back(Member{"_items", itemsType, Value::Array(arr)});
    // The array is longer than the list as a rule, so the number of real items must be stored
    // separately. The version is set to the same number, as if each item had been added once.
    list->members.push_back(
        Member{"_size", TypeInfo::Primitive(PrimitiveType::Int32), Value::Int32(static_cast<int32_t>(size))});
    list->members.push_back(
        Member{"_version", TypeInfo::Primitive(PrimitiveType::Int32), Value::Int32(static_cast<int32_t>(size))});
    return Value::Class(list);
}

// Checks the parts of a list and returns its backing array with the number of real items. The
// caller must stop at that number, as the slots after it are filler. The pointer leads into v,
// which has to outlive it.
std::pair<const ArrayObject*, int32_t> ReadList(const Value& v, std::string_view elementSystemName,
                                                const TypeInfo& itemsType) {
    if (v.kind() != Value::Kind::Class || !IsGeneric(v.AsClass().name, kListPrefix, {elementSystemName}))
        throw Error("expected a list of " + std::string(elementSystemName) + ", found " + v.Describe());
    const ClassObject& list = v.AsClass();
    int32_t size = 0;
    try {
        size = list.Get("_size").AsInt32();
    } catch (const Error& e) {
        throw Error(std::string("list _size: ") + e.what());
    }
    const Value& items = list.Get("_items");
    if (items.isNull()) {
        if (size != 0) throw Error("list without items has a size");
        // A static empty array lets the caller use the pointer without testing for null.
        static const ArrayObject empty;
        return {&empty, 0};
    }
    const ArrayObject& arr = items.AsArray();
    // Text lists are told by the array's element kind, and any other list must hold exactly the
    // primitive named in itemsType.
    bool ok = itemsType.binaryType == BinaryType::StringArray
                  ? arr.element.binaryType == BinaryType::String
                  : arr.element.binaryType == BinaryType::Primitive && arr.element.primitive == itemsType.primitive;
    if (!ok) throw Error("list items are of another type");
    // The negative test comes first, because a negative number cast to size_t would become a huge
    // one.
    if (size < 0 || static_cast<size_t>(size) > arr.items.size()) throw Error("list size out of range");
    return {&arr, size};
}

std::string DictionaryTypeName(std::string_view keySystemName, std::string_view valueSystemName) {
    return std::string(kDictionaryPrefix) + GenericArgs({keySystemName, valueSystemName});
}

Value MakeDictionary(std::string_view keySystemName, std::string_view valueSystemName, const TypeInfo& keyType,
                     const TypeInfo& valueType, std::vector<std::pair<Value, Value>> pairs) {
    if (pairs.size() > static_cast<size_t>(INT32_MAX)) throw Error("dictionary too large");
    std::string pairName = std::string(kPairPrefix) + GenericArgs({keySystemName, valueSystemName});
    auto comparer = std::make_shared<ClassObject>();
    // The comparer is an object with a type name and no members; the name alone tells how keys are
    // compared.
    comparer->name =
        "System.Collections.Generic.GenericEqualityComparer`1[[" + QualifiedSystemName(keySystemName) + "]]";
    auto dict = std::make_shared<ClassObject>();
    dict->name = DictionaryTypeName(keySystemName, valueSystemName);
    dict->members.push_back(
        Member{"Version", TypeInfo::Primitive(PrimitiveType::Int32), Value::Int32(static_cast<int32_t>(pairs.size()))});
    dict->members.push_back(Member{"Comparer", TypeInfo::SystemClass(comparer->name), Value::Class(comparer)});
    // An empty dictionary has a hash size of 0 and no KeyValuePairs member at all. Four entries
    // give the next prime, 7.
    dict->members.push_back(Member{"HashSize", TypeInfo::Primitive(PrimitiveType::Int32),
                                   Value::Int32(pairs.empty() ? 0 : NextPrime(static_cast<int32_t>(pairs.size())))});
    if (!pairs.empty()) {
        auto arr = std::make_shared<ArrayObject>();
        arr->element = TypeInfo::SystemClass(pairName);
        arr->items.reserve(pairs.size());
        for (auto& [k, val] : pairs) {
            auto pair = std::make_shared<ClassObject>();
            pair->name = pairName;
            // Makes Writer put each pair in place inside the array instead of a reference. The
            // first pair carries the full description, and later ones refer to it as long as their
            // shape is the same.
            pair->isValueType = true;
            pair->members.push_back(Member{"key", keyType, std::move(k)});
            pair->members.push_back(Member{"value", valueType, std::move(val)});
            arr->items.push_back(Value::Class(pair));
        }
        dict->members.push_back(Member{"KeyValuePairs", TypeInfo::SystemClass(pairName + "[]"), Value::Array(arr)});
    }
    return Value::Class(dict);
}

// Returns pointers to the keys and values inside v, in stream order, so v has to outlive them.
// Repeated keys are not looked for here.
std::vector<std::pair<const Value*, const Value*>> ReadDictionary(const Value& v, std::string_view keySystemName,
                                                                  std::string_view valueSystemName) {
    if (v.kind() != Value::Kind::Class ||
        !IsGeneric(v.AsClass().name, kDictionaryPrefix, {keySystemName, valueSystemName}))
        throw Error("expected a dictionary of " + std::string(keySystemName) + " to " + std::string(valueSystemName) +
                    ", found " + v.Describe());
    const ClassObject& dict = v.AsClass();
    // The numbers are not used; the calls make sure that both members exist and are Int32. The
    // comparer is not looked at.
    dict.Get("Version").AsInt32();
    dict.Get("HashSize").AsInt32();
    std::vector<std::pair<const Value*, const Value*>> out;
    const Member* pairs = dict.Find("KeyValuePairs");
    // A missing or null member is how an empty dictionary appears, so it is no error.
    if (!pairs || pairs->value.isNull()) return out;
    const ArrayObject& arr = pairs->value.AsArray();
    out.reserve(arr.items.size());
    for (const Value& item : arr.items) {
        // A null entry fails the kind test and is refused as well.
        if (item.kind() != Value::Kind::Class ||
            !IsGeneric(item.AsClass().name, kPairPrefix, {keySystemName, valueSystemName}))
            throw Error("dictionary entry is not a key-value pair");
        const ClassObject& pair = item.AsClass();
        out.emplace_back(&pair.Get("key"), &pair.Get("value"));
    }
    return out;
}

} // namespace detail
} // namespace platform::nrbf
