#include "platform/text/Pattern.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qk {
namespace {

using Strings = std::vector<std::string>;

// The first match of each pattern, as `match` answers it (captures, or the whole match); an empty
// list for no match.
struct MatchCase {
    const char* subject;
    const char* pattern;
    Values expected;
};

TEST(Pattern, MatchesLikeTheSystemsPatterns) {
    const std::vector<MatchCase> cases = {
        // classes and their complements
        {"abc123def", "%d+", {"123"}},
        {"abc123def", "%D+", {"abc"}},
        {"  \t hello", "%S+", {"hello"}},
        {"x = 10", "%s*=%s*", {" = "}},
        {"Hello World", "%u%l+", {"Hello"}},
        {"snake_case", "%w+", {"snake"}},
        {"a,b;c", "%p", {","}},
        {"0x1Fz", "0x(%x+)", {"1F"}},
        {"tab\there", "%c", {"\t"}},
        {"hi there", "%g+", {"hi"}},
        {"abc", "%A", {}},
        // sets, ranges, complements, classes and escapes inside sets
        {"hello-world", "[a-z]+", {"hello"}},
        {"hello-world", "[^a-z]", {"-"}},
        {"v1.2.3", "[%d%.]+", {"1.2.3"}},
        {"]x", "[]]", {"]"}},
        {"a-b", "[a%-]+", {"a-"}},
        {"x-y", "[-x]+", {"x-"}},
        {"^caret", "[%^c]+", {"^c"}},
        // quantifiers: longest, shortest, optional
        {"<a><b>", "<.*>", {"<a><b>"}},
        {"<a><b>", "<.->", {"<a>"}},
        {"color colour", "colou?r", {"color"}},
        {"aaa", "a-", {""}},
        {"aaab", "a+b", {"aaab"}},
        {"b", "a*b", {"b"}},
        // anchors
        {"hello", "^h", {"h"}},
        {"ohello", "^h", {}},
        {"hello", "o$", {"o"}},
        {"hello", "l$", {}},
        {"a$b", "a$b", {"a$b"}},  // "$" elsewhere is a plain byte
        {"a^b", "a^b", {"a^b"}},
        // captures, nested captures and position captures
        {"key = value", "(%w+)%s*=%s*(%w+)", {"key", "value"}},
        {"abcd", "(a(b)c)", {"abc", "b"}},
        {"hello", "()ll()", {3, 5}},
        {"xyz", "()", {1}},
        // back references, balanced runs, frontiers
        {"say \"hi\" now", "([\"'])(.-)%1", {"\"", "hi"}},
        {"f(a(b)c) d", "%b()", {"(a(b)c)"}},
        {"f(a(b c", "%b()", {}},
        {"THE (quick) fox", "%f[%a]%a+", {"THE"}},
        {"the quick", "%f[%a]q%a+", {"quick"}},
        {"word", "%f[%W]", {""}},  // the end of the text counts as "\0", which is not a word byte
        {"word", "%f[%w]%w+$", {"word"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pattern::match(c.subject, c.pattern), c.expected) << c.subject << " ~ " << c.pattern;
    }
}

TEST(Pattern, FindAnswersOneBasedPositionsAndOnlyExplicitCaptures) {
    auto found = pattern::find("hello world", "o w");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->start, 5u);
    EXPECT_EQ(found->end, 7u);
    EXPECT_TRUE(found->captures.empty());

    found = pattern::find("key=val", "(%w+)=(%w+)");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->start, 1u);
    EXPECT_EQ(found->end, 7u);
    EXPECT_EQ(found->captures, (Values{"key", "val"}));

    // An empty match at the start: end is start - 1.
    found = pattern::find("abc", "x*");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->start, 1u);
    EXPECT_EQ(found->end, 0u);

    // init: from a position, from the end, past the end.
    EXPECT_EQ(pattern::find("abcabc", "b", 3)->start, 5u);
    EXPECT_EQ(pattern::find("abcabc", "b", -2)->start, 5u);
    EXPECT_EQ(pattern::find("abcabc", "b", -100)->start, 2u);
    EXPECT_FALSE(pattern::find("abc", "", 5));
    EXPECT_EQ(pattern::find("abc", "", 4)->start, 4u);

    // A plain search takes special characters literally.
    EXPECT_EQ(pattern::find("a.b(c", ".b(", 1, true)->start, 2u);
    EXPECT_THROW(pattern::find("a.b(c", ".b(", 1, false), Error);
}

TEST(Pattern, GmatchWalksSuccessiveMatchesWithoutRepeatingAnEmptyOne) {
    const auto words = pattern::gmatch("one two  three", "%a+");
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[2], (Values{"three"}));

    const auto pairs = pattern::gmatch("a=1, b=2", "(%w+)=(%w+)");
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[1], (Values{"b", "2"}));

    // Empty matches: one before "aaa", none right after it, one after the "c".
    std::vector<std::string> seen;
    for (const auto& m : Pattern("a*").findAll("baaac")) seen.push_back(m.text);
    EXPECT_EQ(seen, (Strings{"", "aaa", ""}));

    // An anchored pattern matches once at most, at the start.
    EXPECT_EQ(Pattern("^%a").findAll("abc").size(), 1u);
    EXPECT_TRUE(Pattern("^%d").findAll("abc").empty());
}

struct GsubCase {
    const char* subject;
    const char* pattern;
    const char* replacement;
    std::optional<std::size_t> max;
    const char* expected;
    std::size_t count;
};

TEST(Pattern, GsubWithAReplacementText) {
    const std::vector<GsubCase> cases = {
        {"hello world", "o", "0", {}, "hell0 w0rld", 2},
        {"hello world", "o", "0", 1, "hell0 world", 1},
        {"hello world", "(%w+)", "<%1>", {}, "<hello> <world>", 2},
        {"hello world", "%w+", "%0%0", {}, "hellohello worldworld", 2},
        {"hello", "%w+", "[%1]", {}, "[hello]", 1},  // %1 without captures is the whole match
        {"abc", "", "-", {}, "-a-b-c-", 4},
        {"abc", "%w*", "-", {}, "-", 1},
        {"50", "%d+", "%%%0", {}, "%50", 1},
        {"hello", "^h", "H", {}, "Hello", 1},
        {"hhh", "^h", "H", {}, "Hhh", 1},
        {"x = 1", "()=", "%1", {}, "x 3 1", 1},
        {"nothing", "z", "y", {}, "nothing", 0},
    };
    for (const auto& c : cases) {
        const auto [text, count] = pattern::gsub(c.subject, c.pattern, c.replacement, c.max);
        EXPECT_EQ(text, c.expected) << c.subject << " ~ " << c.pattern;
        EXPECT_EQ(count, c.count) << c.subject << " ~ " << c.pattern;
    }
}

TEST(Pattern, GsubWithATableOrAFunction) {
    const TablePtr names = Table::make({{"name", "Ann"}, {"n", 3}, {"off", false}});
    EXPECT_EQ(pattern::gsub("$name has $n, $off, $other", "%$(%w+)", names).first, "Ann has 3, $off, $other");

    int calls = 0;
    const Function upper([&](const Values& args) -> Values {
        ++calls;
        std::string s = args.at(0).asString();
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return {s == "KEEP" ? Value() : Value(s)};
    });
    const auto [text, count] = pattern::gsub("a keep b", "%a+", upper);
    EXPECT_EQ(text, "A keep B");
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(calls, 3);

    const Function bad([](const Values&) -> Values { return {Table::make()}; });
    EXPECT_THROW(
        {
            try {
                pattern::gsub("a", "a", bad);
            } catch (const Error& e) {
                EXPECT_EQ(e.message(), "invalid replacement value (a table)");
                throw;
            }
        },
        Error);
}

TEST(Pattern, MalformedPatternsAndReplacementsRaiseTheSystemsMessages) {
    const std::vector<std::pair<std::string, std::string>> patterns = {
        {"abc%", "malformed pattern (ends with '%')"},
        {"[a-z", "malformed pattern (missing ']')"},
        {"[]", "malformed pattern (missing ']')"},
        {"[^", "malformed pattern (missing ']')"},
        {"(abc", "unfinished capture"},
        {"abc)", "invalid pattern capture"},
        {"%b(", "malformed pattern (missing arguments to '%b')"},
        {"%fa", "missing '[' after '%f' in pattern"},
        {"(a)%2", "invalid capture index %2 in pattern"},
        {"(a%1)", "invalid capture index %1 in pattern"},
        {"%0", "invalid capture index %0 in pattern"},
        {std::string(33, '(') + std::string(33, ')'), "too many captures"},
    };
    for (const auto& [p, message] : patterns) {
        try {
            Pattern compiled(p);
            ADD_FAILURE() << "accepted " << p;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), message) << p;
        }
    }

    // A malformed pattern is refused even where the text could never reach the faulty part.
    EXPECT_THROW(pattern::find("xyz", "a[b"), Error);

    for (const auto& [r, message] :
         std::vector<std::pair<const char*, const char*>>{{"%", "invalid use of '%' in replacement string"},
                                                          {"%a", "invalid use of '%' in replacement string"},
                                                          {"%2", "invalid capture index %2 in replacement string"}}) {
        try {
            pattern::gsub("no match here", "(x)", r);
            ADD_FAILURE() << "accepted " << r;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), message) << r;
        }
    }
}

TEST(Pattern, DeepRecursionIsRefusedNotOverflowed) {
    // Every optional item nests one level of matching.
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "a?";
    EXPECT_THROW(pattern::match(std::string(300, 'a'), deep), Error);
    // Long texts with repetitions do not nest, whatever their length.
    EXPECT_EQ(pattern::match(std::string(100000, 'a') + "b", "a*b"), (Values{std::string(100000, 'a') + "b"}));
}

// A pattern that starts with a run of any byte, searched for in a long text it does not match:
// tried from every byte, each try walked the rest of the text (32 KB took seconds, 1 MB hours).
// Such a run already tries every later place, so one failed start settles the search.
TEST(Pattern, ARunOfAnyByteInFrontIsNotTriedAgainFromEveryByte) {
    const std::string text(1 << 20, 'a');
    EXPECT_FALSE(Pattern("(.-),").find(text));
    EXPECT_FALSE(Pattern(".*;$").find(text));
    EXPECT_FALSE(Pattern("(().+)x").find(text, 5));
    EXPECT_TRUE(Pattern("(.-),").findAll(text).empty());
    EXPECT_EQ(pattern::gsub(text, "(.-),", "<%1>"), std::make_pair(text, std::size_t{0}));

    // Where the run does match, the answers are those of a search from every byte.
    EXPECT_EQ(pattern::match("k=v;x=y", "(.-)=", 5), (Values{"x"}));
    EXPECT_EQ(pattern::gsub("a,b,c", "(.-),", "<%1>"), std::make_pair(std::string("<a><b>c"), std::size_t{2}));
    const auto words = pattern::gmatch("a1b22", ".-(%d+)");
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[1], (Values{"22"}));
    // A repeated capture ties the run to where it started: "xx" only matches from the second "x".
    EXPECT_EQ(pattern::find("axxa", "(.-)x%1")->start, 2u);
}

TEST(Pattern, BytesAboveAsciiAreNoLetters) {
    const std::string text = "caf\xc3\xa9!";
    EXPECT_EQ(pattern::match(text, "%a+"), (Values{"caf"}));
    EXPECT_EQ(pattern::match(text, "[\x80-\xff]+"), (Values{"\xc3\xa9"}));
    EXPECT_EQ(pattern::match(std::string("a\0b", 3), "a.b"), (Values{std::string("a\0b", 3)}));
}

}  // namespace
}  // namespace qk
