#include "platform/Value.hpp"

#include <bit>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "platform/OptionReader.hpp"

namespace qk {

namespace {

std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

// 2^63: whole numbers below it in magnitude convert to long long exactly.
constexpr double kTwo63 = 9223372036854775808.0;

bool isWhole(double d) { return std::isfinite(d) && std::trunc(d) == d; }

[[noreturn]] void typeError(std::string_view expected, const Value& got) {
    throw Error(std::string(expected) + " expected, got " + std::string(got.typeName()));
}

std::string addressText(std::string_view prefix, const void* p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%p", p);
    return std::string(prefix) + ": " + buf;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Function

Function::Function(Callable callable) {
    if (callable) impl_ = std::make_shared<const Callable>(std::move(callable));
}

Function Function::fromVoid(std::function<void(const Values&)> f) {
    if (!f) return Function();
    return Function([f = std::move(f)](const Values& args) {
        f(args);
        return Values{};
    });
}

Function Function::fromValue(std::function<Value(const Values&)> f) {
    if (!f) return Function();
    return Function([f = std::move(f)](const Values& args) { return Values{f(args)}; });
}

Values Function::operator()(const Values& args) const {
    if (!impl_) throw Error("attempt to call a nil value");
    return (*impl_)(args);
}

// ---------------------------------------------------------------------------------------------
// Value

Value::Value(TablePtr t) {
    if (t) v_ = std::move(t);
}

Value::Value(Function f) {
    if (f) v_ = std::move(f);
}

Value::Value(ObjectPtr o) {
    if (o) v_ = std::move(o);
}

std::string_view Value::typeName() const {
    switch (type()) {
        case Type::Nil: return "nil";
        case Type::Boolean: return "boolean";
        case Type::Number: return "number";
        case Type::String: return "string";
        case Type::Table: return "table";
        case Type::Function: return "function";
        case Type::Object: return "userdata";
    }
    return "nil";
}

bool Value::isInteger() const { return isNumber() && isWhole(std::get<double>(v_)); }

bool Value::truthy() const {
    if (isNil()) return false;
    if (isBool()) return std::get<bool>(v_);
    return true;
}

bool Value::asBool() const {
    if (!isBool()) typeError("boolean", *this);
    return std::get<bool>(v_);
}

double Value::asNumber() const {
    if (!isNumber()) typeError("number", *this);
    return std::get<double>(v_);
}

long long Value::asInteger() const {
    double d = std::trunc(asNumber());
    // Out-of-range conversions are undefined behaviour: clamp, and NaN gives 0.
    if (std::isnan(d)) return 0;
    if (d >= kTwo63) return LLONG_MAX;
    if (d < -kTwo63) return LLONG_MIN;
    return static_cast<long long>(d);
}

const std::string& Value::asString() const {
    if (!isString()) typeError("string", *this);
    return std::get<std::string>(v_);
}

const TablePtr& Value::asTable() const {
    if (!isTable()) typeError("table", *this);
    return std::get<TablePtr>(v_);
}

const Function& Value::asFunction() const {
    if (!isFunction()) typeError("function", *this);
    return std::get<Function>(v_);
}

const ObjectPtr& Value::asObject() const {
    if (!isObject()) typeError("userdata", *this);
    return std::get<ObjectPtr>(v_);
}

Value Value::operator[](const Value& key) const {
    if (!isTable()) return Value();
    return std::get<TablePtr>(v_)->get(key);
}

bool Value::operator==(const Value& other) const {
    if (v_.index() != other.v_.index()) return false;
    switch (type()) {
        case Type::Nil: return true;
        case Type::Boolean: return std::get<bool>(v_) == std::get<bool>(other.v_);
        case Type::Number: return std::get<double>(v_) == std::get<double>(other.v_);
        case Type::String: return std::get<std::string>(v_) == std::get<std::string>(other.v_);
        case Type::Table:
        case Type::Function:
        case Type::Object: return identity() == other.identity();
    }
    return false;
}

std::size_t Value::hash() const {
    switch (type()) {
        case Type::Nil: return 0;
        case Type::Boolean: return std::get<bool>(v_) ? 0x9e3779b97f4a7c15ULL : 0x7f4a7c159e3779b9ULL;
        case Type::Number: {
            double d = std::get<double>(v_);
            // Equal numbers hash alike: 0 and -0 are both whole, so they share the integer path.
            if (isWhole(d) && d < kTwo63 && d >= -kTwo63)
                return mix(static_cast<std::uint64_t>(static_cast<long long>(d)));
            return mix(std::bit_cast<std::uint64_t>(d));
        }
        case Type::String: return std::hash<std::string_view>()(std::get<std::string>(v_));
        case Type::Table:
        case Type::Function:
        case Type::Object: return mix(reinterpret_cast<std::uintptr_t>(identity()));
    }
    return 0;
}

std::string Value::toString() const {
    switch (type()) {
        case Type::Nil: return "nil";
        case Type::Boolean: return std::get<bool>(v_) ? "true" : "false";
        case Type::Number: {
            double d = std::get<double>(v_);
            char buf[64];
            if (std::isnan(d)) return std::signbit(d) ? "-nan" : "nan";
            if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
            if (d == 0) return std::signbit(d) ? "-0" : "0";
            if (isWhole(d) && std::fabs(d) < 1e15) {
                std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(d));
            } else {
                std::snprintf(buf, sizeof buf, "%.14g", d);
            }
            return buf;
        }
        case Type::String: return std::get<std::string>(v_);
        case Type::Table: return addressText("table", identity());
        case Type::Function: return addressText("function", identity());
        case Type::Object: return addressText(std::get<ObjectPtr>(v_)->typeName(), identity());
    }
    return "nil";
}

const void* Value::identity() const {
    switch (type()) {
        case Type::Table: return std::get<TablePtr>(v_).get();
        case Type::Function: return std::get<Function>(v_).identity();
        case Type::Object: return std::get<ObjectPtr>(v_).get();
        default: return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Table
//
// Layout: `entries` keeps every key in insertion order; a removed key leaves a dead entry behind
// (so a walk by position stays valid while the visitor removes keys), and dead entries are dropped
// by compaction, which only runs when a new key is added outside any walk. `slots` is an
// open-addressing index (linear probing, tombstones) from key hash to entry position; small tables
// (most options and event payloads) have none and are scanned by stored hash instead.
//
// Weak slots live in the parallel `weak` vector (weak tables only): the entry then keeps no strong
// reference, only the address of the key for matching. A match also requires the weak reference to
// be alive, so an expired entry never answers for a new object that reuses the address; expired
// entries are removed when met.
//
// Releasing a key or value can run arbitrary destructors (an Object's), which may come back into
// this table. Released values are parked in `graveyard` and destroyed only when the outermost
// operation on the table has finished and the table is consistent again.

struct Table::Impl {
    struct Entry {
        Value key;    // nil when dead or when the key is held weakly
        Value value;  // nil when dead or when the value is held weakly
        std::size_t hash = 0;
        const void* keyId = nullptr;  // address of a weakly held key, or of a removed identity key
        Value::Type idType = Value::Type::Nil;
        bool live = true;
        bool weakKey = false;
        bool weakValue = false;
    };
    struct WeakPair {
        std::weak_ptr<const void> key;
        std::weak_ptr<const void> value;
        Value::Type valueType = Value::Type::Nil;
    };

    static constexpr std::uint32_t kEmpty = 0xffffffffu;
    static constexpr std::uint32_t kTomb = 0xfffffffeu;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    static constexpr std::size_t kLinearMax = 8;  // entries scanned without an index

    Weakness weakness;
    std::vector<Entry> entries;
    std::vector<WeakPair> weak;
    std::vector<std::uint32_t> slots;
    std::size_t usedSlots = 0;  // live entries plus tombstones in `slots`
    std::size_t live = 0;
    std::size_t dead = 0;
    std::size_t border = 0;
    int walking = 0;
    int busy = 0;
    Values graveyard;
    std::uint64_t revision = 0;  // bumped by every write to the entries

    explicit Impl(Weakness w) : weakness(w) {}

    bool weakKeys() const { return weakness == Weakness::Keys || weakness == Weakness::Both; }
    bool weakValues() const { return weakness == Weakness::Values || weakness == Weakness::Both; }
    bool anyWeak() const { return weakness != Weakness::None; }

    static bool isIdentity(const Value& v) { return v.isTable() || v.isFunction() || v.isObject(); }

    static std::shared_ptr<const void> strongRef(const Value& v) {
        switch (v.type()) {
            case Value::Type::Table: return std::get<TablePtr>(v.v_);
            case Value::Type::Function: return std::get<Function>(v.v_).impl_;
            case Value::Type::Object: return std::get<ObjectPtr>(v.v_);
            default: return nullptr;
        }
    }

    static Value fromRef(Value::Type type, const std::weak_ptr<const void>& ref) {
        std::shared_ptr<const void> p = ref.lock();
        if (!p) return Value();
        switch (type) {
            case Value::Type::Table:
                return Value(std::const_pointer_cast<Table>(std::static_pointer_cast<const Table>(p)));
            case Value::Type::Function: return Value(Function(std::static_pointer_cast<const Function::Callable>(p)));
            case Value::Type::Object:
                return Value(std::const_pointer_cast<Object>(std::static_pointer_cast<const Object>(p)));
            default: return Value();
        }
    }

    // The key as stored: -0 becomes 0, so that the two zeros are one slot like every other pair of
    // equal numbers.
    static Value normalKey(const Value& key) {
        if (key.isNumber()) {
            double d = key.asNumber();
            if (d == 0) return Value(0.0);
        }
        return key;
    }

    // Key as a list index, 0 when it is not a positive whole number.
    static std::size_t listIndex(const Value& key) {
        if (!key.isNumber()) return 0;
        double d = key.asNumber();
        if (!(d >= 1) || d > 9007199254740992.0 || std::trunc(d) != d) return 0;
        return static_cast<std::size_t>(d);
    }

    bool alive(std::size_t i) const {
        const Entry& e = entries[i];
        if (!e.live) return false;
        if (e.weakKey && weak[i].key.expired()) return false;
        if (e.weakValue && weak[i].value.expired()) return false;
        return true;
    }

    Value keyAt(std::size_t i) const {
        const Entry& e = entries[i];
        return e.weakKey ? fromRef(e.idType, weak[i].key) : e.key;
    }

    Value valueAt(std::size_t i) const {
        const Entry& e = entries[i];
        return e.weakValue ? fromRef(weak[i].valueType, weak[i].value) : e.value;
    }

    bool keyMatches(const Entry& e, std::size_t h, const Value& key) const {
        if (!e.live || e.hash != h) return false;
        if (e.weakKey) return e.idType == key.type() && e.keyId == key.identity();
        return e.key == key;
    }

    std::size_t slotOf(std::size_t index) const {
        if (slots.empty()) return npos;
        std::size_t mask = slots.size() - 1;
        for (std::size_t p = entries[index].hash & mask;; p = (p + 1) & mask) {
            if (slots[p] == index) return p;
            if (slots[p] == kEmpty) return npos;
        }
    }

    // Marks the entry dead and parks what it held; keeps the removed key's content (or address)
    // so that `next` can still step from a key removed during a walk.
    void kill(std::size_t index, std::size_t slot) {
        Entry& e = entries[index];
        if (slot == npos) slot = slotOf(index);
        if (slot != npos) slots[slot] = kTomb;
        e.live = false;
        if (isIdentity(e.key)) {
            e.keyId = e.key.identity();
            e.idType = e.key.type();
            release(std::move(e.key));
            e.key = Value();
        }
        release(std::move(e.value));
        e.value = Value();
        if (!weak.empty()) {
            weak[index].key.reset();
            weak[index].value.reset();
        }
        --live;
        ++dead;
    }

    // Only tables, functions and objects can run code when they die; other values go at once.
    void release(Value&& v) {
        if (isIdentity(v)) graveyard.push_back(std::move(v));
    }

    // Position of the live entry for a normalised key, or npos. Expired weak entries met on the
    // way are removed.
    std::size_t find(const Value& key, std::size_t h, std::size_t* slotOut = nullptr) {
        if (slots.empty()) {
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (!keyMatches(entries[i], h, key)) continue;
                if (anyWeak() && !alive(i)) {
                    kill(i, npos);
                    return npos;
                }
                return i;
            }
            return npos;
        }
        std::size_t mask = slots.size() - 1;
        for (std::size_t p = h & mask;; p = (p + 1) & mask) {
            std::uint32_t s = slots[p];
            if (s == kEmpty) return npos;
            if (s == kTomb) continue;
            if (keyMatches(entries[s], h, key)) {
                if (anyWeak() && !alive(s)) {
                    kill(s, p);
                    return npos;
                }
                if (slotOut) *slotOut = p;
                return s;
            }
        }
    }

    void rehash(std::size_t capacity) {
        slots.assign(capacity, kEmpty);
        usedSlots = 0;
        std::size_t mask = capacity - 1;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!entries[i].live) continue;
            std::size_t p = entries[i].hash & mask;
            while (slots[p] != kEmpty) p = (p + 1) & mask;
            slots[p] = static_cast<std::uint32_t>(i);
            ++usedSlots;
        }
    }

    void purgeExpired() {
        if (!anyWeak()) return;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].live && !alive(i)) kill(i, npos);
    }

    void compact() {
        purgeExpired();
        std::size_t out = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!entries[i].live) continue;
            if (out != i) {
                entries[out] = std::move(entries[i]);
                if (!weak.empty()) weak[out] = std::move(weak[i]);
            }
            ++out;
        }
        entries.resize(out);
        if (!weak.empty()) weak.resize(out);
        dead = 0;
        if (!slots.empty()) rehash(slots.size());
    }

    void storeValue(std::size_t index, Value value) {
        Entry& e = entries[index];
        release(std::move(e.value));
        if (weakValues() && isIdentity(value)) {
            weak[index].value = strongRef(value);
            weak[index].valueType = value.type();
            e.weakValue = true;
            e.value = Value();
            graveyard.push_back(std::move(value));  // the caller's reference dies after the operation
        } else {
            if (e.weakValue) {
                weak[index].value.reset();
                e.weakValue = false;
            }
            e.value = std::move(value);
        }
    }

    void append(const Value& key, std::size_t h, Value value) {
        if (entries.size() == entries.capacity()) {
            if (walking == 0 && dead > 0 && dead * 2 >= entries.size()) compact();
            if (entries.empty()) entries.reserve(4);
        }
        bool indexed = !slots.empty() || entries.size() >= kLinearMax;
        if (indexed && (usedSlots + 1) * 4 > slots.size() * 3) {
            std::size_t cap = 16;
            while (cap * 3 < (live + 1) * 2 * 4) cap *= 2;
            rehash(cap);
        }
        Entry& e = entries.emplace_back();
        e.hash = h;
        if (weakKeys() && isIdentity(key)) {
            e.weakKey = true;
            e.keyId = key.identity();
            e.idType = key.type();
        } else {
            e.key = key;
        }
        std::size_t index = entries.size() - 1;
        if (anyWeak()) {
            weak.emplace_back();
            if (entries[index].weakKey) weak[index].key = strongRef(key);
        }
        storeValue(index, std::move(value));
        ++live;
        if (slots.empty()) return;
        std::size_t mask = slots.size() - 1;
        std::size_t p = h & mask;
        while (slots[p] != kEmpty && slots[p] != kTomb) p = (p + 1) & mask;
        if (slots[p] == kEmpty) ++usedSlots;
        slots[p] = static_cast<std::uint32_t>(index);
    }

    // `find` for a whole-number key, without making a Value: the list operations' hot path.
    std::size_t findIndex(std::size_t n) {
        double d = static_cast<double>(n);
        std::size_t h = mix(static_cast<std::uint64_t>(n));
        if (slots.empty()) {
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const Entry& e = entries[i];
                if (!e.live || e.hash != h || !e.key.isNumber() || std::get<double>(e.key.v_) != d) continue;
                if (anyWeak() && !alive(i)) {
                    kill(i, npos);
                    return npos;
                }
                return i;
            }
            return npos;
        }
        std::size_t mask = slots.size() - 1;
        for (std::size_t p = h & mask;; p = (p + 1) & mask) {
            std::uint32_t s = slots[p];
            if (s == kEmpty) return npos;
            if (s == kTomb) continue;
            const Entry& e = entries[s];
            if (e.live && e.hash == h && e.key.isNumber() && std::get<double>(e.key.v_) == d) {
                if (anyWeak() && !alive(s)) {
                    kill(s, p);
                    return npos;
                }
                return s;
            }
        }
    }

    bool present(std::size_t n) { return findIndex(n) != npos; }

    Value getIndex(std::size_t n) {
        std::size_t index = findIndex(n);
        return index == npos ? Value() : valueAt(index);
    }

    void shrinkBorder() {
        while (border > 0 && !present(border)) --border;
    }

    void set(const Value& rawKey, Value value) {
        if (rawKey.isNil()) throw Error("table index is nil");
        if (rawKey.isNumber() && std::isnan(rawKey.asNumber())) throw Error("table index is NaN");
        ++revision;
        Value zero;
        const Value* keyp = &rawKey;
        if (rawKey.isNumber() && rawKey.asNumber() == 0) keyp = &(zero = Value(0.0));
        const Value& key = *keyp;
        std::size_t h = key.hash();
        std::size_t slot = npos;
        std::size_t index = find(key, h, &slot);
        std::size_t n = listIndex(key);
        if (value.isNil()) {
            if (index == npos) return;
            kill(index, slot);
            if (n != 0 && n == border) shrinkBorder();
            return;
        }
        if (index != npos) {
            storeValue(index, std::move(value));
            return;
        }
        append(key, h, std::move(value));
        if (n != 0 && n == border + 1) {
            ++border;
            while (present(border + 1)) ++border;
        }
    }

    Value get(const Value& rawKey) {
        if (rawKey.isNil() || (rawKey.isNumber() && std::isnan(rawKey.asNumber()))) return Value();
        if (rawKey.isNumber() && rawKey.asNumber() == 0) {
            Value zero(0.0);
            std::size_t index = find(zero, zero.hash());
            return index == npos ? Value() : valueAt(index);
        }
        std::size_t index = find(rawKey, rawKey.hash());
        return index == npos ? Value() : valueAt(index);
    }

    // Frees parked values once the outermost operation is over; nothing touches the table after.
    void flush() {
        if (graveyard.empty()) return;
        Values local;
        local.swap(graveyard);
        local.clear();
    }

    // Brackets a public operation: parked values are destroyed when the outermost one ends.
    class Operation {
    public:
        explicit Operation(Impl& impl) : impl_(impl) { ++impl_.busy; }
        ~Operation() {
            if (--impl_.busy == 0) impl_.flush();
        }
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;

    private:
        Impl& impl_;
    };
};

Table::Table() : Table(Weakness::None) {}

Table::Table(Weakness weakness) : weakness_(weakness), impl_(std::make_unique<Impl>(weakness)) {}

namespace {

// While a table is freed, the tables only it held wait here and are freed after it, one after
// another, instead of each inside its holder's destructor: a chain of tables nested 100,000 deep
// would otherwise free itself 100,000 calls deep and overflow the stack. Per thread, as tables are
// freed on the thread that drops them; set only while the outermost of those destructors runs.
thread_local std::vector<TablePtr>* tFreedAfter = nullptr;

}  // namespace

Table::~Table() {
    if (!impl_) return;
    std::vector<TablePtr> freedAfter;
    const bool outermost = tFreedAfter == nullptr;
    if (outermost) tFreedAfter = &freedAfter;
    auto setAside = [](Value& v) {
        if (!v.isTable() || std::get<TablePtr>(v.v_).use_count() != 1) return;
        TablePtr last = std::move(std::get<TablePtr>(v.v_));
        v = Value();
        tFreedAfter->push_back(std::move(last));
    };
    for (Impl::Entry& e : impl_->entries) {
        setAside(e.key);
        setAside(e.value);
    }
    for (Value& v : impl_->graveyard) setAside(v);
    impl_.reset();
    if (!outermost) return;
    while (!freedAfter.empty()) {
        TablePtr next = std::move(freedAfter.back());
        freedAfter.pop_back();
        next.reset();  // may set more tables aside, into `freedAfter`
    }
    tFreedAfter = nullptr;
}

Table::Impl& Table::impl() const { return *impl_; }

TablePtr Table::make() { return std::make_shared<Table>(); }

TablePtr Table::make(std::initializer_list<std::pair<Value, Value>> entries) {
    auto t = make();
    for (const auto& [k, v] : entries) t->set(k, v);
    return t;
}

TablePtr Table::list(std::initializer_list<Value> elements) { return list(Values(elements)); }

TablePtr Table::list(const Values& elements) {
    auto t = make();
    Impl& m = t->impl();
    std::size_t last = 0;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].isNil()) continue;
        t->set(Value(static_cast<double>(i + 1)), elements[i]);
        last = i + 1;
    }
    // Like a list constructor in the system: the length reaches the last element given, holes
    // included (it is a valid border: the last element is present and the next is not).
    m.border = last;
    return t;
}

TablePtr Table::makeWeak(Weakness weakness) { return std::make_shared<Table>(weakness); }

TablePtr Table::withBehaviour(std::shared_ptr<TableBehaviour> behaviour) {
    if (!behaviour) throw Error("Table::withBehaviour: behaviour expected");
    auto t = make();
    t->behaviour_ = std::move(behaviour);
    return t;
}

void TableBehaviour::forEach(const Table& self, const std::function<bool(const Value&, const Value&)>& visitor) {
    Value key;
    while (auto entry = next(self, key)) {
        if (!visitor(entry->first, entry->second)) return;
        key = std::move(entry->first);
    }
}

const void* TableBehaviour::identity(const Table& self) const { return &self; }

const void* tableIdentity(const Table& table) {
    return table.behaviour() ? table.behaviour()->identity(table) : &table;
}

std::uint64_t Table::revision() const { return impl().revision; }

Value Table::rawGet(const Value& key) const {
    Impl& m = impl();
    if (!m.anyWeak()) return m.get(key);
    Impl::Operation op(m);
    return m.get(key);
}

void Table::rawSet(const Value& key, Value value) {
    Impl& m = impl();
    Impl::Operation op(m);
    m.set(key, std::move(value));
}

std::size_t Table::rawLength() const {
    Impl& m = impl();
    if (m.anyWeak()) {
        Impl::Operation op(m);
        m.shrinkBorder();
    }
    return m.border;
}

// A behaviour is held by a local reference while it runs: what it calls may replace nothing of the
// table's, but it may drop the caller's last reference to a table that served as a temporary.
Value Table::get(const Value& key) const {
    if (behaviour_) [[unlikely]] {
        auto b = behaviour_;
        return b->get(*this, key);
    }
    return rawGet(key);
}

void Table::set(const Value& key, Value value) {
    if (behaviour_) [[unlikely]] {
        auto b = behaviour_;
        b->set(*this, key, std::move(value));
        return;
    }
    rawSet(key, std::move(value));
}

std::size_t Table::size() const {
    if (behaviour_) [[unlikely]] {
        std::size_t n = 0;
        forEach([&](const Value&, const Value&) {
            ++n;
            return true;
        });
        return n;
    }
    Impl& m = impl();
    Impl::Operation op(m);
    m.purgeExpired();
    return m.live;
}

std::size_t Table::length() const {
    if (behaviour_) [[unlikely]] {
        auto b = behaviour_;
        return b->length(*this);
    }
    return rawLength();
}

std::size_t Table::firstGap() const {
    std::size_t n = 1;
    if (behaviour_) [[unlikely]] {
        while (!get(Value(static_cast<double>(n))).isNil()) ++n;
        return n;
    }
    Impl& m = impl();
    Impl::Operation op(m);
    while (m.present(n)) ++n;
    return n;
}

// The list operations of a table of a kind, built on its reads and writes.
namespace {

void insertThrough(Table& t, std::size_t position, Value value) {
    std::size_t n = t.length();
    if (position < 1 || position > n + 1) throw Error(badArgument(2, "insert", "position out of bounds"));
    for (std::size_t i = n; i >= position; --i)
        t.set(Value(static_cast<double>(i + 1)), t.get(Value(static_cast<double>(i))));
    t.set(Value(static_cast<double>(position)), std::move(value));
}

Value removeThrough(Table& t, std::size_t position) {
    std::size_t n = t.length();
    if (position != n && (position < 1 || position > n + 1))
        throw Error(badArgument(2, "remove", "position out of bounds"));
    Value removed = t.get(Value(static_cast<double>(position)));
    std::size_t pos = position;
    for (; pos < n; ++pos) t.set(Value(static_cast<double>(pos)), t.get(Value(static_cast<double>(pos + 1))));
    t.set(Value(static_cast<double>(pos)), Value());
    return removed;
}

}  // namespace

void Table::append(Value value) {
    if (behaviour_) [[unlikely]] {
        set(Value(static_cast<double>(length() + 1)), std::move(value));
        return;
    }
    Impl& m = impl();
    Impl::Operation op(m);
    if (m.anyWeak()) m.shrinkBorder();
    m.set(Value(static_cast<double>(m.border + 1)), std::move(value));
}

void Table::insert(std::size_t position, Value value) {
    if (behaviour_) [[unlikely]]
        return insertThrough(*this, position, std::move(value));
    Impl& m = impl();
    Impl::Operation op(m);
    if (m.anyWeak()) m.shrinkBorder();
    std::size_t n = m.border;
    if (position < 1 || position > n + 1) throw Error(badArgument(2, "insert", "position out of bounds"));
    for (std::size_t i = n; i >= position; --i) m.set(Value(static_cast<double>(i + 1)), m.getIndex(i));
    m.set(Value(static_cast<double>(position)), std::move(value));
}

