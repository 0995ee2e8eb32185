#pragma once

// Progression curves: functions from a step number (a level, say) to an amount, made by the module's
// five makers. Each curve is a dynamic function of one number.

#include <string>

#include "platform/Value.hpp"

namespace qk::QKProgressionsModule {

inline constexpr const char* kModuleName = "QKProgressionsModule";

// n gives list[n], or the last entry of the list when list[n] is missing.
Function tableProgression(const TablePtr& list);
// n gives n! (0! = 1), each computed once and remembered by the curve. n must be a whole number from
// 0: anything else raises "QKProgressionsModule: factorial - n must be a whole number from 0, got
// <n>". Past 170! the answer is infinite; no n recurses.
Function factorial();
// n gives a * n + b.
Function linear(double a = 1, double b = 0);
// Always the value.
Function constant(Value value);
// n gives base to the power n.
Function exponential(double base);

// The module table {tableProgression, factorial, linear, constant, exponential}; registered under
// libPath .. "QKProgressionsModule".
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKProgressionsModule
