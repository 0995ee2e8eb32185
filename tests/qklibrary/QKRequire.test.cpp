/*
 * Checks how a module name is resolved, loaded, remembered and reported when loading fails. The
 * tests define throwaway modules through scoped guards, ask for them by name and compare the
 * answer with the log lines the loader wrote. Two loaders are compared: the platform's own, which
 * throws for a missing or failed module, and the replacement installed by load, which answers nil
 * and reports failures. Loaded modules belong to one engine run, while definitions can outlast it.
 * The last fixture serves JSON files as modules from a temporary resource folder.
 */
#include "qklibrary/QKRequire.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "KernelTestSupport.hpp"
#include "platform/Log.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "support/TempDir.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

// Keeps the lines that begin with the loader's prefix and cuts them at the first line break, so
// further detail after the message does not enter the comparison. A message without a line break
// is kept whole.
std::vector<std::string> reports(const ScopedLogCapture& log) {
    std::vector<std::string> out;
    for (const auto& line : log.lines())
        if (line.text.rfind("QKRequire: ", 0) == 0) out.push_back(line.text.substr(0, line.text.find('\n')));
    return out;
}

class RequireTest : public EngineTest {
protected:
    RequireTest() {
        // Adds one alias of the tests' own, so that lookups can be checked without relying on the
        // library's real ones.
        QKGlobals::setQKRequireConfig(Table::make({{"widget", "qklibrary.widgetLibrary.widget"}}));
        QKRequire::load();
    }

    // Holds guards that have to last longer than one loop pass. Members of a derived class are
    // destroyed before its base, so these definitions are undone while the base fixture still
    // exists.
    std::vector<std::unique_ptr<QKRequire::ScopedModule>> modules;
};

TEST(RequireNames, SplitIntoFolderBaseAndTag) {
    struct Case {
        const char* name;
        const char* folder;
        const char* base;
        const char* tag;
    };
    // The folder ends with the last dot, which it keeps, and the tag starts after the first
    // hyphen: "a.b.c-d-e" gives "a.b.", "c" and "d-e". A hyphen at the very end leaves the tag
    // empty.
    const Case cases[] = {
        {"qklibrary.QKStyle-v1", "qklibrary.", "QKStyle", "v1"},
        {"QKConfig", "", "QKConfig", ""},
        {"a.b.c-d-e", "a.b.", "c", "d-e"},
        {"a.b-", "a.", "b", ""},
        {"assets.ScreenGame.Cards-sheet", "assets.ScreenGame.", "Cards", "sheet"},
    };
    for (const Case& c : cases) {
        QKRequire::ModuleName parts = QKRequire::splitName(c.name);
        EXPECT_EQ(parts.folder, c.folder) << c.name;
        EXPECT_EQ(parts.base, c.base) << c.name;
        EXPECT_EQ(parts.tag, c.tag) << c.name;
    }
}

TEST_F(RequireTest, LookupFollowsAliasesOldGenerationsAndFolders) {
    struct Case {
        const char* requested;
        std::vector<std::string> defined;
        Value expected;  // the name of the module answered, nil for none
    };
    const Case cases[] = {
        // A tagged name finds the old generation by base and tag alone, whatever its folder.
        {"qklibrary.QKStyle-v1",
         {"qklibrary.old.QKStyle-v1", "qklibrary.QKStyle-v1", "qklibrary.QKStyle"},
         Value("qklibrary.old.QKStyle-v1")},
        {"Somewhere.Else.QKStyle-v1", {"qklibrary.old.QKStyle-v1"}, Value("qklibrary.old.QKStyle-v1")},
        // Then the full name, then the name without its tag.
        {"qklibrary.QKStyle-v1", {"qklibrary.QKStyle-v1", "qklibrary.QKStyle"}, Value("qklibrary.QKStyle-v1")},
        {"qklibrary.QKStyle-v1", {"qklibrary.QKStyle"}, Value("qklibrary.QKStyle")},
        // "widget-v1" has a tag, so it is not aliased.
        {"widget-v1", {"qklibrary.old.widget-v1", "qklibrary.widgetLibrary.widget"}, Value("qklibrary.old.widget-v1")},
        // An untagged base "widget" is aliased, whatever folder the name had.
        {"widget", {"widget", "qklibrary.widgetLibrary.widget"}, Value("qklibrary.widgetLibrary.widget")},
        {"some.folder.widget", {"qklibrary.widgetLibrary.widget"}, Value("qklibrary.widgetLibrary.widget")},
        // The built-in alias: the platform's scene manager, the library's copy of it.
        {"storyboard",
         {"storyboard", "qklibrary.ExternalLibraries.storyboard"},
         Value("qklibrary.ExternalLibraries.storyboard")},
        {"QKConfig", {"QKConfig"}, Value("QKConfig")},
        // A missing module answers nothing.
        {"qklibrary.Missing", {}, Value()},
        {"qklibrary.Missing-v2", {}, Value()},
    };
    // Every name a case may find: the real modules of those names (defined once the library's list
    // has run in this process) are hidden, so each case sees only what it defines.
    std::set<std::string> names;
    for (const Case& c : cases) names.insert(c.defined.begin(), c.defined.end());
    for (const Case& c : cases) {
        // The guards of the previous case are released before new ones are made. The names come
        // from a set, so none is guarded twice and the order of release does not matter.
        modules.clear();
        for (const auto& name : names) {
            // The module's value is its own name, so the answer itself tells which definition the
            // lookup chose.
            modules.push_back(std::make_unique<QKRequire::ScopedModule>(name, Value(name)));
            if (std::find(c.defined.begin(), c.defined.end(), name) == c.defined.end())
                static_cast<void>(QKRequire::undefine(name));  // the guard still puts the old one back
        }
        ScopedLogCapture log;
        EXPECT_EQ(QKRequire::require(c.requested), c.expected) << c.requested;
        EXPECT_TRUE(reports(log).empty()) << c.requested << ": nothing is reported for missing names";
    }
}

TEST_F(RequireTest, AModuleThatFailsIsReportedEachTimeWithItsFirstMessage) {
    QKRequire::ScopedModule broken("qklibrary.Broken", [](const std::string&) -> Value { throw Error("boom"); });
    ScopedLogCapture log;
    // The first call gives the plain message. The second finds the earlier failure and puts a note
    // before the same message, while firstFailure keeps "boom" without the note.
    EXPECT_TRUE(QKRequire::globalRequire("qklibrary.Broken").isNil());
    EXPECT_TRUE(QKRequire::globalRequire("qklibrary.Broken").isNil());
    EXPECT_EQ(reports(log),
              (std::vector<std::string>{
                  "QKRequire: require for 'qklibrary.Broken' failed with message: boom",
                  "QKRequire: require for 'qklibrary.Broken' failed with message: (loop or previous error) boom",
              }));
    EXPECT_EQ(QKRequire::firstFailure("qklibrary.Broken"), "boom");
}

TEST_F(RequireTest, OnlyAModuleWithNoDefinitionIsSilentWhateverTheMessageSays) {
    struct Case {
        const char* name;
        QKRequire::Body body;
        std::string report;  // empty: silent
    };
    // Both messages contain "not found", yet both are reported, because the requested module does
    // have a definition. In the second case it is an inner module that is missing, which counts as
    // a failure of the outer one.
    const Case cases[] = {
        {"qklibrary.Asserts", [](const std::string&) -> Value { throw Error("assertion failed: sheet not found"); },
         "QKRequire: require for 'qklibrary.Asserts' failed with message: assertion failed: sheet not found"},
        {"qklibrary.ImportsMissing",
         [](const std::string&) -> Value { return QKRequire::oldRequire("qklibrary.NotThere"); },
         "QKRequire: require for 'qklibrary.ImportsMissing' failed with message: module 'qklibrary.NotThere' not "
         "found"},
    };
    for (const Case& c : cases) {
        QKRequire::ScopedModule module(c.name, c.body);
        ScopedLogCapture log;
        EXPECT_TRUE(QKRequire::require(c.name).isNil()) << c.name;
        EXPECT_EQ(reports(log), std::vector<std::string>{c.report}) << c.name;
    }
    ScopedLogCapture log;
    EXPECT_TRUE(QKRequire::require("qklibrary.NotThere").isNil());
    EXPECT_TRUE(reports(log).empty());
    // A name without a definition is not recorded as a failure either, so there is no first
    // message to give.
    EXPECT_FALSE(QKRequire::firstFailure("qklibrary.NotThere"));
}

TEST_F(RequireTest, TheMemoAnswersTheSameModuleWhileSomethingHoldsIt) {
    int loads = 0;
    QKRequire::ScopedModule counted("qklibrary.Counted", [&](const std::string&) -> Value {
        ++loads;
        // The table carries the number of the load that made it, which tells a fresh module from a
        // remembered one.
        return Value(Table::make({{"n", loads}}));
    });
    Value first = QKRequire::globalRequire("qklibrary.Counted");
    EXPECT_EQ(QKRequire::globalRequire("qklibrary.Counted"), first);
    EXPECT_EQ(loads, 1);

    // Forgotten by the platform's loader, the module is still answered by the memo while held.
    EXPECT_TRUE(QKRequire::unrequire("qklibrary.Counted").first);
    EXPECT_FALSE(QKRequire::isLoaded("qklibrary.Counted"));
    EXPECT_EQ(QKRequire::globalRequire("qklibrary.Counted"), first);
    EXPECT_EQ(loads, 1);
    // Once nothing else holds it, it loads afresh.
    QKRequire::unrequire("qklibrary.Counted");
    first = Value();
    Value fresh = QKRequire::globalRequire("qklibrary.Counted");
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(fresh["n"], Value(2));
}

