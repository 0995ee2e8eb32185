/*
 * Drives QKAsyncData through its write, notify, clear, save and restore calls and checks what it
 * stores and what it announces on the shared QKNotification hub. Each test opens a PersistenceEnv
 * under its own name, subscribes an Ears recorder to the hub paths it expects, builds the object
 * from a config table and compares the recorded lines. The recorder has to be subscribed before
 * the call under test, because it notes deliveries only as they happen. Saved data is checked
 * through peekDataFile, which needs no object, and the last test repeats the calls through the
 * dynamic module table.
 */
#include "qklibrary/QKAsyncData.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "PersistenceTestSupport.hpp"
#include "platform/Subscription.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKTableProxy.hpp"
#include "qklibrary/QKTableToDisk.hpp"

namespace qk {
namespace {

using testing_support::PersistenceEnv;
using Heard = std::vector<std::string>;

// Listens at the end of each given hub path and writes down "a.b=value@field" for every delivery
// that ends there (a listener higher up the path would hear deeper paths too, so only leaves are
// listened to).
class Ears {
public:
    // Subscribes one listener for each path. The label is the path joined with dots, so {"p",
    // "wallet", "coins"} gives "p.wallet.coins".
    explicit Ears(std::initializer_list<std::vector<std::string>> paths) {
        for (const auto& path : paths) {
            std::string label;
            for (const auto& name : path) label += (label.empty() ? "" : ".") + name;
            // A path is registered as a definition table {a = {b = listener}}.
            Value definition(Function::fromVoid([this, label](const Values& a) {
                // Argument 1 of a delivery is the value and argument 2 the field written. Tables
                // are noted just as "table", so the expected lines don't depend on how a table
                // prints.
                const Value& value = arg(a, 1);
                heard.push_back(label + "=" + (value.isTable() ? "table" : value.toString()) + "@" +
                                arg(a, 2).toString());
            }));
            // Wraps from the last name outwards: for {"p", "coins"} the listener first becomes
            // {coins = listener}, then {p = {coins = listener}}. Walking forwards would nest the
            // names the wrong way round.
            for (auto name = path.rbegin(); name != path.rend(); ++name)
                definition = Value(Table::make({{Value(*name), definition}}));
            subscriptions_.push_back(QKNotification::shared()->subscribe(definition));
        }
    }
    // Hands over the lines heard so far and leaves the list empty, so each comparison sees only
    // what came since the previous take.
    Heard take() { return std::exchange(heard, {}); }
    Heard heard;

private:
    // The listeners write to heard through this. Being declared after heard, the subscriptions are
    // destroyed before it.
    std::vector<Subscription> subscriptions_;
};

TablePtr config(std::initializer_list<std::pair<Value, Value>> entries) { return Table::make(entries); }

TEST(QKAsyncData, WritesAnnounceChangesUnderTheConfiguredNames) {
    PersistenceEnv env("asyncdata-names");
    // The bare {"score"} path is there to catch an announcement that lost its prefix; no expected
    // list below contains a line from it.
    Ears ears({{"p", "score"}, {"p", "coins"}, {"p", "wallet", "coins"}, {"p", "name"}, {"p", "level"}, {"score"}});
    auto data = QKAsyncData::new_(config(
        {{"notificationsPrefix", "p"},
         {"dataNotifications",
          Value(config({{"score", true}, {"coins", Value(Table::list({"wallet", "coins"}))}, {"name", "name"}}))}}));
    ASSERT_TRUE(data->config()->get("notificationsPrefix").isTable()) << "a string prefix stands for a list";

    // One table object is written twice further down. An equal number is silent, but a table is
    // announced on each write, since its contents may have changed while its identity did not.
    const TablePtr list = Table::list({1, 2});
    struct Step {
        const char* label;
        Value field, value;
        Heard expected;
    };
    // The steps share one object and build on each other: writing 10 a second time is silent only
    // because the step before stored 10. Keep the order when adding a step.
    const Step steps[] = {
        {"true stands for {field}", "score", 10, {"p.score=10@score"}},
        {"an equal number says nothing", "score", 10, {}},
        {"a new number speaks", "score", 11, {"p.score=11@score"}},
        {"a list of names is a path below the prefix", "coins", 3, {"p.wallet.coins=3@coins"}},
        {"a string names one signal", "name", "ann", {"p.name=ann@name"}},
        {"an unnamed field speaks under its own name", "level", 1, {"p.level=1@level"}},
        {"and goes on doing so", "level", 2, {"p.level=2@level"}},
        {"a table speaks", "score", Value(list), {"p.score=table@score"}},
        {"and the same table again", "score", Value(list), {"p.score=table@score"}},
        {"nil is announced by default", "name", Value(), {"p.name=nil@name"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        data->writeLocalData(step.field, step.value);
        EXPECT_EQ(ears.take(), step.expected);
    }
    EXPECT_TRUE(data->config()->get("dataNotifications")["level"].isTable()) << "the names were kept";
    EXPECT_EQ(data->getLocalData("score"), Value(list)) << "a table value is the stored table itself";

    ears.take();
    // Repeats every named field, changed or not, and name is included although its value is nil.
    // The order is that of the configured names, with level last because its name was added by a
    // write.
    data->notifyAllCurrentData();
    EXPECT_EQ(ears.take(),
              (Heard{"p.score=table@score", "p.wallet.coins=3@coins", "p.name=nil@name", "p.level=2@level"}));
}

TEST(QKAsyncData, StaticFieldsAndSilentNils) {
    PersistenceEnv env("asyncdata-static");
    Ears ears({{"a"}, {"b"}});
    // With staticFields only a is ever announced, since b has no configured name and none is made
    // up for it. With shouldNotifyNils off, a field that turns nil is not announced either.
    auto data = QKAsyncData::new_(config(
        {{"staticFields", true}, {"shouldNotifyNils", false}, {"dataNotifications", Value(config({{"a", true}}))}}));
    data->writeLocalData("a", 1);
    data->writeLocalData("b", 1);
    EXPECT_EQ(ears.take(), (Heard{"a=1@a"})) << "a static object never names a field itself";
    EXPECT_TRUE(data->config()->get("dataNotifications")["b"].isNil());
    EXPECT_EQ(data->getLocalData("b"), Value(1)) << "the value is stored all the same";

    data->clearLocalData();
    EXPECT_EQ(ears.take(), Heard{}) << "fields that became empty stay silent";
    EXPECT_TRUE(data->getLocalData("a").isNil());
    data->writeLocalData("a", Value());
    EXPECT_EQ(ears.take(), Heard{}) << "nil over nil is no change";
}

TEST(QKAsyncData, RestoringNothingAnnouncesEveryConfiguredFieldEmpty) {
    PersistenceEnv env("asyncdata-empty");
    Ears ears({{"x"}, {"y"}});
    // No shouldNotifyNils is given, so nils are announced. Restoring with no saved data therefore
    // still tells listeners of x and y that both are empty.
    auto data = QKAsyncData::new_(config({{"dataNotifications", Value(config({{"x", true}, {"y", true}}))}}));
    data->restoreLocalData();
    EXPECT_EQ(ears.take(), (Heard{"x=nil@x", "y=nil@y"}));
    // Without a field, getLocalData answers a proxy; wrapped reaches the table behind it, which
    // has to exist even when there was nothing to restore.
    EXPECT_TRUE(QKTableProxy::wrapped(data->getLocalData())->empty());
    EXPECT_TRUE(QKAsyncData::peekDataFile("x").isNil()) << "a field never saved";
    EXPECT_TRUE(QKAsyncData::peekDataFile().isTable()) << "nothing saved reads as an empty table";
}

// Saved and restored on both stores: the object's file survives a restart, restoring announces
// each field, hibernating saves and empties.
TEST(QKAsyncData, SavedDataSurvivesARestartOnBothStores) {
    for (bool simulator : {false, true}) {
        SCOPED_TRACE(simulator ? "JSON files" : "SQLite");
        PersistenceEnv env(simulator ? "asyncdata-file" : "asyncdata-db", simulator);
        // One config table serves both objects below, before and after the restart, so the first
        // must not alter it.
        const TablePtr cfg = config({{"filename", "clocks.json"}, {"notificationsPrefix", "c"}});
        {
            auto data = QKAsyncData::new_(cfg);
            data->writeLocalData("start", 5);
            // A numeric key with a nested table checks that both keep their type in the store: the
            // field is later read back as 1, not as "1".
            data->writeLocalData(1, Value(Table::make({{"end", 9}})));
            // Only this call saves, yet start and field 1 are found after the restart too: a save
            // writes the whole object, not just the field given.
            EXPECT_TRUE(data->writeLocalDataAndSave("name", "alarm"));
            EXPECT_TRUE(cfg->get("notificationsPrefix").isString()) << "the caller's table is copied, not completed";
        }
        env.restart();
        EXPECT_EQ(QKAsyncData::peekDataFile("name", "clocks.json"), Value("alarm"));
        EXPECT_EQ(QKAsyncData::peekDataFile(1, "clocks.json")["end"], Value(9));

        Ears ears({{"c", "start"}, {"c", "name"}, {"c", "1"}});
        auto data = QKAsyncData::new_(cfg);
        EXPECT_TRUE(data->getLocalData("start").isNil()) << "new reads nothing";
        data->restoreLocalData();
        Heard heard = ears.take();
        // The order in which restored fields are announced is not part of the check, so the lines
        // are sorted before comparing.
        std::sort(heard.begin(), heard.end());
        EXPECT_EQ(heard, (Heard{"c.1=table@1", "c.name=alarm@name", "c.start=5@start"}));

        const TablePtr view = data->getLocalData();
        view->set("start", 6);
        EXPECT_EQ(data->getLocalData("start"), Value(5)) << "the whole-table view drops writes";
        EXPECT_TRUE(QKTableProxy::isReadOnly(view->get(1).asTable())) << "nested tables are views too";

        // Saving must come before clearing. The next two checks see both halves: the view is empty
        // while the file still holds start = 5.
        EXPECT_TRUE(data->hibernateData());
        EXPECT_TRUE(view->get("start").isNil()) << "the view follows the cleared data";
        EXPECT_EQ(QKAsyncData::peekDataFile("start", "clocks.json"), Value(5)) << "saved before it was cleared";
        // The object is already empty here, so saving it replaces the stored 5 with nothing.
        EXPECT_TRUE(data->clearLocalDataAndSave());
        EXPECT_TRUE(QKAsyncData::peekDataFile("start", "clocks.json").isNil());
        EXPECT_EQ(env.errorCount(), 0) << env.errors();
    }
}

TEST(QKAsyncData, MisuseRaisesAndTheDynamicFaceCallsOnTheObject) {
    PersistenceEnv env("asyncdata-misuse");
    struct Bad {
        const char* label;
        TablePtr config;
        const char* message;
    };
    // Each message is searched for within the error text, so an entry may hold just the part that
    // matters, as the prefix one does.
    const Bad bad[] = {
        {"filename", config({{"filename", 3}}), "QKAsyncData: `filename` must be a string, got 3"},
        {"names", config({{"dataNotifications", "x"}}), "QKAsyncData: `dataNotifications` must be a table, got x"},
        {"prefix", config({{"notificationsPrefix", true}}), "`notificationsPrefix` must be a table or a string"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.label);
        try {
            QKAsyncData::new_(b.config);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
        }
    }
    auto data = QKAsyncData::new_();
    EXPECT_EQ(data->filename(), "qkasyncdata.json");
    // Nil and NaN cannot be table keys, so a write under either raises an error.
    for (const Value& field : {Value(), Value(std::nan(""))}) {
        EXPECT_THROW(data->writeLocalData(field, 1), Error);
    }
    EXPECT_TRUE(data->getLocalData()->get(1).isNil());

    const TablePtr module = QKAsyncData::makeModule().asTable();
    Ears ears({{"k"}});
    // The module's new accepts both calling styles: with the module itself as first argument, and
    // with the config alone.
    for (const Values& call : {Values{Value(module), Value(config({{"filename", "d.json"}}))},
                               Values{Value(config({{"filename", "d.json"}}))}}) {
        const TablePtr object = module->get("new").asFunction()(call).at(0).asTable();
        EXPECT_EQ(object->get("config")["filename"], Value("d.json"));
        object->get("writeLocalDataAndSave").asFunction()({Value(object), "k", 4});
        EXPECT_EQ(object->get("getLocalData").asFunction()({Value(object), "k"}).at(0), Value(4));
        EXPECT_EQ(module->get("peekDataFile").asFunction()({Value(module), "k", "d.json"}).at(0), Value(4));
        // Empties d.json before the next pass and accounts for the "k=nil@k" line after each
        // "k=4@k".
        object->get("clearLocalDataAndSave").asFunction()({Value(object)});
    }
    EXPECT_EQ(ears.take(), (Heard{"k=4@k", "k=nil@k", "k=4@k", "k=nil@k"}));
    EXPECT_THROW(module->get("new").asFunction()({Value(module), "x"}), Error);
}

}  // namespace
}  // namespace qk
