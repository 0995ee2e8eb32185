/*
 * Checks a tracker that hands each operation, with its arguments, to a native plug-in of the same
 * operation name. Without the plug-in, or when the plug-in lacks the operation, the call does
 * nothing.
 */
#include "qklibrary/QKGoogleAnalytics.hpp"

#include <gtest/gtest.h>

#include "ServicesTestSupport.hpp"
#include "platform/Log.hpp"
#include "platform/plugins/Plugins.hpp"

namespace qk {
namespace {

using testing_support::ServicesTest;

class GoogleAnalyticsTest : public ServicesTest {};

TEST_F(GoogleAnalyticsTest, OperationsPassToTheNativePlugInOrDoNothingWithoutIt) {
    {
        // Opened before the tracker is made, so the message is caught whether it comes from the
        // constructor or from the call.
        ScopedLogCapture log;
        QKGoogleAnalytics missing;
        EXPECT_FALSE(missing.hasNativeModule());
        missing.sendEventHit(Value("a"), Value("b"), Value("c"), Value(1));
        EXPECT_TRUE(log.contains("Vantor Enterprise: QKNGoogleAnalytics missing."));
    }
    std::vector<std::string> calls;
    auto plugin = Table::make();
    for (const char* op : {"sendEventHit", "setSessionTimeout", "isDryRunEnabled"}) {
        plugin->set(op, Value(Function([&calls, op](const Values& a) {
                        std::string line = op;
                        for (const Value& v : a) line += " " + v.toString();
                        calls.push_back(line);
                        // Answering true lets isDryRunEnabled below show that the plug-in's result
                        // is passed back.
                        return Values{Value(true)};
                    })));
    }
    engine().plugins().add(QKGoogleAnalytics::kNativeModuleName, Value(plugin));
    QKGoogleAnalytics tracker;
    tracker.sendEventHit(Value("QK-General"), Value("Rating"), Value("Ok"), Value(2));
    tracker.setSessionTimeout(Value(300));
    tracker.sendViewHit();  // the plug-in lacks it: nothing
    EXPECT_EQ(tracker.isDryRunEnabled(), Value(true));
    EXPECT_EQ(calls, (std::vector<std::string>{"sendEventHit QK-General Rating Ok 2", "setSessionTimeout 300",
                                               "isDryRunEnabled"}));
}

}  // namespace
}  // namespace qk
