/*
 * Checks how the ad network adapters load, set up their native plug-ins and answer requests, with
 * fakes in place of the plug-ins. One table describes each adapter's plug-in, parameters, expected
 * call sequence and error text; two tests walk it, once with no plug-in present and once with the
 * fakes installed. The remaining tests cover cases the table cannot hold: a missing advertising
 * id, size names, ids for the other device class, two instances of one adapter, and object
 * lifetime. Fakes have to be installed before the adapter is loaded, because loading is when a
 * missing plug-in is noticed.
 */
#include "qklibrary/QKNatives/PluginAdapter.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "AdapterTestSupport.hpp"
#include "platform/Log.hpp"

namespace qk {
namespace {

using testing_support::AdapterTest;
using testing_support::ServicesOptions;

// What sets each adapter apart at loading and set-up, on an iOS phone.
struct AdapterRow {
    const char* name;    // registry name
    const char* plugin;  // the plug-in the fake stands for
    // Supersonic is the one row with false: its absence must leave no line containing "missing" in
    // the log.
    bool printsMissing;  // the missing line at load
    const char* type;    // the type `init` is called for
    TablePtr params;     // parameters that set the network up
    // The plug-in's calls of the first `init`, the type's callbacks first.
    std::vector<std::string> setUp;
    // An empty string means that empty parameters are not refused, which also tells the set-up
    // test to skip its refusal step.
    const char* error;  // raised for empty parameters; nothing when empty
    // Tells whether the parameters are checked before the plug-in's presence. Chartboost raises
    // its error even with no plug-in, whereas Amazon without one raises nothing and just answers
    // false.
    bool errorWithoutPlugin;
};

// The "adx" row must stay last, since the set-up test takes the last fake to be the AdX factory.
// The order must also be the same on each call, because that test pairs fakes from one call with
// rows from another.
std::vector<AdapterRow> adapterRows() {
    using T = Table;
    // Some expected arguments come from outside the row: "version:1.0" and the Smaato number from
    // the build settings, "store-7" from the fixture's constructor, and "ad-1" from the native
    // info of the set-up test. The MoPub and Smaato rows also carry tablet ids, "ti" and "tb",
    // which must not turn up in the calls on a phone.
    return {
        {"chartboost",
         "QKNChartboost",
         true,
         "interstitial",
         T::make({{"appId", "a1"}, {"appSignature", "s1"}}),
         {"registerInterstitialClosedCallback", "registerInterstitialClickedCallback", "init a1 s1",
          "registerVideoCallbacks", "registerInterstitialLoadedCallback",
          "registerIncentivizedInterstitialLoadedCallback", "registerIncentivizedInterstitialClosedCallback"},
         "QKChartboost - missing app info",
         true},
        {"adcolony",
         "QKNAdcolony",
         true,
         "incentivizedInterstitial",
         T::make({{"appId", "a1"}, {"interstitialZoneID", "z1"}, {"rewardedZoneID", "z2"}}),
         {"init version:1.0,store:apple a1 z1 z2", "registerVideoCallbacks", "registerInterstitialLoadedCallback",
          "registerIncentivizedInterstitialLoadedCallback", "registerIncentivizedInterstitialClosedCallback"},
         "",
         false},
        {"amazon",
         "QKNAmazonAds",
         true,
         "banner",
         T::make({{"appId", "a1"}}),
         {"registerBlockInterface", "init a1", "setAutorefresh false", "registerBannerLoadedCallback"},
         "QKAds :: Error :: QKAmazonAds requires appId",
         false},
        {"applovin",
         "QKNAppLovin",
         true,
         "incentivizedInterstitial",
         T::make(),
         {"registerIncentivizedInterstitialClickedCallback", "init", "registerVideoCallbacks",
          "registerInterstitialLoadedCallback", "registerIncentivizedInterstitialLoadedCallback",
          "registerIncentivizedInterstitialClosedCallback"},
         "",
         false},
        {"inmobi",
         "QKNInMobi",
         true,
         "banner",
         T::make({{"appId", "a1"}, {"autorefresh", true}}),
         {"registerBlockInterface", "init a1", "setAutorefresh true", "registerBannerLoadedCallback",
          "registerInterstitialLoadedCallback"},
         "QKAds :: Error :: QKInMobi requires appId",
         false},
        {"mopub",
         "QKNMoPub",
         true,
         "banner",
         T::make({{"phoneBannerId", "b1"},
                  {"phoneInterstitialId", "i1"},
                  {"phoneIncentivizedInterstitialId", "r1"},
                  {"tabletInterstitialId", "ti"}}),
         {"registerBlockInterface", "registerBannerClickedCallback", "init i1 store-7 r1", "registerVideoCallbacks",
          "setAutorefresh false", "registerBannerLoadedCallback", "registerInterstitialLoadedCallback",
          "registerIncentivizedInterstitialLoadedCallback", "registerIncentivizedInterstitialClosedCallback"},
         "QKAds :: Error :: QKMoPub requires at least one bannerId or one interstitialId",
         true},
        {"mobilecore",
         "QKNMobileCore",
         true,
         "interstitial",
         T::make(),
         {"registerInterstitialClosedCallback", "registerInterstitialClickedCallback", "init",
          "registerInterstitialLoadedCallback", "registerRemoveBackKeyListener"},
         "",
         false},
        {"smaato",
         "QKNSmaato",
         true,
         "interstitial",
         T::make({{"phoneBannerId", "b1"}, {"phoneInterstitialId", "i1"}, {"tabletBannerId", "tb"}}),
         {"registerInterstitialClosedCallback", "init 1234567890 b1 i1", "setAutorefresh false",
          "registerBannerLoadedCallback", "registerInterstitialLoadedCallback"},
         "QKAds :: Error :: QKSmaato requires at least one bannerId or one interstitialId",
         true},
        {"startapp",
         "QKNStartApp",
         true,
         "interstitial",
         T::make({{"devId", "d1"}, {"appId", "a1"}}),
         {"registerInterstitialClosedCallback", "registerInterstitialClickedCallback", "init d1 a1",
          "setAutorefresh false", "registerBannerLoadedCallback", "registerInterstitialLoadedCallback"},
         "QKAds :: Error :: QKStartApp requires devId and appId",
         false},
        {"supersonic",
         "plugin.supersonic",
         false,
         "incentivizedInterstitial",
         T::make({{"appKey", "k1"}}),
         {"init ad-1 k1", "registerVideoCallbacks", "registerInterstitialLoadedCallback",
          "registerIncentivizedInterstitialLoadedCallback", "registerIncentivizedInterstitialClosedCallback",
          "registerIncentivizedInterstitialAvailabilityChangedCallback"},
         "",
         false},
        {"vmax",
         "QKNVmax",
         true,
         "banner",
         T::make({{"bannerId", "b1"}, {"interstitialId", "i1"}}),
         {"registerBlockInterface", "init b1 i1", "setAutorefresh false", "registerBannerLoadedCallback",
          "registerInterstitialLoadedCallback"},
         "",
         false},
        {"vungle",
         "QKNVungle",
         true,
         "incentivizedInterstitial",
         T::make({{"appId", "a1"}}),
         {"registerIncentivizedInterstitialClickedCallback", "init a1", "registerVideoCallbacks",
          "registerInterstitialInvalidatedCallback", "registerIncentivizedInterstitialClosedCallback",
          "registerIncentivizedInterstitialAvailabilityChangedCallback"},
         "QKVungle - missing app info",
         true},
        {"leadbolt",
         "plugin.leadbolt",
         true,
         "interstitial",
         T::make({{"apiKey", "k1"}}),
         {"startSession k1", "init {table}"},
         "",
         false},
        {"adx",
         "QKNAdXFactory",
         true,
         "banner",
         T::make({{"bannerId", "b1"}, {"interstitialId", "i1"}}),
         {"registerBlockInterface", "registerBannerClickedCallback", "init b1 i1", "setAutorefresh false",
          "registerBannerLoadedCallback", "registerInterstitialLoadedCallback"},
         "QKAds :: Error :: QKAdX requires at least a bannerId or an interstitialId",
         true},
    };
}

// Adds the build settings and the store id that the expected `init` calls in the table quote, so a
// change here has to be matched there.
class AdaptersTest : public AdapterTest {
protected:
    static ServicesOptions options() {
        ServicesOptions o;
        o.buildSettings = R"({"appName": "Corvenna", "version": "1.0", "versionCode": 5, "usesFeatures": [],
                              "smaatoPublisherId": 1234567890})";
        return o;
    }
    // The store id is written in the body, after the base has been constructed with the options.
    // It is the second argument of MoPub's `init i1 store-7 r1`.
    AdaptersTest() : AdapterTest(options()) { QKGlobals::configQK()->set("appstoreID", "store-7"); }
};

