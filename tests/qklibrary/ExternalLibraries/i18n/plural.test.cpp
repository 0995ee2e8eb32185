/*
 * Checks the plural rules two ways: the code table is walked through codesOf and ruleNumberOf,
 * which must agree, and Plural::get is asked for the form of chosen counts. Rule numbers run from
 * 1 to 24, and 0 stands for a code without a rule. A Plural sends such a code to its default
 * function, which a caller can replace and reset restores. The last case goes through the overload
 * taking dynamic values, which checks their types before choosing a form.
 */
#include "qklibrary/ExternalLibraries/i18n/plural.hpp"

#include <gtest/gtest.h>

#include <set>

#include "platform/Error.hpp"

namespace qk::i18n::plural {
namespace {

TEST(I18nPlural, TheTableCoversEveryCodeOnce) {
    // Collects the codes over all rules, so that one listed under two rules is caught even though
    // each rule's own list looks correct.
    std::set<std::string> seen;
    std::size_t total = 0;
    for (int rule = 1; rule <= 24; ++rule) {
        for (const auto& code : codesOf(rule)) {
            // insert reports false in second when the code is already in the set. The reverse
            // lookup on the next line must then lead back to the rule whose list held the code.
            EXPECT_TRUE(seen.insert(code).second) << code << " has two rules";
            EXPECT_EQ(ruleNumberOf(code), rule) << code;
            ++total;
        }
    }
    EXPECT_EQ(codesOf(1).size(), 89u);
    EXPECT_EQ(codesOf(4).size(), 31u);
    // The total guards against a code being dropped from a rule whose size is not checked
    // separately.
    EXPECT_EQ(total, 171u);
    EXPECT_EQ(ruleNumberOf("cs"), 0);  // Czech is listed as "cz"
    EXPECT_EQ(ruleNumberOf("EN"), 0);  // no case folding
}

// Most rows sit where a rule changes its answer. For "ru", 21 gives "one" but 11 gives "many",
// since the last two digits are looked at as well as the last one. Fractions are not treated
// alike: 1.5 is "other" in "en" and "one" in "fr".
TEST(I18nPlural, FormsByRule) {
    struct Case {
        const char* code;
        double n;
        const char* form;
    };
    // Each rule at the edges of its forms; the counts go in as a caller passes them (signed).
    const Case cases[] = {
        {"en", 1, "one"},     {"en", 0, "other"},      {"en", -1, "one"},   {"en", 1.5, "other"}, {"hi", 0, "one"},
        {"hi", 1, "one"},     {"hi", 2, "other"},      {"ar", 0, "zero"},   {"ar", 1, "one"},     {"ar", 2, "two"},
        {"ar", 103, "few"},   {"ar", 110, "few"},      {"ar", 111, "many"}, {"ar", 100, "other"}, {"ar", 2.5, "other"},
        {"ja", 1, "other"},   {"zh", 0, "other"},      {"ru", 1, "one"},    {"ru", 21, "one"},    {"ru", 11, "many"},
        {"ru", 22, "few"},    {"ru", 12, "many"},      {"ru", 25, "many"},  {"ru", 20, "many"},   {"ru", 1.5, "other"},
        {"br", 1, "one"},     {"br", 71, "other"},     {"br", 2, "two"},    {"br", 92, "other"},  {"br", 3, "few"},
        {"br", 19, "other"},  {"br", 1000000, "many"}, {"br", 0, "other"},  {"sk", 1, "one"},     {"cz", 4, "few"},
        {"sk", 5, "other"},   {"cy", 0, "zero"},       {"cy", 3, "few"},    {"cy", 6, "many"},    {"cy", 4, "other"},
        {"fr", 0, "one"},     {"fr", 1.5, "one"},      {"fr", 2, "other"},  {"ga", 2, "two"},     {"ga", 6, "few"},
        {"ga", 7, "many"},    {"ga", 11, "other"},     {"gd", 11, "one"},   {"gd", 12, "two"},    {"gd", 13, "few"},
        {"gd", 3.5, "other"}, {"gd", 20, "other"},     {"gv", 2, "one"},    {"gv", 40, "one"},    {"gv", 3, "other"},
        {"se", 1, "one"},     {"se", 2, "two"},        {"se", 3, "other"},  {"ksh", 0, "zero"},   {"ksh", 1, "one"},
        {"ksh", 2, "other"},  {"lag", 0, "zero"},      {"lag", 0.5, "one"}, {"lag", 2, "other"},  {"lt", 1, "one"},
        {"lt", 11, "other"},  {"lt", 22, "few"},       {"lt", 10, "other"}, {"lt", 1.5, "other"}, {"lv", 0, "zero"},
        {"lv", 21, "one"},    {"lv", 11, "other"},     {"mk", 21, "one"},   {"mk", 11, "other"},  {"ro", 1, "one"},
        {"ro", 0, "few"},     {"ro", 119, "few"},      {"ro", 20, "other"}, {"ro", 1.5, "other"}, {"mt", 1, "one"},
        {"mt", 0, "few"},     {"mt", 102, "few"},      {"mt", 111, "many"}, {"mt", 20, "other"},  {"pl", 1, "one"},
        {"pl", 22, "few"},    {"pl", 12, "many"},      {"pl", 21, "many"},  {"pl", 1.5, "other"}, {"shi", 0, "one"},
        {"shi", 2, "other"},  {"sl", 101, "one"},      {"sl", 102, "two"},  {"sl", 104, "few"},   {"sl", 5, "other"},
        {"tzm", 0, "one"},    {"tzm", 11, "one"},      {"tzm", 99, "one"},  {"tzm", 5, "other"},  {"tzm", 100, "other"},
    };
    const Plural plural;
    // The code and count are streamed because all rows share this one line, and a failing row does
    // not stop the rest.
    for (const Case& c : cases) EXPECT_EQ(plural.get(c.code, c.n), c.form) << c.code << " " << c.n;
}

TEST(I18nPlural, CodesWithoutARuleTakeTheReplaceableDefault) {
    Plural plural;
    EXPECT_EQ(plural.get("xx", 1), "one");     // the "en" rule
    EXPECT_EQ(plural.get("pt-BR", 1), "one");  // a full code has no rule of its own
    EXPECT_EQ(plural.get("xx", 2), "other");
    // The replacement ignores the count, so "many" for 1 can only come from it: the "en" rule
    // would say "one".
    plural.setDefaultFunction([](double) { return std::string("many"); });
    EXPECT_EQ(plural.get("xx", 1), "many");
    EXPECT_EQ(plural.get("en", 1), "one");  // a code with a rule keeps it
    plural.reset();
    EXPECT_EQ(plural.get("xx", 1), "one");
}

TEST(I18nPlural, TheDynamicGetChecksItsArguments) {
    const Plural plural;
    EXPECT_EQ(plural.get(Value("ru"), Value(22)), "few");
    // Pairs of arguments, locale then count, with the exact error text. The second pair shows that
    // a numeric string is refused, not converted.
    const std::pair<std::pair<Value, Value>, std::string> failures[] = {
        {{Value(), Value(1)},
         "Expected param locale of function i18n.plural.get to be a string, but got nil (a value of type nil) instead"},
        {{Value("en"), Value("3")},
         "Expected param n of function i18n.plural.get to be a number, but got 3 (a value of type string) instead"},
    };
    for (const auto& [args, message] : failures) {
        try {
            plural.get(args.first, args.second);
            // Reached only when get returns without throwing, which would otherwise let the case
            // pass unnoticed.
            ADD_FAILURE() << message;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

}  // namespace
}  // namespace qk::i18n::plural
