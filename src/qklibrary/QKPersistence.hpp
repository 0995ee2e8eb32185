#pragma once

// The persistence modules under their dotted names (libPath .. "QKTableToDisk", "QKTableToDB",
// "QKTableToFile", "QKTableToDiskCommon", "QKSettingsFile", "QKSettingsDB", "QKHighScoresManager",
// "QKDB", "ExternalLibraries.SQLitePersistent", "ExternalLibraries.SQLBuilder"), so that code asking the module loader for them by
// name finds them. Defining is idempotent; the start-up does it with the core modules, and the table
// store does it before it loads its backends.

#include <string>

namespace qk::QKPersistence {

void defineModules(const std::string& libPath);

}  // namespace qk::QKPersistence
