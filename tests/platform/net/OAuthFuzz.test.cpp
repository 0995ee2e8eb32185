// A bounded fuzz run of the OAuth client's form reading: parameters made of awkward bytes, from a
// fixed seed, come back from their encoded form as they went in, and damaged forms are read without
// failing.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "platform/net/OAuth.hpp"
#include "support/FuzzInput.hpp"

namespace qk::oauth {
namespace {

std::string generateText(test::FuzzInput& in) {
    std::string text;
    for (std::size_t n = in.below(12); n > 0; --n) text += in.chance(10) ? in.byte() : in.from("a~-._ +%&=?/#\xc3\xa9");
    return text;
}

TEST(OAuthFuzz, EncodedParametersReadBackAsTheyWereAndDamagedFormsStillRead) {
    test::FuzzInput in(5849);
    for (int i = 0; i < 3000; ++i) {
        Params params;
        for (std::size_t n = 1 + in.below(4); n > 0; --n) {
            std::string key = generateText(in);
            if (key.empty()) key = "k";
            params.push_back({key, generateText(in)});
        }
        std::string form;
        for (const Param& p : params) form += (form.empty() ? "" : "&") + encode(p.key) + "=" + encode(p.value);
        SCOPED_TRACE(form);
        for (char c : form) {
            const bool unreserved = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' ||
                                    c == '~' || c == '%' || c == '=' || c == '&';
            ASSERT_TRUE(unreserved) << "an encoded form holds only unreserved characters and escapes";
        }
        ASSERT_EQ(decodeForm(form), params);

        const std::string damaged = in.mutate(form);
        static_cast<void>(decodeForm(damaged));
        static_cast<void>(signatureBaseString("POST", "https://h.example/p?" + damaged, params));
    }
}

}  // namespace
}  // namespace qk::oauth
