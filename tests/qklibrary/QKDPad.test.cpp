/*
 * Tests a four-way pad whose buttons react to touches, by recording its events and comparing them
 * as text with their times. Touches go to the stage, which passes them to the pad; the pad finds
 * the button for the point, sends pressed, moved and released events, and repeats the press while
 * a button is held. Loop time stands still unless a test runs it, so the expected times are exact.
 * The last two tests draw the same pad through the headless and the SDL backend, the latter
 * pressed by a real mouse event.
 */
#include "qklibrary/QKDPad.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "KernelTestSupport.hpp"
#include "ScreenMetricsSupport.hpp"
#include "platform/backend/HeadlessBackend.hpp"
#include "platform/backend/SdlBackend.hpp"
#include "platform/display/ImageSheet.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTimer.hpp"
#include "support/Snapshot.hpp"

namespace qk {
namespace {

// A sheet in memory: frame "off" grey, frame "on" red, 30 x 30 each.
ImageSheetPtr padSheet() {
    // One bitmap holds both looks side by side: x 0 to 29 is the grey frame and x 30 to 59 the red
    // one.
    auto bitmap = std::make_shared<Bitmap>(60, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) bitmap->setPixel(x, y, x < 30 ? Color{0.5, 0.5, 0.5, 1} : Color{0.9, 0.1, 0.1, 1});
    ImageSheetOptions o;
    o.frames = {SheetFrame::rect(0, 0, 30, 30), SheetFrame::rect(30, 0, 30, 30)};
    return std::make_shared<ImageSheet>(bitmap, o);
}

// The frame indices count from 1 in the order of the sheet's frames, so "off" is 1 and "on" is 2.
TablePtr padSheetInfo() {
    return Table::make(
        {{"sheet",
          Table::make(
              {{"frames", Table::list({Value(Table::make({{"x", 0}, {"y", 0}, {"width", 30}, {"height", 30}})),
                                       Value(Table::make({{"x", 30}, {"y", 0}, {"width", 30}, {"height", 30}}))})}})},
         {"frameIndex", Table::make({{"off", 1}, {"on", 2}})}});
}

// Four buttons 40 units from the centre: the pad is 110 x 110, its sectors meet at its centre.
TablePtr padOptions(double x, double y, TablePtr extra = nullptr) {
    // The four buttons share one sheet and one info table; only their offsets differ. An offset of
    // 40 plus half of a 30 wide image reaches 55 from the centre, which gives the pad its 110.
    const ImageSheetPtr sheet = padSheet();
    const TablePtr info = padSheetInfo();
    const auto button = [&](double dx, double dy) {
        return Table::make({{"imageSheet", Value(sheet)},
                            {"sheetInfo", info},
                            {"defaultImageName", "off"},
                            {"overImageName", "on"},
                            {"xButtonOffset", dx},
                            {"yButtonOffset", dy}});
    };
    auto o = Table::make(
        {{"x", x},
         {"y", y},
         {"buttons",
          Table::make(
              {{"left", button(-40, 0)}, {"up", button(0, -40)}, {"right", button(40, 0)}, {"down", button(0, 40)}})}});
    // Applied after the defaults, so an extra entry replaces a default of the same name.
    if (extra)
        extra->forEach([&](const Value& k, const Value& v) {
            o->set(k, v);
            return true;
        });
    return o;
}

// The pad at (160, 300) with every "dPad" event written as "phase button @time".
class QKDPadTest : public testing_support::EngineTest {
protected:
    Stage& stage = engine.stage();
    std::vector<std::string> sent;
    std::vector<Value> targets;

    QKDPadTest() {
        testing_support::setExactScreen();
        // Without this the tests with several fingers could not have more than one touch under
        // way.
        stage.setMultitouchEnabled(true);
        QKTimer::load(loop);
        runtime.addEventListener(
            kDPadEvent, Function::fromVoid([this](const Values& a) {
                const Value& e = arg(a, 0);
                // With phase, button and time in one string, a single comparison covers the
                // events, their order and their timing.
                sent.push_back(e["phase"].asString() + " " + e["button"].asString() + " @" + Value(now()).toString());
                targets.push_back(e["target"]);
            }));
    }
    // The id tells the fingers apart; a touch has to keep its id from "began" to "ended".
    void touch(const char* phase, double x, double y, double id = 1) {
        stage.touch(TouchInput{id, phase, x, y, now()});
    }
};

TEST_F(QKDPadTest, SectorsMeetOnTheDiagonalsAndTheMarginCounts) {
    // Padding adds 10 on every side, 110 + 20 = 130, so the pad now reaches 65 from its centre.
    // That is why a point 62 below still counts and one 70 below does not.
    auto pad = QKDPad::new_(padOptions(160, 300, Table::make({{"padding", 10}})));
    EXPECT_DOUBLE_EQ(pad->width(), 130);
    struct Case {
        const char* label;
        double dx, dy;
        const char* button;
    };
    // Negative dy points up. On a diagonal two sectors tie: up wins both of its own, right wins
    // the lower right and down the lower left, so left wins none. The centre, where all four meet,
    // goes to up.
    for (const Case& c :
         {Case{"the centre", 0, 0, kDPadUp}, Case{"the diagonal between up and right", 30, -30, kDPadUp},
          Case{"the diagonal between right and down", 30, 30, kDPadRight},
          Case{"the diagonal between down and left", -30, 30, kDPadDown},
          Case{"the diagonal between left and up", -30, -30, kDPadUp}, Case{"left", -50, 5, kDPadLeft},
          Case{"in the margin below the down button", 0, 62, kDPadDown}, Case{"outside the pad", 0, 70, nullptr}}) {
        SCOPED_TRACE(c.label);
        const auto b = pad->buttonAt(160 + c.dx, 300 + c.dy);
        if (c.button) {
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->id(), Value(c.button));
        } else {
            EXPECT_EQ(b, nullptr);
        }
    }
}

// Sliding onto another button releases the old one before pressing the new one. Leaving the pad
// sends nothing and keeps the last button pressed until the finger lifts, so six touches give
// seven events.
TEST_F(QKDPadTest, SlidingFromButtonToButtonAndOffThePad) {
    auto pad = QKDPad::new_(padOptions(160, 300));
    touch("began", 120, 300);  // left
    touch("moved", 118, 302);
    touch("moved", 160, 260);  // up
    touch("moved", 120, 300);  // back to left
    touch("moved", 10, 10);    // off the pad: left stays pressed
    EXPECT_TRUE(pad->button(kDPadLeft)->isPressed());
    touch("ended", 10, 10);
    EXPECT_EQ(sent, (std::vector<std::string>{"pressed kDPadLeft @0", "moved kDPadLeft @0", "released kDPadLeft @0",
                                              "pressed kDPadUp @0", "released kDPadUp @0", "pressed kDPadLeft @0",
                                              "released kDPadLeft @0"}));
    // Events caused by a touch carry the pad as their target, unlike the repeats, which carry the
    // button.
    EXPECT_EQ(targets[0].as<DisplayObject>(), pad);
    EXPECT_FALSE(pad->button(kDPadLeft)->isPressed());
    EXPECT_TRUE(pad->focusedTouches().empty());
}

// A pressed button holds its touch's focus without a listener of its own: the pad hears the touch.
TEST_F(QKDPadTest, AButtonHoldingTheFocusPassesItsTouchToThePad) {
    auto pad = QKDPad::new_(padOptions(160, 300));
    touch("began", 200, 300);
    // Focus is kept per touch id, here the default 1.
    EXPECT_EQ(stage.focus(Value(1)), pad->button(kDPadRight));
    touch("moved", 160, 340);
    EXPECT_EQ(sent.back(), "pressed kDPadDown @0");
    // The focus goes along with the finger to the new button; left on the old one, it would no
    // longer match what is pressed.
    EXPECT_EQ(stage.focus(Value(1)), pad->button(kDPadDown));
}

TEST_F(QKDPadTest, HeldButtonsRepeatAfterTheHoldDelay) {
    // The delay of 300 is followed by a full refresh interval of 75 before the first repeat, at
    // 375. Further repeats come every 75, at 450 and 525, just inside the 530 that are run.
    auto pad = QKDPad::new_(padOptions(160, 300, Table::make({{"holdDelayTime", 300}})));
    touch("began", 160, 260);
    run(530);
    EXPECT_EQ(sent, (std::vector<std::string>{"pressed kDPadUp @0", "pressed kDPadUp @375", "pressed kDPadUp @450",
                                              "pressed kDPadUp @525"}));
    EXPECT_EQ(targets[1].as<DisplayObject>(), pad->button(kDPadUp));
    sent.clear();
    touch("ended", 160, 260);
    // Long enough for many more repeats, so the single released event shows that lifting the
    // finger stops them.
    run(1000);
    EXPECT_EQ(sent, (std::vector<std::string>{"released kDPadUp @530"}));
}

// A refresh time alone does not start repeating; only a hold delay does.
TEST_F(QKDPadTest, WithoutAHoldDelayNothingRepeats) {
    auto pad = QKDPad::new_(padOptions(160, 300, Table::make({{"holdRefreshTime", 10}})));
    touch("began", 160, 260);
    run(2000);
    EXPECT_EQ(sent, std::vector<std::string>{"pressed kDPadUp @0"});
}

TEST_F(QKDPadTest, TwoFingersAndTheNewestButtonRepeats) {
    auto pad = QKDPad::new_(padOptions(160, 300, Table::make({{"holdDelayTime", 300}})));
    touch("began", 120, 300, 1);  // left
    run(100);
    touch("began", 160, 340, 2);  // down
    run(100);
    touch("ended", 120, 300, 1);  // left lifts at 200: the delay starts again for down
    // Counted from 200, the delay and one interval end at 200 + 300 + 75 = 575. The clock stops at
    // 620, ahead of the next repeat at 650. Left never repeats, because down was pressed at 100,
    // before left's own delay had ended.
    run(420);
    EXPECT_EQ(sent, (std::vector<std::string>{"pressed kDPadLeft @0", "pressed kDPadDown @100",
                                              "released kDPadLeft @200", "pressed kDPadDown @575"}));
    // A second finger on a button another holds sends nothing, until it moves within it.
    sent.clear();
    touch("began", 162, 342, 3);
    EXPECT_TRUE(sent.empty());
    // The first move of the extra finger counts as its press, so the phase is "pressed" and not
    // "moved".
    touch("moved", 163, 343, 3);
    EXPECT_EQ(sent, std::vector<std::string>{"pressed kDPadDown @620"});
    // Releasing everything resets the looks and sends nothing.
    sent.clear();
    // Fingers 2 and 3 are still down at this point, so the silence afterwards also shows that the
    // repeat timer was stopped.
    pad->releaseAllButtons();
    run(1000);
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(pad->button(kDPadDown)->isPressed());
    EXPECT_TRUE(pad->pressedButtons().empty());
}

TEST_F(QKDPadTest, ThePadLetsTouchesThroughToWhatLiesBeneath) {
    auto beneath = std::make_shared<Rect>(320, 480);
    beneath->setPosition(160, 240);
    stage.insert(beneath);
    beneath->toBack();
    int heard = 0;
    // The rectangle lies under the pad and is hit by the same point, so it hears the touch only if
    // the pad, having sent its own event, does not claim it.
    beneath->addEventListener("touch", Function::fromValue([&](const Values&) {
                                  ++heard;
                                  return Value(true);
                              }));
    auto pad = QKDPad::new_(padOptions(160, 300));
    touch("began", 160, 260);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(QKDPadTest, DirectionsNeedTheirImagesOrFalse) {
    try {
        // "down" is left out here, which is not the same as false: a direction that is absent
        // still gets a button, and building it fails for want of images.
        QKDPad::new_(Table::make({{"buttons", Table::make({{"left", false}, {"up", false}, {"right", false}})}}));
        FAIL() << "the down button has no images";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "ERROR : QKUtil : imageFromImageSheet - missing input ");
    }
    auto options = padOptions(100, 100);
    // An explicit false leaves the button out. Its sector then answers null and does not fall to a
    // neighbour.
    options->get("buttons").asTable()->set("down", false);
    auto pad = QKDPad::new_(options);
    EXPECT_EQ(pad->button(kDPadDown), nullptr);
    EXPECT_EQ(pad->buttonAt(100, 140), nullptr);  // the down sector without its button
    // The defaults are filled into the given table, the position from the screen at first use.
    auto defaulted = padOptions(0, 0);
    // Setting nil takes the positions out again, so the constructor has to fill them in.
    defaulted->set("x", Value());
    defaulted->set("y", Value());
    QKDPad::new_(defaulted);
    EXPECT_EQ(defaulted->get("x"), Value(0));
    EXPECT_EQ(defaulted->get("y"), Value(315));
    EXPECT_EQ(defaulted->get("holdRefreshTime"), Value(75));
    // The filling goes down into the nested button tables, which receive their ids.
    EXPECT_EQ(defaulted->get("buttons")["left"]["id"], Value(kDPadLeft));
}

TEST_F(QKDPadTest, TheModuleDefinesItsGlobals) {
    // The definition has to come first, as the require below looks the module up by name.
    QKDPad::defineModule("qklibrary.");
    QKRequire::load();
    const Value module = QKRequire::globalRequire("qklibrary.QKDPad");
    ASSERT_TRUE(module["new"].isFunction());
    EXPECT_EQ(QKGlobals::get("kDPadEvent"), Value("dPad"));
    // A button's global has its own name as its value, while the event's global holds the shorter
    // "dPad".
    EXPECT_EQ(QKGlobals::get("kDPadDown"), Value("kDPadDown"));
}

TEST_F(QKDPadTest, SnapshotWithTheUpButtonPressed) {
    auto background = std::make_shared<Rect>(320, 480);
    background->setPosition(160, 240);
    background->setFillColor(0.1, 0.2, 0.3);
    stage.insert(background);
    auto pad = QKDPad::new_(padOptions(160, 300));
    touch("began", 160, 260);
    // The cast to a reference throws if the engine runs on another backend, so the test fails here
    // and not on a null pointer.
    auto& headless = dynamic_cast<HeadlessBackend&>(engine.backend());
    test::expectMatchesSnapshot(*headless.renderToBitmap(), "QKDPad-up-pressed");
}

// The same pad in the window (SDL's dummy driver), pressed with the mouse.
TEST(QKDPadWindow, SnapshotWithTheUpButtonPressedByTheMouse) {
    // SDL picks its video driver when video starts, so the variable must be set before the engine
    // is created. The dummy driver needs no display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    EngineOptions options = testing_support::kernelEngineOptions();
    options.backend = BackendKind::Sdl;
    options.windowWidth = 320;
    options.windowHeight = 480;
    Engine engine(options);
    testing_support::setExactScreen();
    QKTimer::load(engine.loop());
    auto background = std::make_shared<Rect>(320, 480);
    background->setPosition(160, 240);
    background->setFillColor(0.1, 0.2, 0.3);
    engine.stage().insert(background);
    auto pad = QKDPad::new_(padOptions(160, 300));
    auto& sdl = dynamic_cast<SdlBackend&>(engine.backend());
    SDL_Window* window = nullptr;
    // SDL finds windows by number and answers null for an unused one, so the first hit among the
    // low numbers is taken as the engine's window.
    for (Uint32 id = 1; id < 64 && !window; ++id) window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    // Zeroed first, so the fields not set below have defined values.
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.windowID = SDL_GetWindowID(window);
    down.button.button = SDL_BUTTON_LEFT;
    down.button.state = SDL_PRESSED;
    down.button.x = 160;
    down.button.y = 260;
    // SDL answers 1 when the event was queued, 0 when a filter dropped it and a negative number on
    // failure.
    ASSERT_EQ(SDL_PushEvent(&down), 1);
    // Pumping alone delivers the press; the loop has not stepped yet.
    sdl.pumpEvents();
    EXPECT_TRUE(pad->button(kDPadUp)->isPressed());
    // One step draws a frame with the pressed look before the window's pixels are read.
    engine.loop().step();
    BitmapPtr shown = sdl.windowPixels();
    ASSERT_NE(shown, nullptr);
    test::expectMatchesSnapshot(*shown, "QKDPad-up-pressed-window");
}

}  // namespace
}  // namespace qk
