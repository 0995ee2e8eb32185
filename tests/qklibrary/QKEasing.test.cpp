/*
 * Pins the numbers of the easing helpers: ready-made curves, Bezier curves, combinators that build
 * a new easing from given ones, and the bridge to script function values. The easings here take
 * time, duration, start and change in that order, and the two local curves serve as input for the
 * combinators. The last test follows the named easings through a callback and then through load
 * into the platform's registry.
 */
#include "qklibrary/QKEasing.hpp"

#include <gtest/gtest.h>

#include <map>

#include "platform/tween/Easing.hpp"

namespace qk {
namespace {

using E = QKEasing;

double linear(double t, double d, double b, double c) { return b + c * t / d; }
double outQuad(double t, double d, double b, double c) {
    t /= d;
    return -c * t * (t - 2) + b;
}

TEST(Easing, TheExtraEasings) {
    // The loop reaches the full change at half the duration and is back at the start at its end:
    // 250 of 1000 gives 5 of 10, 500 gives 10, 1000 gives 0.
    EXPECT_DOUBLE_EQ(E::continuousLoop(250, 1000, 0, 10), 5);
    EXPECT_DOUBLE_EQ(E::continuousLoop(500, 1000, 0, 10), 10);
    EXPECT_DOUBLE_EQ(E::continuousLoop(1000, 1000, 0, 10), 0);
    EXPECT_DOUBLE_EQ(E::outInQuad(0, 100, 2, 10), 2);
    EXPECT_DOUBLE_EQ(E::outInQuad(50, 100, 2, 10), 7);
    EXPECT_DOUBLE_EQ(E::outInQuad(100, 100, 2, 10), 12);
    // Decelerating before the midpoint, accelerating after it.
    EXPECT_GT(E::outInQuad(25, 100, 0, 10), 2.5);
    EXPECT_LT(E::outInQuad(75, 100, 0, 10), 7.5);
    EXPECT_EQ(E::constantFrom(40, 100, 3, 9), 3);
    EXPECT_EQ(E::constant(7)(1, 2, 3, 4), 7);
    // A negative time and a zero duration do no harm, since the arguments are ignored.
    EXPECT_EQ(E::constant(7)(-5, 0, 0, 0), 7);
}

TEST(Easing, BezierCurvesOfControlFractions) {
    // The numbers are control points as fractions of the change. Two points give a straight line;
    // 0, 0, 1, 1 give the cubic 3u²(1-u) + u³, which is the 3u² - 2u³ expected below.
    auto straight = E::bezier1D({0, 1});
    auto smooth = E::bezier1D({0, 0, 1, 1});
    for (double u : {0.0, 0.1, 0.5, 0.8, 1.0}) {
        EXPECT_NEAR(straight(u * 200, 200, 5, 10), 5 + 10 * u, 1e-9);
        EXPECT_NEAR(smooth(u * 200, 200, 5, 10), 5 + 10 * (3 * u * u - 2 * u * u * u), 1e-9);
    }
    EXPECT_THROW(E::bezier1D({}), Error);
}

TEST(Easing, CombinatorsOfTheLinearEasing) {
    const double d = 1000, b = 10, c = 40;
    auto loop = E::loopEasing(linear);
    EXPECT_DOUBLE_EQ(loop(0, d, b, c), b);
    EXPECT_DOUBLE_EQ(loop(500, d, b, c), b + c);
    EXPECT_DOUBLE_EQ(loop(1000, d, b, c), b);

    // The phase moves the time forward and wraps at the duration: time 0 reads linear at 250, and
    // 750 reads it at 1000, which counts as 0 again.
    auto phased = E::phaseFracEasing(linear, 0.25);
    EXPECT_DOUBLE_EQ(phased(0, d, b, c), b + c / 4);
    EXPECT_DOUBLE_EQ(phased(750, d, b, c), b);
    // Here the phase is in time units. Minus 250 at time 0 wraps round to 750, hence three
    // quarters of the change.
    auto negative = E::phaseEasing(linear, -250);
    EXPECT_DOUBLE_EQ(negative(0, d, b, c), b + c * 0.75);
    EXPECT_DOUBLE_EQ(negative(250, d, b, c), b);

    // On a straight line both combinators give the same values, so one set of expectations serves
    // for the two.
    for (auto e : {E::reverseEasing(linear), E::mirrorEasing(linear)}) {
        EXPECT_DOUBLE_EQ(e(0, d, b, c), b + c);
        EXPECT_DOUBLE_EQ(e(250, d, b, c), b + c * 0.75);
        EXPECT_DOUBLE_EQ(e(1000, d, b, c), b);
    }

    auto zigzag = E::zigZagEasings(linear, linear);
    EXPECT_DOUBLE_EQ(zigzag(250, d, b, c), b + c / 2);
    EXPECT_DOUBLE_EQ(zigzag(500, d, b, c), b + c);
    EXPECT_DOUBLE_EQ(zigzag(750, d, b, c), b + c / 2);

    auto concat = E::concatEasingsFrac(linear, linear, 0.25);
    // Time 250 still belongs to the first easing, which ends at the full change. The second begins
    // again from the start value, so at 251 it has done 1 of its 750 steps. Without a fraction the
    // split is at half the duration.
    EXPECT_DOUBLE_EQ(concat(250, d, b, c), b + c);
    EXPECT_NEAR(concat(251, d, b, c), b + c * (1.0 / 750), 1e-9);
    EXPECT_DOUBLE_EQ(E::concatEasingsFrac(linear, linear)(500, d, b, c), b + c);
}

TEST(Easing, ChoppingKeepsTheEndsAndTheShapeOfThePart) {
    const double d = 1000, b = 10, c = 40;
    auto chopped = E::chopEasing(outQuad, 0.5, 1);
    EXPECT_NEAR(chopped(0, d, b, c), b, 1e-9);
    EXPECT_NEAR(chopped(1000, d, b, c), b + c, 1e-9);
    // Slowing down all the way: each step gains less than the one before.
    double previous = chopped(0, d, b, c), gain = 1e9;
    for (double t = 100; t <= 1000; t += 100) {
        const double value = chopped(t, d, b, c);
        EXPECT_LT(value - previous, gain);
        gain = value - previous;
        previous = value;
    }
    // The chopped part has no change between its ends, so there is no range to scale by; the
    // result has to stay at the start value and not turn into NaN.
    auto flat = E::chopEasing(E::constantFrom, 0.2, 0.7);
    for (double t : {0.0, 300.0, 1000.0}) EXPECT_EQ(flat(t, d, b, c), b);

    // The one-dimensional form is given duration, start and change up front, and what it returns
    // takes just time and duration.
    auto once = E::chopEasing1D(outQuad, 0.5, 1, d, b, c);
    for (double t : {0.0, 333.0, 1000.0}) EXPECT_NEAR(once(t, d), chopped(t, d, b, c), 1e-9);
    auto onceFlat = E::chopEasing1D(E::constantFrom, 0, 1, d, b, c);
    EXPECT_EQ(onceFlat(500, d), b);
}

TEST(Easing, FunctionValuesAndTheNamedEasingsTheModuleInstalls) {
    Function f = E::toFunction(E::continuousLoop);
    EXPECT_EQ(f(values(250, 1000, 0, 10)), (Values{5}));
    EXPECT_DOUBLE_EQ(E::fromFunction(f)(500, 1000, 0, 10), 10);

    std::map<std::string, Function> installed;
    E::installNamedEasings(
        [&](std::string_view name, const Function& easing) { installed[std::string(name)] = easing; });
    ASSERT_EQ(installed.size(), 2u);
    EXPECT_EQ(installed["outInQuad"](values(50, 100, 2, 10)), (Values{7}));
    EXPECT_EQ(installed["continuousLoop"](values(500, 1000, 0, 10)), (Values{10}));

    E::load();
    const Easing* outIn = qk::easing::find("outInQuad");
    ASSERT_NE(outIn, nullptr);
    EXPECT_DOUBLE_EQ((*outIn)(50, 100, 2, 10), 7);
    ASSERT_NE(qk::easing::find("continuousLoop"), nullptr);
}

}  // namespace
}  // namespace qk
