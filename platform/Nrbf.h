#pragma once
// Binary object serialisation in the published [MS-NRBF] format, for the shapes this game stores:
// plain records of primitive and text members, lists of booleans, integers and texts, string-keyed
// dictionaries, and vectors written by serialisation surrogates.
//
// Two layers:
// - A value model (Value, ClassObject, ArrayObject) with Write (value -> bytes) and Read
//   (bytes -> value). Read is strict: it checks every record, size and reference, caps what it
//   allocates, and builds only this neutral tree; it never creates an object from a type name
//   found in the data. Malformed input raises nrbf::Error (never a crash).
// - Typed mapping through Traits<T> and a BinaryFormatter with an optional SurrogateSelector.
//   A type is serialisable when Traits<T> is specialised for it (records, lists, texts and
//   primitives here; game records beside their type) or when the formatter's selector holds a
//   surrogate for it. Reading into a type checks the class name, the members and their types;
//   another shape raises nrbf::Error. Members present in the data but unknown to the type are
//   ignored (version tolerance); a missing member is an error.
//
// Everything here raises nrbf::Error on failure; callers that must not fail catch it.
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::nrbf {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class PrimitiveType : uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

enum class BinaryType : uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

// The system library that holds the primitive types, texts and generic collections.
inline constexpr std::string_view kSystemLibrary =
    "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

// "System.Int32" and so on; empty for Null and String.
std::string_view SystemTypeName(PrimitiveType p);
// The assembly-qualified form used inside generic type names: "System.Int32, mscorlib, ...".
std::string QualifiedSystemName(std::string_view systemTypeName);

// The declared type of a member, or of the elements of an array.
struct TypeInfo {
    BinaryType binaryType = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::Null; // Primitive and PrimitiveArray
    std::string className; // SystemClass and Class
    std::string library; // Class (the library's name)

    static TypeInfo Primitive(PrimitiveType p) { return {BinaryType::Primitive, p, {}, {}}; }
    static TypeInfo String() { return {BinaryType::String, PrimitiveType::Null, {}, {}}; }
    static TypeInfo Object() { return {BinaryType::Object, PrimitiveType::Null, {}, {}}; }
    static TypeInfo ObjectArray() { return {BinaryType::ObjectArray, PrimitiveType::Null, {}, {}}; }
    static TypeInfo StringArray() { return {BinaryType::StringArray, PrimitiveType::Null, {}, {}}; }
    static TypeInfo PrimitiveArray(PrimitiveType p) { return {BinaryType::PrimitiveArray, p, {}, {}}; }
    static TypeInfo SystemClass(std::string name) {
        return {BinaryType::SystemClass, PrimitiveType::Null, std::move(name), {}};
    }
    // A class of a named library; an empty library means the system library.
    static TypeInfo Class(std::string name, std::string library) {
        if (library.empty() || library == kSystemLibrary) return SystemClass(std::move(name));
        return {BinaryType::Class, PrimitiveType::Null, std::move(name), std::move(library)};
    }
    bool operator==(const TypeInfo&) const = default;
};

struct ClassObject;
struct ArrayObject;

// One value of the object graph: none, a primitive, a text, a class object or an array.
class Value {
public:
    enum class Kind : uint8_t { Null, Primitive, String, Class, Array };

    Value() = default;
    static Value Boolean(bool v) { return Prim(PrimitiveType::Boolean, v ? 1 : 0); }
    static Value Byte(uint8_t v) { return Prim(PrimitiveType::Byte, v); }
    static Value SByte(int8_t v) { return Prim(PrimitiveType::SByte, static_cast<uint8_t>(v)); }
    static Value Int16(int16_t v) { return Prim(PrimitiveType::Int16, static_cast<uint16_t>(v)); }
    static Value UInt16(uint16_t v) { return Prim(PrimitiveType::UInt16, v); }
    static Value Int32(int32_t v) { return Prim(PrimitiveType::Int32, static_cast<uint32_t>(v)); }
    static Value UInt32(uint32_t v) { return Prim(PrimitiveType::UInt32, v); }
    static Value Int64(int64_t v) { return Prim(PrimitiveType::Int64, static_cast<uint64_t>(v)); }
    static Value UInt64(uint64_t v) { return Prim(PrimitiveType::UInt64, v); }
    static Value Single(float v);
    static Value Double(double v);
    static Value Char(char32_t codePoint) { return Prim(PrimitiveType::Char, codePoint); }
    static Value TimeSpan(int64_t ticks) { return Prim(PrimitiveType::TimeSpan, static_cast<uint64_t>(ticks)); }
    // The raw 64 bits of a date: ticks in the low 62 bits, the kind in the top two.
    static Value DateTime(uint64_t raw) { return Prim(PrimitiveType::DateTime, raw); }
    static Value Decimal(std::string text);
    static Value String(std::string text);
    static Value Class(std::shared_ptr<const ClassObject> object);
    static Value Array(std::shared_ptr<const ArrayObject> array);

    Kind kind() const noexcept { return m_kind; }
    bool isNull() const noexcept { return m_kind == Kind::Null; }
    // The primitive's type; Null for anything that is not a primitive.
    PrimitiveType primitiveType() const noexcept { return m_prim; }
    uint64_t rawBits() const noexcept { return m_bits; }

    // Typed reads; each raises Error when the value is something else.
    bool AsBoolean() const;
    uint8_t AsByte() const;
    int8_t AsSByte() const;
    int16_t AsInt16() const;
    uint16_t AsUInt16() const;
    int32_t AsInt32() const;
    uint32_t AsUInt32() const;
    int64_t AsInt64() const;
    uint64_t AsUInt64() const;
    float AsSingle() const;
    double AsDouble() const;
    char32_t AsChar() const;
    const std::string& AsString() const; // String (and the text of a Decimal)
    const ClassObject& AsClass() const;
    const ArrayObject& AsArray() const;
    const std::shared_ptr<const ClassObject>& classPtr() const noexcept { return m_class; }
    const std::shared_ptr<const ArrayObject>& arrayPtr() const noexcept { return m_array; }

    // A short description for error texts ("Int32", "String", "class 'X'", "null").
    std::string Describe() const;

private:
    static Value Prim(PrimitiveType t, uint64_t bits) {
        Value v;
        v.m_kind = Kind::Primitive;
        v.m_prim = t;
        v.m_bits = bits;
        return v;
    }
    [[noreturn]] void Mismatch(const char* wanted) const;

    Kind m_kind = Kind::Null;
    PrimitiveType m_prim = PrimitiveType::Null;
    uint64_t m_bits = 0;
    std::string m_text;
    std::shared_ptr<const ClassObject> m_class;
    std::shared_ptr<const ArrayObject> m_array;
    int32_t m_ref = 0; // while reading: an object id not resolved yet
    friend class ReaderAccess;
};

struct Member {
    std::string name;
    TypeInfo type;
    Value value;
};

struct ClassObject {
    std::string name; // full type name, "Namespace.Type" or a generic form
    std::string library; // empty: the system library
    // Value types are written in place where they occur; other objects by reference.
    bool isValueType = false;
    std::vector<Member> members;

    const Member* Find(std::string_view memberName) const;
    // Raises Error naming the member when it is missing.
    const Value& Get(std::string_view memberName) const;
};

struct ArrayObject {
    // Primitive(p): a single primitive array; String(): a text array; Object(): an object array;
    // anything else: a single-dimension array of that element type.
    TypeInfo element;
    std::vector<Value> items;
};

// Limits of the reader; input beyond them is refused as malformed.
struct ReadLimits {
    size_t maxArraySlots = size_t(1) << 18; // array elements over the whole stream
    int maxDepth = 64; // nesting of objects
};

// A stream holding one object graph whose root is `root` (none, a text, a class or an array).
std::string Write(const Value& root);
// Reads one whole stream; bytes after the end record are an error.
Value Read(std::string_view bytes, const ReadLimits& limits = {});

// ---------------------------------------------------------------------------------------------
// Typed mapping.

class BinaryFormatter;

// Streaming context of a serialisation (the states a surrogate is registered for).
struct StreamingContext {
    enum State : uint32_t {
        CrossProcess = 0x01,
        CrossMachine = 0x02,
        File = 0x04,
        Persistence = 0x08,
        Remoting = 0x10,
        Other = 0x20,
        Clone = 0x40,
        CrossAppDomain = 0x80,
        All = 0xFF,
    };
    uint32_t state = All;
};

// The members a surrogate writes or reads, and the type name they are written under.
class SerializationInfo {
public:
    SerializationInfo() = default;
    explicit SerializationInfo(const ClassObject& from);

    void SetType(std::string fullTypeName, std::string assemblyName);
    const std::string& FullTypeName() const noexcept { return m_object.name; }
    const std::string& AssemblyName() const noexcept { return m_object.library; }
    // Written in place like a value type (true for small structs such as vectors).
    void SetValueType(bool on) noexcept { m_object.isValueType = on; }
    int MemberCount() const noexcept { return static_cast<int>(m_object.members.size()); }

    // Each raises Error when the name is already present.
    void AddValue(std::string name, bool v);
    void AddValue(std::string name, int32_t v);
    void AddValue(std::string name, int64_t v);
    void AddValue(std::string name, float v);
    void AddValue(std::string name, double v);
    void AddValue(std::string name, std::string v);
    void AddValue(std::string name, const char* v) { AddValue(std::move(name), std::string(v)); }

    // Each raises Error when the member is missing or of another type.
    bool GetBoolean(std::string_view name) const;
    int32_t GetInt32(std::string_view name) const;
    int64_t GetInt64(std::string_view name) const;
    float GetSingle(std::string_view name) const;
    double GetDouble(std::string_view name) const;
    std::string GetString(std::string_view name) const;

    // The class object (a type name must have been set).
    Value ToValue() const;

private:
    void Add(std::string name, TypeInfo type, Value v);
    ClassObject m_object;
};

class SurrogateSelector;

// Writes and reads the members of a type that is not serialisable on its own.
class ISerializationSurrogate {
public:
    virtual ~ISerializationSurrogate() = default;
    // `obj` points to the value being written; the surrogate names the type and adds members.
    virtual void GetObjectData(const void* obj, SerializationInfo& info, const StreamingContext& context) = 0;
    // `obj` points to the value to fill from `info`; raises Error on a wrong shape.
    virtual void SetObjectData(void* obj, const SerializationInfo& info, const StreamingContext& context,
                               const SurrogateSelector* selector) = 0;
};

// Surrogates by C++ type and streaming context.
class SurrogateSelector {
public:
    void AddSurrogate(std::type_index type, const StreamingContext& context,
                      std::shared_ptr<ISerializationSurrogate> surrogate);
    void RemoveSurrogate(std::type_index type, const StreamingContext& context);
    // The surrogate registered for the type in a context sharing a state with `context`, or none.
    ISerializationSurrogate* GetSurrogate(std::type_index type, const StreamingContext& context) const;

private:
    struct Entry {
        std::type_index type;
        uint32_t state;
        std::shared_ptr<ISerializationSurrogate> surrogate;
    };
    std::vector<Entry> m_entries;
};

// Traits<T> makes T serialisable. A specialisation provides:
//   static TypeInfo Declared();                                   // the type a member of T declares
//   static Value ToValue(const T&, const BinaryFormatter&);
//   static void FromValue(const Value&, T&, const BinaryFormatter&);   // raises Error on another shape
template<class T, class Enable = void> struct Traits {};

template<class T>
concept Serialisable = requires {
    Traits<T>::Declared();
};

class BinaryFormatter {
public:
    std::shared_ptr<SurrogateSelector> surrogateSelector; // none by default
    StreamingContext context;
    ReadLimits limits;

    template<class T> std::string Serialize(const T& value) const { return Write(ToValue(value)); }
    // A stream holding none.
    std::string SerializeNull() const { return Write(Value()); }
    // The object of the stream, or none for a stream that holds none. Raises Error for malformed
    // data and for an object of another shape.
    template<class T> std::shared_ptr<T> Deserialize(std::string_view bytes) const {
        Value root = Read(bytes, limits);
        if (root.isNull()) return nullptr;
        auto out = std::make_shared<T>();
        FromValue(root, *out);
        return out;
    }

    // Used by traits for their members.
    template<class T> Value ToValue(const T& v) const {
        if (ISerializationSurrogate* s = Surrogate(typeid(T))) {
            SerializationInfo info;
            s->GetObjectData(&v, info, context);
            return info.ToValue();
        }
        if constexpr (Serialisable<T>) {
            return Traits<T>::ToValue(v, *this);
        } else {
            throw NotSerialisable(typeid(T));
        }
    }
    template<class T> void FromValue(const Value& v, T& out) const {
        if (ISerializationSurrogate* s = Surrogate(typeid(T))) {
            SerializationInfo info(v.AsClass());
            s->SetObjectData(&out, info, context, surrogateSelector.get());
            return;
        }
        if constexpr (Serialisable<T>) {
            Traits<T>::FromValue(v, out, *this);
        } else {
            throw NotSerialisable(typeid(T));
        }
    }
    // The declared type of a member of type T whose value is `v`.
    template<class T> TypeInfo DeclaredType(const Value& v) const {
        if constexpr (Serialisable<T>) {
            if (!Surrogate(typeid(T))) return Traits<T>::Declared();
        }
        return DeclaredFromValue(v);
    }

    ISerializationSurrogate* Surrogate(std::type_index type) const {
        return surrogateSelector ? surrogateSelector->GetSurrogate(type, context) : nullptr;
    }

private:
    static TypeInfo DeclaredFromValue(const Value& v);
    static Error NotSerialisable(const std::type_info& t);
};

// Builds the class object of a record member by member.
class ClassBuilder {
public:
    ClassBuilder(const BinaryFormatter& f, std::string name, std::string library, bool isValueType = false);
    template<class T> ClassBuilder& Add(std::string memberName, const T& value) {
        Value v = m_formatter.ToValue(value);
        TypeInfo t = m_formatter.DeclaredType<T>(v);
        AddMember(std::move(memberName), std::move(t), std::move(v));
        return *this;
    }
    void AddMember(std::string memberName, TypeInfo type, Value v); // raises Error on a repeated name
    Value Build();

private:
    const BinaryFormatter& m_formatter;
    std::shared_ptr<ClassObject> m_object;
};

// Reads the members of a record; the constructor checks that the value is a class of that name.
class ClassReader {
public:
    ClassReader(const BinaryFormatter& f, const Value& v, std::string_view expectedName);
    bool Has(std::string_view memberName) const { return m_object->Find(memberName) != nullptr; }
    const Value& Raw(std::string_view memberName) const { return m_object->Get(memberName); }
    template<class T> void Get(std::string_view memberName, T& out) const {
        try {
            m_formatter.FromValue(m_object->Get(memberName), out);
        } catch (const Error& e) {
            throw Error(m_object->name + "." + std::string(memberName) + ": " + e.what());
        }
    }
    template<class T> T Get(std::string_view memberName) const {
        T out{};
        Get(memberName, out);
        return out;
    }
    const ClassObject& object() const noexcept { return *m_object; }

private:
    const BinaryFormatter& m_formatter;
    const ClassObject* m_object;
};

// Base of the traits of a plain record: Derived gives kName and kLibrary (texts) and
//   static void Write(const T&, ClassBuilder&);
//   static void Read(const ClassReader&, T&);
template<class T, class Derived> struct RecordTraits {
    static TypeInfo Declared() { return TypeInfo::Class(Derived::kName, Derived::kLibrary); }
    static Value ToValue(const T& v, const BinaryFormatter& f) {
        ClassBuilder b(f, Derived::kName, Derived::kLibrary);
        Derived::Write(v, b);
        return b.Build();
    }
    static void FromValue(const Value& v, T& out, const BinaryFormatter& f) {
        ClassReader r(f, v, Derived::kName);
        Derived::Read(r, out);
    }
};

// ---------------------------------------------------------------------------------------------
// Traits of primitives and texts.

template<class T> struct PrimitiveOf;
template<> struct PrimitiveOf<bool> { static constexpr PrimitiveType type = PrimitiveType::Boolean; };
template<> struct PrimitiveOf<uint8_t> { static constexpr PrimitiveType type = PrimitiveType::Byte; };
template<> struct PrimitiveOf<int8_t> { static constexpr PrimitiveType type = PrimitiveType::SByte; };
template<> struct PrimitiveOf<int16_t> { static constexpr PrimitiveType type = PrimitiveType::Int16; };
template<> struct PrimitiveOf<uint16_t> { static constexpr PrimitiveType type = PrimitiveType::UInt16; };
template<> struct PrimitiveOf<int32_t> { static constexpr PrimitiveType type = PrimitiveType::Int32; };
template<> struct PrimitiveOf<uint32_t> { static constexpr PrimitiveType type = PrimitiveType::UInt32; };
template<> struct PrimitiveOf<int64_t> { static constexpr PrimitiveType type = PrimitiveType::Int64; };
template<> struct PrimitiveOf<uint64_t> { static constexpr PrimitiveType type = PrimitiveType::UInt64; };
template<> struct PrimitiveOf<float> { static constexpr PrimitiveType type = PrimitiveType::Single; };
template<> struct PrimitiveOf<double> { static constexpr PrimitiveType type = PrimitiveType::Double; };

template<class T>
concept PrimitiveValue = requires {
    PrimitiveOf<T>::type;
};

Value PrimitiveValueOf(bool v);
Value PrimitiveValueOf(uint8_t v);
Value PrimitiveValueOf(int8_t v);
Value PrimitiveValueOf(int16_t v);
Value PrimitiveValueOf(uint16_t v);
Value PrimitiveValueOf(int32_t v);
Value PrimitiveValueOf(uint32_t v);
Value PrimitiveValueOf(int64_t v);
Value PrimitiveValueOf(uint64_t v);
Value PrimitiveValueOf(float v);
Value PrimitiveValueOf(double v);
void PrimitiveFromValue(const Value& v, bool& out);
void PrimitiveFromValue(const Value& v, uint8_t& out);
void PrimitiveFromValue(const Value& v, int8_t& out);
void PrimitiveFromValue(const Value& v, int16_t& out);
void PrimitiveFromValue(const Value& v, uint16_t& out);
void PrimitiveFromValue(const Value& v, int32_t& out);
void PrimitiveFromValue(const Value& v, uint32_t& out);
void PrimitiveFromValue(const Value& v, int64_t& out);
void PrimitiveFromValue(const Value& v, uint64_t& out);
void PrimitiveFromValue(const Value& v, float& out);
void PrimitiveFromValue(const Value& v, double& out);

template<PrimitiveValue T> struct Traits<T> {
    static TypeInfo Declared() { return TypeInfo::Primitive(PrimitiveOf<T>::type); }
    static Value ToValue(const T& v, const BinaryFormatter&) { return PrimitiveValueOf(v); }
    static void FromValue(const Value& v, T& out, const BinaryFormatter&) { PrimitiveFromValue(v, out); }
};

// A text; a stored none reads as the empty text.
template<> struct Traits<std::string> {
    static TypeInfo Declared() { return TypeInfo::String(); }
    static Value ToValue(const std::string& v, const BinaryFormatter&) { return Value::String(v); }
    static void FromValue(const Value& v, std::string& out, const BinaryFormatter&) {
        out = v.isNull() ? std::string() : v.AsString();
    }
};

// ---------------------------------------------------------------------------------------------
// Lists (System.Collections.Generic.List`1) of primitives and texts, as std::vector.

namespace detail {
std::string ListTypeName(std::string_view elementSystemName);
// Checks the list object and returns its items array and size.
std::pair<const ArrayObject*, int32_t> ReadList(const Value& v, std::string_view elementSystemName,
                                                const TypeInfo& itemsType);
Value MakeList(std::string_view elementSystemName, const TypeInfo& itemsType, const TypeInfo& elementType,
               std::vector<Value> items);
std::string DictionaryTypeName(std::string_view keySystemName, std::string_view valueSystemName);
Value MakeDictionary(std::string_view keySystemName, std::string_view valueSystemName, const TypeInfo& keyType,
                     const TypeInfo& valueType, std::vector<std::pair<Value, Value>> pairs);
// The key-value pairs of a dictionary object, in stored order.
std::vector<std::pair<const Value*, const Value*>> ReadDictionary(const Value& v, std::string_view keySystemName,
                                                                  std::string_view valueSystemName);
} // namespace detail

template<class E>
concept ListElement = PrimitiveValue<E> || std::is_same_v<E, std::string>;

template<class E> std::string_view ElementSystemName() {
    if constexpr (std::is_same_v<E, std::string>) return "System.String";
    else return SystemTypeName(PrimitiveOf<E>::type);
}
template<class E> TypeInfo ElementTypeInfo() {
    if constexpr (std::is_same_v<E, std::string>) return TypeInfo::String();
    else return TypeInfo::Primitive(PrimitiveOf<E>::type);
}
template<class E> TypeInfo ItemsTypeInfo() {
    if constexpr (std::is_same_v<E, std::string>) return TypeInfo::StringArray();
    else return TypeInfo::PrimitiveArray(PrimitiveOf<E>::type);
}

template<ListElement E, class A> struct Traits<std::vector<E, A>> {
    static TypeInfo Declared() { return TypeInfo::SystemClass(detail::ListTypeName(ElementSystemName<E>())); }
    static Value ToValue(const std::vector<E, A>& v, const BinaryFormatter& f) {
        std::vector<Value> items;
        items.reserve(v.size());
        for (const auto& e : v) items.push_back(Traits<E>::ToValue(static_cast<E>(e), f));
        return detail::MakeList(ElementSystemName<E>(), ItemsTypeInfo<E>(), ElementTypeInfo<E>(), std::move(items));
    }
    static void FromValue(const Value& v, std::vector<E, A>& out, const BinaryFormatter& f) {
        auto [items, size] = detail::ReadList(v, ElementSystemName<E>(), ItemsTypeInfo<E>());
        std::vector<E, A> result;
        result.reserve(static_cast<size_t>(size));
        for (int32_t i = 0; i < size; ++i) {
            E e{};
            Traits<E>::FromValue(items->items[static_cast<size_t>(i)], e, f);
            result.push_back(std::move(e));
        }
        out = std::move(result);
    }
};

// Dictionaries (System.Collections.Generic.Dictionary`2) with text keys and primitive or text
// values, as std::map. Keys are written in the map's order.
template<ListElement V, class C, class A> struct Traits<std::map<std::string, V, C, A>> {
    static TypeInfo Declared() {
        return TypeInfo::SystemClass(detail::DictionaryTypeName("System.String", ElementSystemName<V>()));
    }
    static Value ToValue(const std::map<std::string, V, C, A>& m, const BinaryFormatter& f) {
        std::vector<std::pair<Value, Value>> pairs;
        pairs.reserve(m.size());
        for (const auto& [k, val] : m) pairs.emplace_back(Value::String(k), Traits<V>::ToValue(val, f));
        return detail::MakeDictionary("System.String", ElementSystemName<V>(), TypeInfo::String(), ElementTypeInfo<V>(),
                                      std::move(pairs));
    }
    static void FromValue(const Value& v, std::map<std::string, V, C, A>& out, const BinaryFormatter& f) {
        std::map<std::string, V, C, A> result;
        for (auto [k, val] : detail::ReadDictionary(v, "System.String", ElementSystemName<V>())) {
            if (k->isNull()) throw Error("dictionary key is null");
            V e{};
            Traits<V>::FromValue(*val, e, f);
            if (!result.emplace(k->AsString(), std::move(e)).second)
                throw Error("dictionary key '" + k->AsString() + "' is repeated");
        }
        out = std::move(result);
    }
};

} // namespace platform::nrbf