Value Table::remove(std::size_t position) {
    if (behaviour_) [[unlikely]]
        return removeThrough(*this, position);
    Impl& m = impl();
    Impl::Operation op(m);
    if (m.anyWeak()) m.shrinkBorder();
    std::size_t n = m.border;
    if (position != n && (position < 1 || position > n + 1))
        throw Error(badArgument(2, "remove", "position out of bounds"));
    Value removed = m.getIndex(position);
    std::size_t pos = position;
    for (; pos < n; ++pos) m.set(Value(static_cast<double>(pos)), m.getIndex(pos + 1));
    m.set(Value(static_cast<double>(pos)), Value());
    return removed;
}

Value Table::removeLast() {
    if (length() == 0) return Value();
    return remove(length());
}

Values Table::listValues() const {
    if (behaviour_) [[unlikely]] {
        Values out;
        const std::size_t n = length();
        out.reserve(n);
        for (std::size_t i = 1; i <= n; ++i) out.push_back(get(Value(static_cast<double>(i))));
        return out;
    }
    Impl& m = impl();
    Impl::Operation op(m);
    if (m.anyWeak()) m.shrinkBorder();
    Values out;
    out.reserve(m.border);
    for (std::size_t i = 1; i <= m.border; ++i) out.push_back(m.getIndex(i));
    return out;
}

void Table::clear() {
    Impl& m = impl();
    Impl::Operation op(m);
    ++m.revision;
    for (std::size_t i = 0; i < m.entries.size(); ++i)
        if (m.entries[i].live) m.kill(i, Impl::npos);
    m.border = 0;
    if (m.walking == 0) {
        m.entries.clear();
        m.weak.clear();
        m.slots.clear();
        m.usedSlots = 0;
        m.dead = 0;
    }
}

void Table::forEach(const std::function<bool(const Value& key, const Value& value)>& visitor) const {
    // The visitor may drop the last outside reference to this table: keep it alive for the walk.
    TablePtr keep = std::const_pointer_cast<Table>(weak_from_this().lock());
    if (behaviour_) [[unlikely]] {
        auto b = behaviour_;
        b->forEach(*this, visitor);
        return;
    }
    Impl& m = impl();
    Impl::Operation op(m);
    struct Walk {
        Impl& m;
        explicit Walk(Impl& impl) : m(impl) { ++m.walking; }
        ~Walk() { --m.walking; }
    } walk(m);
    for (std::size_t i = 0; i < m.entries.size(); ++i) {
        if (!m.entries[i].live) continue;
        if (m.anyWeak() && !m.alive(i)) {
            m.kill(i, Impl::npos);
            continue;
        }
        Value key = m.keyAt(i);
        Value value = m.valueAt(i);
        if (!visitor(key, value)) break;
    }
}

std::vector<std::pair<Value, Value>> Table::entries() const {
    if (behaviour_) [[unlikely]] {
        std::vector<std::pair<Value, Value>> out;
        forEach([&](const Value& k, const Value& v) {
            out.emplace_back(k, v);
            return true;
        });
        return out;
    }
    Impl& m = impl();
    Impl::Operation op(m);
    m.purgeExpired();
    std::vector<std::pair<Value, Value>> out;
    out.reserve(m.live);
    for (std::size_t i = 0; i < m.entries.size(); ++i)
        if (m.entries[i].live) out.emplace_back(m.keyAt(i), m.valueAt(i));
    return out;
}

std::optional<std::pair<Value, Value>> Table::next(const Value& key) const {
    if (behaviour_) [[unlikely]] {
        auto b = behaviour_;
        return b->next(*this, key);
    }
    return rawNext(key);
}

std::optional<std::pair<Value, Value>> Table::rawNext(const Value& key) const {
    Impl& m = impl();
    Impl::Operation op(m);
    std::size_t start = 0;
    if (!key.isNil()) {
        Value k = key.isNumber() && std::isnan(key.asNumber()) ? Value() : Impl::normalKey(key);
        std::size_t index = k.isNil() ? Impl::npos : m.find(k, k.hash());
        if (index == Impl::npos && !k.isNil()) {
            // A key removed during the walk: its dead entry still marks the place.
            std::size_t h = k.hash();
            for (std::size_t i = m.entries.size(); i-- > 0;) {
                const Impl::Entry& e = m.entries[i];
                if (e.live || e.hash != h) continue;
                bool same = Impl::isIdentity(k) ? (e.keyId == k.identity() && e.idType == k.type()) : e.key == k;
                if (same) {
                    index = i;
                    break;
                }
            }
        }
        if (index == Impl::npos) throw Error("invalid key to 'next'");
        start = index + 1;
    }
    for (std::size_t i = start; i < m.entries.size(); ++i) {
        if (!m.entries[i].live) continue;
        if (m.anyWeak() && !m.alive(i)) {
            m.kill(i, Impl::npos);
            continue;
        }
        return std::make_pair(m.keyAt(i), m.valueAt(i));
    }
    return std::nullopt;
}

