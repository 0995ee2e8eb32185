/*
 * Drives the Leadbolt adapter through a fake plugin: the tests fire plugin phases and check what
 * the adapter requests, reports and locks. The phases follow an ad's life, from prepare and
 * `onModuleCached` through display and `onModuleLoaded` to a close or a failure. The same failure
 * phase means different things depending on whether a display is pending, so the order of calls
 * matters in each test.
 */
#include "qklibrary/QKPluginWrappers/QKLeadbolt.hpp"

#include <gtest/gtest.h>

#include "../QKNatives/AdapterTestSupport.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"

namespace qk {
namespace {

using testing_support::AdapterTest;

class LeadboltTest : public AdapterTest {
protected:
    LeadboltTest() {
        network = load("leadbolt");
        EXPECT_TRUE(network->init(Value(Table::make({{"apiKey", "k1"}})), callbacksOf("interstitial")));
        // Requests made during init are dropped here, so `requests()` holds just what a test
        // itself causes.
        plugin->calls.clear();
    }
    void event(const char* phase) { plugin->fire("listener", {Value(Table::make({{"phase", phase}}))}); }
    // Null means the cached phase brought no answer, so callers must assert the result before
    // displaying it.
    TablePtr prepared() {
        Answers answers;
        network->prepareInterstitial("menu", answers.callback());
        event("onModuleCached");
        return answers.got.empty() ? nullptr : answers.got[0].second;
    }

    test::ScopedFakeAdPlugin plugin{"plugin.leadbolt"};
    NetworkModulePtr network;
};

TEST_F(LeadboltTest, TheBackKeyIsLockedWhileTheAdIsUpAndReleasedAfterFiveMs) {
    const TablePtr ad = prepared();
    ASSERT_TRUE(ad);
    EXPECT_EQ(plugin->requests(), std::vector<std::string>{"loadModuleToCache inapp"});
    network->displayInterstitial(ad, "menu");
    EXPECT_EQ(plugin->requests().back(), "loadModule inapp");
    event("onModuleLoaded");
    EXPECT_TRUE(QKBackKeyListeners::Module::isLocked());
    // The loaded phase comes twice but the close once; the lock must still end, so a repeated
    // phase may not leave a second lock behind.
    event("onModuleLoaded");
    event("onModuleClosed");
    EXPECT_EQ(heard, std::vector<std::string>{"interstitial close"}) << "close at once";
    EXPECT_TRUE(QKBackKeyListeners::Module::isLocked());
    // One millisecond past the 5 ms delay; the check just before shows the close itself does not
    // unlock.
    run(6);
    EXPECT_FALSE(QKBackKeyListeners::Module::isLocked()) << "the adapter kept its token alive for the lock";
}

TEST_F(LeadboltTest, AFailedDisplayReportsCloseNeverAPrepareAnswer) {
    Answers answers;
    network->prepareInterstitial("menu", answers.callback());
    event("onModuleCached");
    network->displayInterstitial(answers.got[0].second, "menu");
    event("onModuleFailed");
    EXPECT_EQ(heard, std::vector<std::string>{"interstitial close"});
    EXPECT_EQ(answers.got.size(), 1u) << "the prepare callback is not called again";

    // A failure with no display pending answers the pending prepare.
    network->prepareInterstitial("menu", answers.callback());
    event("onModuleFailed");
    ASSERT_EQ(answers.got.size(), 2u);
    EXPECT_FALSE(answers.got[1].first);
    // An unknown phase must change nothing: `heard` still holds the single close from the failed
    // display.
    event("somethingElse");
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_TRUE(network->validateCache(Table::make()));
}

}  // namespace
}  // namespace qk
