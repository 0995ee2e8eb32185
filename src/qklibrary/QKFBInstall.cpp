/*
 * Passes an install registration to a native plug-in that is looked up once per loop and then
 * remembered. Where the plug-in or its function is absent, a call simply returns.
 */
#include "qklibrary/QKFBInstall.hpp"

#include "platform/Log.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKFBInstall {

namespace {

struct State {
    explicit State(Loop&) {}
    bool loaded = false;
    Value plugin;
};

std::shared_ptr<State> state() {
    auto s = kernel::perLoop<State>(kernel::loop());
    if (!s->loaded) {
        // Marked before the lookup, so a missing plug-in is logged once per loop and not searched
        // for again.
        s->loaded = true;
        if (Plugins* plugins = Plugins::current(); plugins && plugins->has(kNativeModuleName))
            s->plugin = plugins->find(kNativeModuleName);
        if (s->plugin.isNil()) logInfo("Vantor Enterprise: QKNFacebook missing.");
    }
    return s;
}

}  // namespace

void load() { state(); }

void registerInstall() {
    Value op = fieldOf(state()->plugin, "registerInstall");
    if (!op.isFunction()) return;
    // Read only once a callable function is known, so a run without the plug-in does not touch the
    // configuration module.
    Value config = QKRequire::optionalRequire(QKGlobals::libConfigPath() + kConfigModule);
    op.asFunction()({config["appId"]});
}

Value makeModule() {
    return Value(Table::make({{"registerInstall", Value(Function([](const Values&) {
                                   registerInstall();
                                   return Values{};
                               }))}}));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) {
        // Looks the plug-in up when the module is required instead of at the first registration.
        load();
        return makeModule();
    });
}

}  // namespace qk::QKFBInstall