// No fake is installed, so each adapter must load, refuse to set up and still answer whatever it
// is asked. A caller waiting on a callback would otherwise hang when a plug-in is absent.
TEST_F(AdaptersTest, WithoutTheirPluginsAdaptersSayWhatIsMissingAndAnswerAsAbsent) {
    for (const AdapterRow& row : adapterRows()) {
        SCOPED_TRACE(row.name);
        // Opened before `load`, as the missing line is printed while loading, and opened per row
        // so that one adapter's line cannot satisfy another's check.
        ScopedLogCapture log;
        const auto network = load(row.name);
        ASSERT_TRUE(network);
        const std::string missing = std::string("Vantor Enterprise: ") + row.plugin + " missing.";
        EXPECT_EQ(log.contains(missing), row.printsMissing);
        if (!row.printsMissing) {
            EXPECT_FALSE(log.contains("missing")) << "loaded silently";
        }
        EXPECT_FALSE(network->isAvailable());

        // `raised` yields the error text, or an empty string when nothing is raised, so one
        // comparison covers both kinds of row.
        const std::string error = raised([&] { network->init(Value(Table::make()), callbacksOf(row.type)); });
        EXPECT_EQ(error, row.errorWithoutPlugin ? row.error : "") << "empty parameters without the plug-in";
        // Valid parameters do not help without the plug-in: `init` answers false instead of
        // raising.
        EXPECT_FALSE(network->init(Value(row.params), callbacksOf(row.type)));

        Answers answers;
        const bool deferred = std::string(row.name) == "vungle";  // it answers every prepare after 0 ms
        // Adapters differ in the operations they provide, so each group of checks runs only where
        // the operation is offered.
        if (network->offers(NetworkModule::Operation::prepareInterstitial)) {
            network->prepareInterstitial("menu", answers.callback());
            if (deferred) run(1);
            // Asserted, not expected, because the next line reads the first answer. The count also
            // catches a request that is answered twice.
            ASSERT_EQ(answers.got.size(), 1u);
            EXPECT_FALSE(answers.got[0].first);
            EXPECT_TRUE(network->validateCache(Table::make()));
            EXPECT_FALSE(network->getPreparedInterstitial("menu"));
        }
        if (network->offers(NetworkModule::Operation::prepareIncentivizedInterstitial)) {
            // The recorder is shared with the interstitial check above; without clearing, that
            // answer would be counted here as well.
            answers.got.clear();
            network->prepareIncentivizedInterstitial(answers.callback());
            if (deferred) run(1);
            ASSERT_EQ(answers.got.size(), 1u);
            EXPECT_FALSE(answers.got[0].first);
        }
        if (network->offers(NetworkModule::Operation::showBanner)) {
            std::vector<std::pair<bool, std::string>> banners;
            network->showBanner(10, 20, std::nullopt, [&](bool ok, const std::optional<std::string>& name) {
                banners.emplace_back(ok, name.value_or(""));
            });
            EXPECT_EQ(banners, (std::vector<std::pair<bool, std::string>>{{false, row.name}}))
                << "a banner fails before the request returns";
        }
        // Called on each adapter without asking `offers`, so both have to be harmless when there
        // is nothing to show.
        network->showMoreGames();
        network->displayInterstitial(Table::make(), "menu");
    }
    // Looked at after the loop, so it covers the callbacks handed to `init` for the whole table.
    EXPECT_TRUE(heard.empty()) << "nothing is called back without a plug-in";
}

// Installs a fake for each row, then compares the complete list of calls made by the first
// successful `init`. Equality of the lists checks the order and also rules out extra calls.
TEST_F(AdaptersTest, WithTheirPluginsAdaptersSetThemUpInTheirOrderOnce) {
    // Supersonic skips its set-up without an advertising id, so one has to be there before the
    // rows run.
    test::ScopedNativeInfo nativeInfo(Value("ad-1"));
    // Held through pointers so that each fake stays at its address while the vector grows.
    std::vector<std::unique_ptr<test::ScopedFakeAdPlugin>> fakes;
    for (const AdapterRow& row : adapterRows()) fakes.push_back(std::make_unique<test::ScopedFakeAdPlugin>(row.plugin));
    // The AdX factory makes the instance's own native module.
    test::ScopedFakeAdPlugin adxInstance("QKNAdX-1");
    (*fakes.back())->answers["new"] = Value("QKNAdX-1");

    const auto rows = adapterRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const AdapterRow& row = rows[i];
        SCOPED_TRACE(row.name);
        // For AdX the row names the factory, but `init` and the registrations go to the instance
        // the factory made, so that fake is the one to inspect.
        test::FakeAdPlugin& plugin = std::string(row.name) == "adx" ? *adxInstance : **fakes[i];
        ScopedLogCapture log;
        const auto network = load(row.name);
        ASSERT_TRUE(network);
        EXPECT_FALSE(log.contains("missing"));
        EXPECT_EQ(network->isAvailable(), std::string(row.name) != "vmax") << "vmax offers no isAvailable";

        // Rows without an error are skipped because their `init` would accept the empty table and
        // set the network up, leaving no first set-up to compare below.
        if (*row.error) {
            EXPECT_EQ(raised([&] { network->init(Value(Table::make()), callbacksOf(row.type)); }), row.error);
        }
        // Drops what loading and the refused `init` may have recorded, so the list starts at the
        // accepted call. That call must still run the full set-up, which shows that a refusal does
        // not mark the network as ready.
        plugin.calls.clear();
        EXPECT_TRUE(network->init(Value(row.params), callbacksOf(row.type)));
        EXPECT_EQ(plugin.calls, row.setUp);

        // A second type's `init` registers that type's callbacks only and answers the ready flag.
        plugin.calls.clear();
        EXPECT_TRUE(network->init(Value(row.params), callbacksOf(row.type)));
        // Registrations may be repeated, but a second "init", "setAutorefresh" or "startSession"
        // fails here. A plug-in that receives no calls at all passes too.
        for (const auto& call : plugin.calls) EXPECT_EQ(call.rfind("register", 0), 0u) << call;
    }
}

// This test installs no native info, so there is no advertising id. `init` then warns, leaves the
// plug-in alone and answers false, while `isAvailable` still reports the plug-in's presence; the
// two must not be taken for the same thing.
TEST_F(AdaptersTest, SupersonicWithoutAnAdvertisingIdStaysUnreadyUntilOneIsThere) {
    test::ScopedFakeAdPlugin plugin("plugin.supersonic");
    const auto network = load("supersonic");
    ScopedLogCapture log;
    EXPECT_FALSE(network->init(Value(Table::make({{"appKey", "k1"}})), callbacksOf("interstitial")));
    EXPECT_TRUE(log.contains("QKAds :: Warning :: Failed to get Advertising Id - Skipping Supersonic Init"));
    EXPECT_TRUE(plugin->callsOf("init").empty());
    EXPECT_TRUE(network->isAvailable()) << "the plug-in is there, the network is not ready";
}

// The message repeats the device flag and the parameter as given, and is compared in full. The
// default and "largeBanner" are accepted, so for them the raised text is empty.
TEST_F(AdaptersTest, InMobiNamesAnUnknownTabletBannerSizeWithTheFlags) {
    test::setPlatformFlags(false, true);
    test::ScopedFakeAdPlugin plugin("QKNInMobi");
    const auto network = load("inmobi");
    struct Case {
        const char* label;
        // A `Value` and not a string, so that an empty one can stand for a size that was not
        // given.
        Value size;
        const char* error;
    };
    for (const Case& c : {
             Case{"an unknown name", "medium",
                  "QKAds :: Error :: QKInMobi received unknown bannerSize: medium (tablet: true, "
                  "info.tabletBannerSize: medium)"},
             Case{"the default", Value(), ""},
             Case{"largeBanner", "largeBanner", ""},
         }) {
        SCOPED_TRACE(c.label);
        auto params = Table::make({{"appId", "a1"}});
        params->set("tabletBannerSize", c.size);
        EXPECT_EQ(raised([&] { network->init(Value(params), callbacksOf("banner")); }), c.error);
    }
}

// The parameters are valid as a whole, so both networks set up, but they hold nothing for a
// tablet. MoPub then leaves its plug-in alone, while Smaato still initializes its own with the
// publisher id and "nil" for both ad ids.
TEST_F(AdaptersTest, MoPubAndSmaatoRequestOnlyWhatTheirDeviceClassHasIdsFor) {
    test::setPlatformFlags(false, true);
    test::ScopedFakeAdPlugin mopub("QKNMoPub");
    test::ScopedFakeAdPlugin smaato("QKNSmaato");
    const auto mopubNetwork = load("mopub");
    const auto smaatoNetwork = load("smaato");
    // Phone ids only, on a tablet.
    const auto params = Value(Table::make({{"phoneBannerId", "b1"}, {"phoneInterstitialId", "i1"}}));
    ASSERT_TRUE(mopubNetwork->init(params, callbacksOf("interstitial")));
    ASSERT_TRUE(smaatoNetwork->init(params, callbacksOf("interstitial")));
    EXPECT_TRUE(mopub->callsOf("init").empty()) << "no interstitial id, no plug-in init";
    EXPECT_EQ(smaato->callsOf("init"), std::vector<std::string>{"init 1234567890 nil nil"});

    // With no id for the device class, the answer comes before `prepareInterstitial` returns, so
    // no time has to be run before counting it.
    for (const auto& network : {mopubNetwork, smaatoNetwork}) {
        Answers answers;
        network->prepareInterstitial("menu", answers.callback());
        ASSERT_EQ(answers.got.size(), 1u);
        EXPECT_FALSE(answers.got[0].first);
    }
    Answers rewarded;
    mopubNetwork->prepareIncentivizedInterstitial(rewarded.callback());
    ASSERT_EQ(rewarded.got.size(), 1u);
    EXPECT_FALSE(rewarded.got[0].first);
    // The failures above must come from the adapters themselves: the plug-ins were never asked to
    // cache anything.
    EXPECT_TRUE(mopub->callsOf("cacheInterstitial").empty());
    EXPECT_TRUE(mopub->callsOf("cacheIncentivizedInterstitial").empty());
    EXPECT_TRUE(smaato->callsOf("cacheInterstitial").empty());
}

