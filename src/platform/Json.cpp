/*
 * Converts between Value and JSON in both directions. Writing runs a Writer over the value to
 * build an nlohmann document, which `encode` then dumps to text. Reading text feeds parser events
 * to a Builder that assembles the Value directly, while documents already in memory are walked by
 * `readJson`. `decodePrefix` first finds where the leading value ends and hands just that slice to
 * `decode`. Both directions share `keyText` and `numberKey`, so a change to one must be matched in
 * the other or number keys stop reading back as they were written.
 */
#include "platform/Json.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <utf8.h>

#include "platform/OptionReader.hpp"

namespace qk::json {

namespace {

// Both bounds are powers of two and so exact doubles, which 2^63 - 1 and 2^64 - 1 are not. That is
// why range tests compare with `<` against them before a cast: converting a double outside the
// target's range is undefined.
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo64 = 18446744073709551616.0;

bool isWhole(double d) { return std::isfinite(d) && std::trunc(d) == d; }

std::string depthMessage() { return "nesting deeper than " + std::to_string(kMaxDepth) + " levels"; }

// Where in the value a refusal happened: "settings.sounds[2].name".
class KeyPath {
public:
    // The first member gets no dot, while an index brings its own brackets: "settings", ".sounds",
    // "[2]" and ".name" join into the example above.
    void pushMember(const std::string& name) { parts_.push_back(parts_.empty() ? name : "." + name); }
    void pushIndex(std::size_t i) { parts_.push_back("[" + std::to_string(i) + "]"); }
    void pop() { parts_.pop_back(); }
    std::string text() const {
        std::string out;
        for (const auto& p : parts_) out += p;
        return out;
    }

private:
    std::vector<std::string> parts_;
};

// A table's member names are distinct (its keys are, and `memberName` refuses the keys whose names
// would meet), so a member is added without looking for one of the same name: the ordered object
// is a plain list, and searching it for each member made writing an object quadratic.
void addMember(nlohmann::ordered_json::object_t& members, std::string name, nlohmann::ordered_json value) {
    using List = nlohmann::ordered_json::object_t::Container;
    static_cast<List&>(members).emplace_back(std::move(name), std::move(value));
}

// The sorted object is a std::map, where an insertion costs only a tree search, so it needs no way
// around its own lookup.
void addMember(nlohmann::json::object_t& members, std::string name, nlohmann::json value) {
    members.emplace(std::move(name), std::move(value));
}

// J is one of the two nlohmann document types. A Writer serves one value: when `fail` throws,
// `open_` and `path_` are left as they were at that point, so a new one is made for each
// conversion.
template <class J>
class Writer {
public:
    J write(const Value& v) {
        switch (v.type()) {
            case Value::Type::Nil: return J();
            case Value::Type::Boolean: return J(v.asBool());
            case Value::Type::Number: return number(v.asNumber());
            case Value::Type::String: {
                const std::string& s = v.asString();
                // Checked here rather than left to the dump, so that the message can name the
                // place, and so that `toJson`, which dumps nothing, refuses such text as well.
                if (!utf8::is_valid(s.begin(), s.end())) fail("a string that is not valid UTF-8");
                return J(s);
            }
            case Value::Type::Table: return table(*v.asTable());
            case Value::Type::Function: fail("a function");
            case Value::Type::Object: fail("an object (" + v.asObject()->typeName() + ")");
        }
        return J();
    }

private:
    // Reads the path as it stands at the throw. A refused value is named by its own member or
    // index; a refused key is named by the table that holds it, since its name has not been pushed
    // yet. At the top level the path is empty and the place is left out.
    [[noreturn]] void fail(const std::string& what) const {
        std::string where = path_.text();
        throw Error("JSON cannot hold " + what + (where.empty() ? "" : " (at " + where + ")"));
    }

    J number(double d) {
        if (!std::isfinite(d)) fail("the number " + Value(d).toString());
        // Must come before the whole-number branch, as the cast to an integer would drop the sign
        // of -0.
        if (d == 0 && std::signbit(d)) return J(-0.0);
        if (isWhole(d)) {
            // Integers print without a fraction, so 3.0 becomes 3. 1e19 lies between 2^63 and 2^64
            // and takes the unsigned form; 1e20 and -1e19 fit neither and stay doubles.
            if (d >= -kTwo63 && d < kTwo63) return J(static_cast<std::int64_t>(d));
            if (d > 0 && d < kTwo64) return J(static_cast<std::uint64_t>(d));
        }
        return J(d);
    }

