#pragma once

// Extra easings and makers of easings for the platform's property tweens. They follow the platform's
// convention, which differs from the tween engine's: easing(elapsed t, duration d, start b, change c)
// gives the value at t, for t from 0 to d, and easings travel as functions, not names.

#include <functional>
#include <string_view>
#include <vector>

#include "platform/Value.hpp"

namespace qk {

class QKEasing {
public:
    using Easing = std::function<double(double t, double d, double b, double c)>;
    // An easing precomputed for one duration, start and change: (t, duration) gives the value.
    using Easing1D = std::function<double(double t, double duration)>;

    // A triangle: b at 0, b + c at d / 2, b again at d.
    static double continuousLoop(double t, double d, double b, double c);
    // Out-quadratic to the midpoint, then in-quadratic to the end.
    static double outInQuad(double t, double d, double b, double c);
    // The value stays at its start.
    static double constantFrom(double t, double d, double b, double c);

    static Easing constant(double value);
    // A one-dimensional Bezier curve whose control values are fractions of the change; at least one
    // point.
    static Easing bezier1D(const std::vector<double>& points);
    // Forwards at double speed up to d / 2, then backwards.
    static Easing loopEasing(Easing e);
    // Shifted in time by `phase` (units of t), wrapping within 0..d.
    static Easing phaseEasing(Easing e, double phase);
    static Easing phaseFracEasing(Easing e, double fraction);
    static Easing reverseEasing(Easing e);
    // Upside down: from b + c to b.
    static Easing mirrorEasing(Easing e);
    // The part of e between the fractions `from` and `to` of its time, stretched over the whole time
    // and rescaled to run from b to b + c.
    static Easing chopEasing(Easing e, double from, double to);
    static Easing1D chopEasing1D(Easing e, double from, double to, double d, double b, double c);
    // e1 forwards at double speed, then e2 backwards.
    static Easing zigZagEasings(Easing e1, Easing e2);
    // e1 over the first `fraction` of the time, then e2 over the rest, each over the whole range.
    static Easing concatEasingsFrac(Easing e1, Easing e2, double fraction = 0.5);

    // The easing as a function value of the platform's convention: (t, d, b, c) -> value.
    static Function toFunction(Easing e);
    // A function value of the platform's convention as an easing.
    static Easing fromFunction(const Function& f);

    // What loading the module adds to the platform's named easings: "outInQuad" and
    // "continuousLoop". `add` is the registration of a named easing.
    static void installNamedEasings(const std::function<void(std::string_view name, const Function&)>& add);
    // Loading the module: installs them into the platform's own named set.
    static void load();
};

}  // namespace qk
