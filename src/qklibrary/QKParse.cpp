/*
 * Loads the Parse client, or a substitute when the plug-in is not available, and prepares it for
 * the app. The loading order is fixed: plug-in, social client, configuration, initialisation,
 * installation and push tokens, then the extra functions set on the client table. Lookups go
 * through helpers that answer nil or an empty function for a missing member, so the same steps run
 * over the real client and the sparse substitute. The remaining functions combine callbacks,
 * collect a query's results page by page and wrap client objects so that their data reads like
 * plain fields.
 */
#include "qklibrary/QKParse.hpp"

#include <memory>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/Subscription.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/system/Runtime.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKFB.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSafeCall.hpp"
#include "qklibrary/QKTableProxy.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk::QKParse {
namespace {

// What a run keeps of the client: the push-token listener.
struct State {
    explicit State(Loop&) {}
    Subscription notifications;
};

// Anything but a table reads as nil, so nested lookups need no check at each level.
Value field(const Value& table, const char* name) { return table.isTable() ? table.asTable()->get(name) : Value(); }

// A missing or uncallable member gives an empty function, which tests false; callers use that to
// skip steps the client does not support.
Function functionOf(const Value& table, const char* name) {
    const Value f = field(table, name);
    return f.isFunction() ? f.asFunction() : Function();
}

// The table a member of the client is, made when the client lacks it.
TablePtr memberTable(const TablePtr& client, const char* name) {
    const Value member = client->get(name);
    if (member.isTable()) return member.asTable();
    TablePtr made = Table::make();
    // A member that exists but is not a table is replaced here.
    client->set(name, Value(made));
    return made;
}

// The callbacks of a call: the options' `callbacks`, or the last argument that is a table.
Value callbacksOf(const Values& args) {
    // The search runs from the end, so the last table wins: for ("id", {callbacks = {error = f}})
    // the answer is {error = f}, and for ({error = f}) it is that table itself.
    for (auto it = args.rbegin(); it != args.rend(); ++it) {
        if (!it->isTable()) continue;
        const Value inner = field(*it, "callbacks");
        return inner.isTable() ? inner : *it;
    }
    return {};
}

// Calls `error` of the callbacks with an empty table, 500 ms from now; the timer holds the callbacks.
Function failLater() {
    return Function::fromVoid([](const Values& args) {
        const Value callbacks = callbacksOf(args);
        // The delay lets the failing call return before its callback runs, as with a real request.
        // `error` is looked up only when the timer fires, and without one nothing happens.
        QKTimer::current()->performWithDelay(kDummyFailureDelayMs, Value(Function::fromVoid([callbacks](const Values&) {
                                                 if (Function error = functionOf(callbacks, "error"))
                                                     error({Value(Table::make())});
                                             })));
    });
}

std::string credential(const Value& config, const char* field, const char* buildSetting) {
    // The parameter `field` hides the helper of that name, hence the qualified call. A text in the
    // configuration wins; otherwise the build setting is used, and with neither the credential is
    // an empty text.
    const Value given = qk::QKParse::field(config, field);
    if (given.isString()) return given.asString();
    const auto settings = QKBuildSettingsInfo::get();
    if (!settings || !settings->table) return {};
    return settings->table->get(buildSetting).stringOr("");
}

void saveInstallation(const Value& client) {
    // The outcome is dropped, so `load` goes on without looking at whether the save succeeded.
    static_cast<void>(QKSafeCall::safeCall([client]() -> Values {
        const Function current = functionOf(field(client, "Installation"), "getCurrentInstallation");
        if (!current) throw Error("QKParse: Installation.getCurrentInstallation is missing");
        // The client's functions are methods: the table they belong to goes in as the first
        // argument, here and in the calls below.
        const Value installation = arg(current({field(client, "Installation")}), 0);
        if (!installation.isTable() && !installation.isObject())
            throw Error(formatArgs("QKParse: getCurrentInstallation answered %s, expected an object",
                                   std::string(installation.typeName())));
        const Function save = functionOf(installation, "save");
        if (!save) throw Error("QKParse: the installation of getCurrentInstallation cannot save");
        save({installation});
        return {};
    }));
}

void listenToPushTokens(const Value& client) {
    const QKGlobals::PlatformFlags platform = QKGlobals::platform();
    if (!platform.ios && !platform.android) return;
    // The subscription is stored with the loop's state, because it has to last longer than this
    // call.
    kernel::perLoop<State>(kernel::loop())->notifications = kernel::runtime().listen(
        "notification", Function::fromVoid([client](const Values& a) {
            const Value event = arg(a, 0);
            const Value token = field(event, "token");
            if (!token.isString()) return;
            // An empty token stops here and does not overwrite the one the installation has.
            if (token.asString().empty()) {
                logInfo("event\t" + field(event, "type").toString() + "\ttoken is an empty string.");
                return;
            }
            // The installation is asked for at each event, so the token goes to the one current at
            // that time. Missing functions are skipped quietly here, whereas `saveInstallation`
            // raises an error for them.
            const Function current = functionOf(field(client, "Installation"), "getCurrentInstallation");
            const Value installation = current ? arg(current({field(client, "Installation")}), 0) : Value();
            if (Function set = functionOf(installation, "setFirebaseDeviceToken")) set({installation, token});
            if (Function save = functionOf(installation, "save")) save({installation});
        }));
}

void installAdditions(const TablePtr& client) {
    client->set("callCallback", Function::fromValue([](const Values& a) {
                    // Called on the client or as a function: the name is the first text.
                    const bool onClient = arg(a, 0).isTable() && !arg(a, 1).isNil() && arg(a, 1).isString();
                    return Value(callCallback(arg(a, onClient ? 1 : 0), arg(a, onClient ? 2 : 1)));
                }));
    // Weakly: the client holds the function.
    client->set("combineCallbacks", Function::fromValue([weak = std::weak_ptr<Table>(client)](const Values& a) {
                    // Both proper arguments are tables too, so their types cannot tell the two
                    // ways of calling apart; only the identity of the first argument with the
                    // client can.
                    const bool onClient = arg(a, 0).isTable() && arg(a, 0).asTable() == weak.lock();
                    return Value(combineCallbacks(arg(a, onClient ? 1 : 0), arg(a, onClient ? 2 : 1)));
                }));
    memberTable(client, "Query")->set("findAll", Function::fromVoid([](const Values& a) {
                                          // With two or more arguments the last one is taken if it
                                          // has a `query`, which covers a call as a method.
                                          // Otherwise the first argument is the options.
                                          findAll(a.size() > 1 && !field(a.back(), "query").isNil() ? a.back()
                                                                                                    : arg(a, 0));
                                      }));
    const TablePtr object = memberTable(client, "Object");
    object->set("createProxy", Function::fromValue([](const Values& a) { return Value(createProxy(a.back())); }));
    object->set("createTableProxy",
                Function::fromValue([](const Values& a) { return Value(createTableProxy(a.back())); }));
    // An existing table is left as it is, even if it lacks one of these functions.
    if (!client->get("FacebookUtils").isTable()) {
        client->set("FacebookUtils",
                    Value(Table::make({{"isLinked", Function::fromValue([](const Values&) { return Value(false); })},
                                       {"unlink", failLater()},
                                       {"logIn", failLater()}})));
    }
    const TablePtr user = memberTable(client, "User");
    // The substitute brings this function already, so the line matters for a plug-in without it.
    if (!user->get("logInWithFacebook").isFunction()) user->set("logInWithFacebook", failLater());
}

}  // namespace

// Builds a new table on each call, so a change made to one result does not reach another.
TablePtr errorCodes() {
    return Table::make({{"OtherCause", -1},
                        {"ObjectNotFound", 101},
                        {"MissingObjectId", 104},
                        {"ObjectTooLarge", 116},
                        {"Timeout", 124},
                        {"InvalidEmailAddress", 125},
                        {"DuplicateValue", 137},
                        {"ScriptFailed", 141},
                        {"ValidationFailed", 142},
                        {"RequestLimitExceeded", 155},
                        {"UsernameMissing", 200},
                        {"PasswordMissing", 201},
                        {"UsernameTaken", 202},
                        {"EmailTaken", 203},
                        {"EmailMissing", 204},
                        {"EmailNotFound", 205},
                        {"SessionMissing", 206},
                        {"MustCreateUserThroughSignup", 207},
                        {"AccountAlreadyLinked", 208},
                        {"InvalidSessionToken", 209},
                        {"LinkedIdMissing", 250},
                        {"InvalidLinkedSession", 251},
                        {"UserIsMissing", 8800},
                        {"UserIsNotAuthenticated", 8801},
                        {"UserIsNotOwnerOfObject", 8802},
                        {"MultipleActiveSessions", 8900}});
}

// Has no `init`, `Installation` or `FacebookUtils`: `load` skips the first two and
// `installAdditions` supplies the last. Requests report failure through their callbacks after a
// delay, and `current` returns no value, as when no user is logged in.
TablePtr makeDummy() {
    return Table::make(
        {{"Cloud", Value(Table::make({{"run", failLater()}}))},
         {"User", Value(Table::make({{"logInWithFacebook", failLater()},
                                     {"current", Function([](const Values&) -> Values { return {}; })}}))}});
}

Value load() {
    // 1. The plug-in, in a protected load.
    Value plugin;
    try {
        // No plug-in host, an exception while requiring and an answer that is not a table all end
        // in the substitute below.
        if (Plugins* plugins = Plugins::current()) plugin = plugins->require(kPluginName);
    } catch (const std::exception&) {
        plugin = Value();
    }
    // Noted before `plugin` is overwritten, since afterwards the substitute is a table as well.
    const bool substitute = !plugin.isTable();
    if (substitute) {
        logInfo("QKParse: plugin.parse is unavaiable, using DummyQKParse");
        plugin = Value(makeDummy());
    }
    // The same table as `plugin`, so what is set through `client` is part of the value returned at
    // the end.
    const TablePtr client = plugin.asTable();
    // 2. The social client.
    QKFB::load();
    // 3. The configuration.
    const Value config = QKRequire::globalRequire(QKGlobals::libConfigPath() + kConfigModule);
    const Value userVersion = field(config, "userVersion");
    // A missing or wrongly typed version stops the load, also when the substitute is in use.
    if (!userVersion.isNumber())
        throw Error(formatArgs("QKParse :: ERROR :: Bad QKParseConfig.userVersion, expected number, got %s instead.",
                               std::string(userVersion.typeName())));
    // 4 to 8. Each call the client lacks is skipped (the substitute lacks them all).
    client->set("ErrorCodes", Value(errorCodes()));
    // The datastore has to be enabled before `init`, the order the Parse SDKs require.
    if (field(config, "enableLocalDatastore").truthy())
        if (Function enable = functionOf(plugin, "enableLocalDatastore")) enable({});
    if (Function init = functionOf(plugin, "init"))
        init({Value(credential(config, "appId", "parseAppId")),
              Value(credential(config, "clientKey", "parseClientKey")),
              Value(credential(config, "serverUrl", "parseServerUrl"))});
    if (field(config, "enableAutomaticUser").truthy())
        if (Function enable = functionOf(field(plugin, "User"), "enableAutomaticUser")) enable({field(plugin, "User")});
    // The substitute has no installation to save and nowhere to store a push token.
    if (!substitute) {
        saveInstallation(plugin);
        // 9. Push tokens.
        listenToPushTokens(plugin);
    }
    // 10.
    installAdditions(client);
    return plugin;
}

Function callCallback(const Value& name, const Value& callbacks) {
    const std::string key = name.toString();
    return Function([key, callbacks](const Values& args) -> Values {
        // The callback is looked up when the function is called, not when it is made, so one added
        // to the table in between is found. Without one the call returns no values.
        const Function f = functionOf(callbacks, key.c_str());
        return f ? f(args) : Values{};
    });
}

TablePtr combineCallbacks(const Value& first, const Value& second) {
    // The returned functions keep `name` as a bare pointer, so it must outlive them; the string
    // literals passed below do.
    const auto both = [first, second](const char* name) {
        return Function([first, second, name](const Values& args) -> Values {
            // The first callback's results are dropped and the second's are returned. If the first
            // raises an error, the second does not run.
            if (Function f = functionOf(first, name)) f(args);
            const Function g = functionOf(second, name);
            return g ? g(args) : Values{};
        });
    };
    return Table::make({{"success", both("success")}, {"error", both("error")}});
}

