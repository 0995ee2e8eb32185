#include "qklibrary/QKNativePluginLoader.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "platform/Log.hpp"
#include "platform/plugins/Plugins.hpp"
#include "qklibrary/QKGlobals.hpp"

namespace qk {
namespace {

using QKNativePluginLoader::PluginRequest;

TEST(PluginLoader, APresentPlugInIsAnsweredAsItIs) {
    Engine engine(testing_support::kernelEngineOptions());
    Plugins& plugins = engine.plugins();
    Value plugin(Table::make({{"init", Value(Function([](const Values&) { return values("ready"); }))}}));
    plugins.add("plugin.present", plugin);
    ScopedLogCapture log;
    auto loaded = QKNativePluginLoader::loadPlugin(PluginRequest{"plugin.present", {"init"}});
    EXPECT_EQ(loaded.plugin, plugin);
    EXPECT_FALSE(loaded.isSubstitute);
    EXPECT_TRUE(log.lines().empty());
    // The dynamic form takes a table and returns two values, the plug-in and the substitute flag,
    // instead of a struct.
    Values dynamic = QKNativePluginLoader::loadPlugin(Value(Table::make({{"plugin_name", "plugin.present"}})));
    EXPECT_EQ(dynamic, values(plugin, false));
}

TEST(PluginLoader, AMissingPlugInGivesASubstituteAndOneReport) {
    // `level` is compared only when `report` is set, so its value means nothing in the rows with
    // nullptr.
    struct Case {
        const char* name;
        bool simulator;
        bool noErrorMessage;
        bool silent;
        bool registeredAsNothing;
        const char* report;  // nullptr: none
        LogLevel level;
        bool callsPrinted;
    };
    const Case cases[] = {
        {"on a device: to the error sink", false, false, false, false,
         "Error loading 'plugin.absent': module 'plugin.absent' not found", LogLevel::Error, true},
        {"noErrorMessage: printed", false, true, false, false,
         "Error loading 'plugin.absent': module 'plugin.absent' not found", LogLevel::Info, true},
        {"on the simulator: not a word", true, false, false, false, nullptr, LogLevel::Info, true},
        {"silent substitute", true, false, true, false, nullptr, LogLevel::Info, false},
        {"a plug-in that loads as nothing counts as missing", false, false, false, true,
         "Error loading 'plugin.absent': the plug-in answered nothing", LogLevel::Error, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineOptions options = testing_support::kernelEngineOptions();
        // The option has to be set before the engine is built from it.
        options.simulator = c.simulator;
        Engine engine(options);
        Plugins& plugins = engine.plugins();
        // A maker that answers plain `true` has loaded without giving a table to call, so it is
        // treated as missing, but with a message of its own.
        if (c.registeredAsNothing) plugins.addMaker("plugin.absent", [] { return Value(true); });
        ScopedLogCapture log;
        PluginRequest request{"plugin.absent", {"show", "hide"}, c.noErrorMessage, c.silent};
        auto loaded = QKNativePluginLoader::loadPlugin(request);
        EXPECT_TRUE(loaded.isSubstitute);
        if (c.report) {
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_EQ(log.lines()[0].level, c.level);
            // Only the first line is compared. Without a line break `find` gives npos, and
            // `substr` then keeps the whole text.
            EXPECT_EQ(log.lines()[0].text.substr(0, log.lines()[0].text.find('\n')), c.report);
        } else {
            EXPECT_TRUE(log.lines().empty());
        }
        // The substitute has exactly the operations asked for.
        ASSERT_TRUE(loaded.plugin.isTable());
        EXPECT_EQ(loaded.plugin.asTable()->size(), 2u);
        // Drops the loading report, so the check below sees only what the call itself prints.
        log.clear();
        EXPECT_TRUE(loaded.plugin["show"].asFunction()(values("banner", 3)).empty());
        EXPECT_EQ(log.contains("plugin.absent: Calling method 'show': banner, 3"), c.callsPrinted);
    }
}

// A request without `plugin_name` throws, whereas a named plug-in that is absent yields a
// substitute.
TEST(PluginLoader, ARequestNeedsAName) { EXPECT_THROW(QKNativePluginLoader::loadPlugin(Value(Table::make())), Error); }

}  // namespace
}  // namespace qk
