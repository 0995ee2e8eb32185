#pragma once

// The app's object database "data.db" in the documents directory, and the two field types that the
// app's persistent classes use for tables and booleans:
// - `serializable`: a table; a field with `coerce` decodes a text as JSON into the table;
// - `bool`: a boolean; a field with `coerce` reads a text as true when it is "true" in any letter
//   case, any other text as false.
// Booleans are stored as the texts "true" and "false" and tables as their JSON text (the persistent
// classes' stored form), which these conversions read back.

#include <string>

#include "qklibrary/QKIO.hpp"

namespace qk::QKDB {

inline constexpr const char* kModuleName = "QKDB";
inline constexpr const char* fileName = "data.db";

// Registers the two types with the object model (once per process; again is harmless).
void registerTypes();
// The platform path of "data.db" in the documents directory of the running engine.
std::string path();
// Copies a database file of a directory over "data.db" (overwriting).
QKIO::CopyResult copyDefaultDB(BaseDirectory directory, const std::string& source);

// The module table {fileName, path, copyDefaultDB}; loading it registers the types.
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKDB
