#include "qklibrary/QKPersistence.hpp"

#include <mutex>
#include <set>

#include "qklibrary/ExternalLibraries/SQLBuilder.hpp"
#include "qklibrary/ExternalLibraries/SQLitePersistent.hpp"
#include "qklibrary/QKDB.hpp"
#include "qklibrary/QKHighScoresManager.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsDB.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKTableToDB.hpp"
#include "qklibrary/QKTableToDisk.hpp"
#include "qklibrary/QKTableToDiskCommon.hpp"
#include "qklibrary/QKTableToFile.hpp"

namespace qk::QKPersistence {

void defineModules(const std::string& libPath) {
    static std::mutex mutex;
    static std::set<std::string> done;
    std::lock_guard lock(mutex);
    if (!done.insert(libPath).second) return;
    QKTableToDiskCommon::defineModule(libPath);
    QKTableToDB::defineModule(libPath);
    QKTableToFile::defineModule(libPath);
    QKTableToDisk::defineModule(libPath);
    QKSettingsFile::defineModule(libPath);
    QKSettingsDB::defineModule(libPath);
    QKHighScoresManager::defineModule(libPath);
    QKDB::defineModule(libPath);
    SQLitePersistent::defineModule(libPath);
    SQLBuilder::defineModule(libPath);
}

}  // namespace qk::QKPersistence
