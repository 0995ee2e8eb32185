/*
 * Checks when an app may be rated, which store page is tried, and which signals follow. Plain rate
 * opens a page and stays silent, while rateAndNotify also sends the three accept signals when a
 * page opened. The fixture replaces the store popup, the web pages and the signal listeners with
 * recorders and switches such as storePopupShows, which a test sets before it calls QKRate.
 * Windows Phone takes a separate path through a host object.
 */
#include "qklibrary/QKRate.hpp"

#include <gtest/gtest.h>

#include "platform/Engine.hpp"
#include "platform/system/ScriptableHost.hpp"

#include "RatingTestSupport.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKWPWrappers/WPServiceBridges.hpp"

namespace qk {
namespace {

using testing_support::RatingTest;

class RateTest : public RatingTest {
protected:
    // The configuration holds the two store ids that the popup options are later expected to
    // carry.
    RateTest() {
        QKGlobals::setConfigQK(Table::make({{"debug", true},
                                            {"libPath", "qklibrary."},
                                            {"libConfigPath", "QKConfig."},
                                            {"appstoreID", "123456"},
                                            {"nookAppEAN", "2940001"}}));
        recordRatingSignals();
    }

    // Restarts first and then configures, so that a store choice from the previous case does not
    // carry over. Signal recording is set up again for the new run.
    void runForStore(const TablePtr& flags) {
        restartRun();
        QKGlobals::setConfigQK(
            Table::make({{"debug", true}, {"libPath", "qklibrary."}, {"libConfigPath", "QKConfig."}}));
        QKGlobals::setQKStore(flags);
        recordRatingSignals();
    }

    // The accept triple in the order it is sent; several tests compare against it.
    const std::vector<std::string> accepted{"acceptedRating", "acceptedFeedback", "ratingAccepted"};
};

TEST_F(RateTest, ADebugBuildCanAlwaysRateAReleaseBuildWhenThePlatformCan) {
    struct Case {
        bool debug;
        bool platformCan;
        bool canRate;
    };
    // The four rows are the full truth table of debug or platform: with debug on the platform's
    // answer does not matter, with debug off it decides.
    for (const Case& c :
         {Case{true, true, true}, Case{true, false, true}, Case{false, true, true}, Case{false, false, false}}) {
        SCOPED_TRACE(std::string("debug ") + (c.debug ? "on" : "off") + ", platform " +
                     (c.platformCan ? "can" : "cannot"));
        kernel::ScopedDebug debug(c.debug);
        canShowRatePopup = c.platformCan;
        EXPECT_EQ(QKRate::canRate(), c.canRate);
    }
}

TEST_F(RateTest, RateOpensThisAppsStorePageEvenWhereOnlyDebugAllowsIt) {
    canShowRatePopup = false;
    EXPECT_TRUE(QKRate::rate());
    // The checks below index the first popup, so the test stops here if there is none.
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].first, "appStore");
    EXPECT_EQ(popups[0].second["iOSAppId"], Value("123456"));
    EXPECT_EQ(popups[0].second["nookAppEAN"], Value("2940001"));
    // The package name is not part of the configuration set in the constructor, unlike the two ids
    // above it.
    EXPECT_EQ(popups[0].second["androidAppPackageName"], Value("com.vantor.freecell"));
    EXPECT_TRUE(signals.empty());
}

TEST_F(RateTest, RateAnswersWhetherTheStorePageOpened) {
    struct Case {
        const char* label;
        TablePtr flags;
        bool popupShows;
        bool answer;
        std::size_t urls;
    };
    // The stores differ when the popup fails: google gives up with false, while amazon falls back
    // to one web page and answers true. For microsoft the answer is false even though a popup
    // could show.
    const std::vector<Case> cases = {
        {"google, popup shows", Table::make({{"google", true}}), true, true, 0},
        {"google, popup fails", Table::make({{"google", true}}), false, false, 0},
        {"amazon, popup fails, web page opens", Table::make({{"amazon", true}}), false, true, 1},
        {"microsoft", Table::make({{"microsoft", true}}), true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        runForStore(c.flags);
        openedURLs.clear();
        signals.clear();
        storePopupShows = c.popupShows;
        EXPECT_EQ(QKRate::rate(), c.answer);
        // Counted before rateAndNotify, which goes through the store again and could open a second
        // page.
        EXPECT_EQ(openedURLs.size(), c.urls);
        EXPECT_EQ(QKRate::rateAndNotify(), c.answer);
        // Signals were cleared before rate, so this also proves that rate itself sent none; a
        // failed attempt leaves the list empty.
        EXPECT_EQ(signals, c.answer ? accepted : std::vector<std::string>{});
    }
}

TEST_F(RateTest, ADeviceThatCannotRateOpensNothingAndSendsNothing) {
    // Debug has to be off, because a debug build may rate whatever the platform answers.
    kernel::ScopedDebug release(false);
    canShowRatePopup = false;
    EXPECT_FALSE(QKRate::rate());
    EXPECT_FALSE(QKRate::rateAndNotify());
    EXPECT_TRUE(popups.empty());
    EXPECT_TRUE(openedURLs.empty());
    EXPECT_TRUE(signals.empty());
}

TEST_F(RateTest, WindowsPhoneRatesThroughItsWrapper) {
    QKGlobals::PlatformFlags flags;
    flags.name = "WinPhone";
    flags.winphone = true;
    QKGlobals::setPlatform(flags);
    // The wrapper modules have to be defined before rating, since the Windows Phone path goes
    // through them.
    WPServiceBridges::defineModules("qklibrary.");
    EXPECT_FALSE(QKRate::rate()) << "no host answers the wrapper";

    // The wrapper asks the host, which answers whether the rate page opened.
    struct Case {
        Value answer;
        bool rated;
    };
    // A host that answers nil counts as a page that did not open, so no accept signals are sent.
    for (const Case& c : {Case{Value(), false}, Case{Value(true), true}}) {
        // A new host per case keeps the call count at one and the answers apart.
        ScriptableHost host(Engine::current().runtime());
        host.answer("WP8-rateApp", c.answer);
        signals.clear();
        EXPECT_EQ(QKRate::rateAndNotify(), c.rated);
        EXPECT_EQ(host.calls().size(), 1u);
        EXPECT_EQ(signals, c.rated ? accepted : std::vector<std::string>{});
    }
    // This platform never falls back to the store popup, not even after the failed attempts.
    EXPECT_TRUE(popups.empty());
}

TEST_F(RateTest, EachNotificationSendsItsTripleInOrder) {
    using Notify = void (*)();
    struct Case {
        const char* label;
        Notify notify;
        std::vector<std::string> signals;
    };
    const std::vector<Case> cases = {
        {"accept", QKRate::notifyAcceptRate, {"acceptedRating", "acceptedFeedback", "ratingAccepted"}},
        {"refuse", QKRate::notifyRefuseRate, {"refusedRating", "refusedFeedback", "ratingRefused"}},
        {"delay", QKRate::notifyDelayRate, {"delayedRating", "cancelFeedback", "ratingDelayed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        signals.clear();
        signalPayloads.clear();
        c.notify();
        EXPECT_EQ(signals, c.signals);
        // Each signal carries true as its value, in contrast to the display signals, which carry a
        // time.
        for (const Value& payload : signalPayloads) EXPECT_EQ(payload, Value(true));
    }
}

TEST_F(RateTest, TheDisplaySignalsShareOneWallClockReading) {
    // The fraction .25 is exact in binary, so the payloads can be compared for equality. It also
    // shows that the time is not cut to whole seconds.
    setTime(1767225600.25);
    QKRate::notifyDisplayRateContent();
    EXPECT_EQ(signals, (std::vector<std::string>{"displayedRateDialogue", "displayedFeedbackContent",
                                                 "displayedContentRating"}));
    ASSERT_EQ(signalPayloads.size(), 3u);
    for (const Value& payload : signalPayloads) EXPECT_EQ(payload, Value(1767225600.25));
}

TEST_F(RateTest, TheModuleServesThePlainFunctions) {
    const Value module = QKRate::makeModule();
    // Module functions take and return lists of values, so a single result is read as the first
    // element.
    EXPECT_EQ(arg(module["canRate"].asFunction()({}), 0), Value(true));
    EXPECT_EQ(arg(module["rateAndNotify"].asFunction()({}), 0), Value(true));
    EXPECT_EQ(signals, accepted);
    signals.clear();
    module["notifyDelayRate"].asFunction()({});
    EXPECT_EQ(signals, (std::vector<std::string>{"delayedRating", "cancelFeedback", "ratingDelayed"}));
}

}  // namespace
}  // namespace qk
