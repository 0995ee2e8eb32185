/*
 * Runs a level-and-experience track whose state lives in a persistence record, checking what
 * game-supplied tables and functions answer. Construction turns the `persistentModel` value into a
 * typed model, directly or through a wrapper, and asks it for the record. Experience changes go
 * through setExperience into update, which climbs one level at a time through setLevel; setLevel
 * writes, saves and then signals. The record and manager tables offer these operations to game
 * code, with or without the receiver as first argument; one field of each table owns the object,
 * while its functions hold it weakly.
 */
#include "qklibrary/QKExperienceManager.hpp"

#include <cmath>

#include "platform/OptionReader.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {
namespace {

constexpr const char* kWhere = "ERROR : ExperienceManager";
constexpr const char* kModelField = "__model";
// Past 2^53 adding 1 to a level changes nothing, and a loop over levels would never end.
constexpr double kLevelLimit = 9007199254740992.0;

// Being noreturn, it lets callers dereference their optional straight after the test that leads
// here.
[[noreturn]] void refuse(const std::string& operation, const std::string& what, const Value& got) {
    throw Error(std::string(kWhere) + " : " + operation + " - " + what + ", got " + got.toString());
}

double checkedLevel(const std::string& operation, const Value& v) {
    const auto n = numberIn(v, Finite::Required);
    if (!n || std::abs(*n) > kLevelLimit) refuse(operation, "the level must be a finite number within ±2^53", v);
    return *n;
}

double checkedExperience(const std::string& operation, const char* what, const Value& v) {
    const auto n = numberIn(v, Finite::Required);
    if (!n) refuse(operation, std::string("the ") + what + " must be a finite number", v);
    return *n;
}

// A record that a game's model answers as a table: its methods are called on it (record first).
class TableRecord final : public ExperienceRecord {
public:
    explicit TableRecord(TablePtr record) : record_(std::move(record)) {}
    std::string typeName() const override { return "ExperienceRecord"; }

    // The record is game code, so its answers are checked at each read; a nil or infinite level
    // raises here instead of reaching the level arithmetic.
    double getLevel() override { return checkedLevel("getLevel", call("getLevel")); }
    void setLevel(double level) override { call("setLevel", Value(level)); }
    double getExperience() override { return checkedExperience("getExperience", "experience", call("getExperience")); }
    void setExperience(double experience) override { call("setExperience", Value(experience)); }
    void save() override { call("save"); }
    Value dynamicValue() override { return Value(record_); }

private:
    // Looks the method up at each call, so a method replaced on the table later takes effect. A
    // nil argument is left out altogether: getters and `save` receive just the record, setters the
    // record and the number.
    Value call(const char* method, const Value& argument = {}) {
        const Value f = record_->get(method);
        if (!f.isFunction()) throw Error(std::string(kWhere) + " : the record has no " + method);
        Values args{Value(record_)};
        if (!argument.isNil()) args.push_back(argument);
        return arg(f.asFunction()(args), 0);
    }
    TablePtr record_;
};

// A game's model table: `new` is called as a method of the model (model first), with the params.
class TableModel final : public ExperienceModel {
public:
    explicit TableModel(TablePtr model) : model_(std::move(model)) {}
    std::string typeName() const override { return "ExperienceModel"; }
    ExperienceRecordPtr newRecord(const TablePtr& params) override {
        // `new` is called without a test of its own because modelOf wraps a table after finding a
        // function there.
        const Value record = arg(model_->get("new").asFunction()({Value(model_), Value(params)}), 0);
        if (const auto typed = record.as<ExperienceRecord>()) return typed;
        if (record.isTable()) {
            // A table made by recordFace carries its typed record; unwrapping it avoids sending
            // each access through the table's functions and back.
            if (const auto typed = record.asTable()->get("__record").as<ExperienceRecord>()) return typed;
            return std::make_shared<TableRecord>(record.asTable());
        }
        throw Error(std::string(kWhere) + " : persistentModel.new answered no record, got " + record.toString());
    }

private:
    TablePtr model_;
};

}  // namespace

namespace experience {

ExperienceModelPtr modelOf(const Value& persistentModel) {
    if (const auto typed = persistentModel.as<ExperienceModel>()) return typed;
    if (!persistentModel.isTable()) return nullptr;
    const TablePtr& t = persistentModel.asTable();
    // Tested before `new`, since a factory table has both: the attached model is used directly,
    // and the wrapper is left for tables that have nothing but their own `new`.
    if (const auto typed = t->get(kModelField).as<ExperienceModel>()) return typed;
    if (t->get("new").isFunction()) return std::make_shared<TableModel>(t);
    return nullptr;
}

void attachModel(const TablePtr& moduleTable, const ExperienceModelPtr& model) {
    moduleTable->set(kModelField, Value(std::static_pointer_cast<Object>(model)));
}

// Drops the first argument when it is the very table the operation belongs to. On a table t, the
// arguments {t, 5} become {5}, while {5} stays as it is. The comparison is by identity, so another
// table passed first, such as the params of `new`, is kept; with a null self nothing is dropped.
Values rest(const Values& args, const TablePtr& self) {
    if (!args.empty() && args[0].isTable() && self && args[0].asTable() == self)
        return Values(args.begin() + 1, args.end());
    return args;
}

TablePtr recordFace(const ExperienceRecordPtr& record) {
    std::weak_ptr<ExperienceRecord> weak = record;
    TablePtr face = Table::make();
    // The functions are stored in the face, so a strong capture of it would form a cycle and
    // neither would ever be freed.
    std::weak_ptr<Table> self = face;
    auto op = [weak, self](auto body) {
        return Function([weak, self, body](const Values& args) -> Values {
            auto r = weak.lock();
            if (!r) throw Error("ERROR : ExperienceManager : the record is gone");
            return body(*r, rest(args, self.lock()));
        });
    };
    face->set("getLevel", op([](ExperienceRecord& r, const Values&) -> Values { return {r.getLevel()}; }));
    // Writes straight to the record: unlike the manager's operation of the same name, it leaves
    // the experience alone, saves nothing and signals nothing.
    face->set("setLevel", op([](ExperienceRecord& r, const Values& a) -> Values {
                  r.setLevel(arg(a, 0).asNumber());
                  return {};
              }));
    face->set("getExperience", op([](ExperienceRecord& r, const Values&) -> Values { return {r.getExperience()}; }));
    face->set("setExperience", op([](ExperienceRecord& r, const Values& a) -> Values {
                  r.setExperience(arg(a, 0).asNumber());
                  return {};
              }));
    face->set("save", op([](ExperienceRecord& r, const Values&) -> Values {
                  r.save();
                  return {};
              }));
    // This field is the face's owning reference to the record, and what TableModel looks for. A
    // function taken off the face and called after the face is dropped raises, unless something
    // else still holds the record.
    face->set("__record", Value(std::static_pointer_cast<Object>(record)));
    return face;
}

}  // namespace experience

std::shared_ptr<QKExperienceManager> QKExperienceManager::new_(const TablePtr& params) {
    // A null table becomes an empty one, so the caller gets the missing persistentModel error.
    const TablePtr p = params ? params : Table::make();
    const Value model = p->get("persistentModel");
    if (model.isNil()) throw Error(std::string(kWhere) + " : Missing persistentModel");
    if (p->get("id").isNil()) throw Error(std::string(kWhere) + " : Missing ExperienceManager id");
    ExperienceModelPtr typedModel = experience::modelOf(model);
    if (!typedModel) refuse("new", "`persistentModel` must be a model with `new`", model);

    auto manager = std::make_shared<QKExperienceManager>();
    // The table is shared, not copied, but the fields below are read from it once; changing
    // `maxLevel` in it later does not change the manager.
    manager->params_ = p;
    manager->id_ = p->get("id");
    manager->initialLevel_ = checkedLevel("new", p->get("initialLevel"));
    const auto maxLevel = numberIn(p->get("maxLevel"), Finite::Required);
    if (!maxLevel) refuse("new", "`maxLevel` must be a finite number", p->get("maxLevel"));
    manager->maxLevel_ = *maxLevel;
    const Value f = p->get("experienceFunction");
    if (!f.isFunction()) refuse("new", "`experienceFunction` must be a function", f);
    manager->experienceFunction_ = f.asFunction();
    manager->forceOneLevelPerTime_ = p->get("forceOneLevelPerTime").truthy();
    manager->analyticsEventAction_ = p->get("analyticsEventAction");
    // Comes last because a model may create stored data here: parameters refused above never reach
    // it.
    manager->record_ = typedModel->newRecord(p);
    return manager;
}

