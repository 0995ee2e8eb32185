#pragma once

// The older interstitial interface, in which one module alone serves interstitials, outside the ad
// mediation: `init` (params, onClickThrough, onClose), `showInterstitial` (screen, onResult), a
// switch and `cacheScreen` (screen). `InterstitialModule` is its typed face; every operation of it
// does nothing, and "QKAds.QKInterstitialModule" is that empty template, with the switch
// `adsEnabled`.
//
// The module table is the adapter over a module: its functions are called with a dot
// (`module.init(...)`); a call with a colon, whose first argument is the table itself, reads the
// same. Callbacks that are not functions count as absent.

#include <functional>
#include <memory>
#include <string>

#include "platform/Value.hpp"

namespace qk::QKInterstitialModule {

inline constexpr const char* kModuleName = "QKAds.QKInterstitialModule";

class InterstitialModule : public Object {
public:
    using Callback = std::function<void()>;
    using OnResult = std::function<void(bool shown)>;

    std::string typeName() const override { return "InterstitialModule"; }

    virtual void init(const Value& /*params*/, Callback /*onClickThrough*/, Callback /*onClose*/) {}
    virtual void showInterstitial(const std::string& /*screen*/, OnResult /*onResult*/) {}
    virtual void setEnabled(bool /*enabled*/) {}
    virtual void cacheScreen(const std::string& /*screen*/) {}
};
using InterstitialModulePtr = std::shared_ptr<InterstitialModule>;

// The module table over `module`, its switch under `switchName`. The table holds the module.
TablePtr makeTable(const InterstitialModulePtr& module, const std::string& switchName);

void defineModule(const std::string& libPath);

}  // namespace qk::QKInterstitialModule
