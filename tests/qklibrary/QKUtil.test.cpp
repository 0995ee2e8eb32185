/*
 * Checks the QKUtil helpers, from text and time conversion to sprites. Pure functions run as plain
 * tests, mostly over tables of inputs and expected results. Helpers that need the clock, files,
 * the random generator or the stage run under an engine fixture, and the image helpers under a
 * fixture that writes a small sheet and a background to a temporary folder first. State that
 * outlives a call, such as key counters, cached sheets and injected hooks, is tested by ending its
 * owner or its scope and calling again.
 */
#include "qklibrary/QKUtil.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "KernelTestSupport.hpp"
#include "platform/Log.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Stage.hpp"
#include "platform/graphics/Bitmap.hpp"
#include "platform/system/Files.hpp"
#include "platform/system/Random.hpp"
#include "platform/system/WallClock.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTableProxy.hpp"
#include "support/CycleBreaker.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;
using testing_support::ErrorCatcher;
using testing_support::Recorder;
using Strings = std::vector<std::string>;

// The printed text with every address ("0x55d0c0ffee") written as "@", split into lines.
Strings printedLines(const std::string& chunk) {
    // Addresses change from run to run, so they are replaced before any comparison. Type names
    // such as "table: " stay.
    const std::string text = std::regex_replace(chunk, std::regex("0x[0-9a-f]+"), "@");
    Strings lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    // Keeps a last line without a line break; a text that ends in one gives no extra empty line,
    // so "a\nb" and "a\nb\n" both split into two.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

TEST(QKUtil, InjectiveToString) {
    EXPECT_EQ(QKUtil::injectiveToString("abc"), "\"abc\"");
    EXPECT_EQ(QKUtil::injectiveToString("a\"b"), "\"a\"b\"");  // no escaping
    EXPECT_EQ(QKUtil::injectiveToString(12), "12");
    // The quotes keep the text "12" and the number 12 apart.
    EXPECT_EQ(QKUtil::injectiveToString("12"), "\"12\"");
    EXPECT_EQ(QKUtil::injectiveToString(true), "true");
    EXPECT_EQ(QKUtil::injectiveToString(Value()), "nil");
    EXPECT_EQ(QKUtil::injectiveToString(0.5), "0.5");
    // rfind with position 0 tests only the beginning, since the address after it varies.
    EXPECT_EQ(QKUtil::injectiveToString(Table::make()).rfind("table: 0x", 0), 0u);
}

TEST(QKUtil, PrintTableListsEverythingReachable) {
    // Entries print in the order in which they were added, and the expected lines here and below
    // rely on that.
    const TablePtr t = Table::make({{"a", 1}, {"b", Table::make({{"c", "x"}})}});
    const auto chunks = QKUtil::printTableChunks(t);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(printedLines(chunks[0]),
              (Strings{"printTable call :", "    table: @ {", "        [\"a\"] = 1,", "        [\"b\"] = table: @ {",
                       "            [\"c\"] = \"x\",", "        },", "    }"}));

    // A plain value: indent and its text form.
    EXPECT_EQ(printedLines(QKUtil::printTableChunks("hi")[0]), (Strings{"printTable call :", "    hi"}));

    // Printing goes through the log sink.
    ScopedLogCapture log;
    QKUtil::printTable(t);
    EXPECT_TRUE(log.contains("[\"c\"] = \"x\","));
}

TEST(QKUtil, PrintTableStopsAtCyclesAndDepthAndSkips) {
    const TablePtr t = Table::make({{"v", 1}});
    // The table now holds a pointer to itself, which reference counting alone would never release;
    // it is handed to the cycle breaker for that reason.
    t->set("self", t);
    test::CycleBreaker cycles;
    cycles.add({t});
    // The second time a table is met, only its marker with a star is printed, in place of its
    // entries.
    EXPECT_EQ(printedLines(QKUtil::printTableChunks(t)[0]),
              (Strings{"printTable call :", "    table: @ {", "        [\"v\"] = 1,", "        [\"self\"] = table: @ {",
                       "            *table: @", "        },", "    }"}));

    // Through a read-only view, which wraps `self` anew on every read, the cycle is still seen.
    const Strings viewed = printedLines(QKUtil::printTableChunks(QKTableProxy::newReadOnly(t))[0]);
    // The same seven lines as for the bare table; the fifth is the marker inside "self".
    ASSERT_EQ(viewed.size(), 7u);
    EXPECT_EQ(viewed[4], "            *table: @");

    const TablePtr nested = Table::make({{"n", 1}, {"deep", Table::make({{"x", 1}})}, {"other", Table::make()}});
    QKUtil::PrintTableOptions depth;
    // With a depth of 1 the entries of the outer table print, and each table inside it shows only
    // the note. That holds for the empty "other" too, as the limit is applied before looking at
    // the contents.
    depth.maxDepth = 1;
    EXPECT_EQ(printedLines(QKUtil::printTableChunks(nested, depth)[0]),
              (Strings{"printTable call :", "    table: @ {", "        [\"n\"] = 1,", "        [\"deep\"] = table: @ {",
                       "            (max depth limit reached)", "        },", "        [\"other\"] = table: @ {",
                       "            (max depth limit reached)", "        },", "    }"}));

    // skipValues is keyed by the value itself, so the very table stored in `nested` is needed
    // here; another with equal contents would be a different key.
    const TablePtr hidden = nested->get("deep").asTable();
    const auto options = QKUtil::PrintTableOptions::fromValue(Table::make(
        {{"skipKeys", Table::make({{"n", true}})}, {"skipValues", Table::make({{hidden, true}})}, {"indentSize", 2}}));
    // An entry skipped by key loses its value altogether, while one skipped by value still shows
    // what kind of value it was. "other" prints in full because these options set no depth limit.
    EXPECT_EQ(printedLines(QKUtil::printTableChunks(nested, options)[0]),
              (Strings{"printTable call :", "  table: @ {", "    [\"n\"] = (skipped),",
                       "    [\"deep\"] = table: @ { (skipped) },", "    [\"other\"] = table: @ {", "    },", "  }"}));

    QKUtil::PrintTableOptions custom;
    // The custom text stands for one level and is repeated: two dots for the table, four for its
    // entries.
    custom.customIndent = "..";
    EXPECT_EQ(printedLines(QKUtil::printTableChunks(Table::make({{"k", true}}), custom)[0]),
              (Strings{"printTable call :", "..table: @ {", "....[\"k\"] = true,", "..}"}));
    QKUtil::PrintTableOptions negative;
    // A negative size acts like 0, so every line starts at the margin.
    negative.indentSize = -3;
    EXPECT_EQ(printedLines(QKUtil::printTableChunks(Table::make({{"k", 1}}), negative)[0]),
              (Strings{"printTable call :", "table: @ {", "[\"k\"] = 1,", "}"}));
}

TEST(QKUtil, PrintTableSplitsLongOutputsIntoChunks) {
    // Each plain entry is 7 pieces: 1000 entries and the frame make a little more than 7000.
    const TablePtr big = Table::make();
    // Keys and values are both 1 to 1000, so the last entry can be recognised in the joined text.
    for (int i = 1; i <= 1000; ++i) big->set(i, i);
    const auto chunks = QKUtil::printTableChunks(big);
    ASSERT_EQ(chunks.size(), 2u);
    // The first chunk and its continuation carry different headings.
    EXPECT_EQ(chunks[0].rfind("printTable call :\n", 0), 0u);
    EXPECT_EQ(chunks[1].rfind("printTable call (cont.) :\n", 0), 0u);
    // 18 and 26 are the lengths of the two headings with their line breaks. Cutting them off joins
    // the chunks into one text, so an entry split between them is whole again.
    const std::string joined = chunks[0].substr(18) + chunks[1].substr(26);
    EXPECT_NE(joined.find("        [1000] = 1000,\n    }"), std::string::npos);
}

TEST(QKUtil, PrintTableWalksDisplayGroups) {
    const auto group = std::make_shared<Group>();
    // A child of the group, unlike "tag" below, which is a property of it.
    display::newRect(group, 0, 0, 1, 1);
    group->setProperty("tag", "g");
    QKUtil::PrintTableOptions options;
    options.printChildren = true;
    const Strings lines = printedLines(QKUtil::printTableChunks(Value(group), options)[0]);
    // The heading and the group's opening line come first, so index 2 is its first entry;
    // properties come before children.
    EXPECT_EQ(lines[2], "        [\"tag\"] = \"g\",");
    // Only the start is compared, because what follows inside the rectangle is not the point here.
    EXPECT_EQ(lines[3].rfind("        [1] = RectObject: @ {", 0), 0u) << lines[3];

    options.dontPrintNonChildren = true;
    const Strings childrenOnly = printedLines(QKUtil::printTableChunks(Value(group), options)[0]);
    // Without the properties, the child moves up to the place "tag" had.
    EXPECT_EQ(childrenOnly[2].rfind("        [1] = RectObject", 0), 0u) << childrenOnly[2];
}

TEST(QKUtil, RelativePath) {
    // Each row holds the path, the module it is seen from and the result. The module's own last
    // name is dropped first, then one more name for each "../". From "a.b.c.d", "../../Foo" goes
    // to "a.b.c", up to "a.b" and "a", and gives "a.Foo". An empty path leaves the prefix with its
    // dot.
    const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
        {"Foo", "main", "Foo"},
        {"../../Foo", "a.b.c.d", "a.Foo"},
        {"Sibling", "a.b.c", "a.b.Sibling"},
        {"../QKContentFeedback.QKContentFeedbackStylesheet",
         "qklibrary.QKContents.QKContentRating.QKContentRatingStylesheet",
         "qklibrary.QKContents.QKContentFeedback.QKContentFeedbackStylesheet"},
        {"../../../../Foo", "a.b.c", "Foo"},  // climbing past the top stops there
        {"../Foo", "main", "Foo"},
        {"sub.Mod", "a.b", "a.sub.Mod"},
        {"", "a.b", "a."},
    };
    for (const auto& [path, module, expected] : cases) {
        EXPECT_EQ(QKUtil::relativePath(path, module), expected) << path << " from " << module;
    }
}

