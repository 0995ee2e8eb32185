/*
 * Shows a fake full-screen ad for a named screen and reports when it closes. A preparation waits,
 * builds a View inside an ad table and keeps it in held_ under the screen's name. Displaying moves
 * the ad from held_ to showing_, and the view's close handler clears showing_ before it calls
 * close_. The view refers back to the network weakly, because the network owns the ad that owns
 * the view.
 */
#include "qklibrary/QKAds/Modules/QKDummyInterstitial.hpp"

#include <cmath>
#include <numbers>

#include "platform/Engine.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Images.hpp"
#include "platform/system/Random.hpp"
#include "qklibrary/QKAds/AdSupport.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKDummyInterstitial {

namespace {

class View : public DebugViews::FakeView {
public:
    using FakeView::FakeView;
    // Has to run before the view is started or its group is used, since it creates group_. The
    // group starts hidden so that a prepared ad can wait unseen.
    void build(const std::string& screen) {
        const auto m = QKGlobals::screenMetrics();
        group_ = std::make_shared<Group>();
        group_->setVisible(false);
        auto rect = display::newRect(group_, m.centerX, m.centerY, m.screenWidth, m.screenHeight);
        rect->setFillColor(0.5, 0.5, 0.5);
        const bool simulator = QKGlobals::platform().simulator;
        // The listener belongs to a rectangle inside the view's own group, so a strong pointer
        // here would make the view keep itself alive.
        std::weak_ptr<FakeView> weak = weakSelf();
        rect->addEventListener("touch", DebugViews::touchSwallower([weak, simulator] {
                                   if (simulator) return;
                                   DebugViews::openMakerWebsite();
                                   if (auto view = weak.lock()) view->close();
                               }));
        TextOptions options;
        options.text = "Dummy Interstitial Ad\n" + screen;
        options.fontSize = 40;
        options.align = TextAlign::Center;
        // The text box is 80% of the diagonal. On a 320 by 480 screen the diagonal is about 577,
        // which gives a width of about 461.
        options.width = 0.8 * std::hypot(m.screenWidth, m.screenHeight);
        auto text = display::newText(group_, options);
        text->setFillColor(0, 0, 0);
        text->setPosition(m.centerX, m.centerY);
        // The angle is that of the diagonal: 480 / 320 gives about -56.3 degrees. A width of 0
        // would divide by zero, so the text then stays level.
        if (m.screenWidth > 0) text->setRotation(-std::atan(m.screenHeight / m.screenWidth) * 180 / std::numbers::pi);
        addCloseButton();
    }
};

}  // namespace

bool Network::offers(Operation operation) const {
    return operation == Operation::prepareInterstitial || operation == Operation::displayInterstitial ||
           operation == Operation::getPreparedInterstitial || operation == Operation::validateCache;
}

bool Network::init(const Value&, const NetworkCallbacks& callbacks) {
    // The parameters are ignored. A call for another type, or one without a close callback, leaves
    // the callback already kept in place.
    if (callbacks.type == "interstitial" && callbacks.close) close_ = callbacks.close;
    return true;
}

std::shared_ptr<DebugViews::FakeView> Network::viewOf(const TablePtr& adObject) {
    return adObject ? adObject->get("view").as<DebugViews::FakeView>() : nullptr;
}

TablePtr Network::build(const std::string& screen) {
    std::weak_ptr<Network> weak = std::static_pointer_cast<Network>(shared_from_this());
    auto view = std::make_shared<View>([weak] {
        if (auto network = weak.lock()) {
            // showing_ is cleared first, so that an ad displayed from inside close_ is not dropped
            // afterwards.
            network->showing_.reset();
            if (network->close_) network->close_();
        }
    });
    view->build(screen);
    return Table::make({{"view", Value(std::static_pointer_cast<Object>(view))}, {"screen", screen}});
}

void Network::prepareInterstitial(const std::string& screen, const OnPrepared& onPrepared) {
    if (const auto held = held_.find(screen); held != held_.end()) {
        if (onPrepared) onPrepared(true, held->second);
        return;
    }
    const double wait = static_cast<double>(Engine::current().random().integer(1500, 2500));
    // The wait holds the network and the answer until it has answered.
    auto self = std::static_pointer_cast<Network>(shared_from_this());
    AdSupport::after(
        wait,
        [self, screen, onPrepared] {
            auto ad = self->build(screen);
            // The ad is stored before the answer, so a callback that asks getPreparedInterstitial
            // for this screen finds it.
            self->held_[screen] = ad;
            if (onPrepared) onPrepared(true, ad);
        },
        true);
}

void Network::displayInterstitial(const TablePtr& adObject, const std::string&) {
    const auto view = viewOf(adObject);
    if (!view) return;
    const std::string screen = adObject->get("screen").stringOr("");
    // The screen comes from the ad itself, and a different ad held for that screen stays. Testing
    // count first keeps the index operator from adding an empty entry.
    if (held_.count(screen) && held_[screen] == adObject) held_.erase(screen);
    showing_ = adObject;
    view->start();
}

TablePtr Network::getPreparedInterstitial(const std::string& screen) {
    // A lookup leaves the ad in held_; displaying or validating it takes it out.
    const auto held = held_.find(screen);
    return held == held_.end() ? nullptr : held->second;
}

bool Network::validateCache(const TablePtr& adObject) {
    for (auto it = held_.begin(); it != held_.end(); ++it) {
        // Ads are matched by identity, not by screen. The loop has to stop after the erase, which
        // makes the iterator invalid. The view's group is removed below even when the ad was no
        // longer held.
        if (it->second == adObject) {
            held_.erase(it);
            break;
        }
    }
    if (auto view = viewOf(adObject)) view->group()->removeSelf();
    return false;
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName,
                                   [](const std::string&) { return Value(std::make_shared<Network>()); });
}

}  // namespace qk::QKDummyInterstitial
