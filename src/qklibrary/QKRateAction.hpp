#pragma once

// The rate action as an action module: `new` (params) opens this app's store page through
// QKRate's `rate`. The params are not read; nothing is answered and no signal is sent.

#include <string>

#include "platform/Value.hpp"

namespace qk::QKRateAction {

inline constexpr const char* kModuleName = "QKRateAction";

void new_(const Value& params = {});

// The module table {new}; registered under libPath .. "QKRateAction".
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKRateAction
