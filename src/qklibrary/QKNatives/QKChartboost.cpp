/*
 * Keeps cached interstitials in a map by screen name and lends the back key to the plug-in while
 * an ad is up. A prepare either answers at once from the map, or stores its callback and asks the
 * plug-in to cache; the loaded report then fills the slot and answers. A display uses its slot up,
 * so the next prepare for that screen goes to the plug-in again. The back key returns through
 * base-class hooks for interstitials and rewarded videos, and through the callbacks registered
 * here for more games.
 */
#include "qklibrary/QKNatives/QKChartboost.hpp"

#include <algorithm>

#include "platform/Error.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKChartboost {

using namespace QKNatives;

Network::Network()
    : PluginAdapter(Traits{.pluginName = kPluginName,
                           .types = {kInterstitial, kIncentivized, kMoreGames},
                           .autoCache = true,
                           .videoCallbacks = true}) {}

void Network::checkParameters(const Value& networkParams) {
    if (networkParams["appId"].isNil() || networkParams["appSignature"].isNil())
        throw Error("QKChartboost - missing app info");
}

void Network::setUpCall(const Value& networkParams) {
    callPlugin("init", {networkParams["appId"], networkParams["appSignature"]});
}

void Network::registerTypeCallbacks(const NetworkCallbacks& callbacks) {
    if (callbacks.type == kMoreGames) {
        // The handlers can run after this method has returned, so they capture copies of the two
        // functions and not the reference parameter.
        const auto close = callbacks.close;
        const auto fail = callbacks.fail;
        registerWith("registerMoreGamesClosedCallback", [this, close](const Values&) {
            // The key and the flag are put back before `close` runs: a `close` that opens the page
            // again would otherwise have its new listener and pending flag undone right after.
            takeBackKey();
            moreGamesPending_ = false;
            if (close) safely(close);
        });
        registerWith("registerMoreGamesFailCallback", [this, fail](const Values&) {
            // The plug-in may report a failure of a page that was already shown and closed.
            if (!moreGamesPending_) return;
            takeBackKey();
            moreGamesPending_ = false;
            if (fail) safely(fail);
        });
        return;
    }
    PluginAdapter::registerTypeCallbacks(callbacks);
}

void Network::registerLoadedCallbacks() {
    registerWith("registerInterstitialLoadedCallback",
                 [this](const Values& a) { interstitialLoadedFor(arg(a, 0).truthy(), arg(a, 1).stringOr("")); });
    registerWith("registerIncentivizedInterstitialLoadedCallback",
                 [this](const Values& a) { rewardedLoaded(arg(a, 0).truthy()); });
    registerWith("registerIncentivizedInterstitialClosedCallback",
                 [this](const Values& a) { rewardedClosed(arg(a, 0).truthy()); });
}

void Network::interstitialLoadedFor(bool ok, const std::string& screen) {
    TablePtr ad;
    // A failed report passes on a null object and leaves a slot that was filled earlier as it was.
    if (ok) {
        ad = Table::make({{"screen", screen}});
        slots_[screen] = ad;
    }
    answer(interstitialLoadedCallback_, ok, ad);
}

void Network::prepareInterstitial(const std::string& screen, const OnPrepared& onPrepared) {
    // A slot that exists but holds null counts as empty, so the request goes on to the plug-in.
    if (const auto slot = slots_.find(screen); slot != slots_.end() && slot->second) {
        answer(onPrepared, true, slot->second);
        return;
    }
    if (!hasPlugin()) {
        answer(onPrepared, false, nullptr);
        return;
    }
    // Stored before the plug-in is called, so that a report arriving during the call already finds
    // its callback.
    interstitialLoadedCallback_ = onPrepared;
    callPlugin("cacheInterstitial", {screen});
}

void Network::displayInterstitial(const TablePtr& adObject, const std::string&) {
    if (!hasPlugin() || !adObject) return;
    // The object serves as the carrier of its screen name: the slot is looked up by that name, not
    // by comparing objects, and the second argument is ignored.
    const std::string screen = adObject->get("screen").stringOr("");
    const auto slot = slots_.find(screen);
    if (slot == slots_.end() || !slot->second) return;
    giveBackKey();
    callPlugin("showInterstitial", {screen});
    slots_.erase(slot);
}

TablePtr Network::getPreparedInterstitial(const std::string& screen) {
    // Uses `find`, as indexing the map would insert an empty slot for each screen asked about.
    const auto slot = slots_.find(screen);
    return slot == slots_.end() ? nullptr : slot->second;
}

bool Network::validateCache(const TablePtr& adObject) {
    // With no plug-in or no object there is nothing to ask, and the answer is true without
    // touching the slots.
    if (!hasPlugin() || !adObject) return true;
    const std::string screen = adObject->get("screen").stringOr("");
    if (askPlugin("hasInterstitialReady", {screen})) return true;
    // The plug-in no longer has this ad. Dropping the slot makes the next prepare cache a new one;
    // with the slot left in place it would be answered with the expired object.
    slots_.erase(screen);
    return false;
}

void Network::enableMoreGamesCache() { callPlugin("enableMoreGamesCache"); }

void Network::showMoreGames() {
    if (!hasPlugin()) return;
    giveBackKey();
    // Set before the call, because the fail handler ignores a failure that arrives while the flag
    // is false.
    moreGamesPending_ = true;
    callPlugin("showMoreGames");
}

// Puts the one listener on the stack if it is not there yet, so ads that follow each other without
// a close in between do not stack it twice.
void Network::giveBackKey() {
    if (!backKeyListener_) {
        // The stack holds its listeners as the system does; the adapter keeps its one function so that
        // it can find it there again.
        std::weak_ptr<Object> weak = weak_from_this();
        // The adapter owns this function, so the function holds the adapter weakly; with a strong
        // pointer the two would keep each other alive. Once the adapter is gone a key press does
        // nothing here.
        backKeyListener_ = Function::fromVoid([weak](const Values&) {
            if (auto self = std::static_pointer_cast<Network>(weak.lock())) self->callPlugin("backKeyPressed");
        });
    }
    const auto& stack = QKBackKeyListeners::getSharedInstance()->stack();
    if (std::find(stack.begin(), stack.end(), backKeyListener_) == stack.end())
        QKBackKeyListeners::Module::insertBackKeyListener(backKeyListener_);
    backKeyGiven_ = true;
}

void Network::takeBackKey() {
    if (!backKeyListener_) return;
    const auto& stack = QKBackKeyListeners::getSharedInstance()->stack();
    // The stack is shared and the listener may have left it already, so removal is asked for only
    // when it is found. This also makes a repeated close harmless to the stack.
    if (std::find(stack.begin(), stack.end(), backKeyListener_) != stack.end())
        QKBackKeyListeners::Module::removeBackKeyListener(backKeyListener_);
    backKeyGiven_ = false;
}

void Network::endOfRun() {
    PluginAdapter::endOfRun();
    slots_.clear();
    backKeyListener_ = Function();
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName,
                                   [](const std::string&) { return Value(PluginAdapter::make<Network>()); });
}

}  // namespace qk::QKChartboost
