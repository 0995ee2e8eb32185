/*
 * Converts between bytes and Base64 text with OpenSSL's block functions, and checks the text
 * itself before decoding it.
 */
#include "platform/net/Base64.hpp"

#include <openssl/evp.h>

#include <cctype>

namespace qk {

std::string base64Encode(std::string_view bytes) {
    if (bytes.empty()) return {};
    // Three bytes, or a shorter rest, make four characters: 1 byte gives 4, 4 bytes give 8. The
    // terminating NUL that EVP_EncodeBlock adds falls on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        // `isspace` and `isalnum` are undefined for negative char values, hence the unsigned copy.
        const auto u = static_cast<unsigned char>(c);
        if (std::isspace(u)) continue;
        if (!(std::isalnum(u) || c == '+' || c == '/' || c == '=')) return std::nullopt;
        clean.push_back(c);
    }
    if (clean.empty()) return std::string();
    // "=" only at the end, at most two of them.
    const auto firstPad = clean.find('=');
    std::size_t padding = 0;
    if (firstPad != std::string::npos) {
        padding = clean.size() - firstPad;
        if (padding > 2 || clean.find_first_not_of('=', firstPad) != std::string::npos) return std::nullopt;
    }
    if (padding == 0) {
        // Tolerate text whose final padding was left out.
        if (clean.size() % 4 == 1) return std::nullopt;
        // "TWE" becomes "TWE=", with one pad counted.
        while (clean.size() % 4 != 0) {
            clean.push_back('=');
            ++padding;
        }
    }
    // Catches written padding of the wrong length, such as "TQ=".
    if (clean.size() % 4 != 0) return std::nullopt;

    // "TQ==" decodes to three bytes; the two that stand for pads are cut off below, leaving "M".
    std::string out(clean.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    out.resize(static_cast<std::size_t>(n) - padding);
    return out;
}

}  // namespace qk
