#pragma once

// The localisation service's default string-table backend: the table of a locale is the JSON file
// folder .. locale .. "/Strings.json" of the read-only resources ("localization/en/Strings.json").
// A missing file, or one that is not a JSON table, gives an empty table (the JSON-file store reports
// the second to the error sink); the answer is never nothing.

#include <string>

#include "platform/Value.hpp"

namespace qk::QKI18nJsonBackend {

inline constexpr const char* kModuleName = "QKI18nJsonBackend";
inline constexpr const char* kStringsFile = "Strings.json";

// `getLocaleData` of a backend object.
TablePtr getLocaleData(const std::string& folder, const std::string& locale);

// The module table {new}: `new` () makes a backend object {getLocaleData (self, folder, locale)}.
Value makeModule();
// Registers the module under libPath .. "QKI18nJsonBackend" unless that name is defined already.
void defineModule(const std::string& libPath);

}  // namespace qk::QKI18nJsonBackend
