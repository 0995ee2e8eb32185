/*
 * Drives QKVersion through whole launches and checks which data version ends up stored, which
 * fixtures run and which install or update hit is reported. A test prepares the stored settings,
 * the build version and the config table, calls QKVersion::init(), then reads back the version,
 * the names collected in ran and the captured log. restart() separates two launches, while the
 * settings already stored carry over. Whatever a launch should see therefore has to be in place
 * before its init().
 */
#include "qklibrary/QKVersion.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "ServicesTestSupport.hpp"
#include "platform/Json.hpp"
#include "platform/Log.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKTableToDisk.hpp"

namespace qk {
namespace {

using testing_support::ServicesTest;
using testing_support::testFolder;
using testing_support::writeFile;

// The data version over a QKVersionConfig double whose fixtures the test sets; hits are counted as
// the printing tracker prints them once collecting is decided.
class VersionTest : public ServicesTest {
protected:
    // The config module is a function that reads the config member when called, not a table fixed
    // here. A test can therefore edit the table in place or swap the pointer, even for null, after
    // construction.
    VersionTest() {
        defineModule("QKConfig.QKTagsManagerConfig", Value(Table::make()));
        defineModule("QKConfig.QKVersionConfig", [this](const std::string&) { return Value(config); });
    }

    // Collecting has to be decided before the lines are read, because the hits are printed only
    // then. rfind(prefix, 0) == 0 is a starts-with test, and the rest of the line is returned
    // unchanged, including the trailing space seen in "QK-General Install 1.0 ".
    std::vector<std::string> hits(const ScopedLogCapture& log) {
        QKAnalytics::decideCollecting(true);
        std::vector<std::string> out;
        for (const auto& line : log.lines()) {
            const std::string prefix = "QKAnalytics :: debug :: Sending event hit - ";
            if (line.text.rfind(prefix, 0) == 0) out.push_back(line.text.substr(prefix.size()));
        }
        return out;
    }

    // Replaces the whole build settings file, so versionCode and usesFeatures are written along
    // with the version. Call it before restart(), so that the next launch runs as the new build.
    void setBuildVersion(const std::string& version) {
        writeFile(testFolder("resources") / "QKBuildSettings.json",
                  R"({"version": ")" + version + R"(", "versionCode": 5, "usesFeatures": []})");
    }

    // Makes a migration step that notes its name in ran and then returns answer, where false means
    // the step failed. The name is noted first, so a failing step shows up in ran too. The
    // function captures this and must not outlive the test object.
    Function fixture(const std::string& name, bool answer) {
        return Function([this, name, answer](const Values&) {
            ran.push_back(name);
            return Values{Value(answer)};
        });
    }

    // Stores a settings table of the fixtures as the app keeps it, and starts the next launch over it.
    void launchOverStoredSettings(const std::string& fixture) {
        // An ASSERT in a helper leaves only the helper, so the calling test carries on after a
        // failure here. The restart comes last because the launch has to find the settings already
        // on disk.
        std::ifstream in(std::string(QK_FIXTURE_DIR) + "/store/" + fixture, std::ios::binary);
        ASSERT_TRUE(in) << fixture;
        std::optional<Value> settings = json::decode(std::string(std::istreambuf_iterator<char>(in), {}));
        ASSERT_TRUE(settings && settings->isTable()) << fixture;
        ASSERT_TRUE(QKTableToDisk::write(settings->asTable(), QKSettingsFile::kFileName));
        restart();
    }

    // Only lines at Error level count; the same text at another level adds 0.
    static int errorsContaining(const ScopedLogCapture& log, std::string_view fragment) {
        int n = 0;
        for (const auto& line : log.lines())
            n += line.level == LogLevel::Error && line.text.find(fragment) != std::string::npos;
        return n;
    }

