/*
 * Sends analytics events to a native plug-in as JSON text and turns a deferred link's query into a
 * runtime event and an attribution event. Whichever entry point is used first runs the set-up,
 * once per loop, which loads the plug-in and registers the module with the analytics. A function
 * that the plug-in lacks makes the matching call do nothing.
 */
#include "qklibrary/QKFacebookAppEvents.hpp"

#include "platform/Engine.hpp"
#include "platform/Json.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKFB.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNativePluginLoader.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKFacebookAppEvents {

namespace {

struct State {
    explicit State(Loop&) {}
    bool loaded = false;
    Value plugin;
    TablePtr module;
};

std::shared_ptr<State> state() {
    auto s = kernel::perLoop<State>(kernel::loop());
    if (!s->loaded) {
        // Set before the steps below, so a nested call during the set-up returns the partly filled
        // state instead of starting over.
        s->loaded = true;
        QKFB::load();
        QKNativePluginLoader::PluginRequest request;
        request.pluginName = kPluginName;
        request.functions = {"init", "fetchDeferredAppLink", "track"};
        request.silent = true;
        s->plugin = QKNativePluginLoader::loadPlugin(request).plugin;
        Value init = fieldOf(s->plugin, "init");
        // Runs before the module is registered, so events routed through the analytics find the
        // plug-in initialised.
        if (init.isFunction()) init.asFunction()({});
        // Kept so that the analytics and `defineModule` share one table.
        s->module = makeModule().asTable();
        QKAnalytics::addModule(Value(s->module));
    }
    return s;
}

}  // namespace

void load() { state(); }

std::string parametersText(const Value& parameters) {
    if (!parameters.isNil() && !parameters.isTable()) throw Error("parameters must be nil or a table");
    // Nil and an empty table give a fixed text, so the result is an object without relying on how
    // the encoder writes an empty table.
    if (parameters.isNil() || parameters.asTable()->empty()) return "{}";
    // Only flat values pass: {level = 3} is encoded, while {pos = {1, 2}} throws.
    for (const auto& [key, value] : parameters.asTable()->entries()) {
        if (!value.isNumber() && !value.isString() && !value.isBool())
            throw Error("parameters contents must be {number,string,boolean}, not " + std::string(value.typeName()));
    }
    return json::encode(parameters);
}

void track(const std::string& name, const Value& parameters) {
    Value op = fieldOf(state()->plugin, "track");
    // Checked before the parameters, so unsuitable ones throw only when an event is really sent.
    if (!op.isFunction() || QKGlobals::debug()) return;
    op.asFunction()({Value(name), Value(parametersText(parameters))});
}

// Splits at `&` and then at the first `=`, without any decoding. "a=1&b=x=y&=z&c" gives a = "1"
// and b = "x=y"; "=z" has no name and "c" no `=`, so both are dropped. A repeated name keeps its
// last value.
std::map<std::string, std::string> queryPairs(const std::string& query) {
    std::map<std::string, std::string> pairs;
    std::size_t start = 0;
    // The last piece puts `start` one past the size, which ends the loop: for "a=1" it goes from 0
    // to 4.
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string piece = query.substr(start, end - start);
        const std::size_t equals = piece.find('=');
        if (equals != std::string::npos && equals >= 1) pairs[piece.substr(0, equals)] = piece.substr(equals + 1);
        start = end + 1;
    }
    return pairs;
}

void fetchDeferredAppLink() {
    Value op = fieldOf(state()->plugin, "fetchDeferredAppLink");
    if (!op.isFunction()) return;
    op.asFunction()({Value(Function::fromVoid([](const Values& a) {
        const Value query = arg(a, 0)["query"];
        // The answer may come when the engine no longer exists, so this is checked at that time
        // and not when the fetch begins.
        if (!query.isString() || !Engine::exists()) return;
        // Listeners get the query unsplit; the analytics event below gets its pairs.
        Engine::current().runtime().dispatchEvent(
            Table::make({{"name", "QKInstallReferrer"}, {"source", "facebookAppEvents"}, {"query", query}}));
        auto parameters = Table::make();
        for (const auto& [key, value] : queryPairs(query.asString())) parameters->set(Value(key), Value(value));
        QKAnalytics::logEvent("qk_attribution", parameters);
    }))});
}

Value makeModule() {
    auto m = Table::make();
    m->set("name", kName);
    m->set("track", Value(Function([](const Values& a) {
               // A plain function, not called on the table: the name is argument 0 and is
               // converted to text.
               track(arg(a, 0).toString(), arg(a, 1));
               return Values{};
           })));
    m->set("fetchDeferredAppLink", Value(Function([](const Values&) {
               fetchDeferredAppLink();
               return Values{};
           })));
    return Value(m);
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return Value(state()->module); });
}

}  // namespace qk::QKFacebookAppEvents
