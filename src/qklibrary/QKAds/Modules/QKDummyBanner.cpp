#include "qklibrary/QKAds/Modules/QKDummyBanner.hpp"

#include "platform/display/Display.hpp"
#include "platform/display/Images.hpp"
#include "qklibrary/QKAds/Modules/DebugViews.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKDummyBanner {

void Network::showBanner(double x, double y, const std::optional<BannerAnchor>& anchor, const OnLoaded& onLoaded) {
    if (anchor) {
        // The anchor is a fraction of the size: dx 0.5 moves the group 160 to the left. Without an
        // anchor, x and y are the group's origin.
        x -= anchor->dx * kWidth;
        y -= anchor->dy * kHeight;
    }
    hideBanner();
    view_ = display::newGroup();
    // Centred at (160, 25), so the rectangle starts at the group's origin.
    auto rect = display::newRect(view_, kWidth / 2, kHeight / 2, kWidth, kHeight);
    rect->setFillColor(0.5, 0.5, 0.5);
    TextOptions text;
    text.text = "Dummy Banner Ad";
    text.fontSize = 30;
    auto label = display::newText(view_, text);
    label->setFillColor(0, 0, 0);
    label->setPosition(kWidth / 2, kHeight / 2);
    view_->setPosition(x, y);
    view_->addEventListener("touch", DebugViews::touchSwallower([] { DebugViews::openMakerWebsite(); }));
    if (onLoaded) onLoaded(true, std::string("dummyBanner"));
}

void Network::hideBanner() {
    // Without a banner nothing happens, so showBanner can call this every time.
    if (view_) {
        view_->removeSelf();
        view_.reset();
    }
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName,
                                   [](const std::string&) { return Value(std::make_shared<Network>()); });
}

}  // namespace qk::QKDummyBanner
