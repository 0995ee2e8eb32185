/*
 * Checks a bar made of several fill images, each worth a fixed amount, that fill one after another
 * and drain in reverse. A value is split into full images and a part of the next, and the images
 * are read back as fractions of their track. Animated changes are sampled in the middle of a step,
 * so that the order shows and not just the end state. Further tests cover the other animations,
 * the labelled variant with its counting text, and access by field and by module name.
 */
#include "qklibrary/QKLifeBar.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKModules.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKTransitionImproved.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

Value segment() {
    return Value(Table::make({{"name", "assets/General/mask_life_bar.png"}, {"width", 20}, {"height", 10}}));
}

// Calls bar:name(args ...) as the dynamic callers do: the operation read as a field of the bar.
Values callOperation(Object& bar, const char* name, Values args = {}) {
    // Takes shared ownership of the bar, so it must already belong to a shared pointer.
    const Value self(bar.shared_from_this());
    const Value operation = fieldOf(self, name);
    if (!operation.isFunction()) {
        ADD_FAILURE() << name << " is not a field of the bar";
        return {};
    }
    // The operation expects the bar as its first value, ahead of the caller's arguments.
    args.insert(args.begin(), self);
    return operation.asFunction()(args);
}

class LifeBarTest : public EngineTest {
protected:
    // Five segments worth 1 each, moving 20 units from x -20 (empty) to 0 (full) at 0.1 unit a ms:
    // 200 ms a segment.
    LifeBarPtr makeBar(double initialValue = 0, TablePtr extra = nullptr) {
        auto images = Table::list({segment(), segment(), segment(), segment(), segment()});
        auto options = Table::make({{"fillImages", Value(images)},
                                    {"barValue", 1},
                                    {"speed", 0.1},
                                    {"initialValue", initialValue},
                                    {"mask", "assets/General/mask_life_bar.png"}});
        // Written after the defaults, so an extra entry with the same key replaces the one above.
        if (extra)
            for (const auto& [k, v] : extra->entries()) options->set(k, v);
        return QKLifeBar::new_(options);
    }
    // Each image's fraction along its track.
    static std::vector<double> fractions(const LifeBarPtr& bar) {
        // An x of -10 on the track from -20 to 0 gives (-10 + 20) / (0 + 20) = 0.5. Dividing by
        // the track's length makes the result independent of the image width.
        std::vector<double> out;
        for (const auto& image : bar->fillImages())
            out.push_back((image->x() - bar->initialX()) / (bar->finalX() - bar->initialX()));
        return out;
    }
    // The fixed text for the case without an error makes a missing exception fail the comparison
    // instead of passing unseen.
    static std::string errorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const Error& e) {
            return e.what();
        }
        return "no error";
    }
};

// With images worth 1, a value of 2.5 fills two and half of the third. A value of 7 can fill no
// more than five, but value() still returns 7.
TEST_F(LifeBarTest, AValueFillsWholeImagesThenAPartOfTheNextAndStaysUncapped) {
    struct Case {
        const char* label;
        double value;
        std::vector<double> fractions;
    };
    for (const Case& c :
         {Case{"two and a half", 2.5, {1, 1, 0.5, 0, 0}}, Case{"past the last image", 7, {1, 1, 1, 1, 1}},
          Case{"zero", 0, {0, 0, 0, 0, 0}}, Case{"exactly two", 2, {1, 1, 0, 0, 0}}}) {
        SCOPED_TRACE(c.label);
        auto bar = makeBar();
        bar->setValue(c.value, false);
        EXPECT_EQ(fractions(bar), c.fractions);
        EXPECT_EQ(bar->value(), c.value);
    }
    auto bar = makeBar(3);
    EXPECT_EQ(fractions(bar), (std::vector<double>{1, 1, 1, 0, 0}));
    EXPECT_EQ(bar->initialX(), -20);
    EXPECT_EQ(bar->finalX(), 0);
}

TEST_F(LifeBarTest, FillingGoesInOrderAndDrainingFromTheLastImage) {
    // Starts with two images full, so the animation to 5 has three steps of 200 ms and needs 600
    // ms; the three runs below add up to 720.
    auto bar = makeBar(2);
    int completed = 0;
    bar->setValue(5, true, Function::fromVoid([&](const Values&) { ++completed; }));
    run(100);
    EXPECT_EQ(fractions(bar)[0], 1);
    EXPECT_EQ(fractions(bar)[1], 1);
    EXPECT_GT(fractions(bar)[2], 0);  // image 2 was full already: its step took no time
    EXPECT_EQ(fractions(bar)[3], 0);
    // At 300 ms the third image is done and the fourth is about halfway, while the fifth has not
    // moved.
    run(200);
    EXPECT_EQ(fractions(bar)[2], 1);
    EXPECT_GT(fractions(bar)[3], 0);
    EXPECT_EQ(fractions(bar)[4], 0);
    run(420);
    EXPECT_EQ(fractions(bar), (std::vector<double>{1, 1, 1, 1, 1}));
    EXPECT_EQ(completed, 1);

    // Draining from 5 to 2 also takes three steps of 200 ms, in the order fifth, fourth, third.
    // The first two images stay full throughout.
    bar->setValue(2, true);
    run(100);
    EXPECT_LT(fractions(bar)[4], 1);
    EXPECT_EQ(fractions(bar)[3], 1);
    run(200);
    EXPECT_EQ(fractions(bar)[4], 0);
    EXPECT_LT(fractions(bar)[3], 1);
    EXPECT_EQ(fractions(bar)[2], 1);
    run(420);
    EXPECT_EQ(fractions(bar), (std::vector<double>{1, 1, 0, 0, 0}));
}