namespace {

// Copies by the identity a table stands for, so that the views over a table that contains itself
// give a copy that contains itself rather than a walk without end.
// A view read during the walk may be a temporary: the entry keeps its source alive until the copy
// is done.
struct CopyEntry {
    const Table* source;
    TablePtr keep;
    TablePtr copy;
};
using CopyMap = std::unordered_map<const void*, CopyEntry>;

}  // namespace

TablePtr Table::deepcopy() const {
    // Tables are copied from a list of those still to fill rather than by recursion, so a copy
    // goes as deep as the tables do. A nested copy is made (empty) where it is met, which keeps
    // every copy's keys in its source's order, and filled when its turn comes.
    CopyMap copies;
    std::vector<CopyEntry> toFill;
    auto startCopy = [&](const Table& source, TablePtr keep) {
        TablePtr copy = Table::makeWeak(source.weakness());
        CopyEntry entry{&source, std::move(keep), copy};
        copies.emplace(tableIdentity(source), entry);
        toFill.push_back(std::move(entry));
        return copy;
    };
    TablePtr out = startCopy(*this, std::const_pointer_cast<Table>(weak_from_this().lock()));
    while (!toFill.empty()) {
        const CopyEntry entry = std::move(toFill.back());
        toFill.pop_back();
        entry.source->forEach([&](const Value& k, const Value& v) {
            if (!v.isTable()) {
                entry.copy->set(k, v);
                return true;
            }
            const TablePtr& inner = v.asTable();
            auto it = copies.find(tableIdentity(*inner));
            entry.copy->set(k, it != copies.end() ? it->second.copy : startCopy(*inner, inner));
            return true;
        });
    }
    // Same keys, so the source's border is a border of the copy too. A table of a kind keeps no
    // border of its own: its copy keeps the border its writes made.
    for (auto& [identity, entry] : copies) {
        if (entry.source->behaviour_) continue;
        entry.copy->impl().border = entry.source->impl().border;
        entry.copy->impl().shrinkBorder();
    }
    return out;
}

TablePtr Table::shallowcopy() const {
    TablePtr out = makeWeak(weakness_);
    forEach([&](const Value& k, const Value& v) {
        out->set(k, v);
        return true;
    });
    if (!behaviour_) {
        out->impl().border = impl().border;
        out->impl().shrinkBorder();
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// deepEqual

namespace {

struct PairHash {
    std::size_t operator()(const std::pair<const void*, const void*>& p) const {
        return mix(mix(reinterpret_cast<std::uintptr_t>(p.first)) ^ reinterpret_cast<std::uintptr_t>(p.second));
    }
};

using PairSet = std::unordered_set<std::pair<const void*, const void*>, PairHash>;

}  // namespace

bool deepEqual(const Value& a, const Value& b) {
    if (!a.isTable() || !b.isTable()) return a == b;
    // Pairs of tables still to compare wait in a list rather than in recursion, so tables compare
    // however deep they go. A pair met again while the comparison runs counts as equal: it is
    // compared once, which also ends the walk round a cycle.
    PairSet assumed;
    std::vector<std::pair<TablePtr, TablePtr>> toCompare;
    auto meet = [&](const TablePtr& ta, const TablePtr& tb) {
        if (ta == tb) return;
        if (assumed.emplace(tableIdentity(*ta), tableIdentity(*tb)).second) toCompare.emplace_back(ta, tb);
    };
    meet(a.asTable(), b.asTable());
    while (!toCompare.empty()) {
        const std::pair<TablePtr, TablePtr> pair = std::move(toCompare.back());
        toCompare.pop_back();
        const TablePtr& ta = pair.first;
        const TablePtr& tb = pair.second;
        if (ta->size() != tb->size()) return false;
        bool equal = true;
        ta->forEach([&](const Value& k, const Value& v) {
            const Value w = tb->get(k);
            if (v.isTable() && w.isTable()) {
                meet(v.asTable(), w.asTable());
                return true;
            }
            equal = v == w;
            return equal;
        });
        if (!equal) return false;
    }
    return true;
}

}  // namespace qk
