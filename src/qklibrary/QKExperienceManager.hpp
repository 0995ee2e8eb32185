#pragma once

// One experience track: a level and the experience gathered within that level. When the experience
// reaches what the level requires (the game's `experienceFunction` (level)), the level goes up and
// the surplus carries over (unless `forceOneLevelPerTime`), up to `maxLevel`; at or above it the
// experience is kept as set, without a cap, and nothing is signalled.
//
// Parameters (the table given to `new`, kept as `params` and handed to the persistence model):
// `id` and `persistentModel` (required; the model is tested first: "ERROR : ExperienceManager :
// Missing persistentModel", then "ERROR : ExperienceManager : Missing ExperienceManager id"),
// `initialLevel`, `maxLevel` (required finite numbers), `experienceFunction` (required function),
// `forceOneLevelPerTime`, `analyticsEventAction`.
//
// Signals on the module hub: {id, "QKExperienceLevelChanged"} with {level} once for every level
// gained (each carrying the new level; going down or staying sends nothing), and {id,
// "QKExperienceExperienceChanged"} with {experience, level, experienceForNextLevel} when experience
// is set below what the level needs. A level change also sends the hit ("QK-Experience",
// analyticsEventAction, level as text, level) when the action is set.
//
// Numbers are refused before anything is stored, with an error naming the operation: a level,
// experience or amount that is not finite (a level also beyond ±2^53, where adding 1 changes
// nothing), and an `experienceFunction` answer below `maxLevel` that is no finite number above 0
// (a level-up loop on it would never end). The level-up runs as a loop, so a large gain climbs any
// number of levels without deepening the stack.

#include <memory>
#include <string>

#include "platform/Value.hpp"

namespace qk {

// The record object a persistence model answers: the level and the experience gathered within it.
class ExperienceRecord : public Object {
public:
    virtual double getLevel() = 0;
    virtual void setLevel(double level) = 0;
    virtual double getExperience() = 0;
    virtual void setExperience(double experience) = 0;
    virtual void save() = 0;
    // The record's dynamic face {getLevel, setLevel, getExperience, setExperience, save, ...}.
    virtual Value dynamicValue() = 0;
};
using ExperienceRecordPtr = std::shared_ptr<ExperienceRecord>;

// A persistence model: `new` (params) answers the record of the track `params.id`.
class ExperienceModel : public Object {
public:
    virtual ExperienceRecordPtr newRecord(const TablePtr& params) = 0;
};
using ExperienceModelPtr = std::shared_ptr<ExperienceModel>;

namespace experience {
// The model a `persistentModel` value stands for: a library model's table carries its typed model;
// any other table with a `new` is wrapped, and so is the record table its `new` answers. Null for
// anything else.
ExperienceModelPtr modelOf(const Value& persistentModel);
// Puts a typed model on its module table, where `modelOf` finds it.
void attachModel(const TablePtr& moduleTable, const ExperienceModelPtr& model);
// The arguments after the receiver, for operations called as methods or as functions.
Values rest(const Values& args, const TablePtr& self);
// A record's dynamic face {getLevel, setLevel, getExperience, setExperience, save, __record}: its
// operations hold the record weakly and raise once it is gone.
TablePtr recordFace(const ExperienceRecordPtr& record);
}  // namespace experience

class QKExperienceManager : public Object {
public:
    static constexpr const char* kModuleName = "QKExperienceManager";
    static constexpr const char* kLevelChanged = "QKExperienceLevelChanged";
    static constexpr const char* kExperienceChanged = "QKExperienceExperienceChanged";
    static constexpr const char* kHitCategory = "QK-Experience";

    // `new` (params): raises for missing or misused parameters (above). No signal is sent.
    static std::shared_ptr<QKExperienceManager> new_(const TablePtr& params);
    std::string typeName() const override { return "QKExperienceManager"; }

    const TablePtr& params() const { return params_; }
    const Value& id() const { return id_; }
    const ExperienceRecordPtr& persistentModel() const { return record_; }

    double getLevel();
    // The record gets the level and no experience, saved; then one level-changed signal for each
    // level above the old one.
    void setLevel(double level);
    // `setLevel` (level + 1), with no test against `maxLevel`.
    void increaseLevel();
    double getExperience();
    // The experience becomes the value, then `update` (true).
    void setExperience(double value);
    // `setExperience` (experience + amount); a negative amount is allowed.
    void increaseExperience(double amount);
    // `experienceFunction` (level) as the function answers it.
    Value getExperienceForLevel(double level);
    // The sum of what levels 1 to level - 1 need, plus the current experience.
    double getAccumulatedExperience();
    bool isMaxed();
    double getMaxLevel() const { return maxLevel_; }
    // `setLevel` (initialLevel): it signals only when that is above the current level.
    void reset();
    // The level-up step (above); a negative experience becomes 0 and is then signalled.
    void update(bool notify);

    // The dynamic face: the operations called on the manager (manager first), and `params`, `id` and
    // `persistentModel`. The table keeps the manager alive.
    TablePtr dynamicTable();
    // The module table {new}; registered under libPath .. "QKExperienceManager".
    static Value makeModule();
    static void defineModule(const std::string& libPath);

    QKExperienceManager() = default;

private:
    // What the level needs, checked: a finite number above 0.
    double need(double level);
    void signalLevel(double level);
    void signalExperience();

    TablePtr params_;
    Value id_;
    ExperienceRecordPtr record_;
    double initialLevel_ = 1;
    double maxLevel_ = 1;
    Function experienceFunction_;
    bool forceOneLevelPerTime_ = false;
    Value analyticsEventAction_;
};

using QKExperienceManagerPtr = std::shared_ptr<QKExperienceManager>;

}  // namespace qk
