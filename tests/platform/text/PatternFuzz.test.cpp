// A bounded fuzz run of the pattern matcher: patterns and texts built from the syntax's pieces, from
// a fixed seed. A pattern is refused with an error when made or answers matches that are parts of
// the text; and the searches answer what trying every start in turn answers.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/text/Pattern.hpp"
#include "support/FuzzInput.hpp"

namespace qk {
namespace {

std::string generatePattern(test::FuzzInput& in) {
    static const std::vector<std::string> items = {"a",    "b",       ",",      ".",  "%a", "%d", "%s", "%W", "[ab]",
                                                   "[^a]", "[a-c%d]", "%%",     "%.", "(",  ")",  "()", "%1", "%2",
                                                   "%bab", "%f[%a]",  "%f[^,]", "$",  "^",  "[",  "%",  "]",  "-"};
    static const std::string quantifiers = "*+-?";
    std::string p;
    if (in.chance(25)) p += "^";
    // Half the patterns open with a run of any byte, the form searches cut short.
    if (in.chance(50)) {
        for (std::size_t n = in.below(3); n > 0; --n) p += in.chance(70) ? "(" : "()";
        p += std::string(".") + in.from("-*+");
    }
    for (std::size_t n = in.below(6); n > 0; --n) {
        p += items[in.below(items.size())];
        if (in.chance(30)) p += in.from(quantifiers);
    }
    for (std::size_t n = in.below(3); n > 0; --n) p += ")";
    return p;
}

std::string generateText(test::FuzzInput& in) {
    std::string text;
    for (std::size_t n = in.below(24); n > 0; --n) text += in.from("aab,, 1x\xe9");
    return text;
}

std::optional<PatternMatch> findByEveryStart(const Pattern& pattern, std::string_view text, std::size_t from) {
    for (std::size_t at = from; at <= text.size(); ++at) {
        if (auto m = pattern.matchAt(text, at)) return m;
        if (pattern.anchored()) break;
    }
    return std::nullopt;
}

TEST(PatternFuzz, GeneratedPatternsAnswerWhatEveryStartAnswers) {
    test::FuzzInput in(424242);
    int made = 0;
    int found = 0;
    for (int i = 0; i < 4000; ++i) {
        const std::string source = generatePattern(in);
        const std::string text = generateText(in);
        SCOPED_TRACE("pattern \"" + source + "\" in \"" + text + "\"");
        std::optional<Pattern> pattern;
        try {
            pattern.emplace(source);
        } catch (const Error& e) {
            EXPECT_FALSE(e.message().empty());
            continue;
        }
        ++made;
        try {
            const std::size_t from = in.below(text.size() + 2);
            const auto got = pattern->find(text, from);
            const auto want = from > text.size() ? std::nullopt : findByEveryStart(*pattern, text, from);
            ASSERT_EQ(got.has_value(), want.has_value());
            if (got) {
                ++found;
                EXPECT_EQ(got->begin, want->begin);
                EXPECT_EQ(got->end, want->end);
                ASSERT_LE(got->end, text.size());
                EXPECT_EQ(got->text, text.substr(got->begin, got->end - got->begin));
            }
            // gmatch and gsub walk the same matches.
            std::size_t count = 0;
            const std::string replaced = pattern->replace(text, "<%0>", std::nullopt, &count);
            EXPECT_EQ(count, pattern->findAll(text).size());
            EXPECT_GE(replaced.size(), text.size());
        } catch (const Error& e) {
            // Only what matching itself finds wrong: a capture repeated before it is closed, or
            // one the pattern never made.
            EXPECT_NE(e.message().find("capture"), std::string::npos) << e.message();
        }
    }
    EXPECT_GT(made, 500);
    EXPECT_GT(found, 100) << "of " << made;
}

}  // namespace
}  // namespace qk