    std::string memberName(const Table& t, const Value& key) {
        switch (key.type()) {
            case Value::Type::String: {
                const std::string& s = key.asString();
                // A string key such as "2" is refused either way. The lookup of the number 2 in
                // the same table only chooses the message that explains it better.
                if (auto n = numberKey(s)) {
                    if (t.has(Value(*n)))
                        fail("a table with both the number key " + s + " and the string key \"" + s + "\"");
                    fail("the string key \"" + s + "\", which would read back as the number key " + s);
                }
                if (!utf8::is_valid(s.begin(), s.end())) fail("a key that is not valid UTF-8");
                return s;
            }
            case Value::Type::Number:
                if (!key.isInteger()) fail("the non-integer number key " + key.toString());
                return keyText(key.asNumber());
            default: fail(std::string("a ") + std::string(key.typeName()) + " key");
        }
    }

    J table(const Table& t) {
        // `open_` holds the tables from the root down to the one being written, so its size is the
        // current depth: with 512 open, a further one is refused. This also bounds the recursion
        // through `write`.
        if (static_cast<int>(open_.size()) >= kMaxDepth) fail(depthMessage());
        // Compares by identity with the enclosing tables only. A table that appears twice side by
        // side is no cycle and is written out twice.
        for (const Table* o : open_)
            if (o == &t) fail("a table that contains itself");
        open_.push_back(&t);
        auto entries = t.entries();
        J out;
        std::size_t n = entries.size();
        // Filled with pointers into `entries`, which must therefore stay unchanged until the array
        // has been written.
        std::vector<const Value*> byIndex(n, nullptr);
        bool isArray = n > 0;
        for (const auto& [k, v] : entries) {
            // The keys are distinct, so n whole keys that all lie in 1..n must be exactly 1..n, in
            // whatever order they come. Keys 1, 2 and 4 give n = 3, and 4 > 3 makes the table an
            // object.
            if (!k.isInteger() || k.asNumber() < 1 || k.asNumber() > static_cast<double>(n)) {
                isArray = false;
                break;
            }
            byIndex[static_cast<std::size_t>(clampToInt(k.asNumber())) - 1] = &v;
        }
        if (n == 0) {
            out = J::array();
        } else if (isArray) {
            out = J::array();
            for (std::size_t i = 0; i < n; ++i) {
                // Places are counted from 1, as the table's own keys are, not from 0 as in JSON
                // arrays.
                path_.pushIndex(i + 1);
                out.push_back(write(*byIndex[i]));
                path_.pop();
            }
        } else {
            out = J::object();
            // Reaches the object's own container, so that `addMember` can choose how to insert for
            // each document type.
            auto& members = out.template get_ref<typename J::object_t&>();
            for (const auto& [k, v] : entries) {
                std::string name = memberName(t, k);
                path_.pushMember(name);
                J member = write(v);
                path_.pop();
                addMember(members, std::move(name), std::move(member));
            }
        }
        open_.pop_back();
        return out;
    }

    std::vector<const Table*> open_;
    KeyPath path_;
};

// `depth` is the number of arrays and objects around `j`, 0 at the top. A container met at depth
// 512 is refused, the same limit that Writer and Builder keep.
template <class J>
Value readJson(const J& j, int depth) {
    switch (j.type()) {
        case J::value_t::null:
        case J::value_t::discarded: return Value();
        case J::value_t::boolean: return Value(j.template get<bool>());
        // Integers beyond 2^53 may round to the nearest double: 9007199254740993 reads as
        // 9007199254740992.
        case J::value_t::number_integer: return Value(static_cast<double>(j.template get<std::int64_t>()));
        case J::value_t::number_unsigned: return Value(static_cast<double>(j.template get<std::uint64_t>()));
        case J::value_t::number_float: return Value(j.template get<double>());
        case J::value_t::string: return Value(j.template get_ref<const std::string&>());
        case J::value_t::binary: throw Error("JSON binary values have no Value form");
        case J::value_t::array: {
            if (depth >= kMaxDepth) throw Error("malformed JSON: " + depthMessage());
            Values elements;
            elements.reserve(j.size());
            for (const auto& e : j) elements.push_back(readJson(e, depth + 1));
            return Value(Table::list(elements));
        }
        case J::value_t::object: {
            if (depth >= kMaxDepth) throw Error("malformed JSON: " + depthMessage());
            TablePtr t = Table::make();
            for (const auto& [name, e] : j.items()) {
                auto n = numberKey(name);
                t->set(n ? Value(*n) : Value(name), readJson(e, depth + 1));
            }
            return Value(t);
        }
    }
    return Value();
}

// Builds the Value straight from the parser's events: no intermediate document, members in the
// document's order, and the nesting bounded without recursion.
class Builder : public nlohmann::json_sax<nlohmann::json> {
public:
    // Holds the outcome only when the parser answers true. In "1 x" it is set to 1 before the text
    // after it is refused.
    Value result;
    std::string error;

