/*
 * Turns dynamic values into typed C++ ones and words the error when one does not fit. The strict
 * reads fetch a field with get, settle the absent case, then go through checkedNumber,
 * checkedWhole or a type test, and a failure there ends in misused, which throws. The lenient
 * reads answer the fallback or nothing instead, and the fill reads first write an absent field
 * into the table. Doubles become ints through clampToInt alone.
 */
#include "platform/OptionReader.hpp"

#include <climits>
#include <cmath>

namespace qk {

std::string badArgument(int position, std::string_view function, std::string_view what) {
    return "bad argument #" + std::to_string(position) + " to '" + std::string(function) + "' (" + std::string(what) +
           ")";
}

Error badArgumentType(int position, std::string_view function, std::string_view expected, const Value& got) {
    return Error(
        badArgument(position, function, std::string(expected) + " expected, got " + std::string(got.typeName())));
}

// INT_MAX and INT_MIN are exact as doubles, so the final cast only sees whole values strictly
// between them. -0.9 gives 0 and 3e9 gives INT_MAX.
int clampToInt(double number) {
    if (std::isnan(number)) return 0;
    const double whole = std::trunc(number);
    if (whole >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (whole <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(whole);
}

std::optional<int> asWhole(double number, Whole policy, int limit) {
    if (!std::isfinite(number)) return std::nullopt;
    const double whole = std::trunc(number);
    // Clamp forgives size, not fractions: 2.5 is refused under Clamp and Exact, and gives 2 under
    // Truncate.
    if (whole != number && policy != Whole::Truncate) return std::nullopt;
    // The range is -limit..limit, and the whole range of int for the default limit.
    const double high = std::abs(static_cast<double>(limit));
    // Negating the default limit would give -2147483647 and shut out INT_MIN, so that case uses
    // INT_MIN itself.
    const double low = limit == kIntLimit ? static_cast<double>(INT_MIN) : -high;
    // The untruncated number is tested, so with limit 5 a 5.5 is refused under Truncate rather
    // than read as 5. With limit 100, 250 gives 100 under Clamp and nothing under Exact.
    if (number < low || number > high) {
        if (policy != Whole::Clamp) return std::nullopt;
        return clampToInt(number < low ? low : high);
    }
    return clampToInt(whole);
}

std::optional<double> numberIn(const Value& value, Finite finite) {
    if (!value.isNumber()) return std::nullopt;
    if (finite == Finite::Required && !std::isfinite(value.asNumber())) return std::nullopt;
    return value.asNumber();
}

std::string optionWording(const Misuse& m) {
    return std::string(m.where) + ": `" + std::string(m.field) + "` must be " + std::string(m.expected) + ", got " +
           m.got.toString();
}

OptionReader::OptionReader(std::string where, const Value& options, Wording wording)
    : where_(std::move(where)), wording_(wording ? wording : &optionWording) {
    if (options.isNil()) return;
    if (!options.isTable()) throw Error(where_ + ": options table expected, got " + std::string(options.typeName()));
    // The table is shared with the caller, not copied, which is how the fill methods' writes
    // become visible there.
    table_ = options.asTable();
}

Value OptionReader::get(const char* field) const { return table_ ? table_->get(field) : Value(); }

// Misuse only refers to the strings and the value, so it is good just for this call; the wording
// returns a string of its own.
void OptionReader::misused(std::string_view field, std::string_view expected, const Value& got, Misuse::Fault fault,
                           bool required) const {
    throw Error(wording_(Misuse{where_, field, expected, got, fault, required}));
}

double OptionReader::checkedNumber(const Value& v, std::string_view field, bool required, Finite finite) const {
    // Nil is tested before the type, since it would fail isNumber too and be reported as Type
    // instead of Absent.
    if (v.isNil()) misused(field, "a number", v, Misuse::Fault::Absent, required);
    if (!v.isNumber()) misused(field, "a number", v, Misuse::Fault::Type, required);
    if (finite == Finite::Required && !std::isfinite(v.asNumber())) {
        misused(field, "a number", v, Misuse::Fault::NotFinite, required);
    }
    return v.asNumber();
}

int OptionReader::checkedWhole(const Value& v, std::string_view field, bool required, Whole policy, int limit) const {
    if (v.isNil()) misused(field, "a whole number", v, Misuse::Fault::Absent, required);
    if (!v.isNumber()) misused(field, "a whole number", v, Misuse::Fault::Type, required);
    // asWhole also answers nothing for NaN and the infinities, so they are caught here to keep a
    // fault of their own.
    if (!std::isfinite(v.asNumber())) misused(field, "a whole number", v, Misuse::Fault::NotFinite, required);
    const std::optional<int> whole = asWhole(v.asNumber(), policy, limit);
    if (!whole) misused(field, "a whole number", v, Misuse::Fault::NotWhole, required);
    return *whole;
}

double OptionReader::number(const char* field, double fallback) const {
    const Value v = get(field);
    if (v.isNil()) return fallback;
    return checkedNumber(v, field, false, Finite::Required);
}

int OptionReader::integer(const char* field, int fallback) const {
    // Fractions are accepted here, unlike in wholeNumber by default: 7.9 gives 7.
    return clampToInt(number(field, static_cast<double>(fallback)));
}

std::optional<double> OptionReader::optionalNumber(const char* field, Finite finite) const {
    const Value v = get(field);
    if (v.isNil()) return std::nullopt;
    return checkedNumber(v, field, false, finite);
}

double OptionReader::requiredNumber(const char* field) const {
    return checkedNumber(get(field), field, true, Finite::Required);
}

int OptionReader::wholeNumber(const char* field, int fallback, Whole policy, int limit) const {
    const Value v = get(field);
    // The fallback is returned as it is, checked against neither policy nor limit.
    if (v.isNil()) return fallback;
    return checkedWhole(v, field, false, policy, limit);
}

double OptionReader::numberOf(const Value& value, const char* what) const {
    return checkedNumber(value, what, true, Finite::Required);
}

int OptionReader::wholeNumberOf(const Value& value, const char* what, Whole policy, int limit) const {
    return checkedWhole(value, what, true, policy, limit);
}

double OptionReader::numberOr(const char* field, double fallback) const { return get(field).numberOr(fallback); }

std::optional<double> OptionReader::numberOr(const char* field) const { return numberIn(get(field)); }

int OptionReader::integerOr(const char* field, int fallback) const {
    return clampToInt(numberOr(field, static_cast<double>(fallback)));
}

double OptionReader::fillNumber(const char* field, double fallback) const {
    if (table_ && table_->get(field).isNil()) table_->set(field, fallback);
    return numberOr(field, fallback);
}

bool OptionReader::fillFlag(const char* field, bool fallback) const {
    // Only nil is filled, so a stored false survives a fallback of true.
    if (table_ && table_->get(field).isNil()) table_->set(field, fallback);
    return flag(field, fallback);
}

Value OptionReader::fillValue(const char* field, const Value& fallback) const {
    if (!table_) return fallback;
    if (table_->get(field).isNil()) table_->set(field, fallback);
    // Read back rather than answering the fallback, since a table with a behaviour may answer
    // something other than what was written.
    return table_->get(field);
}

bool OptionReader::flag(const char* field, bool fallback) const {
    const Value v = get(field);
    // Only nil and false are not truthy, so a field holding 0 or an empty string reads as true.
    return v.isNil() ? fallback : v.truthy();
}

std::optional<std::string> OptionReader::stringOr(const char* field) const {
    const Value v = get(field);
    if (!v.isString()) return std::nullopt;
    return v.asString();
}

std::optional<std::string> OptionReader::optionalString(const char* field) const {
    const Value v = get(field);
    if (v.isNil()) return std::nullopt;
    if (!v.isString()) misused(field, "a string", v, Misuse::Fault::Type, false);
    return v.asString();
}

std::optional<std::string> OptionReader::textOr(const char* field) const {
    const Value v = get(field);
    if (v.isString()) return v.asString();
    if (v.isNumber()) return v.toString();
    return std::nullopt;
}

}  // namespace qk
