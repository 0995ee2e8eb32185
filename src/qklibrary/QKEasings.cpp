#include "qklibrary/QKEasings.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <string>
#include <utility>

namespace qk::improvedEasing {

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kBackOvershoot = 1.70158;
}  // namespace

double linear(double t, double b, double c, double d) { return c * t / d + b; }

double inQuad(double t, double b, double c, double d) {
    t /= d;
    return c * t * t + b;
}
double outQuad(double t, double b, double c, double d) {
    t /= d;
    return -c * t * (t - 2) + b;
}
double inOutQuad(double t, double b, double c, double d) {
    t /= d / 2;
    if (t < 1) return c / 2 * t * t + b;
    t -= 1;
    return -c / 2 * (t * (t - 2) - 1) + b;
}

double inCubic(double t, double b, double c, double d) {
    t /= d;
    return c * t * t * t + b;
}
double outCubic(double t, double b, double c, double d) {
    t = t / d - 1;
    return c * (t * t * t + 1) + b;
}
double inOutCubic(double t, double b, double c, double d) {
    t /= d / 2;
    if (t < 1) return c / 2 * t * t * t + b;
    t -= 2;
    return c / 2 * (t * t * t + 2) + b;
}

double inQuart(double t, double b, double c, double d) {
    t /= d;
    return c * t * t * t * t + b;
}
double outQuart(double t, double b, double c, double d) {
    t = t / d - 1;
    return -c * (t * t * t * t - 1) + b;
}
double inOutQuart(double t, double b, double c, double d) {
    t /= d / 2;
    if (t < 1) return c / 2 * t * t * t * t + b;
    t -= 2;
    return -c / 2 * (t * t * t * t - 2) + b;
}

double inQuint(double t, double b, double c, double d) {
    t /= d;
    return c * t * t * t * t * t + b;
}
double outQuint(double t, double b, double c, double d) {
    t = t / d - 1;
    return c * (t * t * t * t * t + 1) + b;
}
double inOutQuint(double t, double b, double c, double d) {
    t /= d / 2;
    if (t < 1) return c / 2 * t * t * t * t * t + b;
    t -= 2;
    return c / 2 * (t * t * t * t * t + 2) + b;
}

double inExpo(double t, double b, double c, double d) {
    if (t == 0) return b;
    return c * std::pow(2, 10 * (t / d - 1)) + b;
}
double outExpo(double t, double b, double c, double d) {
    if (t == d) return b + c;
    return c * (1 - std::pow(2, -10 * t / d)) + b;
}
double inOutExpo(double t, double b, double c, double d) {
    if (t == 0) return b;
    if (t == d) return b + c;
    t /= d / 2;
    if (t < 1) return c / 2 * std::pow(2, 10 * (t - 1)) + b;
    return c / 2 * (2 - std::pow(2, -10 * (t - 1))) + b;
}

double inSine(double t, double b, double c, double d) { return -c * std::cos(t / d * (kPi / 2)) + c + b; }
double outSine(double t, double b, double c, double d) { return c * std::sin(t / d * (kPi / 2)) + b; }
double inOutSine(double t, double b, double c, double d) { return -c / 2 * (std::cos(kPi * t / d) - 1) + b; }

double inCirc(double t, double b, double c, double d) {
    t /= d;
    return -c * (std::sqrt(std::max(0.0, 1 - t * t)) - 1) + b;
}
double outCirc(double t, double b, double c, double d) {
    t = t / d - 1;
    return c * std::sqrt(std::max(0.0, 1 - t * t)) + b;
}
double inOutCirc(double t, double b, double c, double d) {
    t /= d / 2;
    if (t < 1) return -c / 2 * (std::sqrt(std::max(0.0, 1 - t * t)) - 1) + b;
    t -= 2;
    return c / 2 * (std::sqrt(std::max(0.0, 1 - t * t)) + 1) + b;
}

// Elastic: amplitude |c| (the signed c carries the direction), period 0.3 d (0.45 d in-out), phase
// shifted by a quarter period.
double inElastic(double t, double b, double c, double d) {
    if (t == 0) return b;
    t /= d;
    if (t == 1) return b + c;
    const double p = d * 0.3;
    const double s = p / 4;
    t -= 1;
    return -(c * std::pow(2, 10 * t) * std::sin((t * d - s) * (2 * kPi) / p)) + b;
}
double outElastic(double t, double b, double c, double d) {
    if (t == 0) return b;
    t /= d;
    if (t == 1) return b + c;
    const double p = d * 0.3;
    const double s = p / 4;
    return c * std::pow(2, -10 * t) * std::sin((t * d - s) * (2 * kPi) / p) + c + b;
}
double inOutElastic(double t, double b, double c, double d) {
    if (t == 0) return b;
    t /= d / 2;
    if (t == 2) return b + c;
    const double p = d * (0.3 * 1.5);
    const double s = p / 4;
    t -= 1;
    if (t < 0) return -0.5 * (c * std::pow(2, 10 * t) * std::sin((t * d - s) * (2 * kPi) / p)) + b;
    return c * std::pow(2, -10 * t) * std::sin((t * d - s) * (2 * kPi) / p) * 0.5 + c + b;
}

double inBack(double t, double b, double c, double d) {
    const double s = kBackOvershoot;
    t /= d;
    return c * t * t * ((s + 1) * t - s) + b;
}
double outBack(double t, double b, double c, double d) {
    const double s = kBackOvershoot;
    t = t / d - 1;
    return c * (t * t * ((s + 1) * t + s) + 1) + b;
}
double inOutBack(double t, double b, double c, double d) {
    const double s = kBackOvershoot * 1.525;
    t /= d / 2;
    if (t < 1) return c / 2 * (t * t * ((s + 1) * t - s)) + b;
    t -= 2;
    return c / 2 * (t * t * ((s + 1) * t + s) + 2) + b;
}

double outBounce(double t, double b, double c, double d) {
    double u = t / d;
    if (u < 1 / 2.75) return c * (7.5625 * u * u) + b;
    if (u < 2 / 2.75) {
        u -= 1.5 / 2.75;
        return c * (7.5625 * u * u + 0.75) + b;
    }
    if (u < 2.5 / 2.75) {
        u -= 2.25 / 2.75;
        return c * (7.5625 * u * u + 0.9375) + b;
    }
    u -= 2.625 / 2.75;
    return c * (7.5625 * u * u + 0.984375) + b;
}
double inBounce(double t, double b, double c, double d) { return c - outBounce(d - t, 0, c, d) + b; }
double inOutBounce(double t, double b, double c, double d) {
    if (t < d / 2) return inBounce(t * 2, 0, c, d) * 0.5 + b;
    return outBounce(t * 2 - d, 0, c, d) * 0.5 + c * 0.5 + b;
}

namespace {
constexpr NamedEasing kEasings[] = {
    {"linear", linear},         {"inQuad", inQuad},         {"outQuad", outQuad},
    {"inOutQuad", inOutQuad},   {"inCubic", inCubic},       {"outCubic", outCubic},
    {"inOutCubic", inOutCubic}, {"inQuart", inQuart},       {"outQuart", outQuart},
    {"inOutQuart", inOutQuart}, {"inQuint", inQuint},       {"outQuint", outQuint},
    {"inOutQuint", inOutQuint}, {"inExpo", inExpo},         {"outExpo", outExpo},
    {"inOutExpo", inOutExpo},   {"inSine", inSine},         {"outSine", outSine},
    {"inOutSine", inOutSine},   {"inCirc", inCirc},         {"outCirc", outCirc},
    {"inOutCirc", inOutCirc},   {"inElastic", inElastic},   {"outElastic", outElastic},
    {"inOutElastic", inOutElastic}, {"inBack", inBack},     {"outBack", outBack},
    {"inOutBack", inOutBack},   {"outBounce", outBounce},   {"inBounce", inBounce},
    {"inOutBounce", inOutBounce},
};

const NamedEasing* find(std::string_view name) {
    for (const auto& easing : kEasings) {
        if (easing.name == name) return &easing;
    }
    return nullptr;
}

// The partners of the in and out forms; the rest are their own partners.
constexpr std::pair<std::string_view, std::string_view> kPartners[] = {
    {"inQuad", "outQuad"},   {"inCubic", "outCubic"},     {"inQuart", "outQuart"}, {"inQuint", "outQuint"},
    {"inExpo", "outExpo"},   {"inSine", "outSine"},       {"inCirc", "outCirc"},   {"inElastic", "outElastic"},
    {"inBack", "outBack"},   {"inBounce", "outBounce"},
};
}  // namespace

const NamedEasing* begin() { return std::begin(kEasings); }
const NamedEasing* end() { return std::end(kEasings); }

bool isEasingName(std::string_view name) { return find(name) != nullptr; }

Easing byName(std::string_view name) {
    const NamedEasing* found = find(name);
    return found ? found->function : linear;
}

std::string_view bouncePartner(std::string_view name) {
    const NamedEasing* found = find(name);
    if (!found) return "linear";
    for (const auto& [in, out] : kPartners) {
        if (in == name) return out;
        if (out == name) return in;
    }
    return found->name;
}

}  // namespace qk::improvedEasing
