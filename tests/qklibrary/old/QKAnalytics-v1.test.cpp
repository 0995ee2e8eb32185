/*
 * Checks the old analytics module: which key starts the library, how the parts of a hit become an
 * event name, how unhandled errors are reported, and what a failing library does to the caller. A
 * recording library is registered as the plugin and writes each call as one line into a list that
 * the tests compare. The fixture sets platform, store, plugin and module definition before a test
 * loads the module, because loading is what starts the library with its key. Tests that expect
 * events to reach the library run with debug off, since a debug build prints them instead.
 */
#include "qklibrary/old/QKAnalytics-v1.hpp"

#include <gtest/gtest.h>

#include "../ServicesTestSupport.hpp"
#include "platform/Log.hpp"
#include "platform/plugins/Plugins.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {
namespace {

using testing_support::ServicesOptions;
using testing_support::ServicesTest;
using Lines = std::vector<std::string>;

// Keeps the default options and turns off only debug, so that events are sent and not printed.
ServicesOptions release() {
    ServicesOptions o;
    o.debug = false;
    return o;
}

// An Android run on the Google store, with a recording analytics library whose logging can be made
// to fail.
class LegacyAnalyticsTest : public ServicesTest {
protected:
    explicit LegacyAnalyticsTest(ServicesOptions options = {}) : ServicesTest(std::move(options)) {
        // The three keys differ so that the recorded init line shows which one was chosen: Android
        // with the Google store must give "init KEY-ANDROID".
        defineModule("QKConfig.QKAnalyticsConfig",
                     Value(Table::make({{"iOS", "KEY-IOS"}, {"android", "KEY-ANDROID"}, {"amazon", "KEY-AMAZON"}})));
        QKGlobals::PlatformFlags flags;
        flags.name = "Android";
        flags.android = true;
        QKGlobals::setPlatform(flags);
        QKGlobals::setQKStore(Table::make({{"google", true}}));
        auto library = Table::make();
        // The recording functions hold a bare pointer to the fixture, so they may only run while
        // it is alive.
        library->set("init", Value(Function([this](const Values& a) {
                         calls.push_back("init " + arg(a, 0).toString());
                         return Values{};
                     })));
        library->set("logEvent", Value(Function([this](const Values& a) {
                         // Each failing call uses up one failure and throws before anything is
                         // recorded. With failures at 1, the first event leaves no line and the
                         // next one is recorded normally.
                         if (failures > 0) {
                             --failures;
                             throw Error("library down");
                         }
                         std::string line = "log " + arg(a, 0).toString();
                         if (arg(a, 1).isTable()) {
                             // Parameters are added as " name=value" in the order entries() gives,
                             // so an event with one parameter reads "log analyticsError
                             // event=Menu-Open".
                             for (const auto& [k, v] : arg(a, 1).asTable()->entries())
                                 line += " " + k.toString() + "=" + v.toString();
                         }
                         calls.push_back(line);
                         return Values{};
                     })));
        engine().plugins().add(QKAnalyticsV1::kLibrary, Value(library));
        // This only makes the module known under its path; the library is started later, by
        // loadModule().
        QKAnalyticsV1::defineModule("qklibrary.");
    }
    Value loadModule() { return QKRequire::require("qklibrary.QKAnalytics-v1"); }

    Lines calls;
    int failures = 0;
};

class ReleaseLegacyAnalyticsTest : public LegacyAnalyticsTest {
protected:
    ReleaseLegacyAnalyticsTest() : LegacyAnalyticsTest(release()) {}
};

TEST(LegacyAnalyticsNames, HitPartsJoinWithDashes) {
    struct Case {
        const char* label;
        Value category, action, labelPart, value;
        std::string expected;
    };
    // Nil and false both count as absent, but 0 and an empty label are real parts: an empty label
    // leaves a trailing dash, "Menu-Open-". A value without a label follows the action directly,
    // as in "Menu-Open-5".
    const std::vector<Case> cases = {
        {"category and action", "Menu", "Open", {}, {}, "Menu-Open"},
        {"value without label", "Menu", "Open", {}, 5, "Menu-Open-5"},
        {"label and value 0", "Menu", "Open", "Play", 0, "Menu-Open-Play-0"},
        {"empty label counts", "Menu", "Open", "", {}, "Menu-Open-"},
        {"false label and value are absent", "Menu", "Open", false, false, "Menu-Open"},
        {"label only", "Menu", "Open", "Play", {}, "Menu-Open-Play"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(QKAnalyticsV1::hitEventName(c.category, c.action, c.labelPart, c.value), c.expected);
    }
}

TEST_F(ReleaseLegacyAnalyticsTest, LoadingStartsTheLibraryWithTheStoresKeyAndHitsBecomeEvents) {
    // The capture has to start before loading, because the notice about old analytics is printed
    // while the module loads.
    ScopedLogCapture log;
    Value module = loadModule();
    EXPECT_TRUE(log.contains("Using old analytics !!!"));
    EXPECT_EQ(calls, (Lines{"init KEY-ANDROID"}));
    // Goes through the functions in the module's table, while later tests call the C++ functions
    // directly.
    module["sendEventHit"].asFunction()({Value("Menu"), Value("Open"), Value("Play"), Value(0)});
    module["sendSocialHit"].asFunction()({Value("facebook"), Value("share")});
    EXPECT_EQ(calls, (Lines{"init KEY-ANDROID", "log Menu-Open-Play-0", "log facebook-share"}));
}

TEST_F(ReleaseLegacyAnalyticsTest, UnhandledErrorsAreLoggedAsVantorError) {
    loadModule();
    // Drops the init line that loading recorded, so the count below covers the error event alone.
    calls.clear();
    engine().runtime().dispatchEvent(
        Table::make({{"name", "unhandledError"}, {"errorMessage", "boom"}, {"stackTrace", "at f"}}));
    ASSERT_EQ(calls.size(), 1u);
    // Searches for the pieces instead of comparing the whole line, so the test does not depend on
    // the order of the parameters.
    EXPECT_NE(calls[0].find("log vantorError"), std::string::npos);
    EXPECT_NE(calls[0].find("error=boom"), std::string::npos);
    EXPECT_NE(calls[0].find("stackTrace=at f"), std::string::npos);
}

TEST_F(ReleaseLegacyAnalyticsTest, AFailingLibraryCostsOneAnalyticsErrorAndNeverRaises) {
    loadModule();
    calls.clear();
    // The send of Menu-Open throws and takes failures to 0; the module then logs analyticsError
    // with the lost event's name, and that call succeeds.
    failures = 1;
    EXPECT_NO_THROW(QKAnalyticsV1::sendEventHit("Menu", "Open"));
    EXPECT_EQ(calls, (Lines{"log analyticsError event=Menu-Open"}));
    // Failing twice: the report is dropped too, and the caller goes on.
    calls.clear();
    // Now the event and the report about it both throw, taking failures from 2 to 0 and leaving no
    // line. The Menu-Close sent afterwards shows that the module still works.
    failures = 2;
    EXPECT_NO_THROW(QKAnalyticsV1::sendEventHit("Menu", "Open"));
    EXPECT_TRUE(calls.empty());
    QKAnalyticsV1::sendEventHit("Menu", "Close");
    EXPECT_EQ(calls, (Lines{"log Menu-Close"}));
}

TEST_F(LegacyAnalyticsTest, DebugBuildsPrintEventsInsteadOfSendingThem) {
    loadModule();
    calls.clear();
    ScopedLogCapture log;
    QKAnalyticsV1::sendEventHit("Menu", "Open");
    engine().runtime().dispatchEvent(
        Table::make({{"name", "unhandledError"}, {"errorMessage", "boom"}, {"stackTrace", "at f"}}));
    // The empty list shows that neither the hit nor the unhandled error reached the library; the
    // log must hold them instead.
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(log.contains("Menu-Open"));
    EXPECT_TRUE(log.contains("vantorError"));
    EXPECT_TRUE(log.contains("boom"));
}

TEST_F(ReleaseLegacyAnalyticsTest, MissingCategoryOrActionIsTheCallersMistake) {
    loadModule();
    // A missing argument raises, unlike a library failure, which is swallowed: the first is a
    // mistake in the calling code, the second is outside its control.
    EXPECT_THROW(QKAnalyticsV1::sendEventHit(Value(), "Open"), Error);
    EXPECT_THROW(QKAnalyticsV1::sendEventHit("Menu", Value()), Error);
}

}  // namespace
}  // namespace qk
