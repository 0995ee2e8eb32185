#pragma once

// What the adapters that serve banners share: the banner's size for the device class, the anchor,
// the point conversion and the one pending banner answer.
//
// `showBanner` (x, y, anchor, onLoaded):
//   1. with an anchor {dx, dy}, x becomes x - dx * adWidth and y becomes y - dy * adHeight;
//   2. the point is converted to native units (`convertVantorPointToNative`), unless the adapter's
//      plug-in takes content points (`Options::contentPoints`);
//   3. `onLoaded` becomes the banner callback: only the last request is answered;
//   4. with the plug-in and what the network needs to ask for one (`canRequestBanner`, a banner id
//      where the network has them) the plug-in's `showBanner` gets the network's own arguments
//      (`bannerArguments`); otherwise the request fails before `showBanner` returns.
// Every banner loaded report, from the plug-in or the adapter, answers (ok, network name): the
// network's fixed name, or the instance's registry name when it has none.
//
// The size is taken at set-up: the network's nominal size for the device class (`takeBannerSize`,
// which also keeps the size name the network passes on) scaled by `convertVantorSizeToNative`.

#include <string>

#include "qklibrary/QKNatives/PluginAdapter.hpp"

namespace qk::QKNatives {

class BannerAdapter : public PluginAdapter {
public:
    struct Options {
        std::string networkName;     // the name in the banner answers; empty for the registry name
        bool contentPoints = false;  // the plug-in takes content points, unconverted
    };

    BannerAdapter(Traits traits, Options options);
    BannerAdapter(Traits traits, Options options, Value native);

    void showBanner(double x, double y, const std::optional<BannerAnchor>& anchor, const OnLoaded& onLoaded) override;

    // The banner's size in native units, taken at set-up (0 before).
    double adWidth() const { return adWidth_; }
    double adHeight() const { return adHeight_; }

    std::string bannerNetworkName() const override;

protected:
    bool setUp(const Value& networkParams) override;

    // Takes the network's nominal banner size for the device class through `setBannerSize`, and the
    // size name it gives the plug-in.
    virtual void takeBannerSize(const Value& networkParams) = 0;
    // The plug-in's `showBanner` arguments for a banner at the (converted) point.
    virtual Values bannerArguments(double x, double y) const = 0;
    virtual bool canRequestBanner() const { return true; }

    // Scales a nominal size (content units) to native units.
    void setBannerSize(double width, double height);
    static bool isTablet();

private:
    Options options_;
    double adWidth_ = 0;
    double adHeight_ = 0;
};

}  // namespace qk::QKNatives
