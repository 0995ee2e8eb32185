#pragma once

// What the table store's backends and its metadata database share: the default name and directory
// of a logical table, the directory names that travel in dynamic calls, and opening and closing the
// database of a persistent class in a directory (one connection per operation, never kept open).

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Value.hpp"
#include "platform/system/Files.hpp"

namespace qk {
class PersistentClass;
}

namespace qk::QKTableToDiskCommon {

inline constexpr const char* kModuleName = "QKTableToDiskCommon";
inline constexpr const char* kDefaultName = "data.txt";

// A logical table: a name in a base directory. Also the form of a read's `default`.
struct TableLocation {
    std::string name;
    BaseDirectory directory = BaseDirectory::Documents;
};

// `getDefaultParams`: the name, or "data.txt" when empty; the directory, or the documents directory.
std::pair<std::string, BaseDirectory> getDefaultParams(std::string_view name,
                                                        std::optional<BaseDirectory> directory = std::nullopt);

// Directories in dynamic calls are the platform's names ("DocumentsDirectory", ...); nil is the
// documents directory. Anything else is no directory.
std::optional<BaseDirectory> directoryFromValue(const Value& value);
Value directoryToValue(BaseDirectory directory);

// The (name, directory) of a dynamic call: a string name (a number stands for its text; nil is
// empty, so the default name) and a directory name. Anything else is reported ("<who>: invalid name"
// or "<who>: invalid directory") and answers nothing.
std::optional<TableLocation> locationFromValues(const Value& name, const Value& directory, std::string_view who);
// The `default` of a dynamic read: {fileName, directory}, and {filename, ...} too when
// `acceptFilename` (the facade takes both). Nil or a malformed default is no default.
std::optional<TableLocation> defaultFromValue(const Value& value, bool acceptFilename);

// `open_connection_with_directory`: opens the class's `dbFilename` in the directory, sets the busy
// time-out (250 ms) and runs its `sql_create`. Failures are reported ("%s: establish_connection to
// '%s' failed: %s", "%s: execute sql_create to '%s' failed: %s") and answer false; never raises.
bool open_connection_with_directory(PersistentClass& cls, BaseDirectory directory);
// `close_connection_with_log`: closes it; a result other than OK reports "%s: close_connection failed: %s".
void close_connection_with_log(PersistentClass& cls);

// The module table {getDefaultParams}; registered under libPath .. "QKTableToDiskCommon".
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKTableToDiskCommon
