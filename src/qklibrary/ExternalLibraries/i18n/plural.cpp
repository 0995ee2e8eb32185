/*
 * Chooses the plural form name for a count in a language. `kCodes` groups the language codes under
 * rule numbers, `ruleByCode` turns that list into a map once, and `rule` holds the arithmetic
 * under the same numbers, so the list and the switch must change together. `Plural::get` drops the
 * sign, then uses the code's own rule, else the default function if one is set, else rule 1.
 */
#include "qklibrary/ExternalLibraries/i18n/plural.hpp"

#include <cmath>
#include <unordered_map>

#include "platform/text/Format.hpp"

namespace qk::i18n::plural {

namespace {

// Codes per rule, as one blank-separated text each; index 0 is unused.
const char* const kCodes[] = {
    "",
    "af asa bem bez bg bn brx ca cgg chr da de dv ee el en eo es et eu fi fo fur fy gl gsw gu ha haw he is it "
    "jmc kaj kcg kk kl ksb ku lb lg mas ml mn mr nah nb nd ne nl nn no nr ny nyn om or pa pap ps pt rm rof rwk "
    "saq seh sn so sq ss ssy st sv sw syr ta te teo tig tk tn ts ur ve vun wae xh xog zu",
    "ak am bh fil guw hi ln mg nso ti tl wa",
    "ar",
    "az bm bo dz fa hu id ig ii ja jv ka kde kea km kn ko lo ms my root sah ses sg th to tr vi wo yo zh",
    "be bs hr ru sh sr uk",
    "br",
    "cz sk",
    "cy",
    "ff fr kab",
    "ga",
    "gd",
    "gv",
    "iu kw naq se sma smi smj smn sms",
    "ksh",
    "lag",
    "lt",
    "lv",
    "mk",
    "mo ro",
    "mt",
    "pl",
    "shi",
    "sl",
    "tzm",
};
// Must equal the last index of `kCodes`: a larger number reads past the array, a smaller one
// leaves codes without a rule. A new rule needs its codes, this count and a case in `rule`.
constexpr int kRuleCount = 24;

std::vector<std::string> words(const char* text) {
    std::vector<std::string> out;
    std::string current;
    // The end test sits inside the loop because the terminator must first close the last word, as
    // a blank does.
    for (const char* p = text;; ++p) {
        if (*p == ' ' || *p == '\0') {
            if (!current.empty()) out.push_back(std::move(current));
            // A moved-from string has no specified content, so it is cleared before the next word.
            current.clear();
            if (*p == '\0') break;
        } else {
            current += *p;
        }
    }
    return out;
}

const std::unordered_map<std::string, int>& ruleByCode() {
    // Built on the first call and shared afterwards. `emplace` keeps the first entry, so a code
    // listed twice would stay with the lower rule number.
    static const std::unordered_map<std::string, int> table = [] {
        std::unordered_map<std::string, int> t;
        for (int rule = 1; rule <= kRuleCount; ++rule)
            for (auto& code : words(kCodes[rule])) t.emplace(std::move(code), rule);
        return t;
    }();
    return table;
}

bool isInteger(double n) { return std::floor(n) == n; }
// The remainder of n by m, a non-integer keeping its fraction (n is never negative here).
double mod(double n, double m) { return std::fmod(n, m); }
// Both ends count and fractions pass: 3.5 lies in 3 to 10. Rules meant for whole numbers therefore
// test `integer` as well, while `oneOf` matches exact values.
bool in(double x, double a, double b) { return a <= x && x <= b; }
bool oneOf(double x, std::initializer_list<double> set) {
    for (double v : set)
        if (x == v) return true;
    return false;
}

// Expects n without a sign: `Plural::get` strips it, `applyRule` passes on what it is given. The
// tests in a case run in order, and later ones count on the earlier ones having returned.
std::string rule(int number, double n) {
    const bool integer = isInteger(n);
    const double n10 = mod(n, 10);
    const double n100 = mod(n, 100);
    switch (number) {
        case 1: return n == 1 ? "one" : "other";
        case 2: return (n == 0 || n == 1) ? "one" : "other";
        case 3:
            if (!integer) return "other";
            if (n == 0) return "zero";
            if (n == 1) return "one";
            if (n == 2) return "two";
            // The last two digits decide: 103 is "few", 111 is "many", and 100 falls through to
            // "other".
            if (in(n100, 3, 10)) return "few";
            if (in(n100, 11, 99)) return "many";
            return "other";
        case 4: return "other";
        case 5:
            if (!integer) return "other";
            // 21 is "one" and 22 "few", but 11 and 12 are shut out by their last two digits and
            // reach "many" below.
            if (n10 == 1 && n100 != 11) return "one";
            if (in(n10, 2, 4) && !in(n100, 12, 14)) return "few";
            if (n10 == 0 || in(n10, 5, 9) || in(n100, 11, 14)) return "many";
            return "other";
        case 6:
            if (!integer) return "other";
            if (n10 == 1 && !oneOf(n100, {11, 71, 91})) return "one";
            if (n10 == 2 && !oneOf(n100, {12, 72, 92})) return "two";
            if (oneOf(n10, {3, 4, 9}) && !in(n100, 10, 19) && !in(n100, 70, 79) && !in(n100, 90, 99)) return "few";
            // Zero is a multiple of a million as well, so it is excluded and gets "other".
            if (n != 0 && mod(n, 1000000) == 0) return "many";
            return "other";
        case 7:
            if (n == 1) return "one";
            if (oneOf(n, {2, 3, 4})) return "few";
            return "other";
        case 8:
            if (n == 0) return "zero";
            if (n == 1) return "one";
            if (n == 2) return "two";
            if (n == 3) return "few";
            if (n == 6) return "many";
            return "other";
        // Fractions count here: 1.5 is "one".
        case 9: return (0 <= n && n < 2) ? "one" : "other";
        case 10:
            if (n == 1) return "one";
            if (n == 2) return "two";
            if (oneOf(n, {3, 4, 5, 6})) return "few";
            if (oneOf(n, {7, 8, 9, 10})) return "many";
            return "other";
        case 11:
            if (n == 1 || n == 11) return "one";
            if (n == 2 || n == 12) return "two";
            // 11 and 12 have returned above, which is why the range has a gap; 3.5 is kept out by
            // `integer`.
            if (integer && (in(n, 3, 10) || in(n, 13, 19))) return "few";
            return "other";
        // 0, 20 and 40 are "one" through the multiple of 20, 21 and 22 through the last digit; 23
        // is "other".
        case 12: return (n10 == 1 || n10 == 2 || mod(n, 20) == 0) ? "one" : "other";
        case 13:
            if (n == 1) return "one";
            if (n == 2) return "two";
            return "other";
        case 14:
            if (n == 0) return "zero";
            if (n == 1) return "one";
            return "other";
        case 15:
            if (n == 0) return "zero";
            if (0 < n && n < 2) return "one";
            return "other";
        case 16:
            // Comes before the last-digit tests, which would otherwise call 11 "one" and 12 "few".
            if (!integer || in(n100, 11, 19)) return "other";
            if (n10 == 1) return "one";
            if (in(n10, 2, 9)) return "few";
            return "other";
        case 17:
            if (n == 0) return "zero";
            if (n10 == 1 && n100 != 11) return "one";
            return "other";
        case 18: return (n10 == 1 && n != 11) ? "one" : "other";
        case 19:
            if (n == 1) return "one";
            // 1 has returned already, but 101 has a remainder of 1 and is "few", as 119 is; 120 is
            // "other".
            if (n == 0 || (integer && in(n100, 1, 19))) return "few";
            return "other";
        case 20:
            if (n == 1) return "one";
            if (!integer) return "other";
            // 102 is "few" and 111 "many", while 101 matches neither range and is "other".
            if (n == 0 || in(n100, 2, 10)) return "few";
            if (in(n100, 11, 19)) return "many";
            return "other";
        case 21:
            if (n == 1) return "one";
            if (!integer) return "other";
            if (in(n10, 2, 4) && !in(n100, 12, 14)) return "few";
            // Only 1 itself is "one", so 21 and 31 are "many" here, unlike in rule 5; 22 is "few"
            // and 12 "many".
            if (n10 == 0 || n10 == 1 || in(n10, 5, 9) || in(n100, 12, 14)) return "many";
            return "other";
        case 22: return (n == 0 || n == 1) ? "one" : "other";
        case 23:
            // Repeats every hundred: 101 is "one", 102 "two" and 104 "few", while 5 is "other".
            if (n100 == 1) return "one";
            if (n100 == 2) return "two";
            if (n100 == 3 || n100 == 4) return "few";
            return "other";
        // 2 to 10 are "other", 11 to 99 "one", and 100 is "other" again.
        case 24: return (integer && (n == 0 || n == 1 || in(n, 11, 99))) ? "one" : "other";
        default: return "other";
    }
}

[[noreturn]] void badParam(const char* param, const char* expected, const Value& got) {
    throw Error(formatArgs("Expected param %s of function %s to be a %s, but got %s (a value of type %s) instead",
                           param, "i18n.plural.get", expected, got.toString(), got.typeName()));
}

}  // namespace

// 0 means an unknown code; no rule has that number, and `Plural::get` relies on it to move on to
// the default.
int ruleNumberOf(std::string_view code) {
    const auto& table = ruleByCode();
    auto it = table.find(std::string(code));
    return it == table.end() ? 0 : it->second;
}

std::string applyRule(int number, double n) { return rule(number, n); }

std::vector<std::string> codesOf(int number) {
    if (number < 1 || number > kRuleCount) return {};
    return words(kCodes[number]);
}

// A known code wins over the default function, which thus serves unlisted codes only and also gets
// the count without its sign: -1 in "en" is "one".
std::string Plural::get(std::string_view code, double n) const {
    const double absolute = std::fabs(n);
    if (const int number = ruleNumberOf(code)) return rule(number, absolute);
    if (defaultRule_) return defaultRule_(absolute);
    return rule(1, absolute);
}

// `Store::translate` comes through here when no pluralize function is set, so a `count` that is no
// number raises this error there.
std::string Plural::get(const Value& code, const Value& n) const {
    if (!code.isString()) badParam("locale", "string", code);
    if (!n.isNumber()) badParam("n", "number", n);
    return get(code.asString(), n.asNumber());
}

// An empty rule removes the default, and unlisted codes then follow rule 1.
void Plural::setDefaultFunction(Rule r) { defaultRule_ = std::move(r); }

void Plural::reset() { defaultRule_ = nullptr; }

}  // namespace qk::i18n::plural
