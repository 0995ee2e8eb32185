#pragma once

// Locale arithmetic of the translation store. A locale is a text of segments separated by "-" or
// "_" ('pt-BR', 'zh_Hant_TW'); its root is the first segment. Lists of locales come out with their
// segments joined by "-", so 'pt_BR' and 'pt-BR' name one chain.

#include <string>
#include <string_view>
#include <vector>

namespace qk::i18n::variants {

// The first segment ("pt" for 'pt-BR').
std::string root(std::string_view locale);
// The prefixes of the locale, most specific first, joined by "-": 'zh_Hant_TW' gives 'zh-Hant-TW',
// 'zh-Hant', "zh".
std::vector<std::string> ancestry(std::string_view locale);
// True when `child` begins with `parent` immediately followed by "-" or "_" ("en" is a parent of
// "en-US" and 'en_GB', not of "eng" nor of "en").
bool isParent(std::string_view parent, std::string_view child);
// The chain a lookup walks: the ancestry of the locale, unless the fallback is the locale or its
// parent (then only that), or the locale is the fallback's parent (then the fallback's ancestry);
// otherwise the locale's ancestry followed by the fallback's. ('pt-BR', "en") gives 'pt-BR', "pt", "en".
std::vector<std::string> fallbacks(std::string_view locale, std::string_view fallback);

}  // namespace qk::i18n::variants
