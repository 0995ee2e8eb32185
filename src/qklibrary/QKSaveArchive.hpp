#pragma once

// The save archive: the tracked files of the documents directory packed into one byte string, a JSON
// header {order, sizes, metadataVersion = 1, contentsVersion, gameInformation} followed directly by
// each file's bytes in the order of `order`, each exactly `sizes[name]` long, nothing after them.
//
// Tracked files: "QKTableToDiskMetadata.db", the disk file of every table the metadata database of
// the documents directory records, and the names the game's `extraFiles` () answers, each once.
//
// Header version 0 (no `metadataVersion`) names the metadata database "metadata" and the SQLite
// store "db" and has no `contentsVersion`; it is brought to version 1 when read (the two names take
// their real ones, `contentsVersion` becomes the app's current data version). A newer header is not
// read: `decodeArchive` answers nothing.
//
// A restore writes archived files into the documents directory, so the archive is outside input:
// before anything is cut or written, `decodeArchive` raises ArchiveError for a header that is no JSON
// object, a `metadataVersion` that is no whole number from 0, an `order` that is no list of names, a
// `sizes` that is no table, a name that could leave the documents directory (empty, absolute, with a
// NUL or a backslash, or with an empty or ".." part; a name in a subfolder is fine), a name given
// twice, a size that is no whole number from 0, or a total length other than the header's and the
// sizes' (a size past the end is refused before anything is allocated). The archive carries no
// signature: other installs share the format, and the archive is the player's own.
//
// The game's configuration module QKSaveArchiveConfig {extraFiles (), gameInformation ()} is
// required when the module loads: "QKSaveArchiveConfig is not a table", "QKSaveArchiveConfig.extraFiles
// is not a function", "QKSaveArchiveConfig.gameInformation is not a function" (the last only when it
// is given and no function).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Error.hpp"
#include "platform/Value.hpp"

namespace qk::QKSaveArchive {

inline constexpr const char* kModuleName = "QKSaveArchive";
inline constexpr const char* kConfigModule = "QKSaveArchiveConfig";  // under libConfigPath
inline constexpr int kMetadataVersion = 1;

// A damaged archive, with what is wrong ("order[2] leaves the documents folder: ../x").
class ArchiveError : public Error {
public:
    using Error::Error;
};

// Files by name in the order they are archived.
using Files = std::vector<std::pair<std::string, std::string>>;

struct Decoded {
    Files files;
    Value contentsVersion;
    Value gameInformation;
};

// Loads and checks QKSaveArchiveConfig (raises the texts above).
void load();

// Whether a file name stays inside the folder it is written to (above).
bool isSafeName(std::string_view name);

// `adjustHeaderToCurrentVersion`: a version-1 deep copy of the header, or null when it is newer.
// Raises ArchiveError for a `metadataVersion` that is no whole number from 0.
TablePtr adjustHeaderToCurrentVersion(const TablePtr& header);
// `decodeArchive`: the files, `contentsVersion` and `gameInformation`, or nothing for a newer header.
std::optional<Decoded> decodeArchive(std::string_view bytes);
// `createEncodedArchiveWithFiles`: the archive of the files with the game's information.
std::string createEncodedArchiveWithFiles(const Files& files, const Value& contentsVersion);
// `getTrackedFileNames`.
std::vector<std::string> getTrackedFileNames();
// `createEncodedArchiveFromDisk`: the tracked files as they are now (a file that cannot be read is
// left out), with the app's current data version.
std::string createEncodedArchiveFromDisk();

// `writeDecodedArchiveToDiskAndExit`: sets the table store to ignore writes, writes every file into
// the documents directory and ends the app (at once on iOS and in the desktop simulator, else by the
// platform's exit request). Every file is first written to a copy beside it and the copies are
// renamed over the files only once all are written: when one cannot be written the copies are
// dropped, the old files stay, the store takes writes again, and the answer says what failed (the
// app keeps running). A file name that is not safe is refused the same way.
struct [[nodiscard]] RestoreResult {
    bool ok = true;
    std::string message;
    explicit operator bool() const { return ok; }
};
RestoreResult writeDecodedArchiveToDiskAndExit(const Files& files);

// The module table {adjustHeaderToCurrentVersion, decodeArchive, createEncodedArchiveWithFiles,
// getTrackedFileNames, createEncodedArchiveFromDisk, writeDecodedArchiveToDiskAndExit}, files as
// tables name -> bytes; registered under libPath .. "QKSaveArchive". Loading it checks the game's
// configuration.
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKSaveArchive
