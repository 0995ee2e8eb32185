/*
 * Builds script tables that drive the host's ad clients by named events. makeBridge puts together
 * one table per network from two kinds of entry: "register" functions that listen for a host
 * event, and operations that send the host a call with named fields. The networks differ in their
 * event prefix, in a few event names and in the arguments of init. Three networks have a fixed
 * module each, while Adx instances are made on demand by newAdxInstance, which numbers them.
 */
#include "qklibrary/QKWPWrappers/WPAdBridges.hpp"

#include <cstdlib>

#include "platform/OptionReader.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKWPWrappers/WPHost.hpp"

namespace qk::WPAdBridges {

namespace {

struct State {
    explicit State(Loop&) {}
    // Number of the latest Adx instance. It only grows, so no two instances made under this state
    // share a name or receive each other's events.
    int adxInstances = 0;
};

// A text of digits as the number it writes; other values as they are.
Value asNumber(const Value& v) {
    if (!v.isString()) return v;
    const std::string& s = v.asString();
    char* end = nullptr;
    const double n = std::strtod(s.c_str(), &end);
    // The whole text must have been consumed: "123" becomes 123, while "12a" stays text. The check
    // for an empty text is needed because strtod then stops at the start, which is also the end,
    // and the text would pass as 0.
    if (s.empty() || end != s.c_str() + s.size()) return v;
    return Value(n);
}

Function forward(const Value& callback, bool successOnly) {
    return Function::fromVoid([callback, successOnly](const Values& a) {
        // Checked when the event arrives, not at registration, so registering nil is allowed and
        // the event is then ignored.
        if (!callback.isFunction()) return;
        // The loaded events hand the callback just their "success" field; the others hand it the
        // whole event.
        callback.asFunction()({successOnly ? arg(a, 0)["success"] : arg(a, 0)});
    });
}

}  // namespace

TablePtr makeBridge(Network network, int n) {
    std::string prefix;
    switch (network) {
        case Network::InMobi: prefix = "WP8InMobi-"; break;
        case Network::Smaato: prefix = "WP8Smaato-"; break;
        case Network::Vmax: prefix = "WP8Vmax-"; break;
        // The number keeps instances apart: instance 2 listens and calls under "WPAdx-2-". The
        // other networks ignore n.
        case Network::Adx: prefix = "WPAdx-" + std::to_string(n) + "-"; break;
    }
    // Adx reports the closing under a name of its own, so instance 2 waits for
    // "WPAdx-2-interstitialClosed" where Vmax waits for "WP8Vmax-didCloseEvent".
    const std::string closed = network == Network::Adx ? "interstitialClosed" : "didCloseEvent";
    auto bridge = Table::make();
    auto on = [&](const char* operation, const std::string& event, bool successOnly) {
        // The captures are copies because the function lives on in the table after makeBridge has
        // returned and its locals are gone.
        bridge->set(operation, Function::fromVoid([prefix, event, successOnly](const Values& a) {
                        WPHost::listen(prefix + event, forward(arg(a, 0), successOnly));
                    }));
    };
    auto send = [&](const char* operation, const std::string& call, std::vector<const char*> fields) {
        bridge->set(operation, Function::fromValue([prefix, call, fields](const Values& a) {
                        auto event = Table::make();
                        // Arguments are matched to field names by position: showBanner(10, 20,
                        // true) sends x = 10, y = 20 and onPhone = true. Arguments beyond the
                        // listed fields are dropped.
                        for (std::size_t i = 0; i < fields.size(); ++i) event->set(fields[i], arg(a, i));
                        return WPHost::call(prefix + call, event);
                    }));
    };
    on("registerDidClickCallback", "didClickEvent", false);
    on("registerInterstitialClosedCallback", closed, false);
    // The Smaato table lacks these two entries, so a script shared between networks has to check
    // for them before calling.
    if (network != Network::Smaato) {
        on("registerInterstitialClickedCallback", "interstitialClicked", false);
        on("registerBannerClickedCallback", "bannerClicked", false);
    }
    on("registerBannerLoadedCallback", "bannerLoadedEvent", true);
    on("registerInterstitialLoadedCallback", "interstitialLoadedEvent", true);
    on("registerBlockInterface", "willBlockUiEvent", false);
    send("hasInterstitialReady", "callHasInterstitialReady", {});
    switch (network) {
        case Network::InMobi: send("init", "callInit", {"appId"}); break;
        case Network::Smaato:
            // Written out instead of using send, because the two ad ids must go to the host as
            // numbers even when the script holds them as text. The publisher id is passed as it
            // came.
            bridge->set("init", Function::fromValue([prefix](const Values& a) {
                            return WPHost::call(prefix + "callInit", {{"publisherId", arg(a, 0)},
                                                                      {"bannerId", asNumber(arg(a, 1))},
                                                                      {"interstitialId", asNumber(arg(a, 2))}});
                        }));
            break;
        case Network::Vmax:
        case Network::Adx: send("init", "callInit", {"bannerId", "interstitialId"}); break;
    }
    send("setAutorefresh", "callSetAutorefresh", {"enabled"});
    send("showInterstitial", "callShowInterstitial", {});
    send("interstitialEnabled", "callSetInterstitialEnabled", {"enabled"});
    send("cacheInterstitial", "callCacheInterstitial", {});
    send("showBanner", "callShowBanner", {"x", "y", "onPhone"});
    send("hideBanner", "callHideBanner", {});
    if (network == Network::Adx) bridge->set("id", n);
    return bridge;
}

std::string newAdxInstance() {
    auto s = kernel::perLoop<State>(kernel::loop());
    // Counts up before use, so the first instance is "WPAdx-1".
    const int n = ++s->adxInstances;
    const std::string name = "WPAdx-" + std::to_string(n);
    // The host is told the name before the bridge is published, and the name plus "-" is the
    // prefix makeBridge gives to that instance's events, so the two must stay in step.
    WPHost::call("WP8AdxFactory-new", {{"instanceName", name}});
    // Loading a module of that name gives the instance, as the native factory's instances are.
    QKRequire::preload(name, Value(makeBridge(Network::Adx, n)));
    return name;
}

void defineModules(const std::string& libPath) {
    QKRequire::define(libPath + kInMobiModule, [](const std::string&) { return Value(makeBridge(Network::InMobi)); });
    QKRequire::define(libPath + kSmaatoModule, [](const std::string&) { return Value(makeBridge(Network::Smaato)); });
    QKRequire::define(libPath + kVmaxModule, [](const std::string&) { return Value(makeBridge(Network::Vmax)); });
    QKRequire::define(libPath + kAdxFactoryModule, [](const std::string&) {
        // "new" answers the instance's name, not its table; the script gets the bridge by
        // requiring that name.
        return Value(
            Table::make({{"new", Function::fromValue([](const Values&) { return Value(newAdxInstance()); })}}));
    });
}

}  // namespace qk::WPAdBridges
