#pragma once

// The 31 named easings of the tween engine, Penner's easing equations in the engine's convention:
// easing(elapsed t, start b, delta c, duration d) gives the value at t. Every easing gives b at t = 0
// and b + c at t = d.

#include <string_view>

namespace qk::improvedEasing {

// An easing of the engine. A type of its own rather than a function: the platform's easings have
// the same C++ signature with the arguments in another order (t, d, b, c), and one passed for the
// other would still compile and give, say, 500 where 75 is right. Only the 31 below exist.
class Easing {
public:
    // The value at elapsed t, from start b by delta c over duration d.
    double ease(double t, double b, double c, double d) const { return equation_(t, b, c, d); }
    bool operator==(const Easing& other) const { return equation_ == other.equation_; }

private:
    friend struct EasingTable;
    using Equation = double (*)(double t, double b, double c, double d);
    constexpr explicit Easing(Equation equation) : equation_(equation) {}
    Equation equation_;
};

extern const Easing linear;
extern const Easing inQuad;
extern const Easing outQuad;
extern const Easing inOutQuad;
extern const Easing inCubic;
extern const Easing outCubic;
extern const Easing inOutCubic;
extern const Easing inQuart;
extern const Easing outQuart;
extern const Easing inOutQuart;
extern const Easing inQuint;
extern const Easing outQuint;
extern const Easing inOutQuint;
extern const Easing inExpo;
extern const Easing outExpo;
extern const Easing inOutExpo;
extern const Easing inSine;
extern const Easing outSine;
extern const Easing inOutSine;
extern const Easing inCirc;
extern const Easing outCirc;
extern const Easing inOutCirc;
extern const Easing inElastic;
extern const Easing outElastic;
extern const Easing inOutElastic;
extern const Easing inBack;
extern const Easing outBack;
extern const Easing inOutBack;
extern const Easing outBounce;
extern const Easing inBounce;
extern const Easing inOutBounce;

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