// Both adapters come from the same code and the same factory, so anything kept in shared state
// instead of per instance would show in the checks on the other one.
TEST_F(AdaptersTest, TwoAdXInstancesKeepTheirOwnPluginsAndState) {
    test::ScopedFakeAdPlugin factory("QKNAdXFactory");
    test::ScopedFakeAdPlugin first("QKNAdX-1");
    test::ScopedFakeAdPlugin second("QKNAdX-2");
    int made = 0;
    // The counter makes the factory hand out "QKNAdX-1" to the first adapter and "QKNAdX-2" to the
    // second, matching the two fakes above.
    factory->handlers["new"] = [&](const Values&) { return Value("QKNAdX-" + std::to_string(++made)); };
    const auto a = load("adx");
    const auto b = load("adx-2");
    ASSERT_NE(a, b);
    // Loading a name again returns the adapter already made, so its set-up and its prepared ads
    // are kept; a different name gets an adapter of its own.
    EXPECT_EQ(load("adx"), a) << "one instance per registry name";
    ASSERT_TRUE(a->init(Value(Table::make({{"interstitialId", "i1"}})), callbacksOf("interstitial")));
    ASSERT_TRUE(b->init(Value(Table::make({{"interstitialId", "i2"}})), callbacksOf("interstitial")));
    EXPECT_EQ(first->callsOf("init"), std::vector<std::string>{"init nil i1"});
    EXPECT_EQ(second->callsOf("init"), std::vector<std::string>{"init nil i2"});

    Answers answers;
    a->prepareInterstitial("menu", answers.callback());
    // The report goes through the first plug-in only. It completes the request on `a` and leaves
    // an ad prepared there, while `b`, set up in the same way, must stay empty.
    first->fire("registerInterstitialLoadedCallback", {true});
    ASSERT_EQ(answers.got.size(), 1u);
    EXPECT_TRUE(answers.got[0].first);
    EXPECT_TRUE(a->getPreparedInterstitial("menu"));
    EXPECT_FALSE(b->getPreparedInterstitial("menu")) << "the other instance holds nothing";
}

// An adapter is held by its module and by what its plug-in keeps; a pending answer or timer keeps
// the adapter, its ad objects and the callbacks it was handed alive.
TEST_F(AdaptersTest, PendingAnswersAndTimersKeepTheAdapterAndItsCallbacksAlive) {
    test::ScopedFakeAdPlugin plugin("QKNAdcolony");
    // Weak pointers watch the two objects without keeping them alive, so whether they have expired
    // tells if something else still holds them.
    std::weak_ptr<NetworkModule> weakNetwork;
    std::weak_ptr<int> weakCaller;
    bool answered = false;
    {
        auto network = load("adcolony");
        ASSERT_TRUE(network->init(Value(Table::make()), callbacksOf("interstitial")));
        weakNetwork = network;
        // The callback captures this pointer by value. Once the block ends, the copy inside the
        // callback is the one strong reference left, so the weak pointer expires as soon as the
        // callback is dropped.
        auto caller = std::make_shared<int>(1);
        weakCaller = caller;
        // Set before the request, so that the plug-in reports an interstitial as ready when the
        // adapter asks.
        plugin->answers["hasInterstitialReady"] = Value(true);
        network->prepareInterstitial(
            "menu", [caller, &answered](bool ok, const TablePtr& ad) { answered = ok && ad && *caller == 1; });
    }
    // Nothing but the timer and the plug-in's listeners hold them now.
    EXPECT_FALSE(weakCaller.expired()) << "the pending answer keeps the caller's callback";
    // The answer is given from a timer, so time has to advance before it arrives. The callback
    // reads `*caller`, which means a true `answered` also shows that the captured object was still
    // intact.
    run(1);
    EXPECT_TRUE(answered);
    // Checked after the timer has run, when the pending answer is gone: the adapter must still be
    // held by its module or by the listeners its plug-in keeps.
    EXPECT_FALSE(weakNetwork.expired());
}

}  // namespace
}  // namespace qk
