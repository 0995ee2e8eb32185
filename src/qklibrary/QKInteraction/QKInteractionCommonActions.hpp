#pragma once

// The ready-made parts of interaction rules, in four tables of named functions:
// - `update` (usage data, name, value ...): "incremental", "flag", "flagVersion", "value",
//   "timestamp" record a signal in the rule's usage record (`data` of the usage data) under the
//   criterion's name;
// - `condition` (usage data, name, target): "equals", "greater", "flag", "flagVersion",
//   "flagOnCurrentVersion", "multiple", "timeDiffInDays", "timeDiffInSeconds", "versionUpdate";
// - `reset` (usage data, name): "incremental", "flag" remove what was recorded;
// - `afterAction` (interaction): "updateVersion" records the build's version code as `version`.
// Times are wall-clock seconds with fractions; the version is the build's `versionCode`.

#include <string>

#include "platform/Value.hpp"

namespace qk::QKInteractionCommonActions {

inline constexpr const char* kModuleName = "QKInteraction.QKInteractionCommonActions";

// {update, condition, reset, afterAction}; one table for the process.
const TablePtr& actions();

// The build's version code as a key of a usage record (a whole number stays a number), and as text.
Value versionKey();
std::string versionText();

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKInteractionCommonActions
