#pragma once

// The interaction rules' usage data: one logical table "QKInteractionsUsageDataFileName.json" of the
// table store (documents directory) mapping interaction id -> usage record. It is read once per run,
// when first used, lives in memory (every interaction's record is the table inside it) and reaches
// the disk on the application's suspend and exit only.
//
// Version codes as keys of a record (the "flagVersion" criteria) are kept as whole numbers when they
// are whole numbers: JSON writes them as the same member names ("3": true) and reads them back as
// numbers, where a text key "3" could not be written at all.

#include <string>

#include "platform/Value.hpp"

namespace qk::QKInteractionUsageData {

inline constexpr const char* kModuleName = "QKInteraction.QKInteractionUsageData";
inline constexpr const char* kFileName = "QKInteractionsUsageDataFileName.json";

void load();
// The whole file's table.
TablePtr usageData();
// `new` {interaction}: {data = the usage record of the interaction's id, made empty when missing}.
TablePtr new_(const Value& interactionId);
// Writes the file through the table store (what suspend and exit do).
[[nodiscard]] bool save();

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKInteractionUsageData
