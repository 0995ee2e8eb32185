/*
 * Routes busy-indicator calls either to a plug-in or to the platform, deciding on each call from
 * the platform flags. The plug-in is loaded when the state object is first built, which
 * `makeModule` and `replaceNative` force on every platform, while `setActivityIndicator` touches
 * it only on the Android path.
 */
#include "qklibrary/QKActivityIndicator.hpp"

#include "platform/native/Native.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNativePluginLoader.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKActivityIndicator {

namespace {

struct IndicatorState {
    explicit IndicatorState(Loop&) {
        QKNativePluginLoader::PluginRequest request;
        request.pluginName = kPluginName;
        request.functions = {"setActivityIndicator"};
        request.noErrorMessage = true;
        const auto loaded = QKNativePluginLoader::loadPlugin(request);
        plugin = loaded.plugin;
        // A missing plug-in falls back to the platform's own indicator.
        if (loaded.isSubstitute && plugin.isTable()) {
            // Fills the substitute's entry with the platform call, so `setActivityIndicator` finds
            // a function there and needs no separate case for a missing plug-in.
            plugin.asTable()->set("setActivityIndicator", Function::fromVoid([](const Values& a) {
                                      originalSetActivityIndicator(arg(a, 0).truthy());
                                  }));
        }
    }
    Value plugin;
};

std::shared_ptr<IndicatorState> state() { return kernel::perLoop<IndicatorState>(kernel::loop()); }

}  // namespace

// Goes straight to the platform's own function, so the fallback does not loop back into
// `setActivityIndicator` after `replaceNative`. Without a current Native it does nothing.
void originalSetActivityIndicator(bool shown) {
    if (Native* native = Native::current()) native->platformSetActivityIndicator(shown);
}

void setActivityIndicator(bool shown) {
    const QKGlobals::PlatformFlags platform = QKGlobals::platform();
    // Android 4 goes to the platform call below, Android 5 to the plug-in.
    if (platform.android && platform.majorVersion >= 5) {
        const Value call = state()->plugin["setActivityIndicator"];
        if (call.isFunction()) {
            call.asFunction()({Value(shown)});
            // Returning here keeps the platform's indicator from being switched as well; a plug-in
            // without this function falls through to it instead.
            return;
        }
    }
    originalSetActivityIndicator(shown);
}

void replaceNative() {
    // Builds the state before the swap, so the plug-in is already loaded when the first redirected
    // call arrives.
    state();
    if (Native* native = Native::current())
        native->replaceActivityIndicatorCall([](bool shown) { setActivityIndicator(shown); });
}

Value makeModule() {
    state();
    auto module = Table::make();
    module->set("setActivityIndicator",
                Function::fromVoid([](const Values& a) { setActivityIndicator(arg(a, 0).truthy()); }));
    module->set("replaceNative", Function::fromVoid([](const Values&) { replaceNative(); }));
    module->set("originalSetActivityIndicator",
                Function::fromVoid([](const Values& a) { originalSetActivityIndicator(arg(a, 0).truthy()); }));
    return Value(module);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKActivityIndicator
