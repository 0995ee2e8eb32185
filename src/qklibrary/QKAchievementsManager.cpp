/*
 * Tracks the progress of configured achievements against the events a game posts, keeps that
 * progress in a table on disk and announces results as the global "achievements" event.
 * Construction checks every comparison, binds the manager's dynamic table as a global, then loads,
 * cleans and saves the progress. `postEvent` finds the affected definitions through a lookup built
 * together with the current list, feeds the value to their conditions and passes finished ones to
 * `complete`. Definitions, records, current list and lookup are shared by all operations; progress
 * stays in memory until `save` runs. The dynamic table carries the same operations and a copy of
 * the state for script callers.
 */
#include "qklibrary/QKAchievementsManager.hpp"

#include <cmath>
#include <functional>
#include <optional>

#include "platform/OptionReader.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKTableToDisk.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk {
namespace {

constexpr const char* kName = "QKAchievementsManager";

// The field names the hot paths read, made once: a key made from a literal at every read costs a
// string and its hash each time.
namespace key {
// Each of these functions holds a function-local static, built on its first call, so no key
// depends on the order in which static objects are initialised.
const Value& completed() {
    static const Value v("completed");
    return v;
}
const Value& accumulatedValue() {
    static const Value v("accumulatedValue");
    return v;
}
const Value& lastValue() {
    static const Value v("lastValue");
    return v;
}
const Value& conditions() {
    static const Value v("conditions");
    return v;
}
const Value& sequentialConditions() {
    static const Value v("sequentialConditions");
    return v;
}
const Value& cumulative() {
    static const Value v("cumulative");
    return v;
}
const Value& persists() {
    static const Value v("persists");
    return v;
}
const Value& value() {
    static const Value v("value");
    return v;
}
const Value& evalFunc() {
    static const Value v("evalFunc");
    return v;
}
const Value& open() {
    static const Value v("open");
    return v;
}
}  // namespace key

enum class Comparison { Equal, NotEqual, Greater, GreaterOrEqual, Lower, LowerOrEqual };

// An absent name means GreaterOrEqual, so a condition with only a `value` of 10 completes at 10 or
// more. An empty optional marks a name that is not a string or not in the list; `new_` turns that
// into an error.
std::optional<Comparison> comparisonNamed(const Value& name) {
    if (name.isNil()) return Comparison::GreaterOrEqual;
    if (!name.isString()) return std::nullopt;
    const std::string& n = name.asString();
    if (n == "evalEqual") return Comparison::Equal;
    if (n == "evalNotEqual") return Comparison::NotEqual;
    if (n == "evalGreater") return Comparison::Greater;
    if (n == "evalGreaterOrEqual") return Comparison::GreaterOrEqual;
    if (n == "evalLower") return Comparison::Lower;
    if (n == "evalLowerOrEqual") return Comparison::LowerOrEqual;
    return std::nullopt;
}

// Gives null for anything that is not a table, so callers can treat a missing entry and one of the
// wrong type alike.
TablePtr tableIn(const Value& v) { return v.isTable() ? v.asTable() : nullptr; }

// The table under `key`, made and stored when there is none.
TablePtr childOf(const TablePtr& parent, const Value& key) {
    // A stored value that is not a table counts as none and is replaced, so the result is never
    // null and changes to it reach `parent`.
    Value v = parent->get(key);
    if (v.isTable()) return v.asTable();
    TablePtr t = Table::make();
    parent->set(key, Value(t));
    return t;
}

// The order of two event values as the system compares them: numbers with numbers, texts with texts.
int orderOf(const Value& a, const Value& b) {
    // Each result is reduced to -1, 0 or 1. Texts are compared character by character, not by the
    // number they may spell: "10" comes before "9". A mix of types has no order and throws.
    if (a.isNumber() && b.isNumber()) return a.asNumber() < b.asNumber() ? -1 : (a.asNumber() > b.asNumber() ? 1 : 0);
    if (a.isString() && b.isString()) {
        const int c = a.asString().compare(b.asString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    throw Error(std::string(kName) + ": attempt to compare " + std::string(a.typeName()) + " with " +
                std::string(b.typeName()));
}

// Equal and NotEqual use the values' own equality and so accept mixed types; the four ordered
// comparisons go through `orderOf` and throw when the types differ.
bool holds(Comparison c, const Value& current, const Value& target) {
    switch (c) {
        case Comparison::Equal: return current == target;
        case Comparison::NotEqual: return !(current == target);
        case Comparison::Greater: return orderOf(current, target) > 0;
        case Comparison::GreaterOrEqual: return orderOf(current, target) >= 0;
        case Comparison::Lower: return orderOf(current, target) < 0;
        case Comparison::LowerOrEqual: return orderOf(current, target) <= 0;
    }
    return false;
}

// Scales progress so that reaching the target gives 100. Counting up, 30 of 120 gives 100 * 30 /
// 120 = 25. For "at most 10", a current value of 40 gives 100 * 10 / 40 = 25. For "below 10" the
// value is shifted by one, because 9 is the first whole number that passes: 19 gives 100 * 10 / 20
// = 50 and 9 gives 100. The guards keep the divisor above zero.
double percentOf(Comparison comparison, double c, double t) {
    switch (comparison) {
        case Comparison::Lower: return c > -1 ? 100 * t / (c + 1) : 0;
        case Comparison::LowerOrEqual: return c > 0 ? 100 * t / c : 0;
        default: return t > 0 ? 100 * c / t : 0;
    }
}

Comparison comparisonOf(const TablePtr& condition) {
    // Every condition was checked when the manager was made.
    return comparisonNamed(condition->get(key::evalFunc())).value_or(Comparison::GreaterOrEqual);
}

// The conditions of a definition: its plain map (when it has one) and each of its groups.
void forEachConditionMap(const TablePtr& definition, const std::function<void(const TablePtr&)>& visit) {
    // One event may appear in the plain map and in several groups, so a visitor can meet the same
    // event more than once for one definition.
    if (TablePtr plain = tableIn(definition->get(key::conditions()))) visit(plain);
    if (TablePtr groups = tableIn(definition->get(key::sequentialConditions())))
        for (const Value& g : groups->listValues())
            if (TablePtr group = tableIn(g)) visit(group);
}

// Non-persisting progress back to the start: the clean at every start, and groups that an event
// left behind an incomplete one.
void restart(const TablePtr& conditions, const TablePtr& progress) {
    for (const auto& [event, c] : conditions->entries()) {
        // The entry is made before the `persists` test, so after a restart even a persisting
        // condition has a progress table, though its contents are left untouched.
        TablePtr p = childOf(progress, event);
        if (TablePtr condition = tableIn(c); condition && condition->get(key::persists()).truthy()) continue;
        p->set(key::accumulatedValue(), 0);
        p->set(key::completed(), false);
    }
}

// A null map has nothing to fulfil and counts as complete, as does an empty one. With conditions
// but no progress the answer is false.
bool allComplete(const TablePtr& conditions, const TablePtr& progress) {
    if (!conditions) return true;
    bool complete = true;
    conditions->forEach([&](const Value& event, const Value&) {
        const Value p = progress ? progress->get(event) : Value();
        // `complete` holds the result of the last condition visited, so the callback returns it to
        // end the walk at the first incomplete one; going on would let a later completed condition
        // overwrite the false.
        complete = p.isTable() && p.asTable()->get(key::completed()).truthy();
        return complete;
    });
    return complete;
}

// Feeds one event value to one condition's progress.
void update(const TablePtr& condition, const TablePtr& progress, const Value& v) {
    // A cumulative condition compares the running total: with 7 stored, an event of 5 and a target
    // of 10, the total becomes 12 and the default comparison holds. Any other condition compares
    // the event value alone. The caller must have made sure that a cumulative condition receives a
    // number.
    const Value target = condition->get(key::value());
    Value current = v;
    if (condition->get(key::cumulative()).truthy()) {
        const double sum = progress->get(key::accumulatedValue()).numberOr(0) + v.asNumber();
        progress->set(key::accumulatedValue(), sum);
        current = Value(sum);
    } else {
        progress->set(key::lastValue(), v);
    }
    // The flag is computed afresh on each event and can fall back to false: without `cumulative`,
    // a 12 against a target of 10 completes the condition and a following 8 undoes it.
    progress->set(key::completed(), holds(comparisonOf(condition), current, target));
}

}  // namespace

QKAchievementsManager::QKAchievementsManager(TablePtr config) : config_(std::move(config)) {}

std::shared_ptr<QKAchievementsManager> QKAchievementsManager::new_(const TablePtr& given) {
    // The manager works on its own deep copy, because it later writes ids, defaults and completion
    // state into the config and its definitions; the caller's table stays as it was.
    TablePtr config = given ? given->deepcopy() : Table::make();
    TablePtr list = tableIn(config->get("achievements"));
    // A config without an `achievements` table is itself taken as the list of definitions. `load`
    // makes the same choice.
    if (!list) list = config;
    // Every comparison is known before anything is bound or stored: an unknown one would otherwise
    // fail on the first event that reaches it, long after the game configured it.
    const Values definitions = list->listValues();
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        TablePtr definition = tableIn(definitions[i]);
        if (!definition) continue;
        // The error message names the achievement by the id that `load` would give it: its own, or
        // else its position counted from 1.
        const Value id = definition->get("id").isNil() ? Value(static_cast<double>(i + 1)) : definition->get("id");
        forEachConditionMap(definition, [&](const TablePtr& conditions) {
            for (const auto& [event, c] : conditions->entries()) {
                TablePtr condition = tableIn(c);
                if (!condition) continue;
                if (!comparisonNamed(condition->get(key::evalFunc())))
                    throw Error(std::string(kName) + ": unknown evalFunc " +
                                QKUtil::injectiveToString(condition->get(key::evalFunc())) + " for event " +
                                QKUtil::injectiveToString(event) + " of achievement " + QKUtil::injectiveToString(id));
            }
        });
    }
    // The object must already be owned by a shared pointer here, since `dynamicTable` calls
    // `shared_from_this`. Setting the global replaces an earlier manager's table under that name.
    auto manager = std::make_shared<QKAchievementsManager>(config);
    QKGlobals::set(kGlobalName, Value(manager->dynamicTable()));
    // Defaults are written into the config before `init`, which needs both names, and so that the
    // `config` field of the dynamic table shows the values in use.
    if (config->get("currentLevelKey").isNil()) config->set("currentLevelKey", kDefaultCurrentLevelKey);
    if (config->get("json").isNil()) config->set("json", kDefaultJson);
    std::weak_ptr<QKAchievementsManager> weak = manager;
    // The listener lasts as long as the manager; once it has gone there is nothing left to save.
    manager->systemListener_ = kernel::runtime().listen("system", Function::fromVoid([weak](const Values& a) {
                                                            if (auto self = weak.lock())
                                                                self->saveBeforeExit(arg(a, 0));
                                                        }));
    manager->init();
    manager->syncDynamic();
    return manager;
}

std::string QKAchievementsManager::json() const {
    const Value v = config_->get("json");
    // A value that is present but not a string stays in the config, and the default is used in its
    // place.
    return v.isString() ? v.asString() : std::string(kDefaultJson);
}

std::string QKAchievementsManager::currentLevelKey() const {
    const Value v = config_->get("currentLevelKey");
    return v.isString() ? v.asString() : std::string(kDefaultCurrentLevelKey);
}

void QKAchievementsManager::init() {
    // The order matters: `clean` works on the tables `load` fills, and saving afterwards puts the
    // cleaned progress on disk.
    load();
    clean();
    save();
    // This is the highest level number found, not a count of levels: definitions on levels 0, 1
    // and 5 give 5. A definition without a level counts as level 0.
    totalLevels_ = 0;
    for (const Value& d : loaded_->listValues())
        if (TablePtr definition = tableIn(d))
            totalLevels_ = std::max(totalLevels_, definition->get("level").numberOr(0));
    currentLevel_ = getCurrentLevel();
    // Each `init` turns the banner flag back on, so a caller who wants it off must clear it
    // afterwards. The call also syncs the dynamic table, which is why it comes last.
    setShowBanner(true);
}

void QKAchievementsManager::load() {
    loaded_ = tableIn(config_->get("achievements"));
    if (!loaded_) loaded_ = config_;
    // What is on disk replaces the progress in memory, so anything changed since the last `save`
    // is dropped here. An unreadable or absent store gives an empty table.
    TablePtr stored = QKTableToDisk::read(json());
    saved_ = stored ? stored : Table::make();
    const Values definitions = loaded_->listValues();
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        TablePtr definition = tableIn(definitions[i]);
        if (!definition) continue;
        // Records are stored under the id, so a definition without one is tied to its position:
        // the third entry gets id 3. Reordering such a list between runs would attach stored
        // progress to other achievements.
        if (definition->get("id").isNil()) definition->set("id", static_cast<double>(i + 1));
        recordOf(definition);
    }
}

TablePtr QKAchievementsManager::recordOf(const Value& id) {
    // A definition the manager did not load (no id) has no record: it reads as an empty one.
    if (id.isNil() || (id.isNumber() && std::isnan(id.asNumber()))) return Table::make();
    return childOf(saved_, id);
}

void QKAchievementsManager::save() {
    // A failed write is reported by the table store; the progress stays in memory for the next save.
    static_cast<void>(QKTableToDisk::write(saved_ ? saved_ : Table::make(), json()));
}

void QKAchievementsManager::saveBeforeExit(const Value& event) {
    const Value type = event["type"];
    // Suspending saves as well as exiting, because a mobile system may end a suspended application
    // without a further event.
    if (type == Value("applicationExit") || type == Value("applicationSuspend")) save();
}

// Restarts non-persisting conditions only. The record's own `completed` and `open` flags are left
// alone, so an achievement once completed stays completed although its conditions read as
// unfinished.
void QKAchievementsManager::clean() {
    for (const Value& d : loaded_->listValues()) {
        TablePtr definition = tableIn(d);
        if (!definition) continue;
        TablePtr record = recordOf(definition);
        if (TablePtr plain = tableIn(definition->get(key::conditions())))
            restart(plain, childOf(record, key::conditions()));
        if (TablePtr groups = tableIn(definition->get(key::sequentialConditions()))) {
            TablePtr progress = childOf(record, key::sequentialConditions());
            const Values list = groups->listValues();
            // Group progress is keyed by the group's position counted from 1. `postEvent` and
            // `groupsPercent` use the same numbering, and all three must agree or progress would
            // be read from the wrong group.
            for (std::size_t g = 0; g < list.size(); ++g)
                if (TablePtr group = tableIn(list[g])) restart(group, childOf(progress, static_cast<double>(g + 1)));
        }
    }
}

