/*
 * Checks that globals set by name and read through typed accessors are the same entries, and that
 * library paths have defaults until a configuration table replaces them. The globals belong to one
 * run: an Engine starts without them, and its end restores the kernel's debug flag.
 */
#include "qklibrary/QKGlobals.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "qklibrary/QKKernel.hpp"

namespace qk {
namespace {

TEST(Globals, TypedAccessorsReadTheTableAndDefaultsApplyUntilSet) {
    // Debug starts as true so that both changes show: the configuration turns it off, and the end
    // of the inner engine must turn it on again.
    kernel::ScopedDebug outer(true);
    {
        Engine engine(testing_support::kernelEngineOptions());
        EXPECT_FALSE(QKGlobals::configQK());
        EXPECT_EQ(QKGlobals::libPath(), "qklibrary.");
        EXPECT_EQ(QKGlobals::libConfigPath(), "QKConfig.");
        EXPECT_EQ(QKGlobals::libAssetsFolder(), "qklibrary/QKAssets/");
        EXPECT_EQ(QKGlobals::libFolder(), "qklibrary/");
        EXPECT_FALSE(QKGlobals::debugTools());

        QKGlobals::setConfigQK(Table::make({{"debug", false}, {"debugTools", true}, {"libPath", "lib.v2."}}));
        EXPECT_FALSE(kernel::isDebug()) << "the kernel's debug flag follows configQK";
        EXPECT_FALSE(QKGlobals::debug());
        EXPECT_TRUE(QKGlobals::debugTools());
        // Derived from libPath by turning dots into slashes, "lib.v2." into "lib/v2/". An explicit
        // "libFolder" takes precedence, as the next lines show.
        EXPECT_EQ(QKGlobals::libFolder(), "lib/v2/");
        QKGlobals::configQK()->set("libFolder", "elsewhere/");
        EXPECT_EQ(QKGlobals::libFolder(), "elsewhere/");

        // Set by name, read typed.
        QKGlobals::set("centerX", 10);
        EXPECT_EQ(QKGlobals::centerX(), 10);
        EXPECT_EQ(QKGlobals::defineSignal("kQKWillBlockUI"), Value("kQKWillBlockUI"));
        EXPECT_EQ(QKGlobals::get("kQKWillBlockUI"), Value("kQKWillBlockUI"));
        TablePtr old = QKGlobals::QKOld();
        EXPECT_EQ(QKGlobals::QK()->get("old"), Value(old));
    }
    EXPECT_TRUE(kernel::isDebug()) << "the run's end puts the debug flag back";
    Engine engine(testing_support::kernelEngineOptions());
    EXPECT_FALSE(QKGlobals::configQK()) << "every run starts without globals";
}

TEST(Globals, PlatformAndScreenMetricsLoadTheirModulesOnFirstUse) {
    Engine engine(testing_support::kernelEngineOptions());
    EXPECT_EQ(QKGlobals::platform().name, "linux");
    EXPECT_TRUE(QKGlobals::get("platform").isTable());
    // Nothing has been set by hand here, so the reading itself must bring the value: half of a
    // height of 480.
    EXPECT_DOUBLE_EQ(QKGlobals::centerY(), 240);
    EXPECT_DOUBLE_EQ(QKGlobals::screenBottom(), QKGlobals::screenTop() + QKGlobals::screenHeight());
}

}  // namespace
}  // namespace qk
