#pragma once

// The rate dialogue as an action module: `new` (params) shows the rating content when the device
// can rate, and otherwise the params' error alert when they give one; it answers whether the device
// can rate.
//
// Params (absent counts as empty): `contentStack` (where the rating content goes; by default the
// dialogue's own stack, made and started on first need and kept for the run), `rateAlert` and
// `stylesheet` (handed to the rating content), `errorAlert` {title, message, button} (localisation
// keys; the button defaults to "Close").

#include <string>

#include "platform/Value.hpp"

namespace qk::QKRateDialogue {

inline constexpr const char* kModuleName = "QKRateDialogue";
inline constexpr const char* kContentStackModule = "QKContentStack";                               // under libPath
inline constexpr const char* kRatingContentModule = "QKContents.QKContentRating.QKContentRating";  // under libPath

bool new_(const Value& params = {});

// The dialogue's own content stack; nil until it is first needed.
Value contentStack();

// The module table {new, contentStack}; registered under libPath .. "QKRateDialogue".
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKRateDialogue
