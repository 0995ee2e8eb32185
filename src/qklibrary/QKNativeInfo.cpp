/*
 * Answers questions about the device through functions of a native module, and works out the scale
 * between content and native units. A per-loop state looks the module up when it is made, and the
 * queries reach it through `nativeOperation`, which gives nil for a missing module or function
 * alike. A query then either takes the first result of the call or falls back to a constant, a
 * platform value or nil. The scale comes from a pure calculation over a struct of facts, which a
 * second function fills from the running engine.
 */
#include "qklibrary/QKNativeInfo.hpp"

#include "platform/Engine.hpp"
#include "platform/Log.hpp"
#include "platform/display/Screen.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/SystemInfo.hpp"
#include "qklibrary/QKDevices.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKNativeInfo {

namespace {

struct InfoState {
    explicit InfoState(Loop&) {
        QKDevices::load();
        Plugins* plugins = Plugins::current();
        // `has` is asked first, so `find` runs only for a registered name; otherwise `native`
        // stays nil and the message below is printed.
        if (plugins && plugins->has(kNativeModuleName)) native = plugins->find(kNativeModuleName);
        if (native.isNil()) logInfo("Vantor Enterprise: QKNNativeInfo missing.");
    }
    Value native;
};

std::shared_ptr<InfoState> state() { return kernel::perLoop<InfoState>(kernel::loop()); }

// The native operation, or nil.
Value nativeOperation(const char* name) {
    auto s = state();
    if (s->native.isNil()) return {};
    Value op = fieldOf(s->native, name);
    return op.isFunction() ? op : Value();
}

// Lets a native function that returns no values count as one that returned nil.
Value first(const Values& results) { return results.empty() ? Value() : results[0]; }

Value platformDeviceId() {
    if (const SystemInfo* info = SystemInfo::current()) return Value(info->deviceId());
    return {};
}

}  // namespace

// The returned state is dropped; the call matters for its side effect of building the state and so
// running the lookup.
void load() { state(); }
bool hasNativeModule() { return !state()->native.isNil(); }

std::string getUserAgent() {
    const bool android = QKGlobals::platform().android;
    Value op = nativeOperation("getUserAgent");
    // With no module the default agent is answered on Android too. The Android agent is reached
    // when a module exists but its function is missing or gives no non-empty string.
    if (!hasNativeModule()) return kDefaultUserAgent;
    Value agent = op.isNil() ? Value() : first(op.asFunction()({}));
    if (agent.isString() && !agent.asString().empty()) return agent.asString();
    return android ? kAndroidUserAgent : kDefaultUserAgent;
}

Value getAdvertisingId() {
    Value op = nativeOperation("getAdvertisingId");
    return op.isNil() ? Value() : first(op.asFunction()({}));
}

Value getDeviceId() {
    Value op = nativeOperation("getDeviceId");
    // When the function exists its answer is final, even if nil; the iOS fallback serves only a
    // missing function.
    if (!op.isNil()) return first(op.asFunction()({}));
    return QKGlobals::platform().ios ? platformDeviceId() : Value();
}

Value getInstallationId() {
    if (QKGlobals::platform().ios) return platformDeviceId();
    // The device id is fetched first, so Firebase is not looked up when there is nothing to join.
    // Both parts are required: instance id "abc" and device id "123" give "abc123", and if either
    // is nil the answer is nil.
    Value op = nativeOperation("getDeviceId");
    if (op.isNil()) return {};
    Value deviceId = first(op.asFunction()({}));
    if (deviceId.isNil()) return {};
    Value firebase = QKRequire::optionalRequire(QKGlobals::libPath() + "QKFirebaseAnalytics");
    Value getInstanceId = fieldOf(firebase, "getInstanceId");
    if (!getInstanceId.isFunction()) return {};
    Value instanceId = first(getInstanceId.asFunction()({}));
    if (instanceId.isNil()) return {};
    return Value(instanceId.toString() + deviceId.toString());
}

// Starts from 1 and applies up to three steps in order, so an iOS phone keeps (1, 1). On Android
// with content scales of 0.5 and a density of 320, the result is 0.5 * 320 / 160 = 1 on both axes.
std::pair<double, double> calculateVantorToNativeScale(const ScaleFacts& f) {
    double sx = 1, sy = 1;
    if (f.tablet || !f.ios) {
        sx = f.contentScaleX;
        sy = f.contentScaleY;
    }
    // Only the x scale is tested, but both are doubled, which keeps their ratio. A scale of 0.25
    // becomes 0.5, while exactly 0.3 is left alone.
    if (f.iPad && sx < 0.3) {
        sx *= 2;
        sy *= 2;
    }
    if (f.android) {
        sx *= f.approximateDpi / 160;
        sy *= f.approximateDpi / 160;
    }
    return {sx, sy};
}

ScaleFacts currentScaleFacts() {
    const QKGlobals::PlatformFlags p = QKGlobals::platform();
    const Screen& screen = Engine::current().screen();
    ScaleFacts f;
    f.tablet = p.tablet;
    f.ios = p.ios;
    f.iPad = p.iPad;
    f.android = p.android;
    f.contentScaleX = screen.contentScaleX();
    f.contentScaleY = screen.contentScaleY();
    // Without system information the density keeps its default of 160, which makes the Android
    // factor 1.
    if (const SystemInfo* info = SystemInfo::current()) f.approximateDpi = info->displayDpi();
    return f;
}

std::pair<double, double> calculateVantorToNativeScale() { return calculateVantorToNativeScale(currentScaleFacts()); }

std::pair<double, double> convertVantorSizeToNative(double width, double height) {
    if (QKGlobals::platform().winphone) return {width, height};
    auto [sx, sy] = calculateVantorToNativeScale();
    return {width * sx, height * sy};
}

std::pair<double, double> convertVantorPointToNative(double x, double y) {
    Value op = nativeOperation("convertVantorPointToNative");
    // The module's own conversion takes precedence over the calculation below; a coordinate it
    // returns as something other than a number becomes 0.
    if (!op.isNil()) {
        Values r = op.asFunction()(values(x, y));
        return {arg(r, 0).numberOr(0), arg(r, 1).numberOr(0)};
    }
    auto [sx, sy] = calculateVantorToNativeScale();
    const QKGlobals::ScreenMetrics m = QKGlobals::screenMetrics();
    return {(x - m.screenLeft) / sx, (y - m.screenTop) / sy};
}

bool hasAppInstalled(const Value& id) {
    Value op = nativeOperation("hasAppInstalled");
    // False therefore also covers the case where the question cannot be asked, not just an app
    // that is absent.
    if (op.isNil()) return false;
    return first(op.asFunction()(values(id))).truthy();
}

}  // namespace qk::QKNativeInfo
