/*
 * Checks how locale codes are cut into parents and joined into lookup chains. Underscores come out
 * as hyphens, and a parent must end at a separator, so "en" is no parent of "eng".
 */
#include "qklibrary/ExternalLibraries/i18n/variants.hpp"

#include <gtest/gtest.h>

namespace qk::i18n::variants {
namespace {

using Chain = std::vector<std::string>;

TEST(I18nVariants, RootAncestryAndParents) {
    EXPECT_EQ(root("pt-BR"), "pt");
    EXPECT_EQ(root("zh_Hant_TW"), "zh");
    EXPECT_EQ(ancestry("zh_Hant_TW"), (Chain{"zh-Hant-TW", "zh-Hant", "zh"}));
    EXPECT_EQ(ancestry("en"), (Chain{"en"}));
    EXPECT_TRUE(isParent("en", "en-US"));
    EXPECT_TRUE(isParent("en", "en_GB"));
    EXPECT_FALSE(isParent("en", "eng"));
    EXPECT_FALSE(isParent("en", "en"));
    EXPECT_FALSE(isParent("en-US", "en"));
}

TEST(I18nVariants, FallbackChains) {
    struct Case {
        const char* locale;
        const char* fallback;
        Chain chain;
    };
    // Each chain lists the locale's ancestry, then the fallback's, without repeats. When the
    // locale is itself a parent of the fallback, as "en" is of "en-GB", the more specific code
    // comes first.
    const Case cases[] = {
        {"pt-BR", "en", {"pt-BR", "pt", "en"}},
        {"pt_BR", "en", {"pt-BR", "pt", "en"}},
        {"en-US", "en", {"en-US", "en"}},
        {"en", "en-GB", {"en-GB", "en"}},
        {"en", "en", {"en"}},
        {"fr-CA", "de-AT", {"fr-CA", "fr", "de-AT", "de"}},
    };
    for (const Case& c : cases) EXPECT_EQ(fallbacks(c.locale, c.fallback), c.chain) << c.locale << " / " << c.fallback;
}

}  // namespace
}  // namespace qk::i18n::variants
