/*
 * Checks how a widget group is placed, how options and theme data reach the button builder, and
 * how removal finalises a widget. The current theme and button builder are state shared by the
 * widget functions and tied to a running Engine, so the tests that touch them start an Engine
 * first. Scoped guards install a theme or builder for a block, and their lifetime against the
 * Engine's is part of what is tested.
 */
#include "platform/widget/Widget.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/Engine.hpp"
#include "platform/display/Shapes.hpp"
#include "support/TempDir.hpp"

namespace qk {
namespace {

EngineOptions testOptions() {
    EngineOptions o;
    o.dataDir = qk::test::processTempDir("qk-widget-test").string();
    return o;
}

TEST(Widget, PositionRulePlacesTheCentreAtXAndYOrTheTopLeftCornerAtLeftAndTop) {
    struct Case {
        std::optional<double> x, y;
        double left, top;
        double xMin, yMin;
    };
    // The rect spans 0 to 40 and 0 to 20 inside the group, so centring it at 50, 60 puts the
    // corner at 50 - 20 = 30 and 60 - 10 = 50. The last case gives x without y, and both axes fall
    // back to left and top: the centre rule needs the pair.
    for (const Case& c : {Case{50, 60, 0, 0, 30, 50}, Case{std::nullopt, std::nullopt, 5, 7, 5, 7},
                          Case{50, std::nullopt, 5, 7, 5, 7}}) {
        widget::WidgetGroup group(widget::WidgetGroupParams{c.left, c.top, "w", BaseDirectory::Resource, "button"});
        auto rect = std::make_shared<Rect>(40, 20);
        rect->setPosition(20, 10);
        group.insert(rect);
        widget::applyPosition(group, c.x, c.y);
        EXPECT_DOUBLE_EQ(group.contentBounds().xMin, c.xMin);
        EXPECT_DOUBLE_EQ(group.contentBounds().yMin, c.yMin);
    }
}

TEST(Widget, TheButtonEntryHandsTheOptionsAndTheThemesButtonEntryToTheBuilder) {
    Engine engine(testOptions());
    TablePtr seenOptions, seenTheme;
    widget::ScopedButtonBuilder builder([&](const TablePtr& options, const TablePtr& theme) -> DisplayObjectPtr {
        seenOptions = options;
        seenTheme = theme;
        return std::make_shared<Group>();
    });
    const auto entry = Table::make({{"data", Value(Table::make({{"frameIndex", Value(Table::make({{"up", 3}}))}}))}});
    {
        widget::ScopedTheme theme(widget::kSevenStyleTheme, Table::make({{"button", Value(entry)}}));
        const auto options = Table::make();
        widget::newButton(options);
        // Compares pointers: the builder gets the caller's own table and the theme's own entry,
        // not equal copies.
        EXPECT_EQ(seenOptions, options);
        EXPECT_EQ(seenTheme, entry);
        EXPECT_TRUE(widget::isSevenStyleTheme());
        EXPECT_EQ(widget::themeFrameIndex(entry, Value("up")), 3);
        EXPECT_FALSE(widget::themeFrameIndex(entry, Value("down")));
    }
    EXPECT_FALSE(widget::isSevenStyleTheme());
    {
        widget::ScopedTheme bare("bare", Table::make());
        try {
            widget::newButton(nullptr);
            ADD_FAILURE() << "a theme without a button entry is refused";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "ERROR: widget.newButton: the current theme bare has no button entry");
        }
    }
}

TEST(Widget, AThemeAndAButtonBuilderOfOneRunDoNotReachTheNext) {
    std::optional<Engine> engine;
    engine.emplace(testOptions());
    widget::setTheme(widget::kSevenStyleTheme, Table::make({{"button", Value(Table::make())}}));
    widget::setButtonBuilder([](const TablePtr&, const TablePtr&) -> DisplayObjectPtr { return nullptr; });
    EXPECT_TRUE(widget::isSevenStyleTheme());
    EXPECT_TRUE(widget::hasButtonBuilder());
    // Guards that outlive their run put nothing back into the next.
    auto theme = std::make_unique<widget::ScopedTheme>("outliving", Table::make());
    auto builder = std::make_unique<widget::ScopedButtonBuilder>(nullptr);
    // Both guards were made over the first run's theme and builder and are destroyed once the
    // second run is up. Restoring what they replaced would bring back the seven-style theme and
    // the lambda.
    engine.reset();
    EXPECT_THROW(widget::themeName(), Error) << "no run, no theme";
    engine.emplace(testOptions());
    theme.reset();
    builder.reset();
    EXPECT_EQ(widget::themeName(), widget::kDefaultTheme);
    EXPECT_TRUE(widget::themeEntry("button")) << "the default theme has an empty button entry";
    EXPECT_FALSE(widget::hasButtonBuilder());
}

TEST(Widget, RemovingAWidgetFinalisesItOnce) {
    struct Counted : widget::WidgetGroup {
        using WidgetGroup::WidgetGroup;
        int finalised = 0;
        void finalizeWidget() override { ++finalised; }
    };
    auto parent = std::make_shared<Group>();
    auto w = std::make_shared<Counted>(widget::WidgetGroupParams{0, 0, "id", BaseDirectory::Resource, "button"});
    parent->insert(w);
    w->removeSelf();
    // The second call finds the widget already out of its parent and must not finalise it again.
    // The local shared pointer keeps the object alive, so the counter and the id can still be
    // read.
    w->removeSelf();
    EXPECT_EQ(w->finalised, 1);
    EXPECT_EQ(w->getProperty("id"), Value("id"));
}

}  // namespace
}  // namespace qk
