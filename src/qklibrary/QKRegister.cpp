/*
 * Looks the plug-in up at once but leaves the call itself to the loop, so `register` returns
 * without waiting for it.
 */
#include "qklibrary/QKRegister.hpp"

#include "platform/plugins/Plugins.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKFB.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKRegister {

void register_() {
    Plugins* plugins = Plugins::current();
    if (!plugins || !plugins->has(QKFB::kPluginName)) return;
    Value plugin = plugins->find(QKFB::kPluginName);
    if (plugin.isNil()) return;
    // The closure keeps its own copy of `plugin` until the timer fires; `publishInstall` is looked
    // up only then, and skipped unless it is a function.
    kernel::loop().performWithDelay(0, Function::fromVoid([plugin](const Values&) {
                                        Value publish = plugin["publishInstall"];
                                        if (publish.isFunction()) publish.asFunction()({});
                                    }));
}

Value makeModule() {
    return Value(Table::make({{"register", Value(Function::fromVoid([](const Values&) { register_(); }))}}));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKRegister
