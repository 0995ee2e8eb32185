#pragma once

// Geometry, random draws and bit operations.
//
// Points and vectors are {x, y} (qk::Point); y grows downwards, angles are radians unless named
// otherwise. Bits are numbered from 1, the least significant, in non-negative whole numbers held as
// numbers.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Value.hpp"
#include "platform/graphics/Geometry.hpp"

namespace qk {
class DisplayObject;
class Random;
}  // namespace qk

namespace qk::QKMath {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kRadiansToDegrees = 180.0 / kPi;
inline constexpr double kDegreesToRadians = kPi / 180.0;

// A rectangle with y growing downwards.
struct Rect {
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
};

// A rectangle with its corners: v1 (left, top), v2 (right, top), v3 (right, bottom), v4 (left, bottom).
struct ObjectRect : Rect {
    Point v1, v2, v3, v4;
};

// A point from a table {x, y} (missing coordinates count 0); a rectangle from {left, right, top,
// bottom}. Raise qk::Error for a value that is not a table.
Point pointFrom(const Value& table);
Rect rectFrom(const Value& table);

double distanceBetweenTwoPoints(Point p, Point q);
// Barycentric test; points on an edge count as inside.
bool pPointInTriangle(Point p, Point a, Point b, Point c);
// In triangle (c1, c2, c3), (c1, c3, c4) or (c2, c3, c4).
bool pPointInRect(Point p, Point c1, Point c2, Point c3, Point c4);
// Squared distance strictly below the squared radius: a point on the circle is outside.
bool pPointInCircle(Point p, Point centre, double radius);
// The parameter u of p's projection onto the line through a and b; 0 when a and b are one point.
double closestPointOnLineU(Point p, Point a, Point b);
// a + u (b - a) with u clamped to [0, 1].
Point closestPointOnLineSegment(Point p, Point a, Point b);
double distanceToLineSegment(Point p, Point a, Point b);
// The smallest distance from p to the segments c1-c2, c3-c4, c1-c3 and c2-c4.
double distanceToBox(Point p, Point c1, Point c2, Point c3, Point c4);
// The distance from p to the rectangle's four sides (its outline).
double distanceToRect(Point p, const ObjectRect& rect);
// Not (s.left > r.right or s.right < r.left or s.top > r.bottom or s.bottom < r.top): touching
// edges intersect.
bool rectIntersectsRect(const Rect& r, const Rect& s);
// The rectangle of a display object's content size centred on the content position of its origin.
ObjectRect getObjectRect(const DisplayObject& object);

// One uniform draw in [0, 1) plus `count` draws uniform in [min, max), the sum divided by count.
double normalRandom(double min, double max, int count = 25);
double normalRandom(Random& random, double min, double max, int count = 25);

struct Weighted {
    double number = 0;
    double freq = 0;  // relative weight, 0 or more
};
// A draw weighted by `freq`; nothing when every weight is 0 (or the list is empty).
std::optional<double> drawNumberFromDistribution(const std::vector<Weighted>& distribution);
std::optional<double> drawNumberFromDistribution(Random& random, const std::vector<Weighted>& distribution);
// The same over a list of {number, freq} tables; answers the drawn entry's `number`, nil when none.
Value drawNumberFromDistribution(const TablePtr& distribution);
Value drawNumberFromDistribution(Random& random, const TablePtr& distribution);

// The product 2 x 3 x ... x n; 1 for n below 2.
double factorial(double n);

double vectorNorm(Point v);
// Divides v by its norm, in place; a zero vector stays as it is.
void normalizeVector(Point& v);
// In place: x' = cos x - sin y, y' = sin x + cos y (clockwise on the screen); answers v.
Point& rotateVector(Point& v, double angle);
// A random point of the ellipse with half-axes a and b turned by `rotation`, at an angle drawn in
// [start, start + range).
std::pair<double, double> drawPointOnElipsis(double a, double b, double start, double range, double rotation);
std::pair<double, double> drawPointOnElipsis(Random& random, double a, double b, double start, double range,
                                             double rotation);

// Bit i is set when the i-th flag is exactly true.
double bitMask(const Values& flags);
double bitMask(std::initializer_list<bool> flags);
// floor(n / 2^(i-1)) is odd.
bool getBit(double n, int i);
// n with bit i replaced by operation(old bit as 0 or 1, flag), which answers 0 or 1.
using BitOperation = std::function<double(double oldBit, bool flag)>;
double modifyBit(const BitOperation& operation, double n, int i, bool flag);
double setBit(double n, int i, bool flag);
double andBit(double n, int i, bool flag);
double orBit(double n, int i, bool flag);
double xorBit(double n, int i, bool flag);
// Bit i becomes the equality of the old bit and the flag.
double xandBit(double n, int i, bool flag);
// (i, getBit(n, i)) for i from first to last. Raises qk::Error
// "QKMath : bitRange : ERROR : index interval [4,2] is empty." when first > last.
std::vector<std::pair<int, bool>> bitRange(double n, int first, int last);
// The two-argument form: from 1 to last (nothing when last < 1).
std::vector<std::pair<int, bool>> bitRange(double n, int last);
// The dynamic form (n, first, last) or (n, last), checking its arguments with the system's
// assertion messages ("... type error in argument firstIndex : expected number, got \"a\" instead.").
std::vector<std::pair<int, bool>> bitRange(const Values& args);

// The smallest prime greater than the index, for indexes 0 to 112; nothing outside.
std::optional<int> nextPrime(int index);
const std::array<int, 113>& nextPrimeTable();

// max(min, min(max, value)).
double clamp(double value, double min, double max);

}  // namespace qk::QKMath
