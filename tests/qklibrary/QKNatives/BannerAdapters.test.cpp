// The banner adapters over fake plug-ins: the banner's size for the device class, the anchor, the
// point conversion, the arguments each plug-in takes, and the one pending answer.

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "AdapterTestSupport.hpp"
#include "platform/Json.hpp"
#include "qklibrary/QKAds/QKAds.hpp"
#include "qklibrary/QKAds/QKBanner.hpp"
#include "qklibrary/QKNativeInfo.hpp"

namespace qk {
namespace {

using testing_support::AdapterTest;
using testing_support::ServicesOptions;

// Content points are doubled by the device's native point conversion, so a converted point shows.
constexpr double kPointScale = 2;

// Shared ground for the banner tests: it feeds the adapters fixed build settings, records what a
// banner request is answered with, and reads back what the fake plug-in was asked. The
// parameterized suites below derive from it and add no state.
class BannerAdaptersTest : public AdapterTest {
protected:
    // Static because the result goes to the base class constructor, which runs before this object
    // has members to read. The publisher id reaches Smaato's plug-in as the first `init` argument,
    // so the Smaato test below expects the same digits.
    static ServicesOptions options() {
        ServicesOptions o;
        o.buildSettings = R"({"appName": "Corvenna", "version": "1.0", "versionCode": 5, "usesFeatures": [],
                              "smaatoPublisherId": 1234567890})";
        return o;
    }
    BannerAdaptersTest() : AdapterTest(options()) {}

    using Banners = std::vector<std::pair<bool, std::string>>;
    // The callback holds a reference to `banners`, so the vector has to outlive any report the
    // fake plug-in may still fire. An answer without a name is recorded as "?", which keeps it
    // distinct from the registry names the tests compare with.
    NetworkModule::OnLoaded recordInto(Banners& banners) {
        return [&banners](bool ok, const std::optional<std::string>& name) {
            banners.emplace_back(ok, name.value_or("?"));
        };
    }

    // The native size of a nominal one on the device of the run.
    static std::pair<double, double> nativeSize(double width, double height) {
        return QKNativeInfo::convertVantorSizeToNative(width, height);
    }

    // The arguments of the plug-in's last `showBanner`, or nothing.
    static std::optional<Values> lastShowBanner(const test::FakeAdPlugin& plugin) {
        // `calls` and `args` run in parallel, so the index of a matching call also finds its
        // arguments. Later matches overwrite earlier ones, and the result is a copy that stays
        // valid when the plug-in records more calls.
        std::optional<Values> found;
        for (std::size_t i = 0; i < plugin.calls.size(); ++i) {
            // `rfind` with position 0 is a prefix test. It is needed because a recorded call
            // carries its arguments in the same string, as in "showBanner 20 40".
            if (plugin.calls[i].rfind("showBanner", 0) == 0) found = plugin.args[i];
        }
        return found;
    }

    // Optional so that a test can choose the point scale in its own body, after the platform flags
    // are set. Tests that leave it empty run without a native conversion of their own, and once
    // filled it lasts until the fixture is destroyed.
    std::optional<test::ScopedNativeInfo> nativeInfo;
};

// What one adapter asks its plug-in for a banner anchored at {0.5, 1} at content point (200, 400).
struct BannerRow {
    const char* label;
    const char* name;    // registry name
    const char* plugin;  // the plug-in the fake stands for
    bool tablet;
    TablePtr params;
    double width, height;             // nominal banner size
    // When false, the expected point is left in content units, a scale of 1 instead of
    // `kPointScale`; the Amazon rows are the ones that do this.
    bool converted;                   // the point reaches the plug-in in native units
    std::vector<Value> trailingArgs;  // the plug-in's `showBanner` arguments after the point
};

