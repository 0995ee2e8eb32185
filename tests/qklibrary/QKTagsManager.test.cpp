/*
 * Drives QKTagsManager against fake remote backends and checks which values it returns, when a
 * fetch finishes and what gets reported. A fixture writes JSON default files and defines the
 * config module that lists them; the fake plug-in then answers from maps that the test fills.
 * Getters combine those remote answers with the defaults, while the fetch tests pass the results
 * table and the outcome of `apply` to `logFetchApplyAnalytics` and inspect the recorded event.
 * Time moves only when a test steps or runs the loop, so deadlines are exact. Plug-ins,
 * replacement backends and stored data must be in place before the manager call that uses them.
 */
#include "qklibrary/QKTagsManager.hpp"

#include <gtest/gtest.h>

#include <map>

#include "ServicesTestSupport.hpp"
#include "platform/Log.hpp"
#include "platform/plugins/Plugins.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKTableToDisk.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {
namespace {

using testing_support::ServicesOptions;
using testing_support::ServicesTest;

// Each pair is a file path and its JSON text. With `firebase` set, the build settings name that
// feature, and the manager then has two backends with "firebase" in front.
ServicesOptions withTagFiles(std::vector<std::pair<std::string, std::string>> files, bool firebase = false) {
    ServicesOptions o;
    o.tagFiles = std::move(files);
    if (firebase) o.buildSettings = R"({"version": "1.0", "versionCode": 5, "usesFeatures": ["firebase"]})";
    return o;
}

// Remote configuration over default files the test writes, the tag manager plug-in "QKNTagsManager"
// as a fake answering from `gtmTables`, `gtmStrings` and `gtmNumbers`, and a recording analytics
// module per backend name.
class TagsManagerTest : public ServicesTest {
protected:
    // The default constructor delegates here, so `configure()` runs once for either path, after
    // `ServicesTest` has been built with the options.
    explicit TagsManagerTest(ServicesOptions options) : ServicesTest(std::move(options)) { configure(); }
    TagsManagerTest()
        : TagsManagerTest(
              withTagFiles({{"DefaultTagsData/GTMData.json", R"({"adsURL": {"ios": "a", "android": "b"}})"}})) {}

    // The list names more files than the fixtures write: "Missing.json" is never written here, and
    // "Second.json" only by the fixture for merged defaults. The other tests still read their
    // values, so an absent file has to be tolerated.
    void configure() {
        auto fileList = Table::list(
            {"DefaultTagsData/GTMData.json", "DefaultTagsData/Second.json", "DefaultTagsData/Missing.json"});
        defineModule("QKConfig.QKTagsManagerConfig",
                     Value(Table::make({{"appleId", "GTM-APPLE"}, {"fileList", Value(fileList)}})));
    }

    // The lambdas look into the maps at call time, so a test may fill the maps before or after
    // registering. They capture `this`, which ties the fake to the lifetime of the fixture.
    void registerGtm() {
        auto plugin = Table::make();
        plugin->set("init", Value(Function([this](const Values& a) {
                        initId = arg(a, 0);
                        return Values{Value(true)};
                    })));
        // Answers the table as JSON text, which leaves the parsing to the manager. An unknown key
        // gives an empty result list rather than a value, and that is what lets the default
        // through.
        plugin->set("getTable", Value(Function([this](const Values& a) -> Values {
                        auto it = gtmTables.find(arg(a, 0).asString());
                        return it == gtmTables.end() ? Values{} : Values{Value(it->second)};
                    })));
        plugin->set("getString", Value(Function([this](const Values& a) -> Values {
                        auto it = gtmStrings.find(arg(a, 0).asString());
                        return it == gtmStrings.end() ? Values{} : Values{Value(it->second)};
                    })));
        // Hands the stored `Value` back without converting it, so a test can make the number
        // getter answer something that is not a number.
        plugin->set("getNumber", Value(Function([this](const Values& a) -> Values {
                        auto it = gtmNumbers.find(arg(a, 0).asString());
                        return it == gtmNumbers.end() ? Values{} : Values{it->second};
                    })));
        // Flattens every push to "key=value" in order of arrival, so one vector comparison checks
        // order, duplicates and unexpected pushes together.
        plugin->set("pushValue", Value(Function([this](const Values& a) {
                        pushed.push_back(arg(a, 0).toString() + "=" + arg(a, 1).toString());
                        return Values{};
                    })));
        engine().plugins().add("QKNGoogleAnalytics", Value(Table::make()));
        engine().plugins().add("QKNTagsManager", Value(plugin));
    }

    // Only the named backend gets a recorder. When the results hold both "firebase" and "gtm", a
    // test therefore still sees one event. The name is captured by value because the module stays
    // registered after this call has returned.
    void recordEventsOf(const std::string& backend) {
        QKAnalytics::addModule(
            Value(Table::make({{"name", backend}, {"track", Value(Function([this, backend](const Values& a) {
                                                       events.push_back({backend, arg(a, 0).toString(), arg(a, 1)});
                                                       return Values{};
                                                   }))}})));
    }

    struct Event {
        std::string backend;
        std::string name;
        Value parameters;
    };

    Value initId;
    std::map<std::string, std::string> gtmTables;
    std::map<std::string, std::string> gtmStrings;
    std::map<std::string, Value> gtmNumbers;
    std::vector<std::string> pushed;
    std::vector<Event> events;
};

// The default gives the strings ios "a" and android "b"; the remote table gives ios the number 5
// and adds "extra". The number loses to the default with a logged message, android falls back to
// "b", and "extra" is taken as it is because no default type contradicts it.
TEST_F(TagsManagerTest, ARemoteTableIsReadThroughTheTypesOfItsDefault) {
    registerGtm();
    gtmTables["adsURL"] = R"({"ios": 5, "extra": "x"})";
    ScopedLogCapture log;
    TablePtr view = QKTagsManager::getTable("adsURL");
    // The id is the `appleId` of the config module, received by the fake's `init` when the manager
    // took up the plug-in.
    EXPECT_EQ(initId, Value("GTM-APPLE"));

    EXPECT_EQ(view->get("ios"), Value("a"));
    EXPECT_TRUE(log.contains(
        "QKTagsManager: GTM table 'adsURL' has value with wrong type in key 'ios'. Expected 'string' got 'number'"));
    EXPECT_EQ(view->get("android"), Value("b"));
    EXPECT_EQ(view->get("extra"), Value("x"));

    // Walking follows the keys of the default table, so "extra" does not show up although `get`
    // answers it. Code that needs keys known only remotely has to use `remotePairs`.
    std::vector<std::string> walked;
    view->forEach([&](const Value& k, const Value& v) {
        walked.push_back(k.toString() + "=" + v.toString());
        return true;
    });
    EXPECT_EQ(walked, (std::vector<std::string>{"ios=a", "android=b"}));

    // The reverse of the walk above: the keys come from the remote table, so android is absent.
    // The type check still applies, which is why ios reads "a" and not 5.
    std::vector<std::string> remote;
    for (const auto& [k, v] : QKTagsManager::remotePairs("adsURL")) remote.push_back(k.toString() + "=" + v.toString());
    EXPECT_EQ(remote, (std::vector<std::string>{"ios=a", "extra=x"}));

    // A write to the view is logged and dropped. It does not raise, so a caller that ignores the
    // log would notice nothing.
    view->set("android", Value("changed"));
    EXPECT_EQ(view->get("android"), Value("b"));
    EXPECT_TRUE(log.contains("trying to modify a read-only table"));
}

// Here the remote table exists but lacks android. A missing field falls back to its default
// without a log line, unlike a field of the wrong type. A name with neither a remote table nor a
// default raises.
TEST_F(TagsManagerTest, WithoutARemoteTableTheViewIsTheDefaultAndMissingFieldsAreSilent) {
    registerGtm();
    gtmTables["adsURL"] = R"({"ios": "remote"})";
    ScopedLogCapture log;
    TablePtr view = QKTagsManager::getTable("adsURL");
    EXPECT_EQ(view->get("ios"), Value("remote"));
    EXPECT_EQ(view->get("android"), Value("b"));
    EXPECT_FALSE(log.contains("wrong type"));
    EXPECT_THROW(QKTagsManager::getTable("noSuchTable"), Error);
}

// Type checking covers the default only. A remote answer is returned as it is, so `getNumber`
// gives the string "seven"; once the lookup reaches the default, a missing or differently typed
// one raises an error naming both types.
TEST_F(TagsManagerTest, GettersTakeRemoteValuesAsTheyAreAndRaiseWithoutADefaultOfTheirType) {
    registerGtm();
    gtmNumbers["remoteOnly"] = Value("seven");
    struct Case {
        const char* label;
        // Kept as a function so the getter runs inside the `try` below, not while the case table
        // is being built.
        std::function<Value()> read;
        Value expected;  // nil: the read raises `error`
        const char* error;
    };
    // In the "adsURL" case the fixture's default is an object, so asking for a string reports
    // expected 'string', got 'table'. A key that no file defines reports 'nil' as the type found.
    const std::vector<Case> cases = {
        {"a remote value of any type", [] { return QKTagsManager::getNumber("remoteOnly"); }, Value("seven"), nullptr},
        {"no remote value, no default", [] { return QKTagsManager::getNumber("MinimumVersionCode"); }, Value(),
         "Default value for 'MinimumVersionCode' with wrong type. Expected 'number', got 'nil'"},
        {"a default of another type", [] { return QKTagsManager::getString("adsURL"); }, Value(),
         "Default value for 'adsURL' with wrong type. Expected 'string', got 'table'"},
        {"an empty remote text is nothing", [] { return QKTagsManager::getString("emptyText"); }, Value(),
         "Default value for 'emptyText' with wrong type. Expected 'string', got 'nil'"},
    };
    gtmStrings["emptyText"] = "";
    for (const Case& c : cases) {
        if (c.error) {
            try {
                c.read();
                // Reached only when the read returned normally; without this line a getter that
                // stopped raising would pass unnoticed.
                ADD_FAILURE() << c.label << ": no error";
            } catch (const Error& e) {
                EXPECT_EQ(e.message(), c.error) << c.label;
            }
        } else {
            EXPECT_EQ(c.read(), c.expected) << c.label;
        }
    }
}

// Both files define "obj" and "name", which makes the order of `fileList` visible in the results.
class TagsManagerDefaultsTest : public TagsManagerTest {
protected:
    TagsManagerDefaultsTest()
        : TagsManagerTest(
              withTagFiles({{"DefaultTagsData/GTMData.json",
                             R"({"MinimumVersionCode": 3, "obj": {"a": 1, "b": 2}, "name": "first"})"},
                            {"DefaultTagsData/Second.json", R"({"obj": {"b": 20, "c": 30}, "name": "second"})"}})) {}
};

// Objects merge per field: {a 1, b 2} followed by {b 20, c 30} gives a 1, b 20, c 30. Plain values
// are replaced whole, so "name" becomes "second", and a key found only in the first file survives.
TEST_F(TagsManagerDefaultsTest, LaterDefaultFilesWinAndObjectsMergeFieldByField) {
    EXPECT_EQ(QKTagsManager::getNumber("MinimumVersionCode"), Value(3));
    EXPECT_EQ(QKTagsManager::getString("name"), Value("second"));
    TablePtr obj = QKTagsManager::getTable("obj");
    EXPECT_EQ(obj->get("a"), Value(1));
    EXPECT_EQ(obj->get("b"), Value(20));
    EXPECT_EQ(obj->get("c"), Value(30));
}

// No plug-in is registered, yet the "gtm" backend reports success. The callback is held back until
// the next frame, so callers can rely on `fetch` returning before their callback runs.
TEST_F(TagsManagerTest, TheTagManagerAloneFinishesOnTheNextFrameWithAFreshStatus) {
    recordEventsOf("gtm");
    int finished = 0;
    TablePtr results;
    QKTagsManager::fetch({[&](const TablePtr& r) {
        ++finished;
        results = r;
    }});
    EXPECT_EQ(finished, 0);
    loop().step();
    ASSERT_EQ(finished, 1);
    EXPECT_EQ(results->get("gtm")["success"], Value(true));
    EXPECT_TRUE(results->get("gtm")["timedOut"].isNil());

    QKTagsManager::logFetchApplyAnalytics(results, QKTagsManager::apply());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "qk_remote_config");
    EXPECT_EQ(events[0].parameters["qk_remote_config_status"], Value("fresh"));
    EXPECT_EQ(events[0].parameters["qk_remote_config_fetch"], Value(true));
    // Ten seconds go beyond the seven-second timeout, which proves that a finished fetch leaves no
    // deadline behind that would call back a second time.
    run(10000);
    EXPECT_EQ(finished, 1);
}

// A backend of the test's own: answers inside `fetch`, later by hand, or never.
class ScriptedBackend : public RemoteConfigBackend {
public:
    enum class Answer { Inside, ByHand };
    ScriptedBackend(std::string name, Answer answer) : name_(std::move(name)), answer_(answer) {}
    std::string name() const override { return name_; }
    bool hasLoadedData() const override { return false; }
    // With `Inside`, both answers arrive while the manager is still within its own `fetch` call,
    // the hardest moment for its bookkeeping. With `ByHand`, nothing happens until the test calls
    // `pending`.
    void fetch(FetchCallback callback) override {
        if (answer_ == Answer::Inside) {
            callback(true);
            callback(false);  // a second answer changes nothing
        } else {
            pending = std::move(callback);
        }
    }
    // Nil means that nothing was applied, so the analytics status for this backend becomes
    // "default" whatever the fetch itself reported.
    Value apply() override { return {}; }
    Value getString(const std::string&) override { return {}; }
    Value getBoolean(const std::string&) override { return {}; }
    Value getNumber(const std::string&) override { return {}; }
    Value getTable(const std::string&) override { return {}; }
    void pushValue(const std::string&, const Value&) override {}
    // Set only by a `ByHand` fetch, so the test has to fetch before it calls this.
    FetchCallback pending;

private:
    std::string name_;
    Answer answer_;
};

// Both backends have answered before `fetch` returns, yet the finish still waits for a frame. The
// deferred call also has to survive `cancelAll()`, otherwise unrelated code that clears the timers
// would lose the result.
TEST_F(TagsManagerTest, BackendsThatAnswerInsideTheirFetchFinishOnTheNextFrameNeverInsideTheCall) {
    QKTagsManager::replaceRemoteBackends(
        {std::make_shared<ScriptedBackend>("firebase", ScriptedBackend::Answer::Inside),
         std::make_shared<ScriptedBackend>("gtm", ScriptedBackend::Answer::Inside)});
    int finished = 0;
    TablePtr results;
    QKTagsManager::fetch({[&](const TablePtr& r) {
        ++finished;
        results = r;
    }});
    EXPECT_EQ(finished, 0);
    // Untracked: cancelling every tracked timer leaves it.
    QKTimer::load(loop())->cancelAll();
    loop().step();
    ASSERT_EQ(finished, 1);
    // The backend answered true and then false; the first answer stands.
    EXPECT_EQ(results->get("firebase")["success"], Value(true));
    // The answer came in the same frame as the request, so no clock time had passed.
    EXPECT_EQ(results->get("gtm")["downloadTime"], Value(0));
    run(8000);
    EXPECT_EQ(finished, 1);
}

// The quick backend alone does not finish the fetch: the callback waits until each backend has
// answered or timed out. Clearing the tracked timers right after the fetch must not remove the
// deadline either.
TEST_F(TagsManagerTest, ABackendThatNeverAnswersTimesOutAtSevenSecondsAndItsLateAnswerCallsNothing) {
    auto silent = std::make_shared<ScriptedBackend>("firebase", ScriptedBackend::Answer::ByHand);
    auto quick = std::make_shared<ScriptedBackend>("gtm", ScriptedBackend::Answer::Inside);
    QKTagsManager::replaceRemoteBackends({silent, quick});
    recordEventsOf("firebase");
    int finished = 0;
    TablePtr results;
    QKTagsManager::fetch({[&](const TablePtr& r) {
        ++finished;
        results = r;
    }});
    QKTimer::load(loop())->cancelAll();
    // 6990 ms stays 10 ms short of the deadline; the next 20 ms reach 7010 and cross it.
    run(6990);
    EXPECT_EQ(finished, 0);
    run(20);
    ASSERT_EQ(finished, 1);
    // This is a handle on the same record that the results hold, which is why the late answer
    // below is visible through it.
    const Value firebase = results->get("firebase");
    EXPECT_EQ(firebase["timedOut"], Value(true));
    EXPECT_EQ(firebase["success"], Value(false));
    EXPECT_NEAR(firebase["downloadTime"].asNumber(), 7000, 1e-6);
    EXPECT_TRUE(results->get("gtm")["timedOut"].isNil());

    QKTagsManager::logFetchApplyAnalytics(results, QKTagsManager::apply());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].parameters["qk_remote_config_status"], Value("default"));
    EXPECT_EQ(events[0].parameters["qk_remote_config_is_timeout"], Value(true));
    // Records measure in milliseconds and the event reports seconds: 7000 becomes 7.
    EXPECT_NEAR(events[0].parameters["qk_remote_config_download_time"].asNumber(), 7, 1e-9);

    // The late answer still writes success into the record but does not call the callback again.
    // Results kept after the finish can therefore change, while the event already sent keeps its
    // values.
    silent->pending(true);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(firebase["success"], Value(true));
}

// The first word follows the fetch: "fresh" on success, "old" otherwise. The rest follows `apply`:
// earlier data gives "unchanged" or "new", no earlier data gives "from cache", and a plain table
// adds nothing. A nil or false outcome replaces the whole status with "default".
TEST_F(TagsManagerTest, TheFetchStatusNamesFreshnessAndWhatApplyFound) {
    recordEventsOf("gtm");
    struct Case {
        bool success;
        Value apply;
        const char* status;
    };
    auto delta = [](bool hadData, bool changed) {
        return Value(Table::make({{"hadData", hadData}, {"hasDeltaness", true}, {"valuesChanged", changed}}));
    };
    const std::vector<Case> cases = {
        {true, Value(), "default"},
        {true, Value(false), "default"},
        {false, Value(Table::make()), "old"},
        {true, delta(true, false), "fresh unchanged"},
        {true, delta(true, true), "fresh new"},
        {false, delta(true, false), "old unchanged"},
        {false, delta(false, true), "old from cache"},
    };
    for (const Case& c : cases) {
        // Events accumulate across cases, so without this the size check would fail on the second
        // one.
        events.clear();
        auto fetch = Table::make({{"gtm", Value(Table::make({{"success", c.success}, {"downloadTime", 1200}}))}});
        auto apply = Table::make();
        // The nil case leaves the key out altogether, as for a backend that returned nothing from
        // `apply`.
        if (!c.apply.isNil()) apply->set("gtm", c.apply);
        QKTagsManager::logFetchApplyAnalytics(fetch, apply);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].parameters["qk_remote_config_status"], Value(c.status)) << c.status;
        EXPECT_DOUBLE_EQ(events[0].parameters["qk_remote_config_download_time"].asNumber(), 1.2);
    }
}

// A missing counter starts from nothing, so the first increment gives 1 and the second 2, with
// each new value pushed at once. Only the latest value is stored, so the restart pushes 2 a single
// time.
TEST_F(TagsManagerTest, ThePersistentDataLayerCountsAndIsPushedAgainAfterARestart) {
    registerGtm();
    EXPECT_EQ(QKTagsManager::incrementAndPushPersistentValue(Value("cumulative_sessions")), 1);
    EXPECT_EQ(QKTagsManager::incrementAndPushPersistentValue(Value("cumulative_sessions")), 2);
    EXPECT_EQ(pushed, (std::vector<std::string>{"cumulative_sessions=1", "cumulative_sessions=2"}));
    // False is not kept in the layer: the key reads nil afterwards, and it is not among the values
    // pushed after the restart.
    QKTagsManager::pushPersistentValue(Value("k"), Value(false));
    EXPECT_TRUE(QKTagsManager::persistentDataLayer()->get("k").isNil());
    EXPECT_THROW(QKTagsManager::incrementAndPushPersistentValue(Value(3)), Error);

    restart();
    // Emptied so that only the pushes made by `load()` are compared. The plug-in is registered
    // again first, because `load()` pushes the stored values straight away.
    pushed.clear();
    registerGtm();
    QKTagsManager::load();
    EXPECT_EQ(pushed, (std::vector<std::string>{"cumulative_sessions=2"}));
}

// `apply` reads the experiment strings from the backend and pushes the ones it finds. The fake
// knows only experiment_2, so exactly one push appears.
TEST_F(TagsManagerTest, ApplyPushesTheExperimentsOfTheRemoteBackends) {
    registerGtm();
    gtmStrings["experiment_2"] = "blue";
    QKTagsManager::apply();
    EXPECT_EQ(pushed, (std::vector<std::string>{"experiment_2=blue"}));
    // A table is refused with an error when pushed directly; found in the stored layer at load
    // time, it is only logged.
    EXPECT_THROW(QKTagsManager::pushValue("bad", Value(Table::make())), Error);
}

class FirebaseTagsManagerTest : public TagsManagerTest {
protected:
    FirebaseTagsManagerTest()
        : TagsManagerTest(withTagFiles({{"DefaultTagsData/GTMData.json", R"({"MinimumVersionCode": 0})"}}, true)) {}
};

// Without the plug-in the fetch fails at once instead of running into the timeout, so a single
// frame is enough. Nothing is applied either, which gives the status "default".
TEST_F(FirebaseTagsManagerTest, WithoutItsPlugInFirebaseAnswersFalseAndReportsOld) {
    recordEventsOf("firebase");
    const auto backends = QKTagsManager::remoteBackends();
    ASSERT_EQ(backends.size(), 2u);
    EXPECT_EQ(backends[0]->name(), "firebase");
    TablePtr results;
    QKTagsManager::fetch({[&](const TablePtr& r) { results = r; }});
    loop().step();
    ASSERT_TRUE(results);
    EXPECT_EQ(results->get("firebase")["success"], Value(false));
    QKTagsManager::logFetchApplyAnalytics(results, QKTagsManager::apply());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].parameters["qk_remote_config_status"], Value("default"));
    EXPECT_EQ(events[0].parameters["qk_remote_config_fetch"], Value(false));
}

TEST_F(FirebaseTagsManagerTest, AFirebasePlugInThatNeverAnswersIsTimedOutAndReportedOld) {
    Function pendingCallback;
    auto plugin = Table::make();
    plugin->set("init", Value(Function([](const Values&) { return Values{Value(false)}; })));
    // Stores the callback without calling it, so only the deadline can end this fetch. The lambda
    // refers to a local variable, which is sound because the fetch happens within this test.
    plugin->set("fetch", Value(Function([&](const Values& a) {
                    pendingCallback = arg(a, 0).asFunction();
                    return Values{};
                })));
    // Activation succeeds although the fetch did not. That is why the status is "old" here and not
    // the "default" seen without the plug-in.
    plugin->set("activateFetched", Value(Function([](const Values&) { return Values{Value(true)}; })));
    engine().plugins().add("plugin.firebase_remote_config", Value(plugin));
    recordEventsOf("firebase");
    int finished = 0;
    TablePtr results;
    QKTagsManager::fetch({[&](const TablePtr& r) {
        ++finished;
        results = r;
    }});
    run(7000 + 1);
    ASSERT_EQ(finished, 1);
    EXPECT_EQ(results->get("firebase")["timedOut"], Value(true));
    EXPECT_EQ(results->get("gtm")["success"], Value(true));
    QKTagsManager::logFetchApplyAnalytics(results, QKTagsManager::apply());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].parameters["qk_remote_config_status"], Value("old"));
    ASSERT_TRUE(pendingCallback);
    // The answer arrives after the timeout; the finish count must stay at one.
    pendingCallback({Value(true)});
    EXPECT_EQ(finished, 1);
}

// Uses no fixture, because a fixture would write default files of its own and these values have to
// come from the app's files. The data folder is cleared before the engine starts, so nothing
// stored by an earlier run can take part.
TEST(TagsManagerShippedDefaults, TheAppsDefaultTagFilesGiveTheValuesTheSystemReads) {
    EngineOptions options;
    options.dataDir = testing_support::testFolder("data").string();
    std::filesystem::remove_all(options.dataDir);
    Engine engine(options);
    QKGlobals::setConfigQK(Table::make({{"debug", true}}));
    QKRequire::ScopedModule config(
        "QKConfig.QKTagsManagerConfig",
        Value(
            Table::make({{"fileList", Value(Table::list({"DefaultTagsData/GTMData.json", "DefaultTagsData/AdsUrl.json",
                                                         "DefaultTagsData/GTMMoreGames.json"}))}})));
    EXPECT_EQ(QKTagsManager::getNumber("MinimumVersionCode"), Value(0));
    EXPECT_EQ(QKTagsManager::getBoolean("VersionBlockerPopupDoesntClose"), Value(false));
    TablePtr ads = QKTagsManager::getTable("adsURL");
    for (const char* store : {"ios", "android", "amazon"}) EXPECT_EQ(ads->get(store), Value("")) << store;
    // None of the three listed files defines this name, so there is no default to build a view
    // from.
    EXPECT_THROW(QKTagsManager::getTable("QKFeedbackConfig"), Error);
}

// One unusable entry must not cost the others: "bad" holds a table and is logged, and "good" is
// pushed all the same.
TEST_F(TagsManagerTest, AStoredDataLayerValueThatCannotBePushedIsReportedAndSkipped) {
    // Written straight to the file, since pushing a table through `pushValue` raises. The write
    // has to come before `load()`, which reads the file.
    ASSERT_TRUE(QKTableToDisk::write(Table::make({{"bad", Value(Table::make({{"x", 1}}))}, {"good", "yes"}}),
                                     QKTagsManager::kPersistentDataLayerFileName));
    registerGtm();
    ScopedLogCapture log;
    QKTagsManager::load();
    EXPECT_EQ(pushed, (std::vector<std::string>{"good=yes"}));
    EXPECT_TRUE(log.contains("the stored data-layer value 'bad' was not pushed"));
}

}  // namespace
}  // namespace qk
