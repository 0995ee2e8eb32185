/*
 * Checks how a URL text is split into optional parts and joined up again, and how single parts are
 * escaped. Parsing and building must undo each other for the listed texts, both directly and
 * through the table form. The two escaping functions differ in which characters they leave alone,
 * yet the same unescaping function reads the output of both.
 */
#include "platform/net/Url.hpp"

#include <gtest/gtest.h>

namespace qk {
namespace {

using Opt = std::optional<std::string>;

TEST(Url, ParsesIntoItsParts) {
    struct Case {
        const char* text;
        Opt scheme, host, port, path, params, query, fragment, user, password;
    };
    // An empty {} expects an absent part, which is not the same as a part that is present but
    // empty. The last case ends in a bare ? and so has a query of "", while the market link has
    // nothing between its host and the ? and so has no path at all.
    const std::vector<Case> cases = {
        {"https://example.com/a/b?x=1&y=2#top", "https", "example.com", {}, "/a/b", {}, "x=1&y=2", "top", {}, {}},
        {"http://user:pw@host:8080/p", "http", "host", "8080", "/p", {}, {}, {}, "user", "pw"},
        // The app-link form: the payload after the semicolon.
        {"freecell://vantor/data;%7B%22a%22%3A1%7D",
         "freecell",
         "vantor",
         {},
         "/data",
         "%7B%22a%22%3A1%7D",
         {},
         {},
         {},
         {}},
        {"market://details?id=com.example.app", "market", "details", {}, {}, {}, "id=com.example.app", {}, {}, {}},
        {"/relative/path?q", {}, {}, {}, "/relative/path", {}, "q", {}, {}, {}},
        {"mailto:someone@example.com", "mailto", {}, {}, "someone@example.com", {}, {}, {}, {}, {}},
        // Whitespace is dropped, an empty query stays an empty text.
        {" http://h/x ?", "http", "h", {}, "/x", {}, "", {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = Url::parse(c.text);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->scheme, c.scheme);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->path, c.path);
        EXPECT_EQ(url->params, c.params);
        EXPECT_EQ(url->query, c.query);
        EXPECT_EQ(url->fragment, c.fragment);
        EXPECT_EQ(url->user, c.user);
        EXPECT_EQ(url->password, c.password);
    }
    // With whitespace dropped, both texts have nothing left to parse, and the answer is no URL
    // rather than one with every part absent.
    EXPECT_FALSE(Url::parse("").has_value());
    EXPECT_FALSE(Url::parse(" \t\n").has_value());
}

TEST(Url, BuildsBackWhatItParsed) {
    for (const char* text : {"https://example.com/a/b?x=1&y=2#top", "http://user:pw@host:8080/p",
                             "freecell://vantor/data;abc", "market://details?id=x", "/p;q?r#s"}) {
        SCOPED_TRACE(text);
        auto url = Url::parse(text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->build(), text);
        // Through the table form too.
        EXPECT_EQ(Url::fromTable(*url->toTable()).build(), text);
    }
}

TEST(Url, BuildsFromPartsAndPutsTheSlashAfterTheAuthority) {
    Url url;
    url.scheme = "https";
    url.host = "example.com";
    url.port = "443";
    // The path has no leading slash, so build has to add one or the port and the path would run
    // together as 443api.
    url.path = "api/v1/token";
    url.query = "projectId=1&userId=2";
    EXPECT_EQ(url.build(), "https://example.com:443/api/v1/token?projectId=1&userId=2");

    // The port may be given as a number and comes out as plain digits.
    auto parts = Table::make({{"scheme", "http"}, {"host", "h"}, {"port", 8080}, {"path", "/x"}});
    EXPECT_EQ(Url::fromTable(*parts).build(), "http://h:8080/x");
}

TEST(Url, EscapesAllButLettersDigitsAndUnderscore) {
    EXPECT_EQ(urlEscape("abc_XYZ_019"), "abc_XYZ_019");
    EXPECT_EQ(urlEscape("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
    EXPECT_EQ(urlEscape("{\"k\":1}"), "%7B%22k%22%3A1%7D");
    // The explicit length keeps the leading zero byte, which would otherwise end the text at once.
    // The three characters after it are ones that percentEncode leaves alone.
    EXPECT_EQ(urlEscape(std::string("\0-.~", 4)), "%00%2D%2E%7E");
}

TEST(Url, PercentEncodingKeepsTheUnreservedCharacters) {
    EXPECT_EQ(percentEncode("aZ09-._~"), "aZ09-._~");
    EXPECT_EQ(percentEncode("tok&en=1#x/y?z é"), "tok%26en%3D1%23x%2Fy%3Fz%20%C3%A9");
    EXPECT_EQ(urlUnescape(percentEncode(std::string("\0%+", 3))), std::string("\0%+", 3));
}

TEST(Url, UnescapesPercentSequencesOnly) {
    EXPECT_EQ(urlUnescape("a%20b%26c%3dd"), "a b&c=d");
    EXPECT_EQ(urlUnescape("%C3%A9"), "é");
    // A plus sign is not read as a space, unlike in form encoding.
    EXPECT_EQ(urlUnescape("a+b"), "a+b");
    // Broken sequences stay as they are.
    EXPECT_EQ(urlUnescape("100%"), "100%");
    // Neither sequence has two hex digits after its percent sign, so both are copied through
    // unchanged.
    EXPECT_EQ(urlUnescape("%zz%4"), "%zz%4");
    // Holds each of the 256 byte values once, so the round trip also covers the zero byte, the
    // percent sign itself and bytes above 127.
    const std::string all = [] {
        std::string s;
        for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
        return s;
    }();
    EXPECT_EQ(urlUnescape(urlEscape(all)), all);
}

}  // namespace
}  // namespace qk