    // The default is data version 1 with no steps, so a test that leaves it alone has nothing to
    // migrate.
    TablePtr config = Table::make({{"version", 1}, {"fixtures", Value(Table::make())}});
    // Names in the order the functions ran. It survives restart(), so tests clear it between
    // launches they check separately.
    std::vector<std::string> ran;
};

// Three launches over the same stored settings: a fresh install, the same build again, then a
// newer build. init() returns false only for the first, where no data version was stored
// beforehand.
TEST_F(VersionTest, AFreshInstallStoresTheVersionAndReportsTheInstallOnce) {
    ScopedLogCapture log;
    EXPECT_FALSE(QKVersion::init());
    EXPECT_TRUE(QKVersion::isFirstSession());
    EXPECT_EQ(QKVersion::getVersion(), Value(1));
    EXPECT_EQ(QKSettingsFile::read("kLoggedVersion"), Value("1.0"));
    EXPECT_TRUE(QKVersion::getInstallTime().isNumber());
    EXPECT_TRUE(QKVersion::getInstallLocalDateTime().isString());
    EXPECT_EQ(QKGlobals::get("kQKVersionNumber"), Value("QKVersionNumber"));
    EXPECT_EQ(hits(log), (std::vector<std::string>{"QK-General Install 1.0 "}));

    restart();
    ScopedLogCapture again;
    // Read before init() so that the comparison below shows a later launch leaves the install time
    // as it was.
    const Value installTime = QKVersion::getInstallTime();
    EXPECT_TRUE(QKVersion::init());
    EXPECT_FALSE(QKVersion::isFirstSession());
    EXPECT_TRUE(hits(again).empty());
    EXPECT_EQ(QKVersion::getInstallTime(), installTime);

    setBuildVersion("1.1");
    restart();
    ScopedLogCapture updated;
    EXPECT_TRUE(QKVersion::init());
    EXPECT_EQ(hits(updated), (std::vector<std::string>{"QK-General Update 1.1 "}));
    EXPECT_EQ(QKSettingsFile::read("kLoggedVersion"), Value("1.1"));
}

// Only the data version is stored, with no kLoggedVersion. The stored data is enough to rule out a
// first session, so the hit is an update although no earlier version is known.
TEST_F(VersionTest, DataFromBeforeVersionsWereLoggedCountsAsAnUpdate) {
    QKSettingsFile::write("QKVersionNumber", Value(1));
    ScopedLogCapture log;
    EXPECT_TRUE(QKVersion::init());
    EXPECT_FALSE(QKVersion::isFirstSession());
    EXPECT_EQ(hits(log), (std::vector<std::string>{"QK-General Update 1.0 "}));
}

TEST_F(VersionTest, FixturesMoveTheVersionOneStepAtATimeAndAFailureStopsBeforeIt) {
    QKSettingsFile::write("QKVersionNumber", Value(1));
    QKSettingsFile::write("kLoggedVersion", Value("1.0"));
    config->set("version", 4);
    config->get("fixtures").asTable()->set(2, Value(fixture("two", true)));
    config->get("fixtures").asTable()->set(4, Value(fixture("four", false)));
    ScopedLogCapture log;
    // The result tells that a version was stored at the start, not that the walk reached its
    // target: here it is true although step 4 fails.
    EXPECT_TRUE(QKVersion::init());
    // Step 3 has no fixture and succeeds; step 4 fails.
    EXPECT_EQ(ran, (std::vector<std::string>{"two", "four"}));
    EXPECT_EQ(QKVersion::getVersion(), Value(3));
    EXPECT_TRUE(log.contains("Fixture #4 failed!"));

    // The next launch starts again at the fixture that failed, here named by module and function.
    restart();
    ran.clear();
    defineModule("Migrations", Value(Table::make({{"toFour", Value(fixture("four by module", true))}})));
    // A step may also be a table naming a module and a function in it. The stored version is 3, so
    // only step 4 is due and "two" does not run again.
    config->get("fixtures").asTable()->set(4, Value(Table::make({{"module", "Migrations"}, {"load", "toFour"}})));
    QKVersion::init();
    EXPECT_EQ(ran, (std::vector<std::string>{"four by module"}));
    EXPECT_EQ(QKVersion::getVersion(), Value(4));

    config->get("fixtures").asTable()->set(5, Value(Table::make({{"module", "Migrations"}, {"load", "missing"}})));
    try {
        // The target is passed directly, while the config's version is still 4. A step whose
        // function can't be found raises an error instead of logging a failed fixture, and the
        // version stays at 4.
        QKVersion::forwardToVersion(5);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "ERROR : QKVersion : loadFixture - load method missing not found!");
    }
    EXPECT_EQ(QKVersion::getVersion(), Value(4));
}

TEST_F(VersionTest, AStoredVersionAboveTheBuildsStaysAndTheFreshInstallRunsItsSetup) {
    QKSettingsFile::write("QKVersionNumber", Value(7));
    ScopedLogCapture log;
    QKVersion::init();
    EXPECT_TRUE(log.contains("WARNING : QKVersion : forwardToVersion - update version is older that current version!"));
    EXPECT_EQ(QKVersion::getVersion(), Value(7));
    // Both targets lie below the stored 7, so the differing answers follow the config's version,
    // which is 1.
    EXPECT_TRUE(QKVersion::canForwardToVersion(1));
    EXPECT_FALSE(QKVersion::canForwardToVersion(2));

    // Writing an empty Value takes the stored version away, so the next init() takes the fresh
    // install path without a restart. It runs initialSetup and stores version 1 directly; the
    // fixture for step 1 is there to show that it is not run.
    QKSettingsFile::write("QKVersionNumber", Value());
    config->set("initialSetup", Value(Table::list({Value(fixture("setup", true))})));
    config->get("fixtures").asTable()->set(1, Value(fixture("fixture one", true)));
    EXPECT_FALSE(QKVersion::init());
    EXPECT_EQ(ran, (std::vector<std::string>{"setup"}));
    EXPECT_EQ(QKVersion::getVersion(), Value(1));
}

// Without ADD_FAILURE a call that raises nothing would pass unnoticed. The messages are compared
// in full, so a change of wording or spacing fails the test.
TEST_F(VersionTest, MisuseRaisesTheSystemsMessages) {
    try {
        QKVersion::setVersion(Value("2"));
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "ERROR : QKVersion : setVersion - expected number on version (got stringinstead)!");
    }
    config = nullptr;
    restart();
    try {
        QKVersion::init();
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "ERROR : QKVersion : init - QKVersionConfig not found!");
    }
}

