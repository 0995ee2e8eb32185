/*
 * Computes the easing curves as plain functions and keeps them by name in one process-wide table
 * behind a mutex. Nearly every curve first scales t to a fraction of d, so d must not be zero, and
 * few of them clamp a t outside 0 to d. Names given by scripts are resolved through the table,
 * while script functions are wrapped directly, and an easing can be turned back into a function
 * value.
 */
#include "platform/tween/Easing.hpp"

#include <cmath>
#include <map>
#include <mutex>

namespace qk::easing {

namespace {
constexpr double kPi = 3.14159265358979323846;
// Sets how far the back curves overshoot. With this value inBack dips lowest at about t / d =
// 0.42, roughly 0.1 * c short of b, before it turns towards b + c.
constexpr double kBack = 1.70158;
}  // namespace

double linear(double t, double d, double b, double c) { return c * t / d + b; }

double inSine(double t, double d, double b, double c) { return -c * std::cos(t / d * (kPi / 2)) + c + b; }
double outSine(double t, double d, double b, double c) { return c * std::sin(t / d * (kPi / 2)) + b; }
double inOutSine(double t, double d, double b, double c) { return -c / 2 * (std::cos(kPi * t / d) - 1) + b; }

double inQuad(double t, double d, double b, double c) {
    t /= d;
    return c * t * t + b;
}
double outQuad(double t, double d, double b, double c) {
    t /= d;
    return -c * t * (t - 2) + b;
}
double inOutQuad(double t, double d, double b, double c) {
    // Scaling by half the duration makes t run from 0 to 2, with the halves meeting at 1. With d =
    // 100, b = 0 and c = 10, t = 25 becomes 0.5 and gives 1.25; t = 75 becomes 1.5, then 0.5 after
    // the shift, and gives 8.75, the mirror image.
    t /= d / 2;
    if (t < 1) return c / 2 * t * t + b;
    t -= 1;
    return -c / 2 * (t * (t - 2) - 1) + b;
}

double inCubic(double t, double d, double b, double c) {
    t /= d;
    return c * t * t * t + b;
}
double outCubic(double t, double d, double b, double c) {
    t = t / d - 1;
    return c * (t * t * t + 1) + b;
}
double inOutCubic(double t, double d, double b, double c) {
    t /= d / 2;
    if (t < 1) return c / 2 * t * t * t + b;
    // Maps the second half to -1 to 0, where the cube is negative: the sum below grows from 1 to
    // 2, so the value goes from b + c / 2 to b + c.
    t -= 2;
    return c / 2 * (t * t * t + 2) + b;
}

double inQuart(double t, double d, double b, double c) {
    t /= d;
    return c * t * t * t * t + b;
}
double outQuart(double t, double d, double b, double c) {
    t = t / d - 1;
    // An even power loses the sign of t, so c is negated here, unlike in the cubic and quintic
    // curves.
    return -c * (t * t * t * t - 1) + b;
}
double inOutQuart(double t, double d, double b, double c) {
    t /= d / 2;
    if (t < 1) return c / 2 * t * t * t * t + b;
    t -= 2;
    return -c / 2 * (t * t * t * t - 2) + b;
}

double inQuint(double t, double d, double b, double c) {
    t /= d;
    return c * t * t * t * t * t + b;
}
double outQuint(double t, double d, double b, double c) {
    t = t / d - 1;
    return c * (t * t * t * t * t + 1) + b;
}
double inOutQuint(double t, double d, double b, double c) {
    t /= d / 2;
    if (t < 1) return c / 2 * t * t * t * t * t + b;
    t -= 2;
    return c / 2 * (t * t * t * t * t + 2) + b;
}

// The power is about 0.001 at t = 0, not 0, so the start is answered separately to be exactly b.
// outExpo does the same for its end, and inOutExpo for both.
double inExpo(double t, double d, double b, double c) { return t <= 0 ? b : c * std::pow(2.0, 10 * (t / d - 1)) + b; }
double outExpo(double t, double d, double b, double c) {
    return t >= d ? b + c : c * (1 - std::pow(2.0, -10 * t / d)) + b;
}
double inOutExpo(double t, double d, double b, double c) {
    if (t <= 0) return b;
    if (t >= d) return b + c;
    t /= d / 2;
    if (t < 1) return c / 2 * std::pow(2.0, 10 * (t - 1)) + b;
    t -= 1;
    return c / 2 * (2 - std::pow(2.0, -10 * t)) + b;
}

double inCirc(double t, double d, double b, double c) {
    t /= d;
    // A t beyond d makes 1 - t * t negative; the clamp keeps the root from giving NaN.
    return -c * (std::sqrt(std::max(0.0, 1 - t * t)) - 1) + b;
}
double outCirc(double t, double d, double b, double c) {
    t = t / d - 1;
    return c * std::sqrt(std::max(0.0, 1 - t * t)) + b;
}
double inOutCirc(double t, double d, double b, double c) {
    t /= d / 2;
    if (t < 1) return -c / 2 * (std::sqrt(std::max(0.0, 1 - t * t)) - 1) + b;
    t -= 2;
    return c / 2 * (std::sqrt(std::max(0.0, 1 - t * t)) + 1) + b;
}

double inBack(double t, double d, double b, double c) {
    t /= d;
    return c * t * t * ((kBack + 1) * t - kBack) + b;
}
double outBack(double t, double d, double b, double c) {
    t = t / d - 1;
    return c * (t * t * ((kBack + 1) * t + kBack) + 1) + b;
}
double inOutBack(double t, double d, double b, double c) {
    // Each half covers only c / 2, so the constant is raised to about 2.59, which keeps the
    // overshoot near 0.1 * c as in inBack.
    const double s = kBack * 1.525;
    t /= d / 2;
    if (t < 1) return c / 2 * (t * t * ((s + 1) * t - s)) + b;
    t -= 2;
    return c / 2 * (t * t * ((s + 1) * t + s) + 2) + b;
}

double inElastic(double t, double d, double b, double c) {
    if (t <= 0) return b;
    t /= d;
    if (t >= 1) return b + c;
    const double p = d * 0.3;
    // A quarter of the period. It makes the sine -1 where the shifted t reaches 0, so the curve
    // meets b + c there instead of jumping at the end.
    const double s = p / 4;
    t -= 1;
    return -(c * std::pow(2.0, 10 * t) * std::sin((t * d - s) * (2 * kPi) / p)) + b;
}
double outElastic(double t, double d, double b, double c) {
    if (t <= 0) return b;
    t /= d;
    if (t >= 1) return b + c;
    const double p = d * 0.3;
    const double s = p / 4;
    // At t = 0 the sine is -1 and the power 1, so the first term cancels c and the curve leaves
    // from b.
    return c * std::pow(2.0, -10 * t) * std::sin((t * d - s) * (2 * kPi) / p) + c + b;
}
double inOutElastic(double t, double d, double b, double c) {
    if (t <= 0) return b;
    t /= d / 2;
    if (t >= 2) return b + c;
    // t counts half durations here and runs from 0 to 2. Both branches give b + c / 2 at t = 1, so
    // a change to the period or shift must stay common to both.
    const double p = d * (0.3 * 1.5);
    const double s = p / 4;
    if (t < 1) {
        t -= 1;
        return -0.5 * (c * std::pow(2.0, 10 * t) * std::sin((t * d - s) * (2 * kPi) / p)) + b;
    }
    t -= 1;
    return c * std::pow(2.0, -10 * t) * std::sin((t * d - s) * (2 * kPi) / p) * 0.5 + c + b;
}

double outBounce(double t, double d, double b, double c) {
    // Four parabolas of the same steepness, each shifted to its own lowest point. The offsets
    // 0.75, 0.9375 and 0.984375 make neighbouring arcs meet at b + c. Halfway, t = 0.5 lies in the
    // second arc: 0.5 - 0.5455 squared times 7.5625 is 0.015625, so the value is b + 0.765625 * c.
    t /= d;
    if (t < 1 / 2.75) return c * (7.5625 * t * t) + b;
    if (t < 2 / 2.75) {
        t -= 1.5 / 2.75;
        return c * (7.5625 * t * t + 0.75) + b;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25 / 2.75;
        return c * (7.5625 * t * t + 0.9375) + b;
    }
    t -= 2.625 / 2.75;
    return c * (7.5625 * t * t + 0.984375) + b;
}
// outBounce run backwards in time and upside down; it gets a start of 0 so that b is added just
// once.
double inBounce(double t, double d, double b, double c) { return c - outBounce(d - t, d, 0, c) + b; }
double inOutBounce(double t, double d, double b, double c) {
    // Each half plays a whole bounce at double speed and half height. With b = 0 and c = 100, t =
    // d / 4 asks inBounce for its middle, 23.4375, and gives 11.71875.
    if (t < d / 2) return inBounce(t * 2, d, 0, c) * 0.5 + b;
    return outBounce(t * 2 - d, d, 0, c) * 0.5 + c * 0.5 + b;
}

namespace {

struct Registry {
    std::mutex mutex;
    // Node-based, so a pointer `find` answers stays valid (a replaced name points at the new easing).
    std::map<std::string, Easing> byName;
    Registry() {
        const std::pair<const char*, double (*)(double, double, double, double)> builtIn[] = {
            {"linear", linear},           {"inSine", inSine},
            {"outSine", outSine},         {"inOutSine", inOutSine},
            {"inQuad", inQuad},           {"outQuad", outQuad},
            {"inOutQuad", inOutQuad},     {"inCubic", inCubic},
            {"outCubic", outCubic},       {"inOutCubic", inOutCubic},
            {"inQuart", inQuart},         {"outQuart", outQuart},
            {"inOutQuart", inOutQuart},   {"inQuint", inQuint},
            {"outQuint", outQuint},       {"inOutQuint", inOutQuint},
            {"inExpo", inExpo},           {"outExpo", outExpo},
            {"inOutExpo", inOutExpo},     {"inCirc", inCirc},
            {"outCirc", outCirc},         {"inOutCirc", inOutCirc},
            {"inBack", inBack},           {"outBack", outBack},
            {"inOutBack", inOutBack},     {"inElastic", inElastic},
            {"outElastic", outElastic},   {"inOutElastic", inOutElastic},
            {"inBounce", inBounce},       {"outBounce", outBounce},
            {"inOutBounce", inOutBounce},
        };
        for (const auto& [name, fn] : builtIn) byName.emplace(name, Easing(fn));
    }
};

Registry& registry() {
    // Built on first use, which the language makes thread-safe, so the built-in names are there
    // before any lookup or registration.
    static Registry r;
    return r;
}

}  // namespace

const Easing* find(const std::string& name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : &it->second;
}

void registerEasing(const std::string& name, Easing easing) {
    // An empty function is ignored, so whatever `find` answers can be called.
    if (!easing) return;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.byName[name] = std::move(easing);
}

std::vector<std::string> names() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<std::string> out;
    // The map keeps its keys sorted, so the names come out in byte order, not in order of
    // registration.
    for (const auto& [name, e] : r.byName) out.push_back(name);
    return out;
}

std::optional<Easing> fromValue(const Value& value) {
    if (value.isString()) {
        if (const Easing* e = find(value.asString())) return *e;
        return std::nullopt;
    }
    if (value.isFunction()) {
        Function fn = value.asFunction();
        return Easing([fn](double t, double d, double b, double c) {
            Values out = fn.call(t, d, b, c);
            const Value& v = arg(out, 0);
            // A script easing that answers no number holds the property at its start value for
            // that step.
            return v.isNumber() ? v.asNumber() : b;
        });
    }
    return std::nullopt;
}

Function toFunction(Easing easing) {
    return Function([easing](const Values& args) -> Values {
        // A missing duration counts as 1 rather than 0, since the curves divide by it.
        const double t = arg(args, 0).numberOr(0), d = arg(args, 1).numberOr(1);
        const double b = arg(args, 2).numberOr(0), c = arg(args, 3).numberOr(0);
        return values(easing(t, d, b, c));
    });
}

}  // namespace qk::easing