// The settings file is the source of the level on each call; `currentLevel_` is the copy shown in
// the dynamic table. On the first run 0 is stored, and a stored value that is not a finite number
// reads as 0.
double QKAchievementsManager::getCurrentLevel() {
    const Value stored = QKSettingsFile::read(currentLevelKey());
    if (stored.isNil()) {
        QKSettingsFile::write(currentLevelKey(), 0);
        return 0;
    }
    return numberIn(stored, Finite::Required).value_or(0);
}

// Nil is ignored. The current list is not rebuilt here, so it still holds the achievements of the
// former level until `getCurrentAchievements` is called with a refresh.
void QKAchievementsManager::setCurrentLevel(const Value& level) {
    if (level.isNil()) return;
    // The level goes into the settings table, which the table store could not write with NaN in it.
    const double n = OptionReader(std::string(kName) + ": setCurrentLevel", Value()).numberOf(level, "level");
    currentLevel_ = n;
    QKSettingsFile::write(currentLevelKey(), n);
}

void QKAchievementsManager::dispatch(const char* phase, const TablePtr& achievements) {
    TablePtr event = Table::make({{"name", kEventName}, {"phase", phase}});
    // Only an event that carries achievements has the `achievements` and `showBanner` fields; the
    // "levelup" event has just its name and phase.
    if (achievements) {
        event->set("achievements", Value(achievements));
        event->set("showBanner", showBanner_);
    }
    kernel::runtime().dispatchEvent(event);
}

