#pragma once

// Signed payloads, which the maker's apps exchange through app links:
//     {contents = {data, options}, __hash}
// `__hash` is the SHA-1 (40 lower-case hexadecimal digits) of the salt, the canonical JSON text of
// `contents` (object keys sorted, whole numbers without a fraction, others in the shortest text
// that reads back the same) and, when `contents.types.deviceID` is true, this device's id. The salt
// is `appLinkSalt` of the build settings (31 upper-case letters and digits, the same in every app
// that exchanges links).
//
// Verifying compares the digest in constant time. Without a valid salt nothing verifies and nothing
// is signed (`__hash` is left out), reported once per run to the error sink without the salt. A
// `contents` that JSON cannot hold signs without `__hash` and never verifies.

#include <optional>
#include <string>
#include <utility>

#include "platform/Value.hpp"

namespace qk::QKDataAuth {

inline constexpr const char* kModuleName = "QKDataAuth";
inline constexpr const char* kSaltSetting = "appLinkSalt";
inline constexpr std::size_t kSaltLength = 31;

// The digest of `contents`, or nothing (no salt, contents JSON cannot hold).
std::optional<std::string> digestOf(const Value& contents);
// {contents = {data, options = options.types}, __hash}.
TablePtr secureData(const Value& data, const Value& options = {});
// (valid, data): data is `contents.data` whether or not the digest matches; a payload without
// `contents` answers (false, nil).
std::pair<bool, Value> authenticateData(const Value& payload);

// Equal texts, in time that depends only on their lengths.
bool constantTimeEquals(std::string_view a, std::string_view b);

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKDataAuth
