#pragma once

// A game's achievements: goals grouped into achievement levels, each made of conditions that named
// game events fulfil. The game reports what happens with `postEvent` (an event name and {value});
// the manager updates the achievements that are current, completes those whose conditions all hold,
// announces completions as the global event "achievements" and, through `updateLevel`, moves the
// player to the next achievement level once every achievement of the current one is complete.
//
// Configuration (given to `new`, deep-copied into `config`): `achievements` (the list of
// definitions; without it the configuration itself is the list), `json` (progress table name,
// "QKAchievementsManagerFile.json"), `currentLevelKey` (settings key of the current level,
// "QKAchievementsManagerCurrentLevel"), `achievementsBufferSize` (how many open achievements are
// current at once; without it none is, and events change nothing).
//
// A definition: `id` (default its position in the list, a number, written back at load), `level`
// (default 0), `conditions` (event name -> condition), `sequentialConditions` (a list of such maps,
// fulfilled in order: a group counts only events that arrive while every earlier group is
// complete), and what the listeners read (`info`, `achievementID`, `facebookURL`). The manager
// writes `id`, `savedInfo`, `completed` and `open` into its copy. A condition: `value` (the target),
// `evalFunc` ("evalEqual", "evalNotEqual", "evalGreater", "evalGreaterOrEqual" by default,
// "evalLower", "evalLowerOrEqual"), `cumulative` (event values are summed) and `persists` (its
// progress survives the clean at every start).
//
// Progress lives in the logical table `json` of the table store (id -> {completed, open,
// conditions, sequentialConditions}), written by `save` and on suspend and exit; the current level
// in the settings store. Ids that are positions stay numbers across a restart on both table stores.
//
// Misuse raises qk::Error with the manager's name first:
// - an `evalFunc` that names no comparison raises in `new`, before anything is bound or stored:
//   "QKAchievementsManager: unknown evalFunc \"<name>\" for event \"<event>\" of achievement <id>" (texts
//   quoted);
// - an event value that is a number but not finite (NaN, an infinity) raises in `postEvent` before
//   anything changes: it would be stored as progress that the table store cannot write, and every
//   later save of the progress table would fail;
// - a cumulative condition fed a value that is no number raises there too ("... cumulative condition
//   '<event>' needs a number, got <value>");
// - `setCurrentLevel` with a level that is no finite number raises; without a level it does nothing.
// Storage failures are the stores' (reported, never raised).
//
// The newest manager is bound to the global `AchievementsManager` (its dynamic table, which keeps the
// manager alive) when it is made.

#include <memory>
#include <string>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"

namespace qk {

class QKAchievementsManager : public Object {
public:
    static constexpr const char* kModuleName = "QKAchievementsManager";
    static constexpr const char* kGlobalName = "AchievementsManager";
    static constexpr const char* kDefaultJson = "QKAchievementsManagerFile.json";
    static constexpr const char* kDefaultCurrentLevelKey = "QKAchievementsManagerCurrentLevel";
    static constexpr const char* kEventName = "achievements";
    static constexpr const char* kHitCategory = "QK-Achievement";
    static constexpr const char* kHitAction = "Complete Achievement";

    // `new`: checks the comparisons, binds the global, copies the configuration, listens to the
    // system events (save on suspend and exit) and runs `init`.
    static std::shared_ptr<QKAchievementsManager> new_(const TablePtr& config);
    std::string typeName() const override { return kModuleName; }

    void init();
    void save();
    void postEvent(const std::string& name, const Value& params);
    void reset();
    void clean();
    double getCurrentLevel();
    // Nil is ignored.
    void setCurrentLevel(const Value& level);
    void updateLevel();
    TablePtr getAchievementsForLevel(double level);
    // The current list; `eventsLookupTable()` holds the lookup table built with it.
    TablePtr getCurrentAchievements(bool refresh = false);
    TablePtr getCurrentCompletedAchievements();
    void updateCurrentAchievements() { getCurrentAchievements(true); }
    void forceCompleteAchievement(const TablePtr& definition);
    void setShowBanner(bool flag);

    double getConditionCompletePercent(const TablePtr& condition, const TablePtr& progress) const;
    double getConditionsCompletePercent(const TablePtr& conditions, const TablePtr& progress) const;
    double getSequentialConditionsCompletePercent(const TablePtr& groups, const TablePtr& progress) const;
    double getAchievementCompletePercent(const TablePtr& definition);
    double getPersistAchievementCompletePercent(const TablePtr& definition);

    const TablePtr& config() const { return config_; }
    const TablePtr& loadedAchievements() const { return loaded_; }
    const TablePtr& savedAchievementsInfo() const { return saved_; }
    const TablePtr& eventsLookupTable() const { return lookup_; }
    bool shouldShowBanner() const { return showBanner_; }
    double totalLevels() const { return totalLevels_; }
    double currentLevel() const { return currentLevel_; }

    // The dynamic face: the operations called with the manager first, and the fields above (the
    // tables shared, the numbers and the flag as they stand when read through it).
    TablePtr dynamicTable();
    // The manager a dynamic table (or the manager object itself) stands for, or null.
    static std::shared_ptr<QKAchievementsManager> from(const Value& value);

    // The module table {new}; registered under libPath .. "QKAchievementsManager".
    static Value makeModule();
    static void defineModule(const std::string& libPath);

    explicit QKAchievementsManager(TablePtr config);

private:
    void load();
    TablePtr recordOf(const Value& id);
    TablePtr recordOf(const TablePtr& definition) { return recordOf(definition->get("id")); }
    void refresh(const TablePtr& definition);
    bool isComplete(const TablePtr& definition);
    void complete(const TablePtr& list);
    void saveBeforeExit(const Value& event);
    void syncDynamic();
    void dispatch(const char* phase, const TablePtr& achievements);
    std::string json() const;
    std::string currentLevelKey() const;
    double groupsPercent(const TablePtr& groups, const TablePtr& progress, bool persistingOnly) const;

    TablePtr config_;
    TablePtr loaded_;
    TablePtr saved_;
    TablePtr current_;
    TablePtr lookup_;
    bool showBanner_ = false;
    double totalLevels_ = 0;
    double currentLevel_ = 0;
    Subscription systemListener_;
    std::weak_ptr<Table> dynamic_;
};

}  // namespace qk
