/*
 * Checks the engine's own set of easings, which take time, start, change and duration, unlike the
 * platform's order. Compile-time checks keep the two orders from being mixed. The tests then walk
 * the table of easings for their end points, compare values in between with closed formulas, and
 * look at the lookup by name with its fallback to linear.
 */
#include "qklibrary/QKEasings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <type_traits>

#include "platform/tween/Easing.hpp"
#include "qklibrary/QKEasing.hpp"

namespace qk {
namespace {

// The engine's easings take (t, b, c, d), the platform's and QKEasing's (t, d, b, c): with one C++
// signature for both orders, a mix would compile and give the wrong values, so it must not compile.
static_assert(!std::is_constructible_v<Easing, improvedEasing::Easing>);
static_assert(!std::is_constructible_v<QKEasing::Easing, improvedEasing::Easing>);
static_assert(!std::is_constructible_v<improvedEasing::Easing, decltype(&easing::outQuad)>);
static_assert(!std::is_constructible_v<improvedEasing::Easing, QKEasing::Easing>);
// Convertibility is checked besides construction because a plain function name passed as an
// argument would take that route.
static_assert(!std::is_convertible_v<decltype(&QKEasing::outInQuad), improvedEasing::Easing>);
// Since both names mean one type, the checks against either cover the whole
// time-duration-start-change side.
static_assert(std::is_same_v<QKEasing::Easing, Easing>);

TEST(Easings, ThereAreThirtyOneAndEachRunsFromStartToEnd) {
    ASSERT_EQ(improvedEasing::end() - improvedEasing::begin(), 31);
    for (const auto* e = improvedEasing::begin(); e != improvedEasing::end(); ++e) {
        // A negative and a zero change are included because the elastic curves work with the size
        // of the change, where a sign or a division by zero would show.
        for (double c : {100.0, -40.0, 0.0}) {
            EXPECT_NEAR(e->function.ease(0, 10, c, 500), 10, 1e-9) << e->name << " c=" << c;
            EXPECT_NEAR(e->function.ease(500, 10, c, 500), 10 + c, 1e-9) << e->name << " c=" << c;
        }
    }
}

TEST(Easings, KnownValuesInBetween) {
    struct Case {
        const char* name;
        // With a duration of 1 the time is the fraction itself. inOutQuad at 0.25 is halfway
        // through its first half: 0.5 * 0.5² = 0.125. outBounce at 1 / 2.75 gives 7.5625 / 2.75² =
        // 1.
        double t;
        double expected;
    };
    // Over d = 1 from 0 to 1.
    const Case cases[] = {
        {"linear", 0.25, 0.25},
        {"inQuad", 0.5, 0.25},
        {"outQuad", 0.5, 0.75},
        {"inOutQuad", 0.25, 0.125},
        {"inCubic", 0.5, 0.125},
        {"outCubic", 0.5, 0.875},
        {"inQuart", 0.5, 0.0625},
        {"inQuint", 0.5, 0.03125},
        {"inOutCubic", 0.5, 0.5},
        {"inExpo", 0.5, std::pow(2, -5)},
        {"outExpo", 0.5, 1 - std::pow(2, -5)},
        {"inOutExpo", 0.5, 0.5},
        {"inSine", 0.5, 1 - std::cos(M_PI / 4)},
        {"outSine", 0.5, std::sin(M_PI / 4)},
        {"inOutSine", 0.5, 0.5},
        {"inCirc", 0.5, 1 - std::sqrt(0.75)},
        {"outCirc", 0.5, std::sqrt(0.75)},
        {"inOutCirc", 0.5, 0.5},
        // Each bounce touches the end value at its breakpoint.
        {"outBounce", 1 / 2.75, 1},
        {"outBounce", 2 / 2.75, 1},
        {"outBounce", 2.5 / 2.75, 1},
        {"inBounce", 0.5, 1 - (7.5625 * (0.5 - 1.5 / 2.75) * (0.5 - 1.5 / 2.75) + 0.75)},
        {"inOutBounce", 0.5, 0.5},
        {"inBack", 0.5, 0.25 * (2.70158 * 0.5 - 1.70158)},
        {"outBack", 0.5, 1 + 0.25 * (-2.70158 * 0.5 + 1.70158)},
    };
    for (const Case& c : cases) {
        // A misspelt name in the table would not fail the lookup: byName would answer linear, and
        // the row would be compared with that curve.
        EXPECT_NEAR(improvedEasing::byName(c.name).ease(c.t, 0, 1, 1), c.expected, 1e-9) << c.name << " at " << c.t;
    }
}

TEST(Easings, BackOvershootsAndElasticOscillatesAroundTheEnd) {
    // At 0.2 the curve gives 0.04 * (2.70158 * 0.2 - 1.70158), about -0.046, so it first pulls
    // back below the start.
    EXPECT_LT(improvedEasing::inBack.ease(0.2, 0, 1, 1), 0);
    EXPECT_GT(improvedEasing::outBack.ease(0.8, 0, 1, 1), 1);
    EXPECT_GT(improvedEasing::outElastic.ease(0.1, 0, 1, 1), 1);
    // A negative change swings the other way.
    EXPECT_LT(improvedEasing::outElastic.ease(0.1, 0, -1, 1), -1);
    // With no change every elastic easing stays at its start.
    for (auto e : {improvedEasing::inElastic, improvedEasing::outElastic, improvedEasing::inOutElastic}) {
        // The comparison is exact on purpose: with no change even a tiny swing, or a NaN, would be
        // wrong.
        for (double t : {0.1, 0.33, 0.5, 0.77}) EXPECT_EQ(e.ease(t, 7, 0, 1), 7);
    }
}

TEST(Easings, NamesBouncePartnersAndTheLinearFallback) {
    struct Case {
        const char* name;
        const char* partner;
    };
    const Case cases[] = {{"linear", "linear"},       {"inQuad", "outQuad"},     {"outQuad", "inQuad"},
                          {"inOutQuad", "inOutQuad"}, {"inBounce", "outBounce"}, {"outElastic", "inElastic"},
                          {"inOutBack", "inOutBack"}, {"unknown", "linear"}};
    // In and out swap places, inOut and linear are their own partners, and an unknown name gets
    // linear.
    for (const Case& c : cases) EXPECT_EQ(improvedEasing::bouncePartner(c.name), c.partner) << c.name;
    EXPECT_EQ(improvedEasing::byName("easeSomething"), improvedEasing::linear);
    EXPECT_EQ(improvedEasing::byName(""), improvedEasing::linear);
    EXPECT_TRUE(improvedEasing::isEasingName("inOutElastic"));
    // Names are case-sensitive. This check is the way to tell a real name from one that byName
    // would quietly turn into linear.
    EXPECT_FALSE(improvedEasing::isEasingName("InQuad"));
}

}  // namespace
}  // namespace qk
