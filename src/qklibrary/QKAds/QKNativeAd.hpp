#pragma once

// Native ads: ad views the app places inside its own screens. Per screen a network ordering and a
// cache of ready ad objects; every screen is loaded when it is set up and again after each view built
// from it. The walk tries the next network after 5000 ms and gives each attempt 15000 ms, and logs no
// analytics event.
//
// `createNative` answers the network's view with its `info` (the view's `getInfo`). A network that
// raises or answers no view has built nothing: a raise is reported as an unhandled error, the ad
// object leaves the caches, the screen loads again, and nothing is answered.

#include <optional>
#include <string>

#include "qklibrary/QKAds/NetworkModule.hpp"

namespace qk::QKNativeAd {

inline constexpr const char* kModuleName = "QKAds.QKNativeAd";
inline constexpr double kTryNext = 5000;
inline constexpr double kPrepareTimeLimit = 15000;

// A built view and its information.
struct NativeAd {
    DisplayObjectPtr view;
    TablePtr info;
};

std::optional<NativeAd> createNative(const std::string& screen, const Value& options);
void setConfiguration(const Value& config);
void addNetwork(const Value& entry);
void addScreensInfo(const Value& screens);

void defineModule(const std::string& libPath);

}  // namespace qk::QKNativeAd
