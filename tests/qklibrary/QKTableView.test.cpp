/*
 * Drives a scrolling list of recycled rows with simulated touches and fixed frames, and checks
 * positions, row identities, highlights and release calls. The fixture puts each list on the
 * engine's stage and counts how often row content is built; touches reach the list through the
 * stage, and its motion advances only as frames are stepped. Tests that loop over cases clean up
 * and remove their list, so that the next case's touches do not land on an old one.
 */
#include "qklibrary/QKTableView.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "KernelTestSupport.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextObject.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;
using testing_support::Recorder;

// One frame in milliseconds, about 16.67, so velocities in these tests are units per millisecond.
constexpr double kFrame = 1000.0 / 60;
constexpr const char* kImage = "assets/Backgrounds/table01.png";

class TableViewTest : public EngineTest {
protected:
    Recorder rec;
    // Counts calls of the row callback over the whole test; make() does not reset it, so a test
    // that compares it sets it to 0 first.
    int built = 0;

    QKTableViewListPtr make(int records, bool withOver = true) {
        auto data = Table::make();
        for (int i = 1; i <= records; ++i) data->append(Value("row " + std::to_string(i)));
        auto options =
            Table::make({{"data", Value(data)},
                         {"default", kImage},
                         {"bgWidth", 200},
                         {"bgHeight", 60},
                         {"onRelease", Value(rec.make("release", Values{Value("answered")}))},
                         {"callback", Value(Function([this](const Values& a) -> Values {
                              ++built;
                              return {Value(std::make_shared<TextObject>(TextOptions{.text = arg(a, 0).toString()}))};
                          }))}});
        if (withOver) options->set("over", kImage);
        auto list = QKTableViewList::newList(options);
        engine.stage().insert(list);
        return list;
    }

    void touch(const char* phase, double x, double y) { engine.stage().touch(TouchInput{1, phase, x, y, now()}); }
    void frame() { loop.step(kFrame); }
    // A drag from y0 by `dy` in moves of `step`, one frame after each.
    void drag(double x, double y0, double dy, double step) {
        // The finger is still down when this returns, so the caller chooses between holding still
        // and releasing. `step` needs the sign of `dy` and must not be 0, because the loop
        // compares only sizes; a `dy` that is not a multiple of `step` is overshot.
        touch("began", x, y0);
        frame();
        double y = y0;
        for (double done = 0; std::abs(done) < std::abs(dy); done += step) {
            y += step;
            touch("moved", x, y);
            frame();
        }
    }
    // The scroll offset is that of the inner group: 0 at the top and negative further down. The
    // list's own y stays at its place on the stage.
    static double y(const QKTableViewListPtr& list) { return list->listItems()->y(); }
    static std::vector<int> ids(const QKTableViewListPtr& list) {
        std::vector<int> out;
        for (const auto& r : list->rows()) out.push_back(r->id());
        return out;
    }
    // Rows stay in top-to-bottom order, one record after another, each at its record's place.
    static void expectOrdered(const QKTableViewListPtr& list) {
        const auto rows = list->rows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Ids count from 1 and rows are 60 high, so record 4 belongs at 180 whichever row
            // object shows it now.
            EXPECT_DOUBLE_EQ(rows[i]->y(), (rows[i]->id() - 1) * 60.0) << i;
            if (i > 0) EXPECT_EQ(rows[i]->id(), rows[i - 1]->id() + 1) << i;
        }
    }
};

TEST_F(TableViewTest, OnlyTheViewAndTwoMoreRowsAreBuilt) {
    struct Case {
        int records, rows;
    };
    // 412 / 60 is 6.87, so seven rows cover the view and two more make 9. With fewer records than
    // that, there is one row for each record.
    for (const Case c : {Case{30, 9}, Case{5, 5}, Case{0, 0}}) {
        SCOPED_TRACE(c.records);
        built = 0;
        auto list = make(c.records);
        EXPECT_DOUBLE_EQ(list->viewSize(), 412);
        EXPECT_EQ(list->numRender(), c.rows);
        EXPECT_EQ(built, c.rows);
        EXPECT_DOUBLE_EQ(list->y(), 20);
        ASSERT_EQ(list->rows().size(), static_cast<std::size_t>(c.rows));
        expectOrdered(list);
        list->cleanUp();
        list->removeSelf();
    }
}

TEST_F(TableViewTest, ScrollingRecyclesRowsAndRebuildsOnlyTheirContent) {
    auto list = make(30);
    const auto firstImage = list->rows()[0]->defaultImage();
    built = 0;
    drag(100, 300, -200, -10);
    EXPECT_DOUBLE_EQ(y(list), -200);
    EXPECT_EQ(list->rows().size(), 9u);
    expectOrdered(list);
    EXPECT_LE(list->rows().front()->y(), 200);  // the view's top is covered
    // At -200 the view shows 200 to 612 of the content. Nine rows span 540, so the front row must
    // be record 3 or 4 to cover both edges.
    EXPECT_GE(list->rows().back()->y() + 60, 200 + 412);
    // Each recycled row rebuilt its content once; its background image stayed.
    EXPECT_EQ(built, list->rows().front()->id() - 1);
    bool kept = false;
    // Looks through all the rows, because the one that held this image may have been recycled to
    // the other end.
    for (const auto& r : list->rows()) kept = kept || r->defaultImage() == firstImage;
    EXPECT_TRUE(kept);
    // And back to the top.
    touch("ended", 100, 100);
    // The list stands at -200, so dragging 200 down cancels the first drag and record 1 has to
    // come back to the front.
    drag(100, 100, 200, 10);
    expectOrdered(list);
    EXPECT_EQ(list->rows().front()->id(), 1);
}

TEST_F(TableViewTest, AHighlightShowsAfter100MsOfRest) {
    struct Case {
        const char* label;
        double holdMs;
        bool move;
        bool shownBeforeRelease;
    };
    const Case cases[] = {
        {"held still 120 ms", 120, false, true},
        {"held still 80 ms", 80, false, false},
        {"moved after the highlight", 120, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto list = make(30);
        const auto row = list->rows()[0];
        touch("began", 100, 40);
        EXPECT_TRUE(row->isFocus());
        run(c.holdMs);
        if (c.move) {
            // Two units are enough to take the highlight away, although a release this close would
            // still count as a tap.
            touch("moved", 100, 42);
            frame();
        }
        EXPECT_EQ(row->overImage()->isVisible(), c.shownBeforeRelease);
        // Exactly one of the two images shows at any time, so a row is neither blank nor drawn
        // twice.
        EXPECT_NE(row->overImage()->isVisible(), row->defaultImage()->isVisible());
        touch("ended", 100, 42);
        EXPECT_FALSE(row->overImage()->isVisible());
        EXPECT_FALSE(row->isFocus());
        run(500);
        list->cleanUp();
        list->removeSelf();
    }
}

TEST_F(TableViewTest, ATapIsAReleaseOnTheRowWithinTenUnits) {
    struct Case {
        const char* label;
        double x, dy;
        bool tapped;
    };
    // The limit of ten is exclusive: 9 units either way is a tap and 10 is not. At x 260 the
    // finger has left the 200-wide row, so no vertical closeness helps.
    const Case cases[] = {
        {"9 below", 100, 9, true},     {"9 above", 100, -9, true},     {"10 below", 100, 10, false},
        {"10 above", 100, -10, false}, {"off the row", 260, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        rec.clear();
        auto list = make(30);
        touch("began", 100, 25);
        frame();
        touch("ended", c.x, 25 + c.dy);
        EXPECT_EQ(rec.calls.size(), c.tapped ? 1u : 0u);
        run(800);
        list->cleanUp();
        list->removeSelf();
    }
}

TEST_F(TableViewTest, APullPastTheStartFollowsTheFingerThenHalvesAndBouncesBack) {
    auto list = make(30);
    // Ten moves of 10: the first three count in full and bring the list to 30, and the other seven
    // count half, adding 35 to make 65.
    drag(100, 40, 100, 10);
    // 1:1 while the list is no lower than `top` (20), half speed beyond.
    EXPECT_DOUBLE_EQ(y(list), 65);
    touch("ended", 100, 140);
    frame();
    EXPECT_TRUE(list->isBouncing());
    // The bounce is still under way after 200 ms and must have settled at exactly 0 by about 420
    // ms.
    run(200);
    EXPECT_GT(y(list), 0);
    run(220);
    EXPECT_DOUBLE_EQ(y(list), 0);
    EXPECT_FALSE(list->isFlying());
}

TEST_F(TableViewTest, TheEndBouncesOnlyPastHalfARowBeyondIt) {
    // 12 rows of 60 in a 412-unit view: the end rests at 412 - 720 = -308.
    struct Case {
        const char* label;
        double pull;   // how far the finger drags up, held still before release
        bool bounces;  // whether the list comes back to -308
    };
    // The limit is -308 - 30 = -338. Past the end the list moves less than the finger, so a pull
    // of 460 leaves it short of -338 and one of 520 takes it beyond.
    const Case cases[] = {
        {"resting between -308 and -338 stays", -460, false},
        {"resting past -338 comes back", -520, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto list = make(12);
        drag(100, 400, c.pull, -10);
        // Without still frames the release would carry the drag's speed, and the list could fly on
        // from the position recorded below.
        frame();
        frame();  // held still: the velocity sampled is 0
        const double atRelease = y(list);
        touch("ended", 100, 400 + c.pull);
        run(600);
        if (c.bounces) {
            EXPECT_LT(atRelease, -338);
            EXPECT_DOUBLE_EQ(y(list), -308);
        } else {
            EXPECT_GT(atRelease, -338);
            EXPECT_LT(atRelease, -308);
            EXPECT_DOUBLE_EQ(y(list), atRelease);
        }
        list->cleanUp();
        list->removeSelf();
    }
}

TEST_F(TableViewTest, AFlingTowardsTheEndBouncesOnceItHasPassedIt) {
    auto list = make(12);
    drag(100, 400, -120, -40);
    touch("ended", 100, 280);
    // 0 stands for no bounce seen yet. If none comes within 100 frames it stays 0 and the check
    // against -338 fails.
    double bouncedAt = 0;
    for (int i = 0; i < 100 && bouncedAt == 0; ++i) {
        frame();
        if (list->isBouncing()) bouncedAt = y(list);
    }
    EXPECT_LT(bouncedAt, -338);
    run(500);
    EXPECT_DOUBLE_EQ(y(list), -308);
    EXPECT_EQ(list->rows().back()->id(), 12);

    // A list shorter than its view flung up comes back to the top.
    list->cleanUp();
    list->removeSelf();
    // Four rows take 240 of the 412 units, so the resting place is 0 and not 412 - 240 = 172.
    auto shortList = make(4);
    drag(100, 100, -60, -30);
    touch("ended", 100, 40);
    run(1000);
    EXPECT_DOUBLE_EQ(y(shortList), 0);
}

TEST_F(TableViewTest, AFrameWithoutElapsedTimeKeepsTheLastVelocity) {
    auto list = make(30);
    touch("began", 100, 300);
    frame();
    touch("moved", 100, 280);
    frame();
    const double sampled = list->velocity();
    EXPECT_NEAR(sampled, -20 / kFrame, 1e-9);
    touch("moved", 100, 270);
    // Ten units over no time would divide by zero, and an infinite velocity would carry into the
    // position after release. The earlier sample, -20 / 16.67 = -1.2, has to survive.
    loop.step(0);
    EXPECT_TRUE(std::isfinite(list->velocity()));
    EXPECT_DOUBLE_EQ(list->velocity(), sampled);
    touch("ended", 100, 270);
    run(2000);
    EXPECT_TRUE(std::isfinite(y(list)));
}

TEST_F(TableViewTest, EachListKeepsItsOwnScrolling) {
    auto first = make(30);
    auto second = make(30);
    second->setX(400);  // out of the first one's way
    drag(100, 300, -100, -10);
    EXPECT_DOUBLE_EQ(y(first), -100);
    EXPECT_DOUBLE_EQ(y(second), 0);
    touch("ended", 100, 200);
    // The first list may fly on after its release; this gives any state shared between the lists
    // time to show up in the second.
    run(2000);
    EXPECT_DOUBLE_EQ(y(second), 0);
    EXPECT_FALSE(second->isFlying());
}

TEST_F(TableViewTest, ScrollToFliesBackToTheFirstRow) {
    auto list = make(60);
    // Three drags of 400 pass -1000 but stay far from the end at 412 - 3600 = -3188, so no end
    // bounce interferes.
    for (int i = 0; i < 3; ++i) {
        drag(100, 440, -400, -20);
        frame();
        frame();
        touch("ended", 100, 40);
        run(100);
    }
    ASSERT_LT(y(list), -1000);
    list->getProperty("scrollTo").asFunction()({Value(list)});
    run(3000);
    EXPECT_DOUBLE_EQ(y(list), 0);
    EXPECT_EQ(list->rows().front()->id(), 1);
    expectOrdered(list);
}

TEST_F(TableViewTest, AKeptSelectionMovesWithTapsAndStays) {
    auto list = make(30);
    // These pointers can be compared throughout, because the taps never scroll the list and so no
    // row is recycled for another record.
    const auto rows = list->rows();
    // The first tap of all is short: nothing was highlighted, so nothing is.
    touch("began", 100, 40);
    run(50);
    touch("ended", 100, 40);
    EXPECT_EQ(list->highlightedRow(), nullptr);

    list->getProperty("enableSelected").asFunction()({Value(list)});
    touch("began", 100, 100);  // row 2, held
    run(150);
    touch("ended", 100, 100);
    EXPECT_EQ(list->highlightedRow(), rows[1]);
    EXPECT_TRUE(rows[1]->overImage()->isVisible());
    run(500);
    touch("began", 100, 160);  // row 3, a short tap
    // 30 ms is too short for a highlight of its own, yet the kept selection still moves to this
    // row.
    run(30);
    touch("ended", 100, 160);
    EXPECT_EQ(list->highlightedRow(), rows[2]);
    EXPECT_TRUE(rows[2]->overImage()->isVisible());
    EXPECT_FALSE(rows[1]->overImage()->isVisible());
    // Each of the three taps called the release handler, whether or not it changed the selection.
    EXPECT_EQ(rec.calls.size(), 3u);
}

TEST_F(TableViewTest, MisuseAndCleanUp) {
    // Caught by hand rather than with EXPECT_THROW so that the message itself can be compared.
    try {
        QKTableViewList::newList(Table::make());
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "QKTableView: newList needs `data`, a list of row values");
    }
    auto list = make(30);
    drag(100, 300, 100, 20);
    touch("ended", 100, 400);
    frame();
    ASSERT_TRUE(list->isBouncing());
    list->cleanUp();
    EXPECT_FALSE(list->isBouncing());
    EXPECT_FALSE(list->isFlying());
    EXPECT_EQ(list->numChildren(), 0);
    // Cleaned up in mid-bounce, the list is still on the stage; these frames would expose a motion
    // that goes on using the removed rows.
    run(1000);
}

}  // namespace
}  // namespace qk
