#pragma once

// Reading UTF-8 text character by character, as the bitmap-font reader lays out glyphs and the text
// boxes mask passwords. A character is one lead byte and the continuation bytes that follow it. A
// sequence that is not valid UTF-8 (a lead byte without all its continuation bytes, a stray
// continuation byte, an overlong form, a surrogate, a code above U+10FFFF) still counts as one
// character, of code 0 and marked incomplete, so that readers skip it and go on.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qk {

struct Utf8Char {
    char32_t code = 0;         // 0 for an incomplete or invalid sequence
    std::size_t position = 0;  // byte offset of its first byte
    std::size_t length = 0;    // bytes it takes
    bool complete = true;
};

class Utf8Reader {
public:
    explicit Utf8Reader(std::string_view text) : text_(text) {}
    // The next character, or false at the end.
    bool next(Utf8Char& out);
    std::size_t position() const { return pos_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

std::vector<Utf8Char> utf8Characters(std::string_view text);
// Number of characters in the sense above.
std::size_t utf8Length(std::string_view text);
bool utf8IsValid(std::string_view text);
// The UTF-8 bytes of a code point; U+FFFD for a surrogate or a code above U+10FFFF.
std::string utf8Encode(char32_t code);
// Every character replaced by `mask` (a password field shows "*" per character).
std::string utf8Mask(std::string_view text, std::string_view mask = "*");

}  // namespace qk
