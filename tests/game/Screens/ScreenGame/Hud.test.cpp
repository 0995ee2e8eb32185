/*
 * Tests the HUD through what a player sees and does: texts and positions read from the display
 * objects, taps at screen coordinates, and the signals those taps send. make() puts a HUD on the
 * stage without starting it; start() is what makes it listen, so a test that expects the counters
 * to react calls start() first. Input arrives as a runtime event for the clock and as
 * notifications for the score and the Auto button. Where a test builds several HUDs in turn, each
 * is taken off the stage before the next is made.
 */
#include "game/Screens/ScreenGame/Hud.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "game/Screens/ScreenGame/Ribbon.hpp"
#include "game/Screens/ScreenTestSupport.hpp"
#include "platform/backend/HeadlessBackend.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/graphics/Fonts.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKText.hpp"

namespace qk::game {
namespace {

class HudTest : public testing_support::ScreenTest {
protected:
    std::shared_ptr<Hud> make() {
        auto hud = Hud::create(nullptr);
        engine().stage().insert(hud->group());
        return hud;
    }
    // A missing object or one that isn't a text gives a marker string instead of a null access, so
    // the comparison fails with a readable message.
    static std::string textOf(const DisplayObjectPtr& o) {
        const auto t = std::dynamic_pointer_cast<TextObject>(o);
        return t ? t->text() : "<no text>";
    }
    // The centre of an object on the screen.
    static Point centre(const DisplayObjectPtr& o) {
        const Bounds b = o->contentBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }
    void chronometer(double seconds) {
        engine().runtime().dispatchEvent(Table::make({{"name", "chronometer"}, {"time", seconds}}));
    }
    void scoreChanged(const Value& score, const Value& moves) {
        QKNotification::shared()->notify(Value("kIngameScoreChanged"),
                                         {Value(Table::make({{"score", score}, {"moves", moves}}))});
    }
    void showAuto() { QKNotification::shared()->notify(Value("kShowAutoCompleteButton")); }
};

TEST_F(HudTest, CountersTitlesAndButtonsStandOnTheirSpotsOfThe320UnitScreen) {
    auto hud = make();
    struct Case {
        const char* what;
        DisplayObjectPtr object;
        std::string text;
        double x, y;
    };
    // The buttons are 60 by 35 and centred at y 402.5, so they span y 385 to 420; Undo covers x 10
    // to 70, Hint 80 to 140 and New 150 to 210. Other tests tap these centres. An empty text marks
    // a row without a text check.
    const Case cases[] = {
        {"moves title", hud->movesTitle(), "Moves", 50, 9},  {"moves value", hud->movesText(), "0", 50, 29},
        {"score title", hud->scoreTitle(), "Score", 160, 9}, {"score value", hud->scoreText(), "0", 160, 29},
        {"time title", hud->timeTitle(), "Time", 275, 9},    {"time value", hud->timeText(), "00:00", 275, 29},
        {"Undo", hud->undoButton(), "", 40, 402.5},          {"Hint", hud->hintButton(), "", 110, 402.5},
        {"New", hud->newButton(), "", 180, 402.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.object);
        if (!c.text.empty()) {
            EXPECT_EQ(textOf(c.object), c.text);
        }
        const Point p = centre(c.object);
        EXPECT_NEAR(p.x, c.x, 0.5);
        EXPECT_NEAR(p.y, c.y, 0.5);
    }
    for (const auto& b : {hud->undoButton(), hud->hintButton(), hud->newButton()}) {
        EXPECT_NEAR(b->contentBounds().width(), 60, 0.01);
        EXPECT_NEAR(b->contentBounds().height(), 35, 0.01);
    }
    EXPECT_EQ(hud->scoreText()->parent(), hud->scoreTextGroup().get());
    EXPECT_FALSE(hud->autoCompleteButton());
    EXPECT_FALSE(hud->hasCongratulations());
}

TEST_F(HudTest, TheTimeIsWholeMinutesAndWholeSecondsCutNotRounded) {
    struct Case {
        double seconds;
        const char* shown;
        const char* stored;
    };
    auto hud = make();
    hud->start();
    // Seconds are cut before they are split: 61.7 becomes 61, which is 1 minute and 1 second.
    // Minutes may take three digits, as 6000 / 60 = 100 shows.
    for (const Case& c : {Case{0, "00:00", "0"}, Case{59.9, "00:59", "59"}, Case{61.7, "01:01", "61"},
                          Case{600.99, "10:00", "600"}, Case{6000, "100:00", "6000"}}) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(Hud::formatTime(c.seconds), c.shown);
        chronometer(c.seconds);
        EXPECT_EQ(textOf(hud->timeText()), c.shown);
        EXPECT_EQ(hud->time(), c.seconds);
        EXPECT_EQ(QKSettingsFile::read("kCurrentTime"), Value(c.stored));
    }
}

TEST_F(HudTest, ScoreAndMovesFollowTheGameStayCentredAndAreWrittenDeferred) {
    auto hud = make();
    hud->start();
    const bool savedBefore = QKSettingsFile::save();  // the store's file exists; later writes stay in memory
    ASSERT_TRUE(savedBefore);
    scoreChanged(Value(1234), Value(17));
    EXPECT_EQ(textOf(hud->scoreText()), "1234");
    EXPECT_EQ(textOf(hud->movesText()), "17");
    EXPECT_NEAR(centre(hud->scoreText()).x, 160, 0.5);
    EXPECT_NEAR(centre(hud->movesText()).x, 50, 0.5);
    EXPECT_EQ(QKSettingsFile::read("kCurrentScore"), Value("1234"));
    EXPECT_EQ(QKSettingsFile::read("kNumberOfMoves"), Value("17"));

    // Nil moves show as 0. Going from four digits to one also changes the score text's width, so
    // its centre is checked again.
    scoreChanged(Value(0), Value());
    EXPECT_EQ(textOf(hud->scoreText()), "0");
    EXPECT_EQ(textOf(hud->movesText()), "0");
    EXPECT_NEAR(centre(hud->scoreText()).x, 160, 0.5);

    // Deferred: a new run of the app finds none of these values, they were never saved.
    restart();
    EXPECT_TRUE(QKSettingsFile::read("kCurrentScore").isNil());
}

TEST_F(HudTest, EachButtonSendsItsOwnSignal) {
    auto hud = make();
    hud->start();
    record({"kShowRestartGamePopup"});
    tap(40, 402.5);
    tap(110, 402.5);
    tap(180, 402.5);
    // Called directly, the handler sends the same signal as the tap on Hint, which is why "hint"
    // appears twice.
    hud->hintButtonEvent();
    EXPECT_EQ(signals, (std::vector<std::string>{"clickedUndoButton", "hint", "kShowRestartGamePopup", "hint"}));
}

TEST_F(HudTest, TheAutoButtonComesOnceInUndosPlaceAndTheRowLeavesTheScreen) {
    auto hud = make();
    hud->start();
    record();
    showAuto();
    run(600);
    showAuto();
    showAuto();
    run(600);
    ASSERT_TRUE(hud->autoCompleteButton());
    EXPECT_EQ(hud->autoCompleteButton()->parent(), hud->group().get());
    const Point at = centre(hud->autoCompleteButton());
    EXPECT_NEAR(at.x, 40, 0.5);
    EXPECT_NEAR(at.y, 402.5, 0.5);
    // Moved down once: 110, not 330.
    EXPECT_NEAR(hud->bottomButtons()->y(), 110, 0.01);
    // New's centre is now at 402.5 + 110 = 512.5 and its top edge at 495, below the 480 units of
    // the screen.
    EXPECT_GT(hud->newButton()->contentBounds().yMin, 480);
    int autoButtons = 0;
    for (const auto& child : hud->group()->children())
        if (child == hud->autoCompleteButton()) ++autoButtons;
    EXPECT_EQ(autoButtons, 1);
    // The loop above finds just the button the HUD holds; the child total would also show a stray
    // second one left behind by a repeated request.
    EXPECT_EQ(hud->group()->numChildren(), 8);
    // This is where Undo stood. A single "autoComplete" proves the new button took the touch and
    // Undo, gone with the row, did not.
    tap(40, 402.5);
    EXPECT_EQ(signals, (std::vector<std::string>{"autoComplete"}));
}

TEST_F(HudTest, AtTheEndOnlyNewReactsAndCongratulationsPulsesWithoutEnd) {
    struct Case {
        const char* what;
        bool withAuto;
        double newY;
    };
    record({"kShowRestartGamePopup"});
    // The row rises by 120 at the end. From its resting place that gives 402.5 - 120 = 282.5; with
    // the Auto button it had first gone down 110, so it ends at 402.5 + 110 - 120 = 392.5, ten
    // above where it began.
    for (const Case& c :
         {Case{"no Auto button", false, 402.5 - 120}, Case{"after the Auto button", true, 402.5 - 10}}) {
        SCOPED_TRACE(c.what);
        // record() was called once for both cases, so the list is emptied here or the first case's
        // signal would count in the second.
        signals.clear();
        auto hud = make();
        hud->start();
        if (c.withAuto) {
            showAuto();
            run(600);
        }
        hud->showEndOfGame();
        ASSERT_TRUE(hud->hasCongratulations());
        const auto text = std::dynamic_pointer_cast<ShadowText>(hud->congratulations());
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text(), "Congratulations!");
        EXPECT_EQ(text->main()->fontSize(), 30);
        EXPECT_EQ(text->alpha(), 0);
        EXPECT_EQ(text->xScale(), 0.51);
        run(2000);
        EXPECT_NEAR(text->alpha(), 1, 0.01);
        EXPECT_NEAR(text->xScale(), 1.2, 0.01);
        // Back and forth without end: small again after each second leg, large after each first.
        for (int leg = 0; leg < 3; ++leg) {
            run(2000);
            EXPECT_LT(text->xScale(), 0.65);
            run(2000);
            EXPECT_NEAR(text->xScale(), 1.2, 0.05);
        }

        EXPECT_EQ(hud->undoButton()->alpha(), 0);
        EXPECT_EQ(hud->hintButton()->alpha(), 0);
        EXPECT_NEAR(centre(hud->newButton()).y, c.newY, 0.5);
        if (c.withAuto) {
            EXPECT_GT(hud->autoCompleteButton()->contentBounds().yMin, 480);
        }
        tap(40, 402.5);
        tap(110, 402.5);
        tap(180, c.newY);
        EXPECT_EQ(signals, (std::vector<std::string>{"kShowRestartGamePopup"}));
        hud->stop();
        hud->group()->removeSelf();
        run(100);
    }
}

TEST_F(HudTest, CongratulationsIsOutlinedInDarkSoItReadsOnWhiteCardFaces) {
    // White card faces over the whole table, as after a give-up with every column dealt.
    auto cards = display::newRect(160, 240, 320, 480);
    cards->setFillColor(1, 1, 1);
    auto hud = make();
    hud->start();
    hud->showEndOfGame();
    run(2000);  // the pulse's top: alpha 1, scale 1.2

    const auto text = std::dynamic_pointer_cast<ShadowText>(hud->congratulations());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->parent(), hud->group().get());
    const TextObjectPtr& main = text->main();
    EXPECT_EQ(main->text(), "Congratulations!");
    EXPECT_EQ(main->font(), Fonts::kSystemFontBold);
    EXPECT_EQ(main->fontSize(), 30);
    EXPECT_EQ(main->fill().color, (Color{1, 1, 1, 1}));
    // The outline: copies of the same text all round, dark, behind the white text; they leave the
    // text centred on the screen's centre.
    ASSERT_EQ(text->textShadows().size(), 8u);
    // Offsets on opposite sides cancel, so sums of zero mean the outline is balanced and doesn't
    // pull the text off centre. The distance check alone would also pass with all eight copies on
    // one side.
    double sumX = 0, sumY = 0;
    for (const TextObjectPtr& copy : text->textShadows()) {
        EXPECT_EQ(copy->text(), "Congratulations!");
        EXPECT_EQ(copy->font(), Fonts::kSystemFontBold);
        EXPECT_EQ(copy->fontSize(), 30);
        EXPECT_EQ(copy->fill().color, (Color{0, 0, 0, 1}));
        EXPECT_LT(text->indexOf(copy.get()), text->indexOf(main.get()));
        const double dx = copy->x() - main->x(), dy = copy->y() - main->y();
        EXPECT_NEAR(std::hypot(dx, dy), Hud::kCongratulationsOutline, 1e-9);
        sumX += dx;
        sumY += dy;
    }
    EXPECT_NEAR(sumX, 0, 1e-9);
    EXPECT_NEAR(sumY, 0, 1e-9);
    EXPECT_NEAR(centre(main).x, 160, 0.5);
    EXPECT_NEAR(centre(main).y, 240, 0.5);

    // On the screen: dark outline pixels around white letters, where a white text alone would leave
    // the white cards white.
    const BitmapPtr frame = dynamic_cast<HeadlessBackend&>(engine().backend()).renderToBitmap();
    // The bounds are used directly as pixel positions, which needs a frame with one pixel per
    // unit.
    const Bounds b = text->contentBounds();
    int dark = 0, white = 0;
    for (int y = static_cast<int>(b.yMin); y < static_cast<int>(b.yMax); ++y) {
        for (int x = static_cast<int>(b.xMin); x < static_cast<int>(b.xMax); ++x) {
            const Color p = frame->pixel(x, y);
            const double light = (p.r + p.g + p.b) / 3;
            // Each comparison adds 0 or 1. Grey edge pixels between 0.2 and 0.95 count for
            // neither. The white cards count as white too, so it is the dark share, over a tenth
            // of the text's box, that proves the outline.
            dark += light < 0.2;
            white += light > 0.95;
        }
    }
    EXPECT_GT(dark, 0.1 * b.width() * b.height());
    EXPECT_GT(white, 0.3 * b.width() * b.height());
    hud->stop();
    cards->removeSelf();
}

TEST_F(HudTest, AStoppedHudHearsNothing) {
    struct Case {
        const char* what;
        std::function<void(Hud&)> stop;
    };
    // The HUD is stopped once by its own method and once by the broadcast, which doesn't need the
    // object. Values are sent before the stop as well, so the final 5, 1 and 00:03 show that the
    // HUD did listen until then.
    for (const Case& c :
         {Case{"stop", [](Hud& h) { h.stop(); }},
          Case{"kStopObjects", [](Hud&) { QKNotification::shared()->notify(Value("kStopObjects")); }}}) {
        SCOPED_TRACE(c.what);
        auto hud = make();
        hud->start();
        scoreChanged(Value(5), Value(1));
        chronometer(3);
        c.stop(*hud);
        scoreChanged(Value(99), Value(9));
        chronometer(42);
        showAuto();
        EXPECT_EQ(textOf(hud->scoreText()), "5");
        EXPECT_EQ(textOf(hud->movesText()), "1");
        EXPECT_EQ(textOf(hud->timeText()), "00:03");
        EXPECT_FALSE(hud->autoCompleteButton());
        hud->group()->removeSelf();
    }
}

TEST_F(HudTest, AnUnstartedHudHearsNothing) {
    // make() without start(): the counters keep the texts they were created with.
    auto hud = make();
    scoreChanged(Value(7), Value(2));
    chronometer(12);
    EXPECT_EQ(textOf(hud->scoreText()), "0");
    EXPECT_EQ(textOf(hud->timeText()), "00:00");
}

TEST_F(HudTest, TheRibbonRoutineInsertsTheBoundModulesRibbonOnTopAndReplacesAnEarlierOne) {
    auto hud = make();
    hud->start();
    try {
        hud->insertRibbon();
        // Marks the test as failed but throws nothing, so the handler below can't mistake it for
        // the expected error.
        ADD_FAILURE() << "no error without the global";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Hud: insertRibbon - the global Ribbon is not bound to a module with new");
    }
    EXPECT_FALSE(hud->ribbon());

    Ribbon::defineModule();
    // insertRibbon() finds the class through this global, so the module must be defined first,
    // then required, and its result bound to the name, before the call.
    QKGlobals::set("Ribbon", QKRequire::globalRequire(Ribbon::kModuleName));
    const auto first = std::dynamic_pointer_cast<Ribbon>(hud->insertRibbon());
    ASSERT_TRUE(first);
    EXPECT_EQ(hud->ribbon(), first);
    EXPECT_EQ(first->parent(), hud->group().get());
    EXPECT_EQ(hud->group()->children().back(), first);
    EXPECT_FALSE(first->isOpen());
    EXPECT_EQ(first->y(), Ribbon::kClosedY);

    // A second ribbon takes the first one's place, on top of what came meanwhile.
    showAuto();
    ASSERT_TRUE(hud->autoCompleteButton());
    const auto second = std::dynamic_pointer_cast<Ribbon>(hud->insertRibbon());
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    // The test's own pointer keeps the first ribbon alive, so its loss of a parent can be read.
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_EQ(hud->ribbon(), second);
    EXPECT_EQ(hud->group()->children().back(), second);
    // Its tab shows over the HUD's top left and opens it.
    tap(52, 32);
    // The tap lands almost on the Moves value at (50, 29), so the ribbon's tab has to win the
    // touch over what the HUD shows there.
    EXPECT_TRUE(second->isOpen());
}

}  // namespace
}  // namespace qk::game
