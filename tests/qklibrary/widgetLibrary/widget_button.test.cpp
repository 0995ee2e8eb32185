/*
 * Builds button widgets from option tables or the typed options struct, places them on a stage,
 * feeds them touches and reads back looks, callbacks, focus, layout and errors. The fixture
 * supplies two base tables, a two-frame button and a nine-slice, which tests extend before
 * building. A touch sent to the stage goes to the button that holds its focus or lies under it, so
 * expectations depend on the button's place and on phases arriving in the order began, moved,
 * ended. Loops that build several buttons remove each one, so that it cannot take the touches
 * meant for the next.
 */
#include "qklibrary/widgetLibrary/widget_button.hpp"

#include <gtest/gtest.h>

#include "../FakePlatformTweens.hpp"

#include "../KernelTestSupport.hpp"
#include "../SnapshotSupport.hpp"
#include "platform/display/Images.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;
using testing_support::Recorder;

constexpr const char* kSheetImage = "assets/General/General-sheet.png";
constexpr const char* kSheetInfo = "assets.General.General-sheet";
// Frames of the general sheet: a 110 x 50 button in two looks and the box's 64 x 64 corners and
// 32- and 48-unit edges.
constexpr int kStyleUp = 17, kStyleDown = 18;
constexpr int kTopLeft = 8, kTopRight = 9, kBottomLeft = 6, kBottomRight = 7;
constexpr int kTop = 5, kBottom = 2, kLeft = 3, kRight = 4, kMiddle = 1;

// Shared setup for all the tests here: the engine and its stage come from the base class, the
// widget module and the option tables from this one.
class WidgetButtonTest : public EngineTest {
protected:
    // The test framework constructs a new fixture for each test, so the install call comes before
    // any test body and is repeated for each test run in the same process.
    WidgetButtonTest() { widget_button::install(); }

    // The loader returns a pair, and the sheet is its first half. A test that calls this twice
    // makes two separate load calls, so comparing sheets by identity would tell it nothing.
    ImageSheetPtr sheet() { return QKUtil::newImageSheet(Value(kSheetImage), Value(kSheetInfo)).first; }

    // A two-frame button of 110 x 50 with its centre at (160, 240).
    TablePtr twoFrame() {
        // With its centre at (160, 240) the button spans x 105 to 215 and y 215 to 265. The touch
        // points in the tests rely on this: (150, 230) is inside, while (300, 400), (10, 10) and
        // (5, 240) are outside.
        return Table::make({{"sheet", Value(sheet())},
                            {"defaultFrame", kStyleUp},
                            {"overFrame", kStyleDown},
                            {"label", "Play"},
                            {"x", 160},
                            {"y", 240}});
    }

    // Gives no position, so a test that touches the button has to place it first. Width and height
    // are parameters because the layout changes once either is below 128, the room two 64-unit
    // corners take.
    TablePtr nineSlice(double width, double height) {
        auto t = Table::make({{"sheet", Value(sheet())}, {"width", width}, {"height", height}, {"label", "Go"}});
        const std::pair<const char*, int> frames[] = {
            {"topLeftFrame", kTopLeft},   {"middleLeftFrame", kLeft},   {"bottomLeftFrame", kBottomLeft},
            {"topRightFrame", kTopRight}, {"middleRightFrame", kRight}, {"bottomRightFrame", kBottomRight},
            {"topMiddleFrame", kTop},     {"middleFrame", kMiddle},     {"bottomMiddleFrame", kBottom}};
        for (const auto& [name, index] : frames) {
            t->set(name, index);
            std::string over = name;
            // The pressed look's option name has Over in front of the five letters of Frame:
            // topLeftFrame has 12 characters, so the insertion at 7 gives topLeftOverFrame. A name
            // without that ending would be split in the wrong place.
            over.insert(over.size() - 5, "Over");
            // Both looks use the same frame, so a press swaps pieces of equal size and any change
            // in the layout afterwards comes from the widget, not from the artwork.
            t->set(over, index);
        }
        return t;
    }

    // The cast is unchecked, so newButton has to return a WidgetButton here. Inserting the button
    // on the stage is what lets touches find it, and a later insertion lies above earlier ones.
    WidgetButtonPtr make(const TablePtr& options) {
        auto button = std::static_pointer_cast<WidgetButton>(widget::newButton(options));
        engine.stage().insert(button);
        return button;
    }

    // The default id makes successive calls one and the same finger, which is how a moved or ended
    // phase reaches the widget that took focus on began. A second finger needs another id.
    void touch(const char* phase, double x, double y, double id = 1) {
        engine.stage().touch(TouchInput{id, phase, x, y, now()});
    }

    // Turns a raised Error into its text so that tables can compare it with one string. The text
    // "no error" stands for success and appears as an expected value in such tables. Exceptions of
    // other types pass through and fail the test.
    static std::string errorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const Error& e) {
            return e.what();
        }
        return "no error";
    }
};

