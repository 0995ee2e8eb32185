#pragma once

// The debug interstitial network ("dummyInterstitial"): one fake interstitial per screen, prepared
// after a random 1500 to 2500 ms (a tracked delayed call). The ad object is a table holding the view
// (`view`) and its `screen`. The view covers the visible screen in grey, with "Dummy Interstitial Ad"
// and the screen's name along the screen's diagonal and the close button; a touch that ends on it
// opens the maker's web site and closes it (in the simulator the touch is only swallowed). Closing it
// (close button, back key or touch) calls the `close` callback kept from `init`. `validateCache`
// always answers false and drops the view.

#include <map>

#include "qklibrary/QKAds/Modules/DebugViews.hpp"
#include "qklibrary/QKAds/NetworkModule.hpp"

namespace qk::QKDummyInterstitial {

inline constexpr const char* kModuleName = "QKAds.Modules.QKDummyInterstitial";

class Network : public NetworkModule {
public:
    bool offers(Operation operation) const override;
    bool init(const Value& networkParams, const NetworkCallbacks& callbacks) override;
    bool isAvailable() const override { return true; }
    void prepareInterstitial(const std::string& screen, const OnPrepared& onPrepared) override;
    void displayInterstitial(const TablePtr& adObject, const std::string& screen) override;
    TablePtr getPreparedInterstitial(const std::string& screen) override;
    bool validateCache(const TablePtr& adObject) override;

    // The fake view an ad object holds.
    static std::shared_ptr<DebugViews::FakeView> viewOf(const TablePtr& adObject);

private:
    TablePtr build(const std::string& screen);
    std::function<void()> close_;
    std::map<std::string, TablePtr> held_;
    // The ad on screen: nothing else holds it once the interstitial type has let it go.
    TablePtr showing_;
};

void defineModule(const std::string& libPath);

}  // namespace qk::QKDummyInterstitial
