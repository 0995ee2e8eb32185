/*
 * Checks the random generator through its draws: equal seeds give equal sequences, reals stay in
 * [0, 1), and integers can reach both ends of their interval. The sequence tests share one helper
 * that mixes both kinds of draw, while the others call the generator directly. Since the tests
 * seed before they draw, the statistical bounds see the same numbers on each run of the same
 * build.
 */
#include "platform/system/Random.hpp"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <vector>

#include "platform/Error.hpp"

namespace qk {
namespace {

// Even steps draw an integer and odd steps a real, so comparing two results also checks that both
// kinds of draw advance the generator alike.
std::vector<double> draws(Random& random, int n) {
    std::vector<double> out;
    for (int i = 0; i < n; ++i) out.push_back(i % 2 ? random.real() : static_cast<double>(random.integer(1, 1000)));
    return out;
}

TEST(Random, SameSeedSameSequence) {
    Random a(42), b;
    b.seed(std::uint64_t{42});
    EXPECT_EQ(draws(a, 100), draws(b, 100));
    a.seed(7.0);  // a whole number seeds like the integer
    b.seed(std::uint64_t{7});
    EXPECT_EQ(draws(a, 100), draws(b, 100));
    a.seed(std::uint64_t{8});
    EXPECT_NE(draws(a, 100), draws(b, 100));
    a.seed(0.5);
    b.seed(0.25);
    EXPECT_NE(draws(a, 100), draws(b, 100));
}

TEST(Random, RealsStayInTheHalfOpenInterval) {
    Random random(1);
    double low = 1, high = 0;
    for (int i = 0; i < 100000; ++i) {
        const double x = random.real();
        ASSERT_GE(x, 0.0);
        ASSERT_LT(x, 1.0);
        low = std::min(low, x);
        high = std::max(high, x);
    }
    EXPECT_LT(low, 0.001);
    EXPECT_GT(high, 0.999);
}

TEST(Random, IntegersCoverBothEndsEvenly) {
    Random random(3);
    std::array<int, 6> counts{};
    for (int i = 0; i < 60000; ++i) {
        const long long n = random.integer(-2, 3);
        ASSERT_GE(n, -2);
        ASSERT_LE(n, 3);
        // Shifts -2..3 to the indexes 0..5; the two asserts above keep a stray value from writing
        // outside the array.
        ++counts[static_cast<std::size_t>(n + 2)];
    }
    // 60000 draws over six values give about 10000 each, and the band allows 1000 either way.
    for (int c : counts) {
        EXPECT_GT(c, 9000);
        EXPECT_LT(c, 11000);
    }
    for (int i = 0; i < 100; ++i) {
        const long long n = random.integer(4);
        ASSERT_GE(n, 1);
        ASSERT_LE(n, 4);
    }
    EXPECT_EQ(random.integer(5, 5), 5);
    const long long wide = random.integer(LLONG_MIN, LLONG_MAX);  // the full range neither overflows nor hangs
    (void)wide;
}

TEST(Random, EmptyIntervalRaises) {
    Random random(1);
    try {
        random.integer(3, 2);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("interval is empty"), std::string::npos);
    }
    // One argument n means the interval from 1 to n, so 0 asks for 1..0, which is empty.
    EXPECT_THROW(random.integer(0), Error);
}

}  // namespace
}  // namespace qk