TEST_F(WidgetButtonTest, PressedDraggedOutAndReleasedOutsideCallsPressAndDragsButNoRelease) {
    Recorder rec;
    std::vector<bool> within;
    auto options = twoFrame();
    options->set("onPress", rec.make("onPress"));
    options->set("onDrag",
                 rec.make("onDrag", [&](const Values& a) { within.push_back(a[0]["withinBounds"].truthy()); }));
    options->set("onRelease", rec.make("onRelease"));
    int beneath = 0;
    // The rectangle spans 0 to 320 by 0 to 480, so it lies under each point touched below,
    // including those outside the button. Inserted before the button, it sits beneath it, and its
    // counter would rise if a touch got through.
    auto under = std::make_shared<Rect>(320, 480);
    under->setPosition(160, 240);
    under->addEventListener("touch", Function::fromVoid([&](const Values&) { ++beneath; }));
    engine.stage().insert(under);
    auto button = make(options);

    touch("began", 160, 240);
    EXPECT_EQ(button->look(), WidgetButton::Look::Over);
    EXPECT_TRUE(button->hasFocus());
    touch("moved", 170, 245);
    // This point is past the right edge at 215 and the bottom edge at 265. The button still
    // receives it because it holds the focus, and reports it as a drag with withinBounds false.
    touch("moved", 300, 400);
    EXPECT_EQ(button->look(), WidgetButton::Look::Default) << "outside shows the default look";
    touch("moved", 301, 401);
    // The lift comes outside the button, so no onRelease follows, yet the focus is given up. Three
    // moves therefore make three onDrag calls and nothing after them.
    touch("ended", 301, 401);

    EXPECT_EQ(rec.calls, (std::vector<std::string>{"onPress", "onDrag", "onDrag", "onDrag"}));
    EXPECT_EQ(within, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(rec.args[0][0]["target"], Value(std::static_pointer_cast<DisplayObject>(button)));
    EXPECT_EQ(rec.args[0][0]["button"], Value(std::static_pointer_cast<DisplayObject>(button)));
    EXPECT_FALSE(button->hasFocus());
    EXPECT_EQ(beneath, 0) << "the focused widget takes the whole touch";
    // The stage keeps focus per touch id, and 1 is the id that the touch helper sends by default.
    // An entry left here would steer the next touch with that id to the old button.
    EXPECT_FALSE(engine.stage().focus(Value(1)));
}

TEST_F(WidgetButtonTest, DraggedBackInShowsTheOverLookAndReleasesInside) {
    Recorder rec;
    auto options = twoFrame();
    options->set("onPress", rec.make("onPress"));
    options->set("onRelease", rec.make("onRelease"));
    auto button = make(options);
    // In two-frame mode the view is one sprite with two sequences, so a look change shows as a new
    // sequence name on the same object. This pointer therefore stays valid through the whole
    // gesture.
    const auto sprite = std::static_pointer_cast<Sprite>(button->view());
    touch("began", 150, 230);
    EXPECT_EQ(sprite->sequence(), "over");
    touch("moved", 10, 10);
    EXPECT_EQ(sprite->sequence(), "default");
    touch("moved", 160, 250);
    EXPECT_EQ(sprite->sequence(), "over");
    // The release is judged by where the finger is lifted, not by whether it stayed inside: having
    // been out at (10, 10) does not cost the button its onRelease.
    touch("ended", 160, 250);
    EXPECT_EQ(sprite->sequence(), "default");
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"onPress", "onRelease"}));
}

TEST_F(WidgetButtonTest, OnEventSeesEveryPhaseAndCancelledForAnEndOutside) {
    struct Case {
        const char* label;
        double endX;
        std::vector<std::string> phases;
    };
    // Both cases send the same three phases and differ in x alone. At 160 the end is inside 105 to
    // 215 and is reported as ended; at 5 it is outside and the listener is told cancelled,
    // although the stage was sent ended.
    for (const Case& c :
         {Case{"inside", 160, {"began", "moved", "ended"}}, Case{"outside", 5, {"began", "moved", "cancelled"}}}) {
        std::vector<std::string> phases;
        auto options = twoFrame();
        options->set("onEvent",
                     Function::fromVoid([&](const Values& a) { phases.push_back(a[0]["phase"].stringOr("")); }));
        auto button = make(options);
        touch("began", 160, 240);
        touch("moved", c.endX, 240);
        touch("ended", c.endX, 240);
        EXPECT_EQ(phases, c.phases) << c.label;
        button->removeSelf();
    }
}

// Combining onEvent with onPress or onRelease is not an error at build time. The button is built
// and then calls none of its callbacks, and that includes onDrag, which does not conflict with
// anything by itself.
TEST_F(WidgetButtonTest, OnEventBesidePressOrReleaseSilencesEveryCallback) {
    for (const char* other : {"onPress", "onRelease"}) {
        Recorder rec;
        auto options = twoFrame();
        options->set("onEvent", rec.make("onEvent"));
        options->set(other, rec.make(other));
        options->set("onDrag", rec.make("onDrag"));
        auto button = make(options);
        touch("began", 160, 240);
        touch("moved", 161, 240);
        touch("ended", 161, 240);
        EXPECT_TRUE(rec.calls.empty()) << other;
        button->removeSelf();
    }
}

TEST_F(WidgetButtonTest, ATouchThatSlidesOntoTheWidgetReachesOnlyOnEvent) {
    Recorder rec;
    auto options = twoFrame();
    options->set("onEvent", rec.make("onEvent"));
    auto button = make(options);
    // The touch starts off the button, so no press is recorded and no focus is taken. When it
    // moves onto the button, onEvent gets the moved phase, but the look stays default because that
    // needs a press that began on the widget.
    touch("began", 5, 5);
    touch("moved", 160, 240);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"onEvent"}));
    EXPECT_EQ(rec.args[0][0]["phase"], Value("moved"));
    EXPECT_EQ(button->look(), WidgetButton::Look::Default);
    EXPECT_FALSE(button->hasFocus());
}

TEST_F(WidgetButtonTest, KeepsTheCallbacksItWasBuiltWithUntilTheyAreDropped) {
    Recorder rec;
    auto options = twoFrame();
    options->set("onPress", rec.make("built"));
    auto button = make(options);
    // The button took its callbacks while it was being built. Changing the option table afterwards
    // has no effect, and neither does setting a property of the same name on the button.
    options->set("onPress", rec.make("options changed"));
    button->setProperty("onPress", Value(rec.make("field changed")));
    touch("began", 160, 240);
    touch("ended", 160, 240);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"built"}));

    int beneath = 0;
    // The global dispatcher serves as a probe for touches that the display objects did not
    // consume, so a count of zero means the button kept both the began and the ended phase.
    engine.stage().globalDispatcher().addEventListener("touch", Function::fromVoid([&](const Values&) { ++beneath; }));
    button->dropCallbacks();
    touch("began", 160, 240);
    EXPECT_EQ(button->look(), WidgetButton::Look::Over) << "the look still follows the finger";
    touch("ended", 160, 240);
    // The one call left over is the press made before dropCallbacks, so the second press added
    // nothing.
    EXPECT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(beneath, 0) << "a silenced widget still swallows its touches";
}

TEST_F(WidgetButtonTest, DisabledWhileHeldKeepsTheOverLookUntilItLosesFocus) {
    Recorder rec;
    auto options = twoFrame();
    options->set("onRelease", rec.make("onRelease"));
    auto button = make(options);
    touch("began", 160, 240);
    // Disabling in the middle of a press stops the button from handling the lift that follows, so
    // it cannot reset itself. Look and focus stay as the press left them until loseFocus clears
    // both.
    button->setEnabled(false);
    touch("ended", 160, 240);
    EXPECT_EQ(button->look(), WidgetButton::Look::Over);
    EXPECT_TRUE(button->hasFocus());
    EXPECT_TRUE(rec.calls.empty());
    button->loseFocus();
    EXPECT_EQ(button->look(), WidgetButton::Look::Default);
    EXPECT_FALSE(button->hasFocus());
}

TEST_F(WidgetButtonTest, IncompleteOptionsRaiseAtBuildTime) {
    struct Case {
        const char* label;
        // A function rather than a finished table, so that the options are built inside errorOf
        // together with the button, when the case is checked.
        std::function<TablePtr()> options;
        std::string message;
    };
    // Starts from a complete nine-slice and sets the named keys to nil, so each case lacks exactly
    // what it lists and the message can be put down to that key.
    auto nine = [&](std::initializer_list<const char*> drop) {
        auto t = nineSlice(200, 100);
        for (const char* key : drop) t->set(key, Value());
        return t;
    };
    // The missing part named in the message depends on which options are present. A missing sheet
    // is reported as a missing frame definition when nine-slice frames are given, but as a missing
    // sheet when the default and over frames are given.
    const std::vector<Case> cases = {
        {"nine-slice without width", [&] { return nine({"width"}); },
         "ERROR: widget.newButton: width expected, got nil"},
        {"nine-slice without height", [&] { return nine({"height"}); },
         "ERROR: widget.newButton: height expected, got nil"},
        {"nine-slice without a sheet", [&] { return nine({"sheet"}); },
         "ERROR: widget.newButton: 9 piece frame or default/over frame definition expected, got nil"},
        {"two frames without a sheet",
         [&] {
             return Table::make({{"defaultFrame", 1}, {"overFrame", 2}});
         },
         "ERROR: widget.newButton: sheet definition expected, got nil"},
        {"over frame alone",
         [&] {
             return Table::make({{"sheet", Value(sheet())}, {"overFrame", 2}});
         },
         "ERROR: widget.newButton: defaultFrame definition expected, got nil"},
        {"over file alone",
         [&] {
             return Table::make({{"overFile", "assets/ScreenGame/bt_pressed.png"}});
         },
         "ERROR: widget.newButton: defaultFile definition expected, got nil"},
        {"shape without an over image",
         [&] {
             return Table::make({{"shape", "rect"}});
         },
         "ERROR: widget.newButton: overFile definition expected, got nil"},
        {"extra content without its default part",
         [&] {
             auto t = twoFrame();
             t->set("extraContent", Table::make({{"over", Table::make({{"group", Value(std::make_shared<Group>())},
                                                                       {"xOffset", 0},
                                                                       {"yOffset", 0}})}}));
             return t;
         },
         "ERROR: widget.newButton: extraContent definition expected, got nil"},
        {"extra content part without offsets",
         [&] {
             auto t = twoFrame();
             t->set("extraContent",
                    Table::make({{"default", Table::make({{"group", Value(std::make_shared<Group>())}})}}));
             return t;
         },
         "ERROR: widget.newButton: extraContent definition expected, got nil"},
        {"a missing image file",
         [&] {
             return Table::make({{"defaultFile", "assets/none.png"}});
         },
         "ERROR: widget.newButton: cannot load image file assets/none.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf([&] { widget::newButton(c.options()); }), c.message) << c.label;
    }
}

// A number option of another type is refused where the button reads it, and only there: a
// circle's radius is read, a rectangle's is not.
TEST_F(WidgetButtonTest, NumberOptionsOfAnotherTypeAreRefusedWhereTheModeReadsThem) {
    // The default file is there so that the shape gets past the check for an over image, which
    // would otherwise raise first and hide the number error under test.
    const auto shape = [](const char* word, const char* key, const Value& v) {
        return Table::make({{"shape", word}, {"defaultFile", "assets/ScreenGame/bt_pressed.png"}, {key, v}});
    };
    auto offset = twoFrame();
    offset->set("labelXOffset", true);
    struct Case {
        const char* label;
        TablePtr options;
        std::string message;
    };
    // The last case passes although labelWidth is a string: with no frames, file, shape or
    // text-only option the button has no mode, and the label options are not read.
    const std::vector<Case> cases = {
        {"a position", shape("rect", "x", "left"), "ERROR: widget.newButton: x expected a number, got string"},
        {"a size", shape("rect", "width", "wide"), "ERROR: widget.newButton: width expected a number, got string"},
        {"a circle's radius", shape("circle", "radius", Value(Table::make())),
         "ERROR: widget.newButton: radius expected a number, got table"},
        {"a rectangle's radius", shape("rect", "radius", "big"), "no error"},
        {"a label offset", offset, "ERROR: widget.newButton: labelXOffset expected a number, got boolean"},
        {"a look without a mode", Table::make({{"labelWidth", "wide"}}), "no error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(errorOf([&] { widget::newButton(c.options); }), c.message);
    }
}

TEST_F(WidgetButtonTest, TheTypedFaceBuildsFromOptionsReadInCpp) {
    // The struct is filled in by hand, so this half skips the option table altogether. The mode
    // has to be set explicitly, whereas fromValue works it out from the keys it finds.
    WidgetButtonOptions o;
    o.mode = WidgetButton::Mode::TwoFrame;
    o.sheet = sheet();
    o.defaultFrame = kStyleUp;
    o.overFrame = kStyleDown;
    o.label = "Play";
    o.x = 160;
    o.y = 240;
    auto button = WidgetButton::create(o, nullptr);
    engine.stage().insert(button);
    EXPECT_EQ(std::static_pointer_cast<Sprite>(button->view())->frameIndex(), kStyleUp);
    EXPECT_EQ(button->getLabel(), "Play");
    EXPECT_EQ(button->x(), 160);
    EXPECT_EQ(button->y(), 240);

    // Reads a table holding the same values and expects the same fields, which ties the two ways
    // of building a button together: 17 and 18 for the frames, and the same label.
    const WidgetButtonOptions read = WidgetButtonOptions::fromValue(Value(twoFrame()), nullptr);
    EXPECT_EQ(read.mode, WidgetButton::Mode::TwoFrame);
    EXPECT_EQ(read.defaultFrame, kStyleUp);
    EXPECT_EQ(read.overFrame, kStyleDown);
    EXPECT_EQ(read.label, "Play");
}

TEST_F(WidgetButtonTest, AThemeWithDefaultFramesMakesTwoFrameWidgetsThatNeedASheet) {
    // The theme holds only while this object is in scope. Its default frame is a name, looked up
    // through the sheet data given beside it, and the final check expects that to come out as
    // frame 17.
    widget::ScopedTheme theme(
        "frames", Table::make({{"button", Table::make({{"defaultFrame", "bt_style1_notpressed"},
                                                       {"data", Value(QKUtil::scaledImageSheet(kSheetInfo))}})}}));
    // The theme's frame alone is enough to select two-frame mode, so a table with just a label is
    // not treated as an empty widget. The theme does not provide the image sheet, hence the error.
    EXPECT_EQ(errorOf([] {
                  widget::newButton(Table::make({{"label", "x"}}));
              }),
              "ERROR: widget.newButton: sheet definition expected, got nil");
    auto button = make(Table::make({{"sheet", Value(sheet())}}));
    EXPECT_EQ(button->mode(), WidgetButton::Mode::TwoFrame);
    EXPECT_EQ(std::static_pointer_cast<Sprite>(button->view())->frameIndex(), kStyleUp);
}

TEST_F(WidgetButtonTest, OptionsThatNameNoLookGiveAnEmptyPositionedWidget) {
    // The label is given but not created, because a button without a mode gets no children at all.
    // The position is still applied, and view returns null, which callers have to expect.
    auto button = make(Table::make({{"x", 30}, {"y", 40}, {"label", "nothing"}}));
    EXPECT_EQ(button->mode(), WidgetButton::Mode::None);
    EXPECT_EQ(button->numChildren(), 0);
    EXPECT_EQ(button->x(), 30);
    EXPECT_EQ(button->y(), 40);
    EXPECT_FALSE(button->view());
}

TEST_F(WidgetButtonTest, ImageFilesDefaultFileAloneShowsOneImageInBothLooks) {
    auto button = make(Table::make({{"defaultFile", "assets/ScreenGame/bt_notpressed.png"},
                                    {"width", 60},
                                    {"height", 40},
                                    {"left", 10},
                                    {"top", 20}}));
    ASSERT_EQ(button->mode(), WidgetButton::Mode::ImageFiles);
    // This mode holds two image objects and shows one at a time, unlike the single sprite of a
    // two-frame button. Without an over file, both are made from the default file.
    const auto normal = std::static_pointer_cast<ImageObject>(button->view());
    const auto over = std::static_pointer_cast<ImageObject>(button->overImage());
    EXPECT_EQ(normal->filename(), over->filename());
    EXPECT_EQ(normal->width(), 60);
    EXPECT_FALSE(over->isVisible());
    EXPECT_DOUBLE_EQ(button->contentBounds().xMin, 10) << "left and top place the top-left corner";
    EXPECT_DOUBLE_EQ(button->contentBounds().yMin, 20);
    // A 60 by 40 image with its corner at (10, 20) reaches to (70, 60), so (40, 40) is its centre
    // and the press is sure to hit.
    touch("began", 40, 40);
    EXPECT_FALSE(normal->isVisible());
    EXPECT_TRUE(over->isVisible());
}

TEST_F(WidgetButtonTest, LabelAlignsWithinItsViewAndTakesTheColoursOfEachLook) {
    for (const char* align : {"center", "left", "right"}) {
        auto options = twoFrame();
        options->set("labelAlign", align);
        options->set("labelXOffset", 2);
        options->set("labelYOffset", 3);
        options->set("labelColor", Table::make({{"default", Table::list({1, 0, 0})}}));
        auto button = make(options);
        const auto& label = button->label();
        const double lw = label->width();
        // The button is 110 wide and the label is placed by its centre. Centred, that is 55 plus
        // the x offset of 2. Left aligned, the text starts 10 in from the edge plus 2, giving 12;
        // right aligned, it ends 10 in from the edge plus 2, giving 110 - 8 = 102.
        const double expected = std::string(align) == "center" ? 55 + 2
                                : std::string(align) == "left" ? lw / 2 + 12
                                                               : 110 - lw / 2 - 8;
        EXPECT_NEAR(label->x(), expected, 1e-9) << align;
        EXPECT_NEAR(label->y(), 25 + 3, 1e-9) << align;
        touch("began", 160, 240);
        EXPECT_EQ(label->fill().color, (Color{1, 0, 0, 1})) << "a default-only colour serves both looks";
        touch("ended", 160, 240);
        button->setLabel("A much longer label");
        EXPECT_EQ(button->getLabel(), "A much longer label");
        // The new text is wider, so the label's centre has to move for its left edge to stay at
        // 12. The position is worked out again from the new width.
        if (std::string(align) == "left") {
            EXPECT_NEAR(label->x(), label->width() / 2 + 12, 1e-9);
        }
        button->removeSelf();
    }
}

TEST_F(WidgetButtonTest, NineSliceLaysOutItsPiecesAndKeepsItsPlaceThroughPresses) {
    auto button = make(nineSlice(200, 150));
    ASSERT_EQ(button->mode(), WidgetButton::Mode::NineSlice);
    auto at = [&](WidgetButton::Piece p) { return Point{button->piece(p)->x(), button->piece(p)->y()}; };
    // Pieces are placed by their centres. With 64-unit corners, a width of 200 leaves 200 - 128 =
    // 72 for the middle column: the left column is centred at 32, the middle at 64 + 36 = 100 and
    // the right at 200 - 32 = 168. A height of 150 leaves 150 - 128 = 22 for the middle row.
    EXPECT_EQ(at(WidgetButton::TL).x, 32);
    EXPECT_EQ(at(WidgetButton::TM).x, 100);
    EXPECT_EQ(button->piece(WidgetButton::TM)->width(), 72);
    EXPECT_EQ(at(WidgetButton::TR).x, 168);
    EXPECT_EQ(button->piece(WidgetButton::M)->height(), 22);
    // The top edge frame is 48 high: the middle row starts under it, as the layout measures it.
    EXPECT_EQ(button->piece(WidgetButton::M)->y(), 32 + 24 + 11);
    // The middle row is centred at 67 and is 22 high, so it ends at 78, and half a corner further
    // down gives 110.
    EXPECT_EQ(at(WidgetButton::BR).y, 67 + 11 + 32);
    EXPECT_EQ(button->label()->x(), 100);
    EXPECT_EQ(button->label()->y(), 75);
    // No single child stands for all nine pieces, so the button serves as its own view.
    EXPECT_EQ(button->view(), std::static_pointer_cast<DisplayObject>(button));

    button->setPosition(160, 240);
    const Bounds before = button->contentBounds();
    // Repeated presses would add up a small shift or stretch that a single press might leave
    // unnoticed, so the bounds and the stretched top piece are compared after three.
    for (int i = 0; i < 3; ++i) {
        touch("began", 160, 240);
        touch("ended", 160, 240);
    }
    EXPECT_EQ(button->contentBounds().xMin, before.xMin);
    EXPECT_EQ(button->contentBounds().width(), 200);
    EXPECT_EQ(button->piece(WidgetButton::TM)->width(), 72);
}

TEST_F(WidgetButtonTest, NineSliceNarrowerOrLowerThanItsCornersShowsOnlyItsOuterPieces) {
    struct Case {
        double width, height;
        std::vector<WidgetButton::Piece> hidden;
        double labelY;
    };
    using P = WidgetButton::Piece;
    // Below 128 in width the middle column has no room and is hidden; below 128 in height the same
    // happens to the middle row. With 100 by 20 both apply and just the four corners remain.
    for (const Case& c : {Case{100, 150, {P::TM, P::M, P::BM}, 75}, Case{200, 20, {P::M, P::MR, P::ML}, 15},
                          Case{100, 20, {P::MR, P::ML, P::M, P::TM, P::BM}, 15}}) {
        auto button = make(nineSlice(c.width, c.height));
        for (int p = 0; p < 9; ++p) {
            const bool hidden = std::find(c.hidden.begin(), c.hidden.end(), P(p)) != c.hidden.end();
            EXPECT_EQ(button->piece(P(p))->isVisible(), !hidden) << c.width << "x" << c.height << " piece " << p;
        }
        // The right column does not overlap the left to fit the requested width. Its centre stays
        // at 64 + 32 = 96, so the corners together take 128 even when 100 was asked for. The same
        // holds for the rows.
        if (c.width < 128) {
            EXPECT_EQ(button->piece(P::TR)->x(), 96) << "side by side with the left column";
        }
        if (c.height < 128) {
            EXPECT_EQ(button->piece(P::BL)->y(), 96) << "right under the top row";
        }
        EXPECT_EQ(button->label()->y(), c.labelY);
        button->removeSelf();
    }
}

TEST_F(WidgetButtonTest, ShapeWordsIgnoreCaseAndUnknownWordsGiveTheDefaultRectangle) {
    struct Case {
        const char* shape;
        std::string type;
        double width, height;
    };
    // Each case asks for 80 by 30, but the rectangle shapes alone take that size. The circle comes
    // out as 100 by 100, the polygon as 40 by 50, and the unknown word falls back to a rectangle
    // of 150 by 50 rather than the requested size.
    for (const Case& c : {Case{"RoundedRectangle", "RoundedRectObject", 80, 30}, Case{"rect", "RectObject", 80, 30},
                          Case{"circle", "CircleObject", 100, 100}, Case{"star", "RectObject", 150, 50},
                          Case{"polygon", "PolygonObject", 40, 50}}) {
        // The over image comes from the default file: an over file alone is refused before the shape.
        auto button = make(Table::make({{"shape", c.shape},
                                        {"width", 80},
                                        {"height", 30},
                                        {"defaultFile", "assets/ScreenGame/bt_pressed.png"},
                                        {"fillColor", Table::make({{"default", Table::list({0, 1, 0})}})}}));
        ASSERT_EQ(button->mode(), WidgetButton::Mode::Shape) << c.shape;
        EXPECT_EQ(button->view()->typeName(), c.type) << c.shape;
        EXPECT_EQ(button->view()->width(), c.width) << c.shape;
        EXPECT_EQ(button->view()->height(), c.height) << c.shape;
        EXPECT_EQ(button->view()->fill().color, (Color{0, 1, 0, 1}));
        button->removeSelf();
    }
}

TEST_F(WidgetButtonTest, ExtraContentFollowsTheLooksAtItsOffsetsAndZIndex) {
    auto normal = std::make_shared<Rect>(4, 4);
    auto over = std::make_shared<Rect>(4, 4);
    auto options = twoFrame();
    options->set("extraContent",
                 Table::make({{"default", Table::make({{"group", Value(normal)}, {"xOffset", 5}, {"yOffset", -5}})},
                              {"over", Table::make({{"group", Value(over)}, {"xOffset", 1}, {"yOffset", 2}})},
                              {"zIndex", 1}}));
    auto button = make(options);
    ASSERT_TRUE(button->extraView());
    // The zIndex of 1 becomes the child index of the group that holds both contents. That group
    // sits at half the button's width, 110 / 2 = 55, and the offsets then move each content inside
    // it, so the first one is at 5.
    EXPECT_EQ(button->child(1), std::static_pointer_cast<DisplayObject>(button->extraView()));
    EXPECT_EQ(button->extraView()->x(), 55);
    EXPECT_EQ(normal->x(), 5);
    EXPECT_FALSE(over->isVisible());
    touch("began", 160, 240);
    EXPECT_TRUE(over->isVisible());
    EXPECT_FALSE(normal->isVisible());
}

TEST_F(WidgetButtonTest, RemovingTheWidgetDropsItsSheet) {
    auto button = make(twoFrame());
    EXPECT_TRUE(button->imageSheet());
    // The test's own pointer keeps the button object alive after its removal, which is why it can
    // still be asked for its sheet. Removal itself lets go of the sheet, without waiting for the
    // object to be destroyed.
    button->removeSelf();
    EXPECT_FALSE(button->imageSheet());
}

TEST_F(WidgetButtonTest, TheSevenStyleThemeFadesTheLabelWhilePressed) {
    widget::ScopedTheme theme(widget::kSevenStyleTheme, Table::make({{"button", Value(Table::make())}}));
    auto button = make(twoFrame());
    EXPECT_EQ(button->label()->fontSize(), 17) << "the seven-style default size";
    touch("began", 160, 240);
    // Running for 100 goes past the fade's time of 50, so the alpha is read at its final value and
    // not partway. Leaving the button fades the label back in the same way, before the finger is
    // lifted.
    run(100);
    EXPECT_DOUBLE_EQ(button->label()->alpha(), 0.5);
    touch("moved", 5, 5);
    run(100);
    EXPECT_DOUBLE_EQ(button->label()->alpha(), 1);
    touch("ended", 5, 5);
}

TEST_F(WidgetButtonTest, TheLabelFadeGoesThroughTheLibrarysTweenService) {
    // A service installed in place of the engine's tweens (a recorder, this fake) sees the fade.
    testing_support::ScopedFakePlatformTweens platform;
    widget::ScopedTheme theme(widget::kSevenStyleTheme, Table::make({{"button", Value(Table::make())}}));
    auto button = make(twoFrame());
    touch("began", 160, 240);
    // The fake records tweens as they are started, so the fade can be examined right after the
    // press without running the engine. Exactly one is expected: the label's.
    ASSERT_EQ(platform.fake->started.size(), 1u);
    const auto& fade = platform.fake->started[0];
    EXPECT_EQ(fade->target, Value(std::static_pointer_cast<DisplayObject>(button->label())));
    EXPECT_EQ(fade->params->get("alpha"), Value(0.5));
    EXPECT_EQ(fade->params->get("time"), Value(50));
    touch("ended", 160, 240);
    button->removeSelf();
}

TEST_F(WidgetButtonTest, ColoursAndLabelScalesReachThePartsOfEachMode) {
    auto options = Table::make({{"shape", "rect"},
                                {"defaultFile", "assets/ScreenGame/bt_pressed.png"},
                                {"strokeWidth", "2"},
                                {"strokeColor", Table::make({{"default", Table::list({1, 0, 0})}})},
                                {"labelScale", Table::make({{"default", Table::make({{"xScale", 1}, {"yScale", 1}})},
                                                            {"over", Table::make({{"xScale", 2}, {"yScale", 3}})}})},
                                {"label", "S"},
                                {"x", 160},
                                {"y", 240}});
    auto shape = make(options);
    EXPECT_EQ(shape->view()->strokeWidth(), 2) << "a numeric text counts as a stroke width";
    EXPECT_EQ(shape->view()->strokeColor(), (Color{1, 0, 0, 1}));
    // The new fill reaches the shape and its hidden over image together. Colouring just the
    // visible one would let the old colour appear at the next press.
    shape->setFillColor(Color{0, 0, 1, 1});
    EXPECT_EQ(shape->view()->fill().color, (Color{0, 0, 1, 1}));
    EXPECT_EQ(shape->overImage()->fill().color, (Color{0, 0, 1, 1}));
    // This changes the stroke now on show, not the one stored for the default look. Releasing the
    // button applies the stored red again, so a colour set this way lasts until the next look
    // change.
    shape->setButtonStrokeColor(Color{0, 1, 0, 1});
    EXPECT_EQ(shape->view()->strokeColor(), (Color{0, 1, 0, 1}));
    touch("began", 160, 240);
    EXPECT_FALSE(shape->view()->isVisible());
    EXPECT_TRUE(shape->overImage()->isVisible());
    EXPECT_EQ(shape->label()->xScale(), 2);
    EXPECT_EQ(shape->label()->yScale(), 3);
    touch("ended", 160, 240);
    EXPECT_EQ(shape->label()->xScale(), 1);
    EXPECT_EQ(shape->view()->strokeColor(), (Color{1, 0, 0, 1})) << "the default look puts the default stroke back";
    shape->removeSelf();

    // In nine-slice mode the fill colour goes to each of the nine pieces. The label is a child of
    // the same button but must be left out, or it would vanish into a background of its own
    // colour.
    auto nine = make(nineSlice(200, 150));
    nine->setFillColor(Color{0, 1, 0, 1});
    for (int p = 0; p < 9; ++p) EXPECT_EQ(nine->piece(WidgetButton::Piece(p))->fill().color, (Color{0, 1, 0, 1}));
    EXPECT_EQ(nine->label()->fill().color, (Color{0, 0, 0, 1})) << "the label keeps its colour";
}

TEST_F(WidgetButtonTest, TextOnlyKeepsItsTopLeftCornerAtTheOriginAsTheLabelChanges) {
    auto button = make(Table::make({{"textOnly", true}, {"label", "ab"}, {"left", 0}, {"top", 0}}));
    ASSERT_EQ(button->mode(), WidgetButton::Mode::TextOnly);
    // Here the label is the view, so there is no background to align it to. It is placed by its
    // centre, and keeping the left edge at 0 means moving x to half the width whenever the text
    // changes: a width of 80 gives 40.
    EXPECT_EQ(button->view(), std::static_pointer_cast<DisplayObject>(button->label()));
    button->setLabel("a much longer text");
    // The point lies just inside the corner at (0, 0). A press and release passes through both
    // looks, which must not undo the placement made by setLabel.
    touch("began", 2, 2);
    touch("ended", 2, 2);
    EXPECT_NEAR(button->label()->x(), button->label()->width() / 2, 1e-9);
}

TEST_F(WidgetButtonTest, TheNameWidgetReachesTheToolkitWhoseNewButtonBuildsThisWidget) {
    // The order counts: the module is defined under its prefix and the short name is mapped to the
    // full one before load runs, and the lookups by name come last.
    widget_button::defineModule("qklibrary.");
    QKGlobals::setQKRequireConfig(Table::make({{"widget", "qklibrary.widgetLibrary.widget"}}));
    QKRequire::load();
    const Value toolkit = QKRequire::globalRequire("widget");
    ASSERT_TRUE(toolkit["newButton"].isFunction());
    ASSERT_TRUE(toolkit["newScrollView"].isFunction());
    const Value made = arg(toolkit["newButton"].asFunction()({Value(twoFrame())}), 0);
    auto button = made.as<WidgetButton>();
    ASSERT_TRUE(button);
    // The state and the view can also be read as properties with a leading underscore, and they
    // must agree with what the typed accessors return.
    EXPECT_EQ(button->getProperty("_pressedState"), Value("default"));
    EXPECT_EQ(button->getProperty("_view"), Value(button->view()));
    const Value direct = QKRequire::globalRequire("qklibrary.widgetLibrary.widget_button");
    // The module's own constructor takes the options and a theme table as two arguments, while the
    // toolkit's newButton is called with the options alone.
    EXPECT_TRUE(arg(direct["new"].asFunction()({Value(twoFrame()), Value(Table::make())}), 0).as<WidgetButton>());
}

// The frame is 110 x 50 units of the general sheet with a white label; pressed, the darker frame.
TEST_F(WidgetButtonTest, SnapshotOfBothLooks) {
    auto up = make(twoFrame());
    up->setPosition(160, 200);
    auto down = make(twoFrame());
    down->setPosition(160, 280);
    // The two buttons span y 175 to 225 and 255 to 305, so this touch presses just the lower one.
    // No ended phase follows: the button has to be held down when the picture is taken.
    touch("began", 160, 280);
    testing_support::expectSnapshot("widget-button-looks");
}

}  // namespace
}  // namespace qk
