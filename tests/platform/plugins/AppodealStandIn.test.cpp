#include "platform/plugins/AppodealStandIn.hpp"

#include <gtest/gtest.h>

#include "platform/Log.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/system/Loop.hpp"

namespace qk {
namespace {

class AppodealTest : public ::testing::Test {
protected:
    // Registers the desktop plugins with the fixture's stage and loop and returns the one under
    // test. The options hold plain pointers, so both objects must outlive the plugins.
    Value plugin(bool simulator) {
        DesktopPluginOptions o;
        o.simulator = simulator;
        o.stage = stage.get();
        o.loop = &loop;
        registerDesktopPlugins(plugins, o);
        return plugins.require("plugin.appodeal");
    }
    static void call(const Value& plugin, const char* op, Values args) { plugin[op].asFunction()(args); }

    Loop loop;
    Screen screen{320, 480};
    EventDispatcher global;
    // The stage is built from the screen and the dispatcher, so they are declared before it. The
    // registry comes last and is therefore destroyed first.
    std::shared_ptr<Stage> stage = std::make_shared<Stage>(screen, global);
    Plugins plugins;
};

TEST_F(AppodealTest, InitAnswersItsListenerOnTheNextFrame) {
    Value appodeal = plugin(false);
    std::vector<TablePtr> events;
    Function listener = Function::fromVoid([&](const Values& a) { events.push_back(arg(a, 0).asTable()); });
    call(appodeal, "init", values(listener, Table::make({{"appKey", std::string(48, 'a')}})));
    // The listener is not called from inside init, so a caller can finish its own set-up before
    // the answer arrives with the next step.
    EXPECT_TRUE(events.empty());
    loop.step();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->get("phase"), Value("init"));
    EXPECT_EQ(events[0]->get("isError"), Value(false));
}

TEST_F(AppodealTest, OnADeviceBuildShowOnlyLogs) {
    Value appodeal = plugin(false);
    ScopedLogCapture log;
    // Comparing with the count from before the calls shows that nothing was drawn.
    const int before = stage->numChildren();
    call(appodeal, "show", values("banner", Table::make({{"yAlign", "bottom"}})));
    call(appodeal, "show", values("interstitial"));
    EXPECT_EQ(stage->numChildren(), before);
    EXPECT_TRUE(log.contains("a banner would show at the bottom"));
    EXPECT_TRUE(log.contains("the interstitial would show"));
}

TEST_F(AppodealTest, TheSimulatorDrawsALabelledPlaceholderBanner) {
    Value appodeal = plugin(true);
    call(appodeal, "show", values("banner", Table::make({{"yAlign", "bottom"}})));
    ASSERT_EQ(stage->numChildren(), 1);
    // Children are counted from 1, so child(1) is the only one on the stage and child(2) below is
    // the banner's second part, its text.
    auto banner = std::dynamic_pointer_cast<Group>(stage->child(1));
    ASSERT_TRUE(banner);
    Bounds b = banner->contentBounds();
    // The stage is 480 units high and the banner 50, so at the bottom it reaches from 430 to 480.
    EXPECT_NEAR(b.yMax, 480, 1e-6);
    EXPECT_NEAR(b.yMin, 430, 1e-6);
    auto label = std::dynamic_pointer_cast<TextObject>(banner->child(2));
    ASSERT_TRUE(label);
    EXPECT_NE(label->text().find("Appodeal"), std::string::npos);

    // Showing again replaces it; at the top it sits at the top edge; hide takes it away.
    call(appodeal, "show", values("banner", Table::make({{"yAlign", "top"}})));
    ASSERT_EQ(stage->numChildren(), 1);
    EXPECT_NEAR(stage->child(1)->contentBounds().yMin, 0, 1e-6);
    call(appodeal, "hide", values("banner"));
    EXPECT_EQ(stage->numChildren(), 0);
}

}  // namespace
}  // namespace qk
