#include "qklibrary/old/QKAnalytics-v1.hpp"

#include "platform/Engine.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKConfigSelectorByStore.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk::QKAnalyticsV1 {

namespace {

struct State {
    explicit State(Loop&) {}
    ~State() {
        if (listener && Engine::exists()) Engine::current().runtime().removeEventListener("unhandledError", listener);
    }
    bool loaded = false;
    Value library;  // the platform's analytics library, nil for the substitute
    Function listener;
};
std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

bool present(const Value& v) { return !v.isNil() && v != Value(false); }

// The library's own logging, raising what it raises.
void libraryLog(const std::string& name, const TablePtr& parameters) {
    const Value library = state()->library;
    if (library.isNil()) return;
    const Value log = fieldOf(library, "logEvent");
    if (!log.isFunction()) throw Error("QKAnalytics-v1 : the analytics library has no logEvent");
    log.asFunction()({Value(name), parameters ? Value(parameters) : Value()});
}

}  // namespace

std::string hitEventName(const Value& category, const Value& action, const Value& label, const Value& value) {
    std::string name = category.toString() + "-" + action.toString();
    if (present(label)) name += "-" + label.toString();
    if (present(value)) name += "-" + value.toString();
    return name;
}

void logEvent(const std::string& name, const TablePtr& parameters) {
    load();
    if (QKGlobals::debug()) {
        logInfo(name);
        QKUtil::printTable(parameters ? Value(parameters) : Value());
        return;
    }
    try {
        libraryLog(name, parameters);
    } catch (const std::exception& failure) {
        logWarning("QKAnalytics-v1 : logging \"" + name + "\" failed: " + failure.what());
        try {
            libraryLog("analyticsError", Table::make({{"event", name}}));
        } catch (const std::exception&) {
            // The report of a failure is dropped when it fails as well.
        }
    }
}

void sendEventHit(const Value& category, const Value& action, const Value& label, const Value& value) {
    if (category.isNil()) throw Error(badArgument(1, "sendEventHit", "category expected"));
    if (action.isNil()) throw Error(badArgument(2, "sendEventHit", "action expected"));
    logEvent(hitEventName(category, action, label, value));
}

void sendSocialHit(const Value& network, const Value& action, const Value& target) {
    sendEventHit(network, action, target);
}

void load() {
    auto s = state();
    if (s->loaded) return;
    s->loaded = true;
    logInfo("Using old analytics !!!");
    const QKGlobals::PlatformFlags platform = QKGlobals::platform();
    Plugins* plugins = Plugins::current();
    if ((platform.ios || platform.android) && plugins && plugins->has(kLibrary)) s->library = plugins->find(kLibrary);

    const Value config = QKRequire::optionalRequire(QKGlobals::libConfigPath() + "QKAnalyticsConfig");
    const auto store = QKConfigSelectorByStore::getCurrentStore();
    const char* field = !store               ? nullptr
                        : *store == "google" ? "android"
                        : *store == "apple"  ? "iOS"
                        : *store == "amazon" ? "amazon"
                                             : nullptr;
    if (field && !s->library.isNil()) {
        const Value key = config.isTable() ? config.asTable()->get(field) : Value();
        const Value init = fieldOf(s->library, "init");
        if (init.isFunction()) init.asFunction()({key});
    }

    if (Engine::exists()) {
        s->listener = Function([](const Values& a) {
            const Value& event = arg(a, 0);
            logEvent("vantorError",
                     Table::make({{"error", event["errorMessage"]}, {"stackTrace", event["stackTrace"]}}));
            return Values{};
        });
        Engine::current().runtime().addEventListener("unhandledError", s->listener);
    }
}

Value makeModule() {
    load();
    return Value(Table::make({
        {"sendEventHit",
         Function::fromVoid([](const Values& a) { sendEventHit(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3)); })},
        {"sendSocialHit", Function::fromVoid([](const Values& a) { sendSocialHit(arg(a, 0), arg(a, 1), arg(a, 2)); })},
    }));
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKAnalyticsV1
