/*
 * Packs named byte strings behind a JSON header and cuts such an archive apart again. Encoding
 * goes from the tracked names to their bytes on disk and then to the header; decoding brings the
 * header to the current version, checks it against the archive's length and then cuts. Restoring
 * is a separate step that takes plain name and bytes pairs, so it checks the names once more. The
 * game's configuration is required again at each use instead of being kept here. A bad
 * configuration or a bad files table raises Error, a damaged archive raises ArchiveError.
 */
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKSaveArchive.hpp"

#include <cmath>
#include <cstdint>
#include <set>

#include "platform/Engine.hpp"
#include "platform/Json.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/native/Native.hpp"
#include "platform/system/Files.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTable.hpp"
#include "qklibrary/QKTableToDisk.hpp"
#include "qklibrary/QKVersion.hpp"

namespace qk::QKSaveArchive {
namespace {

// Sizes are whole numbers a double holds exactly; anything larger cannot be a file of this device.
constexpr double kLargestSize = 9007199254740992.0;  // 2^53
// The suffix of the copies a restore writes before it renames them over the files.
constexpr const char* kCopySuffix = ".qkrestore";

// The checks run on each call, so callers may use `extraFiles` as a function straight away.
// `gameInformation` can still be nil after them and has to be tested before it is called.
Value config() {
    const Value c = QKRequire::globalRequire(QKGlobals::libConfigPath() + kConfigModule);
    if (!c.isTable()) throw Error("QKSaveArchiveConfig is not a table");
    if (!c.asTable()->get("extraFiles").isFunction()) throw Error("QKSaveArchiveConfig.extraFiles is not a function");
    const Value info = c.asTable()->get("gameInformation");
    if (!info.isNil() && !info.isFunction()) throw Error("QKSaveArchiveConfig.gameInformation is not a function");
    return c;
}

// Falls back to an empty table when the game gives no function or its function answers something
// other than a table, so the header's `gameInformation` is a table in every archive written here.
Value gameInformation() {
    const Value info = config().asTable()->get("gameInformation");
    if (info.isFunction()) {
        const Value answer = arg(info.asFunction()({}), 0);
        if (answer.isTable()) return answer;
    }
    return Value(Table::make());
}

// The size recorded for a name: member names that are whole numbers read back as number keys.
Value sizeOf(const TablePtr& sizes, const std::string& name) {
    Value size = sizes->get(Value(name));
    if (size.isNil())
        if (std::optional<double> key = json::numberKey(name)) size = sizes->get(Value(*key));
    // Still nil when neither key is there. decodeArchive then refuses the name, because nil is no
    // number.
    return size;
}

// The pairs keep the order in which entries() yields them, and that becomes the archive's order
// when they are encoded. One entry that is not string to string rejects the whole table, so no
// partial list comes back.
Files filesOf(const Value& table) {
    Files files;
    if (!table.isTable()) throw Error("QKSaveArchive: files must be a table of name -> bytes");
    for (const auto& [name, bytes] : table.asTable()->entries()) {
        if (!name.isString() || !bytes.isString()) throw Error("QKSaveArchive: files must be a table of name -> bytes");
        files.emplace_back(name.asString(), bytes.asString());
    }
    return files;
}

// The reverse of filesOf, except that the order is lost. decodeArchive has already refused
// repeated names, so no file overwrites another here.
Value tableOf(const Files& files) {
    TablePtr t = Table::make();
    for (const auto& [name, bytes] : files) t->set(Value(name), Value(bytes));
    return Value(t);
}

void endTheApp() {
    Native& native = Engine::current().native();
    const QKGlobals::PlatformFlags platform = QKGlobals::platform();
    if (platform.ios || platform.simulator) native.exitNow();
    else native.requestExit();
}

}  // namespace

// Runs config() for its checks alone, so a faulty configuration raises when the module is loaded
// and not first in the middle of a save.
void load() { static_cast<void>(config()); }

bool isSafeName(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    if (name.find('\0') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
    std::size_t start = 0;
    // `<=` lets a trailing slash be seen: for "a/" the second round starts at 2, the size of the
    // name, finds an empty part and refuses it. "a/../b" passes its first part and fails on the
    // second.
    while (start <= name.size()) {
        // Without a further slash find() answers npos, which is cut down to the end of the name.
        // The last part then ends there, and start moves one past the size, which ends the loop.
        const std::size_t slash = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, slash - start);
        if (part.empty() || part == "..") return false;
        start = slash + 1;
    }
    return true;
}

// Works on a deep copy, so the caller's header keeps its old names whatever happens here.
TablePtr adjustHeaderToCurrentVersion(const TablePtr& header) {
    TablePtr copy = QKTable::deepcopy(header);
    const Value given = copy->get("metadataVersion");
    double version = 0;
    // A missing version leaves 0 in place, the oldest layout, and so takes the whole upgrade.
    if (!given.isNil()) {
        const std::optional<int> whole =
            given.isNumber() ? asWhole(given.asNumber(), Whole::Exact) : std::optional<int>();
        if (!whole || *whole < 0)
            throw ArchiveError("Cloud Save archive: metadataVersion is no whole number from 0: " + given.toString());
        version = *whole;
    }
    // Lifts the header one version per round, so a later step can rely on what the earlier ones
    // did. A header at or above the current version skips the loop.
    while (version < kMetadataVersion) {
        version += 1;
        if (version == 1) {
            const Value sizes = copy->get("sizes");
            const Value order = copy->get("order");
            // Both old names have to be there before either is renamed; otherwise the entries stay
            // as they are and the later checks judge them.
            if (sizes.isTable() && sizes.asTable()->has("metadata") && sizes.asTable()->has("db")) {
                const TablePtr s = sizes.asTable();
                // The values are copied to the new names before the old names are cleared. With
                // sizes {metadata = 10, db = 20} the 10 ends up under the metadata database's file
                // name and the 20 under "tables.db".
                s->set(QKTableToDisk::kMetadataDatabaseFileName, s->get("metadata"));
                s->set("tables.db", s->get("db"));
                s->set("metadata", Value());
                s->set("db", Value());
                if (order.isTable()) {
                    const TablePtr o = order.asTable();
                    // `order` has to follow the renaming of `sizes`, because decodeArchive looks
                    // up the size of each name in `order`; an old name left here would have none.
                    for (std::size_t i = 1; i <= o->length(); ++i) {
                        if (o->get(Value(double(i))) == Value("metadata"))
                            o->set(Value(double(i)), QKTableToDisk::kMetadataDatabaseFileName);
                        else if (o->get(Value(double(i))) == Value("db")) o->set(Value(double(i)), "tables.db");
                    }
                }
            }
            copy->set("contentsVersion", QKVersion::getVersion());
        }
        copy->set("metadataVersion", version);
    }
    // A header given as version 2 comes past the loop untouched and is answered with null, while
    // one given as 0 has reached 1 by now and is returned.
    if (version > kMetadataVersion) return nullptr;
    return copy;
}

std::optional<Decoded> decodeArchive(std::string_view bytes) {
    std::string error;
    const std::optional<json::Prefix> prefix = json::decodePrefix(bytes, &error);
    if (!prefix) throw ArchiveError("Cloud Save archive: the header is no JSON: " + error);
    // An array reads as a table too: the header's first character tells them apart.
    if (!prefix->value.isTable() || bytes[bytes.find_first_not_of(" \t\r\n")] != '{')
        throw ArchiveError("Cloud Save archive: the header is no object");
    // The upgrade comes before the checks below, so they see current names and one layout. Null
    // means a newer archive, which is reported as no result and not as damage.
    const TablePtr header = adjustHeaderToCurrentVersion(prefix->value.asTable());
    if (!header) return std::nullopt;

    const Value order = header->get("order");
    const Value sizes = header->get("sizes");
    if (!order.isTable()) throw ArchiveError("Cloud Save archive: order is no list");
    if (!sizes.isTable()) throw ArchiveError("Cloud Save archive: sizes is no table");
    const TablePtr names = order.asTable();
    // size() counts all entries and length() those of the list part. An object such as {"a": 1}
    // has one entry but no list part, so the two differ and it is refused.
    if (names->size() != names->length()) throw ArchiveError("Cloud Save archive: order is no list");

    // Every name and size is checked, and the total compared with the archive's length, before
    // anything is cut: a size past the end costs nothing.
    std::set<std::string> seen;
    std::vector<std::pair<std::string, std::uint64_t>> cuts;
    // Counting starts behind the header, so the sum can be compared with the whole archive. With a
    // header of 100 bytes and sizes 10 and 20 it runs 100, 110, 130, and the archive must be
    // exactly 130 bytes long.
    std::uint64_t total = prefix->end;
    for (std::size_t i = 1; i <= names->length(); ++i) {
        const Value name = names->get(Value(double(i)));
        if (!name.isString()) throw ArchiveError("Cloud Save archive: order[" + std::to_string(i) + "] is no name");
        const std::string& n = name.asString();
        if (!isSafeName(n))
            throw ArchiveError("Cloud Save archive: order[" + std::to_string(i) +
                               "] leaves the documents folder: " + n);
        if (!seen.insert(n).second) throw ArchiveError("Cloud Save archive: a name is given twice: " + n);
        const Value size = sizeOf(sizes.asTable(), n);
        const double s = size.numberOr(-1);
        // `!(s >= 0)` also catches NaN, which a plain `s < 0` would let through. The bound refuses
        // infinity and the floor test refuses fractions such as 1.5, so the conversion below is
        // exact.
        if (!size.isNumber() || !(s >= 0) || s > kLargestSize || std::floor(s) != s)
            throw ArchiveError(
                formatArgs("Cloud Save archive: the size of %s is no whole number from 0: %s", n, size.toString()));
        // Checked above: a whole number from 0 to 2^53.
        const std::uint64_t length = std::uint64_t(size.asInteger());
        // The sum is compared after each addition, so before the next one it is at most the
        // archive's length. Adding up to 2^53 to that cannot wrap 64 bits.
        total += length;
        if (total > bytes.size()) throw ArchiveError("Cloud Save archive: the sizes run past its end");
        cuts.emplace_back(n, length);
    }
    if (total != bytes.size()) throw ArchiveError("Cloud Save archive: bytes after the last file");

    Decoded decoded;
    // Walks the same lengths again. Their sum was found equal to the archive's length, so each cut
    // lies inside the bytes and comes out at its full length.
    std::size_t at = prefix->end;
    for (const auto& [name, length] : cuts) {
        decoded.files.emplace_back(name, std::string(bytes.substr(at, length)));
        at += length;
    }
    // These two are handed on without a check of their type, so a caller has to expect nil or any
    // other value in them.
    decoded.contentsVersion = header->get("contentsVersion");
    decoded.gameInformation = header->get("gameInformation");
    return decoded;
}

// The names should differ: `sizes` holds one entry per name, and decodeArchive refuses a name that
// `order` gives twice.
std::string createEncodedArchiveWithFiles(const Files& files, const Value& contentsVersion) {
    TablePtr order = Table::make();
    TablePtr sizes = Table::make();
    for (const auto& [name, bytes] : files) {
        order->append(Value(name));
        sizes->set(Value(name), Value(double(bytes.size())));
    }
    TablePtr header = Table::make({{"order", Value(order)},
                                   {"sizes", Value(sizes)},
                                   {"metadataVersion", kMetadataVersion},
                                   {"contentsVersion", contentsVersion},
                                   {"gameInformation", gameInformation()}});
    std::string archive = json::encode(Value(header));
    // The bytes follow in the same list order that filled `order`, with no separator, since
    // decoding finds the borders from the sizes alone.
    for (const auto& [name, bytes] : files) archive += bytes;
    return archive;
}

std::vector<std::string> getTrackedFileNames() {
    std::vector<std::string> names;
    std::set<std::string> seen;
    // Drops empty names and repeats while keeping the first place a name was given, so the
    // metadata database stays first even if `extraFiles` names it again.
    const auto add = [&](const std::string& name) {
        if (!name.empty() && seen.insert(name).second) names.push_back(name);
    };
    add(QKTableToDisk::kMetadataDatabaseFileName);
    if (const auto rows = QKTableToDisk::getAllMetadata(BaseDirectory::Documents))
        for (const QKTableToDisk::MetadataEntry& row : *rows) add(QKTableToDisk::getFilenameInDiskFor(row));
    // config() has made sure that `extraFiles` is a function. An answer that is no table adds
    // nothing, and entries that are no strings are passed over.
    const Value extra = arg(config().asTable()->get("extraFiles").asFunction()({}), 0);
    if (extra.isTable())
        for (const Value& name : extra.asTable()->listValues())
            if (name.isString()) add(name.asString());
    return names;
}

std::string createEncodedArchiveFromDisk() {
    Files files;
    for (const std::string& name : getTrackedFileNames()) {
        // A name left out here appears in neither `order` nor `sizes`, so restoring the archive
        // does not touch a file of that name.
        FileResult<std::string> read = Engine::current().files().read(name, BaseDirectory::Documents);
        if (read) files.emplace_back(name, std::move(read.value));
    }
    return createEncodedArchiveWithFiles(files, QKVersion::getVersion());
}

RestoreResult writeDecodedArchiveToDiskAndExit(const Files& files) {
    // From here on nothing of the running app replaces what is restored (the settings store's save
    // on exit among them).
    QKTableToDisk::setIgnoringWrites(true);
    const qk::Files& disk = Engine::current().files();
    std::vector<std::string> copies;
    // Shared by the failure exits: it removes the copies still listed, lets the table store write
    // again and passes the message on. It is meant for the time before endTheApp().
    const auto fail = [&](std::string message) -> RestoreResult {
        // A copy that cannot be removed is logged by the file service and harms nothing: it is
        // never read.
        for (const std::string& copy : copies) static_cast<void>(disk.remove(copy, BaseDirectory::Documents));
        QKTableToDisk::setIgnoringWrites(false);
        return {false, std::move(message)};
    };
    // Every file is written to its copy first, so a failure leaves every old file as it was.
    const std::string suffix = kCopySuffix;
    for (const auto& [name, bytes] : files) {
        // A file called "a.db" is first written as "a.db" plus the suffix. An archived file that
        // itself ended in the suffix could be that same path, so such names are refused.
        const bool isCopyName =
            name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
        if (!isSafeName(name) || isCopyName) return fail("unsafe file name: " + name);
        // Found out here, a folder in the way stops the restore before any old file is replaced;
        // the rename pass would notice it too late for that.
        if (disk.isDirectory(name, BaseDirectory::Documents)) return fail("a folder stands where a file goes: " + name);
        // For "saves/a.db" this makes "saves", which the copy needs as much as the final file
        // does. fail() removes copies but not folders made here.
        if (const std::size_t slash = name.rfind('/'); slash != std::string::npos) {
            if (FileStatus made = disk.makeDirectory(name.substr(0, slash), BaseDirectory::Documents); !made)
                return fail(made.message);
        }
        const std::string copy = name + suffix;
        if (FileStatus written = disk.write(copy, BaseDirectory::Documents, bytes); !written)
            return fail(written.message);
        // Listed only after a successful write, one for each file in order, so copies[i] belongs
        // to files[i] in the rename loop.
        copies.push_back(copy);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        // When the third of five renames fails, i is 2: the first two copies have already become
        // files and leave the list, fail() removes the other three, and the message says 2 of 5.
        if (FileStatus renamed = disk.rename(copies[i], files[i].first, BaseDirectory::Documents); !renamed) {
            // Only a rename within one folder is left, which fails only when the disk itself does.
            copies.erase(copies.begin(), copies.begin() + static_cast<std::ptrdiff_t>(i));
            return fail(renamed.message + " (" + std::to_string(i) + " of " + std::to_string(files.size()) +
                        " files were restored)");
        }
    }
    // The table store is still ignoring writes at this point and stays so, which keeps state in
    // memory from replacing the restored files while the app ends.
    endTheApp();
    return {};
}

Value makeModule() {
    load();
    TablePtr m = Table::make();
    // The functions are stored in this same table. Holding it strongly from inside them would form
    // a cycle that keeps the module alive for good.
    std::weak_ptr<Table> self = m;
    // Called on the module (module first) or as plain functions.
    auto rest = [self](const Values& args) { return withoutModule(self, args); };
    m->set("adjustHeaderToCurrentVersion", Function([rest](const Values& args) -> Values {
               const Value header = arg(rest(args), 0);
               if (!header.isTable()) throw badArgumentType(1, "adjustHeaderToCurrentVersion", "table", header);
               TablePtr adjusted = adjustHeaderToCurrentVersion(header.asTable());
               return {adjusted ? Value(adjusted) : Value()};
           }));
    m->set("decodeArchive", Function([rest](const Values& args) -> Values {
               const Value bytes = arg(rest(args), 0);
               if (!bytes.isString()) throw badArgumentType(1, "decodeArchive", "string", bytes);
               std::optional<Decoded> decoded = decodeArchive(bytes.asString());
               // A newer archive gives the caller no results at all, so the first result is nil;
               // damage raises instead.
               if (!decoded) return {};
               return {tableOf(decoded->files), decoded->contentsVersion, decoded->gameInformation};
           }));
    m->set("createEncodedArchiveWithFiles", Function([rest](const Values& args) -> Values {
               const Values a = rest(args);
               return {Value(createEncodedArchiveWithFiles(filesOf(arg(a, 0)), arg(a, 1)))};
           }));
    // Answers a set of name -> true, so the order of the tracked names is not passed on.
    m->set("getTrackedFileNames", Function([](const Values&) -> Values {
               TablePtr set = Table::make();
               for (const std::string& name : getTrackedFileNames()) set->set(Value(name), true);
               return {Value(set)};
           }));
    m->set("createEncodedArchiveFromDisk",
           Function([](const Values&) -> Values { return {Value(createEncodedArchiveFromDisk())}; }));
    m->set("writeDecodedArchiveToDiskAndExit", Function([rest](const Values& args) -> Values {
               const RestoreResult result = writeDecodedArchiveToDiskAndExit(filesOf(arg(rest(args), 0)));
               if (!result) return {Value(false), Value(result.message)};
               return {Value(true)};
           }));
    return Value(m);
}

// The game's configuration is required when this loader runs, not when the module is defined.
void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKSaveArchive
