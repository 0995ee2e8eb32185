/*
 * Hashes bytes with OpenSSL's one-shot digest call, and spells the result in hexadecimal on top of
 * the raw form.
 */
#include "platform/net/Sha1.hpp"

#include <openssl/evp.h>

#include "platform/Error.hpp"

namespace qk {

std::string sha1Bytes(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha1(), nullptr) != 1) {
        throw Error("SHA-1 digest failed");
    }
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string sha1Hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    const std::string raw = sha1Bytes(bytes);
    std::string out;
    out.reserve(raw.size() * 2);
    // Unsigned, so both halves of a byte stay in 0 to 15: 0xA7 gives "a", then "7".
    for (unsigned char c : raw) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

}  // namespace qk