TEST(QKUtil, MinElementIsTheSmallestWhateverItsSize) {
    EXPECT_EQ(QKUtil::minElement(Table::list({3, 1, 2})), 1.0);
    // Values above 10000 show that the search does not start from some fixed large number, which
    // would win over all of them.
    EXPECT_EQ(QKUtil::minElement(Table::list({20000, 15000, 30000})), 15000.0);
    EXPECT_EQ(QKUtil::minElement(Table::list({-5, 10001})), -5.0);
    // An empty list gives no value rather than 0.
    EXPECT_FALSE(QKUtil::minElement(Table::make()));
    // Text is not converted, even when it reads as a number.
    EXPECT_THROW(QKUtil::minElement(Table::list({1, "2"})), Error);
}

TEST(QKUtil, IsDisplayObject) {
    auto removed = std::make_shared<Group>();
    auto parent = std::make_shared<Group>();
    parent->insert(removed);
    // removeSelf takes the group out of its parent, but `removed` still holds the object. The
    // check therefore has to notice the removal and cannot rely on the type alone.
    removed->removeSelf();
    // For a plain table, a numeric x is what decides: 0 counts, the text "0" does not.
    const std::pair<const char*, std::pair<Value, bool>> cases[] = {
        {"a display object", {Value(std::make_shared<Group>()), true}},
        {"a removed display object", {Value(removed), false}},
        {"a table with a number x", {Table::make({{"x", 0}}), true}},
        {"a table with a text x", {Table::make({{"x", "0"}}), false}},
        {"an empty table", {Table::make(), false}},
        {"a number", {3, false}},
    };
    for (const auto& [label, c] : cases) EXPECT_EQ(QKUtil::isDisplayObject(c.first), c.second) << label;
}

TEST(QKUtil, MakeTimeStampReadsTheInstant) {
    // 2021-03-04T04:06:07Z
    const double instant = 1614830767;
    // The offset is subtracted from the written time: 05:06:07 at +01:00 is 04:06:07, and 22:36:07
    // at -05:30 on the 3rd is 04:06:07 on the 4th. Fractions of a second are kept. The last row
    // checks the leap day of 2000, a century year that has one.
    const std::vector<std::pair<const char*, double>> cases = {
        {"2021-03-04T05:06:07+01:00", instant},           {"2021-03-04T05:06:07+0100", instant},
        {"2021-03-03T22:36:07-05:30", instant},           {"2021-03-04T04:06:07Z00:00", instant},
        {"2021-03-04T04:06:07.25Z00:00", instant + 0.25}, {"1970-01-01T00:00:00+00:00", 0},
        {"2000-02-29T12:00:00+00:00", 951825600},
    };
    for (const auto& [text, expected] : cases) EXPECT_DOUBLE_EQ(QKUtil::makeTimeStamp(text), expected) << text;
    // These lack an offset, lack the "T", are no time at all, or have two points in the seconds.
    // All raise an error instead of giving some default time.
    for (const char* bad :
         {"2021-03-04T05:06:07", "2021-03-04 05:06:07+01:00", "yesterday", "2021-03-04T05:06:1.2.3+01:00"}) {
        EXPECT_THROW(QKUtil::makeTimeStamp(bad), Error) << bad;
    }
}

TEST(QKUtil, SetCollisionFilterForShapes) {
    const TablePtr shape = Table::make({{"density", 1}, {"shape", Table::list({0, 0, 1, 1})}});
    const TablePtr filter = Table::make({{"categoryBits", 2}});
    // The result is a list with one entry for each shape, in the order given.
    const TablePtr out = QKUtil::setCollisionFilterForShapes(filter, {shape, Table::make({{"radius", 3}})});
    ASSERT_EQ(out->length(), 2u);
    const TablePtr first = out->get(1).asTable();
    // The entry is a copy of the shape table, so adding the filter leaves the caller's table as it
    // was, which the check for nil below confirms.
    EXPECT_NE(first, shape);
    // All entries would show a later change to the filter, because the copy refers to the same
    // table.
    EXPECT_EQ(first->get("filter").asTable(), filter);
    EXPECT_EQ(first->get("shape").asTable(), shape->get("shape").asTable());  // shared, not copied
    EXPECT_TRUE(shape->get("filter").isNil());
    EXPECT_EQ(out->get(2)["radius"], Value(3));
    // A shape that is not a table raises an error.
    EXPECT_THROW(QKUtil::setCollisionFilterForShapes(filter, {1}), Error);
}

TEST(QKUtil, KeysAreNamesInDebugAndNumbersInReleaseCountingFromOneInEveryRun) {
    // An optional lets the test end this engine halfway and start another in the same process.
    std::optional<Engine> engine(std::in_place, testing_support::kernelEngineOptions());
    {
        // The guard sets debug mode for this block only; the next one switches to release mode for
        // the rest of the test.
        kernel::ScopedDebug debug(true);
        // In debug mode groups are not needed, since a key is simply its name and the group
        // argument has no effect.
        EXPECT_TRUE(QKUtil::newKeyGroup().isNil());
        EXPECT_EQ(QKUtil::newKey("walk"), Value("walk"));
        EXPECT_EQ(QKUtil::newKey("walk", 3), Value("walk"));
    }
    kernel::ScopedDebug release(false);
    const Value g1 = QKUtil::newKeyGroup();
    const Value g2 = QKUtil::newKeyGroup();
    ASSERT_TRUE(g1.isNumber());
    // Only the step between the two groups is checked here; the start at 1 is checked with the
    // second engine below.
    EXPECT_EQ(g2.asNumber(), g1.asNumber() + 1);
    EXPECT_EQ(QKUtil::newKey("a", g1), Value(1));
    EXPECT_EQ(QKUtil::newKey("b", g1), Value(2));
    EXPECT_EQ(QKUtil::newKey("a", g2), Value(1));  // each group counts on its own
    const Value d = QKUtil::newKey("x");
    ASSERT_TRUE(d.isNumber());
    // Without a group argument, keys are numbered together whatever their names are.
    EXPECT_EQ(QKUtil::newKey("y"), Value(d.asNumber() + 1));  // one shared default group
    // A group that newKeyGroup did not hand out works too and starts its own count.
    EXPECT_EQ(QKUtil::newKey("n", "never used"), Value(1));

    // The counters belong to a run. Ending the engine and starting a new one makes groups and
    // default keys count from 1 again, still in release mode.
    engine.reset();
    Engine next(testing_support::kernelEngineOptions());
    EXPECT_EQ(QKUtil::newKeyGroup(), Value(1));
    EXPECT_EQ(QKUtil::newKey("x"), Value(1));
}

TEST(QKUtil, ReferencePointsToAnchors) {
    // Anchors run from 0 to 1, with (0, 0) at the top left and y growing downwards, so the bottom
    // centre is (0.5, 1).
    const std::vector<std::tuple<const char*, double, double>> cases = {
        {"CenterReferencePoint", 0.5, 0.5},     {"TopCenterReferencePoint", 0.5, 0},
        {"BottomCenterReferencePoint", 0.5, 1}, {"CenterLeftReferencePoint", 0, 0.5},
        {"CenterRightReferencePoint", 1, 0.5},  {"TopLeftReferencePoint", 0, 0},
        {"TopRightReferencePoint", 1, 0},       {"BottomLeftReferencePoint", 0, 1},
        {"BottomRightReferencePoint", 1, 1},
    };
    for (const auto& [point, x, y] : cases) {
        EXPECT_EQ(QKUtil::convertReferencePointConstantsToAnchor(point), std::make_pair(x, y)) << point;
    }
    // The nine rows above cover the whole table of constants.
    EXPECT_EQ(QKUtil::anchorForReferencePoint()->size(), 9u);
    EXPECT_THROW(QKUtil::convertReferencePointConstantsToAnchor("Middle"), Error);
    // A missing point is an error as well and does not fall back to the centre.
    EXPECT_THROW(QKUtil::convertReferencePointConstantsToAnchor(Value()), Error);
}

struct ScrollCase {
    const char* phase;
    // The distance from the start of the touch; the test adds it to the start at (100, 100).
    double dx;
    double dy;
    bool out;
};

TEST(QKUtil, IsOutOfBoundsForScroll) {
    // A drag counts from 8 units in either direction on one axis, 8 itself included. The axes are
    // judged separately: (7, 7) is almost 9.9 units long but stays within bounds. Phases other
    // than "moved" never count, however far the touch is.
    const std::vector<ScrollCase> cases = {
        {"moved", 7, 0, false},    {"moved", 8, 0, true},  {"moved", -8, 0, true},  {"moved", 0, 8, true},
        {"moved", 0, -7.9, false}, {"moved", 7, 7, false}, {"began", 20, 0, false}, {"ended", 0, 20, false},
    };
    for (const auto& c : cases) {
        const TablePtr event =
            Table::make({{"phase", c.phase}, {"xStart", 100}, {"yStart", 100}, {"x", 100 + c.dx}, {"y", 100 + c.dy}});
        EXPECT_EQ(QKUtil::isOutOfBoundsForScroll(event), c.out) << c.phase << " " << c.dx << "," << c.dy;
    }
}

TEST(QKUtil, ScrollListItemsHandADragOverToTheList) {
    Recorder rec;
    const auto item = std::make_shared<Group>();
    auto list = std::make_shared<Group>();
    std::vector<TablePtr> itemEvents;
    std::vector<TablePtr> listEvents;
    // Stands for the item's ordinary touch handling and shows which events the wrapper sends back
    // to the item.
    item->addEventListener("touch", Function([&](const Values& a) {
                               itemEvents.push_back(a.at(0).asTable());
                               return Values{true};
                           }));
    list->addEventListener("touch", Function([&](const Values& a) {
                               listEvents.push_back(a.at(0).asTable());
                               // Answers false on purpose, so that the true returned for a
                               // handed-over touch can be seen to come from the wrapper.
                               return Values{false};
                           }));
    // Wraps the item's own listener, so `rec` counts the touches that stay with the item.
    const Function listener =
        QKUtil::newTouchEventListenerForScrollListObjects(Value(list), rec.make("tap", Values{"tapped"}));
    auto touch = [&](double dx) {
        return Table::make({{"name", "touch"},
                            {"phase", "moved"},
                            {"target", Value(item)},
                            {"xStart", 0},
                            {"yStart", 0},
                            {"x", dx},
                            {"y", 0}});
    };

    // 7 units: the item's own listener runs.
    EXPECT_EQ(listener(Values{Value(item), touch(7)}), (Values{"tapped"}));
    EXPECT_EQ(rec.calls.size(), 1u);

    // 8 units: the item gets "cancelled", the list the touch with itself as target.
    EXPECT_EQ(listener(Values{Value(item), touch(8)}), (Values{true}));
    // The count stays at 1: a touch that is handed over does not reach the item's own listener.
    EXPECT_EQ(rec.calls.size(), 1u);
    ASSERT_EQ(itemEvents.size(), 1u);
    // The item is told that its touch is over, so it does not stay pressed while the list scrolls.
    EXPECT_EQ(itemEvents[0]->get("phase"), Value("cancelled"));
    ASSERT_EQ(listEvents.size(), 1u);
    EXPECT_EQ(listEvents[0]->get("phase"), Value("moved"));
    EXPECT_EQ(listEvents[0]->get("target"), Value(list));

    // A list that does not scroll leaves the touch to the item.
    list->setProperty("isScrollDisabled", true);
    // 30 units is well past the limit, so only the property can have kept the touch with the item.
    listener(Values{Value(item), touch(30)});
    EXPECT_EQ(rec.calls.size(), 2u);

    // The listener holds the list weakly: once it is gone, items keep their touches.
    list->setProperty("isScrollDisabled", false);
    listEvents.clear();  // the events handed over name the list as their target
    list.reset();
    listener(Values{Value(item), touch(30)});
    EXPECT_EQ(rec.calls.size(), 3u);
}

TEST(QKUtil, DistributeAlongAxisCentresObjectsWithEqualGaps) {
    const TablePtr a = Table::make({{"width", 10}});
    const TablePtr b = Table::make({{"width", 10}});
    const TablePtr parameters =
        Table::make({{"objects", Table::list({a, b})}, {"coordinate", "x"}, {"segmentSize", 50}});
    // The objects take 20 of the 50 units. The remaining 30 is split into three equal gaps of 10:
    // left end, middle and right end. Starting at -25, a spans -15 to -5 and b 5 to 15, so their
    // centres are -10 and 10.
    QKUtil::distributeAlongAxis(parameters);
    EXPECT_DOUBLE_EQ(a->get("x").asNumber(), -10);
    EXPECT_DOUBLE_EQ(b->get("x").asNumber(), 10);
    EXPECT_EQ(parameters->get("measure"), Value("width"));  // completed in place
    EXPECT_EQ(parameters->get("leftSpaceSizeFactor"), Value(1));

    // Along y by height, no end spaces, a display object among tables.
    const auto rect = std::make_shared<Rect>(4, 20);
    const TablePtr c = Table::make({{"height", 10}});
    // The free space is 40 - 10 - 20 = 10, and with both end factors at 0 all of it goes between
    // the two objects.
    QKUtil::distributeAlongAxis(Table::make({{"objects", Table::list({c, Value(rect)})},
                                             {"coordinate", "y"},
                                             {"segmentSize", 40},
                                             {"leftSpaceSizeFactor", 0},
                                             {"rightSpaceSizeFactor", 0}}));
    // Gap 10: c spans -20..-10, the rect 0..20.
    EXPECT_DOUBLE_EQ(c->get("y").asNumber(), -15);
    EXPECT_DOUBLE_EQ(rect->y(), 10);

    // Only the axes x and y are accepted.
    EXPECT_THROW(QKUtil::distributeAlongAxis(Table::make({{"objects", Table::make()}, {"coordinate", "z"}})), Error);
}

// GoogleTest does not allow TEST and TEST_F in one suite, so the tests that need an engine get a
// suite name of their own.
class QKUtilEngineTest : public EngineTest {};

TEST_F(QKUtilEngineTest, SafeCallAnswersResultsOrOneUnhandledError) {
    // Collects the errors reported as unhandled during this test, with a flag telling whether
    // safeCall reported them.
    ErrorCatcher errors;
    const Function several([](const Values& a) { return Values{a.at(0), 2, Value(), "x"}; });
    // All results come back in order, and a nil in the middle does not cut off those after it.
    EXPECT_EQ(QKUtil::safeCall(several, {1}), (Values{1, 2, Value(), "x"}));
    EXPECT_TRUE(errors.messages.empty());

    const Function failing([](const Values&) -> Values { throw Error("boom"); });
    // The exception does not reach the caller: the results are empty and the error is reported
    // once.
    EXPECT_TRUE(QKUtil::safeCall(failing).empty());
    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_EQ(errors.messages[0], "boom");
    EXPECT_TRUE(errors.safeCallFlags[0]);
}

TEST_F(QKUtilEngineTest, RandomSeedFromTheClock) {
    // The fastest-changing digits lead: 1234.5 s is 1234500 ms, read backwards 0054321.
    EXPECT_EQ(QKUtil::clockSeed(1234.5), 54321);
    // Here the milliseconds are 1700000000125, read backwards 5210000000071, of which the first
    // ten digits remain.
    EXPECT_EQ(QKUtil::clockSeed(1700000000.125), 5210000000.0);  // only the first 10 digits
    // A leading zero counts among the ten: 1234567890250 backwards starts 0520987654, which is
    // 520987654 as a number.
    EXPECT_EQ(QKUtil::clockSeed(1234567890.25), 520987654.0);

    // The clock has to stand still before load(), which takes the seed from it.
    engine.wallClock().setFixedTime(1234.5);
    QKUtil::load();
    // A second generator repeats what load() should have done: same seed, then the same number of
    // discarded draws. The next value of both must agree.
    Random expected;
    expected.seed(54321.0);
    for (int i = 0; i < 5; ++i) expected.real();  // 5 draws are discarded
    EXPECT_EQ(engine.random().real(), expected.real());

    QKUtil::setRandomSeed(42);
    const double first = engine.random().real();
    // Setting the same seed again restarts the sequence, so the first draw repeats.
    QKUtil::setRandomSeed(42);
    EXPECT_EQ(engine.random().real(), first);
}

TEST_F(QKUtilEngineTest, LoadInstallsTheDeterministicGeneratorWhenNativeDebugIsOn) {
    int installed = 0;
    {
        // Both guards replace a hook for this block only: one answers whether native debugging is
        // on, the other counts installations instead of making one.
        const QKUtil::ScopedNativeDebugFlagQuery debugFlag([] { return true; });
        const QKUtil::ScopedDeterministicRandomInstaller installer([&] { ++installed; });
        ScopedLogCapture log;
        QKUtil::load();
        EXPECT_EQ(installed, 1);
        EXPECT_TRUE(log.contains("QK - Debug mode enabled"));
    }
    // The guards have put the defaults back: the generator is seeded from the clock again.
    ScopedLogCapture log;
    QKUtil::load();
    // Still 1, so the second load() did not reach the counting installer.
    EXPECT_EQ(installed, 1);
    EXPECT_FALSE(log.contains("QK - Debug mode enabled"));
}

TEST_F(QKUtilEngineTest, FileGlobalsUseTheEnginesFiles) {
    // The source must exist before the checks below; the engine's temporary directory serves both
    // files.
    ASSERT_TRUE(QKIO::writeContentsToFile("util-src.txt", BaseDirectory::Temporary, "data"));
    EXPECT_TRUE(QKUtil::doesFileExist("util-src.txt", BaseDirectory::Temporary));
    // A finished copy answers a number, a missing source nil.
    EXPECT_EQ(
        QKUtil::copyFile("util-src.txt", BaseDirectory::Temporary, "util-dst.txt", BaseDirectory::Temporary, true),
        Value(2));
    EXPECT_EQ(QKIO::readContentsOfFile("util-dst.txt", BaseDirectory::Temporary), "data");
    EXPECT_TRUE(
        QKUtil::copyFile("nope.txt", BaseDirectory::Temporary, "x.txt", BaseDirectory::Temporary, true).isNil());
    // Tidies up, and by its result also confirms that both files were there.
    EXPECT_TRUE(engine.files().remove("util-src.txt", BaseDirectory::Temporary));
    EXPECT_TRUE(engine.files().remove("util-dst.txt", BaseDirectory::Temporary));
}

