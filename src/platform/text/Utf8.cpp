/*
 * Walks a byte string with one cursor that moves on by at least one byte per call, so malformed
 * input cannot stall it. Listing, counting and masking all run on that reader and so agree on
 * where characters begin, while validation and encoding go straight to the utf8 library.
 */
#include "platform/text/Utf8.hpp"

#include <utf8.h>

#include <cstdint>
#include <iterator>

namespace qk {

namespace {

// Bytes a lead byte announces; 0 for a byte that cannot begin a character.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC0 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    // 0xF5 to 0xF7 still get a length here; a full sequence behind them is turned down later, when
    // the library decodes it.
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    return 0;
}

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

bool Utf8Reader::next(Utf8Char& out) {
    if (pos_ >= text_.size()) return false;
    const auto lead = static_cast<unsigned char>(text_[pos_]);
    out = Utf8Char{};
    out.position = pos_;
    const std::size_t wanted = sequenceLength(lead);
    if (wanted == 0) {
        out.length = 1;
        out.complete = false;
        pos_ += 1;
        return true;
    }
    std::size_t have = 1;
    // Stops before the first byte that is not a continuation, so a cut sequence does not swallow
    // its neighbour: E2 82 41 gives an incomplete character of length 2, then "A".
    while (have < wanted && pos_ + have < text_.size() &&
           isContinuation(static_cast<unsigned char>(text_[pos_ + have]))) {
        ++have;
    }
    out.length = have;
    if (have < wanted) {
        out.complete = false;
    } else {
        // The byte structure is right; the library rejects overlong forms, surrogates and codes
        // beyond the Unicode range.
        const char* begin = text_.data() + pos_;
        const char* it = begin;
        try {
            out.code = static_cast<char32_t>(::utf8::next(it, begin + have));
        } catch (const ::utf8::exception&) {
            out.code = 0;
            out.complete = false;
        }
    }
    // Advances by the bytes counted here, not by `it`, so a rejected sequence is passed over
    // whole.
    pos_ += have;
    return true;
}

std::vector<Utf8Char> utf8Characters(std::string_view text) {
    std::vector<Utf8Char> out;
    Utf8Reader reader(text);
    Utf8Char c;
    while (reader.next(c)) out.push_back(c);
    return out;
}

std::size_t utf8Length(std::string_view text) {
    std::size_t n = 0;
    Utf8Reader reader(text);
    Utf8Char c;
    while (reader.next(c)) ++n;
    return n;
}

bool utf8IsValid(std::string_view text) { return ::utf8::is_valid(text.begin(), text.end()); }

std::string utf8Encode(char32_t code) {
    // Replaced beforehand because the library's append throws for such codes.
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = 0xFFFD;
    std::string out;
    ::utf8::append(static_cast<std::uint32_t>(code), std::back_inserter(out));
    return out;
}

std::string utf8Mask(std::string_view text, std::string_view mask) {
    std::string out;
    const std::size_t n = utf8Length(text);
    out.reserve(n * mask.size());
    for (std::size_t i = 0; i < n; ++i) out.append(mask);
    return out;
}

}  // namespace qk
