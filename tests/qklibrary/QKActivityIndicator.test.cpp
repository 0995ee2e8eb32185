/*
 * Checks how a request to show or hide the activity indicator is routed: to the platform's own
 * indicator, or on Android from version 5 to a plug-in if one is present. The fixture tests set
 * the platform flags first and then call the library, while the platform test builds a separate
 * engine for each case. Outcomes are read from the native indicator's visibility and from the
 * calls a fake plug-in records.
 */
#include "qklibrary/QKActivityIndicator.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "platform/native/Native.hpp"
#include "platform/plugins/Plugins.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

class ActivityIndicatorTest : public EngineTest {
protected:
    void platformIs(bool android, int major) {
        QKGlobals::PlatformFlags flags;
        flags.android = android;
        flags.name = android ? "Android" : "Linux";
        flags.majorVersion = major;
        QKGlobals::setPlatform(flags);
    }
    bool shown() { return engine.native().activityIndicator().isVisible(); }
};

TEST_F(ActivityIndicatorTest, ReplaceNativeRoutesEveryCallerThroughTheLibrary) {
    platformIs(false, 0);
    // After this the call through engine.native() below takes the library's route; the original
    // call stays reachable under its own name.
    QKActivityIndicator::replaceNative();
    EXPECT_TRUE(engine.native().activityIndicatorCallReplaced());
    engine.native().setActivityIndicator(true);
    EXPECT_TRUE(shown()) << "elsewhere than Android the platform's own indicator shows";
    QKActivityIndicator::originalSetActivityIndicator(false);
    EXPECT_FALSE(shown());
}

// One engine per case: the plug-in is looked up once per run.
TEST(ActivityIndicatorPlatforms, AndroidFromVersionFiveUsesThePluginAndWithoutItThePlatformsOwn) {
    struct Case {
        int major;
        bool withPlugin;
        std::size_t pluginCalls;
        bool platformShown;
    };
    // Version 4 has the plug-in but makes 0 calls to it and shows the native indicator, version 5
    // makes 1 call and leaves the native one hidden, and version 6 lacks the plug-in and falls
    // back to the native one.
    for (const Case& c : {Case{4, true, 0, true}, Case{5, true, 1, false}, Case{6, false, 0, true}}) {
        Engine engine(testing_support::kernelEngineOptions());
        std::vector<bool> pluginCalls;
        if (c.withPlugin) {
            engine.plugins().add(QKActivityIndicator::kPluginName,
                                 Value(Table::make({{"setActivityIndicator", Function::fromVoid([&](const Values& a) {
                                                         pluginCalls.push_back(arg(a, 0).truthy());
                                                     })}})));
        }
        QKGlobals::PlatformFlags flags;
        flags.android = true;
        flags.name = "Android";
        flags.majorVersion = c.major;
        QKGlobals::setPlatform(flags);
        QKActivityIndicator::setActivityIndicator(true);
        EXPECT_EQ(pluginCalls.size(), c.pluginCalls) << "Android " << c.major;
        EXPECT_EQ(engine.native().activityIndicator().isVisible(), c.platformShown) << "Android " << c.major;
    }
}

TEST_F(ActivityIndicatorTest, TheModuleTableOffersTheThreeCalls) {
    platformIs(false, 0);
    QKActivityIndicator::defineModule("qklibrary.");
    const Value module = QKRequire::require("qklibrary.QKActivityIndicator");
    // The table's functions take one list of values, so a call without arguments passes an empty
    // list.
    module["replaceNative"].asFunction()({});
    module["setActivityIndicator"].asFunction()({Value(true)});
    EXPECT_TRUE(shown());
    module["originalSetActivityIndicator"].asFunction()({Value(false)});
    EXPECT_FALSE(shown());
}

}  // namespace
}  // namespace qk
