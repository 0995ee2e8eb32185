/*
 * Exercises the queries about the device and its apps, both with and without a native module
 * behind them, and the native debug flag. Each fixture test gets its own engine and plug-in
 * registry, and what is registered before the first query decides whether the native answer or the
 * fallback comes back. The scale calculation is tested apart from this, as it takes all its facts
 * as arguments and needs no engine. Log captures check which messages loading prints.
 */
#include "qklibrary/QKNativeInfo.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "platform/Log.hpp"
#include "platform/plugins/Plugins.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNDebugMode.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {
namespace {

class NativeInfoTest : public ::testing::Test {
protected:
    Engine engine{testing_support::kernelEngineOptions()};
    // Members are initialised in the order they are declared, so this reference has to stay below
    // `engine`.
    Plugins& plugins = engine.plugins();
};

TEST_F(NativeInfoTest, WithoutTheNativeModuleEveryOperationAnswersItsFallback) {
    ScopedLogCapture log;
    // The second load must add no second message, which is why the lines are counted instead of
    // merely searched.
    QKNativeInfo::load();
    QKNativeInfo::load();
    int missing = 0;
    for (const auto& line : log.lines()) missing += line.text == "Vantor Enterprise: QKNNativeInfo missing.";
    EXPECT_EQ(missing, 1) << "printed once, at load";
    EXPECT_FALSE(QKNativeInfo::hasNativeModule());
    EXPECT_EQ(QKNativeInfo::getUserAgent(), QKNativeInfo::kDefaultUserAgent);
    // Unknown identifiers come back as nil, so callers can tell them from a real value.
    EXPECT_TRUE(QKNativeInfo::getAdvertisingId().isNil());
    EXPECT_TRUE(QKNativeInfo::getDeviceId().isNil());
    EXPECT_TRUE(QKNativeInfo::getInstallationId().isNil());
    EXPECT_FALSE(QKNativeInfo::hasAppInstalled(Value("com.other")));
    // Content units to screen pixels: the content scale of this window (1 here).
    auto [x, y] = QKNativeInfo::convertVantorPointToNative(10, 20);
    EXPECT_DOUBLE_EQ(x, 10);
    EXPECT_DOUBLE_EQ(y, 20);
}

TEST_F(NativeInfoTest, TheNativeModuleAnswersWhenRegisteredInAdvance) {
    auto native = Table::make();
    native->set("getUserAgent", Value(Function([](const Values&) { return values(""); })));
    native->set("getDeviceId", Value(Function([](const Values&) { return values("device-1"); })));
    native->set("hasAppInstalled", Value(Function([](const Values& a) { return values(arg(a, 0) == Value("yes")); })));
    // The two axes get different factors, so swapped results would show: (1, 1) has to become (2,
    // 3).
    native->set(
        "convertVantorPointToNative",
        Value(Function([](const Values& a) { return values(arg(a, 0).asNumber() * 2, arg(a, 1).asNumber() * 3); })));
    plugins.add(QKNativeInfo::kNativeModuleName, Value(native));
    // The installation id joins the analytics instance id and the device id: "fb-" and "device-1"
    // give "fb-device-1".
    QKRequire::ScopedModule firebase(
        "qklibrary.QKFirebaseAnalytics",
        Value(Table::make({{"getInstanceId", Value(Function([](const Values&) { return values("fb-"); }))}})));
    ScopedLogCapture log;
    EXPECT_TRUE(QKNativeInfo::hasNativeModule());
    EXPECT_FALSE(log.contains("missing"));
    EXPECT_EQ(QKNativeInfo::getUserAgent(), QKNativeInfo::kDefaultUserAgent) << "an empty agent: the fallback";
    EXPECT_EQ(QKNativeInfo::getDeviceId(), Value("device-1"));
    EXPECT_EQ(QKNativeInfo::getInstallationId(), Value("fb-device-1"));
    EXPECT_TRUE(QKNativeInfo::hasAppInstalled(Value("yes")));
    auto [x, y] = QKNativeInfo::convertVantorPointToNative(1, 1);
    EXPECT_DOUBLE_EQ(x, 2);
    EXPECT_DOUBLE_EQ(y, 3);
}

// The platform decides which facts count. The phone ignores its content scale of 0.5, while the
// tablet's 0.25 lies below 0.3 and is doubled to 0.5. The desktop's y scale is also 0.25 but stays
// as it is, because the doubling is not applied there, and each axis keeps its own value.
TEST(NativeInfoScale, ContentToNativeScale) {
    using F = QKNativeInfo::ScaleFacts;
    struct Case {
        const char* name;
        F facts;
        double sx, sy;
    };
    const Case cases[] = {
        // An Android device with content scale 0.5 and density 320 doubles nothing.
        {"android", F{false, false, false, true, 0.5, 0.5, 320}, 1, 1},
        {"an iPhone keeps 1", F{false, true, false, false, 0.5, 0.5, 160}, 1, 1},
        {"an iPad takes the content scale, doubled below 0.3", F{true, true, true, false, 0.25, 0.25, 160}, 0.5, 0.5},
        {"the desktop takes its content scale", F{false, false, false, false, 0.5, 0.25, 96}, 0.5, 0.25},
    };
    for (const Case& c : cases) {
        auto [sx, sy] = QKNativeInfo::calculateVantorToNativeScale(c.facts);
        EXPECT_DOUBLE_EQ(sx, c.sx) << c.name;
        EXPECT_DOUBLE_EQ(sy, c.sy) << c.name;
    }
}

TEST_F(NativeInfoTest, TheNativeDebugFlagIsOffInReleaseBuildsAndWithoutThePlugIn) {
    {
        // The release half comes first and loads nothing, so the debug half below still makes the
        // first attempt to load the plug-in. The inner block ends this setting and its log capture
        // before the next ones begin.
        kernel::ScopedDebug release(false);
        ScopedLogCapture log;
        EXPECT_FALSE(QKNDebugMode::isEnabled());
        EXPECT_TRUE(log.lines().empty()) << "no plug-in is loaded in release builds";
    }
    kernel::ScopedDebug debug(true);
    ScopedLogCapture log;
    EXPECT_FALSE(QKNDebugMode::isEnabled());
    EXPECT_TRUE(log.contains("Error loading 'QKNDebugMode'")) << "printed, not reported";
    EXPECT_TRUE(log.contains("QKNDebugMode: Calling method 'isEnabled': "));
    // Registering the plug-in now is too late: the failed attempt above already settled the answer
    // for this engine's run.
    plugins.add(QKNDebugMode::kPluginName,
                Value(Table::make({{"isEnabled", Value(Function([](const Values&) { return values(true); }))}})));
    EXPECT_FALSE(QKNDebugMode::isEnabled()) << "loaded once per run";
}

TEST_F(NativeInfoTest, TheNativeDebugFlagAnswersThePlugIn) {
    // Here the plug-in is registered before the first query, so the one load finds it and its own
    // answer comes through.
    plugins.add(QKNDebugMode::kPluginName,
                Value(Table::make({{"isEnabled", Value(Function([](const Values&) { return values(true); }))}})));
    kernel::ScopedDebug debug(true);
    EXPECT_TRUE(QKNDebugMode::isEnabled());
}

}  // namespace
}  // namespace qk
