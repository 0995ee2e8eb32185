/*
 * Checks the QKMath helpers by value: geometry on points, triangles and rectangles, vectors
 * changed in place, weighted random draws, numbers read as rows of bits, and small integer
 * functions. The tests share no state, and the random ones start from a fixed seed so that a run
 * can be repeated. Several functions take either typed arguments or script-like values (a Table, a
 * Value list), and both forms are called, because the second adds argument checks and error
 * messages of its own.
 */
#include "qklibrary/QKMath.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "platform/display/Display.hpp"
#include "platform/system/Random.hpp"

namespace qk {
namespace {

using namespace QKMath;

// One pair of rectangles; `intersects` is the answer expected in both orders of the arguments.
struct RectCase {
    const char* name;
    QKMath::Rect r;
    QKMath::Rect s;
    bool intersects;
};

TEST(QKMath, RectIntersectsRectCountsTouchingEdges) {
    // {left, right, top, bottom}, y growing downwards.
    const QKMath::Rect r{0, 10, 0, 10};
    const std::vector<RectCase> cases = {
        {"overlapping", r, {5, 15, 5, 15}, true},
        {"inside", r, {2, 3, 2, 3}, true},
        {"containing", r, {-5, 15, -5, 15}, true},
        {"sharing the right edge", r, {10, 20, 0, 10}, true},
        {"sharing the bottom edge", r, {0, 10, 10, 20}, true},
        {"sharing a corner", r, {10, 20, 10, 20}, true},
        {"right of it", r, {10.01, 20, 0, 10}, false},
        {"left of it", r, {-20, -0.01, 0, 10}, false},
        {"below", r, {0, 10, 10.01, 20}, false},
        {"above", r, {0, 10, -20, -0.01}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rectIntersectsRect(c.r, c.s), c.intersects) << c.name;
        // The relation is symmetric, so each row also guards against a comparison that handles one
        // side only.
        EXPECT_EQ(rectIntersectsRect(c.s, c.r), c.intersects) << c.name << " (swapped)";
    }
    // The same rule through tables: the two unit squares share just the corner (1, 1), and that
    // counts.
    EXPECT_TRUE(rectIntersectsRect(rectFrom(Table::make({{"left", 0}, {"right", 1}, {"top", 0}, {"bottom", 1}})),
                                   rectFrom(Table::make({{"left", 1}, {"right", 2}, {"top", 1}, {"bottom", 2}}))));
    // A value that is no table is refused with an Error instead of being read as an empty
    // rectangle.
    EXPECT_THROW(rectFrom(Value(3)), Error);
}

TEST(QKMath, PointTests) {
    EXPECT_DOUBLE_EQ(distanceBetweenTwoPoints({0, 0}, {3, 4}), 5);
    // A point exactly on the circle is outside.
    EXPECT_FALSE(pPointInCircle({3, 4}, {0, 0}, 5));
    // 3² + 3.99² is about 24.92, just under the squared radius of 25.
    EXPECT_TRUE(pPointInCircle({3, 3.99}, {0, 0}, 5));

    // The long edge runs along x + y = 10, which puts (5, 5) on it and (6, 6) beyond it. Unlike
    // the circle, the triangle includes its border.
    const Point a{0, 0}, b{10, 0}, c{0, 10};
    EXPECT_TRUE(pPointInTriangle({2, 2}, a, b, c));
    EXPECT_TRUE(pPointInTriangle({5, 0}, a, b, c));  // on an edge
    EXPECT_TRUE(pPointInTriangle({5, 5}, a, b, c));  // on the long edge
    EXPECT_TRUE(pPointInTriangle(a, a, b, c));       // a corner
    EXPECT_FALSE(pPointInTriangle({6, 6}, a, b, c));
    EXPECT_FALSE(pPointInTriangle({-1, 1}, a, b, c));

    // Corners of a square in order around it.
    const Point c1{0, 0}, c2{10, 0}, c3{10, 10}, c4{0, 10};
    EXPECT_TRUE(pPointInRect({9, 9}, c1, c2, c3, c4));
    // (1, 9) lies outside the triangle c1, c2, c3, so this fails if only that half of the square
    // is looked at.
    EXPECT_TRUE(pPointInRect({1, 9}, c1, c2, c3, c4));
    EXPECT_FALSE(pPointInRect({11, 5}, c1, c2, c3, c4));
}

TEST(QKMath, ClosestPointsAndDistances) {
    // The result is the position along the line as a fraction of its length: 5 of 10 gives 0.5.
    EXPECT_DOUBLE_EQ(closestPointOnLineU({5, 5}, {0, 0}, {10, 0}), 0.5);
    // The fraction is not held to 0..1, so 20 of 10 gives 2. Holding the point between the ends is
    // the job of closestPointOnLineSegment, checked below.
    EXPECT_DOUBLE_EQ(closestPointOnLineU({20, 5}, {0, 0}, {10, 0}), 2);
    // The length is 0 here, and dividing by it would give NaN; the answer is 0 instead.
    EXPECT_DOUBLE_EQ(closestPointOnLineU({1, 1}, {2, 2}, {2, 2}), 0);  // a line of one point
    EXPECT_EQ(closestPointOnLineSegment({20, 5}, {0, 0}, {10, 0}), (Point{10, 0}));
    EXPECT_EQ(closestPointOnLineSegment({-3, 5}, {0, 0}, {10, 0}), (Point{0, 0}));
    EXPECT_DOUBLE_EQ(distanceToLineSegment({5, 5}, {0, 0}, {10, 0}), 5);

    ObjectRect rect;
    // The sides and the corners describe the same 10 by 20 rectangle and have to agree. The
    // corners go round from the top left: top right, bottom right, bottom left.
    rect.left = 0, rect.right = 10, rect.top = 0, rect.bottom = 20;
    rect.v1 = {0, 0}, rect.v2 = {10, 0}, rect.v3 = {10, 20}, rect.v4 = {0, 20};
    // The distance to the outline: the nearest side, not a diagonal.
    EXPECT_DOUBLE_EQ(distanceToRect({-3, 10}, rect), 3);
    EXPECT_DOUBLE_EQ(distanceToRect({12, 10}, rect), 2);
    // From the centre the left and right sides are 5 away, the top and bottom 10. Both diagonals
    // pass through this point, so measuring to one of them would give 0.
    EXPECT_DOUBLE_EQ(distanceToRect({5, 10}, rect), 5);
    EXPECT_DOUBLE_EQ(distanceToRect({5, -4}, rect), 4);
}

TEST(QKMath, GetObjectRectIsCentredOnTheObjectsOrigin) {
    const auto group = std::make_shared<Group>();
    group->setPosition(100, 50);
    // The rectangle's centre is at (100 + 10, 50 + 20) = (110, 70) on the stage. With half sizes
    // 20 and 15 that gives 90 to 130 across and 55 to 85 down.
    const auto rect = display::newRect(group, 10, 20, 40, 30);
    const ObjectRect r = getObjectRect(*rect);
    EXPECT_DOUBLE_EQ(r.left, 90);
    EXPECT_DOUBLE_EQ(r.right, 130);
    EXPECT_DOUBLE_EQ(r.top, 55);
    EXPECT_DOUBLE_EQ(r.bottom, 85);
    EXPECT_EQ(r.v3, (Point{130, 85}));
    EXPECT_EQ(r.v4, (Point{90, 85}));
}

TEST(QKMath, Vectors) {
    EXPECT_DOUBLE_EQ(vectorNorm({3, 4}), 5);
    Point v{3, 4};
    normalizeVector(v);
    EXPECT_DOUBLE_EQ(v.x, 0.6);
    EXPECT_DOUBLE_EQ(v.y, 0.8);
    Point zero{0, 0};
    // A vector of length 0 has no direction; it stays as it is and does not turn into NaN.
    normalizeVector(zero);
    EXPECT_EQ(zero, (Point{0, 0}));

    // A quarter turn takes the x axis to the y axis: clockwise with y growing downwards.
    Point r{1, 0};
    Point& same = rotateVector(r, kPi / 2);
    // The point is turned in place and returned by reference, so the caller's own value has
    // changed.
    EXPECT_EQ(&same, &r);
    // The cosine of a rounded kPi / 2 is not exactly 0, hence the tolerance.
    EXPECT_NEAR(r.x, 0, 1e-12);
    EXPECT_NEAR(r.y, 1, 1e-12);
    EXPECT_DOUBLE_EQ(90 * kDegreesToRadians, kPi / 2);
    EXPECT_DOUBLE_EQ(kPi * kRadiansToDegrees, 180);

    Random random(1);
    for (int i = 0; i < 20; ++i) {
        // On the ellipse with half-axes 4 and 2, turned a quarter: x within 2, y within 4.
        const auto [x, y] = drawPointOnElipsis(random, 4, 2, 0, 2 * kPi, kPi / 2);
        // The quarter turn swaps the axes, so the half-axis 4 goes with y (4² = 16) and 2 goes
        // with x (2² = 4).
        EXPECT_NEAR((y * y) / 16 + (x * x) / 4, 1, 1e-9);
    }
}

TEST(QKMath, WeightedDraws) {
    Random random(11);
    std::map<double, int> seen;
    // Weights 1 and 3 share 4000 draws as about 1000 to 3000. The result is dereferenced because a
    // draw can come back empty.
    for (int i = 0; i < 4000; ++i) ++seen[*drawNumberFromDistribution(random, {{1, 1}, {2, 3}})];
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NEAR(static_cast<double>(seen[2]) / seen[1], 3, 0.4);

    // Weight 0 never comes out; nothing when every weight is 0.
    for (int i = 0; i < 200; ++i) EXPECT_EQ(*drawNumberFromDistribution(random, {{1, 0}, {2, 1}, {3, 0}}), 2);
    EXPECT_FALSE(drawNumberFromDistribution(random, {{1, 0}, {2, 0}}));
    EXPECT_FALSE(drawNumberFromDistribution(random, std::vector<Weighted>{}));

    // In the table form the drawn `number` may be any value, here a text. With weight 0 on "a",
    // the answer is certain to be "b".
    const TablePtr dynamic =
        Table::list({Table::make({{"number", "a"}, {"freq", 0}}), Table::make({{"number", "b"}, {"freq", 2}})});
    EXPECT_EQ(drawNumberFromDistribution(random, dynamic), Value("b"));

    for (int i = 0; i < 50; ++i) {
        const double n = normalRandom(random, 10, 20);
        EXPECT_GE(n, 10);
        EXPECT_LT(n, 20.04);  // the extra draw in [0, 1) adds at most 1/25
    }
}

// One bit operation, already evaluated when the table is built; `name` is its text for the failure
// message.
struct BitCase {
    const char* name;
    double result;
    double expected;
};

TEST(QKMath, BitFunctions) {
    // Bit positions count from 1 at the lowest bit, so setting bit 10 of 0 gives 2⁹ = 512. In the
    // list form only a real `true` sets a bit: positions 1 and 4 give 1 + 8 = 9, while 1 and "yes"
    // add nothing. xandBit sets the bit when the old bit and the argument are equal: bit 1 of 4 is
    // 0, which matches false, so the result is 5.
    const std::vector<BitCase> cases = {
        {"bitMask(true, false, true)", bitMask({true, false, true}), 5},
        {"bitMask()", bitMask(std::initializer_list<bool>{}), 0},
        {"bitMask with values: only true counts", bitMask(Values{true, 1, "yes", true}), 9},
        {"setBit(5, 2, true)", setBit(5, 2, true), 7},
        {"setBit(7, 1, false)", setBit(7, 1, false), 6},
        {"setBit(5, 1, true) keeps a set bit", setBit(5, 1, true), 5},
        {"setBit(0, 10, true)", setBit(0, 10, true), 512},
        {"xorBit(7, 1, true)", xorBit(7, 1, true), 6},
        {"xorBit(6, 1, true)", xorBit(6, 1, true), 7},
        {"andBit(7, 2, false)", andBit(7, 2, false), 5},
        {"andBit(7, 2, true)", andBit(7, 2, true), 7},
        {"orBit(4, 1, true)", orBit(4, 1, true), 5},
        {"orBit(4, 1, false)", orBit(4, 1, false), 4},
        {"xandBit(4, 1, false)", xandBit(4, 1, false), 5},
        {"xandBit(5, 1, true)", xandBit(5, 1, true), 5},
        {"xandBit(5, 1, false)", xandBit(5, 1, false), 4},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;

    EXPECT_TRUE(getBit(5, 3));
    EXPECT_FALSE(getBit(5, 2));
    EXPECT_TRUE(getBit(5, 1));
    EXPECT_FALSE(getBit(5, 4));
    // 2⁴⁰ has its single bit at position 41, past what a 32-bit integer could hold.
    EXPECT_TRUE(getBit(std::ldexp(1.0, 40), 41));

    using Bits = std::vector<std::pair<int, bool>>;
    // A single index is the last one, and the range starts at 1. The pairs run from the low bit
    // up: 6 is 110 in binary, so false, true, true.
    EXPECT_EQ(bitRange(6, 3), (Bits{{1, false}, {2, true}, {3, true}}));
    EXPECT_EQ(bitRange(6, 2, 3), (Bits{{2, true}, {3, true}}));
    EXPECT_EQ(bitRange(6, 0), Bits{});
    EXPECT_EQ(bitRange(Values{6, 3}), (Bits{{1, false}, {2, true}, {3, true}}));
    EXPECT_EQ(bitRange(Values{6, 3, 3}), (Bits{{3, true}}));
}

TEST(QKMath, BitRangeChecksItsArguments) {
    // With one index, a wrong type is reported for lastIndex, since that is the index a lone
    // argument stands for. The texts are compared whole, including how the offending value is
    // written.
    const std::vector<std::pair<Values, std::string>> cases = {
        {{6, 4, 2}, "QKMath : bitRange : ERROR : index interval [4,2] is empty."},
        {{6, "a", 2},
         "QKMath : bitRange : ERROR : type error in argument firstIndex : expected number, got \"a\" instead."},
        {{6, 1, true},
         "QKMath : bitRange : ERROR : type error in argument lastIndex : expected number, got true instead."},
        {{6, "x"},
         "QKMath : bitRange : ERROR : type error in argument lastIndex : expected number, got \"x\" instead."},
        {{6}, "QKMath : bitRange : ERROR : type error in argument lastIndex : expected number, got nil instead."},
    };
    for (const auto& [args, message] : cases) {
        try {
            bitRange(args);
            ADD_FAILURE() << message;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

// Indexes that are not finite still give a bounded answer: NaN counts as 0, and any index is held
// within a million.
TEST(QKMath, BitRangeIndexesThatAreNotFiniteGiveABoundedAnswer) {
    const double nan = std::nan("");
    const auto nanFirst = bitRange(Values{6, nan, 2});
    // NaN as the first index gives the range 0 to 2, three entries.
    ASSERT_EQ(nanFirst.size(), 3u);
    EXPECT_EQ(nanFirst.front().first, 0);
    // NaN as the last index gives 1 to 0, which answers an empty list here, as bitRange(6, 0)
    // does.
    EXPECT_TRUE(bitRange(Values{6, nan}).empty());
    // Minus infinity is held at -1000000, leaving -1000000 to -999998: three entries and no
    // endless loop.
    EXPECT_EQ(bitRange(Values{6, -std::numeric_limits<double>::infinity(), -999998}).size(), 3u);
}

TEST(QKMath, SmallTables) {
    EXPECT_EQ(clamp(15, 0, 10), 10);
    EXPECT_EQ(clamp(-3, 0, 10), 0);
    EXPECT_EQ(clamp(4, 0, 10), 4);

    // The answer is strictly greater than the argument, so a prime gives the one after it.
    EXPECT_EQ(nextPrime(13), 17);
    EXPECT_EQ(nextPrime(0), 2);
    EXPECT_EQ(nextPrime(1), 2);
    EXPECT_EQ(nextPrime(2), 3);
    EXPECT_EQ(nextPrime(3), 5);
    EXPECT_EQ(nextPrime(4), 5);
    EXPECT_EQ(nextPrime(112), 113);
    // 113 is the last prime it can answer; from there on, and below 0, the result is empty.
    EXPECT_FALSE(nextPrime(113));
    EXPECT_FALSE(nextPrime(-1));

    EXPECT_EQ(factorial(0), 1);
    EXPECT_EQ(factorial(1), 1);
    EXPECT_EQ(factorial(5), 120);
    // A negative argument gives the empty product, 1.
    EXPECT_EQ(factorial(-3), 1);
}

}  // namespace
}  // namespace qk
