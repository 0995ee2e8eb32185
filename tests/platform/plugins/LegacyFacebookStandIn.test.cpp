#include "platform/plugins/LegacyFacebookStandIn.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/Loop.hpp"

namespace qk {
namespace {

// Each call answers one frame later, with an error event of its kind, to the listener installed by
// the login made before it: the older client, which has no time-out, is never left waiting.
TEST(LegacyFacebookStandInTest, EveryCallAnswersAnErrorOfItsKindOnTheNextFrame) {
    Loop loop;
    Value library = makeLegacyFacebookStandIn(&loop);
    std::vector<std::string> first, second;
    auto listener = [](std::vector<std::string>& heard) {
        return Value(Function::fromVoid([&heard](const Values& a) {
            const Value& e = arg(a, 0);
            heard.push_back(e["type"].toString() + " " + e["phase"].toString() + " " +
                            (e["isError"] == Value(true) ? "error" : "ok") + " " + e["response"].toString());
        }));
    };
    auto call = [&](const char* op, Values args) { library[op].asFunction()(args); };

    // A call before any login reaches nobody (and does not raise).
    call("request", {Value("me"), Value("GET"), Value()});
    call("login", {Value("app"), listener(first), Value(Table::list({"basic_info"}))});
    call("request", {Value("me"), Value("GET"), Value()});
    EXPECT_TRUE(first.empty()) << "answers wait for the next frame";
    // A second client's login takes the later events; the first client's answers still reach it.
    call("login", {Value("app"), listener(second), Value()});
    call("showDialog", {Value("feed"), Value(Table::make()), Value()});
    call("logout", {});
    loop.step();
    const std::string why = "no social network on the desktop";
    EXPECT_EQ(first, (std::vector<std::string>{"session loginFailed error " + why, "request nil error " + why}));
    EXPECT_EQ(second, (std::vector<std::string>{"session loginFailed error " + why, "dialog nil error " + why,
                                                "session logout error " + why}));
}

}  // namespace
}  // namespace qk
