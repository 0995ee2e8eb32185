#pragma once

// The persistence modules under their dotted names (libPath .. "QKTableToDisk", "QKTableToDB",
// "QKTableToFile", "QKTableToDiskCommon", "QKSettingsFile", "QKSettingsDB", "QKHighScoresManager",
// "QKDB", "ExternalLibraries.SQLitePersistent", "ExternalLibraries.SQLBuilder"), so that code asking
// the module loader for them by name finds them. A name that has a definition already keeps it (a
// test double, or a module the program defined first). Each run defines what is missing once, so a
// definition a test took away is there again in the next run. The start-up does it with the core
// modules, and the table store does it before it loads a backend by name.

#include <string>

namespace qk::QKPersistence {

void defineModules(const std::string& libPath);

}  // namespace qk::QKPersistence
