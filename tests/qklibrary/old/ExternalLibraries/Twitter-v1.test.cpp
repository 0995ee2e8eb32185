/*
 * Checks the text handling behind a Twitter sign-in: splitting answer bodies into names and
 * values, deciding what to do with each address the sign-in page heads for, and hiding secrets in
 * text that will be shown. Each test walks a table of labelled cases through one function and
 * compares the whole result. The cases share no state, so they can be added or reordered freely.
 */
#include "qklibrary/old/ExternalLibraries/Twitter-v1.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Json.hpp"

namespace qk::TwitterV1 {
namespace {

// Writes the pairs as "[name|value]" in the order entries() gives them, so that order, empty
// values and repeated names all show in one string: "a=&b=2" becomes "[a|][b|2]".
std::string pairsOf(std::string_view text) {
    std::string out;
    for (const auto& [k, v] : readPairs(text)->entries()) out += "[" + k.toString() + "|" + v.toString() + "]";
    return out;
}

TEST(TwitterV1Pairs, ReadsNamesAndValuesAsTheyStand) {
    struct Case {
        const char* label;
        const char* text;
        const char* pairs;
    };
    // A name runs to the first equals sign and a value from there to the next "&". So "a=b=c"
    // gives a the value "b=c", and in "x&a=1" the name is "x&a", since no equals sign came before
    // the "&". Text without an equals sign gives no pairs at all.
    const std::vector<Case> cases = {
        {"an access answer", "oauth_token=a-1&oauth_token_secret=s~2&user_id=42&screen_name=corvenna",
         "[oauth_token|a-1][oauth_token_secret|s~2][user_id|42][screen_name|corvenna]"},
        {"values are not unescaped", "status=a%20b+c", "[status|a%20b+c]"},
        {"a value runs to the end", "a=1", "[a|1]"},
        {"an empty value", "a=&b=2", "[a|][b|2]"},
        {"a value may hold an equals sign", "a=b=c", "[a|b=c]"},
        {"a name given twice keeps its last value", "a=1&a=2", "[a|2]"},
        {"a part without = before a pair belongs to the name", "x&a=1", "[x&a|1]"},
        {"nothing after the last &", "a=1&", "[a|1]"},
        {"no equals sign at all", "garbage", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        // The loop body is the same for each case, so the label is what tells which one failed.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(pairsOf(c.text), c.pairs);
    }
}

TEST(TwitterV1Popup, OnlyTheCallbackPageEndsTheSignInAndOnlyTheApiHostsOAuthPagesLoad) {
    // The verdict depends on these two bases and on the request token "RT" passed below; changing
    // one of them changes what the cases mean.
    const std::string web = "https://app.example/twitter/callback";
    const std::string api = "https://api.twitter.example";
    struct Case {
        const char* label;
        std::string address;
        Verdict verdict;
    };
    // Addresses are judged by their parts, not by searching the text. Host capitals and an
    // explicit default port still match, while another scheme, port or path does not, nor does a
    // host that merely begins with the right one or holds it as a user name. "/oauth" must be a
    // whole path segment, so "/oauthx" is refused. On the callback page the query decides: the
    // expected token means Exchange, a different or empty one TokenMismatch, and no token at all
    // Declined.
    const std::vector<Case> cases = {
        {"the authenticate page", api + "/oauth/authenticate?oauth_token=RT", Verdict::Load},
        {"the authorize form it posts to", api + "/oauth/authorize", Verdict::Load},
        {"the API host written in capitals on its default port", "https://API.twitter.example:443/oauth/authorize",
         Verdict::Load},
        {"the callback with the request token", web + "?oauth_token=RT&oauth_verifier=V", Verdict::Exchange},
        {"the callback host in capitals", "https://APP.example/twitter/callback?oauth_token=RT&oauth_verifier=V",
         Verdict::Exchange},
        {"the callback with another token", web + "?oauth_token=OTHER&oauth_verifier=V", Verdict::TokenMismatch},
        {"the callback with an empty token", web + "?oauth_token=&oauth_verifier=V", Verdict::TokenMismatch},
        {"the player declined", web + "?denied=RT", Verdict::Declined},
        {"the callback without a query", web, Verdict::Declined},
        {"a lookalike host carrying the callback and a token",
         "https://evil.example/?next=" + web + "&oauth_token=RT&oauth_verifier=V", Verdict::LeftSignIn},
        {"a host that begins with the callback's", "https://app.example.evil.example/twitter/callback?oauth_token=RT",
         Verdict::LeftSignIn},
        {"the callback's host as a user name before another host",
         "https://app.example@evil.example/twitter/callback?oauth_token=RT", Verdict::LeftSignIn},
        {"the callback's host on another path", "https://app.example/twitter/callback2?oauth_token=RT",
         Verdict::LeftSignIn},
        {"the callback's host and path over plain http", "http://app.example/twitter/callback?oauth_token=RT",
         Verdict::LeftSignIn},
        {"leaving the sign-in pages for the sign-up page", api + "/signup", Verdict::LeftSignIn},
        {"a path that only begins with /oauth", api + "/oauthx/authorize", Verdict::LeftSignIn},
        {"the API host's path on another host carrying the API host", "https://evil.example/" + api + "/oauth/x",
         Verdict::LeftSignIn},
        {"the API host over plain http", "http://api.twitter.example/oauth/authorize", Verdict::LeftSignIn},
        {"the API host on another port", "https://api.twitter.example:8443/oauth/authorize", Verdict::LeftSignIn},
        {"a script address", "javascript:alert(1)", Verdict::LeftSignIn},
        {"nothing", "", Verdict::LeftSignIn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(judgeAddress(c.address, web, api, "RT"), c.verdict) << c.address;
    }
}

TEST(TwitterV1Secrets, AnswerBodiesShownInMessagesHideTokenSecrets) {
    struct Case {
        const char* label;
        const char* text;
        // Values known to be secret, hidden wherever they occur. The value after
        // oauth_token_secret is hidden even when this list is empty.
        std::vector<std::string> secrets;
        const char* shown;
    };
    // Hiding stops where the value ends, at "&" in a form body and at the closing quote in JSON,
    // so the rest stays readable: "oauth_token_secret=s3cr3t&x=1" keeps its "&x=1". The plain
    // oauth_token is left as it is, and the name without a value is not altered.
    const std::vector<Case> cases = {
        {"a form body",
         "oauth_token=t&oauth_token_secret=s3cr3t&x=1",
         {},
         "oauth_token=t&oauth_token_secret=<hidden>&x=1"},
        {"at the end", "oauth_token_secret=s3cr3t", {}, "oauth_token_secret=<hidden>"},
        {"a JSON body",
         R"({"oauth_token_secret": "s3cr3t", "a": 1})",
         {},
         R"({"oauth_token_secret": "<hidden>", "a": 1})"},
        {"twice",
         "oauth_token_secret=a&oauth_token_secret=b",
         {},
         "oauth_token_secret=<hidden>&oauth_token_secret=<hidden>"},
        {"a known secret anywhere", "denied: RTS-1 (RTS-1)", {"RTS-1"}, "denied: <hidden> (<hidden>)"},
        {"nothing to hide", "Invalid request token.", {"RTS-1", ""}, "Invalid request token."},
        {"the name alone", "oauth_token_secret", {}, "oauth_token_secret"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The whole text is compared, so a case fails both when a secret is left in and when too
        // much is hidden.
        EXPECT_EQ(hideSecrets(c.text, c.secrets), c.shown);
    }
}

}  // namespace
}  // namespace qk::TwitterV1
