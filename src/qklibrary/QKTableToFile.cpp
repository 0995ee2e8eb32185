#include "qklibrary/QKTableToFile.hpp"

#include <cerrno>
#include <cstring>

#include "platform/Engine.hpp"
#include "platform/Json.hpp"
#include "platform/Log.hpp"
#include "platform/system/Descriptors.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/QKErrorAnalytics.hpp"
#include "qklibrary/QKIO.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKTableToFile {
namespace {

using QKTableToDiskCommon::getDefaultParams;

void report(const std::string& message) { QKErrorAnalytics::sendErrorMessage(message); }

TablePtr decodeTable(const std::string& bytes) {
    std::optional<Value> decoded = json::decode(bytes);
    return decoded && decoded->isTable() ? decoded->asTable() : nullptr;
}

// Moves the checked copy, already synced to the disk, over the file. The platform's rename replaces
// the target in one step, so at every moment the name holds either the previous table or the new
// one; the folder is synced after it so that a crash of the system does not undo the rename.
bool replaceWithCopy(const std::string& file, BaseDirectory base) {
    const Files& files = Engine::current().files();
    FileStatus moved = files.rename(file + kCopySuffix, file, base);
    if (!moved) {
        report(formatArgs("QKTableToFile: Failed to rename '%s-new'. Code %d, Reason: %s", file,
                          moved.code > 0 ? moved.code : -1, moved.reason.empty() ? std::string("Unk") : moved.reason));
        return false;
    }
    // The table is in place for every reader; only its survival of a power cut is uncertain.
    if (auto path = files.path(file, base)) {
        if (const int error = syncFolderOf(*path)) {
            logWarning(formatArgs("QKTableToFile: Failed to sync the folder of '%s'. Code %d, Reason: %s", file, error,
                                  std::string(std::strerror(error))));
        }
    }
    return true;
}

}  // namespace

TableRead readResult(std::string_view name, BaseDirectory directory, const std::optional<TableLocation>& defaultTable) {
    const auto [file, base] = getDefaultParams(name, directory);
    FileResult<std::string> bytes = QKIO::readContentsResult(file, base);
    if (bytes) {
        if (TablePtr table = decodeTable(*bytes)) return TableRead::found(table);
        report(formatArgs("QKTableToFile: File '%s' is not a JSON file.", file));
    } else if (!bytes.notFound) {
        // The file is there: the table it holds is not absent, and a default copied in would replace it.
        report(formatArgs("QKTableToFile: '%s' could not be read: %s", file, bytes.reason));
        return TableRead::unreadable(bytes.reason);
    }
    if (defaultTable) {
        if (std::optional<std::string> seed = QKIO::readContentsOfFile(defaultTable->name, defaultTable->directory)) {
            // A copy that cannot be written only means the default is read again next time.
            static_cast<void>(QKIO::writeContentsToFile(file, base, *seed));
            TablePtr table = decodeTable(*seed);
            if (!table) report(formatArgs("QKTableToFile: Default file '%s' is not a JSON file.", defaultTable->name));
            return table ? TableRead::found(table) : TableRead::absent();
        }
    }
    return TableRead::absent();
}

TablePtr read(std::string_view name, BaseDirectory directory, const std::optional<TableLocation>& defaultTable) {
    return readResult(name, directory, defaultTable).table;
}

bool write(const TablePtr& table, std::string_view name, BaseDirectory directory) {
    if (!table) throw Error("ERROR : QKTableToFile : write - table to write is nil!");
    const auto [file, base] = getDefaultParams(name, directory);
    std::string text, encodeError;
    if (!json::tryEncode(Value(table), text, &encodeError)) {
        report(formatArgs("QKTableToFile: Failed to write '%s': %s", file, encodeError));
        return false;
    }
    const std::string copy = file + kCopySuffix;
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        // The copy stays locked until it is renamed or removed: another process writing the same
        // table waits for it, so neither writes into the other's copy or renames it away. QKIO
        // reports a copy that cannot be written, including a name that leaves its directory.
        const std::optional<LockedFile> held = QKIO::writeContentsToLockedFile(copy, base, text);
        if (!held) continue;
        if (read(copy, base)) return replaceWithCopy(file, base);
        // A copy left in place is written over whole by the next attempt, still under its lock.
        static_cast<void>(Engine::current().files().remove(copy, base));
    }
    report(formatArgs("QKTableToFile: Failed to write '%s' after 3 attempts", file));
    return false;
}

std::string getFilenameInDiskFor(std::string_view name) { return getDefaultParams(name).first; }

std::optional<std::string> readContentsOfFile(std::string_view name, BaseDirectory directory) {
    return QKIO::readContentsOfFile(name, directory);
}

const std::shared_ptr<QKTableToDiskCommon::TableBackend>& backend() {
    static const std::shared_ptr<QKTableToDiskCommon::TableBackend> store =
        QKTableToDiskCommon::makeBackend({readResult, write, getFilenameInDiskFor});
    return store;
}

Value makeModule() {
    TablePtr m = Table::make();
    QKTableToDiskCommon::setReadAndWrite(m, backend(), "QKTableToFile");
    m->set("getFilenameInDiskFor", Function([](const Values& args) -> Values {
               return {Value(getFilenameInDiskFor(arg(args, 0).stringOr("")))};
           }));
    m->set("readContentsOfFile", Function([](const Values& args) -> Values {
               auto where = QKTableToDiskCommon::directoryFromValue(arg(args, 1));
               if (!where || !arg(args, 0).isString()) return {};
               std::optional<std::string> bytes = readContentsOfFile(arg(args, 0).asString(), *where);
               return bytes ? Values{Value(*bytes)} : Values{};
           }));
    return Value(m);
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKTableToFile
