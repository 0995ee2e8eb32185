/*
 * Downloads an HTML page to a temporary file and has the host show it, with one instance per name.
 * The functions in an instance's table share that instance through their closures, and the
 * per-loop state keeps both, so later lookups find the same address and the same prepared page.
 * Control runs from init, which stores the address, through the download to display, which sends
 * the host the file's path. The address has to be set before preparing, since an empty one fails
 * at once.
 */
#include "qklibrary/QKWPWrappers/WPHtmlInterstitial.hpp"

#include <map>

#include "platform/Engine.hpp"
#include "platform/Subscription.hpp"
#include "platform/net/Http.hpp"
#include "platform/system/Files.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKWPWrappers/WPHost.hpp"

namespace qk::WPHtmlInterstitial {

namespace {

// `prepared` doubles as the flag that the page is on disk: it is null until a download succeeds.
// `held` is the callback of a download under way, and `closes` keeps the close subscriptions by id
// so that each listener can end its own.
struct Instance {
    std::string name;
    std::string targetUrl;
    TablePtr prepared;
    Function held;
    std::map<int, Subscription> closes;
    int nextClose = 0;
};

struct State {
    explicit State(Loop&) {}
    // Holds the table beside the instance so that a repeated getInstance answers the very same
    // table, including whatever callers have set on it.
    std::map<std::string, std::pair<std::shared_ptr<Instance>, TablePtr>> instances;
};

std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

// prepare writes to this name and display reads from it, both in the temporary directory, so the
// two must keep sharing it.
std::string pageName(const Instance& i) { return i.name + ".html"; }

// A missing callback is ignored, and a null prepared table is passed on as nil.
void callBack(const Function& callback, bool success, const TablePtr& prepared) {
    if (!callback) return;
    kernel::protectedCall(callback, {Value(success), prepared ? Value(prepared) : Value()});
}

void init(const std::shared_ptr<Instance>& instance, const Value& configuration, const Value& callbacks) {
    const Value interstitial = callbacks.isTable() ? callbacks["interstitial"] : Value();
    if (interstitial.isTable()) {
        // Once: the listener ends its own subscription before it calls (each `init` adds one).
        const int id = instance->nextClose++;
        // Weak because the instance owns the subscription that owns this listener; a shared
        // pointer would form a cycle and keep the instance alive.
        std::weak_ptr<Instance> weak = instance;
        instance->closes.emplace(
            id, kernel::runtime().listen("WP8-ClosedWebView-" + instance->name,
                                         Function::fromVoid([weak, id, interstitial](const Values&) {
                                             if (auto i = weak.lock()) i->closes.erase(id);
                                             kernel::protectedCall([&] {
                                                 // `close` is looked up when the event arrives, not
                                                 // during init, so what the callbacks table holds by
                                                 // then is what counts.
                                                 const Value close = fieldOf(interstitial, "close");
                                                 return close.isFunction() ? close.asFunction()({}) : Values{};
                                             });
                                         })));
    }
    // Without a string `url` the address from an earlier init stays in place.
    if (configuration.isTable() && configuration["url"].isString())
        instance->targetUrl = configuration["url"].asString();
}

void prepare(const std::shared_ptr<Instance>& instance, const Value& callback) {
    const Function cb = callback.isFunction() ? callback.asFunction() : Function();
    if (instance->prepared) {
        callBack(cb, true, instance->prepared);
        return;
    }
    instance->held = cb;
    Http* http = Http::current();
    const auto path = Engine::current().files().path(pageName(*instance), BaseDirectory::Temporary);
    // With no HTTP service, no usable path or no address, the failure is reported before this
    // function returns, not later from the loop.
    if (!http || !path || instance->targetUrl.empty()) {
        // The exchange empties `held` before the callback runs, so a callback that calls prepare
        // again does not have its new entry wiped.
        callBack(std::exchange(instance->held, Function()), false, nullptr);
        return;
    }
    HttpRequest request(instance->targetUrl);
    request.responseFile = path.value;
    // The limit is 4 x 1024 x 1024 = 4194304 bytes.
    request.maxResponseBytes = kMaxPageBytes;
    // The request does not keep the instance alive; if it is gone when the response comes, the
    // response is dropped.
    std::weak_ptr<Instance> weak = instance;
    static_cast<void>(http->request(std::move(request), [weak](const HttpResponse& r) {
        auto i = weak.lock();
        if (!i) return;
        // Only a page that was written counts: an error status brings no page to show.
        const bool success = !r.isError && r.savedToFile && r.bytesTransferred > 0;
        // The table stays empty; its existence is the message. After a failure it remains null, so
        // the next prepare downloads again.
        if (success) i->prepared = Table::make();
        callBack(std::exchange(i->held, Function()), success, i->prepared);
    }));
}

// Sends a nil file when the path cannot be resolved; the instance name goes out as moduleId, which
// matches the suffix of the closing event init listens to.
void display(const Instance& instance) {
    const auto path = Engine::current().files().path(pageName(instance), BaseDirectory::Temporary);
    WPHost::call("WPShowWebView", {{"file", path ? Value(path->string()) : Value()},
                                   {"moduleId", instance.name},
                                   {"targetUrl", instance.targetUrl}});
}

}  // namespace

TablePtr getInstance(const std::string& name) {
    auto s = state();
    if (auto it = s->instances.find(name); it != s->instances.end()) return it->second.second;
    auto instance = std::make_shared<Instance>();
    instance->name = name;
    auto table = Table::make({{"name", name}, {"id", name}, {"native", Value(Table::make())}});
    // These closures hold the instance by shared pointer, so it lives at least as long as the
    // table's functions do.
    table->set("init", Function::fromValue([instance](const Values& a) {
                   init(instance, arg(a, 0), arg(a, 1));
                   return Value(true);
               }));
    table->set("prepareInterstitial",
               Function::fromVoid([instance](const Values& a) { prepare(instance, arg(a, 1)); }));
    table->set("displayInterstitial", Function::fromVoid([instance](const Values&) { display(*instance); }));
    table->set("getPreparedInterstitial", Function::fromValue([instance](const Values&) {
                   return instance->prepared ? Value(instance->prepared) : Value();
               }));
    table->set("validateCache", Function::fromValue([](const Values&) { return Value(true); }));
    // Called on the instance; the host's page needs nothing of them here.
    table->set("registerCallbacks", Function::fromVoid([](const Values&) {}));
    table->set("nativeInterstitialLoadedCallback", Function::fromVoid([](const Values&) {}));
    s->instances[name] = {instance, table};
    return table;
}

Value makeModule() {
    return Value(Table::make({{"getInstance", Function::fromValue([](const Values& a) {
                                   // A name that is not a string is replaced by its text form, so
                                   // the lookup has a string key either way.
                                   return Value(getInstance(arg(a, 0).stringOr(arg(a, 0).toString())));
                               })}}));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::WPHtmlInterstitial
