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

}  // namespace
}  // namespace qk
