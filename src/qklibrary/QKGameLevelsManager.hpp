#pragma once

// An ordered list of game levels with their lock states and the current level, kept as one value:
// {currentLevel, levels = list of per-level saved info tables, each with `locked` and the game's
// own fields}. It lives under `key` ("QKGameLevelsManager") in the settings store, or, with a
// `saveFilename`, as that logical table of the table store (the settings store is then untouched).
//
// Configuration (completed in the given table): key, saveFilename, initialLevel 1, levels {} (the
// definitions: the game's tables with optional `name`, `locked` and `savedInfos`). Construction
// reads the saved infos and reconciles them with the definitions (a stored lock state wins over the
// definition's, and is written into the definition), then writes them at once; stored entries past
// the definitions stay. Stored data of the wrong kind (a `levels` that is no table, an entry that is
// no table, a `currentLevel` that is no finite number) reads as absent.
//
// A level answered by the getters is its definition with `index`, `previousIndex`, `nextIndex` and,
// when it has saved info, `locked` and `savedInfos` (the saved info table itself, for the game to
// change and `commit`). `setLevel` turns a name into its index; anything that is then not a number
// raises "ERROR : QKGameLevelsManager : setLevel - number expected got <type> instead.", and a
// number that is not finite raises "ERROR : QKGameLevelsManager : setLevel - finite number expected
// got <value> instead.", before anything is stored.

#include <memory>
#include <optional>
#include <string>

#include "platform/Value.hpp"

namespace qk {

class QKGameLevelsManager : public Object {
public:
    static constexpr const char* kModuleName = "QKGameLevelsManager";
    static constexpr const char* kDefaultKey = "QKGameLevelsManager";

    static std::shared_ptr<QKGameLevelsManager> new_(const TablePtr& config = nullptr);
    std::string typeName() const override { return "QKGameLevelsManager"; }

    void initWithParams(const TablePtr& config);

    const std::string& key() const { return key_; }
    const std::optional<std::string>& saveFilename() const { return saveFilename_; }
    const TablePtr& levels() const { return levels_; }
    const TablePtr& savedInfos() const { return savedInfos_; }
    const TablePtr& names() const { return names_; }

    // Index or name; answers true. Neither the range nor the lock state is tested.
    bool setLevel(const Value& indexOrName);
    TablePtr getLevel();
    TablePtr getLevelForIndex(const Value& index);
    TablePtr getLevelForName(const Value& name);
    std::optional<double> levelIndexByName(const Value& name) const;
    bool goToNextLevel(bool unlock);
    bool goToPreviousLevel(bool unlock);
    void setLevelLockedByIndex(const Value& index, bool locked);
    void setLevelLockedByName(const Value& name, bool locked);
    // Writes the saved infos (a failed table-store write is reported there).
    void commit();

    // The dynamic face: the operations (manager first) and the fields key, saveFilename, levels,
    // savedInfos and names. Keeps the manager alive.
    TablePtr dynamicTable();
    static Value makeModule();
    static void defineModule(const std::string& libPath);

    QKGameLevelsManager() = default;

private:
    TablePtr savedLevels() const;
    TablePtr savedInfoOf(double index) const;
    bool go(double delta, bool unlock);

    std::string key_ = kDefaultKey;
    std::optional<std::string> saveFilename_;
    TablePtr levels_;
    TablePtr savedInfos_;
    TablePtr names_;
};

using QKGameLevelsManagerPtr = std::shared_ptr<QKGameLevelsManager>;

}  // namespace qk