// Advances by at most one level per call, and only when every achievement of the level is
// complete.
void QKAchievementsManager::updateLevel() {
    TablePtr definitions = getAchievementsForLevel(getCurrentLevel());
    // A level without definitions is not treated as finished. If the last level is 3, completing
    // it moves to 4, where further calls return here instead of counting on.
    if (definitions->length() == 0) return;
    for (const Value& d : definitions->listValues())
        if (!isComplete(d.asTable())) return;
    setCurrentLevel(Value(getCurrentLevel() + 1));
    dispatch("levelup", nullptr);
}

void QKAchievementsManager::refresh(const TablePtr& definition) {
    TablePtr record = recordOf(definition);
    // `savedInfo` is the live record, while `completed` and `open` are copied and keep their
    // values until the next refresh or completion. Decisions therefore go through the record, as
    // in `isComplete`.
    definition->set("savedInfo", Value(record));
    definition->set(key::completed(), record->get(key::completed()));
    definition->set(key::open(), record->get(key::open()));
}

bool QKAchievementsManager::isComplete(const TablePtr& definition) {
    return recordOf(definition)->get(key::completed()).truthy();
}

// The list is new on each call, but its entries are the loaded definitions themselves, refreshed
// from their records. Level 0 also collects the definitions that have no level.
TablePtr QKAchievementsManager::getAchievementsForLevel(double level) {
    TablePtr list = Table::make();
    for (const Value& d : loaded_->listValues()) {
        TablePtr definition = tableIn(d);
        if (!definition || definition->get("level").numberOr(0) != level) continue;
        refresh(definition);
        list->append(Value(definition));
    }
    return list;
}

TablePtr QKAchievementsManager::getCurrentAchievements(bool refreshList) {
    // The cached list survives completions and level changes; a caller who wants those reflected
    // has to ask for a refresh.
    if (current_ && !refreshList) return current_;
    // The list and the event lookup are replaced together, because `postEvent` reaches definitions
    // only through the lookup, and it must match the list.
    current_ = Table::make();
    lookup_ = Table::make();
    // Without `achievementsBufferSize` both tables stay empty, so posted events find no listeners
    // and change nothing.
    const Value size = config_->get("achievementsBufferSize");
    if (!size.isNil()) {
        const double buffer = size.numberOr(0);
        for (const Value& d : getAchievementsForLevel(getCurrentLevel())->listValues()) {
            TablePtr definition = d.asTable();
            TablePtr record = recordOf(definition);
            // Completed achievements take no place in the buffer: with five on the level, the
            // first completed and a size of 3, the list holds the second to the fourth.
            if (record->get(key::completed()).truthy()) continue;
            current_->append(d);
            forEachConditionMap(definition, [&](const TablePtr& conditions) {
                for (const auto& [event, c] : conditions->entries()) {
                    TablePtr listeners = childOf(lookup_, event);
                    // A definition is entered once per event even when several of its condition
                    // maps name that event. A second entry would make `postEvent` feed it the same
                    // value twice, and a cumulative condition would count it double.
                    bool known = false;
                    for (const Value& l : listeners->listValues()) known = known || l == d;
                    if (!known) listeners->append(d);
                }
            });
            // The flag goes into the record first, so that the `refresh` below carries it into the
            // definition.
            if (!record->get(key::open()).truthy()) record->set(key::open(), true);
            refresh(definition);
            if (static_cast<double>(current_->length()) >= buffer) break;
        }
    }
    return current_;
}

