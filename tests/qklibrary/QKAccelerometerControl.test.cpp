/*
 * Feeds made-up gravity readings to the engine's accelerometer and checks where the control puts
 * its pointer. A reading passes through the control's orientation, calibration and gains, moves
 * the pointer inside the rectangle, and goes out as a runtime event that the fixture keeps in
 * `last`. The control must be active for this, so the cases call activate before they tilt. The
 * remaining cases cover which orientations are followed and how options are filled in or refused.
 */
#include "qklibrary/QKAccelerometerControl.hpp"

#include <gtest/gtest.h>

#include <string>

#include "KernelTestSupport.hpp"
#include "ScreenMetricsSupport.hpp"
#include "platform/system/Accelerometer.hpp"
#include "qklibrary/QKGlobals.hpp"

namespace qk {
namespace {

// Controls on the exact 320 x 480 screen, fed readings of gravity only.
class QKAccelerometerControlTest : public testing_support::EngineTest {
protected:
    Accelerometer& accelerometer = engine.accelerometer();
    // The table of the latest control event, null until the first one arrives.
    TablePtr last;

    QKAccelerometerControlTest() {
        // Set before a control exists, because the control takes its default rectangle from the
        // screen metrics.
        testing_support::setExactScreen();
        runtime.addEventListener(kAccelerometerControlEvent,
                                 Function::fromVoid([this](const Values& a) { last = arg(a, 0).asTable(); }));
    }
    // Gravity across and along the device, with the last three values, the instant acceleration,
    // left at zero so that the running sums do not change.
    void tilt(double gx, double gy) { accelerometer.sendReading({gx, gy, -1, 0, 0, 0}); }
};

TEST_F(QKAccelerometerControlTest, TiltPlacesThePointerPerOrientation) {
    struct Case {
        const char* label;
        const char* orientation;
        double gx, gy;
        double x, y;
    };
    // A tilt moves the pointer from the centre (160, 240) by gravity times the full side: 0.25 g
    // across gives 160 + 0.25 * 320 = 240, and 0.25 g vertically gives 240 - 0.25 * 480 = 120.
    // Half a g therefore already reaches the edge.
    for (const Case& c :
         {Case{"flat", "portrait", 0, 0, 160, 240}, Case{"a quarter g right", "portrait", 0.25, 0, 240, 240},
          Case{"half a g right reaches the edge", "portrait", 0.5, 0, 320, 240},
          Case{"more stays at the edge", "portrait", 0.9, 0, 320, 240},
          Case{"positive vertical gravity goes up", "portrait", 0, 0.25, 160, 120},
          Case{"upside down mirrors both", "portraitUpsideDown", 0.25, 0.25, 80, 360},
          Case{"landscape takes the y axis across", "landscapeLeft", 0, 0.25, 240, 240},
          Case{"and the x axis up and down", "landscapeLeft", 0.25, 0, 160, 120},
          Case{"landscape right mirrors it", "landscapeRight", 0, 0.25, 80, 240}}) {
        SCOPED_TRACE(c.label);
        accelerometer.setOrientation(c.orientation);
        // All four orientations are listed because the default list holds only the two portrait
        // ones, and the landscape rows would be ignored.
        auto control = QKAccelerometerControl::new_(
            Table::make({{"suportedOrientations",
                          Table::list({"portrait", "portraitUpsideDown", "landscapeLeft", "landscapeRight"})}}));
        control->activate();
        tilt(c.gx, c.gy);
        ASSERT_NE(last, nullptr);
        EXPECT_DOUBLE_EQ(control->x(), c.x);
        EXPECT_DOUBLE_EQ(control->y(), c.y);
        EXPECT_EQ(last->get("name"), Value(kAccelerometerControlEvent));
        EXPECT_EQ(last->get("x"), Value(c.x));
        EXPECT_EQ(last->get("y"), Value(c.y));
        // Stops this control before the next row makes another, so that one control at a time
        // answers a reading.
        control->deactivate();
    }
}

TEST_F(QKAccelerometerControlTest, CalibrationMakesThePresentTiltLevelAndGainsInvert) {
    auto control = QKAccelerometerControl::new_(Table::make({{"yAcceleration", -1}}));
    control->activate();
    tilt(0.2, 0.1);
    EXPECT_DOUBLE_EQ(control->x(), 160 + 0.2 * 320);
    EXPECT_DOUBLE_EQ(control->y(), 240 + 0.1 * 480);  // inverted: down instead of up
    // Takes the latest reading as level, so the same tilt, which had put the pointer at (224,
    // 288), now leaves it in the centre.
    control->calibrate();
    tilt(0.2, 0.1);
    EXPECT_DOUBLE_EQ(control->x(), 160);
    EXPECT_DOUBLE_EQ(control->y(), 240);
    EXPECT_DOUBLE_EQ(last->get("xGravity").asNumber(), 0);
    // Instants add up into the running sums, which calibration and deactivation keep.
    accelerometer.sendReading({0.2, 0.1, -1, 0.05, 0, 0});
    // Two readings with an instant of 0.05 each bring the sum to 0.1.
    accelerometer.sendReading({0.2, 0.1, -1, 0.05, 0, 0});
    ASSERT_TRUE(control->xGravityTotal().has_value());
    EXPECT_NEAR(*control->xGravityTotal(), 0.1, 1e-12);
    control->deactivate();
    // A strong tilt after deactivation: an active control would have left the centre.
    tilt(0.5, 0.5);
    EXPECT_DOUBLE_EQ(control->x(), 160);
    EXPECT_NEAR(*control->xGravityTotal(), 0.1, 1e-12);
}

TEST_F(QKAccelerometerControlTest, OrientationsOutsideTheListAreIgnored) {
    auto control = QKAccelerometerControl::new_();
    EXPECT_EQ(control->suportedOrientations(), (std::vector<std::string>{"portrait", "portraitUpsideDown"}));
    control->activate();
    accelerometer.setOrientation("landscapeLeft");
    // Had the change been followed, the device's y axis would now run across, as in the landscape
    // rows above.
    EXPECT_EQ(control->horizontalAxis(), "x");
    accelerometer.setOrientation("portraitUpsideDown");
    EXPECT_EQ(control->xOrientation(), -1);
    // A control made while the device lies in an orientation it does not follow takes the first one.
    accelerometer.setOrientation("landscapeRight");
    auto other = QKAccelerometerControl::new_();
    EXPECT_EQ(other->xOrientation(), 1);
    EXPECT_EQ(other->horizontalAxis(), "x");
}

TEST_F(QKAccelerometerControlTest, TheRectangleIsTheScreenWhenTheModuleWasFirstUsedAndOptionsAreFilledIn) {
    auto options = Table::make({{"frequency", 30}});
    auto control = QKAccelerometerControl::new_(Value(options));
    // Missing options are written back into the caller's own table, while the frequency given
    // there is passed on to the accelerometer.
    EXPECT_EQ(options->get("xMax"), Value(320));
    EXPECT_EQ(options->get("yGravityScale"), Value(2));
    EXPECT_EQ(accelerometer.frequency(), 30);
    auto metrics = QKGlobals::screenMetrics();
    // A wider screen set later must not reach new controls, whose default right edge stays at 320.
    metrics.screenRight = 1000;
    QKGlobals::setScreenMetrics(metrics);
    auto later = QKAccelerometerControl::new_();
    EXPECT_EQ(later->xMax(), 320);
}

TEST_F(QKAccelerometerControlTest, AnEmptyOrientationListIsRefused) {
    try {
        // An empty list differs from a missing one: the missing list gets the portrait defaults,
        // the empty one throws.
        QKAccelerometerControl::new_(Table::make({{"suportedOrientations", Table::make()}}));
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "ERROR : GameControl : addAccelerometerControl - Suported orientations is empty!");
    }
}

}  // namespace
}  // namespace qk
