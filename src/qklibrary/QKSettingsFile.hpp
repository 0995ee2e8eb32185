#pragma once

// The settings store: one flat table of settings, switches, counters and small records for the whole
// run, loaded on first use from the logical table "QKSettingsFile.json" of the table store (documents
// directory) and saved whole through it. Defaults come from the game's configuration module
// QKSettingsConfig (under libConfigPath) when neither the table nor the caller gives a value.
//
// The table reaches the disk on every write without `noSave`, on `save`, on the hub signal
// "kQKCommitDataToDisk" and on the application's suspend and exit. A deferred write (`noSave`) stays
// in memory until the next of these. Storage never raises: a table that is absent, damaged or not
// JSON loads as empty, a failed save is reported by the table store and the table stays in memory.
// Stored settings that could not be read at all (another instance of the app holds the database past
// the table store's retries, an I/O error) are not taken as absent: the run starts from an empty
// table, reported, and none of its saves reaches the disk, so the stored settings are never replaced
// by defaults; the next launch reads them again.
//
// One store per run (per engine); the game entry binds it to the global QKSettings.

#include <string>
#include <string_view>

#include "platform/Value.hpp"

namespace qk::QKSettingsFile {

inline constexpr const char* kModuleName = "QKSettingsFile";
inline constexpr const char* kFileName = "QKSettingsFile.json";
inline constexpr const char* kConfigModule = "QKSettingsConfig";  // under libConfigPath
inline constexpr const char* kCommitSignal = "kQKCommitDataToDisk";

// Loads the store when it is not loaded in this run (read, listeners); every operation does it.
void load();
bool isLoaded();

// `get`: the live settings table.
TablePtr get();
// `read`: the stored value when it is not nil (false is a value); else `defaultValue` when not nil;
// else the QKSettingsConfig entry; else nil. A stored table is answered itself.
Value read(std::string_view key, const Value& defaultValue = {});
// `write`: sets the value (nil removes the key); saves at once unless `noSave`.
void write(std::string_view key, Value value, bool noSave = false);
// `save`: writes the whole table through the table store; true when it was stored (never in a run
// whose stored settings could not be read).
[[nodiscard]] bool save();

// The module table {get, read, write, save}; registered under libPath .. "QKSettingsFile".
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKSettingsFile
