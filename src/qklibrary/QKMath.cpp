/*
 * Computes plane geometry, random draws and bit arithmetic on numbers held as doubles. The
 * geometric functions build on one another: the distance to a box is the least of four segment
 * distances, each found by projecting the point onto a line and clamping the result. Each random
 * function has a form that takes a generator and a form that passes it the current engine's
 * generator. Single-bit changes share one routine that splits the number around the bit and
 * reassembles it. The one piece of state kept here is a prime table built on first use.
 */
#include "qklibrary/QKMath.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Engine.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/system/Random.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk::QKMath {

namespace {

// Looked up on each call, so a draw comes from whichever engine is current at that moment.
Random& sharedRandom() { return Engine::current().random(); }

double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
Point minus(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }

}  // namespace

Point pointFrom(const Value& table) {
    if (!table.isTable()) throw Error("QKMath : a point {x, y} is expected, got " + QKUtil::injectiveToString(table));
    return {table["x"].numberOr(0), table["y"].numberOr(0)};
}

Rect rectFrom(const Value& table) {
    if (!table.isTable()) {
        throw Error("QKMath : a rectangle {left, right, top, bottom} is expected, got " +
                    QKUtil::injectiveToString(table));
    }
    return {table["left"].numberOr(0), table["right"].numberOr(0), table["top"].numberOr(0),
            table["bottom"].numberOr(0)};
}

double distanceBetweenTwoPoints(Point p, Point q) { return std::hypot(p.x - q.x, p.y - q.y); }

// Solves p - a = u (c - a) + v (b - a) through dot products. With a (0,0), b (4,0), c (0,4) and p
// (1,1), u and v are both 64/256 = 0.25; their sum 0.5 is at most 1, so p is inside.
bool pPointInTriangle(Point p, Point a, Point b, Point c) {
    const Point e0 = minus(c, a);
    const Point e1 = minus(b, a);
    const Point e2 = minus(p, a);
    const double d00 = dot(e0, e0);
    const double d01 = dot(e0, e1);
    const double d02 = dot(e0, e2);
    const double d11 = dot(e1, e1);
    const double d12 = dot(e1, e2);
    // Corners on one line make this a division by 0; u and v then come out as NaN (rounding aside)
    // and the test answers false.
    const double inv = 1 / (d00 * d11 - d01 * d01);
    const double u = (d11 * d02 - d01 * d12) * inv;
    const double v = (d00 * d12 - d01 * d02) * inv;
    return u >= 0 && v >= 0 && u + v <= 1;
}

// Three triangles let the corners come in either order: going round the shape, the first two cover
// it; row by row (top pair, then bottom pair), the first and third do.
bool pPointInRect(Point p, Point c1, Point c2, Point c3, Point c4) {
    return pPointInTriangle(p, c1, c2, c3) || pPointInTriangle(p, c1, c3, c4) || pPointInTriangle(p, c2, c3, c4);
}

// Comparing squares avoids a square root. A radius of 0 contains no point.
bool pPointInCircle(Point p, Point centre, double radius) {
    const Point d = minus(p, centre);
    return dot(d, d) < radius * radius;
}

// The result is not clamped: below 0 lies before a, above 1 beyond b. For a (0,0), b (10,0) and p
// (3,4) it is 30/100 = 0.3.
double closestPointOnLineU(Point p, Point a, Point b) {
    const Point ab = minus(b, a);
    const double length2 = dot(ab, ab);
    if (length2 == 0) return 0;
    return dot(minus(p, a), ab) / length2;
}

Point closestPointOnLineSegment(Point p, Point a, Point b) {
    // Clamping moves a projection that falls off the segment to the nearer end: u = 1.3 becomes 1,
    // which gives b.
    const double u = std::clamp(closestPointOnLineU(p, a, b), 0.0, 1.0);
    return {a.x + u * (b.x - a.x), a.y + u * (b.y - a.y)};
}

double distanceToLineSegment(Point p, Point a, Point b) {
    return distanceBetweenTwoPoints(p, closestPointOnLineSegment(p, a, b));
}

// Corners are expected row by row. Given in order round the box, c1-c3 and c2-c4 would be its
// diagonals. A point inside gets its distance to the nearest side, not 0.
double distanceToBox(Point p, Point c1, Point c2, Point c3, Point c4) {
    return std::min({distanceToLineSegment(p, c1, c2), distanceToLineSegment(p, c3, c4),
                     distanceToLineSegment(p, c1, c3), distanceToLineSegment(p, c2, c4)});
}

double distanceToRect(Point p, const ObjectRect& rect) {
    // distanceToBox measures to c1-c2, c3-c4, c1-c3 and c2-c4: with the corners in this order those
    // are the top, bottom, left and right sides.
    return distanceToBox(p, rect.v1, rect.v2, rect.v4, rect.v3);
}

// Two rectangles miss each other when a gap separates them on at least one axis. This relies on
// left <= right and top <= bottom in both.
bool rectIntersectsRect(const Rect& r, const Rect& s) {
    return !(s.left > r.right || s.right < r.left || s.top > r.bottom || s.bottom < r.top);
}

ObjectRect getObjectRect(const DisplayObject& object) {
    const Point origin = object.localToContent({0, 0});
    const double w = object.contentWidth();
    const double h = object.contentHeight();
    ObjectRect r;
    r.left = origin.x - w / 2;
    r.right = origin.x + w / 2;
    r.top = origin.y - h / 2;
    r.bottom = origin.y + h / 2;
    // The corners go round the rectangle from the top left, which is why distanceToRect swaps the
    // last two before calling distanceToBox.
    r.v1 = {r.left, r.top};
    r.v2 = {r.right, r.top};
    r.v3 = {r.right, r.bottom};
    r.v4 = {r.left, r.bottom};
    return r;
}

double normalRandom(double min, double max, int count) { return normalRandom(sharedRandom(), min, max, count); }

// Averaging uniform draws gives a bell-shaped spread that narrows as count grows. A call takes
// count + 1 values from the generator, which matters where a seeded sequence must be repeatable.
double normalRandom(Random& random, double min, double max, int count) {
    if (count <= 0) throw Error("QKMath : normalRandom - count must be positive");
    double sum = random.real();
    for (int i = 0; i < count; ++i) sum += min + (max - min) * random.real();
    return sum / count;
}

std::optional<double> drawNumberFromDistribution(const std::vector<Weighted>& distribution) {
    return drawNumberFromDistribution(sharedRandom(), distribution);
}

// Walks the list, using up r weight by weight. With weights 1 and 3 and a draw of 0.5, r starts at
// 2; the first entry leaves 1, which is within 3, so the second entry is chosen.
std::optional<double> drawNumberFromDistribution(Random& random, const std::vector<Weighted>& distribution) {
    double total = 0;
    // Negative weights count as 0 here and are skipped in the loop below; the two must agree or r
    // could exceed the weights walked.
    for (const auto& w : distribution) total += std::max(0.0, w.freq);
    // Past this check at least one weight is positive, so `last` is set by the time the loop runs
    // out.
    if (total <= 0) return std::nullopt;
    double r = total * random.real();
    const Weighted* last = nullptr;
    for (const auto& w : distribution) {
        // Without this skip, a draw of exactly 0 would pick a leading entry of weight 0.
        if (w.freq <= 0) continue;
        if (r <= w.freq) return w.number;
        r -= w.freq;
        last = &w;
    }
    // Rounding in the subtractions can leave r a hair above the last weight.
    return last->number;
}

Value drawNumberFromDistribution(const TablePtr& distribution) {
    if (!distribution) return {};
    return drawNumberFromDistribution(sharedRandom(), distribution);
}

// Draws a position in the list instead of the number itself, so an entry's `number` may be any
// kind of value.
Value drawNumberFromDistribution(Random& random, const TablePtr& distribution) {
    if (!distribution) return {};
    std::vector<Weighted> weights;
    Values numbers;
    for (const Value& entry : distribution->listValues()) {
        // The size is read before the push below, so it is the position this entry's number is
        // about to take.
        weights.push_back({static_cast<double>(numbers.size()), entry["freq"].numberOr(0)});
        numbers.push_back(entry["number"]);
    }
    const auto drawn = drawNumberFromDistribution(random, weights);
    if (!drawn) return {};
    return numbers[static_cast<std::size_t>(*drawn)];
}

// A fraction is effectively rounded down: 4.5 gives 2 x 3 x 4 = 24. From 171 on the product
// overflows to infinity.
double factorial(double n) {
    double product = 1;
    for (double k = 2; k <= n; ++k) product *= k;
    return product;
}

double vectorNorm(Point v) { return std::sqrt(v.x * v.x + v.y * v.y); }

void normalizeVector(Point& v) {
    const double norm = vectorNorm(v);
    if (norm == 0) return;
    v.x /= norm;
    v.y /= norm;
}

Point& rotateVector(Point& v, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Both results are computed before either is stored, since y also needs the old x.
    const double x = c * v.x - s * v.y;
    const double y = s * v.x + c * v.y;
    v.x = x;
    v.y = y;
    return v;
}

std::pair<double, double> drawPointOnElipsis(double a, double b, double start, double range, double rotation) {
    return drawPointOnElipsis(sharedRandom(), a, b, start, range, rotation);
}

std::pair<double, double> drawPointOnElipsis(Random& random, double a, double b, double start, double range,
                                             double rotation) {
    // t is the parameter of the ellipse, not the direction seen from its centre, so unless a
    // equals b the points are not spread evenly along the outline.
    const double t = start + range * random.real();
    const double cr = std::cos(rotation);
    const double sr = std::sin(rotation);
    // The point (a cos t, b sin t) of the upright ellipse, turned by the rotation.
    return {a * std::cos(t) * cr - b * std::sin(t) * sr, a * std::cos(t) * sr + b * std::sin(t) * cr};
}

double bitMask(const Values& flags) {
    double mask = 0;
    double bit = 1;
    for (const Value& flag : flags) {
        if (flag.isBool() && flag.asBool()) mask += bit;
        // The weight doubles for unset flags too, so each keeps its place: true, false, true gives
        // 1 + 4 = 5.
        bit *= 2;
    }
    return mask;
}

double bitMask(std::initializer_list<bool> flags) {
    double mask = 0;
    double bit = 1;
    for (bool flag : flags) {
        if (flag) mask += bit;
        bit *= 2;
    }
    return mask;
}

// For n = 5, bit 3 gives floor(5 / 4) = 1, odd and so set; bit 2 gives floor(5 / 2) = 2, even and
// so clear.
bool getBit(double n, int i) { return std::fmod(std::floor(n / std::ldexp(1.0, i - 1)), 2.0) == 1.0; }

// Splits n into the part above bit i, the bit itself and the part below. For n = 13 and i = 3,
// size is 8, high is 8, twice is 1.25, oldBit is 1 and low is 0.25 x 4 = 1; clearing the bit gives
// 8 + 0 + 1 = 9.
double modifyBit(const BitOperation& operation, double n, int i, bool flag) {
    const double size = std::ldexp(1.0, i);
    const double quotient = n / size;
    const double high = std::floor(quotient) * size;
    const double twice = 2 * (quotient - std::floor(quotient));
    const double oldBit = std::floor(twice);
    const double low = (twice - oldBit) * (size / 2);
    return high + operation(oldBit, flag) * (size / 2) + low;
}

double setBit(double n, int i, bool flag) {
    return modifyBit([](double, bool f) { return f ? 1.0 : 0.0; }, n, i, flag);
}
double andBit(double n, int i, bool flag) {
    return modifyBit([](double old, bool f) { return old == 1 && f ? 1.0 : 0.0; }, n, i, flag);
}
double orBit(double n, int i, bool flag) {
    return modifyBit([](double old, bool f) { return old == 1 || f ? 1.0 : 0.0; }, n, i, flag);
}
double xorBit(double n, int i, bool flag) {
    // On two booleans, inequality is exclusive or: xorBit(5, 1, true) clears bit 1 and gives 4.
    return modifyBit([](double old, bool f) { return (old == 1) != f ? 1.0 : 0.0; }, n, i, flag);
}
double xandBit(double n, int i, bool flag) {
    return modifyBit([](double old, bool f) { return (old == 1) == f ? 1.0 : 0.0; }, n, i, flag);
}

std::vector<std::pair<int, bool>> bitRange(double n, int first, int last) {
    if (first > last)
        throw Error(formatArgs("QKMath : bitRange : ERROR : index interval [%d,%d] is empty.", first, last));
    std::vector<std::pair<int, bool>> out;
    for (int i = first; i <= last; ++i) out.emplace_back(i, getBit(n, i));
    return out;
}

// Answers an empty list for last < 1, where the three-argument form would raise.
std::vector<std::pair<int, bool>> bitRange(double n, int last) {
    if (last < 1) return {};
    return bitRange(n, 1, last);
}

std::vector<std::pair<int, bool>> bitRange(const Values& args) {
    const Value& n = arg(args, 0);
    // The third argument decides the form, so an explicit nil there reads the second argument as
    // the last index.
    const bool threeArguments = !arg(args, 2).isNil();
    const Value& first = threeArguments ? arg(args, 1) : Value(1);
    const Value& last = threeArguments ? arg(args, 2) : arg(args, 1);
    if (!first.isNumber()) {
        throw Error("QKMath : bitRange : ERROR : type error in argument firstIndex : expected number, got " +
                    QKUtil::injectiveToString(first) + " instead.");
    }
    if (!last.isNumber()) {
        throw Error("QKMath : bitRange : ERROR : type error in argument lastIndex : expected number, got " +
                    QKUtil::injectiveToString(last) + " instead.");
    }
    if (!n.isNumber())
        throw Error("QKMath : bitRange : ERROR : a number is expected, got " + QKUtil::injectiveToString(n));
    // Indexes are bounded so that the answer stays small; NaN counts as 0.
    const auto toIndex = [](double d) { return clampToInt(std::clamp(d, -1e6, 1e6)); };
    // An empty interval still raises here, whereas the two-argument call below answers an empty
    // list.
    if (threeArguments) return bitRange(n.asNumber(), toIndex(first.asNumber()), toIndex(last.asNumber()));
    return bitRange(n.asNumber(), toIndex(last.asNumber()));
}

// Entry i holds the smallest prime from i + 1 upwards, so entry 7 tries 8, 9 and 10 before
// settling on 11. The table is filled once, on the first call.
const std::array<int, 113>& nextPrimeTable() {
    static const std::array<int, 113> table = [] {
        auto isPrime = [](int k) {
            if (k < 2) return false;
            // Trying divisors up to the square root is enough, since a larger factor comes with a
            // smaller partner.
            for (int d = 2; d * d <= k; ++d) {
                if (k % d == 0) return false;
            }
            return true;
        };
        std::array<int, 113> t{};
        for (int i = 0; i < 113; ++i) {
            int k = i + 1;
            while (!isPrime(k)) ++k;
            t[static_cast<std::size_t>(i)] = k;
        }
        return t;
    }();
    return table;
}

std::optional<int> nextPrime(int index) {
    if (index < 0 || index > 112) return std::nullopt;
    return nextPrimeTable()[static_cast<std::size_t>(index)];
}

// Unlike std::clamp, this is defined when min is above max: the answer is then min.
double clamp(double value, double min, double max) { return std::max(min, std::min(max, value)); }

}  // namespace qk::QKMath