// Fetches pages one after another, each started by the success of the page before. With step 100
// and 250 results the offsets are 0, 100 and 200; the third page brings 50, fewer than the step,
// and `success` gets all 250 at once. With exactly 200 results a third, empty page ends the walk.
void findAll(const Value& options) {
    OptionReader read("QKParse: findAll", options);
    const Value query = read.get("query");
    if (!query.isTable() && !query.isObject()) throw Error("QKParse: findAll - `query` must be a query object");
    const Value stepValue = read.get("step");
    double step = kDefaultStep;
    if (!stepValue.isNil()) {
        const std::optional<int> whole =
            stepValue.isNumber() ? asWhole(stepValue.asNumber(), Whole::Exact) : std::optional<int>();
        // 0, 2.5 and a text are refused. A step below 1 would leave the offset standing, and no
        // page could count as short.
        if (!whole || *whole < 1)
            throw Error("QKParse: findAll - `step` must be a whole number from 1, got " + stepValue.toString());
        step = *whole;
    }
    const Value callbacks = read.get("callbacks");
    struct Walk {
        Value query;
        double step;
        Value callbacks;
        TablePtr results = Table::make();
        double offset = 0;
    };
    auto walk = std::make_shared<Walk>(Walk{query, step, callbacks});
    // Each page's callbacks hold the walk until the last page; nothing holds it after.
    auto page = std::make_shared<std::function<void()>>();
    *page = [walk, weakPage = std::weak_ptr<std::function<void()>>(page)]() {
        // The function refers to itself weakly, since a strong reference would be a cycle that is
        // never freed. The lock gives the success callback a strong one, which keeps the function
        // alive for the next page after `findAll` has returned.
        const auto next = weakPage.lock();
        if (Function limit = functionOf(walk->query, "limit")) limit({walk->query, walk->step});
        if (Function skip = functionOf(walk->query, "skip")) skip({walk->query, walk->offset});
        const Function find = functionOf(walk->query, "find");
        if (!find) throw Error("QKParse: findAll - the query cannot find");
        const Function success = Function::fromVoid([walk, next](const Values& a) {
            const Value results = arg(a, 0);
            double count = 0;
            // A result that is not a table counts as an empty page and ends the walk with what was
            // collected so far.
            if (results.isTable())
                for (const Value& result : results.asTable()->listValues()) {
                    walk->results->append(result);
                    ++count;
                }
            if (count < walk->step) {
                if (Function done = functionOf(walk->callbacks, "success")) done({Value(walk->results)});
                return;
            }
            // The offset moves before the next page starts, because that page reads it for its
            // `skip`.
            walk->offset += walk->step;
            if (next) (*next)();
        });
        // A failed page ends the walk: no further page is asked for, and the results gathered so
        // far are not handed over.
        const Function error = Function([walk](const Values& a) -> Values {
            const Function f = functionOf(walk->callbacks, "error");
            return f ? f(a) : Values{};
        });
        find({walk->query, Value(Table::make({{"success", success}, {"error", error}}))});
    };
    (*page)();
}

TablePtr createProxy(const Value& object) {
    // Reads and writes turn into method calls on the object: proxy.score calls get(object,
    // "score"), and proxy.score = 5 calls set(object, "score", 5). Without `get` a read gives nil,
    // and without `set` a write does nothing.
    return QKTableProxy::newProxy(
        Table::make(),
        [object](const TablePtr&, const Value& key) {
            const Function get = functionOf(object, "get");
            return get ? arg(get({object, key}), 0) : Value();
        },
        [object](const TablePtr&, const Value& key, const Value& value) {
            if (Function set = functionOf(object, "set")) set({object, key, value});
        });
}

TablePtr createTableProxy(const Value& table) {
    if (!table.isTable()) throw Error("QKParse: createTableProxy - a table of objects expected");
    const TablePtr stored = table.asTable();
    return QKTableProxy::newProxy(
        stored,
        [stored](const TablePtr&, const Value& key) {
            // Elements are looked up and wrapped at each read, so later changes to the stored
            // table show, and two reads of one key give two separate proxies. A missing element
            // stays nil, which lets callers test for it.
            const Value element = stored->get(key);
            return element.isNil() ? Value() : Value(createProxy(element));
        },
        QKTableProxy::readOnlyNewIndex);
}

void defineModule(const std::string& libPath) {
    // Only loaders are registered here, so the plug-in and the configuration are not touched until
    // the module is loaded. The substitute has its own name and can be loaded without running
    // `load`.
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return load(); });
    QKRequire::defineUnlessDefined(libPath + kDummyModuleName, [](const std::string&) { return Value(makeDummy()); });
}

}  // namespace qk::QKParse
