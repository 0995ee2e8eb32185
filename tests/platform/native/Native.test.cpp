/*
 * Drives Native on a real Loop, Runtime, Screen and Stage, while the hooks that would reach the
 * desktop (quit, opening an address, the screen saver) are lambdas that write into the fixture. A
 * test calls Native, then reads those records, the captured log, the alert stack or the display
 * tree. Popups come up as alerts, so a test answers them through native.alerts() or with the back
 * key. Work that belongs to a frame, such as the indicator's spin and its place on the stage,
 * needs the loop to run first. The last test builds a whole Engine and compares a rendered frame
 * with a stored picture.
 */
#include "platform/native/Native.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "platform/Engine.hpp"
#include "platform/Log.hpp"
#include "platform/backend/HeadlessBackend.hpp"
#include "support/Snapshot.hpp"
#include "support/TempDir.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"

namespace qk {
namespace {

class NativeTest : public ::testing::Test {
protected:
    // The lambdas capture this and touch the fixture's members when Native calls them, so the
    // fixture must outlive native.
    NativeOptions options() {
        NativeOptions o;
        o.quit = [this] { ++quits; };
        o.openExternal = [this](const std::string& url) {
            opened.push_back(url);
            // Read at call time, so a test can make the opener fail halfway by setting openerWorks
            // to false.
            return openerWorks;
        };
        o.screenSaver = [this](bool allowed) { screenSaver.push_back(allowed); };
        return o;
    }

    // Declaration order matters here: stage is built from screen and runtime, and native from
    // loop, stage, runtime and the hooks. As the last member, native is also destroyed first,
    // while everything it refers to still exists.
    Loop loop;
    Runtime runtime;
    Screen screen{320, 480};
    std::shared_ptr<Stage> stage = std::make_shared<Stage>(screen, runtime);
    int quits = 0;
    bool openerWorks = true;
    std::vector<std::string> opened;
    std::vector<bool> screenSaver;
    Native native{loop, *stage, runtime, options()};
};

// A second requestExit neither repeats the event nor calls quit again. exitNow skips the event but
// does call quit, which takes the count from 1 to 2 while events stays at one entry.
TEST_F(NativeTest, RequestExitSendsTheExitEventOnceThenEnds) {
    std::vector<std::string> events;
    runtime.addEventListener(
        "system", Function::fromVoid([&](const Values& a) { events.push_back(arg(a, 0)["type"].asString()); }));
    native.requestExit();
    native.requestExit();
    EXPECT_EQ(events, std::vector<std::string>{"applicationExit"});
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(native.exitRequested());
    native.exitNow();
    EXPECT_EQ(quits, 2);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(NativeTest, IdleTimerAndStatusBar) {
    EXPECT_TRUE(native.idleTimer());
    native.setIdleTimer(false);
    EXPECT_FALSE(native.idleTimer());
    native.setIdleTimer(true);
    // The hook gets the new allowed state on each of the two calls. The initial true was never
    // reported, so the list starts with false.
    EXPECT_EQ(screenSaver, (std::vector<bool>{false, true}));

    native.setStatusBar(StatusBarMode::Hidden);
    EXPECT_TRUE(screen.isStatusBarHidden());
    EXPECT_EQ(native.statusBar(), StatusBarMode::Hidden);
    native.setStatusBar(StatusBarMode::Default);
    EXPECT_FALSE(screen.isStatusBarHidden());
}

TEST_F(NativeTest, PopupsTheDesktopStandsInFor) {
    const std::vector<std::pair<std::string, bool>> cases = {{"appStore", true}, {"rateApp", true}, {"mail", true},
                                                             {"sms", false},     {"social", false}, {"activity", false},
                                                             {"twitter", false}, {"", false}};
    for (const auto& [name, can] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(native.canShowPopup(name), can);
    }
    // The message has to carry both ids, whichever desktop the test runs on.
    auto store = Table::make({{"iOSAppId", "123456"}, {"androidAppPackageName", "com.vantor.freecell"}});
    EXPECT_TRUE(native.showPopup("appStore", store));
    AlertPtr a = native.alerts().top();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->title(), "Store page");
    EXPECT_NE(a->message().find("App Store id 123456"), std::string::npos);
    EXPECT_NE(a->message().find("package com.vantor.freecell"), std::string::npos);
    EXPECT_EQ(a->buttons(), std::vector<std::string>{"Close"});
    // Button indexes start at 1, so this presses Close. Without it the store alert would still be
    // open and the check for no open alerts at the end would fail.
    native.alerts().answer(a, 1);

    ScopedLogCapture log;
    EXPECT_FALSE(native.showPopup("sms"));
    EXPECT_TRUE(log.contains("no 'sms' popup"));
    EXPECT_TRUE(native.alerts().openAlerts().empty());
}

TEST_F(NativeTest, TheMailComposerNamesRecipientsAndSubjectAndAnswersOnce) {
    struct Case {
        const char* label;
        // An empty optional makes the loop below dispatch a key instead of pressing a button,
        // because the back key has no button index.
        std::optional<AlertAnswer> answer;  // none: the back key
        std::string action;
    };
    const std::vector<Case> cases = {
        {"Send", AlertAnswer::clicked(2), "sent"},
        {"Cancel", AlertAnswer::clicked(1), "cancelled"},
        {"back key", std::nullopt, "cancelled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> actions;
        // Both forms of recipient are covered: a list is joined with a comma and a space, and a
        // plain string is written as it is. The attachment is a single table, not a list, and
        // still counts as one.
        auto options = Table::make({{"to", Value(Table::list({"a@example.com", "b@example.com"}))},
                                    {"cc", "c@example.com"},
                                    {"subject", "Feedback"},
                                    {"attachment", Value(Table::make({{"filename", "log.txt"}}))},
                                    {"listener", Function::fromVoid([&](const Values& a) {
                                         // These checks run inside the listener, so they count
                                         // only if it is called; the comparison of actions at the
                                         // end of the loop makes sure that it was.
                                         EXPECT_EQ(arg(a, 0)["type"], Value("mail"));
                                         actions.push_back(arg(a, 0)["action"].asString());
                                     })}});
        EXPECT_TRUE(native.showPopup("mail", options));
        AlertPtr panel = native.alerts().top();
        ASSERT_TRUE(panel);
        EXPECT_NE(panel->message().find("To: a@example.com, b@example.com"), std::string::npos);
        EXPECT_NE(panel->message().find("Cc: c@example.com"), std::string::npos);
        EXPECT_NE(panel->message().find("Subject: Feedback"), std::string::npos);
        EXPECT_NE(panel->message().find("1 attachment"), std::string::npos);
        EXPECT_EQ(panel->buttons(), (std::vector<std::string>{"Cancel", "Send"}));
        if (c.answer) native.alerts().answer(panel, c.answer->index);
        else runtime.dispatchKey("back", "up");
        // The panel is already answered, by button or by key, so this late press on Send returns
        // false and must not reach the listener. For the Cancel case actions stays at "cancelled"
        // and does not gain "sent".
        EXPECT_FALSE(native.alerts().answer(panel, 2));
        EXPECT_EQ(actions, std::vector<std::string>{c.action});
    }
}

TEST_F(NativeTest, TheBadgeIsKeptAndVibrationCounted) {
    ScopedLogCapture log;
    EXPECT_EQ(native.badge(), 0);
    native.setBadge(Value(3));
    EXPECT_EQ(native.badge(), 3);
    EXPECT_TRUE(log.contains("badge is 3"));
    // Text, NaN and nil are no usable number, and each gives a badge of 0 instead of an error or
    // the former 3.
    for (const Value& odd : {Value("seven"), Value(std::nan("")), Value()}) {
        native.setBadge(odd);
        EXPECT_EQ(native.badge(), 0);
    }
    native.vibrate();
    native.vibrate();
    EXPECT_EQ(native.vibrations(), 2);
    EXPECT_TRUE(log.contains("vibrate"));
}

TEST_F(NativeTest, OpenUrlHandsWebAddressesOverAndLogsTheOthers) {
    ScopedLogCapture log;
    struct Case {
        std::string url;
        bool handed;
    };
    // The scheme is compared without regard to case, so HTTP passes. Store and app schemes are
    // turned down, and so is a web address with a line break in it, even though its scheme is
    // https.
    const std::vector<Case> cases = {
        {"https://example.com/privacy?app=x&locale=en", true},
        {"HTTP://example.com", true},
        {"itms-apps://itunes.apple.com/app/id1", false},
        {"market://details?id=com.example", false},
        {"otherapp://vantor/data;x", false},
        {"https://example.com/\nrm -rf", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // opened keeps growing across the cases, so each case is measured against its own starting
        // size: a handed address adds one entry, a refused one adds none.
        const std::size_t before = opened.size();
        EXPECT_EQ(native.openURL(c.url), c.handed);
        EXPECT_EQ(opened.size(), before + (c.handed ? 1 : 0));
    }
    EXPECT_TRUE(log.contains("cannot open 'itms-apps://itunes.apple.com/app/id1'"));
    EXPECT_TRUE(log.contains("refused a malformed address"));
    // From here the opener still receives the address but reports failure, and openURL must pass
    // that on as false and log it.
    openerWorks = false;
    EXPECT_FALSE(native.openURL("https://example.com"));
    EXPECT_TRUE(log.contains("could not open 'https://example.com'"));
}

TEST_F(NativeTest, TheBusyIndicatorCallCanBeReplacedWhileThePlatformsOwnStaysReachable) {
    std::vector<bool> calls;
    native.replaceActivityIndicatorCall([&](bool shown) {
        calls.push_back(shown);
        // Inverting the flag tells the two paths apart: a request to hide ends with the indicator
        // visible, which can only come from this inner call. Calling setActivityIndicator here
        // instead would lead back into the replacement.
        native.platformSetActivityIndicator(!shown);
    });
    native.setActivityIndicator(false);
    EXPECT_EQ(calls, (std::vector<bool>{false}));
    EXPECT_TRUE(native.activityIndicator().isVisible()) << "the replacement reached the platform's own";
    // A null function brings back the platform's own call. The next request to hide then really
    // hides the indicator, and calls stays at one entry.
    native.replaceActivityIndicatorCall(nullptr);
    EXPECT_FALSE(native.activityIndicatorCallReplaced());
    native.setActivityIndicator(false);
    EXPECT_FALSE(native.activityIndicator().isVisible());
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(NativeTest, TheActivityIndicatorTakesTouchesAndStaysOnTop) {
    int touches = 0;
    auto rect = std::make_shared<Rect>(320, 480);
    rect->setPosition(160, 240);
    rect->addEventListener("touch", Function::fromValue([&](const Values&) {
                               ++touches;
                               return Value(true);
                           }));
    native.setActivityIndicator(true);
    // Showing twice does not nest: the single call with false further down is enough to hide it.
    native.setActivityIndicator(true);
    EXPECT_TRUE(native.activityIndicator().isVisible());
    stage->insert(rect);  // put on the stage after the indicator
    loop.step();
    // Children are numbered from 1 and the last one is drawn on top. The rectangle was inserted
    // later, yet after one loop step the native layer is last again.
    EXPECT_EQ(stage->child(stage->numChildren()), native.layer());
    // The rectangle covers the whole 320 by 480 stage, so a touch at 100, 100 would hit it if the
    // indicator let it through.
    stage->touch({1, "began", 100, 100, loop.now()});
    stage->touch({1, "ended", 100, 100, loop.now()});
    EXPECT_EQ(touches, 0);
    const double before = native.activityIndicator().view()->child(3)->rotation();
    loop.runFor(500);
    EXPECT_NE(native.activityIndicator().view()->child(3)->rotation(), before);  // it spins
    EXPECT_EQ(native.activityIndicator().view()->parent()->parent(), native.layer().get());
    native.setActivityIndicator(false);
    EXPECT_FALSE(native.activityIndicator().isVisible());
    // A new touch id at the same point now reaches the rectangle, so it was the visible indicator
    // that held back the earlier one.
    stage->touch({2, "began", 100, 100, loop.now()});
    EXPECT_EQ(touches, 1);
}

TEST_F(NativeTest, AlertsLieAboveTheActivityIndicatorWhicheverCameFirst) {
    // Inside the native layer the alerts' own layer must stay the last child, including when the
    // indicator is shown again under an open alert. Otherwise the indicator would take the touches
    // meant for the alert's buttons.
    const auto& layer = native.layer();
    native.setActivityIndicator(true);
    AlertPtr a = native.alerts().show("T", "M", {"OK"}, nullptr);
    EXPECT_EQ(layer->child(layer->numChildren()), native.alerts().layer());
    native.setActivityIndicator(false);
    native.setActivityIndicator(true);  // shown again while the alert is up
    EXPECT_EQ(layer->child(layer->numChildren()), native.alerts().layer());
    // A touch on the alert's button still reaches it.
    native.alerts().answer(a, 1);
    EXPECT_FALSE(a->isOpen());
}

TEST(NativeMailComposer, Snapshot) {
    EngineOptions options;
    options.dataDir = test::processTempDir("qk-mail-composer").string();
    Engine engine(options);
    engine.native().showMailComposer(
        Value(Table::make({{"to", "support@example.com"}, {"subject", "FreeCell feedback"}})), nullptr);
    // The cast is to a reference, so an engine running on another backend ends the test with
    // std::bad_cast instead of going on with a null pointer.
    auto& backend = dynamic_cast<HeadlessBackend&>(engine.backend());
    const BitmapPtr frame = backend.renderToBitmap();
    ASSERT_TRUE(frame);
    test::expectMatchesSnapshot(*frame, "mail-composer");
}

}  // namespace
}  // namespace qk
