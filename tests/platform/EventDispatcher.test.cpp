#include "platform/EventDispatcher.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qk {
namespace {

TablePtr event(const char* name) { return Table::make({{"name", name}}); }

TEST(EventDispatcherTables, ATableListensThroughItsFieldOfTheEventsName) {
    EventDispatcher dispatcher;
    std::vector<std::string> calls;
    const TablePtr listener = Table::make();
    listener->set("touch", Value(Function::fromValue([&](const Values& a) {
                      calls.push_back(arg(a, 0) == Value(listener) ? "table:self" : "table:other");
                      calls.push_back(arg(a, 1)["name"].asString());
                      return Value(false);
                  })));
    const Function first = Function::fromValue([&](const Values&) {
        calls.push_back("function");
        return Value(false);
    });
    EXPECT_TRUE(dispatcher.addEventListener("touch", first));
    EXPECT_TRUE(dispatcher.addEventListener("touch", listener));
    EXPECT_FALSE(dispatcher.addEventListener("touch", listener)) << "kept once";
    EXPECT_FALSE(dispatcher.dispatchEvent(event("touch")));
    EXPECT_EQ(calls, (std::vector<std::string>{"function", "table:self", "touch"}));

    EXPECT_TRUE(dispatcher.hasEventListener("touch", listener));
    EXPECT_EQ(dispatcher.eventListeners("touch").size(), 1u) << "functions and tables are kept apart";
    EXPECT_EQ(dispatcher.eventListenerTables("touch"), std::vector<TablePtr>{listener});
    EXPECT_TRUE(dispatcher.removeEventListener("touch", listener));
    EXPECT_FALSE(dispatcher.hasEventListener("touch", listener));
    EXPECT_TRUE(dispatcher.hasEventListeners("touch"));
}

TEST(EventDispatcherTables, ATableAnsweringTrueStopsTheWalkAndOneWithoutTheFieldIsPassedOver) {
    EventDispatcher dispatcher;
    int later = 0;
    const TablePtr silent = Table::make();
    const TablePtr stopper = Table::make({{"tap", Function::fromValue([](const Values&) { return Value(true); })}});
    dispatcher.addEventListener("tap", silent);
    dispatcher.addEventListener("tap", stopper);
    dispatcher.addEventListener("tap", Function::fromValue([&](const Values&) {
                                    ++later;
                                    return Value(false);
                                }));
    EXPECT_TRUE(dispatcher.dispatchEvent(event("tap")));
    EXPECT_EQ(later, 0);
}

TEST(EventDispatcherChanges, ListenersChangedDuringADispatchCountFromTheNextOne) {
    EventDispatcher dispatcher;
    std::vector<std::string> calls;
    Function a, b, c, late;
    bool nested = false;
    late = Function::fromVoid([&](const Values&) { calls.push_back("late"); });
    a = Function::fromVoid([&](const Values&) {
        calls.push_back("a");
        if (!nested) {
            nested = true;
            // A dispatch inside a dispatch walks the list as it is now and may change it too.
            dispatcher.removeEventListener("tick", c);
            dispatcher.addEventListener("tick", late);
            EXPECT_TRUE(dispatcher.dispatchEvent(event("tock")));
        }
    });
    b = Function::fromVoid([&](const Values&) { calls.push_back("b"); });
    c = Function::fromVoid([&](const Values&) { calls.push_back("c"); });
    const Function tock = Function::fromValue([&](const Values&) {
        calls.push_back("tock");
        dispatcher.removeEventListener("tick", b);
        return Value(true);
    });
    dispatcher.addEventListener("tick", a);
    dispatcher.addEventListener("tick", b);
    dispatcher.addEventListener("tick", c);
    dispatcher.addEventListener("tock", tock);
    EXPECT_FALSE(dispatcher.dispatchEvent(event("tick")));
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "tock"}))
        << "b and c were removed before they were reached; late waits";
    calls.clear();
    EXPECT_FALSE(dispatcher.dispatchEvent(event("tick")));
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "late"}));
    EXPECT_EQ(dispatcher.eventListeners("tick"), (std::vector<Function>{a, late}));
    dispatcher.removeEventListener("tick", a);
    dispatcher.removeEventListener("tick", late);
    EXPECT_FALSE(dispatcher.hasEventListeners("tick"));
}

}  // namespace
}  // namespace qk

namespace qk {
namespace {

TEST(EventDispatcherAnswers, TheAnswerIsWhatStoppedTheWalkElseWhatTheLastListenerSaid) {
    struct Case {
        const char* label;
        std::vector<Value> answers;  // one listener per answer, in order
        Value expected;
    };
    const std::vector<Case> cases = {
        {"nobody listens", {}, Value()},
        {"an id answered", {Value("id-7")}, Value("id-7")},
        {"false from the only listener", {Value(false)}, Value(false)},
        {"the first truthy stops the walk", {Value(), Value(3), Value("never reached")}, Value(3)},
        {"nothing truthy: the last listener's", {Value(false), Value()}, Value()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EventDispatcher dispatcher;
        for (const Value& answer : c.answers) {
            dispatcher.addEventListener("WP8-call", Function([answer](const Values&) { return Values{answer}; }));
        }
        EXPECT_EQ(dispatcher.dispatchEventForAnswer(Table::make({{"name", "WP8-call"}})), c.expected);
        EXPECT_EQ(dispatcher.dispatchEvent(Table::make({{"name", "WP8-call"}})), c.expected.truthy());
    }
}

}  // namespace
}  // namespace qk
