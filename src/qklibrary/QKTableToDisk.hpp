#pragma once

// The table store's facade: every module that keeps state from one run to the next reads and writes
// whole tables under logical names here. One primary backend writes ("qklibrary.QKTableToDB" on
// devices, "qklibrary.QKTableToFile" in the desktop simulator, or `primary` of the optional
// configuration module QKTableToDiskConfig); the metadata database "QKTableToDiskMetadata.db" of each
// directory records which backend stored each name, and a read asks that backend, then the primary,
// then the fallbacks (each backend once), then a default table. Asking the primary second finds a
// name again whose metadata row was lost (a damaged or emptied metadata database) or names no usable
// backend.
//
// Backends are TableBackends (QKTableToDiskCommon.hpp). The library's two stores are reached by their
// identifiers ("qklibrary.QKTableToDB", "qklibrary.QKTableToFile") through their typed faces; only
// another module that the configuration names is loaded by the module loader and reached through an
// adapter over its module table. A primary that cannot read and write, or is the facade itself,
// raises "QKTableToDisk: invalid primary module"; a fallback that cannot read, or is the facade, is
// left out, reported ("QKTableToDisk: invalid fallback module '%s'").
//
// A recorded identifier counts only when it names the primary, a fallback or one of the library's
// two stores; any other module, the facade itself included, is never loaded or asked: "Invalid
// module" is reported instead.
//
// A backend that holds the name but could not read it now (another connection holds the database
// past the busy time-out, an I/O error) ends the read: the later backends hold older data and a
// default copied in would replace the table, so `readResult` says "could not be read" and `read`
// answers null. Callers that save what they read must not replace such a table (QKSettingsFile).
//
// The metadata row is written only after the primary has stored the table, so it never names a
// backend that does not hold the name. A name that would leave its directory (an absolute name, or
// ".." climbing above it) is refused and reported; names with "/" inside are fine. Nothing here
// raises for bad data or failed input and output; misuse (no table, the resource directory, a primary
// without read and write, or the facade as primary) raises.
//
// The facade is set up once per run, on first use, with the module loader of that run.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Value.hpp"
#include "platform/system/Files.hpp"
#include "qklibrary/QKTableToDiskCommon.hpp"

namespace qk::QKTableToDisk {

inline constexpr const char* kModuleName = "QKTableToDisk";
inline constexpr const char* kConfigModule = "QKTableToDiskConfig";  // under libConfigPath
inline constexpr const char* kMetadataDatabaseFileName = "QKTableToDiskMetadata.db";
inline constexpr const char* kMetadataTableName = "qktabletodiskmetadata";
inline constexpr const char* kMetadataClassName = "QKTableToDiskMetadata";

using QKTableToDiskCommon::TableLocation;
using QKTableToDiskCommon::TableRead;

// `read` with what it found: the table, nothing, or could not be read. A default names another
// logical table to start from when the name holds nothing; it is then copied under the name.
TableRead readResult(std::string_view name = {}, BaseDirectory directory = BaseDirectory::Documents,
                     const std::optional<TableLocation>& defaultTable = std::nullopt);
// `read`: the table, or null (nothing, or could not be read; callers take an empty table).
TablePtr read(std::string_view name = {}, BaseDirectory directory = BaseDirectory::Documents,
              const std::optional<TableLocation>& defaultTable = std::nullopt);

// `write`: true when the primary stored the table (and the metadata names it). False when writes are
// ignored, the name leaves its directory or the backend failed (each reported or printed).
[[nodiscard]] bool write(const TablePtr& table, std::string_view name = {},
                         BaseDirectory directory = BaseDirectory::Documents);

// `setIgnoringWrites`: while set, every write is skipped with a console line.
void setIgnoringWrites(bool flag);
bool isIgnoringWrites();

std::string getMetadataDatabaseFilename();

struct MetadataEntry {
    std::string filename;
    std::string usedModulePath;
};
// `getAllMetadata`: one entry per metadata row of the directory; nothing when that database cannot
// be opened.
std::optional<std::vector<MetadataEntry>> getAllMetadata(BaseDirectory directory = BaseDirectory::Documents);

// The file on disk that holds a recorded table: `getFilenameInDiskFor` of the backend the row names,
// when that is a backend of this run or one of the library's two stores (no other module is loaded
// for it); "" otherwise.
std::string getFilenameInDiskFor(const MetadataEntry& entry);

// The identifiers of this run's backends.
std::string primaryModulePath();
std::vector<std::string> fallbackModulePaths();

// The module table {read, write, setIgnoringWrites, getMetadataDatabaseFilename, getAllMetadata};
// registered under libPath .. "QKTableToDisk".
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKTableToDisk
