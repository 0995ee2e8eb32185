#pragma once

// The shared value type: what the system's dynamic data (options, styles, event payloads, stored
// tables, remote configuration, analytics parameters) is made of.
//
// A value is nil, boolean, number, string, table, function or object.
// - nil and false are different values; both are "falsy", every other value is "truthy".
// - numbers are doubles; whole numbers up to 2^53 are exact, and a whole-number double is the same
//   table key as the integer it equals (t[1] and t[1.0] are one slot).
// - tables, functions and objects compare and hash by identity; strings and numbers by content.
// - tables are shared by reference: copying a Value copies the reference; `deepcopy` copies.
// - a null TablePtr, ObjectPtr or empty Function makes a nil value: a Value never holds "no table".

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/Error.hpp"

namespace qk {

class Value;
class Table;
using TablePtr = std::shared_ptr<Table>;
using Values = std::vector<Value>;

// Base of every engine or library object that travels inside a Value (display objects, sounds,
// handles). Identity is the object's address.
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
    // The name `tostring` shows ("DisplayObject", "Timer", ...).
    virtual std::string typeName() const { return "object"; }
};
using ObjectPtr = std::shared_ptr<Object>;

// A shared callable with identity: two copies of one Function are "the same function" (they compare
// equal and are one table key); two Functions made from equal lambdas are different.
class Function {
public:
    using Signature = Values(const Values&);
    using Callable = std::function<Signature>;

    Function() = default;
    // Wraps a callable taking (const Values&) and returning Values.
    explicit Function(Callable callable);

    // Convenience makers for callables of other shapes.
    // `fromVoid`: f(const Values&) returning nothing.
    static Function fromVoid(std::function<void(const Values&)> f);
    // `fromValue`: f(const Values&) returning one Value.
    static Function fromValue(std::function<Value(const Values&)> f);

    Values operator()(const Values& args) const;
    template <class... Args>
    Values call(Args&&... args) const;

    explicit operator bool() const { return static_cast<bool>(impl_); }
    bool operator==(const Function& other) const { return impl_ == other.impl_; }
    const void* identity() const { return impl_.get(); }
    // How many copies share this function at this moment. For diagnostics of weak holds only.
    long holders() const { return impl_.use_count(); }

private:
    friend class Value;
    friend class Table;
    explicit Function(std::shared_ptr<const Callable> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<const Callable> impl_;
};

class Value {
public:
    enum class Type { Nil, Boolean, Number, String, Table, Function, Object };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int n) : v_(static_cast<double>(n)) {}
    Value(long n) : v_(static_cast<double>(n)) {}
    Value(long long n) : v_(static_cast<double>(n)) {}
    Value(unsigned n) : v_(static_cast<double>(n)) {}
    Value(unsigned long n) : v_(static_cast<double>(n)) {}
    Value(unsigned long long n) : v_(static_cast<double>(n)) {}
    Value(float n) : v_(static_cast<double>(n)) {}
    Value(double n) : v_(n) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(TablePtr t);
    Value(Function f);
    Value(ObjectPtr o);
    template <class T, class = std::enable_if_t<std::is_base_of_v<Object, T> && !std::is_same_v<T, Object>>>
    Value(std::shared_ptr<T> o) : Value(std::static_pointer_cast<Object>(std::move(o))) {}

    // Conversions that would compile a slip into a different value are refused: a raw pointer (an
    // object, a function, anything but a C string) would become `true`, a member pointer too, a
    // character its code and an enumerator its ordinal. Hold objects by shared_ptr; say what a
    // character or an enumerator stands for.
    template <class T, std::enable_if_t<!std::is_same_v<std::remove_cv_t<T>, char>, int> = 0>
    Value(T*) = delete;
    template <class T, class C>
    Value(T C::*) = delete;
    Value(char) = delete;
    Value(wchar_t) = delete;
    Value(char8_t) = delete;
    Value(char16_t) = delete;
    Value(char32_t) = delete;
    template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
    Value(E) = delete;

    Type type() const { return static_cast<Type>(v_.index()); }
    // The name `type` gives in the system: "nil", "boolean", "number", "string", "table", "function",
    // "userdata" for objects.
    std::string_view typeName() const;

    bool isNil() const { return type() == Type::Nil; }
    bool isBool() const { return type() == Type::Boolean; }
    bool isNumber() const { return type() == Type::Number; }
    bool isString() const { return type() == Type::String; }
    bool isTable() const { return type() == Type::Table; }
    bool isFunction() const { return type() == Type::Function; }
    bool isObject() const { return type() == Type::Object; }
    // A number with no fractional part (and finite).
    bool isInteger() const;

    // Falsy: nil and false. Everything else (0 and "" included) is truthy.
    bool truthy() const;
    explicit operator bool() const { return truthy(); }

    // Strict accessors: raise qk::Error ("number expected, got nil") on the wrong type.
    bool asBool() const;
    double asNumber() const;
    long long asInteger() const;  // the number rounded toward zero
    const std::string& asString() const;
    const TablePtr& asTable() const;
    const Function& asFunction() const;
    const ObjectPtr& asObject() const;
    // The object as T, or null when it is not an object or not a T.
    template <class T>
    std::shared_ptr<T> as() const;

    // Lenient accessors: the fallback on any other type.
    double numberOr(double fallback) const { return isNumber() ? std::get<double>(v_) : fallback; }
    bool boolOr(bool fallback) const { return isBool() ? std::get<bool>(v_) : fallback; }
    std::string stringOr(std::string fallback) const {
        return isString() ? std::get<std::string>(v_) : std::move(fallback);
    }

    // Field of a table value; nil when this is not a table. Chains: v["a"]["b"].
    Value operator[](const Value& key) const;

    // Raw equality: numbers by value (NaN differs from itself), strings by content, booleans by
    // value, tables, functions and objects by identity; nil equals only nil.
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }
    std::size_t hash() const;

    // Text as the system's `tostring` gives it: "nil", "true", "3", "0.5", "table: 0x...".
    // Whole numbers print without a fraction; others with up to 14 significant digits.
    std::string toString() const;

    // The pointer identity of a table, function or object value; null otherwise.
    const void* identity() const;

private:
    friend class Table;
    std::variant<std::monostate, bool, double, std::string, TablePtr, Function, ObjectPtr> v_;
};

struct ValueHash {
    std::size_t operator()(const Value& v) const { return v.hash(); }
};

// A kind of table: an object that serves a table's reads, writes and walks in place of the table's
// own entries, the way the system's tables with `__index`, `__newindex`, `__pairs` and `__len` are
// served by their metatable. Read-only views and lazy tables are tables of such kinds, so they go
// wherever a table goes (options, payloads, JSON, copies, comparisons).
//
// Every operation of a table that has a behaviour goes to it: `get`, `has` and `operator[]` to `get`;
// `set` to `set`; `next` to `next`; `length` to `length`; `forEach`, `entries` and `size` to
// `forEach`; the list operations and the copies are built on those. `clear` and the raw operations
// reach the table's own entries only, which is where a behaviour keeps whatever it keeps in the table.
// A plain table has no behaviour and pays one pointer test per operation.
//
// A behaviour is given the table it serves (it must not hold it strongly: the table owns it).
class TableBehaviour {
public:
    virtual ~TableBehaviour() = default;

    virtual Value get(const Table& self, const Value& key) = 0;
    virtual void set(Table& self, const Value& key, Value value) = 0;
    // The entry after `key` (nil starts), nullopt at the end.
    virtual std::optional<std::pair<Value, Value>> next(const Table& self, const Value& key) = 0;
    virtual std::size_t length(const Table& self) = 0;
    // The walk of `forEach`; by default successive `next` calls.
    virtual void forEach(const Table& self, const std::function<bool(const Value& key, const Value& value)>& visitor);
    // The table this one stands for, where walks recognise tables met before (deep copies and
    // comparisons of views over a table that contains itself); by default the table itself.
    virtual const void* identity(const Table& self) const;
};

// A table: a map from non-nil keys to non-nil values (assigning nil removes the key), iterated in the
// order its keys were first inserted (a key removed and set again goes to the end).
//
// Length and gaps: `length()` is the border the list operations use. It grows when the element just
// after it is set (and then over every element already present after that) and shrinks when its last
// element is removed; removing an element in the middle leaves it as it is. So for a list built by
// appending, `length()` is the count of elements, and setting t[2] = nil in {1, 2, 3} keeps length 3
// while `firstGap()` becomes 2. `firstGap()` is the smallest index n >= 1 whose element is nil.
//
// Weak tables hold their keys or values (or both) weakly: a table, function or object held only by a
// weak slot is gone as soon as nothing else holds it, and its entry disappears with it (it is never
// seen by lookups, iteration or size). Strings, numbers and booleans are always held strongly.
class Table : public std::enable_shared_from_this<Table> {
public:
    enum class Weakness { None, Keys, Values, Both };

    static TablePtr make();
    static TablePtr make(std::initializer_list<std::pair<Value, Value>> entries);
    // A list: elements at 1, 2, ... in order. A nil element leaves a gap; the length reaches the
    // last non-nil element, as a list written out in the system's source does.
    static TablePtr list(std::initializer_list<Value> elements);
    static TablePtr list(const Values& elements);
    static TablePtr makeWeak(Weakness weakness);
    // A table of a kind (see TableBehaviour). Raises qk::Error for a null behaviour.
    static TablePtr withBehaviour(std::shared_ptr<TableBehaviour> behaviour);

    Table();
    explicit Table(Weakness weakness);
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    ~Table();

    Weakness weakness() const { return weakness_; }

    // Reading a nil or NaN key answers nil, as indexing does in the system; `set` raises qk::Error
    // "table index is nil" for a nil key and "table index is NaN" for NaN. Setting nil removes.
    Value get(const Value& key) const;
    void set(const Value& key, Value value);
    bool has(const Value& key) const { return !get(key).isNil(); }
    Value operator[](const Value& key) const { return get(key); }

    // Number of live entries (all keys, not only the list part).
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    std::size_t length() const;
    std::size_t firstGap() const;

    // List operations with the standard library's semantics.
    void append(Value value);                        // t[#t + 1] = value
    void insert(std::size_t position, Value value);  // shifts position..#t up; position in 1..#t+1
    Value remove(std::size_t position);              // shifts down; answers the removed element
    Value removeLast();                              // remove(#t); nil on an empty list
    Values listValues() const;                       // elements 1..length (nil where a gap is)

    void clear();

    // Iteration in insertion order. The visitor may set existing keys (to nil as well) while it
    // walks; keys added during the walk may or may not be visited. Answer false to stop early.
    void forEach(const std::function<bool(const Value& key, const Value& value)>& visitor) const;
    // A snapshot of the live entries, in order.
    std::vector<std::pair<Value, Value>> entries() const;
    // The key after `key` in iteration order (nil key starts); nullopt at the end. Raises qk::Error
    // "invalid key to 'next'" for a key that is not in the table.
    std::optional<std::pair<Value, Value>> next(const Value& key) const;

    // Deep copy: every nested table is copied, shared sub-tables stay shared in the copy and cycles
    // are reproduced; keys, functions and objects are not copied. Weakness is kept. The copy of a
    // table of a kind is a plain table of what its walk yields.
    TablePtr deepcopy() const;
    // New table with the same keys and values (plain, for a table of a kind).
    TablePtr shallowcopy() const;

    // The behaviour serving this table; null for a plain table.
    const std::shared_ptr<TableBehaviour>& behaviour() const { return behaviour_; }
    // The table's own entries, whatever its behaviour: what a behaviour keeps in its table.
    Value rawGet(const Value& key) const;
    void rawSet(const Value& key, Value value);
    std::optional<std::pair<Value, Value>> rawNext(const Value& key) const;
    std::size_t rawLength() const;
    // Changes with every write to the table's own entries. What was read from a plain table that
    // holds nothing weakly stays what a new read would give while its revision is the same.
    std::uint64_t revision() const;

private:
    struct Impl;
    Weakness weakness_ = Weakness::None;
    std::unique_ptr<Impl> impl_;
    std::shared_ptr<TableBehaviour> behaviour_;
    Impl& impl() const;
};

// The table a table stands for in walks that recognise tables met before: its behaviour's
// `identity`, or the table itself.
const void* tableIdentity(const Table& table);

// Structural equality: tables are equal when they have the same keys (keys compared raw, so table
// keys by identity) and deep-equal values; other values compare raw (==). Cycles are followed once:
// a pair of tables met again while being compared counts as equal. Weakness is not compared.
bool deepEqual(const Value& a, const Value& b);

// Makes a Values list from arguments: qk::values(1, "a", t).
template <class... Args>
Values values(Args&&... args) {
    Values out;
    out.reserve(sizeof...(Args));
    (out.emplace_back(std::forward<Args>(args)), ...);
    return out;
}

// The argument at index i, or nil past the end. Dynamic interfaces read their arguments this way.
inline const Value& arg(const Values& args, std::size_t i) {
    static const Value nil;
    return i < args.size() ? args[i] : nil;
}

template <class... Args>
Values Function::call(Args&&... args) const {
    return (*this)(values(std::forward<Args>(args)...));
}

template <class T>
std::shared_ptr<T> Value::as() const {
    if (!isObject()) return nullptr;
    return std::dynamic_pointer_cast<T>(std::get<ObjectPtr>(v_));
}

}  // namespace qk

template <>
struct std::hash<qk::Value> {
    std::size_t operator()(const qk::Value& v) const { return v.hash(); }
};