    bool null() override { return put(Value()); }
    bool boolean(bool b) override { return put(Value(b)); }
    bool number_integer(number_integer_t n) override { return put(Value(static_cast<double>(n))); }
    bool number_unsigned(number_unsigned_t n) override { return put(Value(static_cast<double>(n))); }
    bool number_float(number_float_t d, const string_t&) override { return put(Value(d)); }
    bool string(string_t& s) override { return put(Value(std::move(s))); }
    bool binary(binary_t&) override {
        error = "malformed JSON: binary values are not supported";
        return false;
    }
    bool start_object(std::size_t) override { return open(false); }
    // The name waits in the object's frame until its value is complete. Containers opened
    // meanwhile have frames of their own, so they do not overwrite it.
    bool key(string_t& name) override {
        stack_.back().key = std::move(name);
        return true;
    }
    bool end_object() override {
        // The frame has to leave the stack before `put`, which would otherwise store the finished
        // table in itself instead of in its parent.
        Frame f = std::move(stack_.back());
        stack_.pop_back();
        return put(Value(f.table));
    }
    bool start_array(std::size_t) override { return open(true); }
    bool end_array() override {
        Frame f = std::move(stack_.back());
        stack_.pop_back();
        return put(Value(Table::list(f.elements)));
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
        // nlohmann's text starts with "[json.exception.parse_error.101] "; the rest names the place.
        std::string what = ex.what();
        if (auto close = what.find("] "); what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
            what = what.substr(close + 2);
        // Some errors of the library name no line, such as the number overflow for 1e400; the byte
        // position is added to those.
        if (what.find("line ") == std::string::npos) what += " at byte " + std::to_string(position);
        error = "malformed JSON: " + what;
        return false;
    }

private:
    // A container still being read. An object uses `table` and `key`; an array uses `elements` and
    // leaves `table` null, its list being made when the array ends.
    struct Frame {
        TablePtr table;
        bool array = false;
        Values elements;
        std::string key;
    };

    bool open(bool array) {
        // Tested before anything is pushed, so a long run of opening brackets stops at the limit.
        // Answering false makes the parser stop.
        if (static_cast<int>(stack_.size()) >= kMaxDepth) {
            error = "malformed JSON: " + depthMessage();
            return false;
        }
        Frame f;
        f.array = array;
        if (!array) f.table = Table::make();
        stack_.push_back(std::move(f));
        return true;
    }

    // Delivers a finished value to the innermost open container, or to `result` when none is open.
    // For {"a":[1]}, 1 goes into the array's elements, the ended array goes into the object under
    // "a", and the ended object finds the stack empty and becomes the result.
    bool put(Value v) {
        if (stack_.empty()) {
            result = std::move(v);
            return true;
        }
        Frame& f = stack_.back();
        if (f.array) {
            f.elements.push_back(std::move(v));
        } else {
            // A later duplicate member wins, null included (it removes the key).
            auto n = numberKey(f.key);
            f.table->set(n ? Value(*n) : Value(f.key), std::move(v));
        }
        return true;
    }

    std::vector<Frame> stack_;
};

}  // namespace

// Expects a finite whole number; a fraction would be cut off in the first branch. The integer form
// also gives "0" for -0, where "%.0f" would give "-0". The longest text is a sign and 309 digits,
// which the buffer holds.
std::string keyText(double wholeNumber) {
    char buf[400];
    if (wholeNumber >= -kTwo63 && wholeNumber < kTwo63)
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(wholeNumber));
    else std::snprintf(buf, sizeof buf, "%.0f", wholeNumber);  // exact: every whole double is
    return buf;
}

// Cheap tests on the characters come first, then the parse, then a comparison with the number's
// own text. "18446744073709551616" is 2^64 and becomes a number, while "18446744073709551615"
// rounds to that same double, whose text differs, and stays a string.
std::optional<double> numberKey(std::string_view name) {
    if (name.empty() || name.size() > 320) return std::nullopt;
    std::size_t i = name[0] == '-' ? 1 : 0;
    if (i == name.size()) return std::nullopt;
    // Refuses leading zeros after an optional sign: "07" and "-07" stop here, "0" passes, and "-0"
    // passes too but is refused below.
    if (name[i] == '0' && name.size() > i + 1) return std::nullopt;
    // Needed because from_chars would also accept forms such as "1e3", "1.5" or "inf".
    for (std::size_t k = i; k < name.size(); ++k)
        if (name[k] < '0' || name[k] > '9') return std::nullopt;
    if (name == "-0") return std::nullopt;
    double d = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), d);
    if (ec != std::errc() || end != name.data() + name.size() || !std::isfinite(d)) return std::nullopt;
    // Only names that are exactly a double's own text: "9007199254740993" stays a string.
    if (keyText(d) != name) return std::nullopt;
    return d;
}

std::optional<Value> decode(std::string_view text, std::string* error) {
    Builder builder;
    bool ok = false;
    static const char empty = '\0';
    // An empty view may carry a null pointer. A static byte with length zero gives the parser a
    // valid empty range, which it then reports as malformed.
    const char* first = text.empty() ? &empty : text.data();
    try {
        ok = nlohmann::json::sax_parse(first, first + text.size(), &builder);
    } catch (const std::exception& e) {
        builder.error = std::string("malformed JSON: ") + e.what();
        ok = false;
    }
    if (!ok) {
        if (error) *error = builder.error.empty() ? "malformed JSON" : builder.error;
        return std::nullopt;
    }
    // A member is not moved implicitly on return, so without the move the Value would be copied.
    return std::move(builder.result);
}

namespace {

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The offset right after the JSON value that starts at `first`, found without decoding it: strings
// are skipped with their escapes, brackets are counted (no recursion), and a scalar runs to the
// first character that cannot belong to it. The decoder then checks the text it is given whole, so
// this only has to find where the value could end. Nothing when the bytes end inside the value.
std::optional<std::size_t> valueEnd(std::string_view bytes, std::size_t first) {
    std::size_t i = first;
    if (i >= bytes.size()) return std::nullopt;
    const char c = bytes[i];
    if (c == '"') {
        for (++i; i < bytes.size(); ++i) {
            // Skips the byte after a backslash, so an escaped quote does not end the string and an
            // escaped backslash does not hide the quote that follows it. A backslash as the last
            // byte runs past the end and answers nothing.
            if (bytes[i] == '\\') ++i;
            else if (bytes[i] == '"') return i + 1;
        }
        return std::nullopt;
    }
    if (c == '{' || c == '[') {
        // The first pass counts the opening bracket itself, so the depth is at least 1 whenever a
        // closing one is met. The kinds are not matched: "[}" counts as ended, and the decoder
        // refuses it.
        std::size_t depth = 0;
        for (; i < bytes.size(); ++i) {
            const char d = bytes[i];
            if (d == '"') {
                // Brackets inside strings must not count. In ["]"] the string starts at 1 and ends
                // at 4; `i` is set to 3, the loop steps to 4, and the real bracket there gives 5.
                auto end = valueEnd(bytes, i);  // a string: one level, never nested further
                if (!end) return std::nullopt;
                i = *end - 1;
            } else if (d == '{' || d == '[') {
                ++depth;
            } else if (d == '}' || d == ']') {
                if (--depth == 0) return i + 1;
            }
        }
        return std::nullopt;
    }
    // Takes letters and digits together, so 12abc is handed over whole and refused, rather than
    // read as 12 with data after it.
    const auto scalar = [](char d) {
        return (d >= '0' && d <= '9') || (d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z') || d == '-' || d == '+' ||
               d == '.';
    };
    while (i < bytes.size() && scalar(bytes[i])) ++i;
    return i > first ? std::optional<std::size_t>(i) : std::nullopt;
}

}  // namespace

// For two spaces, {"a":1} and then other bytes, the value starts at 2 and the answered end is 9,
// counted from the start of `bytes` with the white space included.
std::optional<Prefix> decodePrefix(std::string_view bytes, std::string* error) {
    std::size_t first = 0;
    while (first < bytes.size() && isJsonSpace(bytes[first])) ++first;
    const std::optional<std::size_t> end = valueEnd(bytes, first);
    if (!end) {
        if (error)
            *error = first >= bytes.size() ? "malformed JSON: no value" : "malformed JSON: the value is cut short";
        return std::nullopt;
    }
    // Positions in the decoder's messages count from the value's first character, not from the
    // start of `bytes`.
    std::optional<Value> value = decode(bytes.substr(first, *end - first), error);
    if (!value) return std::nullopt;
    return Prefix{std::move(*value), *end};
}

nlohmann::json toJson(const Value& value) { return Writer<nlohmann::json>().write(value); }

nlohmann::ordered_json toOrderedJson(const Value& value) { return Writer<nlohmann::ordered_json>().write(value); }

Value fromJson(const nlohmann::json& json) { return readJson(json, 0); }

Value fromJson(const nlohmann::ordered_json& json) { return readJson(json, 0); }

std::string encode(const Value& value, bool pretty) {
    // Stays outside the try, so the Writer's own error keeps its message and its path; only a
    // failure of the dump is reworded below.
    nlohmann::ordered_json j = toOrderedJson(value);
    try {
        // An indent of -1 writes everything on one line, and the `false` leaves non-ASCII
        // characters as UTF-8 instead of escaping them.
        return j.dump(pretty ? 2 : -1, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
    } catch (const nlohmann::json::exception& e) {
        throw Error(std::string("JSON cannot hold this value: ") + e.what());
    }
}

bool tryEncode(const Value& value, std::string& out, std::string* error, bool pretty) {
    try {
        // `out` is assigned only once encoding has succeeded, so after a failure it still holds
        // what it held before.
        out = encode(value, pretty);
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

}  // namespace qk::json
