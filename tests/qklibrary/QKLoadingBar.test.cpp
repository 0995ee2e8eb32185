/*
 * Checks a loading bar whose fill images all move together towards one fraction, each at its own
 * rate. A value becomes a fraction of the range between minimum and maximum, and that fraction
 * sets the place or the scale of every image. The tests compare the target, which changes at once,
 * with the images, which follow in simulated time. They also cover the single completion call and
 * the operations reached as fields.
 */
#include "qklibrary/QKLoadingBar.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "qklibrary/QKFeatures.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

Value image() {
    return Value(Table::make({{"name", "assets/General/mask_life_bar.png"}, {"width", 100}, {"height", 10}}));
}
// An absent speed leaves the key out of the table, while a speed of 0 is stored as 0. The
// default-time test needs both forms.
Value entry(std::optional<double> speed, const char* animation = nullptr) {
    auto e = Table::make({{"image", image()}});
    if (speed) e->set("speed", *speed);
    if (animation) e->set("animation", animation);
    return Value(e);
}

// Calls bar:name(args ...) as the dynamic callers do: the operation read as a field of the bar.
Values callOperation(Object& bar, const char* name, Values args = {}) {
    // Needs a bar held by a shared pointer, which makeBar returns.
    const Value self(bar.shared_from_this());
    const Value operation = fieldOf(self, name);
    if (!operation.isFunction()) {
        ADD_FAILURE() << name << " is not a field of the bar";
        return {};
    }
    args.insert(args.begin(), self);
    return operation.asFunction()(args);
}

// One 100-unit fill image moving from x -100 (empty) to 0 (full).
class LoadingBarTest : public EngineTest {
protected:
    // The bar's speed of 0.1 is multiplied by the speed of the entry, so 100 units at entry speed
    // 1 take 1000 ms.
    LoadingBarPtr makeBar(TablePtr entries = Table::list({entry(1)}), double min = 0, double max = 100) {
        return QKLoadingBar::new_(
            Table::make({{"fillImages", Value(entries)}, {"minValue", min}, {"maxValue", max}, {"speed", 0.1}}));
    }
    // Not limited to the range 0 to 1: an x of 50 on the track from -100 to 0 reads as 1.5.
    static double fractionOf(const LoadingBarFill& f) { return (f.image->x() - f.initialX) / (f.finalX - f.initialX); }
};

TEST_F(LoadingBarTest, TheFractionShownIsTheDistanceFromTheMinimumUnclamped) {
    struct Case {
        const char* label;
        double value;
        double fraction;
    };
    for (const Case& c :
         {Case{"half", 50, 0.5}, Case{"above the maximum", 150, 1.5}, Case{"below the minimum", -20, 0.2}}) {
        SCOPED_TRACE(c.label);
        auto bar = makeBar();
        bar->setValue(c.value, false);
        EXPECT_DOUBLE_EQ(bar->percent(), c.fraction);
        EXPECT_DOUBLE_EQ(fractionOf(bar->fills()[0]), c.fraction);
        EXPECT_EQ(bar->value(), c.value);
    }
    // With equal limits there is no range to divide by; the bar stays at value 0 and percent 0,
    // and the requested 70 is not kept.
    auto flat = makeBar(Table::list({entry(1)}), 40, 40);
    flat->setValue(70, true);
    EXPECT_EQ(flat->value(), 0);
    EXPECT_EQ(flat->percent(), 0);
    EXPECT_EQ(fractionOf(flat->fills()[0]), 0);
}

TEST_F(LoadingBarTest, TheCompletionRunsOnceAfterTheSlowestImage) {
    // Three different rates and kinds: the second image runs at half speed and needs 2000 ms, so
    // it decides when the completion comes.
    auto bar = makeBar(Table::list({entry(1), entry(0.5), entry(1, "kLoadingBarAnimationScale")}));
    int completed = 0;
    bar->setPercent(1, true, Function::fromVoid([&](const Values&) { ++completed; }));
    run(1000 + 50);  // 100 units at 0.1 x 1 a ms
    EXPECT_EQ(fractionOf(bar->fills()[0]), 1);
    EXPECT_LT(fractionOf(bar->fills()[1]), 1);
    EXPECT_EQ(completed, 0);
    run(1000);
    EXPECT_EQ(fractionOf(bar->fills()[1]), 1);
    EXPECT_EQ(bar->fills()[2].image->xScale(), 1);
    EXPECT_EQ(completed, 1);
    // A further second shows that the completion is not repeated.
    run(1000);
    EXPECT_EQ(completed, 1);
}

TEST_F(LoadingBarTest, AnEntryWithoutASpeedTakesTheEnginesDefaultTime) {
    for (const auto& [label, speed] :
         std::vector<std::pair<const char*, std::optional<double>>>{{"absent", {}}, {"zero", 0.0}}) {
        SCOPED_TRACE(label);
        auto bar = makeBar(Table::list({entry(speed)}));
        bar->setValue(100, true);
        // The default time must lie between 450 and 550 ms, for a missing speed as well as for 0.
        run(450);
        EXPECT_LT(fractionOf(bar->fills()[0]), 1);
        // Dividing the distance by a speed of 0 would give no finite time, so the position is
        // checked as well.
        EXPECT_TRUE(std::isfinite(bar->fills()[0].image->x()));
        run(100);
        EXPECT_EQ(fractionOf(bar->fills()[0]), 1);
    }
}

TEST_F(LoadingBarTest, ScaleEntriesGrowFromTheMinimumScale) {
    auto bar = makeBar(Table::list({entry(1, "kLoadingBarAnimationScale")}));
    EXPECT_DOUBLE_EQ(bar->fills()[0].image->xScale(), 0.001);
    bar->setPercent(0.5, false);
    // The scale runs from 0.001 to 1, so a half gives 0.001 + 0.4995 = 0.5005.
    EXPECT_DOUBLE_EQ(bar->fills()[0].image->xScale(), 0.001 + 0.5 * 0.999);
    EXPECT_EQ(bar->fills()[0].image->yScale(), 1);
}

TEST_F(LoadingBarTest, ABarWithoutFillImagesRaises) {
    try {
        QKLoadingBar::new_(Table::make());
        // Reached only if the constructor function returns, so a missing error fails the test.
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "ERROR : QKLoadingBar : new - fillImages is required");
    }
}

TEST_F(LoadingBarTest, ItsOperationsAreFieldsCalledWithTheBarFirst) {
    auto bar = makeBar();
    int completed = 0;
    callOperation(*bar, "setValue",
                  {Value(50), Value(true), Value(Function::fromVoid([&](const Values&) { ++completed; }))});
    // Half the track takes 500 ms, so the bar is paused while still moving.
    run(200);
    callOperation(*bar, "pause");
    const double held = fractionOf(bar->fills()[0]);
    run(1000);
    EXPECT_EQ(fractionOf(bar->fills()[0]), held);
    callOperation(*bar, "resume");
    run(1000);
    EXPECT_DOUBLE_EQ(fractionOf(bar->fills()[0]), 0.5);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(bar->getProperty("value"), Value(50));
    callOperation(*bar, "setPercent", {Value(1), Value(true)});
    run(100);
    callOperation(*bar, "stop");
    const double stopped = fractionOf(bar->fills()[0]);
    run(2000);
    EXPECT_EQ(fractionOf(bar->fills()[0]), stopped);
    // After a stop the percent property still gives the target 1, although the image halted near
    // 0.6.
    EXPECT_EQ(bar->getProperty("percent"), Value(1));
    callOperation(*bar, "setPercent", {Value(0.25)});
    EXPECT_DOUBLE_EQ(fractionOf(bar->fills()[0]), 0.25) << "not animated without the flag";
}

}  // namespace
}  // namespace qk
