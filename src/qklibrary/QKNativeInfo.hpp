#pragma once

// Device information through the maker's native module "QKNNativeInfo", used only when the plug-in
// registry has it registered in advance; without it (always on this desktop) the load prints
// "Vantor Enterprise: QKNNativeInfo missing." once per run and every operation answers its
// fallback. Also converts between content units and native screen units.

#include <optional>
#include <string>
#include <utility>

#include "platform/Value.hpp"

namespace qk::QKNativeInfo {

inline constexpr const char* kNativeModuleName = "QKNNativeInfo";
inline constexpr const char* kAndroidUserAgent =
    "Mozilla/5.0 (Linux; U; Android 2.2; en-us; Nexus One Build/FRF91) AppleWebKit/533.1 (KHTML, like Gecko) "
    "Version/4.0 Mobile Safari/533.1";
inline constexpr const char* kDefaultUserAgent =
    "Mozilla/5.0 (iPhone; U; CPU iPhone OS 4_2 like Mac OS X; en) AppleWebKit/533.17.9 (KHTML, like Gecko) "
    "Version/5.0.2 Mobile/8F190 Safari/6533.18.5";

// Loads the wrapper for this run (done on first use otherwise).
void load();
bool hasNativeModule();

std::string getUserAgent();
Value getAdvertisingId();
Value getDeviceId();
// iOS: the platform's device id. Elsewhere, with a native device id: the Firebase analytics instance
// id followed by it (nothing when the Firebase analytics module is not there). Otherwise nothing.
Value getInstallationId();

// What the content-to-native scale depends on.
struct ScaleFacts {
    bool tablet = false;
    bool ios = false;
    bool iPad = false;
    bool android = false;
    double contentScaleX = 1;  // content units per screen pixel
    double contentScaleY = 1;
    double approximateDpi = 160;
};
std::pair<double, double> calculateVantorToNativeScale(const ScaleFacts& facts);
// The facts of the running engine.
ScaleFacts currentScaleFacts();
std::pair<double, double> calculateVantorToNativeScale();

std::pair<double, double> convertVantorSizeToNative(double width, double height);
std::pair<double, double> convertVantorPointToNative(double x, double y);
bool hasAppInstalled(const Value& id);

}  // namespace qk::QKNativeInfo
