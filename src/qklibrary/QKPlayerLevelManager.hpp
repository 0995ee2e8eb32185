#pragma once

// The player's level and total experience, kept as one record under `key` in the settings store.
// Each level begins at a threshold of total experience; the thresholds follow a progression rule
// from the first step and are cached in the record ("experienceForLevel", level -> threshold, the
// levels as number keys since the JSON store reads a key "1" back as the number 1) as they are
// computed. Level-ups and gains are announced as the global event
// "playerLevel" {phase "levelIncrease" or "experienceIncrease", target, currentLevel,
// currentExperience, experienceToLevelUp, currentExperienceDelta, experienceDeltaToLevelUp,
// increasedExperience (experienceIncrease only)}.
//
// Configuration (completed in the given table): key "QKPlayerLevelManager", initialLevel 1,
// minLevel 0, maxLevel unbounded, initialExperience 0, initialExperienceToLevelUp 1500,
// experienceProgression {type "kGeometricProgression", params {base 1.32}}. The rules give the step
// of level i from the step d before it: geometric d × base and linear d + base (each at most
// `ceiling` when one is given), constant `base`, tabled `progressionTable`[i] or else d. The record
// keeps copies of the configuration; an unbounded maxLevel is left out of it (the configuration
// gives it again at every construction).
//
// A threshold that is not cached is computed level by level from the highest cached pair below it
// (the seeds are initialLevel's and the next level's thresholds; levels under the first go down by
// the first step), so every step comes from the step before it. A computed step that is no number
// above 0, or too small to move the threshold, raises "ERROR : QKPlayerLevelManager : the experience
// step of level <i> must be a number above 0, got <step>" before anything is cached or the level
// before it is entered, so the stored record stays as it was and the level-up loop always ends.
//
// Where the next level cannot be entered (at maxLevel, or below minLevel) a total at or past its
// threshold is stored and announced as "experienceIncrease", and the call ends. An amount or total
// that is not a finite number is ignored with a warning, as a missing or negative amount is.
// A configuration that is not finite (maxLevel may be unbounded), or whose first step is not above
// 0, raises "QKPlayerLevelManager : new: ..." before anything is stored.

#include <memory>
#include <optional>
#include <string>

#include "platform/Value.hpp"

namespace qk {

inline constexpr const char* kGeometricProgression = "kGeometricProgression";
inline constexpr const char* kLinearProgression = "kLinearProgression";
inline constexpr const char* kConstantProgression = "kConstantProgression";
inline constexpr const char* kTabledProgression = "kTabledProgression";

class QKPlayerLevelManager : public Object {
public:
    static constexpr const char* kModuleName = "QKPlayerLevelManager";
    static constexpr const char* kEventName = "playerLevel";
    static constexpr const char* kDefaultKey = "QKPlayerLevelManager";

    // `new` (config): completes the configuration, reads the record under `key` (a new one is
    // written at once) and puts the configuration's copies on it.
    static std::shared_ptr<QKPlayerLevelManager> new_(const TablePtr& config = nullptr);
    std::string typeName() const override { return "QKPlayerLevelManager"; }

    const TablePtr& config() const { return config_; }
    const std::string& key() const { return key_; }
    // The record; null only when a caller took it away (every reader then raises).
    const TablePtr& savedInfo() const { return savedInfo_; }
    void setSavedInfo(TablePtr record) { savedInfo_ = std::move(record); }

    double getLevel();
    bool isMaxed();
    // Sets a whole level within [minLevel, maxLevel] and writes the record; anything else is ignored.
    void setLevel(const Value& level);
    void increaseLevel();
    // The threshold of a level: the cached one, else computed (above), cached and written.
    double getExperienceForLevel(double level, std::optional<double> from = std::nullopt);
    // The threshold computed, not cached: with a from level F, its threshold plus one rule step per
    // level after it, each from the step into F; without one, level by level (above).
    double calculateExperienceForLevel(double level, std::optional<double> from = std::nullopt);
    double getExperienceToLevelUp();
    double getExperienceDeltaToLevelUp();
    double getCurrentExperience();
    double getExperienceDelta();
    // Sets the total (nil, NaN or an infinity: nothing), levelling up while it reaches the next
    // threshold.
    void setCurrentExperience(const Value& total, const Value& increase = {});
    // Adds a finite amount from 0; anything else does nothing.
    void increaseExperience(const Value& amount);
    // A new record from the configuration's copies, written; answers the previous one.
    TablePtr reset();

    void dispatchLevelManagerEvent(const std::string& phase, const TablePtr& extra = nullptr);
    void dispatchLevelUpEvent();
    void dispatchExperienceChangedEvent(const Value& increase);

    // The dynamic face: operations called on the manager (manager first), `config`, `key` and
    // `savedInfo` (read before and written back after every operation). Keeps the manager alive.
    TablePtr dynamicTable();
    static Value makeModule();
    static void defineModule(const std::string& libPath);

    QKPlayerLevelManager() = default;

private:
    struct Settings {
        double initialLevel = 1;
        double minLevel = 0;
        double maxLevel = 0;
        double initialExperience = 0;
        double initialExperienceToLevelUp = 1500;
        TablePtr progression;
    };

    const TablePtr& record(const char* operation) const;
    TablePtr newRecord() const;
    void putCopies(const TablePtr& record) const;
    void writeRecord();
    std::optional<double> cached(double level) const;
    // The threshold of `level` by the chain, and the one before it; computed steps checked.
    std::pair<double, double> chain(double level);
    double step(double level, double previousStep, double threshold);
    double field(const char* name, const char* operation);
    bool canEnter(double level) const;

    TablePtr config_;
    std::string key_;
    TablePtr savedInfo_;
    Settings settings_;
    std::weak_ptr<Table> dynamic_;
};

using QKPlayerLevelManagerPtr = std::shared_ptr<QKPlayerLevelManager>;

}  // namespace qk
