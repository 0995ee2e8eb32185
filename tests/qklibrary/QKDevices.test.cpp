/*
 * Checks how raw device facts become the platform flags. The first two tests feed hand-built facts
 * to computeFlags without starting an engine and compare the flags and their table form. The last
 * test starts an Engine and goes through load, which finds the facts itself and publishes the
 * platform table, so its expectations hold on a Linux desktop.
 */
#include "qklibrary/QKDevices.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "platform/system/SystemInfo.hpp"

namespace qk {
namespace {

using QKDevices::DeviceFacts;

// Leaves the display size unset, so a tablet verdict cannot come from the inches unless a test
// fills them in afterwards.
DeviceFacts facts(const char* platform, const char* legacy, const char* model, const char* environment,
                  const char* architecture, const char* version) {
    DeviceFacts f;
    f.platform = platform;
    f.legacyPlatformName = legacy;
    f.model = model;
    f.environment = environment;
    f.architecture = architecture;
    f.platformVersion = version;
    return f;
}

TEST(Devices, FlagsFromTheSystemInformation) {
    struct Case {
        const char* name;
        DeviceFacts facts;
        const char* platformName;
        const char* systemFlag;  // the one flag set, nullptr for none
        bool iPad, kindle, tablet, simulator, highP;
        int majorVersion;
    };
    // majorVersion is the leading number of the version text: "6.1.0-18-amd64" gives 6, "10.15.7"
    // gives 10 and an empty text gives 0. For iPhones high precision hangs on the first digit of
    // the architecture's number: iPhone5,2 has it, iPhone4,1 has not, and iPhone10,3 is read as 1
    // and so has not either.
    const Case cases[] = {
        {"this desktop", facts("linux", "Linux", "PC", "device", "x86_64", "6.1.0-18-amd64"), "linux", nullptr, false,
         false, false, false, true, 6},
        {"the desktop simulator", facts("linux", "Linux", "PC", "simulator", "x86_64", "6.1"), "linux", nullptr, false,
         false, false, true, true, 6},
        {"no platform name: the legacy name, lower-cased", facts("", "Android", "Nexus", "device", "", "4.4.2"),
         "android", "android", false, false, false, false, false, 4},
        {"an iPad", facts("ios", "iPhone OS", "iPad", "device", "iPad4,1", "10.3"), "ios", "ios", true, false, true,
         false, true, 10},
        {"iphone os is iOS", facts("iphone os", "", "iPhone", "device", "iPhone5,2", "9"), "iphone os", "ios", false,
         false, false, false, true, 9},
        {"an old iPhone", facts("ios", "", "iPhone", "device", "iPhone4,1", "7.1"), "ios", "ios", false, false, false,
         false, false, 7},
        {"only the first digit counts", facts("ios", "", "iPhone", "device", "iPhone10,3", "11"), "ios", "ios", false,
         false, false, false, false, 11},
        {"an iPod", facts("ios", "", "iPod", "device", "iPod7,1", "12"), "ios", "ios", false, false, false, false, true,
         12},
        {"a Kindle", facts("android", "", "KFTHWI", "device", "", "4.0.3"), "android", "android", false, true, false,
         false, false, 4},
        {"tvOS", facts("tvos", "", "AppleTV", "device", "", "13.2"), "tvos", "tvOS", false, false, false, false, true,
         13},
        {"Windows", facts("win32", "", "PC", "device", "", ""), "win32", "win", false, false, false, false, true, 0},
        {"macOS", facts("mac os x", "", "Mac", "device", "", "10.15.7"), "mac os x", "mac", false, false, false, false,
         true, 10},
        {"Windows Phone", facts("winphone", "", "Lumia", "device", "", "8.1"), "winphone", "winphone", false, false,
         false, false, true, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QKGlobals::PlatformFlags f = QKDevices::computeFlags(c.facts);
        EXPECT_EQ(f.name, c.platformName);
        TablePtr t = f.toTable();
        for (const char* flag : {"android", "ios", "tvOS", "win", "mac", "winphone"}) {
            // The null check has to come first, because comparing a std::string with a null
            // pointer is undefined.
            const bool expected = c.systemFlag && std::string(flag) == c.systemFlag;
            // A flag that is off is left out of the table, so a reader gets nil for it and not
            // false.
            EXPECT_EQ(t->get(flag).isNil(), !expected) << flag << ": only the one system flag is present";
        }
        EXPECT_EQ(f.iPad, c.iPad);
        EXPECT_EQ(f.kindle, c.kindle);
        EXPECT_EQ(f.tablet, c.tablet);
        EXPECT_EQ(f.simulator, c.simulator);
        EXPECT_EQ(f.shouldEnableHighP, c.highP);
        EXPECT_EQ(f.majorVersion, c.majorVersion);
    }
}

TEST(Devices, AnAndroidTabletIsSevenInchesAcross) {
    struct Case {
        std::optional<double> width, height;
        bool tablet;
    };
    // The limit applies to the diagonal and includes 7 itself: 3 by 6 gives about 6.7 and is no
    // tablet, 4.2 by 5.6 gives 7 and is one. A single known side of 7 is enough, and with no size
    // at all the answer is no.
    const Case cases[] = {
        {3.0, 6.0, false}, {4.2, 5.6, true}, {std::nullopt, std::nullopt, false}, {7.0, std::nullopt, true}};
    for (const Case& c : cases) {
        DeviceFacts f = facts("android", "", "Tab", "device", "", "9");
        f.displayWidthInInches = c.width;
        f.displayHeightInInches = c.height;
        EXPECT_EQ(QKDevices::computeFlags(f).tablet, c.tablet);
    }
}

TEST(Devices, LoadingSetsPlatformForThisDesktopOnce) {
    for (bool simulator : {false, true}) {
        EngineOptions options = testing_support::kernelEngineOptions();
        options.simulator = simulator;
        // The flags are kept for a whole run, so each pass needs an engine of its own for the
        // simulator option to show.
        Engine engine(options);
        QKGlobals::PlatformFlags flags = QKDevices::load();
        EXPECT_EQ(flags.name, "linux");
        EXPECT_EQ(flags.simulator, simulator);
        EXPECT_FALSE(flags.android || flags.ios || flags.tvOS || flags.win || flags.mac || flags.winphone);
        EXPECT_TRUE(flags.shouldEnableHighP);
        TablePtr first = QKGlobals::platformTable();
        QKDevices::load();
        EXPECT_EQ(QKGlobals::platformTable(), first) << "computed once per run";
    }
}

}  // namespace
}  // namespace qk
