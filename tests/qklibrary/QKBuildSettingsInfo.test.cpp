/*
 * Checks how build settings are read from a JSON file in the resource folder, and what happens
 * when that file is absent or bad. The file and folders are prepared first, an Engine is started
 * over them, and only then are the settings asked for through QKBuildSettingsInfo::get(). Two
 * tests also load the same settings by module name through QKRequire, to see that scripts get the
 * same answers or a reported failure. Log captures are opened after the engine exists, so they
 * hold what the read itself reports.
 */
#include "qklibrary/QKBuildSettingsInfo.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "KernelTestSupport.hpp"
#include "platform/Log.hpp"
#include "qklibrary/QKErrorAnalytics.hpp"
#include "qklibrary/QKRequire.hpp"
#include "support/TempDir.hpp"

namespace qk {
namespace {

namespace fs = std::filesystem;

// One engine over a resource folder that holds what a case puts there as "QKBuildSettings.json":
// a text, a folder in its place (unreadable as a file), or nothing.
struct Resources {
    // No value means that no file is written, while an empty string would still create a file of
    // zero bytes.
    std::optional<std::string> text;
    bool folderInstead = false;
};

// Must run before the Engine is built, because it puts the file in place and only returns the
// options that point there. Everything but the two folders comes from the shared kernel options.
EngineOptions optionsWith(const Resources& r) {
    fs::path dir = qk::test::processTempDir("qk-build-settings");
    // The cases of a test may get the same folder, so a settings file or data left by the case
    // before would otherwise decide the result of the next one.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The stream is a temporary, so it is closed and its text is on disk by the end of this
    // statement.
    if (r.text) std::ofstream(dir / QKBuildSettingsInfo::kFileName) << *r.text;
    if (r.folderInstead) fs::create_directories(dir / QKBuildSettingsInfo::kFileName);
    EngineOptions o = testing_support::kernelEngineOptions();
    o.resourceDir = dir.string();
    o.dataDir = (dir / "data").string();
    return o;
}

const char* kShipped = R"({
  "appName": "Corvenna", "buildName": "FreeCell Linux", "bundleId": "com.corvenna.freecell",
  "version": "1.0", "versionCode": 1, "firebaseProjectId": "corvenna-freecell",
  "parseEnvironment": "production", "usesFeatures": ["firebase", "push"]
})";

TEST(BuildSettings, ReadsTheFieldsAndTellsWhichFeaturesAreOn) {
    Engine engine(optionsWith({kShipped}));
    auto settings = QKBuildSettingsInfo::get();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->appName, "Corvenna");
    EXPECT_EQ(settings->buildName, "FreeCell Linux");
    EXPECT_EQ(settings->bundleId, "com.corvenna.freecell");
    EXPECT_EQ(settings->version, "1.0");
    // The number comes back as an optional, so this comparison fails both for a missing value and
    // for a wrong one.
    EXPECT_EQ(settings->versionCodeNumber(), 1.0);
    EXPECT_EQ(settings->firebaseProjectId, "corvenna-freecell");
    EXPECT_EQ(settings->parseEnvironment, "production");
    // The last two names are not in the file's usesFeatures list: a feature that is not listed
    // counts as off, not as an error.
    for (const auto& [feature, on] : std::vector<std::pair<const char*, bool>>{
             {"firebase", true}, {"push", true}, {"icloud", false}, {"googleplaygameservices_savedgames", false}})
        EXPECT_EQ(settings->usesFeature(feature), on) << feature;
    EXPECT_EQ(QKBuildSettingsInfo::get(), settings) << "read once per run";

    // Loaded by name, the module is the object with the method usesFeature.
    QKBuildSettingsInfo::defineModule("qklibrary.");
    // The module is defined before the load and required after it, the same order as in the test
    // of bad files.
    QKRequire::load();
    Value module = QKRequire::globalRequire("qklibrary.QKBuildSettingsInfo");
    ASSERT_TRUE(module.isTable());
    EXPECT_EQ(module["appName"], Value("Corvenna"));
    // The module itself is passed first, as a script's method call would do. Comparing with the
    // whole list values(true) also checks that exactly one result comes back.
    EXPECT_EQ(module["usesFeature"].asFunction()(values(module, "push")), values(true));
    EXPECT_EQ(module["usesFeature"].asFunction()(values(module, "icloud")), values(false));
}

TEST(BuildSettings, VersionCodeIsANumberOrNumericText) {
    struct Case {
        const char* json;
        std::optional<double> number;
        bool reported;
    };
    // Text is trimmed and may be hexadecimal: " 0x10 " gives 1 * 16 + 0 = 16. A missing
    // versionCode gives no number but is not reported, unlike one of the wrong kind, such as true
    // or "twelve".
    const Case cases[] = {
        {R"({"versionCode": 12})", 12.0, false},          {R"({"versionCode": "12"})", 12.0, false},
        {R"({"versionCode": " 0x10 "})", 16.0, false},    {R"({"versionCode": "twelve"})", std::nullopt, true},
        {R"({"versionCode": true})", std::nullopt, true}, {R"({"appName": "no code"})", std::nullopt, false},
    };
    for (const Case& c : cases) {
        Engine engine(optionsWith({c.json}));
        ScopedLogCapture log;
        auto settings = QKBuildSettingsInfo::get();
        ASSERT_TRUE(settings) << c.json;
        EXPECT_EQ(settings->versionCodeNumber(), c.number) << c.json;
        // Comparing with the flag checks both directions: good or missing codes must stay silent
        // as well.
        EXPECT_EQ(log.contains("has a versionCode that is not a number"), c.reported) << c.json;
        EXPECT_FALSE(settings->usesFeature("firebase")) << "no list: no feature";
    }
}

TEST(BuildSettings, BadFilesLeaveTheModuleWithoutAValueAndSayWhyInTheLog) {
    struct Case {
        const char* name;
        Resources resources;
        const char* message;
    };
    // The messages that end in ": " are only the fixed beginning, since the detail after it
    // depends on the parser or the file system. The list and the number are valid JSON and fail
    // only because the top level has to be an object.
    const Case cases[] = {
        {"missing",
         {},
         "QKBuildSettingsInfo: the build settings file 'QKBuildSettings.json' is missing from the resources"},
        {"malformed",
         {std::string(R"({"appName": )")},
         "QKBuildSettingsInfo: the build settings file 'QKBuildSettings.json' could not be decoded: "},
        {"a list",
         {std::string(R"(["appName"])")},
         "QKBuildSettingsInfo: the build settings file 'QKBuildSettings.json' could not be decoded: it holds a list, "
         "not an object"},
        {"a number",
         {std::string("3")},
         "QKBuildSettingsInfo: the build settings file 'QKBuildSettings.json' could not be decoded: it holds a number, "
         "not an object"},
        {"unreadable",
         {std::nullopt, true},
         "QKBuildSettingsInfo: the build settings file 'QKBuildSettings.json' could not be read: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine(optionsWith(c.resources));
        ScopedLogCapture log;
        EXPECT_FALSE(QKBuildSettingsInfo::get());
        EXPECT_TRUE(log.contains(c.message));
        // In the log file too.
        auto path = QKErrorAnalytics::logFilePath();
        ASSERT_TRUE(path);
        // The engine is still running here, so the message must have reached the file by now and
        // not just at shutdown.
        std::ifstream in(*path);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(file.find(c.message), std::string::npos);

        // By name, the load fails and is reported; the loader answers nothing.
        QKBuildSettingsInfo::defineModule("qklibrary.");
        QKRequire::load();
        // Drops the messages of the direct read, so that the last check can only be met by what
        // the loader reports.
        log.clear();
        EXPECT_TRUE(QKRequire::globalRequire("qklibrary.QKBuildSettingsInfo").isNil());
        EXPECT_TRUE(
            log.contains("QKRequire: require for 'qklibrary.QKBuildSettingsInfo' failed with message: "
                         "QKBuildSettingsInfo: no build settings"));
    }
}

// Uses the kernel options unchanged, so the settings come from the resource folder they name and
// not from a text in this test.
TEST(BuildSettings, TheShippedFileIsReadable) {
    EngineOptions o = testing_support::kernelEngineOptions();
    Engine engine(o);
    auto settings = QKBuildSettingsInfo::get();
    ASSERT_TRUE(settings);
    EXPECT_FALSE(settings->appName.empty());
    // Tests that a number is present, not its value: a versionCode of 0 would pass too.
    EXPECT_TRUE(settings->versionCodeNumber());
}

}  // namespace
}  // namespace qk
