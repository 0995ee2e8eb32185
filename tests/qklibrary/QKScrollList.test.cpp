/*
 * Drives scroll lists through hand-fed touches and a controlled clock, and checks positions, focus
 * and the items made. Fixture callbacks record which items a list asks for and which focus and
 * touch events reach them, and the tests compare these records with the list's geometry. Between
 * them the tests cover lazy loading, the threshold that separates a tap from a drag, snapping to
 * an item, free scrolling with borders, inserting and removing, sections, and refused parameters.
 * Time matters: run() has to pass before a snap, a fling or an animated focus has reached its end.
 */
#include "qklibrary/QKScrollList.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "KernelTestSupport.hpp"
#include "ScreenMetricsSupport.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKGlobals.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

// Lists of 100 x 60 rectangles on the engine's stage, an exact 320 x 480 screen, touches by hand.
class ScrollListTest : public EngineTest {
protected:
    // Item numbers in the order the list asked for them, so a test can see what was made and also
    // what was made first.
    std::vector<int> made;
    std::vector<std::string> focusEvents;
    std::vector<std::string> touched;
    // The time stamped on the touches, moved on by hand. The speed of a drag therefore depends
    // only on the numbers in the test and not on how fast it runs.
    double clock = 0;

    ScrollListTest() { testing_support::setExactScreen(); }

    Function itemMaker(double width = 100, double height = 60) {
        return Function::fromValue([this, width, height](const Values& a) {
            const int n = static_cast<int>(arg(a, 0).asNumber());
            made.push_back(n);
            auto item = std::make_shared<Rect>(width, height);
            // The recorded name is the number at creation. It does not follow the index property,
            // which the list rewrites when items are added or removed.
            const std::string name = std::to_string(n);
            item->addEventListener("focus", Function::fromVoid([this, name](const Values& e) {
                                       focusEvents.push_back(arg(e, 0)["phase"].asString() + " " + name);
                                   }));
            item->addEventListener("touch", Function::fromVoid([this, name](const Values& e) {
                                       touched.push_back(arg(e, 0)["phase"].asString() + " " + name);
                                   }));
            return Value(item);
        });
    }

    ScrollListPtr horizontal(int count, TablePtr extra = nullptr) {
        auto params =
            Table::make({{"numItems", count}, {"itemCallback", itemMaker()}, {"centerX", 160}, {"centerY", 240}});
        if (extra)
            extra->forEach([&](const Value& k, const Value& v) {
                // Set after the defaults, so an extra entry replaces the default of the same key.
                // Returning true keeps the iteration going.
                params->set(k, v);
                return true;
            });
        auto list = QKScrollList::newHorizontalScrollList(params);
        engine.stage().insert(list);
        return list;
    }

    void touch(const char* phase, double x, double y, double advance = 16) {
        clock += advance;
        engine.stage().touch(TouchInput{1, phase, x, y, clock});
    }
    // A drag from one point to another in `steps` moves, `ms` apart.
    void drag(double x0, double x1, int steps = 4, double ms = 16) {
        // The end comes one more step after the last move and at the same place. A drag with 4
        // steps thus takes 5 * ms in all, and 200 to 170 passes through 192.5, 185, 177.5 and 170.
        touch("began", x0, 240, 0);
        for (int i = 1; i <= steps; ++i) touch("moved", x0 + (x1 - x0) * i / steps, 240, ms);
        touch("ended", x1, 240, ms);
    }
    static int indexOf(const DisplayObjectPtr& item) { return static_cast<int>(item->getProperty("index").asNumber()); }
    // An item's own origin is its centre, so a focused item that sits right gives 160, the list's
    // centerX.
    double focusedScreenX(const ScrollList& list) { return list.getFocusedItem()->localToContent({0, 0}).x; }
};

// Counts and indexes from the caller are finite numbers within a billion, of which a fraction is
// dropped; a value of another type is refused as the value's own conversion words it.
TEST_F(ScrollListTest, CountsAndIndexesAreFiniteNumbersWithinABillion) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* label;
        TablePtr extra;
        int numItems;  // 0: raises `says`
        std::string says;
    };
    // numItems is the count expected when the options are accepted, and 0 means that the text in
    // says is expected. The last entry overwrites centerX with false, which counts as a missing
    // argument.
    const std::vector<Case> cases = {
        {"a fraction of a count", Table::make({{"numItems", 3.7}}), 3, ""},
        {"a fraction of the focus", Table::make({{"numItems", 3}, {"initialFocus", 2.9}}), 3, ""},
        {"a count beyond a billion", Table::make({{"numItems", 2e9}}), 0,
         "QKScrollList: numItems must be a finite number"},
        {"an infinite count", Table::make({{"numItems", inf}}), 0, "QKScrollList: numItems must be a finite number"},
        {"a focus of another type", Table::make({{"numItems", 3}, {"initialFocus", "2"}}), 0,
         "number expected, got string"},
        {"a focus that is not finite", Table::make({{"numItems", 3}, {"initialFocus", std::nan("")}}), 0,
         "QKScrollList: initialFocus must be a finite number"},
        {"a focus out of bounds", Table::make({{"numItems", 3}, {"initialFocus", 4}}), 0, " Index out of bounds"},
        {"no centre", Table::make({{"numItems", 3}, {"centerX", false}}), 0, "Error: missing input arguments!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto params = Table::make({{"numItems", 1}, {"itemCallback", itemMaker()}, {"centerX", 160}, {"centerY", 240}});
        c.extra->forEach([&](const Value& k, const Value& v) {
            params->set(k, v);
            return true;
        });
        try {
            const ScrollListOptions o = ScrollListOptions::fromValue(Value(params));
            EXPECT_EQ(o.numItems, c.numItems);
            // Reached when nothing was thrown, so a case that expects an error fails here through
            // its text that is not empty.
            EXPECT_EQ(c.says, "");
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), c.says);
        }
    }

    // Fractions are dropped and not rounded: 2.9 focuses item 2, and 4.5 below focuses item 4.
    auto list = horizontal(5, Table::make({{"initialFocus", 2.9}}));
    EXPECT_EQ(indexOf(list->getFocusedItem()), 2);
    list->focusOnItem(Value(4.5));
    EXPECT_EQ(indexOf(list->getFocusedItem()), 4);
    try {
        list->focusOnItem(Value(inf));
        ADD_FAILURE() << "an infinite target was taken";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "QKScrollList: a focus target must be a finite number");
    }
}

TEST_F(ScrollListTest, ALazyListMakesItsInitialItemFirstAndOnlyWhatTheScreenReaches) {
    auto list = horizontal(1000, Table::make({{"initialFocus", 500}}));
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.front(), 500);
    // A screen of 320 shows about four items of 100. The bound of 12 leaves room for spares beyond
    // the edges but would catch a list that makes all 1000.
    EXPECT_LT(list->numItemsLoaded(), 12);
    EXPECT_EQ(indexOf(list->getFocusedItem()), 500);
    EXPECT_DOUBLE_EQ(focusedScreenX(*list), 160);
    EXPECT_EQ(focusEvents, (std::vector<std::string>{"got 500"}));
    // Prepending left the items in order, edge to edge.
    const auto items = list->getItems();
    for (std::size_t i = 1; i < items.size(); ++i) {
        EXPECT_DOUBLE_EQ(items[i]->x() - items[i - 1]->x(), 100);
        EXPECT_EQ(indexOf(items[i]), indexOf(items[i - 1]) + 1);
    }
}

TEST_F(ScrollListTest, FocusingAFarItemMakesEverythingUpToItAndItsNeighbours) {
    auto list = horizontal(1000, Table::make({{"initialFocus", 510}}));
    // Indexes of loaded items are contiguous, so the lowest plus the count less one is the last
    // one loaded.
    const int lastBefore = list->lowestItemLoaded() + list->numItemsLoaded() - 1;
    // Item 900 must not be loaded yet, or the focus below would have nothing to make.
    ASSERT_LT(lastBefore, 900);
    list->focusOnItem(Value(900));
    EXPECT_EQ(indexOf(list->getFocusedItem()), 900);
    EXPECT_DOUBLE_EQ(focusedScreenX(*list), 160);
    const int lastAfter = list->lowestItemLoaded() + list->numItemsLoaded() - 1;
    EXPECT_GT(lastAfter, 900) << "items after it within reach of the screen";
    EXPECT_LT(lastAfter, 910);
    // Items are placed edge to edge, so the position of 900 is known only once each item in the
    // gap exists.
    for (int n = lastBefore + 1; n <= 900; ++n) ASSERT_NE(std::find(made.begin(), made.end(), n), made.end()) << n;
    EXPECT_THROW(list->focusOnItem(Value(1001)), Error);
}

TEST_F(ScrollListTest, FocusingTheFocusedItemDoesNothingEvenWhenItIsOffCentre) {
    auto list = horizontal(5, Table::make({{"disableLazy", true}}));
    // Moves the items without the list noticing: item 1 goes from 160 to 130 on screen but remains
    // the focused one. Focusing it again returns early and neither sends events nor centres it.
    list->itemsGroup()->translate(-30, 0);
    focusEvents.clear();
    list->focusOnItem(Value(1));
    EXPECT_TRUE(focusEvents.empty());
    EXPECT_DOUBLE_EQ(focusedScreenX(*list), 130);
}

TEST_F(ScrollListTest, ATouchThatIsNotADragReachesTheItemUnderItsEnd) {
    auto list = horizontal(5, Table::make({{"disableLazy", true}, {"xOffset", 20}}));
    // Item 1 spans 110..210 on screen (its centre is on the centre point), item 2 starts at 230.
    auto ends = [this] {
        std::vector<std::string> out;
        for (const auto& t : touched)
            if (t.rfind("ended", 0) == 0) out.push_back(t);
        return out;
    };
    touch("began", 150, 240);
    // 8 units from the start is within the threshold of 10, so the touch still counts as a tap.
    touch("moved", 158, 240);
    touch("ended", 158, 240);
    EXPECT_EQ(ends(), (std::vector<std::string>{"ended 1"}));
    touched.clear();
    touch("began", 220, 240);
    touch("ended", 220, 240);
    EXPECT_TRUE(ends().empty()) << "the gap between items holds none";
}

TEST_F(ScrollListTest, TheFirstMoveBeyondTheThresholdMovesTheWholeDistanceAndClearsTheFocus) {
    auto list = horizontal(5, Table::make({{"disableLazy", true}}));
    const double before = list->itemsGroup()->x();
    touch("began", 200, 240);
    // The threshold is measured from where the touch began. 5 units do nothing, and at 180 the
    // distance is 20, all of which is applied at once and not just the 15 since the last move.
    touch("moved", 195, 240);
    EXPECT_EQ(list->itemsGroup()->x(), before) << "10 units or less is no drag";
    touch("moved", 180, 240);
    EXPECT_EQ(list->itemsGroup()->x(), before - 20);
    EXPECT_FALSE(list->getFocusedItem());
    EXPECT_EQ(focusEvents.back(), "lost 1");
}

TEST_F(ScrollListTest, AQuickDragMovesTheFocusOnAndASlowOneLocksTheClosest) {
    struct Case {
        const char* label;
        double from, to, ms;
        int focused;
    };
    for (const Case& c : {Case{"quick, short, forward", 200, 170, 16, 2}, Case{"slow, short", 200, 170, 600, 1},
                          Case{"quick, backward at the first", 170, 200, 16, 1}, Case{"long", 300, 60, 200, 3}}) {
        // The lists of all cases share one stage, so listeners left by the previous list must not
        // react to this drag.
        engine.stage().removeAllEventListeners();
        auto list = horizontal(5, Table::make({{"disableLazy", true}}));
        // drag() takes five intervals, four moves and the end, so a fifth of ms each gives the
        // case's total time. In the quick case item 1 is still the closest after 30 units, yet the
        // focus moves on to 2; slowly, it returns to 1. The long drag of 240 leaves item 3 at 120
        // and item 4 at 220, which are 40 and 60 from the centre, so 3 wins.
        drag(c.from, c.to, 4, c.ms / 5);
        // Gives the snap time to finish before the position is compared.
        run(200);
        ASSERT_TRUE(list->getFocusedItem()) << c.label;
        EXPECT_EQ(indexOf(list->getFocusedItem()), c.focused) << c.label;
        EXPECT_NEAR(focusedScreenX(*list), 160, 1e-9) << c.label;
        list->removeSelf();
    }
}

