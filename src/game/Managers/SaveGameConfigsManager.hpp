#pragma once

// The game's saves store, the module "Managers.SaveGameConfigsManager": a key/value table of game
// options and counters ("kSmartMovesEnabled", "kNumberOfUndos"), kept in memory and backed by one
// logical table of the table store, apart from the settings store. The first `read` or `write` of a
// run reads the table from the table store once (an empty table when nothing is stored); `write`
// changes only the cached table, and only `writeToFile` stores the cache.
//
// The cache is the run's: it lives as long as the engine's loop.

#include <string>

#include "platform/Value.hpp"

namespace qk::game::SaveGameConfigsManager {

inline constexpr const char* kModuleName = "Managers.SaveGameConfigsManager";
inline constexpr const char* kProductPrefix = "Corvenna";

inline constexpr const char* kSmartMovesEnabledKey = "kSmartMovesEnabled";
inline constexpr const char* kNumberOfUndosKey = "kNumberOfUndos";

// The logical table name: the product prefix followed by "SavesFile.json".
std::string savesFileName();

// The cached value when present (a stored false is false), else `defaultValue`.
Value read(const Value& key, const Value& defaultValue = {});
void write(const Value& key, Value value);
// Stores every cached table under its name in the documents directory.
void writeToFile();

// {read, write, writeToFile}, called with "." and no receiver.
Value makeModule();
void defineModule();

}  // namespace qk::game::SaveGameConfigsManager
