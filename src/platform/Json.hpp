#pragma once

// JSON to and from qk::Value. This is the only place where JSON maps to Value: files, stored tables,
// remote configuration and HTTP bodies all go through it, so every encodable table reads back equal
// (qk::deepEqual) to what was written.
//
// The mapping:
// - nil <-> null, booleans <-> true/false, strings <-> strings (UTF-8 only), tables <-> arrays or objects.
// - Numbers: whole numbers are written without a fraction ("3", not "3.0"); other numbers with the
//   shortest digits that read back to the same double. -0 is written "-0.0" so its sign survives.
//   NaN and infinities cannot be written.
// - A table whose keys are exactly 1..n (n >= 1) is an array. An empty table is written as [], and
//   both [] and {} read back as an empty table.
// - Any other table is an object whose member names are its keys as text, whole-number keys written
//   as their decimal text ("2", "-3", "0"). On reading, a member name that is the canonical decimal
//   text of a whole number (no sign but "-", no leading zero, no fraction, exactly representable)
//   becomes a number key; every other name stays a string key.
// - So that this reads back equal, writing refuses keys that cannot round trip: booleans, non-whole
//   numbers, tables, functions and objects as keys, and string keys that are the canonical text of
//   a whole number (the string key "2" would come back as the number key 2; a table holding both the
//   number 2 and the string "2" is refused for the same reason).
// - null in an array reads as a gap (nil) at its place, the list's length reaching its last element;
//   null in an object reads as an absent key.
// - Writing also refuses functions, objects, cycles (a table inside itself) and nesting deeper than
//   `kMaxDepth`; reading refuses nesting deeper than `kMaxDepth` as malformed.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/Value.hpp"

namespace qk::json {

inline constexpr int kMaxDepth = 512;

// Parses a JSON document. Malformed text answers nullopt and, when `error` is given, a message
// naming the position; it never throws.
std::optional<Value> decode(std::string_view text, std::string* error = nullptr);

// The JSON value at the start of `bytes` (after any leading white space), for formats that put a JSON
// header before other data: the value and the offset right after its last character. What follows
// is not looked at, so binary data after the value costs nothing. Malformed or cut-short text, or no
// value at all, answers nullopt and, when `error` is given, a message; it never throws. Nesting is
// bounded by `kMaxDepth` as in `decode`.
struct Prefix {
    Value value;
    std::size_t end = 0;
};
std::optional<Prefix> decodePrefix(std::string_view bytes, std::string* error = nullptr);

// Writes a value as JSON (indented by two spaces when `pretty`). Raises qk::Error for what JSON
// cannot hold (see above), with a message that says what and where ("at key.path").
std::string encode(const Value& value, bool pretty = false);

// The same without throwing: false and the message in `error` when the value cannot be written.
bool tryEncode(const Value& value, std::string& out, std::string* error = nullptr, bool pretty = false);

// Conversions for code that already holds nlohmann documents. `toJson` raises qk::Error like
// `encode`; members of an nlohmann::json object come out sorted by name, the ordered forms keep
// the table's order. `fromJson` raises qk::Error only past `kMaxDepth`.
nlohmann::json toJson(const Value& value);
nlohmann::ordered_json toOrderedJson(const Value& value);
Value fromJson(const nlohmann::json& json);
Value fromJson(const nlohmann::ordered_json& json);

// The canonical decimal text of a whole number, as member names carry number keys ("2", "-3").
std::string keyText(double wholeNumber);
// The number a member name stands for, when it is the canonical text of a whole number.
std::optional<double> numberKey(std::string_view name);

}  // namespace qk::json
