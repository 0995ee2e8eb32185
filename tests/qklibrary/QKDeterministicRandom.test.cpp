/*
 * Replaces the engine's random draw with one that keeps a separate, repeatable sequence for each
 * call site. install() works on the Random of the running Engine, so an Engine is created first
 * and a new one stands for a new launch. The remaining tests cover range checks, the way back to
 * the ordinary generator, and installation through QKUtil::load.
 */
#include "qklibrary/QKDeterministicRandom.hpp"

#include <gtest/gtest.h>

#include <set>

#include "platform/Engine.hpp"
#include "platform/system/Random.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk {
namespace {

// Two different call sites, each on a line of its own.
long long siteA(Random& r) { return r.integer(1, 1000); }
long long siteB(Random& r) { return r.integer(1, 1000); }

// The first draw worked out: 1414 * 17364 + 2047 = 24554743, which leaves 49889 modulo 65521, so
// real() answers about 0.761.
TEST(QKDeterministicRandom, EverySiteHasTheSameSequenceOnEveryLaunch) {
    std::vector<long long> firstLaunch;
    for (int launch = 0; launch < 2; ++launch) {
        SCOPED_TRACE(launch);
        Engine engine;
        QKDeterministicRandom::install();
        Random& r = engine.random();
        std::vector<long long> a, b;
        // The site is the line inside the helper, not this loop, so five calls advance one
        // sequence and siteB starts its own from the beginning.
        for (int i = 0; i < 5; ++i) a.push_back(siteA(r));
        for (int i = 0; i < 5; ++i) b.push_back(siteB(r));
        EXPECT_EQ(a, b) << "two sites, each called n times, answer the same n-th value";
        if (launch == 0) firstLaunch = a;
        else EXPECT_EQ(a, firstLaunch);
        // The first state after 1414, as a fraction, at a site of its own.
        EXPECT_DOUBLE_EQ(r.real(), static_cast<double>((1414 * 17364 + 2047) % 65521) / 65521);
    }
}

TEST(QKDeterministicRandom, RangesAreCoveredAndBadRangesRaise) {
    Engine engine;
    QKDeterministicRandom::install();
    Random& r = engine.random();
    EXPECT_EQ(r.integer(2, 2), 2);
    for (int i = 0; i < 50; ++i) {
        const double x = r.real();
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 1);
    }
    struct Case {
        long long low, high;
    };
    for (const Case& c : {Case{12, 14}, Case{1, 3}}) {
        SCOPED_TRACE(c.low);
        std::set<long long> seen;
        // The sequence is fixed, so covering three values in 15 draws is a repeatable result and
        // not a matter of luck.
        for (int i = 0; i < 15; ++i) seen.insert(r.integer(c.low, c.high));
        std::set<long long> all;
        for (long long v = c.low; v <= c.high; ++v) all.insert(v);
        EXPECT_EQ(seen, all);
    }
    QKDeterministicRandom::Generator g;
    // In turn: low above high, an upper bound one past the largest accepted with 1, too many
    // arguments, and a single 0.
    for (const Values& bad : {Values{3, 2}, Values{1, 65522}, Values{1, 2, 3}, Values{0}}) {
        SCOPED_TRACE(bad.size());
        try {
            g.next("site", bad);
            ADD_FAILURE() << "no assertion";
        } catch (const Error& e) {
            EXPECT_EQ(e.message().rfind("QKDeterministicRandom: assertion failed: ", 0), 0u) << e.message();
        }
    }
    EXPECT_NO_THROW(g.next("site", {1, 65521}));
}

TEST(QKDeterministicRandom, ACallerWithoutASiteAndNoInstalledDrawGetTheGenerator) {
    Engine engine;
    Random& r = engine.random();
    r.seed(7.0);
    const long long plain = r.integer(1, 1000000);
    r.seed(7.0);
    QKDeterministicRandom::install();
    // An empty location names no site, so the draw falls through to the seeded generator. It also
    // shows that installing uses up no number after the seed.
    EXPECT_EQ(r.integer(1, 1000000, SourceLocation()), plain);
    // An empty function takes the replacement out again. The seed is set once more because the
    // draw above has moved the generator on.
    r.replaceDraw({});
    r.seed(7.0);
    EXPECT_EQ(r.integer(1, 1000000), plain);
}

TEST(QKDeterministicRandom, LoadingTheUtilitiesInstallsItWhenTheNativeDebugFlagIsOn) {
    std::vector<long long> deterministic;
    {
        Engine engine;
        QKDeterministicRandom::install();
        for (int i = 0; i < 3; ++i) deterministic.push_back(siteA(engine.random()));
    }
    for (bool flag : {false, true}) {
        SCOPED_TRACE(flag);
        Engine engine;
        // Both overrides must be in place before load(), which asks for the flag and runs the
        // installer if it is on.
        QKUtil::ScopedNativeDebugFlagQuery query([flag] { return flag; });
        QKUtil::ScopedDeterministicRandomInstaller installer(&QKDeterministicRandom::install);
        QKUtil::load();
        std::vector<long long> drawn;
        for (int i = 0; i < 3; ++i) drawn.push_back(siteA(engine.random()));
        EXPECT_EQ(drawn == deterministic, flag);
    }
}

}  // namespace
}  // namespace qk
