/*
 * Turns a locale code into the ordered list of codes a lookup tries. Both root and ancestry work
 * on the output of segments, and fallbacks chooses or concatenates ancestries by comparing the raw
 * texts.
 */
#include "qklibrary/ExternalLibraries/i18n/variants.hpp"

namespace qk::i18n::variants {

namespace {

bool isSeparator(char c) { return c == '-' || c == '_'; }

std::vector<std::string> segments(std::string_view locale) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= locale.size(); ++i) {
        if (i == locale.size() || isSeparator(locale[i])) {
            // Empty segments are dropped, so "en--US" splits like "en-US". The loop runs one step
            // past the end so that the last segment is stored too.
            if (i > start) out.emplace_back(locale.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

}  // namespace

std::string root(std::string_view locale) {
    auto parts = segments(locale);
    return parts.empty() ? std::string() : parts.front();
}

std::vector<std::string> ancestry(std::string_view locale) {
    const auto parts = segments(locale);
    std::vector<std::string> out;
    for (std::size_t count = parts.size(); count > 0; --count) {
        std::string prefix = parts[0];
        for (std::size_t i = 1; i < count; ++i) prefix += "-" + parts[i];
        out.push_back(std::move(prefix));
    }
    return out;
}

bool isParent(std::string_view parent, std::string_view child) {
    // The size test comes first because it keeps child[parent.size()] in range.
    return child.size() > parent.size() && child.substr(0, parent.size()) == parent &&
           isSeparator(child[parent.size()]);
}

std::vector<std::string> fallbacks(std::string_view locale, std::string_view fallback) {
    // The ancestry of "en-US" already ends in "en", so appending that fallback would repeat it.
    if (locale == fallback || isParent(fallback, locale)) return ancestry(locale);
    if (isParent(locale, fallback)) return ancestry(fallback);
    auto chain = ancestry(locale);
    for (auto& l : ancestry(fallback)) chain.push_back(std::move(l));
    return chain;
}

}  // namespace qk::i18n::variants
