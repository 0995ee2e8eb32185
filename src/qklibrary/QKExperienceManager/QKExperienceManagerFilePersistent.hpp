#pragma once

// The experience record in the settings store: `new` (params) reads the value stored under the key
// `params.id` (a string, or a number written as text), or starts {level = initialLevel, experience =
// 0}, stored only by the first `save`. `save` writes the record under the key at once. A stored
// field that is no finite number (an edited save) reads as the new record's value.

#include <string>

#include "qklibrary/QKExperienceManager.hpp"

namespace qk::QKExperienceManagerFilePersistent {

inline constexpr const char* kModuleName = "QKExperienceManager.QKExperienceManagerFilePersistent";

// The model (no state of its own: every record reads the settings store).
ExperienceModelPtr model();

// The module table {new (params)}, carrying the typed model; registered under libPath .. kModuleName.
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKExperienceManagerFilePersistent
