/*
 * Checks the wrapper around the Parse plug-in: loading it from a configuration, the substitute
 * used when there is no plug-in, and the helpers for paging, callbacks and proxies. Two fakes take
 * the place of the back end: FakeParse writes down the calls that loading and push tokens make,
 * and FakeQuery answers pages of numbers. A test sets up its environment first, then the plug-in
 * and the configuration it needs, and loads after that, because loading reads both.
 */
#include "qklibrary/QKParse.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KernelTestSupport.hpp"
#include "PersistenceTestSupport.hpp"
#include "platform/Engine.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTableProxy.hpp"

namespace qk {
namespace {

using testing_support::ErrorCatcher;
using testing_support::PersistenceEnv;

// The two credentials are distinctive texts, so that a search of the printed output for them
// cannot match by accident.
constexpr const char* kAppId = "app-id-of-the-build";
constexpr const char* kClientKey = "client-key-of-the-build";

// QKParseConfig for a test.
QKRequire::ScopedModule parseConfig(Value config) {
    // The module's name is put together from the library's configuration path. Tests hold the
    // returned guard in a local variable, so the module is still defined when load asks for it.
    return QKRequire::ScopedModule(QKGlobals::libConfigPath() + QKParse::kConfigModule, std::move(config));
}

TablePtr goodConfig() {
    return Table::make({{"userVersion", 1},
                        {"appId", kAppId},
                        {"clientKey", kClientKey},
                        {"serverUrl", "https://parse.example/1"},
                        {"enableLocalDatastore", true},
                        {"enableAutomaticUser", true}});
}

// The Parse plug-in as the wrapper calls it, writing down each call.
struct FakeParse {
    std::vector<std::string> calls;
    // Read when the plug-in is asked and not when it is built, so a test may set it at any time
    // before loading.
    Value installationAnswer;  // what getCurrentInstallation answers; the installation by default
    TablePtr installation;

    // Builds the plug-in's table and a new installation. The functions capture `this`, so the fake
    // has to outlive the plug-in and must not be moved or copied away from under it.
    Value plugin() {
        installation = Table::make(
            {{"save", Function::fromVoid([this](const Values&) { calls.emplace_back("installation.save"); })},
             {"setFirebaseDeviceToken", Function::fromVoid([this](const Values& a) {
                  // The installation itself is argument 0, as in a method call, so the token is
                  // argument 1.
                  calls.push_back("installation.token " + arg(a, 1).toString());
              })}});
        const auto note = [this](std::string name) {
            return Function::fromVoid([this, name](const Values& a) {
                std::string call = name;
                // Tables are left out, among them the object a method is called on, so a note
                // holds the name and the plain arguments, as in "init app-id client-key url".
                for (const Value& v : a)
                    if (!v.isTable()) call += " " + v.toString();
                calls.push_back(call);
            });
        };
        return Value(Table::make(
            {{"init", note("init")},
             {"enableLocalDatastore", note("enableLocalDatastore")},
             {"User", Value(Table::make({{"enableAutomaticUser", note("enableAutomaticUser")}}))},
             {"Installation", Value(Table::make({{"getCurrentInstallation", Function([this](const Values&) -> Values {
                                                      return {installationAnswer.isNil() ? Value(installation)
                                                                                         : installationAnswer};
                                                  })}}))}}));
    }
};

TEST(QKParse, LoadingPreparesThePluginInOrderAndKeepsTheCredentialsOutOfTheLog) {
    PersistenceEnv env("parse-load");
    FakeParse parse;
    ScopedPlugin plugin(env.engine().plugins(), QKParse::kPluginName, parse.plugin());
    auto config = parseConfig(Value(goodConfig()));
    const Value client = QKParse::load();
    // The order is the point here: the local datastore is enabled before init, while the automatic
    // user and the saving of the installation come after it.
    EXPECT_EQ(parse.calls,
              (std::vector<std::string>{"enableLocalDatastore",
                                        std::string("init ") + kAppId + " " + kClientKey + " https://parse.example/1",
                                        "enableAutomaticUser", "installation.save"}));
    EXPECT_EQ(client["ErrorCodes"]["InvalidSessionToken"], Value(209));
    EXPECT_EQ(client["ErrorCodes"]["OtherCause"], Value(-1));
    // The credentials were passed to init, as the calls above show, yet must not appear in the
    // printed output.
    EXPECT_FALSE(env.printed(kAppId));
    EXPECT_FALSE(env.printed(kClientKey));
    EXPECT_FALSE(client["FacebookUtils"]["isLinked"].asFunction()({}).at(0).truthy());
    EXPECT_TRUE(client["User"]["logInWithFacebook"].isFunction()) << "installed where the plug-in lacks it";
}

TEST(QKParse, AnInstallationThatIsNoObjectIsAnUnhandledErrorAndLoadingGoesOn) {
    PersistenceEnv env("parse-installation");
    FakeParse parse;
    parse.installationAnswer = Value(5);
    ScopedPlugin plugin(env.engine().plugins(), QKParse::kPluginName, parse.plugin());
    auto config = parseConfig(Value(goodConfig()));
    // Has to exist before load, so that the error is collected here. Load itself returns normally.
    ErrorCatcher errors;
    const Value client = QKParse::load();
    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_NE(errors.messages[0].find("getCurrentInstallation answered number"), std::string::npos)
        << errors.messages[0];
    EXPECT_TRUE(client["Query"]["findAll"].isFunction()) << "the additions are there";
}

TEST(QKParse, PushTokensReachTheInstallationOnPhones) {
    PersistenceEnv env("parse-push");
    // A copy of the current flags with ios switched on. It is set before load, so the wrapper
    // already sees a phone when it loads.
    QKGlobals::PlatformFlags phone = QKGlobals::platform();
    phone.ios = true;
    QKGlobals::setPlatform(phone);
    FakeParse parse;
    ScopedPlugin plugin(env.engine().plugins(), QKParse::kPluginName, parse.plugin());
    auto config = parseConfig(Value(goodConfig()));
    static_cast<void>(QKParse::load());
    // Loading has saved the installation once already; that call is dropped so that the checks
    // below see what the tokens cause.
    parse.calls.clear();
    const auto send = [&](const Value& token) {
        env.engine().runtime().dispatchEvent(
            Table::make({{"name", "notification"}, {"type", "remoteRegistration"}, {"token", token}}));
    };
    send("");
    EXPECT_TRUE(parse.calls.empty()) << "an empty token changes nothing";
    EXPECT_TRUE(env.printed("token is an empty string."));
    send("t0k3n");
    // The token is set first and saved afterwards; the other way round the save would not include
    // it.
    EXPECT_EQ(parse.calls, (std::vector<std::string>{"installation.token t0k3n", "installation.save"}));
}

TEST(QKParse, TheSubstituteFailsHalfASecondLaterAndTheAdditionsStandOnIt) {
    PersistenceEnv env("parse-dummy");
    auto config = parseConfig(Value(Table::make({{"userVersion", 2}})));
    // No plug-in is registered in this test, so load falls back to the substitute and says so in
    // the output.
    const Value client = QKParse::load();
    EXPECT_TRUE(env.printed("QKParse: plugin.parse is unavaiable, using DummyQKParse"));
    EXPECT_TRUE(client["User"]["current"].asFunction()({}).empty());
    EXPECT_EQ(client["ErrorCodes"]["MultipleActiveSessions"], Value(8900));

    std::vector<std::string> failed;
    const auto callbacks = [&failed](const char* who) {
        return Value(Table::make({{"error", Function::fromVoid([&failed, who](const Values& a) {
                                       // " {}" records that the error callback was given a table;
                                       // anything else would show as " ?".
                                       failed.push_back(std::string(who) + (arg(a, 0).isTable() ? " {}" : " ?"));
                                   })}}));
    };
    client["Cloud"]["run"].asFunction()({"score", callbacks("run")});
    // The additions take one table with the callbacks inside, while Cloud.run above takes the name
    // and the callbacks as separate arguments.
    client["User"]["logInWithFacebook"].asFunction()({Value(Table::make({{"callbacks", callbacks("login")}}))});
    client["FacebookUtils"]["unlink"].asFunction()({Value(Table::make({{"callbacks", callbacks("unlink")}}))});
    client["Cloud"]["run"].asFunction()({"score"});  // no callbacks: nothing to call
    // The failures are due at 500 ms: at 490 none has come, and at 510 all three have, in the
    // order of the calls.
    env.engine().loop().runFor(490);
    EXPECT_TRUE(failed.empty());
    env.engine().loop().runFor(20);
    EXPECT_EQ(failed, (std::vector<std::string>{"run {}", "login {}", "unlink {}"}));
}

// A query of `total` results that answers each page at once, or fails the page `failing`.
struct FakeQuery {
    int total = 0;
    // Counted from 1; 0 lets every page succeed, since `pages` already holds the current page when
    // the two are compared.
    int failing = 0;
    std::vector<std::pair<double, double>> pages;  // (limit, skip) of each find
    double limit = 0, skip = 0;

    // Builds a query whose limit and skip are remembered until find uses them. Each takes the
    // query as argument 0 and its value as argument 1. The functions capture `this`, so the fake
    // must outlive the query.
    Value query() {
        return Value(
            Table::make({{"limit", Function::fromVoid([this](const Values& a) { limit = arg(a, 1).asNumber(); })},
                         {"skip", Function::fromVoid([this](const Values& a) { skip = arg(a, 1).asNumber(); })},
                         {"find", Function::fromVoid([this](const Values& a) {
                              pages.emplace_back(limit, skip);
                              const Value callbacks = arg(a, 1);
                              // A failing page calls error and returns at once, so success is not
                              // called for it as well.
                              if (static_cast<int>(pages.size()) == failing) {
                                  callbacks["error"].asFunction()({Value(Table::make({{"code", 124}}))});
                                  return;
                              }
                              TablePtr results = Table::make();
                              // Each result is its own position in the whole, which lets the test
                              // check the order. With 250 results and a skip of 200 the page holds
                              // 200 to 249, which is 50 and so a short one.
                              for (double i = skip; i < skip + limit && i < total; ++i) results->append(Value(i));
                              callbacks["success"].asFunction()({Value(results)});
                          })}}));
    }
};

TEST(QKParse, FindAllWalksThePagesUntilAShortOne) {
    PersistenceEnv env("parse-findall");
    struct Case {
        const char* label;
        int total, failing;
        Value step;
        std::vector<std::pair<double, double>> pages;
        int found;  // -1: the error
    };
    // A full page cannot tell whether more follows, so 200 results need a third, empty page to end
    // the walk. A step of 30 over 70 results gives pages of 30, 30 and 10. When the second page
    // fails, the results of the first are not handed out.
    const Case cases[] = {
        {"250 results", 250, 0, Value(), {{100, 0}, {100, 100}, {100, 200}}, 250},
        {"200 results, the last page empty", 200, 0, Value(), {{100, 0}, {100, 100}, {100, 200}}, 200},
        {"no result", 0, 0, Value(), {{100, 0}}, 0},
        {"a page error", 250, 2, Value(), {{100, 0}, {100, 100}}, -1},
        {"a step of 30", 70, 0, 30, {{30, 0}, {30, 30}, {30, 60}}, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FakeQuery query;
        query.total = c.total;
        query.failing = c.failing;
        int successes = 0, errors = 0;
        Values found;
        TablePtr options = Table::make(
            {{"query", query.query()},
             {"callbacks", Value(Table::make({{"success", Function::fromVoid([&](const Values& a) {
                                                   ++successes;
                                                   found = arg(a, 0).asTable()->listValues();
                                               })},
                                              {"error", Function::fromVoid([&](const Values&) { ++errors; })}}))}});
        // Set only where a case has one, so the others run with the default step of 100.
        if (!c.step.isNil()) options->set("step", c.step);
        QKParse::findAll(Value(options));
        EXPECT_EQ(query.pages, c.pages);
        if (c.found < 0) {
            EXPECT_EQ(errors, 1);
            EXPECT_EQ(successes, 0);
        } else {
            EXPECT_EQ(successes, 1);
            EXPECT_EQ(errors, 0);
            ASSERT_EQ(found.size(), std::size_t(c.found));
            for (std::size_t i = 0; i < found.size(); ++i) ASSERT_EQ(found[i], Value(double(i))) << "in order";
        }
    }
    // A step has to be a whole number above zero. A zero step would never move on, and the text
    // "10" is not converted to a number.
    for (const Value& step : {Value(0), Value(-1), Value(1.5), Value(std::nan("")), Value("10")}) {
        SCOPED_TRACE(step.toString());
        FakeQuery query;
        query.total = 10;
        EXPECT_THROW(QKParse::findAll(Value(Table::make({{"query", query.query()}, {"step", step}}))), Error);
        EXPECT_TRUE(query.pages.empty()) << "refused before anything is asked";
    }
}

TEST(QKParse, CallbackCombinatorsAndProxies) {
    PersistenceEnv env("parse-helpers");
    std::vector<std::string> calls;
    const Function f = Function([&calls](const Values& a) -> Values {
        calls.push_back("f " + arg(a, 0).toString());
        return {Value("from f")};
    });
    // The first set of callbacks is nil, which counts as having none, so the second one's success
    // stands alone.
    const TablePtr combined = QKParse::combineCallbacks(Value(), Value(Table::make({{"success", f}})));
    EXPECT_EQ(combined->get("success").asFunction()({"x"}).at(0), Value("from f"));
    EXPECT_TRUE(combined->get("error").asFunction()({"y"}).empty()) << "an absent callback does nothing";
    const Function g = Function([&calls](const Values& a) -> Values {
        calls.push_back("g " + arg(a, 0).toString());
        return {Value("from g")};
    });
    const TablePtr both =
        QKParse::combineCallbacks(Value(Table::make({{"success", g}})), Value(Table::make({{"success", f}})));
    // Both functions run, the first set's before the second's, though only the second's result is
    // returned.
    EXPECT_EQ(both->get("success").asFunction()({"z"}).at(0), Value("from f")) << "the second's result";
    EXPECT_EQ(calls, (std::vector<std::string>{"f x", "g z", "f z"}));
    // callCallback returns a function even for a name the table lacks, so its result can be called
    // without a check; it then returns nothing.
    EXPECT_TRUE(QKParse::callCallback("error", Value(Table::make({{"success", f}})))({}).empty());
    EXPECT_EQ(QKParse::callCallback("success", Value(Table::make({{"success", f}})))({"w"}).at(0), Value("from f"));

    // A back-end object read and written as a table.
    TablePtr fields = Table::make({{"name", "ann"}});
    // The object is argument 0 in both methods, so the key is argument 1 and the value to write is
    // argument 2.
    const Value object(
        Table::make({{"get", Function::fromValue([fields](const Values& a) { return fields->get(arg(a, 1)); })},
                     {"set", Function::fromVoid([fields](const Values& a) { fields->set(arg(a, 1), arg(a, 2)); })}}));
    const TablePtr proxy = QKParse::createProxy(object);
    EXPECT_EQ(proxy->get("name"), Value("ann"));
    // The write goes through the object's set, so it shows up in `fields` behind it.
    proxy->set("score", 5);
    EXPECT_EQ(fields->get("score"), Value(5));
    const TablePtr list = QKParse::createTableProxy(Value(Table::list({object})));
    // The elements are proxies too: "name" is not a key of the object itself and is found through
    // its get.
    EXPECT_EQ(list->get(1)["name"], Value("ann"));
    list->set(1, "dropped");
    EXPECT_EQ(list->get(1)["name"], Value("ann")) << "the list is read-only";
}

TEST(QKParse, AUserVersionThatIsNoNumberStopsTheLoading) {
    PersistenceEnv env("parse-config");
    struct Case {
        const char* label;
        Value config;
        const char* type;
    };
    // A text holding a digit is not taken for a number. A configuration of false has no fields to
    // read, so its version is reported as nil, the same as for an empty table.
    const Case cases[] = {
        {"a text", Value(Table::make({{"userVersion", "1"}})), "string"},
        {"missing", Value(Table::make()), "nil"},
        {"no configuration", Value(false), "nil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto config = parseConfig(c.config);
        try {
            QKParse::load();
            // Reached only if load did not throw; without it such a case would pass in silence.
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("QKParse :: ERROR :: Bad QKParseConfig.userVersion, expected "
                                                         "number, got ") +
                                                 c.type + " instead.");
        }
    }
}

}  // namespace
}  // namespace qk