// Entries can be complete here because the cached list outlives completion; a list just rebuilt
// leaves completed achievements out.
TablePtr QKAchievementsManager::getCurrentCompletedAchievements() {
    TablePtr list = Table::make();
    for (const Value& d : getCurrentAchievements()->listValues())
        if (isComplete(d.asTable())) list->append(d);
    return list;
}

void QKAchievementsManager::postEvent(const std::string& name, const Value& params) {
    // Parameters that are not a table, or have no `value`, leave the value nil. A number that is
    // not finite is refused even when nothing listens to the event, as it would otherwise enter
    // the saved totals.
    const Value value = params.isTable() ? params.asTable()->get(key::value()) : Value();
    if (value.isNumber() && !std::isfinite(value.asNumber()))
        throw Error(std::string(kName) + ": postEvent - the value of '" + name + "' must be a finite number, got " +
                    value.toString());
    // Builds the lookup on the first event or after a `reset`; otherwise it returns the cached
    // state.
    getCurrentAchievements();
    TablePtr listeners = tableIn(lookup_->get(name));
    if (!listeners) return;
    const Value event(name);
    // A cumulative condition needs a number: checked before anything changes, so that a misused
    // event leaves every record as it was.
    for (const Value& d : listeners->listValues())
        forEachConditionMap(d.asTable(), [&](const TablePtr& conditions) {
            TablePtr condition = tableIn(conditions->get(event));
            if (condition && condition->get(key::cumulative()).truthy() && !value.isNumber())
                throw Error(std::string(kName) + ": postEvent - the cumulative condition '" + name +
                            "' needs a number, got " + QKUtil::injectiveToString(value));
        });
    TablePtr completed = Table::make();
    for (const Value& d : listeners->listValues()) {
        TablePtr definition = d.asTable();
        TablePtr record = recordOf(definition);
        // An achievement completed earlier may still be in the cached lookup. Skipping it keeps
        // events from completing it, and announcing it, a second time.
        if (record->get(key::completed()).truthy()) continue;
        TablePtr plain = tableIn(definition->get(key::conditions()));
        TablePtr plainProgress = childOf(record, key::conditions());
        if (plain)
            if (TablePtr condition = tableIn(plain->get(event)))
                update(condition, childOf(plainProgress, event), value);
        TablePtr groups = tableIn(definition->get(key::sequentialConditions()));
        TablePtr groupsProgress = childOf(record, key::sequentialConditions());
        bool groupsComplete = true;
        if (groups) {
            // Groups are worked through in order, and a group takes part only while all groups
            // before it are complete. Take "at least 5" followed by "at least 3" on the same
            // event: a 3 leaves the first open, so the second is restarted; a 5 completes the
            // first and then the second in the same pass.
            bool active = true;
            const Values list = groups->listValues();
            for (std::size_t g = 0; g < list.size(); ++g) {
                TablePtr group = tableIn(list[g]);
                if (!group) continue;
                TablePtr progress = childOf(groupsProgress, static_cast<double>(g + 1));
                if (active) {
                    if (TablePtr condition = tableIn(group->get(event)))
                        update(condition, childOf(progress, event), value);
                    // Evaluated after the update, so a group that has just been completed lets the
                    // next one see this same event. An earlier group that falls back to incomplete
                    // closes those behind it again.
                    active = allComplete(group, progress);
                } else {
                    restart(group, progress);
                }
                groupsComplete = groupsComplete && allComplete(group, progress);
            }
        }
        // Both parts are required when both exist. A missing plain map or missing groups count as
        // fulfilled.
        if (allComplete(plain, plainProgress) && groupsComplete) completed->append(d);
    }
    // Completion is announced once, after all listeners have been updated, so a single "completed"
    // event carries every achievement this value finished and its handlers see the final progress.
    if (completed->length() > 0) complete(completed);
}

void QKAchievementsManager::complete(const TablePtr& list) {
    // Definition and record are both marked for the whole list before the dispatch, so handlers
    // find all entries completed. Nothing is written to disk here; the flags wait for the next
    // `save`.
    for (const Value& d : list->listValues()) {
        TablePtr definition = d.asTable();
        definition->set(key::completed(), true);
        recordOf(definition)->set(key::completed(), true);
        QKAnalytics::sendEventHit(Value(kHitCategory), Value(kHitAction), definition->get("id"));
    }
    dispatch("completed", list);
}

// Completes without looking at conditions or at an earlier completion: calling it again for the
// same achievement sends the analytics hit and the event again. Null is ignored.
void QKAchievementsManager::forceCompleteAchievement(const TablePtr& definition) {
    if (!definition) return;
    complete(Table::make({{1, Value(definition)}}));
}

void QKAchievementsManager::setShowBanner(bool flag) {
    // The flag does nothing by itself; it travels as `showBanner` in the "completed" event. It is
    // synced here because callers may use this method directly rather than through the dynamic
    // table.
    showBanner_ = flag;
    syncDynamic();
}

void QKAchievementsManager::reset() {
    // With both caches gone, the next `getCurrentAchievements` has to rebuild them from the new
    // records.
    current_ = nullptr;
    lookup_ = nullptr;
    saved_ = Table::make();
    // The empty table must be written before `load`, which reads the store and would otherwise
    // bring the old progress back.
    save();
    load();
    setCurrentLevel(Value(0));
}

// A completed condition is 100 whatever its numbers say. An unfinished one with a target that is
// not a number, such as a text, has no scale and gives 0.
double QKAchievementsManager::getConditionCompletePercent(const TablePtr& condition, const TablePtr& progress) const {
    if (!condition) return 0;
    if (progress && progress->get(key::completed()).truthy()) return 100;
    const Value target = condition->get(key::value());
    if (!target.isNumber()) return 0;
    double current = 0;
    if (progress) {
        if (const Value a = progress->get(key::accumulatedValue()); a.isNumber()) current = a.asNumber();
        else if (const Value l = progress->get(key::lastValue()); l.isNumber()) current = l.asNumber();
    }
    return percentOf(comparisonOf(condition), current, target.asNumber());
}

// The plain average of the conditions: 100 and 50 give 75. A condition without progress still
// counts in the divisor.
double QKAchievementsManager::getConditionsCompletePercent(const TablePtr& conditions, const TablePtr& progress) const {
    if (!conditions) return 0;
    double sum = 0;
    int count = 0;
    for (const auto& [event, c] : conditions->entries()) {
        sum += getConditionCompletePercent(tableIn(c), progress ? tableIn(progress->get(event)) : nullptr);
        ++count;
    }
    // Dividing only for more than one condition also covers the empty map, which gives 0 instead
    // of 0 / 0.
    return count > 1 ? sum / count : sum;
}

// Each group has an equal share of the total, however many conditions it holds: two groups at 100
// and 50 give 100 / 2 + 50 / 2 = 75.
double QKAchievementsManager::groupsPercent(const TablePtr& groups, const TablePtr& progress,
                                            bool persistingOnly) const {
    if (!groups) return 0;
    const Values list = groups->listValues();
    if (list.empty()) return 0;
    double total = 0;
    for (std::size_t g = 0; g < list.size(); ++g) {
        TablePtr group = tableIn(list[g]);
        if (!group) continue;
        TablePtr groupProgress = progress ? tableIn(progress->get(static_cast<double>(g + 1))) : nullptr;
        double part = 0;
        if (!persistingOnly) {
            part = getConditionsCompletePercent(group, groupProgress);
        } else {
            // Only persisting conditions enter the average here. A group without one adds 0 but
            // keeps its share, so next to a second group at 100 the total is 50.
            double sum = 0;
            int count = 0;
            for (const auto& [event, c] : group->entries()) {
                TablePtr condition = tableIn(c);
                if (!condition || !condition->get(key::persists()).truthy()) continue;
                sum += getConditionCompletePercent(condition,
                                                   groupProgress ? tableIn(groupProgress->get(event)) : nullptr);
                ++count;
            }
            part = count > 1 ? sum / count : sum;
        }
        total += part / static_cast<double>(list.size());
    }
    return total;
}

double QKAchievementsManager::getSequentialConditionsCompletePercent(const TablePtr& groups,
                                                                     const TablePtr& progress) const {
    return groupsPercent(groups, progress, false);
}

