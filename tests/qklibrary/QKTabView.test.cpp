/*
 * Checks a tab view's layout, selection and content swapping, and then the marker spacing and
 * levels of a discrete level indicator. The fixture registers a small sprite sheet module under a
 * test name and builds the options table from which the tab views are made. Its callbacks all
 * write to one recorder, so a test can compare the order of content, remove and insert calls. Taps
 * go through the stage at coordinates worked out from the tab sizes. Two tests end in a snapshot
 * comparison of the drawn result.
 */
#include "qklibrary/QKTabView.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KernelTestSupport.hpp"
#include "SnapshotSupport.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKLevelIndicator.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/SpriteSheetDescriptor.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;
using testing_support::Recorder;

constexpr const char* kSheet = "assets/General/General-sheet.png";
constexpr const char* kGeneralInfo = "assets.General.General-sheet";
constexpr const char* kTabInfo = "tests.TabSheet";

// Frames of the general sheet's two button styles cut to the tab sizes: 80 and 100 wide, 30 high.
Value tabSheet() {
    // All frames are 30 high, which the vertical layout test relies on for its step of 32.
    auto frame = [](double x, double y, double w) {
        return Value(Table::make({{"x", x}, {"y", y}, {"width", w}, {"height", 30}}));
    };
    // The frameIndex numbers count from 1 in the order of the frames list, so tab80on is the third
    // frame. Reordering the frames means renumbering the names. The 80 and 100 wide frames of a
    // style start at the same corner, the wider one reaching 20 further right.
    Value sheet(Table::make(
        {{"sheet", Value(Table::make({{"frames", Value(Table::list({frame(232, 148, 80), frame(232, 148, 100),
                                                                    frame(0, 206, 80), frame(0, 206, 100)}))},
                                      {"sheetContentWidth", 506},
                                      {"sheetContentHeight", 294}}))},
         {"frameIndex", Value(Table::make({{"tab80", 1}, {"tab100", 2}, {"tab80on", 3}, {"tab100on", 4}}))}}));
    SpriteSheetDescriptor::supplyOperations(sheet);
    return sheet;
}

// Default and over image are the same frame, so a pressed tab looks no different; only the
// selected style changes its look.
Value style(const char* frame) {
    return Value(
        Table::make({{"imageSheet", kSheet}, {"sheetInfo", kTabInfo}, {"defaultImage", frame}, {"overImage", frame}}));
}

Value tab(const char* label, const char* frame, const std::string& onFrame) {
    return Value(
        Table::make({{"label", label}, {"defaultStyle", style(frame)}, {"selectedStyle", style(onFrame.c_str())}}));
}

class TabViewTest : public EngineTest {
protected:
    // The module has to be registered before a view is built, because the button styles name it as
    // their sheetInfo. As a member it is ready before a test body runs and lasts until the fixture
    // goes.
    QKRequire::ScopedModule sheet{kTabInfo, tabSheet()};
    Recorder rec;
    std::vector<std::shared_ptr<Rect>> contents;
    bool answerNothing = false;

    TablePtr options(double offsetX = 4, double offsetY = 0, const char* orientation = "horizontal") {
        // Widths 80, 100 and 80 differ on purpose: a layout that stepped by one fixed width would
        // put the third tab in the wrong place.
        auto buttons = Table::list(
            {tab("one", "tab80", "tab80on"), tab("two", "tab100", "tab100on"), tab("three", "tab80", "tab80on")});
        return Table::make({{"buttons", Value(buttons)},
                            {"buttonOffset", Value(Table::make({{"x", offsetX}, {"y", offsetY}}))},
                            {"buttonViewParams", Value(Table::make({{"orientation", orientation}}))},
                            {"contentViewParams", Value(Table::make({{"y", 40}}))},
                            {"contentCallback", Value(Function([this](const Values& a) -> Values {
                                 rec.calls.push_back("content " + arg(a, 0).toString());
                                 // Calls and arguments are pushed together, so the same index in
                                 // rec.calls and rec.args belongs to one call.
                                 rec.args.push_back(a);
                                 if (answerNothing) return {};
                                 // Size and colour depend on the index, so a snapshot tells the
                                 // contents apart: tab 2 gives a box 140 high with red 0.4.
                                 auto box = std::make_shared<Rect>(200, 100 + 20 * arg(a, 0).numberOr(0));
                                 box->setFillColor(Color{0.2 * arg(a, 0).numberOr(0), 0.5, 0.3, 1});
                                 // Keeping a reference here lets a test still look at a box after
                                 // the view has dropped it.
                                 contents.push_back(box);
                                 return {Value(box)};
                             }))},
                            {"callbacks", Value(Table::make({{"onInsert", Value(rec.make("insert"))},
                                                             {"onRemove", Value(rec.make("remove"))}}))}});
    }

    std::vector<int> states(const QKTabViewPtr& view) {
        std::vector<int> out;
        // Only a state equal to true counts as selected; any other value gives 0.
        for (const auto& b : view->buttons()) out.push_back(b->currentState() == Value(true) ? 1 : 0);
        return out;
    }

    // A full press and release. The engine runs after each phase, so the effects of the tap are in
    // place when this returns.
    void tap(double x, double y) {
        engine.stage().touch(TouchInput{1, "began", x, y, now()});
        run(20);
        engine.stage().touch(TouchInput{1, "ended", x, y, now()});
        run(20);
    }
};

TEST_F(TabViewTest, TabsFollowEachOtherByTheirSizeAndTheOffset) {
    struct Case {
        const char* label;
        const char* orientation;
        double ox, oy;
        std::vector<double> xs, ys;
    };
    // Horizontally a tab starts at the previous start plus its width plus the offset: 0, then 0 +
    // 80 + 4 = 84, then 84 + 100 + 4 = 188. Vertically the height takes that part: 30 + 2 = 32,
    // then 64. The cross axis stays at 0 because its offset is 0.
    const Case cases[] = {
        {"horizontal", "horizontal", 4, 0, {0, 84, 188}, {0, 0, 0}},
        {"vertical", "vertical", 0, 2, {0, 0, 0}, {0, 32, 64}},
        {"another orientation adds the offset only", "diagonal", 5, 7, {0, 5, 10}, {0, 7, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto view = QKTabView::new_(options(c.ox, c.oy, c.orientation));
        ASSERT_EQ(view->buttons().size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const Bounds b = view->buttons()[i]->contentBounds();
            EXPECT_DOUBLE_EQ(b.xMin, c.xs[i]) << i;
            EXPECT_DOUBLE_EQ(b.yMin, c.ys[i]) << i;
        }
    }
}

TEST_F(TabViewTest, PressingATabSelectsItAndReplacesTheContentInOrder) {
    auto view = QKTabView::new_(options());
    engine.stage().insert(view);
    // The first tab's content is made during construction, so both calls are recorded before any
    // tap.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"content 1", "insert"}));
    EXPECT_EQ(states(view), (std::vector<int>{1, 0, 0}));
    ASSERT_EQ(view->getContent(), contents[0]);
    EXPECT_EQ(contents[0]->parent(), view->contentView().get());
    EXPECT_DOUBLE_EQ(contents[0]->contentBounds().yMin, 40);  // anchored at its top-left corner

    rec.clear();
    // Tab 2 spans x 84 to 184.
    tap(130, 15);  // on tab 2
    // The new content is asked for before the old is removed, so a callback that declines can
    // leave everything as it was. Each of the other two callbacks gets its content as second
    // argument: the old box for remove, the new one for insert.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"content 2", "remove", "insert"}));
    EXPECT_EQ(rec.args[1][1], Value(contents[0]));
    EXPECT_EQ(rec.args[2][1], Value(contents[1]));
    EXPECT_EQ(states(view), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(view->getContent(), contents[1]);
    EXPECT_EQ(contents[0]->parent(), nullptr);  // the old content is gone
    // The selected tab is in front and has no release action of its own.
    EXPECT_EQ(view->buttonView()->children().back(), view->buttons()[1]);
    rec.clear();
    tap(130, 15);
    EXPECT_TRUE(rec.calls.empty());

    // A callback that answers nothing changes nothing.
    answerNothing = true;
    // Tab 3 spans x 188 to 268. The press reaches the callback, but with no content returned
    // neither the selection nor the content moves off tab 2.
    tap(220, 15);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"content 3"}));
    EXPECT_EQ(states(view), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(view->getContent(), contents[1]);

    // Deselecting without an index keeps the content.
    view->deselectAllButtons();
    EXPECT_EQ(states(view), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(view->getContent(), contents[1]);
    view->removeTabViewContent();
    EXPECT_EQ(view->getContent(), nullptr);
    EXPECT_EQ(rec.calls.back(), "remove");
}

TEST_F(TabViewTest, WithoutAContentCallbackTheInitialTabShowsSelectedAndNoContent) {
    auto opts = options();
    // Setting nil takes the callback out of the table that options() filled in.
    opts->set("contentCallback", Value());
    opts->set("initialContentIndex", 3);
    auto view = QKTabView::new_(opts);
    EXPECT_EQ(states(view), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(view->getContent(), nullptr);
    EXPECT_EQ(view->contentView()->numChildren(), 0);
    // The dynamic face: tabView:setContentIndex(2) does nothing without a callback either.
    const Value field = view->getProperty("setContentIndex");
    // The view is passed as the first argument, as a colon call would do.
    field.asFunction()({Value(view), Value(2)});
    EXPECT_EQ(states(view), (std::vector<int>{0, 0, 1}));
}

TEST_F(TabViewTest, TheTabViewShowsItsTabsOverItsContent) {
    auto view = QKTabView::new_(options());
    engine.stage().insert(view);
    view->setPosition(20, 30);
    // The view was moved by 20, 30, so the tap on tab 2 is shifted by the same amount. The
    // snapshot therefore shows the second tab selected over the second content.
    tap(20 + 130, 30 + 15);
    testing_support::expectSnapshot("tab-view");
}

Value marker(const char* frame) {
    return Value(Table::make({{"name", frame}, {"imageSheet", kSheet}, {"sheetInfo", kGeneralInfo}}));
}

TablePtr markers(int n) {
    auto list = Table::make();
    // Each round makes new tables, so no two markers share a description.
    for (int i = 0; i < n; ++i)
        list->append(
            Value(Table::make({{"emptyImage", marker("icon_table01")}, {"fullImage", marker("bt_close_notpressed")}})));
    return list;
}

TEST_F(TabViewTest, MarkersAreSpacedByTheStepOrSpreadOverTheSpan) {
    struct Case {
        const char* label;
        int n;
        TablePtr offset;
        std::vector<double> xs, ys;
    };
    // A step is multiplied by the marker's place: 0, 30, 60. A span is divided by the gaps between
    // markers: 100 over 4 gaps gives 25, and 50 over 2 gaps gives 25. One marker has no gap to
    // divide by and stays at 0. A height sets only y, so the x step of 4 still applies beside it.
    const Case cases[] = {
        {"a step", 3, Table::make({{"x", 30}, {"y", 5}}), {0, 30, 60}, {0, 5, 10}},
        {"a width", 5, Table::make({{"width", 100}}), {0, 25, 50, 75, 100}, {0, 0, 0, 0, 0}},
        {"one marker over a width", 1, Table::make({{"width", 100}}), {0}, {0}},
        {"a height", 3, Table::make({{"height", 50}, {"x", 4}}), {0, 4, 8}, {0, 25, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto indicator = QKLevelIndicator::newDiscreteIndicator(
            Table::make({{"levels", Value(markers(c.n))}, {"offset", Value(c.offset)}}));
        ASSERT_EQ(indicator->markers().size(), static_cast<std::size_t>(c.n));
        for (int i = 0; i < c.n; ++i) {
            EXPECT_DOUBLE_EQ(indicator->markers()[i]->x(), c.xs[i]) << i;
            EXPECT_DOUBLE_EQ(indicator->markers()[i]->y(), c.ys[i]) << i;
        }
    }
}

TEST_F(TabViewTest, SetLevelFillsTheFirstMarkersAndClampsTheLevel) {
    auto indicator = QKLevelIndicator::newDiscreteIndicator(Table::make({{"levels", Value(markers(5))}}));
    // Draws the markers as text, F for full. It also checks that each marker shows exactly one of
    // its two images.
    auto full = [&] {
        std::string s;
        for (const auto& m : indicator->markers()) {
            EXPECT_NE(m->emptyImage()->isVisible(), m->fullImage()->isVisible());
            s += m->fullImage()->isVisible() ? "F" : ".";
        }
        return s;
    };
    EXPECT_EQ(full(), "F....");  // the initial level 1
    // The levels are set one after another on the same indicator, so 0 must empty markers that 3
    // filled, and 7 must fill them again after -3. Levels outside 0 to 5 act as the nearest end.
    const std::pair<double, const char*> cases[] = {
        {3, "FFF.."}, {0, "....."}, {-3, "....."}, {7, "FFFFF"}, {5, "FFFFF"}};
    for (const auto& [level, shown] : cases) {
        SCOPED_TRACE(level);
        indicator->getProperty("setLevel").asFunction()({Value(indicator), Value(level)});
        EXPECT_EQ(full(), shown);
    }
    // The marker's own operation.
    indicator->markers()[0]->setFull(true);
    EXPECT_EQ(full(), "FFFFF");
}

TEST_F(TabViewTest, ALevelIndicatorAtThreeOfFive) {
    // Five markers over 240 have 4 gaps of 60, so with the indicator at x 40 they stand at 40,
    // 100, 160, 220 and 280, the first three full.
    auto indicator = QKLevelIndicator::newDiscreteIndicator(Table::make(
        {{"levels", Value(markers(5))}, {"offset", Value(Table::make({{"width", 240}}))}, {"initialLevel", 3}}));
    engine.stage().insert(indicator);
    indicator->setPosition(40, 240);
    run(20);
    testing_support::expectSnapshot("level-indicator-3-of-5");
}

}  // namespace
}  // namespace qk