// Builds the table afresh on each call. It is also called outside a running test, for the row
// count and the test names, so a row must not depend on fixture state.
std::vector<BannerRow> bannerRows() {
    using T = Table;
    // The size is what the adapter has to assume for the anchor, while the trailing arguments are
    // what it tells the plug-in, and the two are checked separately. StartApp shows why: the
    // unknown name "huge" still reaches the plug-in as given, but the corner is computed from 320
    // by 50. "smallBanner" is not one size either: 600 by 90 for Amazon, 468 by 60 for InMobi and
    // 480 by 60 for AdX.
    return {
        {"mopub on a phone",
         "mopub",
         "QKNMoPub",
         false,
         T::make({{"phoneBannerId", "b1"}, {"phoneInterstitialId", "i1"}}),
         320,
         50,
         true,
         {"b1", true}},
        {"mopub on a tablet",
         "mopub",
         "QKNMoPub",
         true,
         T::make({{"tabletBannerId", "b2"}}),
         728,
         90,
         true,
         {"b2", false}},
        {"amazon on a phone, content points",
         "amazon",
         "QKNAmazonAds",
         false,
         T::make({{"appId", "a1"}}),
         320,
         50,
         false,
         {true, "smallBanner"}},
        {"amazon on a tablet, large",
         "amazon",
         "QKNAmazonAds",
         true,
         T::make({{"appId", "a1"}, {"tabletBannerSize", "largeBanner"}}),
         728,
         90,
         false,
         {false, "largeBanner"}},
        {"amazon on a tablet, small by default",
         "amazon",
         "QKNAmazonAds",
         true,
         T::make({{"appId", "a1"}}),
         600,
         90,
         false,
         {false, "smallBanner"}},
        {"inmobi on a phone", "inmobi", "QKNInMobi", false, T::make({{"appId", "a1"}}), 320, 50, true, {"phone"}},
        {"inmobi on a tablet, small by default",
         "inmobi",
         "QKNInMobi",
         true,
         T::make({{"appId", "a1"}}),
         468,
         60,
         true,
         {"smallBanner"}},
        {"inmobi on a tablet, large",
         "inmobi",
         "QKNInMobi",
         true,
         T::make({{"appId", "a1"}, {"tabletBannerSize", "largeBanner"}}),
         728,
         90,
         true,
         {"largeBanner"}},
        {"smaato on a tablet",
         "smaato",
         "QKNSmaato",
         true,
         T::make({{"tabletBannerId", "b1"}}),
         728,
         90,
         true,
         {false}},
        {"startapp smallLandscape on a phone",
         "startapp",
         "QKNStartApp",
         false,
         T::make({{"devId", "d1"}, {"appId", "a1"}, {"phoneBannerSize", "smallLandscape"}}),
         480,
         50,
         true,
         {"smallLandscape"}},
        {"startapp an unknown name on a phone",
         "startapp",
         "QKNStartApp",
         false,
         T::make({{"devId", "d1"}, {"appId", "a1"}, {"phoneBannerSize", "huge"}}),
         320,
         50,
         true,
         {"huge"}},
        {"startapp on a phone by default",
         "startapp",
         "QKNStartApp",
         false,
         T::make({{"devId", "d1"}, {"appId", "a1"}}),
         320,
         50,
         true,
         {"smallPortrait"}},
        {"startapp on a tablet by default",
         "startapp",
         "QKNStartApp",
         true,
         T::make({{"devId", "d1"}, {"appId", "a1"}}),
         768,
         90,
         true,
         {"largePortrait"}},
        {"startapp largeLandscape on a tablet",
         "startapp",
         "QKNStartApp",
         true,
         T::make({{"devId", "d1"}, {"appId", "a1"}, {"tabletBannerSize", "largeLandscape"}}),
         1024,
         90,
         true,
         {"largeLandscape"}},
        {"vmax on a tablet", "vmax", "QKNVmax", true, T::make({{"bannerId", "b1"}}), 320, 50, true, {}},
        {"adx on a phone", "adx", "QKNAdX-1", false, T::make({{"bannerId", "b1"}}), 320, 50, true, {"phone"}},
        {"adx on a tablet, small by default",
         "adx",
         "QKNAdX-1",
         true,
         T::make({{"bannerId", "b1"}}),
         480,
         60,
         true,
         {"smallBanner"}},
        {"adx on a tablet, another size",
         "adx",
         "QKNAdX-1",
         true,
         T::make({{"bannerId", "b1"}, {"tabletBannerSize", "leaderboard"}}),
         728,
         90,
         true,
         {"leaderboard"}},
    };
}

// Each row runs in a fresh run of its own, as a device is one class for its whole life.
class BannerRowTest : public BannerAdaptersTest, public ::testing::WithParamInterface<std::size_t> {};

// Runs one row from load to answer: device class and scale first, then the fakes, then the
// adapter, which is asked for a banner and compared with the corner worked out here from the row's
// nominal size.
TEST_P(BannerRowTest, AnAnchoredBannerIsAskedAtItsCornerInTheNetworksUnits) {
    const BannerRow row = bannerRows()[GetParam()];
    SCOPED_TRACE(row.label);
    // The device class decides which ids and sizes apply, so it is set before the adapter is
    // loaded and set up.
    test::setPlatformFlags(false, row.tablet);
    nativeInfo.emplace(Value(), std::make_pair(kPointScale, kPointScale));
    // The factory is needed by the AdX rows alone, but faking it in each run is harmless to the
    // rest. Its "new" answers the module name "QKNAdX-1", which is the name those rows give to
    // `plugin`, so the instance's calls land in the fake that is inspected.
    test::ScopedFakeAdPlugin factory("QKNAdXFactory");
    factory->answers["new"] = Value("QKNAdX-1");
    test::ScopedFakeAdPlugin plugin(row.plugin);

    const auto network = load(row.name);
    ASSERT_TRUE(network->init(Value(row.params), callbacksOf("banner")));
    Banners banners;
    network->showBanner(200, 400, BannerAnchor{0.5, 1}, recordInto(banners));
    // The request must stay open until the plug-in reports; an answer given from inside
    // `showBanner` would show up here.
    EXPECT_TRUE(banners.empty()) << "the plug-in answers";

    const auto [w, h] = nativeSize(row.width, row.height);
    // The scale is applied after the anchor is taken off. If the native size equalled the nominal
    // 320 by 50, the corner would be (200 - 160, 400 - 50) = (40, 350), sent as (80, 700) when
    // converted and as (40, 350) when not.
    const double scale = row.converted ? kPointScale : 1;
    const auto args = lastShowBanner(*plugin);
    ASSERT_TRUE(args);
    // Exactly two coordinates plus the row's own arguments. The assertion also guards the indexing
    // below, and it makes an extra argument fail even where the leading ones match.
    ASSERT_EQ(args->size(), 2 + row.trailingArgs.size());
    EXPECT_NEAR((*args)[0].numberOr(-1), (200 - 0.5 * w) * scale, 1e-9) << "x less half the width";
    EXPECT_NEAR((*args)[1].numberOr(-1), (400 - h) * scale, 1e-9) << "y less the height";
    for (std::size_t i = 0; i < row.trailingArgs.size(); ++i) EXPECT_EQ((*args)[2 + i], row.trailingArgs[i]) << i;

    // The plug-in reports success without a name; the adapter adds its registry name, which is
    // what the caller receives.
    plugin->fire("registerBannerLoadedCallback", {true});
    EXPECT_EQ(banners, (Banners{{true, row.name}}));
}

// The parameter is an index into `bannerRows()`, and both sides rebuild the table, so its order
// must not vary between calls.
INSTANTIATE_TEST_SUITE_P(Adapters, BannerRowTest, ::testing::Range<std::size_t>(0, bannerRows().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             std::string label = bannerRows()[info.param].label;
                             // GoogleTest takes only letters, digits and underscores in a name, so
                             // "mopub on a phone" becomes "mopub_on_a_phone". Names must also be
                             // unique: two labels that differ in punctuation alone would collide.
                             // The cast is there because `isalnum` is undefined for negative
                             // values.
                             for (char& c : label)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return label;
                         });

// With no anchor nothing is subtracted, so (10, 20) is merely doubled to "20 40". The request also
// passes a null callback, which the adapter has to accept, and Vmax sets up from an empty
// parameter table.
TEST_F(BannerAdaptersTest, WithoutAnAnchorTheBannersTopLeftCornerIsThePoint) {
    nativeInfo.emplace(Value(), std::make_pair(kPointScale, kPointScale));
    test::ScopedFakeAdPlugin plugin("QKNVmax");
    const auto network = load("vmax");
    ASSERT_TRUE(network->init(Value(Table::make()), callbacksOf("banner")));
    network->showBanner(10, 20, std::nullopt, nullptr);
    EXPECT_EQ(plugin->callsOf("showBanner"), std::vector<std::string>{"showBanner 20 40"});
    network->hideBanner();
    EXPECT_EQ(plugin->callsOf("hideBanner"), std::vector<std::string>{"hideBanner"});
}

// The adapter keeps one callback slot. A new request overwrites it, and a report does not empty
// it, so the `true` and the later `false` both go to the second caller.
TEST_F(BannerAdaptersTest, OnlyTheLastRequestIsAnsweredAndEveryLaterReportReachesIt) {
    test::ScopedFakeAdPlugin plugin("QKNInMobi");
    const auto network = load("inmobi");
    ASSERT_TRUE(network->init(Value(Table::make({{"appId", "a1"}})), callbacksOf("banner")));
    Banners first, second;
    network->showBanner(0, 0, std::nullopt, recordInto(first));
    network->showBanner(0, 0, std::nullopt, recordInto(second));
    plugin->fire("registerBannerLoadedCallback", {true});
    plugin->fire("registerBannerLoadedCallback", {false});
    EXPECT_TRUE(first.empty()) << "the replaced request is never answered";
    EXPECT_EQ(second, (Banners{{true, "inmobi"}, {false, "inmobi"}}));
}