TEST_F(ScrollListTest, AtEqualDistancesTheLaterItemIsClosest) {
    auto list = horizontal(3, Table::make({{"disableLazy", true}}));
    // The centres lie at 50 and 150 within the group, so at 60 they are at 110 and 210, each 50
    // away from 160.
    list->itemsGroup()->setX(160 - 100);  // centre point halfway between items 1 and 2
    EXPECT_EQ(list->getClosestItem(), 2);
}

TEST_F(ScrollListTest, ADragOntoTheLeftBorderIsDroppedWhole) {
    auto list = horizontal(5, Table::make({{"disableLazy", true}, {"leftBorder", 130}}));
    // The items' left edge is at 110 on screen: a move of 20 right would put it on the border.
    touch("began", 150, 240);
    // 110 + 20 reaches the border of 130 exactly, and that is already too far. The move is dropped
    // and not shortened, so the edge stays at 110.
    touch("moved", 170, 240);
    touch("ended", 170, 240);
    EXPECT_EQ(list->itemsGroup()->contentBounds().xMin, 110);
    // Lets the list settle after the first touch, so that the second one starts from 110 again.
    run(200);
    touch("began", 150, 240);
    touch("moved", 169, 240);
    EXPECT_EQ(list->itemsGroup()->contentBounds().xMin, 129) << "short of the border it moves";
    touch("ended", 169, 240);
}

TEST_F(ScrollListTest, InFreeModeContentBetweenTheBordersNeverMovesAndAFlingCoastsToAStop) {
    // Two items are 200 wide and fit between 0 and 320, so there is nothing hidden to scroll to.
    auto small = horizontal(
        2, Table::make({{"disableLazy", true}, {"disableFocus", true}, {"leftBorder", 0}, {"rightBorder", 320}}));
    const double x = small->itemsGroup()->x();
    drag(200, 100, 4, 10);
    run(2000);
    EXPECT_EQ(small->itemsGroup()->x(), x) << "content that fits never moves in a fling";
    EXPECT_FALSE(small->isCoasting());
    small->removeSelf();

    // Twenty items are 2000 wide, far more than the borders enclose, so the fling has room to
    // coast.
    auto wide = horizontal(
        20, Table::make({{"disableLazy", true}, {"disableFocus", true}, {"leftBorder", 0}, {"rightBorder", 320}}));
    // 100 units in 50 ms, fast enough that the list is still moving when the finger lifts.
    drag(300, 200, 4, 10);
    EXPECT_TRUE(wide->isCoasting());
    const double afterDrag = wide->itemsGroup()->x();
    run(5000);
    EXPECT_FALSE(wide->isCoasting());
    EXPECT_LT(wide->itemsGroup()->x(), afterDrag);
    const Bounds b = wide->itemsGroup()->contentBounds();
    // At rest the content has to cover the whole range from 0 to 320. A gap at either side would
    // mean that the coasting ran past a border.
    EXPECT_LE(b.xMin, 0);
    EXPECT_GE(b.xMax, 320) << "it stops at its borders";
}

TEST_F(ScrollListTest, RemovingShiftsTheRestBackAndTheLastRemovalLeavesAnEmptyList) {
    auto list = horizontal(3, Table::make({{"disableLazy", true}}));
    list->removeItemFromList(1);
    auto items = list->getItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(indexOf(items[0]), 1);
    // Positions are centres: with widths of 100, the first place is 50 and the second 150.
    EXPECT_EQ(items[0]->x(), 50) << "the old second item took the first place";
    EXPECT_EQ(list->itemsXPositions(), (std::vector<double>{50, 150}));
    // The focused item was the one removed, so the focus passes to the item that now has its
    // number.
    EXPECT_EQ(indexOf(list->getFocusedItem()), 1);
    list->removeItemFromList(7);
    EXPECT_EQ(list->getItems().size(), 2u) << "an index no item has changes nothing";

    list->removeItemFromList(1, std::nullopt, true);
    // The removal above is asked for with true, so it gets time to finish before the items are
    // counted.
    run(600);
    EXPECT_EQ(list->getItems().size(), 1u);
    list->removeItemFromList(1);
    EXPECT_TRUE(list->getItems().empty());
    EXPECT_FALSE(list->getFocusedItem()) << "an empty list focuses nothing";
}

TEST_F(ScrollListTest, InsertingShiftsTheRestForwardRenumbersAndFocusesTheNewItem) {
    auto list = horizontal(3, Table::make({{"disableLazy", true}}));
    auto fresh = std::make_shared<Rect>(100, 60);
    // The new item takes place 2, centred at 150, and pushes the old second item one width on to
    // 250. It did not come from itemMaker, so its index has to be set by the list.
    list->addItemToList(2, std::nullopt, fresh, false);
    const auto items = list->getItems();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[1], fresh);
    EXPECT_EQ(fresh->x(), 150);
    EXPECT_EQ(items[2]->x(), 250);
    std::vector<int> indexes;
    for (const auto& item : items) indexes.push_back(indexOf(item));
    EXPECT_EQ(indexes, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(list->getFocusedItem(), fresh);
    // The touch area has to grow with the content, 4 * 100, or touches on the last item would miss
    // the list.
    EXPECT_EQ(list->hitArea()->width(), 400);
}

TEST_F(ScrollListTest, SectionsHaveHeadersAndFocusCountsPositionsOverAllSections) {
    auto params = Table::make({{"numItems", 2},
                               {"itemCallback", itemMaker()},
                               {"centerX", 160},
                               {"centerY", 240},
                               {"disableLazy", true},
                               {"headerNextOffSet", 10}});
    params->set("sectionSizeCallback", Function([](const Values&) { return Values{2}; }));
    params->set("sectionHeaderCallback",
                Function::fromValue([](const Values&) { return Value(std::make_shared<Rect>(40, 20)); }));
    auto list = QKScrollList::newHorizontalScrollList(params);
    EXPECT_EQ(list->getItems().size(), 4u);
    ASSERT_EQ(list->headerGroup()->numChildren(), 2);
    // The sum walks along the row: the first header is 40 wide, 10 follow as its offset, two items
    // take 200, and half of the second header is 20, which gives its centre at 270.
    EXPECT_EQ(list->headerGroup()->child(2)->x(), 40 + 10 + 200 + 20) << "after the first section";
    // Position 3 is counted across sections: the first holds 1 and 2, so it is the first item of
    // section 2, where the index starts again at 1.
    list->focusOnItem(Value(3));
    EXPECT_EQ(list->getFocusedItem()->getProperty("section").asNumber(), 2);
    EXPECT_EQ(indexOf(list->getFocusedItem()), 1);
}

TEST_F(ScrollListTest, MissingParametersAndABadInitialFocusAreRefused) {
    struct Case {
        const char* label;
        TablePtr params;
        const char* message;
    };
    const Case cases[] = {
        {"no itemCallback", Table::make({{"numItems", 3}, {"centerX", 0}, {"centerY", 0}}),
         "Error: missing input arguments!"},
        {"no centre", Table::make({{"numItems", 3}, {"itemCallback", itemMaker()}}), "Error: missing input arguments!"},
        {"focus past the end",
         Table::make(
             {{"numItems", 3}, {"itemCallback", itemMaker()}, {"centerX", 0}, {"centerY", 0}, {"initialFocus", 4}}),
         " Index out of bounds"},
    };
    for (const Case& c : cases) {
        try {
            // Uses the vertical constructor, so the refusals are shown to hold there too, and for
            // the whole construction and not just for reading the options.
            QKScrollList::newVerticalScrollList(c.params);
            ADD_FAILURE() << c.label;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.message) << c.label;
        }
    }
}

TEST_F(ScrollListTest, TheAnimatedFocusArrivesAfterItsTime) {
    auto list = horizontal(5, Table::make({{"disableLazy", true}}));
    list->focusOnItem(Value(3), Value(200));
    EXPECT_EQ(indexOf(list->getFocusedItem()), 3) << "focused at once, moved over time";
    // 50 ms more than the animation takes, so the position is compared once the move is over.
    run(250);
    EXPECT_NEAR(focusedScreenX(*list), 160, 1e-9);
}

}  // namespace
}  // namespace qk
