#pragma once

// The version of the translation store package, its `version` and `_VERSION`.

namespace qk::i18n {

inline constexpr const char* kVersion = "0.9.0";

}  // namespace qk::i18n