TEST_F(QKUtilEngineTest, DepressButtonSendsATouchBelowTheScreenAndReleasesTheFocus) {
    const auto button = display::newRect(nullptr, 100, 100, 40, 20);  // on the current stage
    std::vector<TablePtr> touches;
    button->addEventListener("touch", Function([&](const Values& a) {
                                 touches.push_back(a.at(0).asTable());
                                 return Values{true};
                             }));
    Stage& stage = engine.stage();
    // The button holds the focus beforehand, so that its loss can be seen at the end.
    stage.setFocus(button);
    ScopedLogCapture log;
    QKUtil::depressButton(Value(button), "ended");
    EXPECT_TRUE(
        log.contains("WARNING : QKUtil : depressButton - depressButton is deprecated, use button:loseFocus() instead"));
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0]->get("phase"), Value("ended"));
    EXPECT_EQ(touches[0]->get("x"), Value(0));
    // The button's lower edge is at 100 + 20 / 2 = 110. Adding the height of the visible content
    // puts the touch below anything on the screen, hence outside the button.
    EXPECT_DOUBLE_EQ(touches[0]->get("y").asNumber(), 110 + stage.screen().actualContentHeight());
    EXPECT_EQ(stage.focus(), nullptr);

    // A button made of parts: each part gets the touch.
    const auto part = display::newRect(nullptr, 0, 0, 10, 10);
    part->addEventListener("touch", Function([&](const Values& a) {
                               touches.push_back(a.at(0).asTable());
                               return Values{true};
                           }));
    // A plain table is enough here; what matters is its "buttons" list.
    const TablePtr composite = Table::make({{"buttons", Table::list({Value(part)})}});
    QKUtil::depressButton(composite);
    ASSERT_EQ(touches.size(), 2u);
    // Without a phase argument the touch is sent as "moved".
    EXPECT_EQ(touches[1]->get("phase"), Value("moved"));
}

// An engine over a resources folder holding a small sheet: frame 1 "card" is trimmed (44 x 60 drawn
// of a 43 x 60 picture, like the game's cards), frame 2 "plain" is not; and a 512 x 384 background.
class QKUtilImageTest : public ::testing::Test {
protected:
    // The process id keeps test programs that run at the same time out of each other's folders.
    // The tests of one process share the path, so each setup starts by emptying it.
    static inline const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("qkutil-images-" + std::to_string(::getpid()));
    std::unique_ptr<Engine> engine;
    // A module name with dots, as the loader expects, not a file path.
    const Value cardSheet = Value("assets.Test-sheet");

    void SetUp() override {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "res" / "assets");
        ASSERT_TRUE(Bitmap(100, 60).savePng((root / "res" / "assets" / "Test-sheet.png").string()));
        ASSERT_TRUE(Bitmap(512, 384).savePng((root / "res" / "bg.png").string()));
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the engine starts. The first frame has source fields, with a source
        // width one less than its width; the second has none.
        std::ofstream(root / "res" / "assets" / "Test-sheet.json") << R"({
            "sheet": {"frames": [
                {"x": 0, "y": 0, "width": 44, "height": 60, "sourceX": 0, "sourceY": 0, "sourceWidth": 43, "sourceHeight": 60},
                {"x": 50, "y": 0, "width": 40, "height": 30}],
              "sheetContentWidth": 100, "sheetContentHeight": 60},
            "frameIndex": {"card": 1, "plain": 2, "f1": 1, "f2": 2}})";
        EngineOptions options;
        options.resourceDir = (root / "res").string();
        options.dataDir = (root / "data").string();
        engine = std::make_unique<Engine>(options);
        QKRequire::load();  // the module loader, as the start-up installs it
    }
    void TearDown() override {
        // The engine goes first, since it works on the folder that is deleted next.
        engine.reset();
        std::filesystem::remove_all(root);
    }

    // Drops the descriptor and returns only the sheet. While a caller holds on to a sheet, further
    // calls return that same one.
    ImageSheetPtr sheet() { return QKUtil::newImageSheet("assets/Test-sheet.png", cardSheet).first; }
};

