/*
 * Checks how the runtime turns system, key, resize, program and error events into tables handed to
 * listeners. Tests register a recording listener, dispatch, then read the table it kept and, where
 * it matters, the effect of its answer. For errors, an installed runtime receives what runGuarded
 * catches, offers it to the unhandledError listeners and logs it unless one answers true. That
 * handler is shared by the whole process, so a runtime has to give it back when it is destroyed.
 */
#include "platform/system/Runtime.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/UnhandledError.hpp"

namespace qk {
namespace {

// Keeps the last event of one name.
struct LastEvent {
    // Null until the listener is first called, which is how the tests tell that an event arrived.
    TablePtr event;
    Value answer;
    // The function holds a pointer to this object, so the object must stay in place for as long as
    // an event can still reach the listener.
    Function listener() {
        return Function::fromValue([this](const Values& args) {
            event = arg(args, 0).asTable();
            return answer;
        });
    }
};

TEST(Runtime, SystemEventsCarryTypeAndUrl) {
    Runtime runtime;
    LastEvent last;
    runtime.addEventListener("system", last.listener());
    for (const char* type : {"applicationStart", "applicationSuspend", "applicationResume", "applicationExit"}) {
        runtime.dispatchSystemEvent(type);
        // Stops the test here if no event came, because the lines below dereference the pointer.
        ASSERT_TRUE(last.event);
        EXPECT_EQ(last.event->get("name"), Value("system"));
        EXPECT_EQ(last.event->get("type"), Value(type));
        // Dispatching without a url leaves the field nil; it does not become an empty string.
        EXPECT_TRUE(last.event->get("url").isNil());
    }
    runtime.dispatchSystemEvent("applicationOpen", "freecell://data;x");
    EXPECT_EQ(last.event->get("type"), Value("applicationOpen"));
    EXPECT_EQ(last.event->get("url"), Value("freecell://data;x"));
}

TEST(Runtime, KeyEventsCarryNamePhaseAndShiftAndATrueAnswerConsumesThem) {
    Runtime runtime;
    LastEvent last;
    runtime.addEventListener("key", last.listener());
    // The listener still answers nil here, which does not consume the key.
    EXPECT_FALSE(runtime.dispatchKey("back", "down", true));
    ASSERT_TRUE(last.event);
    EXPECT_EQ(last.event->get("name"), Value("key"));
    EXPECT_EQ(last.event->get("keyName"), Value("back"));
    EXPECT_EQ(last.event->get("phase"), Value("down"));
    EXPECT_EQ(last.event->get("isShiftDown"), Value(true));
    last.answer = true;
    // The event built from two fields leaves shift at its default, read back below as false.
    EXPECT_TRUE(runtime.dispatchKey(Runtime::KeyEvent{"a", "up"}));
    EXPECT_EQ(last.event->get("isShiftDown"), Value(false));
}

TEST(Runtime, ProgramEventsOfAnyNameAndResize) {
    Runtime runtime;
    LastEvent mine, resize;
    runtime.addEventListener("kSomethingHappened", mine.listener());
    runtime.addEventListener("resize", resize.listener());
    runtime.dispatchEvent(Table::make({{"name", "kSomethingHappened"}, {"value", 3}}));
    runtime.dispatchResize();
    ASSERT_TRUE(mine.event);
    EXPECT_EQ(mine.event->get("value"), Value(3));
    ASSERT_TRUE(resize.event);
}

TEST(Runtime, DesktopKeyNames) {
    struct Case {
        const char* sdl;
        bool simulator;
        const char* expected;
    };
    // "B" stands for the back key in the simulator alone; otherwise letters just become lower
    // case, while names such as Return and Backspace are translated.
    for (const Case& c : {Case{"Escape", false, "back"}, Case{"B", true, "back"}, Case{"B", false, "b"},
                          Case{"Return", false, "enter"}, Case{"Backspace", false, "deleteBack"},
                          Case{"Left", false, "left"}, Case{"VolumeUp", false, "volumeUp"}, Case{"A", false, "a"}}) {
        EXPECT_EQ(desktopKeyName(c.sdl, c.simulator), c.expected) << c.sdl;
    }
}

class RuntimeErrors : public ::testing::Test {
protected:
    // Declared before the runtime, so capturing starts before the runtime exists and ends after it
    // is destroyed.
    ScopedLogCapture log;
    Runtime runtime;
    void SetUp() override { runtime.install(); }
};

TEST_F(RuntimeErrors, ErrorReachingRunGuardedBecomesTheUnhandledErrorEvent) {
    LastEvent last;
    last.answer = true;
    runtime.addEventListener("unhandledError", last.listener());
    EXPECT_FALSE(runGuarded([] { throw Error("it broke"); }));
    ASSERT_TRUE(last.event);
    EXPECT_EQ(last.event->get("name"), Value("unhandledError"));
    EXPECT_EQ(last.event->get("errorMessage"), Value("it broke"));
    EXPECT_FALSE(last.event->get("stackTrace").stringOr("").empty());
    EXPECT_FALSE(log.contains("it broke"));  // handled, so not logged
}

TEST_F(RuntimeErrors, UnhandledErrorIsLoggedWithItsTrace) {
    LastEvent last;  // answers nil: not handled
    runtime.addEventListener("unhandledError", last.listener());
    // Throws a plain std::runtime_error, so the guard has to take standard exceptions as well as
    // the platform's own Error.
    runGuarded([] { throw std::runtime_error("nobody handles this"); });
    ASSERT_TRUE(last.event);
    ASSERT_TRUE(log.contains("nobody handles this"));
    EXPECT_EQ(log.lines().back().level, LogLevel::Error);
}

TEST_F(RuntimeErrors, ExtraFieldsOfAProtectedCallAreKept) {
    LastEvent last;
    runtime.addEventListener("unhandledError", last.listener());
    // The fields of the extra table end up in the same event as errorMessage.
    runtime.dispatchUnhandledError("m", "t", Table::make({{"safeCall", true}}));
    ASSERT_TRUE(last.event);
    EXPECT_EQ(last.event->get("safeCall"), Value(true));
    EXPECT_EQ(last.event->get("errorMessage"), Value("m"));
}

TEST_F(RuntimeErrors, AListenerThatThrowsIsLoggedAndDoesNotLoop) {
    int calls = 0;
    // If the listener's own error were dispatched as a new unhandledError event, it would call
    // this listener again without end. One call for each guarded error shows that it goes to the
    // log instead, together with the error that started it.
    runtime.addEventListener("unhandledError", Function::fromVoid([&](const Values&) {
                                 ++calls;
                                 throw Error("the error listener broke");
                             }));
    runGuarded([] { throw Error("first"); });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log.contains("the error listener broke"));
    EXPECT_TRUE(log.contains("first"));
    // And the next error is dispatched again as usual.
    runGuarded([] { throw Error("second"); });
    EXPECT_EQ(calls, 2);
}

TEST(RuntimeInstall, GoingAwayPutsThePreviousHandlerBack) {
    std::vector<std::string> seen;
    // Setting a handler returns the one it replaces, kept here so that the end of the test can
    // restore it.
    UnhandledErrorHandler original =
        setUnhandledErrorHandler([&](const std::string& m, const std::string&) { seen.push_back(m); });
    {
        Runtime runtime;
        runtime.install();
        EXPECT_TRUE(runtime.isInstalled());
        runtime.addEventListener("unhandledError", Function::fromValue([](const Values&) { return Value(true); }));
        runGuarded([] { throw Error("inside"); });
    }
    runGuarded([] { throw Error("outside"); });
    // The recording handler refers to the local vector, so it must be replaced before that vector
    // is destroyed.
    setUnhandledErrorHandler(std::move(original));
    // "inside" went to the runtime's listener while the runtime was installed; "outside" reached
    // the recording handler after the runtime was gone.
    EXPECT_EQ(seen, (std::vector<std::string>{"outside"}));
}

}  // namespace
}  // namespace qk