// Averages the plain part and the group part, so 50 and 100 give 75; with only one of them, that
// part is the result. It reads the conditions' progress, not the record's own flag, so an
// achievement completed by force can show less than 100.
double QKAchievementsManager::getAchievementCompletePercent(const TablePtr& definition) {
    if (!definition) return 0;
    TablePtr record = recordOf(definition);
    TablePtr plain = tableIn(definition->get(key::conditions()));
    TablePtr groups = tableIn(definition->get(key::sequentialConditions()));
    // Without conditions there is nothing left to do, hence 100. The early return also guarantees
    // that `parts` is at least 1 at the division.
    if (!plain && !groups) return 100;
    double sum = 0;
    int parts = 0;
    // The comma keeps the sum and the count under the same `if`; splitting them into two
    // statements without braces would count a part that is absent.
    if (plain) sum += getConditionsCompletePercent(plain, tableIn(record->get(key::conditions()))), ++parts;
    if (groups) sum += groupsPercent(groups, tableIn(record->get(key::sequentialConditions())), false), ++parts;
    return sum / parts;
}

// The same average restricted to persisting conditions, that is, to the progress `clean` leaves in
// place at the next start.
double QKAchievementsManager::getPersistAchievementCompletePercent(const TablePtr& definition) {
    if (!definition) return 0;
    TablePtr record = recordOf(definition);
    TablePtr plain = tableIn(definition->get(key::conditions()));
    TablePtr groups = tableIn(definition->get(key::sequentialConditions()));
    if (!plain && !groups) return 100;
    double sum = 0;
    int parts = 0;
    if (plain) {
        TablePtr progress = tableIn(record->get(key::conditions()));
        double persisting = 0;
        int count = 0;
        for (const auto& [event, c] : plain->entries()) {
            TablePtr condition = tableIn(c);
            if (!condition || !condition->get(key::persists()).truthy()) continue;
            persisting += getConditionCompletePercent(condition, progress ? tableIn(progress->get(event)) : nullptr);
            ++count;
        }
        // A plain map without persisting conditions adds 0 and still counts as a part: with groups
        // at 80 the result is 40.
        sum += count > 1 ? persisting / count : persisting;
        ++parts;
    }
    if (groups) sum += groupsPercent(groups, tableIn(record->get(key::sequentialConditions())), true), ++parts;
    return sum / parts;
}

// Accepts the manager object itself or the dynamic table that stands for it; any other value,
// including an object of another class, gives null.
std::shared_ptr<QKAchievementsManager> QKAchievementsManager::from(const Value& value) {
    if (value.isObject()) return std::dynamic_pointer_cast<QKAchievementsManager>(value.asObject());
    if (value.isTable()) {
        const Value inner = value.asTable()->rawGet("__manager");
        if (inner.isObject()) return std::dynamic_pointer_cast<QKAchievementsManager>(inner.asObject());
    }
    return nullptr;
}

void QKAchievementsManager::syncDynamic() {
    TablePtr table = dynamic_.lock();
    // Nothing to do while no dynamic table exists. The copy goes one way: a value a script writes
    // into one of these fields is not read back and is overwritten by the next sync.
    if (!table) return;
    table->set("loadedAchievements", loaded_ ? Value(loaded_) : Value());
    table->set("savedAchievementsInfo", saved_ ? Value(saved_) : Value());
    table->set("currentAchievements", current_ ? Value(current_) : Value());
    table->set("eventsLookupTable", lookup_ ? Value(lookup_) : Value());
    table->set("showBanner", showBanner_);
    table->set("totalLevels", totalLevels_);
    table->set("currentLevel", currentLevel_);
}