TEST_F(VersionTest, AStoredVersionThatIsNoWholeNumberIsReportedOnceAndReadAsNoVersion) {
    config->set("version", 3);
    config->set("initialSetup", Value(Table::list({Value(fixture("setup", true))})));
    // Steps 1 to 3 all have a fixture, so any walk towards version 3 would leave a name in ran
    // beside "setup".
    for (int n = 1; n <= 3; ++n)
        config->get("fixtures").asTable()->set(n, Value(fixture("fixture " + std::to_string(n), true)));
    // Walked from as versions, these would hang the launch, save the settings ten million times, skip
    // every fixture to store 3.5, or raise at every launch.
    for (const char* stored : {"settings-version-minus-1e300.json", "settings-version-minus-1e7.json",
                               "settings-version-one-half.json", "settings-version-text.json"}) {
        SCOPED_TRACE(stored);
        launchOverStoredSettings(stored);
        ran.clear();
        ScopedLogCapture log;
        EXPECT_FALSE(QKVersion::init());
        EXPECT_EQ(QKVersion::getVersion(), Value(3));
        EXPECT_EQ(ran, (std::vector<std::string>{"setup"}));
        EXPECT_FALSE(QKVersion::isFirstSession()) << "the app ran before: its logged version is stored";
        EXPECT_TRUE(hits(log).empty());
        EXPECT_EQ(errorsContaining(log, "QKVersion: the stored data version"), 1);

        // The first launch replaced the bad value with 3, so this one finds a usable version and
        // has nothing to report.
        restart();
        ScopedLogCapture next;
        EXPECT_TRUE(QKVersion::init());
        EXPECT_EQ(QKVersion::getVersion(), Value(3));
        EXPECT_EQ(errorsContaining(next, "QKVersion"), 0);
    }
}

// Walks from 1 to 1e12 with fixtures at 2, 5e11 and 1e12. These numbers are far below 2^53, so a
// double holds them exactly and 5e11 - 1 is stored as 499999999999.
TEST_F(VersionTest, AWalkOverAWideGapCostsOneStepPerFixture) {
    constexpr double kFar = 1e12;
    QKSettingsFile::write("QKVersionNumber", Value(1));
    QKSettingsFile::write("kLoggedVersion", Value("1.0"));
    config->set("version", kFar);
    TablePtr fixtures = config->get("fixtures").asTable();
    fixtures->set(2, Value(fixture("two", true)));
    fixtures->set(kFar / 2, Value(fixture("half way", false)));
    fixtures->set(kFar, Value(fixture("last", true)));
    ScopedLogCapture log;
    EXPECT_TRUE(QKVersion::init());
    EXPECT_EQ(ran, (std::vector<std::string>{"two", "half way"}));
    EXPECT_EQ(QKVersion::getVersion(), Value(kFar / 2 - 1)) << "the steps before the failing fixture are done";
    // The step number is expected in plain digits, not in exponent form.
    EXPECT_TRUE(log.contains("Fixture #500000000000 failed!"));

    ran.clear();
    fixtures->set(kFar / 2, Value(fixture("half way again", true)));
    restart();
    EXPECT_TRUE(QKVersion::init());
    EXPECT_EQ(ran, (std::vector<std::string>{"half way again", "last"}));
    EXPECT_EQ(QKVersion::getVersion(), Value(kFar));

    // Without fixtures the walk is a single step to the target.
    ran.clear();
    // The old fixtures are still in the table, but they all lie at or below the stored 1e12, so
    // none falls in the range up to 3e12.
    config->set("version", kFar * 3);
    restart();
    EXPECT_TRUE(QKVersion::init());
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(QKVersion::getVersion(), Value(kFar * 3));
}

}  // namespace
}  // namespace qk
