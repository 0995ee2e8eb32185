/*
 * Plays a fake rewarded video and reports whether its countdown ran out. A preparation waits,
 * builds a hidden Video, wraps it in an ad table and keeps that table in storage_ until a show
 * takes it out. The show moves the table to playing_, and the close handler clears it and
 * schedules the answer. init has to run before a preparation finishes, because available_ and
 * invalidate_ are called without a check. build has to run before play, which uses the group and
 * countdown text that build makes.
 */
#include "qklibrary/QKAds/Modules/QKDummyIncentivizedInterstitial.hpp"

#include <fmt/format.h>

#include "platform/Engine.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Images.hpp"
#include "platform/tween/Transitions.hpp"
#include "qklibrary/QKAds/AdSupport.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTimer.hpp"
#include "qklibrary/QKTouchLocker.hpp"

namespace qk::QKDummyIncentivizedInterstitial {

std::string Video::countdownText() const {
    if (count_ <= 0) return "Thanks for \"watching\".";
    return fmt::format("{} seconds left for reward", count_);
}

void Video::build() {
    const auto m = QKGlobals::screenMetrics();
    group_ = std::make_shared<Group>();
    group_->setVisible(false);
    display::place(nullptr, group_);
    static_cast<void>(QKTouchLocker::lockGlobalTouch(group_));
    auto rect = display::newRect(group_, m.centerX, m.centerY, m.screenWidth, m.screenHeight);
    rect->setFillColor(0.5, 0.5, 0.5);
    addCloseButton();
    TextOptions title;
    title.text = "Dummy Interstitial Video";
    title.fontSize = 30;
    auto text = display::newText(group_, title);
    text->setFillColor(0, 0, 0);
    text->setPosition(m.centerX, m.centerY - 20);
    TextOptions countdown;
    countdown.text = countdownText();
    countdown.fontSize = 20;
    countdown_ = display::newText(group_, countdown);
    countdown_->setFillColor(0, 0, 0);
    countdown_->setPosition(m.centerX, m.centerY + 20);
}

void Video::play() {
    start();
    QKNotification::shared()->notify(Value(kQKWillBlockUI));
    // The transition runs from the given x to the group's present one, so the view starts one
    // screen width to the side and ends where build placed it.
    Engine::current().transitions().from(Value(std::static_pointer_cast<Object>(group_)),
                                         Value(Table::make({{"time", 250}, {"x", QKGlobals::screenWidth()}})));
    std::weak_ptr<FakeView> weak = weakSelf();
    // The countdown holds the video weakly: it ends with the video.
    ticks_ = QKTimer::load(kernel::loop())
                 ->performWithDelay(1000, Value(Function::fromVoid([weak](const Values&) {
                                        // Five ticks take count_ from 5 through 4, 3, 2 and 1 to
                                        // 0, so isWatched turns true on the fifth, about 5000 ms
                                        // after play. A close before that leaves count_ above 0,
                                        // and the check below stops later ticks from changing it.
                                        auto view = std::static_pointer_cast<Video>(weak.lock());
                                        if (!view || view->isClosed()) return;
                                        view->count_ -= 1;
                                        view->countdown_->setText(view->countdownText());
                                    })),
                                    TimerOptions{.iterations = 5, .tracked = false});
}

std::shared_ptr<Video> Network::videoOf(const TablePtr& adObject) {
    return adObject ? std::dynamic_pointer_cast<Video>(adObject->get("video").as<DebugViews::FakeView>()) : nullptr;
}

bool Network::init(const Value& networkParams, const NetworkCallbacks& callbacks) {
    downloadDelay_ = networkParams["downloadDelay"].numberOr(2000);
    // A missing callback becomes an empty function, so the later calls need no test.
    available_ = callbacks.available ? callbacks.available : [](const TablePtr&) {};
    invalidate_ = callbacks.invalidate ? callbacks.invalidate : [](const TablePtr&) {};
    return true;
}

void Network::simulateAutoCache(const std::string& type) {
    if (type != "incentivizedInterstitial") return;
    autoCache_ = true;
    prepareIncentivizedInterstitial([](bool, const TablePtr&) {});
}

void Network::prepareIncentivizedInterstitial(const OnPrepared& onPrepared) {
    // A stored ad is answered at once, inside this call, and stays stored until it is shown.
    if (storage_) {
        if (onPrepared) onPrepared(true, storage_);
        return;
    }
    // The optional doubles as the flag for a running download. With a delay of 2000 ms, requests
    // at 0 and 500 ms are both answered at 2000 ms with the same ad.
    if (pendingDownloadCallbacks_) {
        pendingDownloadCallbacks_->push_back(onPrepared);
        return;
    }
    pendingDownloadCallbacks_ = std::vector<OnPrepared>{onPrepared};
    // The download holds the network and every waiting answer until it has answered them.
    auto network = std::static_pointer_cast<Network>(shared_from_this());
    AdSupport::after(downloadDelay_, [network] {
        // The waiting list is moved out and reset before any callback runs. A callback that shows
        // the ad and prepares again can then start a new list without touching the one being
        // looped over.
        auto callbacks = std::move(*network->pendingDownloadCallbacks_);
        network->pendingDownloadCallbacks_.reset();
        auto video = std::make_shared<Video>(nullptr);
        video->build();
        auto ad = Table::make({{"video", Value(std::static_pointer_cast<Object>(video))}});
        network->storage_ = ad;
        network->available_(ad);
        for (const auto& callback : callbacks) {
            if (callback) callback(true, ad);
        }
    });
}

void Network::showIncentivizedInterstitial(const TablePtr& adObject, const OnClosed& onClosed) {
    // Just the ad now in storage_ can be shown, so a second show of the same ad does nothing.
    if (!adObject || adObject != storage_) return;
    // Storage is emptied before invalidate_ runs, so a handler that prepares again starts a new
    // download and is not handed the ad about to play.
    storage_.reset();
    invalidate_(adObject);
    const auto held = videoOf(adObject);
    if (!held) return;
    // The video holds its network weakly (the network holds the ad that holds the video; the
    // registry keeps the network for the run); the 0 ms answer holds it until it has answered.
    std::weak_ptr<Network> weak = std::static_pointer_cast<Network>(shared_from_this());
    std::weak_ptr<Video> weakVideo = held;
    held->setOnClosed([weak, weakVideo, onClosed] {
        // The locked pointer keeps the video alive through this handler, even if clearing playing_
        // drops the last table that holds it.
        const auto video = weakVideo.lock();
        const bool watched = video && video->isWatched();
        if (auto network = weak.lock()) network->playing_.reset();
        AdSupport::after(
            0,
            [network = weak.lock(), onClosed, watched] {
                // With auto-caching on, the next download starts before onClosed runs, so a
                // preparation made inside onClosed joins it.
                if (network && network->autoCache_)
                    network->prepareIncentivizedInterstitial([](bool, const TablePtr&) {});
                if (onClosed) onClosed(watched);
            },
            true);
    });
    playing_ = adObject;
    held->play();
}

NetworkModulePtr Factory::getInstance(const std::string& name) {
    // Indexing adds an empty slot for a new name, which the next line fills. Later calls with that
    // name get the same network, and other names have their own stored ad and waiting list.
    auto& instance = instances_[name];
    if (!instance) instance = std::make_shared<Network>();
    return instance;
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName,
                                   [](const std::string&) { return Value(std::make_shared<Factory>()); });
}

}  // namespace qk::QKDummyIncentivizedInterstitial