TablePtr QKAchievementsManager::dynamicTable() {
    // One table serves the manager for as long as it is alive, so repeated calls return the same
    // identity. The manager holds it weakly because the table holds the manager; two strong
    // references would keep both alive for good.
    if (TablePtr existing = dynamic_.lock()) return existing;
    auto self = std::static_pointer_cast<QKAchievementsManager>(shared_from_this());
    std::weak_ptr<QKAchievementsManager> weak = self;
    TablePtr t = Table::make();
    // Each operation is called with the manager first; the fields are written back after it, so
    // that the table reads what the manager holds.
    auto op = [weak](std::function<Values(QKAchievementsManager&, const Values&)> body) {
        return Function([weak, body](const Values& args) -> Values {
            auto m = weak.lock();
            if (!m) throw Error(std::string(kName) + ": the manager is gone");
            Values out = body(*m, args);
            m->syncDynamic();
            return out;
        });
    };
    // Position 0 holds the manager, so an operation's own arguments start at 1. An argument that
    // is not a table becomes null, which the percent methods answer with 0 and
    // `forceCompleteAchievement` ignores.
    auto tableArg = [](const Values& a, int i) { return tableIn(arg(a, i)); };
    t->set("config", Value(config_));
    t->set("init", op([](QKAchievementsManager& m, const Values&) -> Values { return m.init(), Values{}; }));
    t->set("save", op([](QKAchievementsManager& m, const Values&) -> Values { return m.save(), Values{}; }));
    t->set("saveBeforeExit", op([](QKAchievementsManager& m, const Values& a) -> Values {
               return m.saveBeforeExit(arg(a, 1)), Values{};
           }));
    t->set("postEvent", op([](QKAchievementsManager& m, const Values& a) -> Values {
               // Checked first because the name is taken with `asString`; a wrong type is reported
               // as an argument error.
               if (!arg(a, 1).isString()) throw badArgumentType(1, "postEvent", "string", arg(a, 1));
               m.postEvent(arg(a, 1).asString(), arg(a, 2));
               return {};
           }));
    t->set("reset", op([](QKAchievementsManager& m, const Values&) -> Values { return m.reset(), Values{}; }));
    t->set("clean", op([](QKAchievementsManager& m, const Values&) -> Values { return m.clean(), Values{}; }));
    t->set("getCurrentLevel",
           op([](QKAchievementsManager& m, const Values&) -> Values { return {Value(m.getCurrentLevel())}; }));
    t->set("setCurrentLevel", op([](QKAchievementsManager& m, const Values& a) -> Values {
               return m.setCurrentLevel(arg(a, 1)), Values{};
           }));
    t->set("updateLevel",
           op([](QKAchievementsManager& m, const Values&) -> Values { return m.updateLevel(), Values{}; }));
    t->set("getAchievementsForLevel", op([](QKAchievementsManager& m, const Values& a) -> Values {
               return {Value(m.getAchievementsForLevel(arg(a, 1).numberOr(0)))};
           }));
    t->set("getCurrentAchievements", op([](QKAchievementsManager& m, const Values& a) -> Values {
               // The list is fetched before `lookup_` is read, since this call may replace the
               // lookup that is returned as the second result.
               TablePtr list = m.getCurrentAchievements(arg(a, 1).truthy());
               return {Value(list), Value(m.lookup_)};
           }));
    t->set("getCurrentCompletedAchievements", op([](QKAchievementsManager& m, const Values&) -> Values {
               return {Value(m.getCurrentCompletedAchievements())};
           }));
    t->set("updateCurrentAchievements", op([](QKAchievementsManager& m, const Values&) -> Values {
               return m.updateCurrentAchievements(), Values{};
           }));
    t->set("getConditionCompletePercent", op([tableArg](QKAchievementsManager& m, const Values& a) -> Values {
               return {Value(m.getConditionCompletePercent(tableArg(a, 1), tableArg(a, 2)))};
           }));
    t->set("getConditionsCompletePercent", op([tableArg](QKAchievementsManager& m, const Values& a) -> Values {
               return {Value(m.getConditionsCompletePercent(tableArg(a, 1), tableArg(a, 2)))};
           }));
    t->set("getSequentialConditionsCompletePercent",
           op([tableArg](QKAchievementsManager& m, const Values& a) -> Values {
               return {Value(m.getSequentialConditionsCompletePercent(tableArg(a, 1), tableArg(a, 2)))};
           }));
    t->set("getAchievementCompletePercent", op([tableArg](QKAchievementsManager& m, const Values& a) -> Values {
               return {Value(m.getAchievementCompletePercent(tableArg(a, 1)))};
           }));
    t->set("getPersistAchievementCompletePercent", op([tableArg](QKAchievementsManager& m, const Values& a) -> Values {
               return {Value(m.getPersistAchievementCompletePercent(tableArg(a, 1)))};
           }));
    t->set("forceCompleteAchievement", op([tableArg](QKAchievementsManager& m, const Values& a) -> Values {
               return m.forceCompleteAchievement(tableArg(a, 1)), Values{};
           }));
    t->set("setShowBanner", op([](QKAchievementsManager& m, const Values& a) -> Values {
               return m.setShowBanner(arg(a, 1).truthy()), Values{};
           }));
    // The table keeps its manager alive: to the game, the manager table is the manager.
    t->rawSet("__manager", Value(std::static_pointer_cast<Object>(self)));
    // Must be set before the sync, which reaches the table through this weak pointer and would
    // otherwise return without filling the fields.
    dynamic_ = t;
    syncDynamic();
    return t;
}

Value QKAchievementsManager::makeModule() {
    TablePtr m = Table::make();
    m->set("new", Function([](const Values& args) -> Values {
               // Called as a method (module first) or as a function.
               const Value& config = arg(args, 0).isTable() && arg(args, 0).asTable()->get("new").isFunction()
                                         ? arg(args, 1)
                                         : arg(args, 0);
               auto manager = new_(tableIn(config));
               // The returned table keeps the manager alive after the local pointer ends. Without
               // a config table the manager starts with an empty list.
               return {Value(manager->dynamicTable())};
           }));
    return Value(m);
}

void QKAchievementsManager::defineModule(const std::string& libPath) {
    // The path and the module name are joined as they are, so `libPath` has to end with its own
    // separator.
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk
