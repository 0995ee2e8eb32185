#pragma once

// The plural rules of the translation store: for a language code and a count, the name of the plural
// form to use ("zero", "one", "two", "few", "many" or "other"). 24 rules cover 171 codes; a code is
// matched exactly (no case folding, no segment removal, so 'pt-BR' has no rule of its own) and a code
// without a rule takes the default rule, which is the rule of "en" until it is replaced. Rules see the
// absolute value of the count.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Value.hpp"

namespace qk::i18n::plural {

// A rule: the form name for a count (already made non-negative).
using Rule = std::function<std::string(double n)>;

// The number (1 to 24) of the rule of a code, 0 for a code without one.
int ruleNumberOf(std::string_view code);
// The form that rule number `rule` (1 to 24) gives for n >= 0; "other" for an unknown number.
std::string applyRule(int rule, double n);
// The codes of a rule number, in the order the table lists them.
std::vector<std::string> codesOf(int rule);

// The `plural` submodule of one translation store: the rules and the replaceable default rule.
class Plural {
public:
    // The form for n in the code: the code's own rule, else the default rule.
    std::string get(std::string_view code, double n) const;
    // `get` as the dynamic interface calls it: raises "Expected param locale of function
    // i18n.plural.get to be a string, but got ... instead" (and the same for a number n).
    std::string get(const Value& code, const Value& n) const;
    // The rule for codes without their own; an empty rule puts the "en" rule back.
    void setDefaultFunction(Rule rule);
    // The default rule becomes the rule of "en" again.
    void reset();

private:
    Rule defaultRule_;
};

}  // namespace qk::i18n::plural
