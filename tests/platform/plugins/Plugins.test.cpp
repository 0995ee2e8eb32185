/*
 * Checks the registry that maps plugin names to values, so that tests and the desktop can put
 * fakes in place of native modules. A plugin is added as a ready value or as a maker that runs on
 * first use, and looked up either softly, with nil for an absent one, or with an error. A scoped
 * entry replaces a plugin for the length of a block.
 */
#include "platform/plugins/Plugins.hpp"

#include <gtest/gtest.h>

namespace qk {
namespace {

TEST(Plugins, AnAbsentPluginIsNilOrARaisedMissingModule) {
    Plugins plugins;
    EXPECT_FALSE(plugins.has("plugin.crashlytics"));
    EXPECT_TRUE(plugins.find("plugin.crashlytics").isNil());
    try {
        plugins.require("plugin.crashlytics");
        // Makes the test fail if require returns instead of throwing.
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "module 'plugin.crashlytics' not found");
    }
}

TEST(Plugins, RegisteredFakesAreFoundAndCalled) {
    Plugins plugins;
    std::vector<std::string> calls;
    auto fake = Table::make(
        {{"init", Function::fromVoid([&](const Values& a) { calls.push_back("init " + arg(a, 0).toString()); })}});
    plugins.add("QKNNativeInfo", fake);
    EXPECT_TRUE(plugins.has("QKNNativeInfo"));
    Value p = plugins.require("QKNNativeInfo");
    EXPECT_EQ(p, Value(fake));  // the very table, not a copy
    p["init"].asFunction().call("key");
    EXPECT_EQ(calls, std::vector<std::string>{"init key"});
    EXPECT_EQ(plugins.names(), std::vector<std::string>{"QKNNativeInfo"});
    EXPECT_TRUE(plugins.remove("QKNNativeInfo"));
    EXPECT_FALSE(plugins.remove("QKNNativeInfo"));
    EXPECT_TRUE(plugins.find("QKNNativeInfo").isNil());

    EXPECT_THROW(plugins.add("", fake), Error);
    // A nil value can't be stored, since find answers nil to mean that a plugin is absent.
    EXPECT_THROW(plugins.add("x", Value()), Error);
}

TEST(Plugins, AMakerRunsOnceOnFirstUseAndAgainAfterFailing) {
    Plugins plugins;
    int made = 0;
    bool fail = true;
    plugins.addMaker("plugin.appodeal", [&]() -> Value {
        ++made;
        if (fail) throw Error("not ready");
        return Table::make({{"name", "stand-in"}});
    });
    // Adding the maker must not run it.
    EXPECT_EQ(made, 0);
    EXPECT_THROW(plugins.require("plugin.appodeal"), Error);
    fail = false;
    Value a = plugins.require("plugin.appodeal");
    Value b = plugins.require("plugin.appodeal");
    // The first run threw, so nothing was kept and the next require ran the maker again. The third
    // require took the value kept from the second run.
    EXPECT_EQ(made, 2);
    EXPECT_EQ(a, b);
}

TEST(Plugins, ScopedPluginPutsBackWhatWasThere) {
    Plugins plugins;
    auto real = Table::make();
    plugins.add("plugin.flurry", real);
    {
        ScopedPlugin fake(plugins, "plugin.flurry", Table::make());
        // Both tables are empty, so they differ here only because tables are compared by identity
        // and not by content.
        EXPECT_NE(plugins.find("plugin.flurry"), Value(real));
        ScopedPlugin other(plugins, "plugin.parse", Table::make());
        EXPECT_TRUE(plugins.has("plugin.parse"));
    }
    EXPECT_EQ(plugins.find("plugin.flurry"), Value(real));
    // Nothing stood under this name before the block, so putting things back means removing the
    // entry.
    EXPECT_FALSE(plugins.has("plugin.parse"));
}

TEST(Plugins, CurrentRegistryIsClearedWhenItGoes) {
    {
        Plugins plugins;
        Plugins::setCurrent(&plugins);
        EXPECT_EQ(Plugins::current(), &plugins);
    }
    // The registry takes itself out of the current slot when it is destroyed, or the pointer would
    // be left dangling.
    EXPECT_EQ(Plugins::current(), nullptr);
}

}  // namespace
}  // namespace qk
