#include "qklibrary/QKWPWrappers/QKGAWrapper.hpp"

#include <gtest/gtest.h>

#include "platform/plugins/Plugins.hpp"
#include "qklibrary/QKGoogleAnalytics.hpp"
#include "qklibrary/ServicesTestSupport.hpp"

namespace qk {
namespace {

using testing_support::ServicesTest;

class GAWrapperTest : public ServicesTest {};

TEST_F(GAWrapperTest, TheMicrosoftStoreUsesTheBridgeTrackerWhichKeepsItsSampleDraw) {
    QKGlobals::setQKStore(Table::make({{"microsoft", true}}));
    auto tracker = QKGoogleAnalytics::make();
    auto bridge = std::dynamic_pointer_cast<QKGAWrapper>(tracker);
    ASSERT_TRUE(bridge);

    std::vector<std::string> hostCalls;
    Function listener([&](const Values& a) {
        hostCalls.push_back(arg(a, 0)["name"].toString());
        return Values{};
    });
    runtime().addEventListener("WP8Analytics-callsendEventHit", listener);
    runtime().addEventListener("WP8Analytics-callsendErrorHit", listener);

    bridge->setSampleRate(Value(0));
    EXPECT_FALSE(bridge->isCollecting());
    bridge->sendEventHit(Value("a"), Value("b"), Value(), Value());
    bridge->sendErrorHit(Value("boom"));
    EXPECT_EQ(hostCalls, (std::vector<std::string>{"WP8Analytics-callsendErrorHit"}));

    restart();
    QKGAWrapper again;
    EXPECT_FALSE(again.isCollecting()) << "the draw is kept in CurrentSampleRate.json";
    again.setSampleRate(Value(100));
    EXPECT_TRUE(again.isCollecting());
}

}  // namespace
}  // namespace qk
