#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qk {

// Standard Base64 (RFC 4648 alphabet with "+" and "/", "=" padding, no line breaks).
std::string base64Encode(std::string_view bytes);
// Accepts line breaks and other whitespace between the characters and a missing final padding;
// answers nothing for any other character or a length that cannot be Base64.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace qk
