/*
 * Checks the gate that compares the build's versionCode with a minimum from the tag manager, and
 * the content shown when a version is blocked. The remote table stands in for the tag manager's
 * answers, and the tag file written through build() supplies defaults. The content stack double
 * records its calls and the pushed parameters, so the tests can check both the order of calls and
 * what was handed over.
 */
#include "qklibrary/QKVersionChecker.hpp"

#include <gtest/gtest.h>

#include "ServicesTestSupport.hpp"
#include "platform/plugins/Plugins.hpp"

namespace qk {
namespace {

using testing_support::ServicesOptions;
using testing_support::ServicesTest;

// The tag file's path has to match the fileList entry in the fixture's tags config, or the
// defaults in gtmData would not be the ones listed there.
ServicesOptions build(const std::string& settings, const std::string& gtmData) {
    ServicesOptions o;
    o.buildSettings = settings;
    o.tagFiles = {{"DefaultTagsData/GTMData.json", gtmData}};
    return o;
}

// The update gate over a tag manager plug-in answering `remote` and doubles of the content stack
// module and its blocked-version content.
class VersionCheckerTest : public ServicesTest {
protected:
    // The options go to the base class before this body runs, so a derived fixture that needs
    // another build passes them in here.
    explicit VersionCheckerTest(ServicesOptions options = build(R"({"version": "1.0", "versionCode": 5})", "{}"))
        : ServicesTest(std::move(options)) {
        defineModule("QKConfig.QKTagsManagerConfig",
                     Value(Table::make(
                         {{"appleId", "GTM-A"}, {"fileList", Value(Table::list({"DefaultTagsData/GTMData.json"}))}})));
        auto plugin = Table::make();
        plugin->set("init", Value(Function([](const Values&) { return Values{Value(true)}; })));
        // Both getters return the raw entry from remote, looked up at call time, so a test can
        // change an answer between calls. A missing key gives an empty Value, which leaves the
        // choice of a default to the caller.
        plugin->set("getNumber", Value(Function([this](const Values& a) { return Values{remote->get(arg(a, 0))}; })));
        plugin->set("getBoolean", Value(Function([this](const Values& a) { return Values{remote->get(arg(a, 0))}; })));
        engine().plugins().add("QKNTagsManager", Value(plugin));

        // Calling new yields a new stack table whose functions append to calls.
        // pushContentAndStart reads the content name from argument 1 and the parameters from
        // argument 2, skipping argument 0, unlike the plug-in getters, which find their key at 0.
        defineModule("qklibrary.QKContentStack",
                     Value(Table::make({{"new", Value(Function([this](const Values&) {
                                             auto stack = Table::make();
                                             stack->set("gameObject_start", Value(Function([this](const Values&) {
                                                            calls.push_back("stack started");
                                                            return Values{};
                                                        })));
                                             stack->set("pushContentAndStart", Value(Function([this](const Values& a) {
                                                            calls.push_back("pushed " + arg(a, 1).toString());
                                                            pushedParams = arg(a, 2);
                                                            return Values{};
                                                        })));
                                             calls.push_back("stack made");
                                             return Values{Value(stack)};
                                         }))}})));
    }

    TablePtr remote = Table::make();
    std::vector<std::string> calls;
    // Holds the parameters of the latest push only.
    Value pushedParams;
};

// The build has versionCode 5 and an empty tag file. A minimum of 6 blocks it, while 5 and 4 let
// it pass; with no minimum anywhere the value falls back to 0, and 5 passes that too.
TEST_F(VersionCheckerTest, TheBuildPassesUpToTheRemoteMinimumVersionCode) {
    struct Case {
        const char* label;
        Value minimum;
        bool passes;
    };
    for (const Case& c : {Case{"above versionCode", Value(6), false}, Case{"equal to it", Value(5), true},
                          Case{"below it", Value(4), true}, Case{"absent, no default", Value(), true}}) {
        remote->set("MinimumVersionCode", c.minimum);
        EXPECT_EQ(QKVersionChecker::validateAppVersion(), c.passes) << c.label;
        EXPECT_EQ(QKVersionChecker::getMinimumVersionCode(), c.minimum.numberOr(0)) << c.label;
    }
}

// canClose is the opposite of the remote flag: true gives false, false gives true, and a missing
// flag counts as false, so the popup can be closed. The stack has to be started before the content
// is pushed.
TEST_F(VersionCheckerTest, TheBlockedVersionContentGetsItsOwnStartedStack) {
    Function callback([](const Values&) { return Values{}; });
    struct Case {
        Value doesntClose;
        bool canClose;
    };
    for (const Case& c : {Case{Value(true), false}, Case{Value(false), true}, Case{Value(), true}}) {
        // The fixture is shared by the three cases, so the calls of the previous one have to go
        // first.
        calls.clear();
        remote->set("VersionBlockerPopupDoesntClose", c.doesntClose);
        QKVersionChecker::showBlockedVersionPopup(Value(callback));
        EXPECT_EQ(calls, (std::vector<std::string>{
                             "stack made", "stack started",
                             "pushed qklibrary.QKContents.QKContentBlockedVersion.QKContentBlockedVersion"}));
        EXPECT_EQ(pushedParams["canClose"], Value(c.canClose)) << c.doesntClose.toString();
        EXPECT_EQ(pushedParams["finishStack"], Value(true));
        EXPECT_EQ(pushedParams["callback"], Value(callback));
    }
}

// Leaves versionCode out of the build settings and puts a minimum of 3 in the tag file.
class VersionCheckerWithoutVersionCodeTest : public VersionCheckerTest {
protected:
    VersionCheckerWithoutVersionCodeTest()
        : VersionCheckerTest(build(R"({"version": "1.0"})", R"({"MinimumVersionCode": 3})")) {}
};

TEST_F(VersionCheckerWithoutVersionCodeTest, ABuildWithoutAVersionCodeFailsTheCheck) {
    // remote has no entry here, so the 3 comes from the tag file. With a minimum known but no code
    // to compare it with, the check raises an Error instead of returning false, so a caller has to
    // handle both outcomes.
    EXPECT_EQ(QKVersionChecker::getMinimumVersionCode(), 3);
    EXPECT_THROW(QKVersionChecker::validateAppVersion(), Error);
}

}  // namespace
}  // namespace qk
