/*
 * Keeps a key/value table in memory for the run, touching the table store only on first access and
 * in writeToFile. The cache belongs to the loop's State, which the C++ functions and the module's
 * entries share, so a value written through one is seen through the other. A change not followed
 * by writeToFile is lost when the run ends.
 */
#include "game/Managers/SaveGameConfigsManager.hpp"

#include <map>

#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTableToDisk.hpp"

namespace qk::game::SaveGameConfigsManager {
namespace {

struct State {
    explicit State(Loop&) {}
    std::map<std::string, TablePtr> cache;  // logical table name -> the table in memory
};

// Returns the cached table itself, so a set on it changes the cache. The empty table made when
// nothing could be read is cached too, and the store is not asked again.
TablePtr savesTable() {
    auto s = kernel::perLoop<State>(kernel::loop());
    const std::string name = savesFileName();
    auto it = s->cache.find(name);
    if (it != s->cache.end()) return it->second;
    TablePtr table = QKTableToDisk::read(name);
    if (!table) table = Table::make();
    s->cache.emplace(name, table);
    return table;
}

}  // namespace

std::string savesFileName() { return std::string(kProductPrefix) + "SavesFile.json"; }

Value read(const Value& key, const Value& defaultValue) {
    if (key.isNil()) return defaultValue;
    Value value = savesTable()->get(key);
    return value.isNil() ? defaultValue : value;
}

void write(const Value& key, Value value) {
    if (key.isNil()) return;
    savesTable()->set(key, std::move(value));
}

// Before the first read or write the cache is empty, so this writes nothing and cannot replace
// stored saves with an empty table.
void writeToFile() {
    auto s = kernel::perLoop<State>(kernel::loop());
    // A table the store could not write is reported there and stays in the cache: the next
    // writeToFile writes it whole again.
    for (const auto& [name, table] : s->cache) static_cast<void>(QKTableToDisk::write(table, name));
}

Value makeModule() {
    TablePtr m = Table::make();
    m->set("read", Function([](const Values& args) -> Values { return {read(arg(args, 0), arg(args, 1))}; }));
    m->set("write", Function::fromVoid([](const Values& args) { write(arg(args, 0), arg(args, 1)); }));
    m->set("writeToFile", Function::fromVoid([](const Values&) { writeToFile(); }));
    return Value(m);
}

void defineModule() {
    QKRequire::define(kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::game::SaveGameConfigsManager
