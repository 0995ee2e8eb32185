/*
 * Asks the native plug-in for the debug flag, keeping the loaded plug-in, or its substitute, in a
 * state object held per loop.
 */
#include "qklibrary/QKNDebugMode.hpp"

#include "platform/system/Loop.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNativePluginLoader.hpp"

namespace qk::QKNDebugMode {

namespace {

struct DebugModeState {
    explicit DebugModeState(Loop&) {
        QKNativePluginLoader::PluginRequest request;
        request.pluginName = kPluginName;
        request.functions = {"isEnabled"};
        request.noErrorMessage = true;
        plugin = QKNativePluginLoader::loadPlugin(request).plugin;
    }
    Value plugin;
};

}  // namespace

bool isEnabled() {
    // Must come first: creating the state below is what loads the plug-in.
    if (!kernel::isDebug()) return false;
    auto s = kernel::perLoop<DebugModeState>(kernel::loop());
    Value op = fieldOf(s->plugin, "isEnabled");
    if (!op.isFunction()) return false;
    Values answer = op.asFunction()({});
    // The substitute's function returns an empty list, so emptiness is tested before the first
    // element is read.
    return !answer.empty() && answer[0].truthy();
}

}  // namespace qk::QKNDebugMode
