/*
 * Tests the manager that turns experience into levels, over three kinds of record: the settings
 * store, a database table and a model supplied by the game. ExperienceEnv prepares the chosen
 * model and builds managers on it, while Ears notes the signals they send. The tests cover level
 * arithmetic and signals, survival across a restart, refusal of bad input, the script-facing
 * methods and the database key. A last test loads the database model's class by itself.
 */
#include "qklibrary/QKExperienceManager.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "PersistenceTestSupport.hpp"
#include "qklibrary/ExternalLibraries/SQLitePersistent.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKDB.hpp"
#include "qklibrary/QKExperienceManager/QKExperienceManagerDBPersistentFactory.hpp"
#include "qklibrary/QKExperienceManager/QKExperienceManagerFilePersistent.hpp"
#include "qklibrary/QKExperienceManager/QKExperienceSaveModel.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKPersistence.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"

namespace qk {
namespace {

using testing_support::PersistenceEnv;
using Heard = std::vector<std::string>;

// Writes down "L<level>" for every level-changed signal and "E<experience>,<level>,<need>" for every
// experience-changed one of the track "track".
class Ears {
public:
    // The callbacks capture this object, so it must stay where it was built for as long as its
    // subscriptions live.
    Ears() {
        const auto listen = [this](const char* signal, std::function<std::string(const Value&)> line) {
            // The payload is the second argument of the callback, hence index 1.
            Value leaf(Function::fromVoid([this, line](const Values& a) { heard.push_back(line(arg(a, 1))); }));
            subscriptions_.push_back(QKNotification::shared()->subscribe(
                Value(Table::make({{"track", Value(Table::make({{Value(signal), leaf}}))}}))));
        };
        listen(QKExperienceManager::kLevelChanged, [](const Value& p) { return "L" + p["level"].toString(); });
        listen(QKExperienceManager::kExperienceChanged, [](const Value& p) {
            return "E" + p["experience"].toString() + "," + p["level"].toString() + "," +
                   p["experienceForNextLevel"].toString();
        });
    }
    // Hands over what was heard and leaves the list empty, so successive checks do not see each
    // other's signals.
    Heard take() { return std::exchange(heard, {}); }
    Heard heard;

private:
    std::vector<Subscription> subscriptions_;
};

// A game's own model: a table whose `new` answers a record table with the five methods, kept in
// memory; `saves` counts the saves.
struct GameModel {
    // The table is what a manager gets as its model. The data lives outside the record, so a test
    // can read it directly. The functions capture this object, which therefore has to outlive the
    // managers using it.
    TablePtr table = Table::make();
    TablePtr data = Table::make();
    int saves = 0;
    GameModel() {
        table->set("new", Function([this](const Values& a) -> Values {
                       // Called as a method, the function gets the table itself at index 0 and the
                       // parameters at index 1.
                       const Value params = arg(a, 1);
                       // A new record starts from the initial level with no experience and loads
                       // nothing. That is why this model is left out of the restart test.
                       data->set("level", params["initialLevel"]);
                       data->set("experience", 0);
                       TablePtr record = Table::make();
                       auto field = [this](const char* name) {
                           // The value is read when the getter is called, not when it is made, so
                           // it follows later changes.
                           return Function([this, name](const Values&) -> Values { return {data->get(name)}; });
                       };
                       auto setter = [this](const char* name) {
                           return Function([this, name](const Values& r) -> Values {
                               // Index 0 is the record itself; the new value comes after it.
                               data->set(name, arg(r, 1));
                               return {};
                           });
                       };
                       record->set("getLevel", field("level"));
                       record->set("getExperience", field("experience"));
                       record->set("setLevel", setter("level"));
                       record->set("setExperience", setter("experience"));
                       record->set("save", Function([this](const Values&) -> Values {
                                       ++saves;
                                       return {};
                                   }));
                       return {Value(record)};
                   }));
    }
};

// The three record models over one fresh folder each.
enum class Model { File, Database, Game };
const char* nameOf(Model m) { return m == Model::File ? "settings store" : m == Model::Database ? "database" : "game"; }

// Ties one storage model to one test folder. The database model needs its class, connection and
// table declared before a manager can be made, and again after a restart; the other two need no
// preparation.
class ExperienceEnv {
public:
    explicit ExperienceEnv(Model model, const std::string& name) : model_(model), env_("experience-" + name) {
        declareClass();
    }

    // A manager of the track "track", 100 × level needed per level.
    QKExperienceManagerPtr make(std::initializer_list<std::pair<Value, Value>> extra = {}) {
        TablePtr params = Table::make(
            {{"id", "track"},
             {"initialLevel", 1},
             {"maxLevel", 10},
             {"experienceFunction", Function([](const Values& a) -> Values { return {100 * arg(a, 0).asNumber()}; })}});
        // Extras overwrite the defaults. The model is filled in last and just when none was given,
        // so a test can bring its own.
        for (const auto& [k, v] : extra) params->set(k, v);
        if (params->get("persistentModel").isNil()) params->set("persistentModel", modelValue());
        return QKExperienceManager::new_(params);
    }
    Value modelValue() {
        switch (model_) {
            case Model::File: return QKExperienceManagerFilePersistent::makeModule();
            case Model::Database:
                // The class is looked up by name, so declareClass must have run in the current
                // run.
                return Value(
                    std::static_pointer_cast<Object>(QKExperienceManagerDBPersistentFactory::createDBPersistent(
                        PersistentClass::named("QKExperienceSave"))));
            case Model::Game: return Value(game.table);
        }
        return {};
    }
    // The files stay, but the class declaration belongs to the run that ended and has to be made
    // anew before a manager can reach its rows.
    void restart() {
        env_.restart();
        declareClass();
    }
    PersistenceEnv& env() { return env_; }
    GameModel game;

private:
    void declareClass() {
        if (model_ != Model::Database) return;
        // The order matters: the modules and column types come first, then the class, then load,
        // which fails when the class is not declared. The connection has to be open before the
        // table can be created through it.
        QKPersistence::defineModules(QKGlobals::libPath());
        QKDB::registerTypes();
        PersistentOptions options;
        // Ids such as "track" are text, so the key type has to be string; the key test below
        // relies on a number being refused.
        options.primaryKeyType = "string";
        auto cls = PersistentClass::persistent("QKExperienceSave", options);
        QKExperienceSaveModel::load();
        cls->establish_connection("sqlite3", QKDB::path());
        // After a restart the table is already there with its rows; "if not exists" keeps them.
        static_cast<void>(cls->execute(
            "create table if not exists qkexperiencesave (id text primary key, level number, experience number)"));
    }
    Model model_;
    PersistenceEnv env_;
};

TEST(QKExperienceManager, LevelsRiseInALoopAndSignalOnlyGoingUp) {
    struct Case {
        const char* label;
        std::initializer_list<std::pair<Value, Value>> params;
        std::function<void(QKExperienceManager&)> act;
        double level, experience;
        Heard heard;
    };
    // Level n needs 100 * n. A gain of 350 pays 100 for level 2 and 200 for level 3 and leaves 50
    // of the 300 needed next. A gain of 10^6 with maxLevel 5 pays 100 + 200 + 300 + 400 = 1000 and
    // keeps the rest. The experience signal comes after the level signals, and is missing at
    // maxLevel and when the surplus is dropped.
    const Case cases[] = {
        {"350 from level 1 climbs two levels and keeps 50",
         {},
         [](QKExperienceManager& m) { m.increaseExperience(350); },
         3,
         50,
         {"L2", "L3", "E50,3,300"}},
        {"one level at a time drops the surplus",
         {{"forceOneLevelPerTime", true}},
         [](QKExperienceManager& m) { m.increaseExperience(350); },
         2,
         0,
         {"L2"}},
        {"setLevel from 2 to 5 signals three times, each with 5",
         {},
         [](QKExperienceManager& m) {
             m.setLevel(2);
             // Three levels are crossed, and the signals carry the level reached in the end, not
             // the steps 3, 4 and 5.
             m.setLevel(5);
         },
         5,
         0,
         {"L2", "L5", "L5", "L5"}},
        {"going down or staying signals nothing",
         {},
         [](QKExperienceManager& m) {
             // From 1 to 4 gives three signals. The two calls after it and the reset, which goes
             // back to level 1, add none.
             m.setLevel(4);
             m.setLevel(2);
             m.setLevel(2);
             m.reset();
         },
         1,
         0,
         {"L4", "L4", "L4"}},
        {"at maxLevel the experience grows without a cap, silently",
         {{"maxLevel", 3}},
         [](QKExperienceManager& m) {
             // Two levels up to the maximum give two signals; the gain after that is stored
             // without one.
             m.setLevel(3);
             m.increaseExperience(5000);
         },
         3,
         5000,
         {"L3", "L3"}},
        {"a loss below 0 ends at 0 and is signalled",
         {},
         [](QKExperienceManager& m) {
             // The first call is below the need of 100 and is signalled as it stands. The loss of
             // 500 would give -440 and is held at 0.
             m.setExperience(60);
             m.increaseExperience(-500);
         },
         1,
         0,
         {"E60,1,100", "E0,1,100"}},
        {"a gain of 10^6 stops at maxLevel",
         {{"maxLevel", 5}},
         [](QKExperienceManager& m) { m.increaseExperience(1e6); },
         5,
         1e6 - 1000,
         {"L2", "L3", "L4", "L5"}},
    };
    for (Model model : {Model::File, Model::Database, Model::Game}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(nameOf(model)) + ": " + c.label);
            ExperienceEnv env(model, "loop");
            // Listening starts before the manager is made, so a signal sent during creation would
            // be caught by the check below.
            Ears ears;
            auto manager = env.make(c.params);
            EXPECT_EQ(ears.take(), Heard{}) << "nothing is signalled at creation";
            c.act(*manager);
            EXPECT_EQ(manager->getLevel(), c.level);
            EXPECT_EQ(manager->getExperience(), c.experience);
            EXPECT_EQ(ears.take(), c.heard);
        }
    }
}

TEST(QKExperienceManager, TheRecordSurvivesARestartInTheStores) {
    for (Model model : {Model::File, Model::Database}) {
        SCOPED_TRACE(nameOf(model));
        ExperienceEnv env(model, "restart");
        auto manager = env.make();
        // 100 of the 250 pay for level 2 and 150 remain. The accumulated experience adds the price
        // of the levels passed to the rest: 100 + 150.
        manager->increaseExperience(250);
        EXPECT_EQ(manager->getAccumulatedExperience(), 250);
        // This is the smart pointer's reset, which lets the manager go before the run ends. The
        // manager's own reset, called through the arrow, would put the stored record back to the
        // initial level.
        manager.reset();
        env.restart();
        auto again = env.make();
        EXPECT_EQ(again->getLevel(), 2);
        EXPECT_EQ(again->getExperience(), 150);
        EXPECT_EQ(again->getAccumulatedExperience(), 250);
        EXPECT_EQ(env.env().errorCount(), 0) << env.env().errors();
    }
    // The settings-store record is {level, experience} under the id.
    ExperienceEnv env(Model::File, "restart-form");
    // 120 pays 100 for level 2, so the record holds level 2 and 20, not the total gained.
    env.make()->increaseExperience(120);
    const Value stored = QKSettingsFile::read("track");
    EXPECT_EQ(stored["level"], Value(2));
    EXPECT_EQ(stored["experience"], Value(20));
}

TEST(QKExperienceManager, BadNumbersAreRefusedAndTheRecordStaysAsItWas) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* label;
        std::function<Value(const Values&)> need;
        std::function<void(QKExperienceManager&)> act;
        const char* message;
    };
    const auto hundred = [](const Values& a) -> Value { return 100 * arg(a, 0).asNumber(); };
    // NaN compares false with everything, so a plain range check could let it through into the
    // record. Past 2^53 a double cannot hold each whole number: 1e17 + 1 is again 1e17, so
    // counting levels there would not move. A need of 0 would let levels rise without using up
    // experience.
    const Case cases[] = {
        {"NaN gained", hundred, [nan](QKExperienceManager& m) { m.increaseExperience(nan); }, "increaseExperience"},
        {"NaN lost", hundred, [nan](QKExperienceManager& m) { m.increaseExperience(-nan); }, "increaseExperience"},
        {"an infinite gain", hundred, [inf](QKExperienceManager& m) { m.increaseExperience(inf); },
         "increaseExperience"},
        {"NaN set", hundred, [nan](QKExperienceManager& m) { m.setExperience(nan); }, "setExperience"},
        {"a NaN level", hundred, [nan](QKExperienceManager& m) { m.setLevel(nan); }, "setLevel"},
        {"a level past 2^53", hundred, [](QKExperienceManager& m) { m.setLevel(1e17); }, "setLevel"},
        {"a need of 0", [](const Values&) -> Value { return 0; },
         [](QKExperienceManager& m) { m.increaseExperience(10); }, "must answer a finite number above 0, got 0"},
        {"a need of NaN", [nan](const Values&) -> Value { return nan; },
         [](QKExperienceManager& m) { m.increaseExperience(10); }, "got nan"},
        {"a need that is no number", [](const Values&) -> Value { return "lots"; },
         [](QKExperienceManager& m) { m.increaseExperience(10); }, "got lots"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ExperienceEnv env(Model::File, "bad");
        // Written before the manager is made, so the manager starts from this record and not from
        // a new one.
        QKSettingsFile::write("track", Value(Table::make({{"level", 1}, {"experience", 40}})));
        auto manager = env.make({{"experienceFunction", Function::fromValue(c.need)}});
        try {
            c.act(*manager);
            // Reached when the call did not throw. The failure is recorded without ending the
            // test, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_NE(e.message().find(c.message), std::string::npos) << e.message();
            // Searching backwards from position 0 can match just at the start, so this checks the
            // prefix.
            EXPECT_EQ(e.message().rfind("ERROR : ExperienceManager : ", 0), 0u) << e.message();
        }
        EXPECT_EQ(QKSettingsFile::read("track")["experience"], Value(40)) << "in memory too";
        // The file is read as well, because the settings value above could be right in memory
        // while a bad record had already been saved.
        const TablePtr onDisk = env.env().onDisk("QKSettingsFile.json");
        ASSERT_TRUE(onDisk);
        EXPECT_EQ(onDisk->get("track")["level"], Value(1));
        EXPECT_EQ(onDisk->get("track")["experience"], Value(40));
    }
}

TEST(QKExperienceManager, NewNamesWhatIsMissing) {
    ExperienceEnv env(Model::File, "new");
    struct Case {
        const char* label;
        std::initializer_list<std::pair<Value, Value>> params;
        const char* message;
    };
    // Just the first case lacks two things at once, and it fixes the order of the checks: the
    // model is asked for before the id.
    const Case cases[] = {
        {"no model and no id: the model first",
         {{"persistentModel", false}, {"id", false}},
         "ERROR : ExperienceManager : Missing persistentModel"},
        {"no id", {{"id", false}}, "ERROR : ExperienceManager : Missing ExperienceManager id"},
        {"a model without new", {{"persistentModel", Value(Table::make())}}, "`persistentModel`"},
        {"no experienceFunction", {{"experienceFunction", "f"}}, "`experienceFunction` must be a function"},
        {"an unbounded maxLevel", {{"maxLevel", std::numeric_limits<double>::infinity()}}, "`maxLevel`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TablePtr params = Table::make();
        for (const auto& [k, v] : c.params) params->set(k, v);
        try {
            // false stands for a field left out.
            TablePtr given =
                Table::make({{"id", "track"},
                             {"initialLevel", 1},
                             {"maxLevel", 10},
                             {"persistentModel", QKExperienceManagerFilePersistent::makeModule()},
                             {"experienceFunction", Function([](const Values&) -> Values { return {1}; })}});
            // Lays the case's fields over a complete set of parameters, so that the field under
            // test is the one thing wrong. A nil value takes the field out of the table.
            params->forEach([&](const Value& k, const Value& v) {
                given->set(k, v == Value(false) ? Value() : v);
                // Answering true keeps the iteration going; with false the later fields would not
                // be applied.
                return true;
            });
            QKExperienceManager::new_(given);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_NE(e.message().find(c.message), std::string::npos) << e.message();
        }
    }
    // The checks run before the record is created, so a refused manager leaves no trace under its
    // id.
    EXPECT_TRUE(QKSettingsFile::read("track").isNil()) << "nothing was stored";
}

TEST(QKExperienceManager, TheDynamicFaceAndTheHit) {
    ExperienceEnv env(Model::Game, "dynamic");
    // Both modules have to be defined under the library path before require can find the
    // manager's.
    QKExperienceManagerFilePersistent::defineModule(QKGlobals::libPath());
    QKExperienceManager::defineModule(QKGlobals::libPath());
    const Value module = QKRequire::require(QKGlobals::libPath() + QKExperienceManager::kModuleName);
    ASSERT_TRUE(module.isTable());
    // The queue may already hold hits, so the test compares with this count and not with zero.
    const std::size_t hitsBefore = QKAnalytics::queuedHitCount();
    const TablePtr params = Table::make(
        {{"id", "track"},
         {"initialLevel", 1},
         {"maxLevel", 10},
         {"analyticsEventAction", "LevelUp"},
         {"persistentModel", Value(env.game.table)},
         {"experienceFunction", Function([](const Values& a) -> Values { return {100 * arg(a, 0).asNumber()}; })}});
    Ears ears;
    // Functions taken from a table need their owner passed by hand as first argument, as a method
    // call in a script would do.
    const Value manager = arg(module["new"].asFunction()({module, Value(params)}), 0);
    ASSERT_TRUE(manager.isTable());
    EXPECT_EQ(manager["params"], Value(params)) << "the manager keeps the given table";
    // 250 pays 100 for level 2 and leaves 150 of the 200 needed next, which is what the record and
    // the signals show below.
    manager["increaseExperience"].asFunction()({manager, 250});
    EXPECT_EQ(arg(manager["getLevel"].asFunction()({manager}), 0), Value(2));
    EXPECT_EQ(env.game.data->get("experience"), Value(150)) << "the game's record holds the surplus";
    // The exact number of saves is left open; what counts is that the game's save is called at
    // all.
    EXPECT_GT(env.game.saves, 0);
    EXPECT_EQ(ears.take(), (Heard{"L2", "E150,2,200"}));
    EXPECT_EQ(QKAnalytics::queuedHitCount(), hitsBefore + 1) << "one hit for the level gained";
    // Text is refused and not converted, and the refusal comes before the record is touched, as
    // the next check shows.
    EXPECT_THROW(manager["increaseExperience"].asFunction()({manager, "ten"}), Error);
    EXPECT_EQ(env.game.data->get("experience"), Value(150));
}

TEST(QKExperienceManager, TheDatabaseModelBindsTheIdAsAKey) {
    ExperienceEnv env(Model::Database, "db-key");
    auto manager = env.make();
    // The gain lifts this row to level 2, which sets it apart from a row created later at level 1.
    manager->increaseExperience(120);
    auto cls = PersistentClass::named("QKExperienceSave");
    EXPECT_EQ(cls->getNumberOfRow(), 1);
    // An id that is not of the key type would be a condition text: it is refused.
    try {
        env.make({{"id", 7}});
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(e.message().find("the id must be a string for class QKExperienceSave"), std::string::npos)
            << e.message();
    }
    // The roles are turned round here: this call must succeed, so a thrown error is the failure.
    try {
        // Read as a condition, this text would match the row of "track" too, and the manager would
        // take over that record. Bound as a key it matches no row and gets a new one.
        env.make({{"id", "1=1 or id"}})->increaseExperience(10);
    } catch (const Error& e) {
        ADD_FAILURE() << e.message();
    }
    EXPECT_EQ(cls->getNumberOfRow(), 2) << "a text id is a key of its own";
    // The first row is still at level 2, so the gain of 10 went to the new row.
    EXPECT_EQ(cls->find(Value("track")).next()->get("level"), Value(2));
}

}  // namespace
}  // namespace qk

namespace qk {
namespace {

// load completes a class that the game has declared and does not declare one itself. Without the
// class it throws, naming the class; with it, it answers the same class object on repeated calls.
TEST(QKExperienceSaveModel, LoadingNeedsTheGamesClass) {
    testing_support::PersistenceEnv env("experience-save-model");
    try {
        QKExperienceSaveModel::load();
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "ERROR : QKExperienceSaveModel : no persistent class QKExperienceSave is declared");
    }
    auto cls = PersistentClass::persistent("QKExperienceSave", PersistentOptions{});
    EXPECT_EQ(QKExperienceSaveModel::load(), cls);
    EXPECT_EQ(QKExperienceSaveModel::load(), cls) << "loading again declares nothing twice";
    // Checked after two loads: the three fields stand once each, in this order.
    EXPECT_EQ(cls->persistentFields(), (std::vector<std::string>{"id", "level", "experience"}));
}

}  // namespace
}  // namespace qk
