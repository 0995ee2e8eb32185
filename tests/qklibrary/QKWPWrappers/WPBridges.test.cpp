#include <gtest/gtest.h>

#include "platform/Error.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/system/ScriptableHost.hpp"
#include "qklibrary/PlatformServicesTestSupport.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKNativeLocalNotifications.hpp"
#include "qklibrary/QKRate.hpp"
#include "qklibrary/QKWPWrappers/QKGAWrapper.hpp"
#include "qklibrary/QKWPWrappers/WPAdBridges.hpp"
#include "qklibrary/QKWPWrappers/WPDisplayWrapper.hpp"
#include "qklibrary/QKWPWrappers/WPHtmlInterstitial.hpp"
#include "qklibrary/QKWPWrappers/WPServiceBridges.hpp"
#include "support/TestServer.hpp"

namespace qk {
namespace {

using testing_support::PlatformServicesTest;

// A Windows Phone run (debug, so the rate check passes) with a scripted host.
class WPBridgesTest : public PlatformServicesTest {
protected:
    WPBridgesTest() : PlatformServicesTest(testing_support::platformServicesRun(true)) {
        QKGlobals::PlatformFlags flags = QKGlobals::platform();
        flags.winphone = true;
        flags.ios = flags.android = false;
        QKGlobals::setPlatform(flags);
    }
    static Value call(const Value& module, const char* operation, Values args = {}) {
        const Values r = module[operation].asFunction()(args);
        return r.empty() ? Value() : r.front();
    }
    ScriptableHost host{runtime()};
};

TEST_F(WPBridgesTest, TwoAdxInstancesHaveTheirOwnNamesAndEvents) {
    const Value factory = QKRequire::globalRequire("qklibrary.QKWPWrappers.AdxFactoryWrapper");
    host.answer("WP8AdxFactory-new");
    EXPECT_EQ(call(factory, "new"), Value("WPAdx-1"));
    EXPECT_EQ(call(factory, "new"), Value("WPAdx-2"));
    EXPECT_EQ(host.calls()[1]->get("instanceName"), Value("WPAdx-2"));
    const Value first = QKRequire::globalRequire("WPAdx-1");
    const Value second = QKRequire::globalRequire("WPAdx-2");
    ASSERT_TRUE(first.isTable());
    EXPECT_EQ(second["id"], Value(2));

    std::vector<std::string> loaded;
    for (const auto& entry : std::vector<std::pair<Value, std::string>>{{first, "1"}, {second, "2"}}) {
        const std::string label = entry.second;
        call(entry.first, "registerBannerLoadedCallback", {Value(Function::fromVoid([&loaded, label](const Values& a) {
                 loaded.push_back(label + ":" + arg(a, 0).toString());
             }))});
    }
    host.send("WPAdx-2-bannerLoadedEvent", Table::make({{"success", true}}));
    EXPECT_EQ(loaded, std::vector<std::string>{"2:true"});

    host.answer("WPAdx-1-callInit");
    call(first, "init", {Value("banner-1"), Value("inter-1")});
    EXPECT_EQ(host.calls().back()->get("bannerId"), Value("banner-1"));
    EXPECT_EQ(host.calls().back()->get("interstitialId"), Value("inter-1"));
}

TEST_F(WPBridgesTest, TheAdFamilyAnswersWhatTheHostAnswers) {
    struct Case {
        const char* module;
        const char* prefix;
        bool hasClickedCallbacks;
    };
    for (const Case& c :
         {Case{WPAdBridges::kInMobiModule, "WP8InMobi-", true}, Case{WPAdBridges::kSmaatoModule, "WP8Smaato-", false},
          Case{WPAdBridges::kVmaxModule, "WP8Vmax-", true}}) {
        SCOPED_TRACE(c.module);
        const Value bridge = QKRequire::globalRequire(std::string("qklibrary.") + c.module);
        ASSERT_TRUE(bridge.isTable());
        EXPECT_EQ(bridge["registerBannerClickedCallback"].isFunction(), c.hasClickedCallbacks);
        EXPECT_TRUE(call(bridge, "hasInterstitialReady").isNil()) << "a host that does not listen answers nothing";
        host.answer(std::string(c.prefix) + "callHasInterstitialReady", Value(true));
        EXPECT_EQ(call(bridge, "hasInterstitialReady"), Value(true));
        host.answer(std::string(c.prefix) + "callShowBanner");
        call(bridge, "showBanner", {Value(10), Value(20), Value("phone")});
        EXPECT_EQ(host.calls().back()->get("x"), Value(10));
        EXPECT_EQ(host.calls().back()->get("onPhone"), Value("phone"));
    }
    const Value smaato = QKRequire::globalRequire(std::string("qklibrary.") + WPAdBridges::kSmaatoModule);
    host.answer("WP8Smaato-callInit");
    call(smaato, "init", {Value("pub-7"), Value("1234"), Value("5678")});
    EXPECT_EQ(host.calls().back()->get("publisherId"), Value("pub-7"));
    EXPECT_EQ(host.calls().back()->get("bannerId"), Value(1234));
    EXPECT_EQ(host.calls().back()->get("interstitialId"), Value(5678));
}

TEST_F(WPBridgesTest, RateGoesThroughQKRateAndTheTrackerTakesTheHostsAnonymousId) {
    host.answer("WP8-rateApp", Value(true));
    EXPECT_TRUE(QKRate::rate());
    EXPECT_EQ(host.callNames(), std::vector<std::string>{"WP8-rateApp"});
    host.answer("WP8-rateApp", Value(false));
    EXPECT_FALSE(QKRate::rate());

    host.answer("WP8-getAnonId", Value("anon-42"));
    host.answer("WP8Analytics-callnewTracker");
    QKGAWrapper tracker;
    tracker.newTracker(Value("UA-9"));
    EXPECT_EQ(host.calls().back()->get("clientId"), Value("anon-42"));
    EXPECT_EQ(host.calls().back()->get("appName"), Value("Corvenna"));
}

TEST_F(WPBridgesTest, LocalNotificationsAndShareGoToTheHost) {
    host.answer("WP8-scheduleNotification", Value("wp-1"));
    host.answer("WP8-cancelNotification");
    EXPECT_TRUE(QKNativeLocalNotifications::isAvailable()) << "the bridge stands for the native module";
    EXPECT_EQ(QKNativeLocalNotifications::scheduleNotification(Value(60), Value(Table::make({{"alert", "Play?"}}))),
              Value("wp-1"));
    EXPECT_EQ(host.calls().back()->get("secondsFromNow"), Value(60));
    EXPECT_EQ(host.calls().back()->get("alert"), Value("Play?"));
    EXPECT_EQ(host.calls().back()->get("title"), Value("Corvenna"));
    auto date = Table::make({{"year", 2026}, {"month", 1}, {"day", 2}});
    WPServiceBridges::scheduleNotification(Value(date), Value());
    EXPECT_EQ(host.calls().back()->get("coordinatedUniversalTime"), Value(date));
    try {
        WPServiceBridges::scheduleNotification(Value("tomorrow"), Value());
        ADD_FAILURE() << "a text is no time";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(),
                  "Invalid first argument to WPLocalNotifications.scheduleNotification: expected either number or "
                  "table, got string");
    }
    QKNativeLocalNotifications::cancelNotification(Value("wp-1"));
    EXPECT_EQ(host.calls().back()->get("notificationId"), Value("wp-1"));

    host.answer("WP8-QKShare");
    WPServiceBridges::share(Value("facebook"), Value(Table::make({{"message", "Hi"}, {"url", "http://x.example"}})));
    EXPECT_EQ(host.calls().back()->get("filename"), Value(""));
    EXPECT_TRUE(host.calls().back()->get("kind").isNil());
    WPServiceBridges::share(Value(), Value(Table::make({{"image", Value(Table::make({{"filename", "shot.png"}}))}})));
    EXPECT_EQ(host.calls().back()->get("filename"), Value("shot.png"));
}

TEST_F(WPBridgesTest, TheSocialBridgeHandsHostEventsToItsListener) {
    const Value fb = QKRequire::globalRequire(std::string("qklibrary.") + WPServiceBridges::kFacebookModule);
    std::vector<Value> heard;
    call(fb, "setFBConnectListener", {Value(Function::fromVoid([&](const Values& a) { heard.push_back(arg(a, 0)); }))});
    host.send("WP8-WPFacebookWrapper.listener", Table::make({{"type", "session"}, {"phase", "login"}}));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0]["phase"], Value("login"));

    host.answer("WP8-WPFacebookWrapper.getCurrentAccessToken", Value());
    EXPECT_TRUE(call(fb, "getCurrentAccessToken").isNil());
    host.answer("WP8-WPFacebookWrapper.getCurrentAccessToken",
                Value(Table::make({{"token", "t0k"}, {"grantedPermissions", Value(Table::list({"public_profile"}))}})));
    EXPECT_EQ(call(fb, "getCurrentAccessToken")["token"], Value("t0k"));
    host.answer("WP8-WPFacebookWrapper.showDialog", Value(true));
    EXPECT_EQ(call(fb, "showDialog", {Value("feed"), Value(Table::make()), Value("third")}), Value(true));
    EXPECT_TRUE(host.calls().back()->get("3").isNil());
    EXPECT_EQ(host.calls().back()->get("action"), Value("feed"));
}

TEST_F(WPBridgesTest, ACaptureIsAskedForEveryFrameUntilTheHostTakesIt) {
    const Value displayModule = QKRequire::globalRequire(std::string("qklibrary.") + WPDisplayWrapper::kModuleName);
    int refusals = 2;
    host.answer("WP8-Display.TryCaptureScreen", [&refusals](const TablePtr&) { return Value(refusals-- <= 0); });
    host.answer("WP8-Display.SetBackgroundRendering");
    auto square = display::newRect(160, 240, 100, 50);
    int waited = 0;
    WPDisplayWrapper::waitForFile(Function::fromVoid([&](const Values&) { ++waited; }));
    WPDisplayWrapper::save(Value(ObjectPtr(square)), Value("shot.png"), Value("TemporaryDirectory"));
    EXPECT_FALSE(WPDisplayWrapper::isFileAvailable());
    for (int frame = 0; frame < 5; ++frame) loop().step();
    EXPECT_EQ(host.callNames(),
              (std::vector<std::string>{"WP8-Display.SetBackgroundRendering", "WP8-Display.TryCaptureScreen",
                                        "WP8-Display.TryCaptureScreen", "WP8-Display.TryCaptureScreen",
                                        "WP8-Display.SetBackgroundRendering"}));
    EXPECT_EQ(host.calls().front()->get("enable"), Value(false));
    EXPECT_EQ(host.calls().back()->get("enable"), Value(true));
    const TablePtr capture = host.calls()[1];
    EXPECT_NE(capture->get("filename").toString().find("shot.png"), std::string::npos);
    const auto expected = WPDisplayWrapper::pixelBoundsOf(square->contentBounds());
    EXPECT_EQ(capture->get("xMin"), Value(expected.xMin));
    EXPECT_EQ(capture->get("yMax"), Value(expected.yMax));
    EXPECT_TRUE(WPDisplayWrapper::isFileAvailable());
    EXPECT_EQ(waited, 1);
    WPDisplayWrapper::waitForFile(Function::fromVoid([&](const Values&) { ++waited; }));
    EXPECT_EQ(waited, 2) << "an available file runs the callback at once";

    const Value image = displayModule["captureBounds"].asFunction()(
        {Value(Table::make({{"xMin", 110}, {"yMin", 215}, {"xMax", 210}, {"yMax", 265}}))})[0];
    ASSERT_TRUE(image.isObject());
    EXPECT_EQ(image.asObject()->typeName(), "ImageObject");
}

TEST_F(WPBridgesTest, AnHtmlInterstitialDownloadsItsPageAndClosesOnTheHostsEvent) {
    static test::TestServer server;
    server.route("/page", test::TestAnswer{200, "<html>offer</html>", "text/html"});
    const TablePtr ad = WPHtmlInterstitial::getInstance("house");
    EXPECT_EQ(WPHtmlInterstitial::getInstance("house"), ad);
    int closed = 0;
    auto interstitial = Table::make({{"close", Function::fromVoid([&](const Values&) { ++closed; })}});
    for (const char* path : {"/missing", "/page"}) {
        SCOPED_TRACE(path);
        ad->get("init").asFunction()({Value(Table::make({{"url", server.url(path)}})),
                                      Value(Table::make({{"interstitial", Value(interstitial)}}))});
        std::vector<Values> answers;
        ad->get("prepareInterstitial").asFunction()({Value("screen"), Value(Function::fromVoid([&](const Values& a) {
                                                         answers.push_back(a);
                                                     }))});
        awaitAnswers();
        ASSERT_EQ(answers.size(), 1u);
        const bool found = std::string(path) == "/page";
        EXPECT_EQ(arg(answers[0], 0), Value(found));
        EXPECT_EQ(arg(answers[0], 1).isTable(), found);
    }
    host.answer("WPShowWebView");
    ad->get("displayInterstitial").asFunction()({Value("screen")});
    ASSERT_EQ(host.calls().size(), 1u);
    EXPECT_EQ(host.calls()[0]->get("moduleId"), Value("house"));
    EXPECT_EQ(host.calls()[0]->get("targetUrl"), Value(server.url("/page")));
    EXPECT_NE(host.calls()[0]->get("file").toString().find("house.html"), std::string::npos);
    // Each `init` listened once: two closes for the first event, none for the second.
    host.send("WP8-ClosedWebView-house");
    host.send("WP8-ClosedWebView-house");
    EXPECT_EQ(closed, 2);
}

}  // namespace
}  // namespace qk
