/*
 * Checks what the device information service reports about platform, locale, device id, display
 * and texture memory. Its inputs come in through an options object, so a test can replace the
 * environment, the data directory and the display without touching the real ones. Temporary
 * services built from the same options share nothing but the data directory, which is how the
 * tests show that an id was stored.
 */
#include "platform/system/SystemInfo.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include "platform/Log.hpp"

namespace qk {
namespace {

// Answers from the given map instead of the process environment. The lambda owns a copy of the
// map, so the options stay usable after this function returns, and a name not in the map counts as
// unset.
SystemInfoOptions withEnvironment(std::map<std::string, std::string> vars) {
    SystemInfoOptions o;
    o.environment = [vars](const std::string& name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
    return o;
}

TEST(SystemInfo, PlatformAndEnvironment) {
    SystemInfo device(withEnvironment({}));
    EXPECT_EQ(device.getInfo("platform"), Value("linux"));
    EXPECT_EQ(device.getInfo("platformName"), Value("Linux"));
    EXPECT_EQ(device.getInfo("environment"), Value("device"));
    EXPECT_TRUE(device.getInfo("platformVersion").isString());
    EXPECT_FALSE(device.getInfo("model").asString().empty());
    EXPECT_TRUE(device.getInfo("androidApiLevel").isNil());
    EXPECT_TRUE(device.getInfo("noSuchKey").isNil());

    auto o = withEnvironment({});
    o.simulator = true;
    EXPECT_EQ(SystemInfo(o).getInfo("environment"), Value("simulator"));
}

TEST(SystemInfo, LocaleAndLanguageFromTheEnvironment) {
    struct Case {
        std::map<std::string, std::string> env;
        const char *identifier, *language, *country, *ui;
    };
    // LC_ALL wins over LANG, and anything from "." or "@" on is dropped, so "de_DE@euro" gives
    // de_DE. LANGUAGE affects the ui language alone, where empty and "C" entries are skipped:
    // ":C:it" gives "it". A plain "es" has an empty country, and "C" or no variable at all falls
    // back to en_US.
    const std::vector<Case> cases = {
        {{{"LANG", "fr_CA.UTF-8"}}, "fr_CA", "fr", "CA", "fr-CA"},
        {{{"LC_ALL", "de_DE@euro"}, {"LANG", "fr_FR.UTF-8"}}, "de_DE", "de", "DE", "de-DE"},
        {{{"LANG", "en_GB.UTF-8"}, {"LANGUAGE", "pt_BR:pt:en"}}, "en_GB", "en", "GB", "pt-BR"},
        {{{"LANG", "es"}, {"LANGUAGE", ":C:it"}}, "es", "es", "", "it"},
        {{{"LANG", "C"}}, "en_US", "en", "US", "en-US"},
        {{}, "en_US", "en", "US", "en-US"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        SystemInfo info(withEnvironment(c.env));
        EXPECT_EQ(info.getPreference("locale", "identifier"), Value(c.identifier));
        EXPECT_EQ(info.getPreference("locale", "language"), Value(c.language));
        EXPECT_EQ(info.getPreference("locale", "country"), Value(c.country));
        EXPECT_EQ(info.getPreference("ui", "language"), Value(c.ui));
    }
    EXPECT_TRUE(SystemInfo(withEnvironment({})).getPreference("ui", "other").isNil());
}

TEST(SystemInfo, DeviceIdIsMadeOnceAndKept) {
    // The process id keeps test processes running at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("qk-sysinfo-" + std::to_string(::getpid()));
    // Clears leftovers, since an id stored by an earlier process with the same number would be
    // read back as the first one.
    std::filesystem::remove_all(dir);
    auto o = withEnvironment({});
    o.dataDir = dir;
    const std::string first = SystemInfo(o).deviceId();
    ASSERT_EQ(first.size(), 40u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    // This is a new service, so an equal id can only have come from the data directory.
    EXPECT_EQ(SystemInfo(o).deviceId(), first);
    EXPECT_EQ(SystemInfo(o).getInfo("deviceID"), Value(first));

    // A damaged file is replaced by a fresh id, which is then kept.
    { std::ofstream(dir / "device-id") << "garbage"; }
    const std::string second = SystemInfo(o).deviceId();
    EXPECT_NE(second, first);
    EXPECT_EQ(SystemInfo(o).deviceId(), second);

    // Without a data directory the id holds for the run only: each service makes its own.
    EXPECT_NE(SystemInfo(withEnvironment({})).deviceId(), SystemInfo(withEnvironment({})).deviceId());
    std::filesystem::remove_all(dir);
}

TEST(SystemInfo, UnwritableDataDirectoryKeepsTheIdForTheRunWithAWarning) {
    ScopedLogCapture log;
    auto o = withEnvironment({});
    // The kernel refuses new directories under /proc even to root, so storing fails whoever runs
    // the test.
    o.dataDir = "/proc/qk-no-such-dir";
    SystemInfo info(o);
    EXPECT_EQ(info.deviceId().size(), 40u);
    EXPECT_TRUE(log.contains("could not store the device id"));
}

TEST(SystemInfo, DisplayAndTextureMemory) {
    auto o = withEnvironment({});
    o.displayPixelWidth = 1920;
    o.displayPixelHeight = 1080;
    o.displayDpi = 160;
    o.textureMemoryUsed = [] { return 4096.0; };
    SystemInfo info(o);
    // Inches are pixels divided by density: 1920 / 160 = 12, and 1080 / 160 = 6.75 below.
    EXPECT_DOUBLE_EQ(info.getInfo("displayWidthInInches").asNumber(), 12.0);
    EXPECT_DOUBLE_EQ(info.getInfo("androidDisplayHeightInInches").asNumber(), 6.75);
    EXPECT_DOUBLE_EQ(info.getInfo("displayApproximateDpi").asNumber(), 160);
    EXPECT_EQ(info.getInfo("textureMemoryUsed"), Value(4096));
    info.setDisplay(960, 960, 0);  // unknown density counts as 96
    // With the density counted as 96, 960 / 96 = 10.
    EXPECT_DOUBLE_EQ(info.displayWidthInInches(), 10.0);
    // Without a callback that measures texture memory, the answer is 0 and not nil.
    EXPECT_EQ(SystemInfo(withEnvironment({})).getInfo("textureMemoryUsed"), Value(0));
}

}  // namespace
}  // namespace qk
