// The small device services: the internet probe, geolocation, child mode, vibration and the plus-one
// button, each a module of a few operations.

#include <gtest/gtest.h>

#include "platform/Error.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/native/Native.hpp"
#include "qklibrary/PlatformServicesTestSupport.hpp"
#include "qklibrary/QKChildMode.hpp"
#include "qklibrary/QKGeolocation.hpp"
#include "qklibrary/QKGooglePlus.hpp"
#include "qklibrary/QKInternet.hpp"
#include "qklibrary/QKNativeInfo.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKVibrate.hpp"
#include "support/TestServer.hpp"

namespace qk {
namespace {

using testing_support::PlatformServicesTest;
using testing_support::ServicesOptions;

// A run whose build settings name the probe and geolocation addresses of a local test server.
class ServerRunTest : public PlatformServicesTest {
protected:
    // The address goes into the build settings, so the server has to exist before the base class
    // starts the run; server() creates it on first use.
    ServerRunTest() : PlatformServicesTest(withServer(server())) {}
    static test::TestServer& server() {
        // One server for the whole test program, so its address stays the same across tests and
        // restarts.
        static test::TestServer s;
        return s;
    }
    static ServicesOptions withServer(test::TestServer& s) {
        ServicesOptions o = testing_support::platformServicesRun();
        // The raw string is closed and reopened inside the JSON quotes. The address is pasted in
        // unescaped, so it must hold no quote or backslash.
        o.buildSettings = R"({"appName": "Corvenna", "internetProbeURL": ")" + s.url("/probe") +
                          R"(", "geolocationURL": ")" + s.url("/geo") + R"("})";
        return o;
    }
};

TEST_F(ServerRunTest, WaitingCallbacksRunNewestFirstOnceTheProbeAnswers) {
    server().route("/probe", test::TestAnswer{200, "ok"});
    // The restart comes after the route is set, so the probe of the new run finds its answer
    // ready.
    restartRun();
    std::vector<std::string> calls;
    // `what` is copied, because the callback runs after note() has returned. `calls` is held by
    // reference and must outlive the waiting callbacks.
    auto note = [&calls](std::string what) {
        return Value(Function::fromVoid([&calls, what](const Values&) { calls.push_back(what); }));
    };
    // With no answer yet, neither callback runs; the pair is kept until the probe is done.
    EXPECT_FALSE(QKInternet::executeIfInternet(note("yes 1"), note("no 1")));
    EXPECT_FALSE(QKInternet::executeIfInternet(note("yes 2"), note("no 2")));
    EXPECT_TRUE(calls.empty());
    awaitAnswers();
    EXPECT_EQ(calls, (std::vector<std::string>{"yes 2", "yes 1"}));
    EXPECT_EQ(QKGlobals::get("internet"), Value(true));
    calls.clear();
    // Now the result is known, so the callback runs inside the call, with nothing to wait for.
    EXPECT_EQ(QKInternet::executeIfInternet(note("yes 3"), note("no 3")), std::optional<bool>(true));
    EXPECT_EQ(calls, std::vector<std::string>{"yes 3"});
}

class QKInternetTest : public PlatformServicesTest {};

TEST_F(QKInternetTest, WithoutAProbeAddressThePendingNoCallbacksRun) {
    std::vector<std::string> calls;
    auto note = [&calls](std::string what) {
        return Value(Function::fromVoid([&calls, what](const Values&) { calls.push_back(what); }));
    };
    EXPECT_FALSE(QKInternet::executeIfInternet(note("yes 1"), note("no 1")));
    EXPECT_FALSE(QKInternet::executeIfInternet(note("yes 2"), note("no 2")));
    // There is no server to wait for, so a short run is enough for the "no" callbacks, again
    // newest first.
    run(20);
    EXPECT_EQ(calls, (std::vector<std::string>{"no 2", "no 1"}));
    EXPECT_EQ(QKInternet::internet(), std::optional<bool>(false));
    EXPECT_TRUE(QKGlobals::get("QK")["old"]["showWebPopup"].isFunction());
}

TEST_F(ServerRunTest, GeolocationSetsTheObservableCountryOnlyFromAGoodAnswer) {
    // `country` has two special values. Nil means a good answer that names no country, which is
    // still signalled; the text "unchanged" marks an answer that must be dropped, with no signal
    // and no value set.
    struct Case {
        const char* label;
        test::TestAnswer answer;
        Value country;
    };
    // Parsing is strict: a valid object followed by " x" is refused as a whole, and a bare JSON
    // string is no substitute for an object even though it reads "ES".
    const std::vector<Case> cases = {
        {"a country", {200, R"({"country": "ES"})"}, Value("ES")},
        {"no country", {200, R"({"city": "Madrid"})"}, Value()},
        {"malformed JSON", {200, R"({"country": )"}, Value("unchanged")},
        {"text after the JSON", {200, R"({"country": "FR"} x)"}, Value("unchanged")},
        {"not an object", {200, R"("ES")"}, Value("unchanged")},
        {"a server error", {500, "oops"}, Value("unchanged")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new run for each case, so that a country set by the case before cannot pass for this
        // one's result.
        restartRun();
        server().route("/geo", c.answer);
        const TablePtr geo = QKGeolocation::module();
        geo->rawSet("marker", true);
        std::vector<Values> heard;
        const Function listener([&heard](const Values& a) {
            heard.push_back(a);
            return Values{};
        });
        // The table is passed as its own first argument because the method is called here as a
        // plain function. Registration has to come before awaitAnswers, or the signal would be
        // missed.
        geo->get("register").asFunction()({Value(geo), Value("valueChanged"), Value(listener)});
        awaitAnswers();
        if (c.country == Value("unchanged")) {
            EXPECT_TRUE(heard.empty());
            EXPECT_TRUE(QKGeolocation::getCurrentGeolocation().isNil());
            continue;
        }
        // An ASSERT and not an EXPECT, because the lines below read heard[0] and must not run when
        // nothing was heard.
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(arg(heard[0], 1), Value("currentLocale"));
        EXPECT_EQ(arg(heard[0], 2), c.country);
        EXPECT_EQ(geo->get("currentLocale"), c.country);
        EXPECT_EQ(QKGeolocation::getCurrentGeolocation(), c.country);
    }
}

class QKChildModeTest : public PlatformServicesTest {};

TEST_F(QKChildModeTest, TheFlagFollowsTheAgeAndSignalsOnlyAChange) {
    std::vector<Value> signalled;
    const Function listener = Function::fromVoid([&](const Values& a) { signalled.push_back(arg(a, 1)); });
    QKNotification::shared()->register_(Value(QKChildMode::kSignal), Value(listener));
    // The last column is the whole history of signals, not those of the one step. Age 13 turns the
    // mode on and 14 turns it off, so the limit lies between them; the second 14 changes nothing
    // and adds no signal, and a nil age leaves the flag without a value.
    const std::vector<std::tuple<Value, std::optional<bool>, std::vector<Value>>> steps = {
        {Value(), std::nullopt, {}},
        {Value(13), true, {Value(true)}},
        {Value(14), false, {Value(true), Value(false)}},
        {Value(14), false, {Value(true), Value(false)}},
    };
    for (const auto& [age, flag, heard] : steps) {
        SCOPED_TRACE(age.toString());
        QKChildMode::updateChildMode(age);
        EXPECT_EQ(QKChildMode::isChildModeEnabled(), flag);
        EXPECT_EQ(signalled, heard);
    }
    EXPECT_THROW(QKChildMode::updateChildMode(Value("thirteen")), Error);
    // The flag outlives the run: it is still false from age 14, not unset, and the refused text
    // before the restart did not disturb it.
    restartRun();
    EXPECT_EQ(QKChildMode::isChildModeEnabled(), std::optional<bool>(false));
}

class QKVibrateTest : public PlatformServicesTest {};

TEST_F(QKVibrateTest, SwitchedOffItStaysStillAlsoAfterARestart) {
    QKVibrate::vibrate();
    EXPECT_EQ(engine().native().vibrations(), 1);
    // A marker under the setting's own key, so that a write can be told from no write. Vibration
    // is already on, so turning it on again must leave the marker alone.
    QKSettingsFile::write(QKVibrate::kEnabledKey, Value("untouched"), true);
    QKVibrate::setEnabled(true);
    EXPECT_EQ(QKSettingsFile::read(QKVibrate::kEnabledKey), Value("untouched")) << "no change, no write";
    // The second argument forces the write even though the value is the same.
    QKVibrate::setEnabled(true, true);
    EXPECT_EQ(QKSettingsFile::read(QKVibrate::kEnabledKey), Value(true));
    QKVibrate::setEnabled(false);
    QKVibrate::vibrate();
    EXPECT_EQ(engine().native().vibrations(), 1);
    restartRun();
    // init() picks up the stored "off" after the restart. The native count starts from 0 in the
    // new run, so 0 below means that this call did nothing, while the 1 above came from the first
    // call.
    QKVibrate::init();
    QKVibrate::vibrate();
    EXPECT_EQ(engine().native().vibrations(), 0);
    EXPECT_FALSE(QKVibrate::getEnabled());
}

class QKGooglePlusTest : public PlatformServicesTest {
protected:
    QKGooglePlusTest() : PlatformServicesTest(testing_support::platformServicesRun(true)) {
        QKGlobals::setQKStore(Table::make({{"google", true}}));
    }
};

TEST_F(QKGooglePlusTest, TheDebugRectangleHasTheButtonsSizeAndItsAnchorAtThePoint) {
    ASSERT_TRUE(QKGooglePlus::isVisible());
    const auto [sx, sy] = QKNativeInfo::calculateVantorToNativeScale();
    // The call answers nil, and a rectangle stands in for the button. The last two arguments are
    // the anchor: 1 and 1 put the bottom right corner at (200, 300).
    EXPECT_TRUE(QKGooglePlus::newPlusOneButton({Value(200), Value(300), Value(QKGooglePlus::ButtonSizeTall),
                                                Value(QKGooglePlus::AnnotationTypeBubble), Value(1), Value(1)})
                    .isNil());
    auto rect = QKGooglePlus::debugRectangle();
    ASSERT_TRUE(rect);
    // The tall button with a bubble is 50 by 60 in native units, and each side is scaled by its
    // own factor.
    EXPECT_DOUBLE_EQ(rect->width(), 50 * sx);
    EXPECT_DOUBLE_EQ(rect->height(), 60 * sy);
    // With the anchor at 1, x plus the width must come back to 200, and y plus the height to 300.
    EXPECT_DOUBLE_EQ(rect->x() + rect->width(), 200);
    EXPECT_DOUBLE_EQ(rect->y() + rect->height(), 300);
    // A second button replaces the first.
    QKGooglePlus::newPlusOneButton({Value(10), Value(10)});
    EXPECT_NE(QKGooglePlus::debugRectangle(), rect);
    // The first rectangle must also have left the display tree; if it were merely forgotten, it
    // would stay on the screen.
    EXPECT_FALSE(rect->parent());
    QKGooglePlus::removePlusOneButton();
    EXPECT_FALSE(QKGooglePlus::debugRectangle());

    // Sizes here are in native units, before scaling. The last row passes the bare numbers 9 and
    // 9, which still answer a size, 38 by 24, instead of failing.
    const std::vector<std::tuple<int, int, std::pair<double, double>>> sizes = {
        {QKGooglePlus::ButtonSizeSmall, QKGooglePlus::AnnotationTypeNone, {24, 15}},
        {QKGooglePlus::ButtonSizeStandard, QKGooglePlus::AnnotationTypeBubble, {106, 24}},
        {QKGooglePlus::ButtonSizeMedium, QKGooglePlus::AnnotationTypeInline, {450, 20}},
        {9, 9, {38, 24}},
    };
    for (const auto& [size, annotation, expected] : sizes)
        EXPECT_EQ(QKGooglePlus::buttonSize(size, annotation), expected);
}

}  // namespace
}  // namespace qk
