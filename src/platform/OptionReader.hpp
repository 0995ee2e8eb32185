#pragma once

// Reading the dynamic interface into typed C++: the one place that words a misused argument, checks
// that a number is finite and clamps a number that becomes an int.
//
// A module's options are a struct with `static X fromValue(const Value&)` that reads each field once
// through an OptionReader (SceneOptions is the model); the dynamic entry point is then a two-line
// adapter over the typed one. A field is read by one of three policies, and each module keeps the
// one its design states:
// - `number`, `optionalNumber`, `requiredNumber`, `wholeNumber`, `optionalString`: absent gives the
//   default (or nothing); a value of another kind raises "<where>: `<field>` must be a number, got
//   <value>" (a whole number, a string). For options whose misuse is the caller's mistake.
// - `numberOr`, `integerOr`, `stringOr`, `textOr`: anything else gives the default or nothing,
//   silently, as the system's `x or default`.
// - `fillNumber`, `fillFlag`, `fillValue`: an absent field is written into the caller's table with
//   its default, which the caller then sees there; a field of another type stays as it is.
//
// A value in hand rather than in the options (a positional argument, a list element, a callback's
// answer) is read by the same checks with `numberOf` and `wholeNumberOf`, named in messages by
// what stands for the field. A module whose texts were fixed before the reader took over its reads
// words them with a `Wording` of its own; the checks stay the reader's.

#include <climits>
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

// How a number becomes an int where a whole number is asked for; each module keeps the one its
// design states. `limit` bounds the magnitude (the range of int by default).
enum class Whole {
    // A finite whole number; one beyond the limit is clamped to it. The reader's own.
    Clamp,
    // A finite whole number within the limit; nothing else.
    Exact,
    // A finite number within the limit, rounded toward zero.
    Truncate,
};
inline constexpr int kIntLimit = INT_MAX;

// The int `number` stands for under `policy`; nothing when the policy refuses it.
std::optional<int> asWhole(double number, Whole policy, int limit = kIntLimit);

// Whether a number read refuses NaN and the infinities. Every strict read does, except where a
// module's design takes any number as it comes (a tween's targets).
enum class Finite { Required, Any };

// The number a value holds; nothing when it holds anything else (the system's `type(v) == "number"`),
// nor, with `Finite::Required`, when it is NaN or an infinity.
std::optional<double> numberIn(const Value& value, Finite finite = Finite::Any);

// A misused field, as a reader found it, for the wording of its error.
struct Misuse {
    enum class Fault {
        Absent,     // a required field or value is nil
        Type,       // a value of another type
        NotFinite,  // NaN or an infinity
        NotWhole,   // a number the whole-number policy refuses
    };
    std::string_view where;     // the reader's name
    std::string_view field;     // the field, or what names a value in hand
    std::string_view expected;  // "a number", "a whole number", "a string"
    const Value& got;
    Fault fault;
    bool required;  // absent would have been a misuse too
};

// The text of a misuse. The reader's own, `optionWording`, is "<where>: `<field>` must be <expected>,
// got <value>". A module whose texts were fixed before the reader took over its reads passes its own
// to the reader, once; a new module takes the reader's.
using Wording = std::string (*)(const Misuse&);
std::string optionWording(const Misuse& misuse);

class OptionReader {
public:
    // `where` names the reader in messages ("newText"). Nil reads every field as absent; any other
    // value that is not a table raises "<where>: options table expected, got <type>". `wording`
    // words the misuse of a field (null: `optionWording`); the text for options that are no table
    // is the reader's.
    OptionReader(std::string where, const Value& options, Wording wording = nullptr);

    // Null when the options were nil.
    const TablePtr& table() const { return table_; }
    Value get(const char* field) const;
    bool has(const char* field) const { return !get(field).isNil(); }

    double number(const char* field, double fallback) const;
    // `number`, then clamped to an int.
    int integer(const char* field, int fallback) const;
    // `number` without a default: nothing when the field is absent. With `Finite::Any` a NaN or an
    // infinity is a number like any other.
    std::optional<double> optionalNumber(const char* field, Finite finite = Finite::Required) const;
    // A field that must be there: absent is a misuse as a value of another type is.
    double requiredNumber(const char* field) const;
    // Absent gives the fallback; a number `policy` takes gives its int; anything else raises
    // "<where>: `<field>` must be a whole number, got <value>".
    int wholeNumber(const char* field, int fallback, Whole policy = Whole::Clamp, int limit = kIntLimit) const;
    // The same checks for a value in hand, named `what` in messages; nil is a misuse.
    double numberOf(const Value& value, const char* what) const;
    int wholeNumberOf(const Value& value, const char* what, Whole policy = Whole::Clamp, int limit = kIntLimit) const;

    double numberOr(const char* field, double fallback) const;
    // `numberOr` without a default: nothing when the field is not a number.
    std::optional<double> numberOr(const char* field) const;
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
    // A string field; nothing when it is absent; anything else raises "<where>: `<field>` must be a
    // string, got <value>".
    std::optional<std::string> optionalString(const char* field) const;
    // A string, or a number as the system writes it in a text ("5", "0.5"); nothing for anything
    // else, silently. For texts shown to the player (labels, ids, file names given as numbers).
    std::optional<std::string> textOr(const char* field) const;

private:
    [[noreturn]] void misused(std::string_view field, std::string_view expected, const Value& got, Misuse::Fault fault,
                              bool required) const;
    double checkedNumber(const Value& value, std::string_view field, bool required, Finite finite) const;
    int checkedWhole(const Value& value, std::string_view field, bool required, Whole policy, int limit) const;

    std::string where_;
    TablePtr table_;
    Wording wording_;
};

}  // namespace qk