// Asks the game's function afresh at each call and keeps no answer, so the function should give
// the same result for the same level. Zero is refused too, because a level that costs nothing
// would let update climb without using up any experience.
double QKExperienceManager::need(double level) {
    const Value answer = arg(experienceFunction_({Value(level)}), 0);
    const auto n = numberIn(answer, Finite::Required);
    if (!n || *n <= 0)
        refuse("update", "experienceFunction(" + Value(level).toString() + ") must answer a finite number above 0",
               answer);
    return *n;
}

void QKExperienceManager::signalLevel(double level) {
    QKNotification::shared()->notify(Value(Table::list({id_, Value(kLevelChanged)})),
                                     {Value(Table::make({{"level", level}}))});
    // Runs once per signal, so a gain of two levels sends two hits. A nil or false action turns
    // the hits off.
    if (analyticsEventAction_.truthy())
        QKAnalytics::sendEventHit(Value(kHitCategory), analyticsEventAction_, Value(Value(level).toString()),
                                  Value(level));
}

// Reads level and experience back from the record, so it has to run after both are settled. It
// also calls need, so it belongs below maxLevel, where the function must have an answer.
void QKExperienceManager::signalExperience() {
    const double level = record_->getLevel();
    QKNotification::shared()->notify(
        Value(Table::list({id_, Value(kExperienceChanged)})),
        {Value(Table::make(
            {{"experience", record_->getExperience()}, {"level", level}, {"experienceForNextLevel", need(level)}}))});
}

double QKExperienceManager::getLevel() { return record_->getLevel(); }

// The old level is read before the write because the signal loop counts from it. Going from 3 to 5
// runs the loop for 4 and 5 and signals twice, both times with level 5; going from 5 to 3 starts
// at 6 and signals nothing. Saving comes before the signals, so a listener finds the new level
// already in the record.
void QKExperienceManager::setLevel(double level) {
    checkedLevel("setLevel", Value(level));
    const double old = record_->getLevel();
    record_->setLevel(level);
    record_->setExperience(0);
    record_->save();
    // Levels are whole within ±2^53 here, so the count below always ends.
    for (double l = old + 1; l <= level; l += 1) signalLevel(level);
}

void QKExperienceManager::increaseLevel() { setLevel(record_->getLevel() + 1); }

double QKExperienceManager::getExperience() { return record_->getExperience(); }

// At or above maxLevel the function is not asked, so it needs no answer for the last level.
void QKExperienceManager::setExperience(double value) {
    checkedExperience("setExperience", "experience", Value(value));
    // What the level needs is asked before the record changes, so a refused answer leaves it as it was.
    if (const double level = record_->getLevel(); value >= 0 && level < maxLevel_) need(level);
    record_->setExperience(value);
    update(true);
}

void QKExperienceManager::increaseExperience(double amount) {
    checkedExperience("increaseExperience", "amount", Value(amount));
    const double total = record_->getExperience() + amount;
    // Two finite numbers can still add up to infinity, as 1e308 + 1e308 does, so the sum is
    // checked as well, before anything is stored.
    checkedExperience("increaseExperience", "experience reached", Value(total));
    setExperience(total);
}

Value QKExperienceManager::getExperienceForLevel(double level) { return arg(experienceFunction_({Value(level)}), 0); }

// Worked out from the function, not remembered: with needs of 100, 150 and 200 for levels 1 to 3,
// level 4 with 30 experience gives 480. Levels skipped by setLevel therefore count in full, and at
// level 1 the loop adds nothing.
double QKExperienceManager::getAccumulatedExperience() {
    double sum = 0;
    const double level = record_->getLevel();
    for (double i = 1; i <= level - 1; i += 1) sum += need(i);
    return sum + record_->getExperience();
}

bool QKExperienceManager::isMaxed() { return record_->getLevel() >= maxLevel_; }

// Goes through setLevel, so the experience is cleared and saved too, even when the level stays the
// same.
void QKExperienceManager::reset() { setLevel(initialLevel_); }

// With needs of 100 at level 1 and 150 at level 2, an experience of 270 at level 1 leaves 170 at
// level 2, then 20 at level 3, where the loop stops if level 3 needs more than 20 or is maxLevel.
// With `notify` false, a pass that changes nothing still saves but sends no signal.
void QKExperienceManager::update(bool notify) {
    // Each pass either ends or raises the level by one toward the finite maxLevel, so the loop ends.
    for (;;) {
        const double experience = record_->getExperience();
        if (experience < 0) {
            record_->setExperience(0);
            notify = true;
            continue;
        }
        const double level = record_->getLevel();
        // Has to come before need, which would refuse a function that has no answer for the last
        // level.
        if (level >= maxLevel_) {
            record_->save();
            return;
        }
        const double needed = need(level);
        if (experience < needed) {
            record_->save();
            if (notify) signalExperience();
            return;
        }
        increaseLevel();
        // The surplus is dropped in this mode: setLevel has already stored 0, so 270 against a
        // need of 100 ends one level up with no experience and no experience signal.
        if (forceOneLevelPerTime_) return;
        // increaseLevel has just zeroed the record, so the surplus comes from the value read at
        // the top of the pass and is written afterwards; the next pass saves it.
        record_->setExperience(experience - needed);
        notify = true;
    }
}

TablePtr QKExperienceManager::dynamicTable() {
    std::weak_ptr<QKExperienceManager> weak = std::static_pointer_cast<QKExperienceManager>(shared_from_this());
    TablePtr t = Table::make();
    std::weak_ptr<Table> weakTable = t;
    // Called on the manager (manager first); the table keeps the manager, the weak captures only
    // break the cycle table -> function -> manager.
    auto op = [weak, weakTable](auto body) {
        return Function([weak, weakTable, body](const Values& args) -> Values {
            auto self = weak.lock();
            if (!self) throw Error(std::string(kWhere) + " : the manager is gone");
            return body(*self, experience::rest(args, weakTable.lock()));
        });
    };
    auto number = [](const Values& a, const std::string& operation, const char* what) {
        return checkedExperience(operation, what, arg(a, 0));
    };
    t->set("params", Value(params_));
    // A copy for reading: replacing `id` on the table does not change the id the manager signals
    // with.
    t->set("id", id_);
    t->set("persistentModel", record_->dynamicValue());
    t->set("getLevel", op([](QKExperienceManager& m, const Values&) -> Values { return {m.getLevel()}; }));
    t->set("setLevel", op([](QKExperienceManager& m, const Values& a) -> Values {
               m.setLevel(checkedLevel("setLevel", arg(a, 0)));
               return {};
           }));
    t->set("increaseLevel", op([](QKExperienceManager& m, const Values&) -> Values {
               m.increaseLevel();
               return {};
           }));
    t->set("getExperience", op([](QKExperienceManager& m, const Values&) -> Values { return {m.getExperience()}; }));
    t->set("setExperience", op([number](QKExperienceManager& m, const Values& a) -> Values {
               m.setExperience(number(a, "setExperience", "experience"));
               return {};
           }));
    t->set("increaseExperience", op([number](QKExperienceManager& m, const Values& a) -> Values {
               m.increaseExperience(number(a, "increaseExperience", "amount"));
               return {};
           }));
    t->set("getExperienceForLevel", op([](QKExperienceManager& m, const Values& a) -> Values {
               return {m.getExperienceForLevel(checkedLevel("getExperienceForLevel", arg(a, 0)))};
           }));
    t->set("getAccumulatedExperience",
           op([](QKExperienceManager& m, const Values&) -> Values { return {m.getAccumulatedExperience()}; }));
    t->set("isMaxed", op([](QKExperienceManager& m, const Values&) -> Values { return {m.isMaxed()}; }));
    t->set("getMaxLevel", op([](QKExperienceManager& m, const Values&) -> Values { return {m.getMaxLevel()}; }));
    t->set("reset", op([](QKExperienceManager& m, const Values&) -> Values {
               m.reset();
               return {};
           }));
    // Without an argument `notify` is false, so a plain call saves and levels up as needed but
    // does not announce an unchanged experience.
    t->set("update", op([](QKExperienceManager& m, const Values& a) -> Values {
               m.update(arg(a, 0).truthy());
               return {};
           }));
    // The table's owning reference to the manager. `new` lets go of its own pointer on return, so
    // without this field the operations would find the manager gone.
    t->set("__manager", Value(std::static_pointer_cast<Object>(shared_from_this())));
    return t;
}

Value QKExperienceManager::makeModule() {
    TablePtr m = Table::make();
    std::weak_ptr<Table> self = m;
    m->set("new", Function([self](const Values& args) -> Values {
               // Nil is let through so that new_ can name the missing parameter; other values that
               // are not tables are a type error.
               const Value params = arg(experience::rest(args, self.lock()), 0);
               if (!params.isNil() && !params.isTable()) throw badArgumentType(1, "new", "table", params);
               return {Value(new_(params.isTable() ? params.asTable() : nullptr)->dynamicTable())};
           }));
    return Value(m);
}

void QKExperienceManager::defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk
