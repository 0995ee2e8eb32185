/*
 * Wraps the platform's easing equations as distinct Easing objects and makes them available by
 * name. Each equation passes through three layers: an adapter that reorders the arguments, a
 * constant holding a pointer to that adapter, and a row of the name table. Lookups by name all go
 * through find, which scans that table, and bouncePartner adds a second table that pairs the in
 * and out forms. Everything here is constant data, so no setup call is needed before use.
 */
#include "qklibrary/QKEasings.hpp"

#include <iterator>
#include <string>
#include <utility>

#include "platform/tween/Easing.hpp"

namespace qk::improvedEasing {

// The equations are the platform's own; the engine only takes its arguments in another order
// (start and delta before the duration).
namespace equation {

// The duration moves from last place to second: linear(250, 0, 80, 1000) calls the platform with
// (250, 1000, 0, 80) and gives 20. All four values are doubles, so the compiler would not notice a
// wrong order in any of these adapters.
double linear(double t, double b, double c, double d) { return easing::linear(t, d, b, c); }

double inQuad(double t, double b, double c, double d) { return easing::inQuad(t, d, b, c); }
double outQuad(double t, double b, double c, double d) { return easing::outQuad(t, d, b, c); }
double inOutQuad(double t, double b, double c, double d) { return easing::inOutQuad(t, d, b, c); }

double inCubic(double t, double b, double c, double d) { return easing::inCubic(t, d, b, c); }
double outCubic(double t, double b, double c, double d) { return easing::outCubic(t, d, b, c); }
double inOutCubic(double t, double b, double c, double d) { return easing::inOutCubic(t, d, b, c); }

double inQuart(double t, double b, double c, double d) { return easing::inQuart(t, d, b, c); }
double outQuart(double t, double b, double c, double d) { return easing::outQuart(t, d, b, c); }
double inOutQuart(double t, double b, double c, double d) { return easing::inOutQuart(t, d, b, c); }

double inQuint(double t, double b, double c, double d) { return easing::inQuint(t, d, b, c); }
double outQuint(double t, double b, double c, double d) { return easing::outQuint(t, d, b, c); }
double inOutQuint(double t, double b, double c, double d) { return easing::inOutQuint(t, d, b, c); }

double inExpo(double t, double b, double c, double d) { return easing::inExpo(t, d, b, c); }
double outExpo(double t, double b, double c, double d) { return easing::outExpo(t, d, b, c); }
double inOutExpo(double t, double b, double c, double d) { return easing::inOutExpo(t, d, b, c); }

double inSine(double t, double b, double c, double d) { return easing::inSine(t, d, b, c); }
double outSine(double t, double b, double c, double d) { return easing::outSine(t, d, b, c); }
double inOutSine(double t, double b, double c, double d) { return easing::inOutSine(t, d, b, c); }

double inCirc(double t, double b, double c, double d) { return easing::inCirc(t, d, b, c); }
double outCirc(double t, double b, double c, double d) { return easing::outCirc(t, d, b, c); }
double inOutCirc(double t, double b, double c, double d) { return easing::inOutCirc(t, d, b, c); }

// Elastic and back easings leave the range from b to b + c on their way, so a caller must not take
// the two ends as limits of the value.
double inElastic(double t, double b, double c, double d) { return easing::inElastic(t, d, b, c); }
double outElastic(double t, double b, double c, double d) { return easing::outElastic(t, d, b, c); }
double inOutElastic(double t, double b, double c, double d) { return easing::inOutElastic(t, d, b, c); }

double inBack(double t, double b, double c, double d) { return easing::inBack(t, d, b, c); }
double outBack(double t, double b, double c, double d) { return easing::outBack(t, d, b, c); }
double inOutBack(double t, double b, double c, double d) { return easing::inOutBack(t, d, b, c); }

double outBounce(double t, double b, double c, double d) { return easing::outBounce(t, d, b, c); }
double inBounce(double t, double b, double c, double d) { return easing::inBounce(t, d, b, c); }
double inOutBounce(double t, double b, double c, double d) { return easing::inOutBounce(t, d, b, c); }
}  // namespace equation

// The one place that can build an Easing from an equation, since the constructor is private and
// this struct is its friend. It has to stay directly in this namespace: the friend declaration
// names the struct here, and one inside the unnamed namespace would be a different type.
struct EasingTable {
    static constexpr Easing make(Easing::Equation equation) { return Easing(equation); }
};

// A constexpr object at namespace scope would normally be private to its source file; the extern
// declarations in the included header give these external linkage. Being constant-initialized,
// they are ready before any code runs. Easings compare by function pointer, so each needs an
// adapter of its own to stay distinct from the others.
constexpr Easing linear = EasingTable::make(&equation::linear);
constexpr Easing inQuad = EasingTable::make(&equation::inQuad);
constexpr Easing outQuad = EasingTable::make(&equation::outQuad);
constexpr Easing inOutQuad = EasingTable::make(&equation::inOutQuad);
constexpr Easing inCubic = EasingTable::make(&equation::inCubic);
constexpr Easing outCubic = EasingTable::make(&equation::outCubic);
constexpr Easing inOutCubic = EasingTable::make(&equation::inOutCubic);
constexpr Easing inQuart = EasingTable::make(&equation::inQuart);
constexpr Easing outQuart = EasingTable::make(&equation::outQuart);
constexpr Easing inOutQuart = EasingTable::make(&equation::inOutQuart);
constexpr Easing inQuint = EasingTable::make(&equation::inQuint);
constexpr Easing outQuint = EasingTable::make(&equation::outQuint);
constexpr Easing inOutQuint = EasingTable::make(&equation::inOutQuint);
constexpr Easing inExpo = EasingTable::make(&equation::inExpo);
constexpr Easing outExpo = EasingTable::make(&equation::outExpo);
constexpr Easing inOutExpo = EasingTable::make(&equation::inOutExpo);
constexpr Easing inSine = EasingTable::make(&equation::inSine);
constexpr Easing outSine = EasingTable::make(&equation::outSine);
constexpr Easing inOutSine = EasingTable::make(&equation::inOutSine);
constexpr Easing inCirc = EasingTable::make(&equation::inCirc);
constexpr Easing outCirc = EasingTable::make(&equation::outCirc);
constexpr Easing inOutCirc = EasingTable::make(&equation::inOutCirc);
constexpr Easing inElastic = EasingTable::make(&equation::inElastic);
constexpr Easing outElastic = EasingTable::make(&equation::outElastic);
constexpr Easing inOutElastic = EasingTable::make(&equation::inOutElastic);
constexpr Easing inBack = EasingTable::make(&equation::inBack);
constexpr Easing outBack = EasingTable::make(&equation::outBack);
constexpr Easing inOutBack = EasingTable::make(&equation::inOutBack);
constexpr Easing outBounce = EasingTable::make(&equation::outBounce);
constexpr Easing inBounce = EasingTable::make(&equation::inBounce);
constexpr Easing inOutBounce = EasingTable::make(&equation::inOutBounce);

namespace {
// The row order is what begin and end show to callers. A new easing needs an adapter, a constant,
// an extern declaration and a row here, plus a row in kPartners if it is an in or out form;
// without the row here its name is unknown to every lookup.
constexpr NamedEasing kEasings[] = {
    {"linear", linear},
    {"inQuad", inQuad},
    {"outQuad", outQuad},
    {"inOutQuad", inOutQuad},
    {"inCubic", inCubic},
    {"outCubic", outCubic},
    {"inOutCubic", inOutCubic},
    {"inQuart", inQuart},
    {"outQuart", outQuart},
    {"inOutQuart", inOutQuart},
    {"inQuint", inQuint},
    {"outQuint", outQuint},
    {"inOutQuint", inOutQuint},
    {"inExpo", inExpo},
    {"outExpo", outExpo},
    {"inOutExpo", inOutExpo},
    {"inSine", inSine},
    {"outSine", outSine},
    {"inOutSine", inOutSine},
    {"inCirc", inCirc},
    {"outCirc", outCirc},
    {"inOutCirc", inOutCirc},
    {"inElastic", inElastic},
    {"outElastic", outElastic},
    {"inOutElastic", inOutElastic},
    {"inBack", inBack},
    {"outBack", outBack},
    {"inOutBack", inOutBack},
    {"outBounce", outBounce},
    {"inBounce", inBounce},
    {"inOutBounce", inOutBounce},
};

// Compares the whole name with case, so "InQuad" is not found. The result points into the constant
// table and stays valid for the whole run; an unknown name gives nullptr.
const NamedEasing* find(std::string_view name) {
    for (const auto& easing : kEasings) {
        if (easing.name == name) return &easing;
    }
    return nullptr;
}

// The partners of the in and out forms; the rest are their own partners.
constexpr std::pair<std::string_view, std::string_view> kPartners[] = {
    {"inQuad", "outQuad"}, {"inCubic", "outCubic"},   {"inQuart", "outQuart"}, {"inQuint", "outQuint"},
    {"inExpo", "outExpo"}, {"inSine", "outSine"},     {"inCirc", "outCirc"},   {"inElastic", "outElastic"},
    {"inBack", "outBack"}, {"inBounce", "outBounce"},
};
}  // namespace

const NamedEasing* begin() { return std::begin(kEasings); }
// Points one past the last row, so it may be compared with but not read.
const NamedEasing* end() { return std::end(kEasings); }

bool isEasingName(std::string_view name) { return find(name) != nullptr; }

Easing byName(std::string_view name) {
    const NamedEasing* found = find(name);
    // An unknown name and "linear" give the same answer; a caller that must tell them apart asks
    // isEasingName first.
    return found ? found->function : linear;
}

std::string_view bouncePartner(std::string_view name) {
    const NamedEasing* found = find(name);
    if (!found) return "linear";
    // Each pair is stored once and tested both ways: "inBack" matches the first half of its row
    // and gives "outBack", while "outBack" matches the second half and gives "inBack". "inOutQuad"
    // is in no row and falls through.
    for (const auto& [in, out] : kPartners) {
        if (in == name) return out;
        if (out == name) return in;
    }
    // Returns the table's own text rather than the argument, so the view does not depend on how
    // long the caller's string lives.
    return found->name;
}

}  // namespace qk::improvedEasing
