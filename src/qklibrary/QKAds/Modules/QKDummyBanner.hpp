#pragma once

// The debug banner network ("dummyBanner"): a grey 320 x 50 "Dummy Banner Ad" whose anchor point
// lies at the requested position; it answers (true, "dummyBanner") before `showBanner` returns. A
// touch on it is swallowed; a touch that ends opens the maker's web site outside the app.

#include "qklibrary/QKAds/NetworkModule.hpp"

namespace qk::QKDummyBanner {

inline constexpr const char* kModuleName = "QKAds.Modules.QKDummyBanner";
inline constexpr double kWidth = 320;
inline constexpr double kHeight = 50;

class Network : public NetworkModule {
public:
    bool offers(Operation operation) const override {
        return operation == Operation::showBanner || operation == Operation::hideBanner;
    }
    bool init(const Value&, const NetworkCallbacks&) override { return true; }
    bool isAvailable() const override { return true; }
    void showBanner(double x, double y, const std::optional<BannerAnchor>& anchor, const OnLoaded& onLoaded) override;
    void hideBanner() override;
    // The fake banner on screen, or null.
    const GroupPtr& view() const { return view_; }

private:
    GroupPtr view_;
};

// Registers the module (one shared network) under libPath .. kModuleName unless the name is taken.
void defineModule(const std::string& libPath);

}  // namespace qk::QKDummyBanner