// Each animation acts on another property, so a case brings its own reader. The last two change
// the mask of the group and the others change the image itself.
TEST_F(LifeBarTest, EachAnimationBringsItsPropertyToTheFraction) {
    struct Case {
        const char* animation;
        double value;
        std::function<double(const LifeBar&)> read;
        double expected;
    };
    // The bars here have a single image, so the first one stands for the whole fill.
    const auto image = [](const LifeBar& b) { return b.fillImages()[0]; };
    for (const Case& c :
         {Case{"kLifeBarAnimationScaleFill", 0.5, [&](const LifeBar& b) { return image(b)->xScale(); }, 0.5},
          Case{"kLifeBarAnimationScaleFill", 0, [&](const LifeBar& b) { return image(b)->xScale(); }, 0.00001},
          Case{"kLifeBarAnimationRotate", 0.5, [&](const LifeBar& b) { return image(b)->rotation(); }, 45},
          Case{"kLifeBarAnimationMoveMask", 0.5, [](const LifeBar& b) { return b.fillGroup()->maskX(); }, -10},
          Case{"kLifeBarAnimationScaleMask", 0.25, [](const LifeBar& b) { return b.fillGroup()->maskScaleX(); },
               0.25}}) {
        SCOPED_TRACE(std::string(c.animation) + " at " + std::to_string(c.value));
        auto bar = QKLifeBar::new_(Table::make({{"fillImages", Value(Table::list({segment()}))},
                                                {"barValue", 1},
                                                {"finalAngle", 90},
                                                {"animation", c.animation},
                                                {"mask", "assets/General/mask_life_bar.png"}}));
        bar->setValue(c.value, false);
        EXPECT_DOUBLE_EQ(c.read(*bar), c.expected);
        // None of the animations may change the height.
        EXPECT_EQ(image(*bar)->yScale(), 1);
    }
}

TEST_F(LifeBarTest, FixedTimeAnimatesEveryStepInTheAnimationTime) {
    // At the usual speed a step would take 200 ms. With the fixed time it takes 100, so the second
    // image is under way at 120 ms and full at 220.
    auto bar = makeBar(0, Table::make({{"isFixedTime", true}, {"animationTime", 100}}));
    bar->setValue(2, true);
    run(100 + 20);  // image 1 done, image 2 under way
    EXPECT_EQ(fractions(bar)[0], 1);
    EXPECT_LT(fractions(bar)[1], 1);
    run(100);
    EXPECT_EQ(fractions(bar)[1], 1);
}

TEST_F(LifeBarTest, StopLeavesTheFillWhereItWas) {
    auto bar = makeBar();
    bar->setValue(3, true);
    // Half of the 600 ms that three images need, so the stop falls in the middle of the second
    // one.
    run(300);
    bar->stop();
    const auto at = fractions(bar);
    run(1000);
    EXPECT_EQ(fractions(bar), at);
    // The value is the target that was asked for, so it does not fall back to what the stopped
    // fill shows.
    EXPECT_EQ(bar->value(), 3);
}

TEST_F(LifeBarTest, ABarWithoutFillImagesOrANeededMaskRaisesNamingIt) {
    struct Case {
        const char* label;
        TablePtr options;
        const char* message;
    };
    for (const Case& c :
         {Case{"no fill images", Table::make(), "ERROR : QKLifeBar : new - fillImages needs at least one image"},
          Case{"scale mask without a mask",
               Table::make({{"fillImages", Value(Table::list({segment()}))},
                            {"mask", false},
                            {"animation", "kLifeBarAnimationScaleMask"}}),
               "ERROR : QKLifeBar : new - kLifeBarAnimationScaleMask needs a mask"}}) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(errorOf([&] { QKLifeBar::new_(c.options); }), c.message);
    }
}

TEST_F(LifeBarTest, ALabelledBarCountsItsValueOverTheTotal) {
    // Five images worth 2 each match the total of 10, so a full bar and a full count coincide.
    auto bar = QKLifeBar::newLabeled(
        Table::make({{"fillImages", Value(Table::list({segment(), segment(), segment(), segment(), segment()}))},
                     {"barValue", 2},
                     {"totalValue", 10},
                     {"speed", 0.1},
                     {"mask", "assets/General/mask_life_bar.png"},
                     {"labelStyle", Value(Table::make({{"size", 12}, {"color", Value(Table::list({1, 1, 1}))}}))}}));
    EXPECT_EQ(bar->label()->getProperty("text"), Value("0/10"));
    bar->setValue(7, true);
    // The label counts along with the fill: 100 ms in, it has left the old value and not yet
    // reached the new one.
    run(100);
    EXPECT_NE(bar->label()->getProperty("text"), Value("0/10"));
    EXPECT_NE(bar->label()->getProperty("text"), Value("7/10"));
    run(2000);
    EXPECT_EQ(bar->label()->getProperty("text"), Value("7/10"));
    EXPECT_EQ(bar->value(), 7);
    // 7 divided by 2 is 3.5, so three images are full and the fourth is at half its track, x -10.
    EXPECT_EQ(bar->fillImages()[3]->x(), bar->initialX() + 0.5 * (bar->finalX() - bar->initialX()));
    // Without animation the label changes at once, with no time run.
    bar->setValue(2, false);
    EXPECT_EQ(bar->label()->getProperty("text"), Value("2/10"));
}

TEST_F(LifeBarTest, ItsOperationsAreFieldsCalledWithTheBarFirst) {
    auto bar = makeBar();
    int completed = 0;
    callOperation(*bar, "setValue",
                  {Value(2.5), Value(true), Value(Function::fromVoid([&](const Values&) { ++completed; }))});
    // 2.5 images need 500 ms, so the pause comes during the first image and the later run of 1000
    // ms is ample.
    run(100);
    callOperation(*bar, "pause");
    const auto held = fractions(bar);
    run(1000);
    EXPECT_EQ(fractions(bar), held);
    callOperation(*bar, "resume");
    run(1000);
    EXPECT_EQ(fractions(bar), (std::vector<double>{1, 1, 0.5, 0, 0}));
    EXPECT_EQ(completed, 1);
    callOperation(*bar, "setValue", {Value(5), Value(true)});
    run(100);
    callOperation(*bar, "stop");
    const auto stopped = fractions(bar);
    run(2000);
    EXPECT_EQ(fractions(bar), stopped);
    // Also shows that a stopped bar accepts a new value, and that it moves at once when the flag
    // is left out.
    callOperation(*bar, "setValue", {Value(1)});
    EXPECT_EQ(fractions(bar), (std::vector<double>{1, 0, 0, 0, 0})) << "not animated without the flag";
    // The position counts the arguments after the bar, so the callback is #3 although it is the
    // fourth value passed.
    EXPECT_EQ(errorOf([&] {
                  callOperation(*bar, "setValue", {Value(1), Value(false), Value(3)});
              }),
              "bad argument #3 to 'setValue' (function expected, got number)");

    // The labelled bar's setValue is its own: the label follows.
    auto labelled = QKLifeBar::newLabeled(
        Table::make({{"fillImages", Value(Table::list({segment(), segment()}))},
                     {"barValue", 1},
                     {"totalValue", 2},
                     {"mask", "assets/General/mask_life_bar.png"},
                     {"labelStyle", Value(Table::make({{"size", 12}, {"color", Value(Table::list({1, 1, 1}))}}))}}));
    callOperation(*labelled, "setValue", {Value(1), Value(false)});
    EXPECT_EQ(labelled->label()->getProperty("text"), Value("1/2"));
    EXPECT_EQ(labelled->value(), 1);
}

TEST_F(LifeBarTest, TheBarsAreReachedByNameThroughTheModuleList) {
    // The modules are defined first and the loader is started next; only then are they required by
    // name.
    QKModules::defineModules("qklibrary.");
    QKRequire::load();
    struct Case {
        const char* name;
        const char* constant;
    };
    for (const Case& c :
         {Case{"qklibrary.QKLifeBar", "kLifeBarAnimationScaleFill"},
          Case{"qklibrary.QKLoadingBar", "kLoadingBarAnimationScale"}, Case{"qklibrary.QKPowerBar", nullptr}}) {
        SCOPED_TRACE(c.name);
        const Value module = QKRequire::globalRequire(c.name);
        ASSERT_TRUE(module.isTable());
        EXPECT_TRUE(module["new"].isFunction());
        if (c.constant) {
            // Each constant holds its own name as text, which is why the tests above can pass the
            // name directly as the animation.
            EXPECT_EQ(module[c.constant], Value(c.constant));
        }
    }
    // One image worth 2 cannot show 9, yet the value property must still give 9: the initial value
    // is not capped either.
    const Values made = QKRequire::globalRequire("qklibrary.QKLifeBar")["new"].asFunction()(
        {Value(Table::make({{"fillImages", Value(Table::list({segment()}))}, {"barValue", 2}, {"initialValue", 9}}))});
    ASSERT_TRUE(made.at(0).as<LifeBar>());
    EXPECT_EQ(made.at(0).as<LifeBar>()->getProperty("value"), Value(9));
}

}  // namespace
}  // namespace qk
