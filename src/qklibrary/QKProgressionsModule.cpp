#include "qklibrary/QKProgressionsModule.hpp"

#include <cmath>
#include <memory>
#include <vector>

#include "platform/OptionReader.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKProgressionsModule {
namespace {

double stepOf(const Values& args, const char* curve) {
    return OptionReader(curve, Value()).numberOf(arg(args, 0), "n");
}

}  // namespace

Function tableProgression(const TablePtr& list) {
    if (!list) throw Error("QKProgressionsModule: tableProgression - a list is expected");
    return Function::fromValue([list](const Values& a) {
        Value entry = list->get(arg(a, 0));
        if (entry.isNil() && list->length() > 0) entry = list->get(static_cast<double>(list->length()));
        return entry;
    });
}

Function factorial() {
    // The curve's own memory: known[n] = n!, grown a step at a time so that no n recurses.
    auto known = std::make_shared<std::vector<double>>(1, 1.0);
    return Function::fromValue([known](const Values& a) {
        const double n = stepOf(a, "factorial");
        if (!(n >= 0) || n != std::floor(n) || !std::isfinite(n)) {
            throw Error("QKProgressionsModule: factorial - n must be a whole number from 0, got " +
                        Value(n).toString());
        }
        // Every n from 171 on is infinite: the memory stops growing there.
        constexpr std::size_t kLastFinite = 170;
        if (n > kLastFinite) return Value(HUGE_VAL);
        const auto whole = static_cast<std::size_t>(n);
        while (known->size() <= whole) known->push_back(known->back() * static_cast<double>(known->size()));
        return Value((*known)[whole]);
    });
}

Function linear(double a, double b) {
    return Function::fromValue([a, b](const Values& args) { return Value(a * stepOf(args, "linear") + b); });
}

Function constant(Value value) {
    return Function::fromValue([value = std::move(value)](const Values&) { return value; });
}

Function exponential(double base) {
    return Function::fromValue(
        [base](const Values& args) { return Value(std::pow(base, stepOf(args, "exponential"))); });
}

Value makeModule() {
    auto number = [](const Values& a, std::size_t i, const char* maker, const char* what, double fallback) {
        const Value& v = arg(a, i);
        return v.isNil() ? fallback : OptionReader(maker, Value()).numberOf(v, what);
    };
    return Value(Table::make({
        {"tableProgression", Function::fromValue([](const Values& a) {
             if (!arg(a, 0).isTable()) throw badArgumentType(1, "tableProgression", "table", arg(a, 0));
             return Value(tableProgression(arg(a, 0).asTable()));
         })},
        {"factorial", Function::fromValue([](const Values&) { return Value(factorial()); })},
        {"linear", Function::fromValue([number](const Values& a) {
             return Value(linear(number(a, 0, "linear", "a", 1), number(a, 1, "linear", "b", 0)));
         })},
        {"constant", Function::fromValue([](const Values& a) { return Value(constant(arg(a, 0))); })},
        {"exponential", Function::fromValue([number](const Values& a) {
             const Value& base = arg(a, 0);
             if (base.isNil()) throw badArgumentType(1, "exponential", "number", base);
             return Value(exponential(number(a, 0, "exponential", "base", 0)));
         })},
    }));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKProgressionsModule
