#pragma once

// Reading the dynamic interface into typed C++: the one place that words a misused argument, checks
// that a number is finite and clamps a number that becomes an int.
//
// A module's options are a struct with `static X fromValue(const Value&)` that reads each field once
// through an OptionReader (SceneOptions is the model); the dynamic entry point is then a two-line
// adapter over the typed one. A number is read by one of three policies, and each module keeps the
// one its design states:
// - `number`: absent gives the default; anything but a finite number raises "<where>: `<field>` must
//   be a number, got <value>". For options whose misuse is the caller's mistake.
// - `numberOr`: anything but a number gives the default, silently, as the system's `x or default`.
// - `fillNumber`: an absent field is written into the caller's table with its default, which the
//   caller then sees there; a field of another type stays as it is and reads as the default.

#include <optional>
#include <string>
#include <string_view>

#include "platform/Error.hpp"
#include "platform/Value.hpp"

namespace qk {

// "bad argument #<position> to '<function>' (<what>)": the system's text for a misused argument.
std::string badArgument(int position, std::string_view function, std::string_view what);
// The error for an argument of the wrong type: "bad argument #1 to 'request' (string expected, got
// nil)". `expected` names the accepted types as the system does ("string/function/table").
Error badArgumentType(int position, std::string_view function, std::string_view expected, const Value& got);

// The int a number stands for, rounded toward zero, clamped to the range of int; NaN gives 0. Every
// number of the dynamic interface that becomes an int goes through here: a plain cast is undefined
// for NaN and for values out of range.
int clampToInt(double number);

class OptionReader {
public:
    // `where` names the reader in messages ("newText"). Nil reads every field as absent; any other
    // value that is not a table raises "<where>: options table expected, got <type>".
    OptionReader(std::string where, const Value& options);

    // Null when the options were nil.
    const TablePtr& table() const { return table_; }
    Value get(const char* field) const;
    bool has(const char* field) const { return !get(field).isNil(); }

    double number(const char* field, double fallback) const;
    // `number`, then clamped to an int.
    int integer(const char* field, int fallback) const;
    double numberOr(const char* field, double fallback) const;
    // `numberOr`, then clamped to an int.
    int integerOr(const char* field, int fallback) const;
    // An absent field is written into the table with `fallback` first (nothing is written when the
    // options were nil). A field of another type stays in the table and reads as the fallback.
    double fillNumber(const char* field, double fallback) const;
    // The same fill for a flag, read as truthy.
    bool fillFlag(const char* field, bool fallback) const;
    // The same fill for a value of any type (a default table is written itself, not a copy); answers
    // the field as it then stands, whatever its type.
    Value fillValue(const char* field, const Value& fallback) const;

    // Absent gives the fallback; any other value reads as truthy.
    bool flag(const char* field, bool fallback) const;
    // A string field; nothing when it is absent or not a string.
    std::optional<std::string> stringOr(const char* field) const;

private:
    std::string where_;
    TablePtr table_;
};

}  // namespace qk
