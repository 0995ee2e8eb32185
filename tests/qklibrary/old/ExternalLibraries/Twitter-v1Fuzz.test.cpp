// A bounded fuzz run of the sign-in's readers of outside text, from a fixed seed: answer bodies and
// addresses built from the pieces that matter to them. Name-value pairs are parts of the text, a
// known secret never survives into a shown text, and only the API host's sign-in pages load.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "qklibrary/old/ExternalLibraries/Twitter-v1.hpp"
#include "support/FuzzInput.hpp"

namespace qk::TwitterV1 {
namespace {

std::string generate(test::FuzzInput& in, const std::vector<std::string>& pieces, std::size_t most) {
    std::string text;
    for (std::size_t n = in.below(most); n > 0; --n)
        text += in.chance(5) ? std::string(1, in.byte()) : pieces[in.below(pieces.size())];
    return text;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

TEST(TwitterV1Fuzz, BodiesAndAddressesAreReadSafely) {
    test::FuzzInput in(110);
    const std::vector<std::string> bodyPieces = {
        "oauth_token_secret", "oauth_token", "=", ":", "\"", "&", " ", "SECRET", "x", ",", "}", "{", "<hidden>"};
    const std::vector<std::string> addressPieces = {"https://",
                                                    "http://",
                                                    "api.twitter.example",
                                                    "app.example",
                                                    "evil.example",
                                                    "/oauth",
                                                    "/oauth/",
                                                    "/twitter/callback",
                                                    "?",
                                                    "&",
                                                    "oauth_token=RT",
                                                    "oauth_token=X",
                                                    ":443",
                                                    "@",
                                                    "#",
                                                    "/",
                                                    ".",
                                                    " "};
    const std::string web = "https://app.example/twitter/callback";
    const std::string api = "https://api.twitter.example";
    for (int i = 0; i < 4000; ++i) {
        const std::string body = generate(in, bodyPieces, 12);
        SCOPED_TRACE(body);
        for (const auto& [k, v] : readPairs(body)->entries()) {
            ASSERT_NE(body.find(k.asString()), std::string::npos);
            ASSERT_NE(body.find(v.asString()), std::string::npos);
        }
        ASSERT_EQ(hideSecrets(body, {"SECRET"}).find("SECRET"), std::string::npos);

        // Most addresses begin as one of the three sites would; the rest are made of pieces alone.
        const std::vector<std::string> starts = {api, web, "https://evil.example", ""};
        const std::string address = starts[in.below(starts.size())] + generate(in, addressPieces, 6);
        SCOPED_TRACE(address);
        std::string bare = address;
        bare.erase(std::remove_if(bare.begin(), bare.end(),
                                  [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
                   bare.end());
        switch (judgeAddress(address, web, api, "RT")) {
            case Verdict::Load: {
                const std::string l = lower(bare);
                ASSERT_TRUE(l.rfind(api + "/oauth", 0) == 0 || l.rfind(api + ":443/oauth", 0) == 0);
                break;
            }
            case Verdict::Exchange: ASSERT_NE(bare.find("oauth_token=RT"), std::string::npos); break;
            default: break;
        }
    }
}

}  // namespace
}  // namespace qk::TwitterV1
