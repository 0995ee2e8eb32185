/*
 * Checks the PubNative module from its init parameters to the view on screen, using a fake client
 * that holds each request until the test answers it. `prepareNative` turns a screen's icon size
 * into a request, the client's answer becomes an ad table, and `createNative` builds a group from
 * that table and confirms the impression. Failures found before a request is made arrive through a
 * timer, so those tests must run the loop before looking at the answers. The last fixture repeats
 * the path through `QKNativeAd` instead of calling the module directly.
 */
#include "qklibrary/QKPluginWrappers/QKPubNative.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "../PlatformServicesTestSupport.hpp"
#include "../QKAds/AdsTestSupport.hpp"
#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/display/ImageObject.hpp"
#include "platform/native/NativeAdClient.hpp"
#include "platform/system/Files.hpp"
#include "qklibrary/QKAds/NetworkLoader.hpp"
#include "qklibrary/QKAds/QKNativeAd.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {
namespace {

using Parameters = NativeAdRequest::Parameters;

// A native-ad client whose answers the test gives; every started request is kept.
class FakeAdClient : public NativeAdClient {
public:
    // Nothing is called back from here, which lets a test look at the state between the request
    // and its answer.
    void start(const NativeAdRequest& request, NativeAdRequest::Callback callback) override {
        requests.push_back(request);
        callbacks.push_back(std::move(callback));
    }
    // Answers the oldest waiting request. The callback leaves the list before it runs, so a
    // callback that starts another request can append to `callbacks` without disturbing this one.
    void answer(const NativeAdAnswer& answer) {
        ASSERT_FALSE(callbacks.empty()) << "no request is waiting";
        auto callback = callbacks.front();
        callbacks.erase(callbacks.begin());
        callback(answer);
    }
    std::vector<NativeAdRequest> requests;
    std::vector<NativeAdRequest::Callback> callbacks;
};

struct Answer {
    bool ok = false;
    TablePtr ad;
};

// An ad whose icon (a real picture) the client has put in the caches directory; its operations are
// recorded in `calls`.
DeliveredNativeAdPtr adWithIcon(const Files& files, const std::string& icon, std::vector<std::string>& calls) {
    // The bytes must be a real picture because `createNative` makes an image object from the
    // cached file; the binary mode keeps them unchanged.
    std::ifstream in(std::string(QK_RESOURCE_DIR) + "/qklibrary/QKAssets/QKClose_button.png", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_TRUE(files.write(icon, BaseDirectory::Caches, bytes.str()).ok);
    auto ad = std::make_shared<DeliveredNativeAd>();
    ad->icon = icon;
    ad->data = Table::make({{"title", "Solitaire Deluxe"}, {"description", "Cards, calmly"}, {"store_rating", 4.5}});
    // Both operations hold `calls` by reference, so the caller's vector must outlive the ad.
    ad->open = [&calls] { calls.push_back("open"); };
    ad->confirmImpression = [&calls] { calls.push_back("confirmImpression"); };
    return ad;
}

class QKPubNativeTest : public testing_support::PlatformServicesTest {
protected:
    // The module's failure answers run on `QKTimer`, which has to be tied to this test's loop for
    // `run` to reach them.
    QKPubNativeTest() { QKTimer::load(loop()); }

    DeliveredNativeAdPtr deliveredAd(const std::string& icon = "pubnative-icon-1.png") {
        return adWithIcon(engine().files(), icon, adCalls);
    }

    // Returns a module that has passed init with a valid token, so a test varies just the screens
    // table. The empty second argument gives it no callbacks.
    std::shared_ptr<QKPubNative::Network> readyNetwork(const Value& screens) {
        auto network = std::make_shared<QKPubNative::Network>();
        EXPECT_TRUE(network->init(Value(Table::make({{"app_token", "tok-1"}, {"screens", screens}})), {}));
        return network;
    }

    // Builds the screens table for the single screen "menu". The `parameters` field is set just
    // when one is given, so that by default the entry has no such field at all.
    static Value iconScreen(double width, double height, Value parameters = Value()) {
        auto entry = Table::make({{"icon_size", Value(Table::make({{"width", width}, {"height", height}}))}});
        if (!parameters.isNil()) entry->set("parameters", parameters);
        return Value(Table::make({{"menu", Value(entry)}}));
    }

    // The returned callback writes to the caller's vector by reference; the vector must live until
    // the last answer has come.
    NetworkModule::OnPrepared recordInto(std::vector<Answer>& answers) {
        return [&answers](bool ok, const TablePtr& ad) { answers.push_back({ok, ad}); };
    }

    // Copies the current flags and changes two of them, keeping the others. Android and iOS are
    // set as opposites, so exactly one of the two holds.
    void setAndroid(bool android) {
        QKGlobals::PlatformFlags flags = QKGlobals::platform();
        flags.android = android;
        flags.ios = !android;
        QKGlobals::setPlatform(flags);
    }

    std::shared_ptr<FakeAdClient> client = std::make_shared<FakeAdClient>();
    // Members are built in order, so `client` must stay declared above this one, which installs
    // it. On teardown the installation ends before the fixture lets go of the client.
    NativeAds::ScopedClient installed{client};
    std::vector<std::string> adCalls;
};

TEST_F(QKPubNativeTest, TheRequestCarriesTheTokenTheBuildTheScreensParametersAndTwiceTheIconSize) {
    // Supplies the advertiser id that the Android case expects. It is present in the iOS cases
    // too, where the expected list has no such entry, so the platform flag decides and not the
    // plugin.
    engine().plugins().add(
        "QKNNativeInfo",
        Value(Table::make({{"getAdvertisingId", Function([](const Values&) { return Values{Value("adv-42")}; })}})));
    struct Case {
        const char* label;
        bool android;
        Value screens;
        Parameters expected;
    };
    // The parameters are a sequence, and the comparison below covers their order as well as their
    // values: the common ones first, then those of the case in the order listed.
    const Parameters common = {{"app_token", "tok-1"}, {"bundle_id", "com.corvenna.freecell"}, {"ad_count", "1"}};
    auto with = [&](Parameters more) {
        Parameters all = common;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // The icon size is doubled on each axis, so 50 x 30 becomes 100x60. In the fraction case 20.25
    // doubles to 40.5 and is sent as 40, not rounded up to 41. Extra parameters of the screen are
    // passed on as text, so the number 3 arrives as "3".
    const std::vector<Case> cases = {
        {"an icon shown at 40 x 40 is asked at 80 x 80, with the default banner size", false, iconScreen(40, 40),
         with({{"banner_size", "1200x627"}, {"icon_size", "80x80"}})},
        {"the screen's own banner size is sent instead of the default", false,
         iconScreen(50, 30, Value(Table::make({{"banner_size", "600x314"}, {"zone", 3}}))),
         with({{"banner_size", "600x314"}, {"zone", "3"}, {"icon_size", "100x60"}})},
        {"a fraction of a unit is cut off after doubling", false, iconScreen(20.25, 10),
         with({{"banner_size", "1200x627"}, {"icon_size", "40x20"}})},
        {"Android adds the advertiser id", true, iconScreen(40, 40),
         with({{"android_advertiser_id", "adv-42"}, {"banner_size", "1200x627"}, {"icon_size", "80x80"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        setAndroid(c.android);
        // The client is shared by the cases, so the earlier requests must go for the count of one
        // to hold.
        client->requests.clear();
        auto network = readyNetwork(c.screens);
        std::vector<Answer> answers;
        network->prepareNative("menu", recordInto(answers));
        ASSERT_EQ(client->requests.size(), 1u);
        EXPECT_EQ(client->requests[0].parameters(), c.expected);
        EXPECT_TRUE(answers.empty()) << "nothing is answered before the client answers";
        // The waiting callback refers to `answers`, which ends with this pass of the loop, so it
        // is dropped unanswered.
        client->callbacks.clear();
    }
}

TEST_F(QKPubNativeTest, OnlyAnAnswerWithAnAdWhoseIconIsAPlainFileNameSucceeds) {
    struct Case {
        const char* label;
        // Empty means the client reported no error; together with an empty `icons` list this gives
        // the case of a valid answer that has nothing to show.
        std::optional<std::string> error;
        std::vector<std::string> icons;  // one ad per icon name
        bool ok;
    };
    // The icon name is later looked up in the caches directory, so a name that is empty or
    // contains a path makes the whole prepare fail. With two ads the first one is used and the
    // second is ignored.
    const std::vector<Case> cases = {
        {"an error", "no fill", {}, false},
        {"an answer without ads", std::nullopt, {}, false},
        {"an icon name climbing out of the caches", std::nullopt, {"../secret.png"}, false},
        {"an icon name with a folder", std::nullopt, {"icons/a.png"}, false},
        {"an absolute icon path", std::nullopt, {"/etc/passwd"}, false},
        {"an empty icon name", std::nullopt, {""}, false},
        {"the first of two ads", std::nullopt, {"first.png", "second.png"}, true},
    };
    ScopedLogCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto network = readyNetwork(iconScreen(40, 40));
        std::vector<Answer> answers;
        network->prepareNative("menu", recordInto(answers));
        NativeAdAnswer answer;
        answer.error = c.error;
        for (const auto& icon : c.icons) {
            auto ad = std::make_shared<DeliveredNativeAd>();
            ad->icon = icon;
            answer.ads.push_back(ad);
        }
        client->answer(answer);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].ok, c.ok);
        // A failure hands over a null table, so receivers must look at `ok` before using the ad.
        EXPECT_EQ(answers[0].ad != nullptr, c.ok);
        if (c.ok) {
            EXPECT_EQ(answers[0].ad->get("screen"), Value("menu"));
            EXPECT_EQ(answers[0].ad->get("image"), Value(c.icons[0]));
            // The table carries the client's own ad object and not a copy; `open` and
            // `confirmImpression` are reached through it later.
            EXPECT_EQ(answers[0].ad->get("ad").as<DeliveredNativeAd>(), answer.ads[0]);
        }
    }
}

TEST_F(QKPubNativeTest, AScreenWithoutAUsableIconSizeFailsAfterZeroMsWithoutARequest) {
    struct Case {
        const char* label;
        Value screens;
    };
    // The text "40" is refused although it reads as a number. NaN and infinity are of the number
    // type, so a type check alone would let them through; the size must also be finite.
    const std::vector<Case> cases = {
        {"no entry for the screen", Value(Table::make())},
        {"an entry without icon_size", Value(Table::make({{"menu", Value(Table::make())}}))},
        {"a width that is a text",
         Value(Table::make(
             {{"menu", Value(Table::make({{"icon_size", Value(Table::make({{"width", "40"}, {"height", 40}}))}}))}}))},
        {"no height",
         Value(Table::make({{"menu", Value(Table::make({{"icon_size", Value(Table::make({{"width", 40}}))}}))}}))},
        {"a width that is not a number", iconScreen(std::nan(""), 40)},
        {"an endless height", iconScreen(40, INFINITY)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto network = readyNetwork(c.screens);
        std::vector<Answer> answers;
        network->prepareNative("menu", recordInto(answers));
        // A caller may rely on `prepareNative` having returned before its callback runs, even when
        // the failure is known at once.
        EXPECT_TRUE(answers.empty()) << "never before prepareNative returns";
        run(1);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_FALSE(answers[0].ok);
        // The size is checked before the client is involved, so a bad screen entry costs no
        // request.
        EXPECT_TRUE(client->requests.empty());
    }
}

TEST_F(QKPubNativeTest, TheFailureTimerIsTrackedAndHoldsTheModule) {
    std::vector<Answer> answers;
    {
        auto network = readyNetwork(Value(Table::make()));
        // The block gives up the test's only pointer while the answer is still due, so the pending
        // timer has to keep the module alive.
        network->prepareNative("menu", recordInto(answers));
    }
    run(1);
    EXPECT_EQ(answers.size(), 1u) << "the module let go by its caller still answers";

    auto network = readyNetwork(Value(Table::make()));
    network->prepareNative("menu", recordInto(answers));
    QKTimer::current()->cancelAll();
    run(1);
    // Still the one answer from the first half: had the cancelled timer fired, there would be two.
    EXPECT_EQ(answers.size(), 1u) << "cancel-all reaches the failure timer";
}

TEST_F(QKPubNativeTest, InitNeedsATextTokenOnceAndKeepsNoCallbacks) {
    struct Case {
        const char* label;
        Value params;
    };
    const std::vector<Case> cases = {
        {"no parameters", Value()},
        {"no token", Value(Table::make({{"screens", Value(Table::make())}}))},
        {"a numeric token", Value(Table::make({{"app_token", 12}}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case needs a new module, because one that is already ready ignores the parameters
        // of a later init and would not raise.
        QKPubNative::Network network;
        try {
            static_cast<void>(network.init(c.params, {}));
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "PubNative: app_token missing");
        }
        // A raised init must leave the module not ready, so that a later call with a proper token
        // can still succeed.
        EXPECT_FALSE(network.isReady());
    }
    QKPubNative::Network network;
    // Only the token is required here; without screens init still succeeds, and a missing screen
    // entry shows up at prepare time.
    EXPECT_TRUE(network.init(Value(Table::make({{"app_token", "tok-1"}})), {}));
    // Nil parameters would raise on a new module, so this passing proves that the ready check
    // comes before the token check.
    EXPECT_TRUE(network.init(Value(), {})) << "a later init answers the ready flag at once";
    EXPECT_TRUE(network.offers(NetworkModule::Operation::prepareNative));
    EXPECT_TRUE(network.offers(NetworkModule::Operation::createNative));
    EXPECT_FALSE(network.offers(NetworkModule::Operation::prepareInterstitial));
}

TEST_F(QKPubNativeTest, TheViewShowsTheIconAtItsSizeAndBuildingItConfirmsTheImpression) {
    auto network = readyNetwork(iconScreen(40, 30));
    std::vector<Answer> answers;
    network->prepareNative("menu", recordInto(answers));
    NativeAdAnswer answer;
    answer.ads.push_back(deliveredAd());
    client->answer(answer);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0].ok);
    // The impression is confirmed by building the view, so an ad that is prepared but never shown
    // must not have confirmed one.
    EXPECT_TRUE(adCalls.empty()) << "preparing is no impression";

    const auto view = network->createNative(answers[0].ad, "menu", Value());
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->view);
    EXPECT_EQ(adCalls, std::vector<std::string>{"confirmImpression"}) << "building the group is the impression";
    const auto group = std::dynamic_pointer_cast<Group>(view->view);
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->anchorChildren());
    // Children are counted from 1, so `child(1)` below is the first and only one.
    ASSERT_EQ(group->numChildren(), 1);
    const auto icon = std::dynamic_pointer_cast<ImageObject>(group->child(1));
    ASSERT_TRUE(icon);
    EXPECT_EQ(group->getProperty("image").as<ImageObject>(), icon);
    // The view uses the configured 40 x 30 in stage units; the doubling applies just to the
    // picture size that is requested.
    EXPECT_DOUBLE_EQ(icon->width(), 40);
    EXPECT_DOUBLE_EQ(icon->height(), 30);
    EXPECT_DOUBLE_EQ(icon->x(), 0);
    EXPECT_DOUBLE_EQ(icon->y(), 0);

    ASSERT_TRUE(view->getInfo);
    const TablePtr info = view->getInfo();
    // The info table renames the ad's data: `title`, `description` and `store_rating` become
    // `kAdTitle`, `kAdDescription` and `kAdRating`.
    EXPECT_EQ(info->get("kAdTitle"), Value("Solitaire Deluxe"));
    EXPECT_EQ(info->get("kAdDescription"), Value("Cards, calmly"));
    EXPECT_EQ(info->get("kAdRating"), Value(4.5));
    // The group also offers the info as a field for dynamic callers, which pass the group itself
    // first and take the table as the first result.
    const Value getInfo = group->getProperty("getInfo");
    ASSERT_TRUE(getInfo.isFunction());
    EXPECT_EQ(arg(getInfo.asFunction()({Value(group)}), 0)["kAdTitle"], Value("Solitaire Deluxe"));

    const Value open = group->getProperty("open");
    ASSERT_TRUE(open.isFunction());
    // Opening adds its own entry after the impression and does not confirm the impression a second
    // time.
    open.asFunction()({});
    EXPECT_EQ(adCalls, (std::vector<std::string>{"confirmImpression", "open"}));
}

TEST_F(QKPubNativeTest, AnAdObjectThatCannotBeShownBuildsNothingAndCountsNoImpression) {
    struct Case {
        const char* label;
        Value image;
        const char* screen;
    };
    // The ad objects are put together by hand, so they skip the checks of `prepareNative`;
    // `createNative` has to check the image name and the screen again for itself.
    const std::vector<Case> cases = {
        {"an image name with a path", Value("../../QKBuildSettings.json"), "menu"},
        {"an image that is no text", Value(3), "menu"},
        {"an icon that is not in the caches", Value("gone.png"), "menu"},
        {"a screen without an icon size", Value("pubnative-icon-1.png"), "other"},
    };
    auto network = readyNetwork(iconScreen(40, 40));
    // Also writes `pubnative-icon-1.png` to the caches, so the last case fails because of its
    // screen and not because of a missing file.
    const auto ad = deliveredAd();
    ScopedLogCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto adObject = Table::make(
            {{"screen", c.screen}, {"image", c.image}, {"ad", Value(std::static_pointer_cast<Object>(ad))}});
        EXPECT_FALSE(network->createNative(adObject, c.screen, Value()));
        // The impression may be confirmed only after the icon has been built; confirming earlier
        // would count ads that nobody could see.
        EXPECT_TRUE(adCalls.empty());
    }
}

TEST_F(QKPubNativeTest, WithoutAFakeTheDesktopClientFailsEveryRequestOnTheNextFrame) {
    // Replaces the fixture's fake for the length of this test, and the null client selects the
    // desktop one. The fake's empty request list at the end shows that it was bypassed.
    NativeAds::ScopedClient desktop{nullptr};
    auto network = readyNetwork(iconScreen(40, 40));
    std::vector<Answer> answers;
    network->prepareNative("menu", recordInto(answers));
    EXPECT_TRUE(answers.empty());
    // A single step is enough, but the answer must not come inside `prepareNative` itself.
    loop().step();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].ok);
    EXPECT_TRUE(client->requests.empty());
}

TEST_F(QKPubNativeTest, TheRegistryServesTheModuleUnderItsName) {
    const auto network = NetworkLoader::getInstance("pubnative");
    // The cast below matters as much as this check: a different module registered under the name
    // would also be non-null.
    ASSERT_TRUE(network);
    EXPECT_TRUE(std::dynamic_pointer_cast<QKPubNative::Network>(network));
    EXPECT_TRUE(NetworkLoader::isNetworkOfType("pubnative", "native"));
}

// The module as the native ad type drives it, from the ads document's entry to the screen's view.
class PubNativeNativeAdTest : public testing_support::AdsTest {
protected:
    std::shared_ptr<FakeAdClient> client = std::make_shared<FakeAdClient>();
    NativeAds::ScopedClient installed{client};
    // Puts a new, uninitialised module under its require name, so the ad type runs init with this
    // test's parameters and no state leaks in from other tests.
    QKRequire::ScopedModule module{std::string("qklibrary.") + QKPubNative::kModuleName,
                                   Value(std::make_shared<QKPubNative::Network>())};
    std::vector<std::string> adCalls;
};

TEST_F(PubNativeNativeAdTest, AnAdTheClientDeliversBecomesTheScreensView) {
    auto icon = Table::make({{"width", 40}, {"height", 40}});
    auto screens = Table::make({{"menu", Value(Table::make({{"icon_size", Value(icon)}}))}});
    QKNativeAd::addNetwork(
        entry({{"name", "pubnative"},
               {"nativeWeight", 1},
               {"networkParams", Value(Table::make({{"app_token", "tok-1"}, {"screens", screens}}))}}));
    // The network is added first, since the screen refers to it by name in its `networks` list.
    QKNativeAd::addScreensInfo(Value(Table::make({{"menu", Table::make({{"networks", Table::list({"pubnative"})}})}})));
    run(20);
    // No test code asks for an ad here; setting up the screen is what triggers the prepare.
    ASSERT_EQ(client->requests.size(), 1u) << "the screen loads when it is set up";
    EXPECT_EQ(client->requests[0].parameter("icon_size"), std::optional<std::string>("80x80"));
    NativeAdAnswer answer;
    answer.ads.push_back(adWithIcon(engine().files(), "menu-icon.png", adCalls));
    client->answer(answer);

    // Takes the ad delivered above: the view and its info come back at once, and the impression is
    // confirmed through the same ad object.
    const auto native = QKNativeAd::createNative("menu", Value());
    ASSERT_TRUE(native);
    ASSERT_TRUE(native->view);
    ASSERT_TRUE(native->info);
    EXPECT_EQ(native->info->get("kAdTitle"), Value("Solitaire Deluxe"));
    EXPECT_EQ(adCalls, std::vector<std::string>{"confirmImpression"});
}

}  // namespace
}  // namespace qk
