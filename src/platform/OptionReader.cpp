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

int clampToInt(double number) {
    if (std::isnan(number)) return 0;
    const double whole = std::trunc(number);
    if (whole >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (whole <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(whole);
}

OptionReader::OptionReader(std::string where, const Value& options) : where_(std::move(where)) {
    if (options.isNil()) return;
    if (!options.isTable()) throw Error(where_ + ": options table expected, got " + std::string(options.typeName()));
    table_ = options.asTable();
}

Value OptionReader::get(const char* field) const { return table_ ? table_->get(field) : Value(); }

double OptionReader::number(const char* field, double fallback) const {
    const Value v = get(field);
    if (v.isNil()) return fallback;
    if (!v.isNumber() || !std::isfinite(v.asNumber())) {
        throw Error(where_ + ": `" + field + "` must be a number, got " + v.toString());
    }
    return v.asNumber();
}

int OptionReader::integer(const char* field, int fallback) const {
    return clampToInt(number(field, static_cast<double>(fallback)));
}

double OptionReader::numberOr(const char* field, double fallback) const { return get(field).numberOr(fallback); }

int OptionReader::integerOr(const char* field, int fallback) const {
    return clampToInt(numberOr(field, static_cast<double>(fallback)));
}

double OptionReader::fillNumber(const char* field, double fallback) const {
    if (table_ && table_->get(field).isNil()) table_->set(field, fallback);
    return numberOr(field, fallback);
}

bool OptionReader::fillFlag(const char* field, bool fallback) const {
    if (table_ && table_->get(field).isNil()) table_->set(field, fallback);
    return flag(field, fallback);
}

Value OptionReader::fillValue(const char* field, const Value& fallback) const {
    if (!table_) return fallback;
    if (table_->get(field).isNil()) table_->set(field, fallback);
    return table_->get(field);
}

bool OptionReader::flag(const char* field, bool fallback) const {
    const Value v = get(field);
    return v.isNil() ? fallback : v.truthy();
}

std::optional<std::string> OptionReader::stringOr(const char* field) const {
    const Value v = get(field);
    if (!v.isString()) return std::nullopt;
    return v.asString();
}

}  // namespace qk
