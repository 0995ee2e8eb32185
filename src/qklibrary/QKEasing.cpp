/*
 * Builds easings as closures around other easings, mostly by changing the time, start or change
 * handed to the wrapped one. Each closure owns its easing and settings and adds no running state,
 * so the order in which times are asked for does not matter to it. Function values cross over
 * through toFunction and fromFunction, and load registers the two fixed shapes by name.
 */
#include "qklibrary/QKEasing.hpp"

#include "platform/tween/Easing.hpp"

#include <cmath>
#include <utility>

namespace qk {

namespace {
double platformOutQuad(double t, double d, double b, double c) {
    t /= d;
    return -c * t * (t - 2) + b;
}
double platformInQuad(double t, double d, double b, double c) {
    t /= d;
    return c * t * t + b;
}
// The result is a double because a 32-bit int would overflow from 13! on.
double factorial(int n) {
    double result = 1;
    for (int i = 2; i <= n; ++i) result *= i;
    return result;
}
// The remainder of x / d within 0..d, also for negative x.
double wrap(double x, double d) {
    // std::fmod keeps the sign of x: -1 with d = 4 gives -1, which is then moved up to 3. An x
    // equal to d gives 0.
    double r = std::fmod(x, d);
    if (r < 0) r += d;
    return r;
}
}  // namespace

double QKEasing::continuousLoop(double t, double d, double b, double c) {
    return b + c * (1 - std::abs(t - d / 2) / (d / 2));
}

double QKEasing::outInQuad(double t, double d, double b, double c) {
    // With b = 0, c = 100 and d = 1000, t = 250 gives 37.5, and the two halves meet at 50 for t =
    // 500.
    if (t < d / 2) return platformOutQuad(t * 2, d, b, c / 2);
    return platformInQuad(t * 2 - d, d, b + c / 2, c / 2);
}

double QKEasing::constantFrom(double, double, double b, double) { return b; }

QKEasing::Easing QKEasing::constant(double value) {
    return [value](double, double, double, double) { return value; };
}

QKEasing::Easing QKEasing::bezier1D(const std::vector<double>& points) {
    if (points.empty()) throw Error("QKEasing : bezier1D - at least one control point expected");
    const int n = static_cast<int>(points.size()) - 1;
    // Power-basis coefficients, computed once.
    std::vector<double> coefficients(points.size());
    // Expands the Bernstein form into powers of u, so that a call needs only one short loop.
    // Control values 0, 1, 0 give the coefficients 0, 2, -2, which puts the middle of the curve at
    // 0.5 of the change.
    for (int j = 0; j <= n; ++j) {
        double sum = 0;
        for (int i = 0; i <= j; ++i) {
            const double sign = ((i + j) % 2 == 0) ? 1 : -1;
            sum += sign * points[i] / (factorial(i) * factorial(j - i));
        }
        coefficients[j] = factorial(n) / factorial(n - j) * sum;
    }
    return [coefficients = std::move(coefficients)](double t, double d, double b, double c) {
        const double u = t / d;
        double value = 0;
        double power = 1;
        for (double coefficient : coefficients) {
            value += coefficient * power;
            power *= u;
        }
        return b + c * value;
    };
}

QKEasing::Easing QKEasing::loopEasing(Easing e) {
    // t = d / 4 reaches e as d / 2, t = d / 2 as d, and t = d as 0.
    return [e = std::move(e)](double t, double d, double b, double c) { return e(d - std::abs(2 * t - d), d, b, c); };
}

QKEasing::Easing QKEasing::phaseEasing(Easing e, double phase) {
    return [e = std::move(e), phase](double t, double d, double b, double c) { return e(wrap(t + phase, d), d, b, c); };
}

QKEasing::Easing QKEasing::phaseFracEasing(Easing e, double fraction) {
    return [e = std::move(e), fraction](double t, double d, double b, double c) {
        return e(wrap(t + fraction * d, d), d, b, c);
    };
}

QKEasing::Easing QKEasing::reverseEasing(Easing e) {
    return [e = std::move(e)](double t, double d, double b, double c) { return e(d - t, d, b, c); };
}

QKEasing::Easing QKEasing::mirrorEasing(Easing e) {
    // Unlike reverseEasing this keeps the timing: a slow start stays slow, and only the direction
    // of the value turns round.
    return [e = std::move(e)](double t, double d, double b, double c) { return e(t, d, b + c, -c); };
}

QKEasing::Easing QKEasing::chopEasing(Easing e, double from, double to) {
    return [e = std::move(e), from, to](double t, double d, double b, double c) {
        const double s = from * d;
        const double u = to * d;
        const double y0 = e(s, d, b, c);
        const double y1 = e(u, d, b, c);
        // A part that starts and ends at the same value cannot be stretched, and k below would
        // divide by zero.
        if (y1 == y0) return y0;
        const double k = c / (y1 - y0);
        // Rescaling through start and change relies on e being linear in b and c. For an
        // in-quadratic from 0.5 to 1 with b = 0 and c = 100, y0 = 25 and y1 = 100 make k 4/3, the
        // start about -33.3 and the change about 133.3, so the result runs from 0 to 100.
        return e((to - from) * t + s, d, k * b + (b - k * y0), k * c);
    };
}

QKEasing::Easing1D QKEasing::chopEasing1D(Easing e, double from, double to, double d, double b, double c) {
    const double y0 = e(from * d, d, b, c);
    const double y1 = e(to * d, d, b, c);
    if (y1 == y0) return [y0](double, double) { return y0; };
    const double k = c / (y1 - y0);
    const double start = k * b + (b - k * y0);
    const double change = k * c;
    return [e = std::move(e), from, to, d, start, change](double t, double duration) {
        // The offset uses the d given to the maker, so the duration passed in a call must be that
        // same d.
        return e((to - from) * t + from * d, duration, start, change);
    };
}

QKEasing::Easing QKEasing::zigZagEasings(Easing e1, Easing e2) {
    return [e1 = std::move(e1), e2 = std::move(e2)](double t, double d, double b, double c) {
        if (t <= d / 2) return e1(2 * t, d, b, c);
        return e2(2 * d - 2 * t, d, b, c);
    };
}

QKEasing::Easing QKEasing::concatEasingsFrac(Easing e1, Easing e2, double fraction) {
    return [e1 = std::move(e1), e2 = std::move(e2), fraction](double t, double d, double b, double c) {
        // With fraction 0.25 and d = 1000, t = 100 reaches e1 as 400 and t = 625 reaches e2 as
        // 500. Both divisions expect a fraction strictly between 0 and 1.
        const double s = fraction * d;
        if (t <= s) return e1(t / fraction, d, b, c);
        return e2((t - s) / (1 - fraction), d, b, c);
    };
}

Function QKEasing::toFunction(Easing e) {
    return Function([e = std::move(e)](const Values& args) {
        return Values{Value(
            e(arg(args, 0).asNumber(), arg(args, 1).asNumber(), arg(args, 2).asNumber(), arg(args, 3).asNumber()))};
    });
}

QKEasing::Easing QKEasing::fromFunction(const Function& f) {
    if (!f) throw Error("QKEasing : fromFunction - easing function expected");
    return [f](double t, double d, double b, double c) {
        Values result = f(values(t, d, b, c));
        // A function that returns nothing counts as 0, not as the start value b.
        return result.empty() ? 0.0 : result.front().asNumber();
    };
}

void QKEasing::installNamedEasings(const std::function<void(std::string_view, const Function&)>& add) {
    add("outInQuad", toFunction(outInQuad));
    add("continuousLoop", toFunction(continuousLoop));
}

void QKEasing::load() {
    qk::easing::registerEasing("outInQuad", outInQuad);
    qk::easing::registerEasing("continuousLoop", continuousLoop);
}

}  // namespace qk
