/*
 * Registers the table, settings, high-score and SQL modules with the module loader under one
 * library path. With an engine present, defineModules first consults a set of paths kept per loop,
 * and a path already in it ends the call. Otherwise each module goes through defineUnlessDefined,
 * which looks up the full name and calls the module's own define function only on a miss.
 */
#include "qklibrary/QKPersistence.hpp"

#include <set>

#include "platform/Engine.hpp"
#include "qklibrary/ExternalLibraries/SQLBuilder.hpp"
#include "qklibrary/ExternalLibraries/SQLitePersistent.hpp"
#include "qklibrary/QKDB.hpp"
#include "qklibrary/QKHighScoresManager.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsDB.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKTableToDB.hpp"
#include "qklibrary/QKTableToDisk.hpp"
#include "qklibrary/QKTableToDiskCommon.hpp"
#include "qklibrary/QKTableToFile.hpp"

namespace qk::QKPersistence {
namespace {

// The library paths this run has defined the modules of: the table store asks on every backend it
// loads, and the answer is the same until the run ends.
struct Defined {
    explicit Defined(Loop&) {}
    std::set<std::string> libPaths;
};

void defineUnlessDefined(const std::string& libPath, const char* name, void (*define)(const std::string&)) {
    if (!QKRequire::isDefined(libPath + name)) define(libPath);
}

}  // namespace

void defineModules(const std::string& libPath) {
    // Without an engine the && keeps the loop from being asked for, and the checks by name run on
    // every call. The path is recorded before the definitions, so a name removed later in the same
    // run is not put back by another call.
    if (Engine::exists() && !kernel::perLoop<Defined>(kernel::loop())->libPaths.insert(libPath).second) return;
    defineUnlessDefined(libPath, QKTableToDiskCommon::kModuleName, QKTableToDiskCommon::defineModule);
    defineUnlessDefined(libPath, QKTableToDB::kModuleName, QKTableToDB::defineModule);
    defineUnlessDefined(libPath, QKTableToFile::kModuleName, QKTableToFile::defineModule);
    defineUnlessDefined(libPath, QKTableToDisk::kModuleName, QKTableToDisk::defineModule);
    defineUnlessDefined(libPath, QKSettingsFile::kModuleName, QKSettingsFile::defineModule);
    defineUnlessDefined(libPath, QKSettingsDB::kModuleName, QKSettingsDB::defineModule);
    defineUnlessDefined(libPath, QKHighScoresManager::kModuleName, QKHighScoresManager::defineModule);
    defineUnlessDefined(libPath, QKDB::kModuleName, QKDB::defineModule);
    defineUnlessDefined(libPath, SQLitePersistent::kModuleName, SQLitePersistent::defineModule);
    defineUnlessDefined(libPath, SQLBuilder::kModuleName, SQLBuilder::defineModule);
}

}  // namespace qk::QKPersistence
