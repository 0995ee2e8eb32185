/*
 * Tracks a player's level and experience in one table that is written to the settings store after
 * changes. Construction validates the configuration, then loads the record or creates one; later
 * operations go through record(), which raises when the table is absent. Gains flow from
 * increaseExperience to setCurrentExperience, which calls increaseLevel once for each threshold
 * reached and then stores the remainder. Thresholds come from getExperienceForLevel, which asks
 * chain for values not cached, and chain gets each new step from step(). Events go out after the
 * record is written, and dynamicTable exposes the same operations as a table of functions.
 */
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKPlayerLevelManager.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKTable.hpp"
#include "platform/system/Runtime.hpp"

namespace qk {
namespace {

constexpr const char* kWhere = "ERROR : QKPlayerLevelManager";
// Past 2^53 adding 1 to a level changes nothing.
constexpr double kLevelLimit = 9007199254740992.0;
// Infinity lets the comparisons in canEnter and isMaxed work unchanged: a finite level is always
// below it.
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

std::string text(double level) { return Value(level).toString(); }

// Negative levels pass, since thresholds are defined below the first level too. The finite test
// comes first because floor leaves an infinity equal to itself.
bool isWholeLevel(double v) { return std::isfinite(v) && std::floor(v) == v && std::abs(v) <= kLevelLimit; }

// Built afresh on each call, so the nested progression table of one manager's defaults is not the
// one another manager gets.
TablePtr defaults() {
    return Table::make(
        {{"key", QKPlayerLevelManager::kDefaultKey},
         {"initialLevel", 1},
         {"minLevel", 0},
         {"maxLevel", kUnbounded},
         {"initialExperience", 0},
         {"initialExperienceToLevelUp", 1500},
         {"experienceProgression",
          Value(Table::make({{"type", kGeometricProgression}, {"params", Value(Table::make({{"base", 1.32}}))}}))}});
}

// Lets the table's functions be called with or without the table as first argument. Only that very
// table is dropped, by identity, so another table passed as a real first argument stays.
Values rest(const Values& args, const TablePtr& self) {
    if (!args.empty() && args[0].isTable() && self && args[0].asTable() == self)
        return Values(args.begin() + 1, args.end());
    return args;
}

}  // namespace

// All configuration checks run before the settings store is read or written, so a refused
// configuration leaves the stored record alone. The defaults go into the caller's own table, which
// the manager then keeps as config_.
std::shared_ptr<QKPlayerLevelManager> QKPlayerLevelManager::new_(const TablePtr& given) {
    TablePtr config = given ? given : Table::make();
    QKTable::insertDefaultKeys(config, defaults());
    const OptionReader read("QKPlayerLevelManager : new", Value(config));
    auto manager = std::make_shared<QKPlayerLevelManager>();
    manager->config_ = config;
    manager->key_ = read.optionalString("key").value_or(kDefaultKey);
    Settings& s = manager->settings_;
    auto level = [&](const char* field) {
        const double v = read.requiredNumber(field);
        if (!isWholeLevel(v))
            throw Error(std::string("QKPlayerLevelManager : new: `") + field + "` must be a whole number, got " +
                        Value(v).toString());
        return v;
    };
    s.initialLevel = level("initialLevel");
    s.minLevel = level("minLevel");
    // Read with Finite::Any because infinity is a valid maximum here. The test below still refuses
    // NaN, minus infinity and fractions.
    const auto maxLevel = read.optionalNumber("maxLevel", Finite::Any);
    if (!maxLevel || std::isnan(*maxLevel) || (*maxLevel != kUnbounded && !isWholeLevel(*maxLevel)))
        throw Error("QKPlayerLevelManager : new: `maxLevel` must be a whole number or unbounded, got " +
                    config->get("maxLevel").toString());
    s.maxLevel = *maxLevel;
    s.initialExperience = read.requiredNumber("initialExperience");
    s.initialExperienceToLevelUp = read.requiredNumber("initialExperienceToLevelUp");
    // The difference of these two is the first step, from which geometric and linear progressions
    // grow and by which levels under the first go down, so it has to be above 0. The negated form
    // also refuses a NaN.
    if (!(s.initialExperienceToLevelUp > s.initialExperience))
        throw Error("QKPlayerLevelManager : new: `initialExperienceToLevelUp` must be above `initialExperience`");
    const Value progression = config->get("experienceProgression");
    if (!progression.isTable() || !progression["type"].isString())
        throw Error("QKPlayerLevelManager : new: `experienceProgression` must be a table with a `type`, got " +
                    progression.toString());
    s.progression = progression.asTable();

    const Value stored = QKSettingsFile::read(manager->key_);
    // Level and experience are the two values that cannot be rebuilt from the configuration. If
    // either is no finite number the whole stored value is given up for a new record; gaps in the
    // other two fields checked here are filled instead.
    const bool usable = stored.isTable() && numberIn(stored["currentLevel"], Finite::Required) &&
                        numberIn(stored["currentExperience"], Finite::Required);
    if (usable) {
        manager->savedInfo_ = stored.asTable();
        if (!stored["experienceForLevel"].isTable())
            manager->savedInfo_->set("experienceForLevel", Value(Table::make()));
        if (!numberIn(stored["currentExperienceDelta"], Finite::Required))
            manager->savedInfo_->set("currentExperienceDelta", 0);
    } else {
        manager->savedInfo_ = manager->newRecord();
        manager->writeRecord();
    }
    // A loaded record still carries the settings it was saved with, so the current ones are put
    // over them. Thresholds already cached are not touched and keep priority over a changed
    // configuration. On the loaded path nothing is written until the next operation that writes.
    manager->putCopies(manager->savedInfo_);
    return manager;
}

// Seeds the cache with two neighbouring thresholds, the least a step can be derived from. With the
// defaults that is level 1 at 0 and level 2 at 1500, and experienceDeltaToLevelUp is 1500.
TablePtr QKPlayerLevelManager::newRecord() const {
    const Settings& s = settings_;
    TablePtr thresholds = Table::make(
        {{Value(s.initialLevel), s.initialExperience}, {Value(s.initialLevel + 1), s.initialExperienceToLevelUp}});
    TablePtr r = Table::make({{"currentLevel", s.initialLevel},
                              {"currentExperience", s.initialExperience},
                              {"currentExperienceDelta", 0},
                              {"experienceDeltaToLevelUp", s.initialExperienceToLevelUp - s.initialExperience},
                              {"experienceForLevel", Value(thresholds)}});
    putCopies(r);
    return r;
}

// Works on a given table and not on savedInfo_, because newRecord calls it before its table is
// installed.
void QKPlayerLevelManager::putCopies(const TablePtr& r) const {
    const Settings& s = settings_;
    r->set("initialLevel", s.initialLevel);
    r->set("minLevel", s.minLevel);
    // The stored form holds no infinity: an unbounded maximum is left out.
    r->set("maxLevel", std::isfinite(s.maxLevel) ? Value(s.maxLevel) : Value());
    r->set("initialExperience", s.initialExperience);
    r->set("initialExperienceToLevelUp", s.initialExperienceToLevelUp);
    r->set("experienceProgression", Value(s.progression));
}

// Answers a reference to the member, so it follows savedInfo_ if that is replaced; a caller that
// needs the same table throughout has to copy the pointer. The operation name only serves the
// message.
const TablePtr& QKPlayerLevelManager::record(const char* operation) const {
    if (!savedInfo_)
        throw Error(std::string(kWhere) + " : " + operation + " - Player level manager has no info on player");
    return savedInfo_;
}

void QKPlayerLevelManager::writeRecord() { QKSettingsFile::write(key_, Value(savedInfo_)); }

// A missing or non-numeric field reads as 0, while a missing record still raises.
double QKPlayerLevelManager::field(const char* name, const char* operation) {
    return record(operation)->get(name).numberOr(0);
}

// An entry that is not a finite number counts as not cached. Without a record the lookup finds
// nothing instead of raising.
std::optional<double> QKPlayerLevelManager::cached(double level) const {
    const Value thresholds = savedInfo_ ? savedInfo_->get("experienceForLevel") : Value();
    // Levels are number keys (the JSON store reads a key "1" back as the number 1); a text key from
    // another writer is read too.
    if (const auto n = numberIn(thresholds[Value(level)], Finite::Required)) return n;
    return numberIn(thresholds[Value(text(level))], Finite::Required);
}

// Gives the experience between the threshold before `level` and its own, where d is the step
// before it and threshold the total reached so far. With the defaults, level 3 has d 1500, so the
// step is 1500 × 1.32 = 1980 and its threshold 3480; level 4 adds 1980 × 1.32 = 2613.6 and begins
// at 6093.6.
double QKPlayerLevelManager::step(double level, double d, double threshold) {
    const TablePtr& progression = settings_.progression;
    const Value type = progression->get("type");
    const Value params = progression->get("params");
    const Value base = params["base"];
    const auto ceiling = numberIn(params["ceiling"]);
    Value answer;
    if (type == Value(kGeometricProgression) || type == Value(kLinearProgression)) {
        if (base.isNumber()) {
            double v = type == Value(kGeometricProgression) ? d * base.asNumber() : d + base.asNumber();
            // The ceiling caps the step, not the threshold: with a ceiling of 1800 the 1980 above
            // becomes 1800.
            if (ceiling && v > *ceiling) v = *ceiling;
            answer = v;
        } else {
            // A base that is no number is passed on as it is, so the check at the end refuses it
            // and the message shows the offending value.
            answer = base;
        }
    } else if (type == Value(kConstantProgression)) {
        answer = base;
    } else if (type == Value(kTabledProgression)) {
        const Value table = params["progressionTable"];
        const Value entry = table[Value(level)];
        // A level without an entry repeats the step before it, so a table may name just the levels
        // where the step changes.
        answer = entry.isNil() ? Value(d) : entry;
    } else {
        throw Error(std::string(kWhere) + " : unknown experience progression " + type.toString());
    }
    const auto n = numberIn(answer, Finite::Required);
    // The sum is tested as well as the step, because a positive step can be lost in rounding: 2^53
    // + 0.5 is still 2^53. An unchanged threshold would break the strict rise that the level-up
    // loop depends on.
    if (!n || *n <= 0 || !(threshold + *n > threshold) || !std::isfinite(threshold + *n))
        throw Error(std::string(kWhere) + " : the experience step of level " + text(level) +
                    " must be a number above 0, got " + answer.toString());
    return *n;
}

// Needs a record, which both callers check first. It reads the cache but never writes to it;
// getExperienceForLevel does the storing. The pair holds the threshold before `level` and that of
// `level` itself.
std::pair<double, double> QKPlayerLevelManager::chain(double level) {
    const double b = settings_.initialLevel;
    // Cached seeds win over the configured ones, so a record keeps the curve it started with when
    // the initial values change later.
    const double t0 = cached(b).value_or(settings_.initialExperience);
    const double t1 = cached(b + 1).value_or(settings_.initialExperienceToLevelUp);
    auto known = [&](double l) -> std::optional<double> {
        if (auto c = cached(l)) return c;
        if (l == b) return t0;
        if (l == b + 1) return t1;
        return std::nullopt;
    };
    if (level <= b + 1) {
        // Levels under the first go down by the first step, so every step stays positive.
        const double first = t1 - t0;
        // With level 1 at 0 and level 2 at 1500, level 0 lies at 0 - 1 × 1500 = -1500 and level -1
        // at -3000. A cached value still comes first.
        auto below = [&](double l) { return known(l).value_or(t0 - (b - l) * first); };
        return {below(level - 1), below(level)};
    }
    // The highest level below `level` whose threshold and the one before it are known.
    double start = b + 1;
    if (const Value thresholds = savedInfo_->get("experienceForLevel"); thresholds.isTable()) {
        thresholds.asTable()->forEach([&](const Value& k, const Value&) {
            // Text keys are turned into numbers so that they can serve as starting points too,
            // matching what cached() accepts.
            const auto l = k.isString() ? numberIn(Value(std::strtod(k.asString().c_str(), nullptr))) : numberIn(k);
            if (l && isWholeLevel(*l) && *l > start && *l < level && known(*l) && known(*l - 1)) start = *l;
            return true;
        });
    }
    double previous = *known(start - 1);
    double current = *known(start);
    // A cached level met on the way is taken as it stands, and the following step grows from the
    // gap it leaves. With 1: 0, 2: 1500 and 5: 9000 cached and the defaults, level 6 starts from
    // 2, computes 3480 and 6093.6, takes 9000, then adds (9000 - 6093.6) × 1.32 = 3836.448 to
    // reach 12836.448.
    for (double i = start + 1; i <= level; i += 1) {
        const auto stored = known(i);
        const double next = stored ? *stored : current + step(i, current - previous, current);
        previous = current;
        current = next;
    }
    return {previous, current};
}

// A cached threshold is answered without touching the store; a miss computes, caches and writes,
// so a call that looks like a plain read may save the record.
double QKPlayerLevelManager::getExperienceForLevel(double level, std::optional<double>) {
    record("getExperienceForLevel");
    if (!isWholeLevel(level))
        throw Error(std::string(kWhere) + " : getExperienceForLevel - the level must be a whole number, got " +
                    text(level));
    if (auto c = cached(level)) return *c;
    // Computed whole before anything is cached, so a refused step leaves the record as it was.
    const auto [before, threshold] = chain(level);
    const TablePtr thresholds = savedInfo_->get("experienceForLevel").asTable();
    // The level before is cached as well, so that the pair can be the starting point for the next
    // call. Asking for level 10 on a new record stores 9 and 10, not the levels between, and level
    // 11 then takes a single step.
    if (!cached(level - 1)) thresholds->set(Value(level - 1), before);
    thresholds->set(Value(level), threshold);
    writeRecord();
    return threshold;
}

// With a from level the step d stays fixed instead of growing. From 2 to 4 with the defaults, t is
// 1500 and d is 1500, so levels 3 and 4 each add 1980 and the result is 5460, against 6093.6 by
// the chain. A target at or below the starting level gives that level's threshold.
double QKPlayerLevelManager::calculateExperienceForLevel(double level, std::optional<double> from) {
    record("calculateExperienceForLevel");
    if (!isWholeLevel(level) || (from && !isWholeLevel(*from)))
        throw Error(std::string(kWhere) + " : calculateExperienceForLevel - levels must be whole numbers");
    if (!from) return chain(level).second;
    const double lo = settings_.minLevel, hi = settings_.maxLevel;
    // std::clamp requires its lower bound not to exceed the upper one; the max keeps that true
    // when maxLevel is configured below minLevel.
    const double s = std::clamp(*from, lo, std::max(lo, hi));
    const double p = std::clamp(*from - 1, lo, std::max(lo, hi));
    // These lookups go through the cache, so the thresholds of the from level and the one before
    // it may be stored and written, though the result itself is not.
    double t = getExperienceForLevel(s);
    const double d = t - getExperienceForLevel(p);
    for (double i = s + 1; i <= level; i += 1) t += step(i, d, t);
    return t;
}

double QKPlayerLevelManager::getLevel() { return field("currentLevel", "getLevel"); }

bool QKPlayerLevelManager::isMaxed() { return field("currentLevel", "isMaxed") >= settings_.maxLevel; }

// Both bounds apply to the level being entered: with minLevel 5, a player at 3 cannot move to 4.
bool QKPlayerLevelManager::canEnter(double level) const {
    return level <= settings_.maxLevel && level >= settings_.minLevel;
}

// Changes the level alone: experience, its deltas and the cached thresholds stay as they are, and
// no event is sent. A value that is no number or out of range is dropped silently; only a fraction
// within the range is logged.
void QKPlayerLevelManager::setLevel(const Value& level) {
    const TablePtr& r = record("setLevel");
    const auto n = numberIn(level);
    if (!n || !canEnter(*n)) return;
    if (!isWholeLevel(*n)) {
        logWarning("WARNING : QKPlayerLevelManager : setLevel - the level must be a whole number, got " +
                   level.toString());
        return;
    }
    r->set("currentLevel", *n);
    writeRecord();
}

// This is a total, not the amount still missing: a player at level 2 with 2000 gets 3480 under the
// defaults. The width of the current step, 1980 here, is what getExperienceDeltaToLevelUp reads
// from the record.
double QKPlayerLevelManager::getExperienceToLevelUp() {
    const double level = field("currentLevel", "getExperienceForLevel");
    return getExperienceForLevel(level + 1, level);
}

double QKPlayerLevelManager::getExperienceDeltaToLevelUp() {
    return field("experienceDeltaToLevelUp", "getExperienceDeltaToLevelUp");
}
double QKPlayerLevelManager::getCurrentExperience() { return field("currentExperience", "getCurrentExperience"); }
double QKPlayerLevelManager::getExperienceDelta() {
    return field("currentExperienceDelta", "getCurrentExperienceDelta");
}

// Puts the total exactly on the new level's threshold, whatever it was before. With the defaults,
// a player at level 1 with 400 comes out at level 2 with 1500, a delta of 0 and 1980 to the next
// level. Any surplus is for the caller to add again, as setCurrentExperience does.
void QKPlayerLevelManager::increaseLevel() {
    const TablePtr r = record("increaseLevel");
    const double next = field("currentLevel", "increaseLevel") + 1;
    if (!canEnter(next)) return;
    // Both thresholds first: a refused step raises before the level is entered.
    const double threshold = getExperienceToLevelUp();
    const double after = getExperienceForLevel(next + 1, next);
    r->set("currentExperience", threshold);
    r->set("currentExperienceDelta", 0);
    r->set("experienceDeltaToLevelUp", after - threshold);
    setLevel(Value(next));
    writeRecord();
    // Sent last, after the record is complete and written, so that listeners read the new level
    // with its matching experience.
    dispatchLevelUpEvent();
}

// Takes a new total, not a gain. A lower total is stored too, but never lowers the level: going
// from 2000 to 1600 within a level takes 400 off currentExperienceDelta.
void QKPlayerLevelManager::setCurrentExperience(const Value& totalValue, const Value& increaseValue) {
    record("setCurrentExperience");
    if (totalValue.isNil()) return;
    const auto given = numberIn(totalValue, Finite::Required);
    if (!given) {
        logWarning("WARNING : QKPlayerLevelManager : setCurrentExperience - the total must be a finite number, got " +
                   totalValue.toString());
        return;
    }
    double total = *given;
    Value increase = increaseValue;
    // Each pass enters one level or ends; the thresholds it meets rise by checked steps.
    for (;;) {
        const double level = field("currentLevel", "setCurrentExperience");
        const double threshold = getExperienceToLevelUp();
        // From level 1 at 0 with a total of 4000 and the defaults, the first pass enters level 2
        // with a surplus of 2500, the second passes 3480 into level 3 with 520 left, and the third
        // stores 4000 because 6093.6 is not reached. That sends two level events and one
        // experience event with an increase of 520.
        if (threshold <= total && canEnter(level + 1)) {
            increaseLevel();
            const double surplus = total - threshold;
            // Read from the record again after the level event has been dispatched, so the surplus
            // is added to whatever the record holds by then.
            total = field("currentExperience", "setCurrentExperience") + surplus;
            increase = surplus;
            continue;
        }
        const TablePtr& r = record("setCurrentExperience");
        const double previous = field("currentExperience", "setCurrentExperience");
        // Adds up the gains since the level was entered, since increaseLevel sets this field to 0
        // and the total to the threshold.
        r->set("currentExperienceDelta", field("currentExperienceDelta", "setCurrentExperience") + (total - previous));
        r->set("currentExperience", total);
        writeRecord();
        dispatchExperienceChangedEvent(increase);
        return;
    }
}

// An amount of 0 goes through: it is written and announced like any gain. NaN is not below 0, so
// it passes the first test and is caught by the finite check on the sum, which also stops two
// finite values that overflow together.
void QKPlayerLevelManager::increaseExperience(const Value& amount) {
    const TablePtr& r = record("increaseExperience");
    const auto n = numberIn(amount);
    if (!n || *n < 0) return;
    const double total = r->get("currentExperience").numberOr(0) + *n;
    if (!std::isfinite(total)) {
        logWarning("WARNING : QKPlayerLevelManager : increaseExperience - the amount must be a finite number, got " +
                   amount.toString());
        return;
    }
    setCurrentExperience(Value(total), amount);
}

// Installs a new table instead of clearing the old one, so the returned record keeps its contents.
// Cached thresholds go with the old record and are derived from the configuration again. It works
// without a current record, then answering null, and sends no event.
TablePtr QKPlayerLevelManager::reset() {
    TablePtr previous = savedInfo_;
    savedInfo_ = newRecord();
    writeRecord();
    return previous;
}

// Gathering the fields may itself compute, cache and write the next threshold, and raises without
// a record. The target is the dynamic table while one exists, else the manager object. Extra
// fields are set last and replace a standard field of the same name.
void QKPlayerLevelManager::dispatchLevelManagerEvent(const std::string& phase, const TablePtr& extra) {
    const TablePtr dynamic = dynamic_.lock();
    TablePtr event = Table::make({{"name", kEventName},
                                  {"phase", phase},
                                  {"target", dynamic ? Value(dynamic) : Value(shared_from_this())},
                                  {"currentLevel", getLevel()},
                                  {"currentExperience", getCurrentExperience()},
                                  {"experienceToLevelUp", getExperienceToLevelUp()},
                                  {"currentExperienceDelta", getExperienceDelta()},
                                  {"experienceDeltaToLevelUp", getExperienceDeltaToLevelUp()}});
    if (extra)
        extra->forEach([&](const Value& k, const Value& v) {
            event->set(k, v);
            return true;
        });
    kernel::runtime().dispatchEvent(event);
}

void QKPlayerLevelManager::dispatchLevelUpEvent() { dispatchLevelManagerEvent("levelIncrease"); }

void QKPlayerLevelManager::dispatchExperienceChangedEvent(const Value& increase) {
    dispatchLevelManagerEvent("experienceIncrease", Table::make({{"increasedExperience", increase}}));
}

// Answers the same table for as long as it is alive, so callers and event targets see one
// identity. The table owns the manager through `__manager`, while the manager and the functions
// hold only weak pointers; a strong one in either would form a cycle that is never freed.
TablePtr QKPlayerLevelManager::dynamicTable() {
    if (TablePtr existing = dynamic_.lock()) return existing;
    std::weak_ptr<QKPlayerLevelManager> weak = std::static_pointer_cast<QKPlayerLevelManager>(shared_from_this());
    TablePtr t = Table::make();
    std::weak_ptr<Table> weakTable = t;
    // `savedInfo` is a field of the face: the manager takes it before each operation and puts its own
    // back after, so a caller that replaces it (or takes it away) is followed.
    auto op = [weak, weakTable](auto body) {
        return Function([weak, weakTable, body](const Values& args) -> Values {
            auto self = weak.lock();
            const TablePtr face = weakTable.lock();
            if (!self || !face) throw Error(std::string(kWhere) + " : the manager is gone");
            const Value info = face->get("savedInfo");
            // Anything other than a table becomes null, which makes record() raise in the
            // operation.
            self->setSavedInfo(info.isTable() ? info.asTable() : nullptr);
            Values answer = body(*self, rest(args, face));
            // Needed for operations such as reset that install another table. If the body raises,
            // this line is not reached and the field keeps what the caller had there.
            face->set("savedInfo", self->savedInfo() ? Value(self->savedInfo()) : Value());
            return answer;
        });
    };
    // Separates nil, which means no level was given, from a value of the wrong kind, which raises.
    // The two threshold functions below answer nothing when their first level is nil.
    auto optionalLevel = [](const Value& v) -> std::optional<double> {
        if (v.isNil()) return std::nullopt;
        const auto n = numberIn(v, Finite::Required);
        if (!n) throw Error(std::string(kWhere) + " : a level must be a finite number, got " + v.toString());
        return n;
    };
    // Only `savedInfo` is read back from the table. Assigning another `key` here does not change
    // where the record is written, and assigning another `config` does not change the settings in
    // use.
    t->set("config", Value(config_));
    t->set("key", Value(key_));
    t->set("savedInfo", Value(savedInfo_));
    t->set("getLevel", op([](QKPlayerLevelManager& m, const Values&) -> Values { return {m.getLevel()}; }));
    t->set("isMaxed", op([](QKPlayerLevelManager& m, const Values&) -> Values { return {m.isMaxed()}; }));
    t->set("setLevel", op([](QKPlayerLevelManager& m, const Values& a) -> Values {
               m.setLevel(arg(a, 0));
               return {};
           }));
    t->set("increaseLevel", op([](QKPlayerLevelManager& m, const Values&) -> Values {
               m.increaseLevel();
               return {};
           }));
    t->set("getExperienceForLevel", op([optionalLevel](QKPlayerLevelManager& m, const Values& a) -> Values {
               const auto level = optionalLevel(arg(a, 0));
               if (!level) return {};
               return {m.getExperienceForLevel(*level, optionalLevel(arg(a, 1)))};
           }));
    t->set("calculateExperienceForLevel", op([optionalLevel](QKPlayerLevelManager& m, const Values& a) -> Values {
               const auto level = optionalLevel(arg(a, 0));
               if (!level) return {};
               return {m.calculateExperienceForLevel(*level, optionalLevel(arg(a, 1)))};
           }));
    t->set("getExperienceToLevelUp",
           op([](QKPlayerLevelManager& m, const Values&) -> Values { return {m.getExperienceToLevelUp()}; }));
    t->set("getExperienceDeltaToLevelUp",
           op([](QKPlayerLevelManager& m, const Values&) -> Values { return {m.getExperienceDeltaToLevelUp()}; }));
    t->set("getCurrentExperience",
           op([](QKPlayerLevelManager& m, const Values&) -> Values { return {m.getCurrentExperience()}; }));
    t->set("getExperienceDelta",
           op([](QKPlayerLevelManager& m, const Values&) -> Values { return {m.getExperienceDelta()}; }));
    t->set("setCurrentExperience", op([](QKPlayerLevelManager& m, const Values& a) -> Values {
               m.setCurrentExperience(arg(a, 0), arg(a, 1));
               return {};
           }));
    t->set("increaseExperience", op([](QKPlayerLevelManager& m, const Values& a) -> Values {
               m.increaseExperience(arg(a, 0));
               return {};
           }));
    t->set("reset", op([](QKPlayerLevelManager& m, const Values&) -> Values {
               TablePtr previous = m.reset();
               return {previous ? Value(previous) : Value()};
           }));
    t->set("dispatchLevelManagerEvent", op([](QKPlayerLevelManager& m, const Values& a) -> Values {
               // An extra argument that is not a table is ignored and the event goes out with the
               // standard fields.
               m.dispatchLevelManagerEvent(arg(a, 0).toString(), arg(a, 1).isTable() ? arg(a, 1).asTable() : nullptr);
               return {};
           }));
    t->set("dispatchLevelUpEvent", op([](QKPlayerLevelManager& m, const Values&) -> Values {
               m.dispatchLevelUpEvent();
               return {};
           }));
    t->set("dispatchExperienceChangedEvent", op([](QKPlayerLevelManager& m, const Values& a) -> Values {
               m.dispatchExperienceChangedEvent(arg(a, 0));
               return {};
           }));
    t->set("__manager", Value(std::static_pointer_cast<Object>(shared_from_this())));
    dynamic_ = t;
    return t;
}

Value QKPlayerLevelManager::makeModule() { return Value(moduleWithNew<QKPlayerLevelManager>()); }

void QKPlayerLevelManager::defineModule(const std::string& libPath) {
    // Each progression name becomes a global whose value is the name itself, so a configuration
    // can use the global or the plain string and step() matches both. The globals are set inside
    // the callback, together with the making of the module.
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        for (const char* name : {kGeometricProgression, kLinearProgression, kConstantProgression, kTabledProgression})
            QKGlobals::set(name, Value(name));
        return makeModule();
    });
}

}  // namespace qk