TEST_F(QKUtilImageTest, NewImageSheetIsCachedByPathWhileInUse) {
    auto [first, descriptor] = QKUtil::newImageSheet("assets/Test-sheet.png", cardSheet);
    ASSERT_TRUE(first);
    ASSERT_TRUE(descriptor);
    EXPECT_EQ(first->frameCount(), 2);
    // Whatever descriptor the second call brings, the cached sheet comes back.
    EXPECT_EQ(QKUtil::newImageSheet("assets/Test-sheet.png", Table::make()).first, first);
    EXPECT_EQ(QKUtil::newImageSheet(Value(first), cardSheet).first, first);  // a sheet comes back unchanged

    // The cache holds sheets weakly: once released, the next call makes a new one.
    const std::weak_ptr<ImageSheet> released = first;
    // `first` is the last owner. A further pointer kept here would keep the sheet alive, and the
    // check that it has expired would fail.
    first.reset();
    EXPECT_TRUE(released.expired());
    // The descriptor may be given as a table instead of a name.
    const auto again = QKUtil::newImageSheet("assets/Test-sheet.png", descriptor).first;
    ASSERT_TRUE(again);
    EXPECT_EQ(again->frameCount(), 2);

    // Each row has the two arguments and the full message, which names the path that failed.
    const std::vector<std::pair<std::pair<Value, Value>, std::string>> failures = {
        {{"assets/Test-sheet.png", "assets.Missing-sheet"},
         "ERROR : QKUtil : newImageSheet - sheetInfo in path assets.Missing-sheet could not be created"},
        {{"assets/Missing-sheet.png", cardSheet},
         "ERROR : QKUtil : newImageSheet - imageSheet in path assets/Missing-sheet.png could not be created"},
    };
    ScopedLogCapture log;  // the platform warns about the missing image
    for (const auto& [args, message] : failures) {
        try {
            QKUtil::newImageSheet(args.first, args.second);
            // Reached only if nothing was thrown; without it a call that wrongly succeeds would
            // pass.
            ADD_FAILURE() << message;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

TEST_F(QKUtilImageTest, ADescriptorRegisteredByNameIsFoundThroughTheModuleLoaderAndReadOnce) {
    int reads = 0;
    // The module exists only while this guard does. Its function builds a new table each time, so
    // the equality check on the descriptor below fails if it is run again.
    QKRequire::ScopedModule registered("assets.Registered-sheet", [&](const std::string&) -> Value {
        ++reads;
        return Value(
            Table::make({{"sheet", Table::make({{"frames", Table::list({Value(Table::make(
                                                               {{"x", 0}, {"y", 0}, {"width", 40}, {"height", 30}}))})},
                                                {"sheetContentWidth", 100},
                                                {"sheetContentHeight", 60}})},
                         {"frameIndex", Table::make({{"only", 1}})}}));
    });
    const auto [sheet, descriptor] = QKUtil::newImageSheet("assets/Test-sheet.png", "assets.Registered-sheet");
    ASSERT_TRUE(descriptor);
    EXPECT_EQ(QKUtil::scaledImageSheet("assets.Registered-sheet"), Value(descriptor));
    const auto image = QKUtil::imageFromImageSheet(Value(sheet), "assets.Registered-sheet", "only");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getProperty("width"), Value(40));
    // The size comes from the descriptor alone, so no sheet is needed.
    EXPECT_EQ(QKUtil::imageFromImageSheetSize(Value(), "assets.Registered-sheet", "only"), std::make_pair(40.0, 30.0));
    // Four calls used the name, yet the module function ran once.
    EXPECT_EQ(reads, 1);
}

TEST_F(QKUtilImageTest, ImagesOfTrimmedFramesReportTheirUntrimmedSize) {
    // The picture is cut from a frame 44 wide but stands for one 43 wide. "width" answers 43, and
    // the platform's 44 stays available as "trimWidth".
    const auto image = QKUtil::imageFromImageSheet(Value(sheet()), cardSheet, "card");
    ASSERT_TRUE(image);
    // A new image goes straight onto the current stage.
    EXPECT_EQ(image->parent(), &engine->stage());
    EXPECT_EQ(image->getProperty("width"), Value(43));
    EXPECT_EQ(image->getProperty("trimWidth"), Value(44));
    EXPECT_EQ(image->getProperty("height"), Value(60));
    EXPECT_EQ(image->getProperty("sourceWidth"), Value(43));
    EXPECT_EQ(image->getProperty("sourceX"), Value(0));

    // With the flag the platform's own size shows.
    const auto plainAccess = QKUtil::imageFromImageSheet(Value(sheet()), cardSheet, 1, true);
    EXPECT_EQ(plainAccess->getProperty("width"), Value(44));
    EXPECT_EQ(plainAccess->getProperty("sourceWidth"), Value(43));

    // An untrimmed frame carries no source fields.
    const auto plain = QKUtil::imageFromImageSheet(Value(sheet()), cardSheet, "plain");
    EXPECT_EQ(plain->getProperty("width"), Value(40));
    // Nil here tells the untrimmed frame apart from the trimmed one.
    EXPECT_TRUE(plain->getProperty("sourceWidth").isNil());

    // Turned a quarter, the untrimmed picture's height (times yScale) is the content width.
    image->setRotation(90);
    image->setYScale(2);
    // The height 60 times the scale 2 gives 120. Width and height have changed places, so the
    // content height is the 43 of the untrimmed width, not 44. The tolerance allows for rounding
    // in the rotation.
    EXPECT_NEAR(image->getProperty("contentWidth").asNumber(), 120, 1e-9);
    EXPECT_NEAR(image->getProperty("contentHeight").asNumber(), 43, 1e-9);
    const Value bounds = image->getProperty("contentBounds");
    // The bounds are checked by their extent, which has to agree with the content width.
    EXPECT_NEAR(bounds["xMax"].asNumber() - bounds["xMin"].asNumber(), 120, 1e-9);

    ScopedLogCapture log;
    image->setProperty("width", 50);
    EXPECT_TRUE(log.contains("WARNING: Setting width on a trimmed image."));
    // Setting still works after the warning, but it applies to the trimmed picture.
    EXPECT_NEAR(image->getProperty("trimWidth").asNumber(), 50, 1e-9);
}

TEST_F(QKUtilImageTest, ImageFromImageSheetArguments) {
    const Value s = Value(sheet());
    // A name or index that the sheet lacks gives no image and no error, so callers must check for
    // null.
    EXPECT_EQ(QKUtil::imageFromImageSheet(s, cardSheet, "no such frame"), nullptr);
    EXPECT_EQ(QKUtil::imageFromImageSheet(s, cardSheet, 7), nullptr);

    // A missing argument and one of the wrong type raise different messages. The space at the end
    // of the first message is part of the text compared.
    const std::vector<std::pair<std::tuple<Value, Value, Value>, std::string>> cases = {
        {{Value(), cardSheet, "card"}, "ERROR : QKUtil : imageFromImageSheet - missing input "},
        {{s, Value(), "card"}, "ERROR : QKUtil : imageFromImageSheet - missing input "},
        {{s, cardSheet, Value()}, "ERROR : QKUtil : imageFromImageSheet - missing input "},
        {{s, 12, "card"}, "QKUtil : getSheetInfoAndIndex - Incorrect sheetNameOrSheetInfo!"},
        {{s, cardSheet, Table::make()}, "QKUtil : getSheetInfoAndIndex - Incorrect imageNameOrIndex!"},
    };
    for (const auto& [args, message] : cases) {
        try {
            QKUtil::imageFromImageSheet(std::get<0>(args), std::get<1>(args), std::get<2>(args));
            ADD_FAILURE() << message;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), message);
        }
    }

    EXPECT_EQ(QKUtil::imageFromImageSheetSize(Value(), cardSheet, "card"), std::make_pair(43.0, 60.0));
    EXPECT_EQ(QKUtil::imageFromImageSheetSize(Value(), cardSheet, "plain"), std::make_pair(40.0, 30.0));
    // Unlike the image function, the size function raises an error for an unknown frame.
    EXPECT_THROW(QKUtil::imageFromImageSheetSize(Value(), cardSheet, "nope"), Error);
    try {
        QKUtil::imageFromImageSheetSize(Value(), true, "card");
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "QKUtil : imageFromImageSheetSize - Incorrect sheetNameOrSheetInfo!");
    }
}

TEST_F(QKUtilImageTest, FrameIndexesByNameAndFormat) {
    const TablePtr descriptor = QKUtil::scaledImageSheet("assets.Test-sheet").asTable();
    // The result follows the order of the names asked for, not of the sheet, and unknown names are
    // left out without an error.
    EXPECT_EQ(QKUtil::frameIndexesFromImageSheetByName(descriptor, Table::list({"plain", "missing", "card"})),
              (std::vector<int>{2, 1}));
    EXPECT_EQ(QKUtil::frameIndexesFromImageSheetByName(descriptor, "card"), (std::vector<int>{1}));
    // The format is tried for 1, 2 and 3; "f3" does not exist and is left out.
    EXPECT_EQ(QKUtil::frameIndexesFromImageSheetByFormat(descriptor, "f%d", 1, 3), (std::vector<int>{1, 2}));

    EXPECT_EQ(QKUtil::numberedImageNames("card%02d", 1, 3), (Strings{"card01", "card02", "card03"}));
    // The end is included when a step lands on it. Here the steps give 1, 3 and 5, and the next,
    // 7, is past 6.
    EXPECT_EQ(QKUtil::numberedImageNames("n%d", 1, 6, 2), (Strings{"n1", "n3", "n5"}));
    EXPECT_EQ(QKUtil::numberedImageNames("n%d", 3, 1, -1), (Strings{"n3", "n2", "n1"}));
    // The step is 1 unless given, so counting from 3 to 1 yields nothing.
    EXPECT_TRUE(QKUtil::numberedImageNames("n%d", 3, 1).empty());
    // A step of 0 would never reach the end, so it raises an error.
    EXPECT_THROW(QKUtil::numberedImageNames("n%d", 1, 3, 0), Error);
    EXPECT_THROW(QKUtil::numberedImageNames("n%q%", 1, 3), Error);  // a bad format from data raises
}

TEST_F(QKUtilImageTest, BackgroundsCoverTheVisibleScreen) {
    // The ratios are 320 / 640 = 0.5 and 480 / 480 = 1. Fitting takes the smaller one, so that all
    // of the picture shows; filling takes the larger one, so that no gap stays.
    EXPECT_DOUBLE_EQ(QKUtil::fitProportion(320, 480, 640, 480), 0.5);
    EXPECT_DOUBLE_EQ(QKUtil::fillProportion(320, 480, 640, 480), 1);

    // The screen-metric globals decide: a visible screen of 320 x 570 centred on (170, 295).
    QKGlobals::ScreenMetrics metrics = QKGlobals::screenMetrics();
    metrics.screenWidth = 320;
    metrics.screenHeight = 570;
    metrics.centerX = 170;
    metrics.centerY = 295;
    QKGlobals::setScreenMetrics(metrics);
    const auto bg = QKUtil::bgImageFromImageName("bg.png");
    ASSERT_TRUE(bg);
    // 570 / 384 is larger than 320 / 512, so the height decides: the picture becomes 760 wide and
    // overlaps the screen at both sides.
    EXPECT_DOUBLE_EQ(bg->width(), 512 * 570.0 / 384);
    EXPECT_DOUBLE_EQ(bg->height(), 570);
    EXPECT_DOUBLE_EQ(bg->x(), 170);
    EXPECT_DOUBLE_EQ(bg->y(), 295);

    // A frame scaled by its untrimmed size: 43 x 60 covering 320 x 570 takes 570 / 60.
    const auto frame = QKUtil::bgImageFromImageSheet(Value(sheet()), cardSheet, "card");
    // 570 / 60 = 9.5 is larger than 320 / 43, about 7.4. Both axes get the same scale, so the
    // picture keeps its shape.
    EXPECT_DOUBLE_EQ(frame->xScale(), 9.5);
    EXPECT_DOUBLE_EQ(frame->yScale(), 9.5);

    // Takes in whatever the platform logs about the missing file.
    ScopedLogCapture log;
    EXPECT_EQ(QKUtil::bgImageFromImageName("missing.png"), nullptr);
}

TEST_F(QKUtilImageTest, SpritesRemoveThemselvesOnTheirPhase) {
    // Two frames in 100 ms, so each shows for 50.
    const auto sprite =
        QKUtil::newSprite(sheet(), Table::make({{"name", "run"}, {"start", 1}, {"count", 2}, {"time", 100}}));
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->parent(), &engine->stage());
    std::vector<std::string> phases;
    // No phase is named here. The listener still gets every event, including the one on which the
    // sprite removes itself.
    QKUtil::addSelfRemoveToSprite(sprite, Function([&](const Values& a) {
                                      phases.push_back(a.at(0)["phase"].asString());
                                      return Values{};
                                  }));
    sprite->play();
    sprite->advance(0);
    sprite->advance(50);
    // The change to the second frame does not remove it yet.
    EXPECT_EQ(sprite->parent(), &engine->stage());
    sprite->advance(110);
    EXPECT_EQ(phases, (Strings{"began", "next", "loop"}));
    // Removal came with the "loop" event, the last one recorded.
    EXPECT_EQ(sprite->parent(), nullptr);

    const auto other = QKUtil::newSprite(
        sheet(), Table::make({{"name", "once"}, {"start", 1}, {"count", 2}, {"time", 100}, {"loopCount", 1}}));
    // With a phase named, removal waits for exactly that one; loopCount 1 makes the sprite end
    // after a single pass.
    QKUtil::addSelfRemoveToSprite(other, "ended");
    other->play();
    other->advance(0);
    other->advance(50);
    EXPECT_EQ(other->parent(), &engine->stage());
    // 120 is past the 100 of the only pass, so "ended" is sent.
    other->advance(120);
    EXPECT_EQ(other->parent(), nullptr);
}

}  // namespace
}  // namespace qk
