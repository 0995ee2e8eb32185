#pragma once

// The string extensions: cutting a text at a separator pattern, prefix and suffix tests, and
// shortening a text by cutting out its middle (the analytics wrappers shorten names this way).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Value.hpp"

namespace qk::QKString {

// Cuts the text at each match of `separator`, a text pattern (platform/text/Pattern.hpp). An empty
// piece before a separator at the very start is dropped, two separators in a row elsewhere give an
// empty piece, and a separator at the end adds no empty piece: split(",a,,b,", ",") is {"a", "", "b"}.
// An empty text gives no pieces. A separator that matches the empty text where a piece would start
// could never move on: it raises qk::Error, as does a malformed pattern.
std::vector<std::string> split(std::string_view text, std::string_view separator);
// The same pieces as a list table.
TablePtr splitToList(std::string_view text, std::string_view separator);

// The first (last) #prefix (#suffix) bytes of the text are the prefix (suffix); an empty one always
// is, one longer than the text never is. Case-sensitive.
bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);

// A text of at most `length` bytes unchanged; a longer one as its first ceil(length / 2) bytes
// followed by its last floor(length / 2) bytes.
std::string extremes(std::string_view text, std::size_t length);

}  // namespace qk::QKString
