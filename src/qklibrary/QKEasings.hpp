#pragma once

// The 31 named easings of the tween engine, Penner's easing equations in the engine's convention:
// easing(elapsed t, start b, delta c, duration d) gives the value at t. Every easing gives b at t = 0
// and b + c at t = d.

#include <string_view>

namespace qk::improvedEasing {

using Easing = double (*)(double t, double b, double c, double d);

double linear(double t, double b, double c, double d);
double inQuad(double t, double b, double c, double d);
double outQuad(double t, double b, double c, double d);
double inOutQuad(double t, double b, double c, double d);
double inCubic(double t, double b, double c, double d);
double outCubic(double t, double b, double c, double d);
double inOutCubic(double t, double b, double c, double d);
double inQuart(double t, double b, double c, double d);
double outQuart(double t, double b, double c, double d);
double inOutQuart(double t, double b, double c, double d);
double inQuint(double t, double b, double c, double d);
double outQuint(double t, double b, double c, double d);
double inOutQuint(double t, double b, double c, double d);
double inExpo(double t, double b, double c, double d);
double outExpo(double t, double b, double c, double d);
double inOutExpo(double t, double b, double c, double d);
double inSine(double t, double b, double c, double d);
double outSine(double t, double b, double c, double d);
double inOutSine(double t, double b, double c, double d);
double inCirc(double t, double b, double c, double d);
double outCirc(double t, double b, double c, double d);
double inOutCirc(double t, double b, double c, double d);
double inElastic(double t, double b, double c, double d);
double outElastic(double t, double b, double c, double d);
double inOutElastic(double t, double b, double c, double d);
double inBack(double t, double b, double c, double d);
double outBack(double t, double b, double c, double d);
double inOutBack(double t, double b, double c, double d);
double outBounce(double t, double b, double c, double d);
double inBounce(double t, double b, double c, double d);
double inOutBounce(double t, double b, double c, double d);

struct NamedEasing {
    std::string_view name;
    Easing function;
};
// The 31 easings in the order above.
const NamedEasing* begin();
const NamedEasing* end();

// Whether `name` is one of the 31.
bool isEasingName(std::string_view name);
// The easing of that name; `linear` for any other name.
Easing byName(std::string_view name);
// The easing used on the way back of a bounce loop: an in form's out form and back, `linear` and the
// in-out forms themselves. Any other name answers "linear".
std::string_view bouncePartner(std::string_view name);

}  // namespace qk::improvedEasing
