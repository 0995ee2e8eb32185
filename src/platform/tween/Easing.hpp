#pragma once

// Easings of the platform's property tweens, in the convention (elapsed t, duration d, start b,
// change c) -> the value at t: the value runs from b at t = 0 to b + c at t = d.
//
// The named set is the platform's `easing` library: "linear" and "in", "out", "inOut" with "Sine",
// "Quad", "Cubic", "Quart", "Quint", "Expo", "Circ", "Back", "Elastic" and "Bounce" (as "inOutQuad",
// "outBack"). It is open: the library adds its own (`outInQuad`, `continuousLoop`) under new names.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Value.hpp"

namespace qk {

using Easing = std::function<double(double t, double d, double b, double c)>;

namespace easing {

double linear(double t, double d, double b, double c);
double inSine(double t, double d, double b, double c);
double outSine(double t, double d, double b, double c);
double inOutSine(double t, double d, double b, double c);
double inQuad(double t, double d, double b, double c);
double outQuad(double t, double d, double b, double c);
double inOutQuad(double t, double d, double b, double c);
double inCubic(double t, double d, double b, double c);
double outCubic(double t, double d, double b, double c);
double inOutCubic(double t, double d, double b, double c);
double inQuart(double t, double d, double b, double c);
double outQuart(double t, double d, double b, double c);
double inOutQuart(double t, double d, double b, double c);
double inQuint(double t, double d, double b, double c);
double outQuint(double t, double d, double b, double c);
double inOutQuint(double t, double d, double b, double c);
double inExpo(double t, double d, double b, double c);
double outExpo(double t, double d, double b, double c);
double inOutExpo(double t, double d, double b, double c);
double inCirc(double t, double d, double b, double c);
double outCirc(double t, double d, double b, double c);
double inOutCirc(double t, double d, double b, double c);
double inBack(double t, double d, double b, double c);
double outBack(double t, double d, double b, double c);
double inOutBack(double t, double d, double b, double c);
double inElastic(double t, double d, double b, double c);
double outElastic(double t, double d, double b, double c);
double inOutElastic(double t, double d, double b, double c);
double inBounce(double t, double d, double b, double c);
double outBounce(double t, double d, double b, double c);
double inOutBounce(double t, double d, double b, double c);

// The named set (process-wide; registering replaces a name).
const Easing* find(const std::string& name);
void registerEasing(const std::string& name, Easing easing);
std::vector<std::string> names();

// An easing given as a value: a function of (t, d, b, c) answering a number, or a name of the set.
// Nil, an unknown name and anything else answer nothing.
std::optional<Easing> fromValue(const Value& value);
// The easing as a function value of the system's convention.
Function toFunction(Easing easing);

}  // namespace easing
}  // namespace qk
