#pragma once

// The PubNative network module ("pubnative"): the native ad type's one network. It requests one ad
// per screen through the platform's native-ad request client and builds the group that shows the
// ad's icon.
//
// Network parameters: `app_token` (a text, required: otherwise the first `init` raises "PubNative:
// app_token missing") and `screens`, screen name to {icon_size = {width, height} (content units),
// parameters = {name = value}}. The network's address is the build setting `pubNativeEndpoint`.
//
// `prepareNative` (screen, onPrepared) sends "app_token", "bundle_id" (of the build settings),
// "ad_count" 1, on Android "android_advertiser_id" (when the device gives one), every pair of the
// screen's `parameters`, "banner_size" "1200x627" unless those name one, and "icon_size" as twice
// the configured size ("80x80" for an icon shown at 40 x 40). A screen without a numeric icon size
// fails after 0 ms (a tracked delayed call) without a request. The answer is (false) for an error,
// for an answer without ads and for an ad whose icon is not a plain file name (no separator, no
// ".."), else (true, {screen, image = the icon's file name, ad}).
//
// `createNative` (adObject, screen) builds a group anchored as a whole: the icon from the caches
// directory at the screen's icon size at (0, 0), also its field `image`; `open` (the ad's target)
// and `getInfo` ({kAdTitle, kAdDescription, kAdRating}). Building it confirms the impression. An
// ad object whose image is no plain file name, or a screen without an icon size, builds nothing.
//
// The request's callback and the failure timer hold the module and the answer until they have run.

#include <optional>
#include <string>
#include <utility>

#include "qklibrary/QKAds/NetworkModule.hpp"

namespace qk::QKPubNative {

inline constexpr const char* kModuleName = "QKPluginWrappers.QKPubNative";
inline constexpr const char* kEndpointSetting = "pubNativeEndpoint";
inline constexpr const char* kDefaultBannerSize = "1200x627";

// True for a name that stays inside its directory: not empty, no "/" or "\", not "." or "..", no
// NUL.
bool isPlainFileName(const std::string& name);

class Network : public NetworkModule {
public:
    bool offers(Operation operation) const override;
    bool init(const Value& networkParams, const NetworkCallbacks& callbacks) override;
    // The request client is part of the platform: always there.
    bool isAvailable() const override { return true; }
    void prepareNative(const std::string& screen, const OnPrepared& onPrepared) override;
    std::optional<NativeAdView> createNative(const TablePtr& adObject, const std::string& screen,
                                             const Value& options) override;

    bool isReady() const { return ready_; }

private:
    // {width, height} of the screen's entry when both are finite numbers of a usable size.
    std::optional<std::pair<double, double>> iconSize(const std::string& screen) const;
    TablePtr screenEntry(const std::string& screen) const;

    bool ready_ = false;
    TablePtr params_;
};

void defineModule(const std::string& libPath);

}  // namespace qk::QKPubNative
