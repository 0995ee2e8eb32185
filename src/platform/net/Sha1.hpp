#pragma once

#include <string>
#include <string_view>

namespace qk {

// The SHA-1 digest of the bytes as 40 lower-case hexadecimal digits.
std::string sha1Hex(std::string_view bytes);
// The 20 raw bytes of the digest.
std::string sha1Bytes(std::string_view bytes);

}  // namespace qk