TEST_F(RequireTest, ThePlatformsLoaderRaisesAndABodyRunsOncePerRun) {
    int runs = 0;
    std::string given;
    QKRequire::ScopedModule once("qklibrary.Once", [&](const std::string& name) -> Value {
        ++runs;
        given = name;
        return {};
    });
    EXPECT_EQ(QKRequire::oldRequire("qklibrary.Once"), Value(true)) << "a body that answers nothing gives true";
    // The true that stands in for nil is remembered like any other value, so the second call does
    // not run the body again.
    EXPECT_EQ(QKRequire::oldRequire("qklibrary.Once"), Value(true));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(given, "qklibrary.Once") << "a body is given its own name";
    EXPECT_THROW(QKRequire::oldRequire("qklibrary.Absent"), QKRequire::ModuleNotFound);
    // The body asks for its own name while it is still loading. The loader treats that like an
    // earlier failure and throws, where running the body again would recurse without end.
    QKRequire::ScopedModule loop("qklibrary.Loop", [](const std::string& name) { return QKRequire::oldRequire(name); });
    EXPECT_THROW(QKRequire::oldRequire("qklibrary.Loop"), QKRequire::ModuleFailedBefore);
}

TEST(RequireBeforeLoading, TheGlobalLoaderIsThePlatformsUntilQKRequireLoads) {
    // The engine is made by hand because RequireTest calls load in its constructor, which would be
    // too late to see the state before it. The same missing name throws before load and gives nil
    // after it.
    Engine engine(testing_support::kernelEngineOptions());
    EXPECT_FALSE(QKRequire::isInstalled());
    EXPECT_THROW(QKRequire::globalRequire("qklibrary.Absent"), QKRequire::ModuleNotFound);
    QKRequire::load();
    EXPECT_TRUE(QKRequire::globalRequire("qklibrary.Absent").isNil());
}

TEST(RequireBeforeLoading, EachRunStartsWithNothingLoaded) {
    int runs = 0;
    // Defined outside the loop, so one definition serves both engines. The body still runs twice,
    // which shows that a loaded result does not pass from one engine to the next.
    QKRequire::ScopedModule module("qklibrary.PerRun", [&](const std::string&) -> Value {
        ++runs;
        return Value(1);
    });
    for (int i = 0; i < 2; ++i) {
        Engine engine(testing_support::kernelEngineOptions());
        QKRequire::oldRequire("qklibrary.PerRun");
    }
    EXPECT_EQ(runs, 2);
}

class DataModuleTest : public ::testing::Test {
protected:
    // Static, because it runs while the engine member is being initialised: the files have to be
    // on disk before the engine is built with their folder.
    static EngineOptions options() {
        auto dir = qk::test::processTempDir("qk-require-data");
        // Clears what an earlier test may have left in the same folder, so a stale file cannot be
        // found as a module.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "assets" / "Test");
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before the engine is built.
        std::ofstream(dir / "assets" / "Test" / "Sheet-sheet.json")
            << R"({"frames": [{"x": 1}], "sheetContentWidth": 64})";
        std::ofstream(dir / "assets" / "Test" / "Bad.json") << R"({"frames": [)";
        EngineOptions o = testing_support::kernelEngineOptions();
        o.resourceDir = dir.string();
        return o;
    }
    Engine engine{options()};
};

TEST_F(DataModuleTest, AJsonFileAtTheModulesPathIsADataModule) {
    QKRequire::load();
    ScopedLogCapture log;
    // The dots of the name become folders, so this reads assets/Test/Sheet-sheet.json, with the
    // tag kept in the file name.
    Value sheet = QKRequire::globalRequire("assets.Test.Sheet-sheet");
    ASSERT_TRUE(sheet.isTable());
    EXPECT_EQ(sheet["sheetContentWidth"], Value(64));
    // Lists count from 1, so this is the first entry of the JSON array.
    EXPECT_EQ(sheet["frames"][1]["x"], Value(1));
    EXPECT_TRUE(reports(log).empty());

    // A data file that is not JSON is a module that fails while loading.
    EXPECT_TRUE(QKRequire::globalRequire("assets.Test.Bad").isNil());
    auto said = reports(log);
    // Fatal, because said[0] is read next and does not exist if nothing was reported.
    ASSERT_EQ(said.size(), 1u);
    // Only the beginning is compared; what follows the colon is the detail of the parse error,
    // which this test leaves open.
    EXPECT_EQ(said[0].rfind("QKRequire: require for 'assets.Test.Bad' failed with message: error loading module "
                            "'assets.Test.Bad' from file 'assets/Test/Bad.json':",
                            0),
              0u)
        << said[0];
}

TEST_F(RequireTest, StringSplitIsTheStringExtensionsSplitAsAList) {
    // An empty text gives an empty list, not a list with one empty piece. In the second text the
    // empty pieces at both ends are dropped, while the one between the two commas in the middle is
    // kept, which leaves three.
    EXPECT_EQ(QKRequire::stringSplit("", ",")->length(), 0u);
    TablePtr pieces = QKRequire::stringSplit(",a,,b,", ",");
    EXPECT_TRUE(deepEqual(Value(pieces), Value(Table::list({"a", "", "b"}))));
}

}  // namespace
}  // namespace qk