// Whether MoPub asks its plug-in for a banner, on a phone, by the ids it is given.
struct MoPubCase {
    const char* label;
    std::vector<std::pair<const char*, const char*>> ids;
    // A missing argument is recorded as "nil": "init i1 nil nil" has an interstitial id but no
    // store id and no rewarded id.
    std::vector<std::string> init;  // the plug-in's `init` calls
    bool asksForBanner;
};

// Setting up, initializing the plug-in and asking for a banner are three separate decisions.
// Banner ids alone give a banner without any plug-in `init`; a tablet id on a phone is enough for
// the adapter's `init` to succeed, yet leads to neither call.
std::vector<MoPubCase> moPubCases() {
    return {
        {"banner ids only", {{"phoneBannerId", "b1"}, {"tabletBannerId", "b2"}}, {}, true},
        {"interstitial ids only", {{"phoneInterstitialId", "i1"}}, {"init i1 nil nil"}, false},
        {"a tablet banner id on a phone", {{"tabletBannerId", "b2"}}, {}, false},
    };
}

class MoPubIdsTest : public BannerAdaptersTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(MoPubIdsTest, BannerIdsDecideWhetherThePluginIsAsked) {
    const MoPubCase c = moPubCases()[GetParam()];
    SCOPED_TRACE(c.label);
    test::ScopedFakeAdPlugin plugin("QKNMoPub");
    const auto network = load("mopub");
    const TablePtr params = Table::make();
    for (const auto& [key, id] : c.ids) params->set(key, id);
    ASSERT_TRUE(network->init(Value(params), callbacksOf("banner")));
    EXPECT_EQ(plugin->callsOf("init"), c.init);
    Banners banners;
    network->showBanner(0, 0, std::nullopt, recordInto(banners));
    EXPECT_EQ(plugin->callsOf("showBanner").size(), c.asksForBanner ? 1u : 0u);
    // The failure case is answered synchronously, since no plug-in call was made that could answer
    // it later. In the other case the request simply stays pending, as nothing is fired here.
    if (!c.asksForBanner) {
        EXPECT_EQ(banners, (Banners{{false, "mopub"}})) << "failed before the request returns";
    }
}

INSTANTIATE_TEST_SUITE_P(Ids, MoPubIdsTest, ::testing::Range<std::size_t>(0, moPubCases().size()));

// One network serves two ad types, and each type calls `init`. The second call has to return true
// without reaching the plug-in's `init` or `setAutorefresh` again, hence the lists of exactly one
// call.
TEST_F(BannerAdaptersTest, SmaatoSetsUpOnceWithThePublisherIdAndAnswersItsSecondType) {
    test::ScopedFakeAdPlugin plugin("QKNSmaato");
    const auto network = load("smaato");
    const auto params = Value(Table::make({{"phoneBannerId", "b1"}, {"phoneInterstitialId", "i1"}}));
    ASSERT_TRUE(network->init(params, callbacksOf("banner")));
    EXPECT_TRUE(network->init(params, callbacksOf("interstitial"))) << "the second type's init";
    EXPECT_EQ(plugin->callsOf("init"), std::vector<std::string>{"init 1234567890 b1 i1"});
    EXPECT_EQ(plugin->callsOf("setAutorefresh"), std::vector<std::string>{"setAutorefresh false"});
}

TEST_F(BannerAdaptersTest, TwoAdXInstancesAnswerTheirBannersWithTheirOwnNames) {
    test::ScopedFakeAdPlugin factory("QKNAdXFactory");
    test::ScopedFakeAdPlugin first("QKNAdX-1");
    test::ScopedFakeAdPlugin second("QKNAdX-2");
    int made = 0;
    // Numbers the modules in the order they are asked for. "adx" comes before "adx-2" in both
    // loading and set-up, so it gets "QKNAdX-1" and the other gets "QKNAdX-2".
    factory->handlers["new"] = [&](const Values&) { return Value("QKNAdX-" + std::to_string(++made)); };
    const auto a = load("adx");
    const auto b = load("adx-2");
    ASSERT_TRUE(a->init(Value(Table::make({{"bannerId", "b1"}})), callbacksOf("banner")));
    ASSERT_TRUE(b->init(Value(Table::make({{"bannerId", "b2"}})), callbacksOf("banner")));
    Banners banners;
    a->showBanner(0, 0, std::nullopt, recordInto(banners));
    b->showBanner(0, 0, std::nullopt, recordInto(banners));
    // Fired in the reverse order of the requests, so that an answer matched by request order
    // instead of by instance would carry the wrong name.
    second->fire("registerBannerLoadedCallback", {true});
    first->fire("registerBannerLoadedCallback", {false});
    EXPECT_EQ(banners, (Banners{{true, "adx-2"}, {false, "adx"}}));
    EXPECT_EQ(first->callsOf("showBanner").size(), 1u);
    EXPECT_EQ(second->callsOf("showBanner").size(), 1u);
}

// InMobi checks the size name during set-up and raises before the plug-in's `init`. This differs
// from StartApp and AdX, whose rows above hand a name such as "huge" or "leaderboard" on to the
// plug-in.
TEST_F(BannerAdaptersTest, AnUnknownBannerSizeIsRefusedWhereTheNetworkKnowsOnlySome) {
    test::setPlatformFlags(false, true);
    test::ScopedFakeAdPlugin inmobi("QKNInMobi");
    const auto network = load("inmobi");
    const auto params = Value(Table::make({{"appId", "a1"}, {"tabletBannerSize", "medium"}}));
    EXPECT_EQ(raised([&] { network->init(params, callbacksOf("banner")); }),
              "QKAds :: Error :: QKInMobi received unknown bannerSize: medium (tablet: true, info.tabletBannerSize: "
              "medium)");
    EXPECT_TRUE(inmobi->callsOf("init").empty()) << "not set up";
}

// The ads facade fed a document naming AdX as its banner network, over a fake factory and instance.
TEST_F(BannerAdaptersTest, TheFacadesBannerAtTheBottomCentreIsAnsweredByTheAdXInstance) {
    test::ScopedFakeAdPlugin factory("QKNAdXFactory");
    test::ScopedFakeAdPlugin instance("QKNAdX-1");
    factory->answers["new"] = Value("QKNAdX-1");
    auto doc = Table::make({
        {"configs", Table::make({{"debug", false}, {"banner", Table::make({{"cyclingPeriod", 0}})}})},
        {"networks", Table::list({Table::make({{"name", "adx"},
                                               {"enabled", true},
                                               {"type", Table::list({"banner"})},
                                               {"weight", 1},
                                               {"networkParams", Table::make({{"bannerId", "b1"}})}})})},
    });
    // Handing over the document is what sets the network up: the plug-in's `init` is seen straight
    // after, with "nil" because the parameters hold no interstitial id.
    QKAds::documentAnswered(false, json::encode(Value(doc)));
    EXPECT_EQ(instance->callsOf("init"), std::vector<std::string>{"init b1 nil"});

    // `showBanner` on the facade takes no arguments, so the anchor and the position have to be set
    // before it.
    QKAds::setBannerAnchorPoint(QKAds::anchorNamed("bottomCenter"));
    QKAds::setBannerPosition(160, 480);
    QKAds::showBanner();
    const auto [w, h] = nativeSize(320, 50);
    // The bottom centre takes off half the width and the whole height: with an unchanged 320 by 50
    // that is (0, 430) before conversion. No point scale is set in this test, so the expectation
    // goes through the library's own conversion.
    const auto [x, y] = QKNativeInfo::convertVantorPointToNative(160 - w / 2, 480 - h);
    const auto args = lastShowBanner(*instance);
    ASSERT_TRUE(args);
    EXPECT_NEAR((*args)[0].numberOr(-1), x, 1e-9);
    EXPECT_NEAR((*args)[1].numberOr(-1), y, 1e-9);
    EXPECT_EQ((*args)[2], Value("phone"));
    // The request state is kept per network name. It stays `waiting` until an answer arrives under
    // that same name, which ties the instance's report to the facade's bookkeeping.
    EXPECT_EQ(QKBanner::requestState("adx"), QKBanner::RequestState::waiting);

    instance->fire("registerBannerLoadedCallback", {true});
    EXPECT_EQ(QKBanner::requestState("adx"), QKBanner::RequestState::none) << "the answer named the request";
    EXPECT_TRUE(QKBanner::isShown());
}

}  // namespace
}  // namespace qk
