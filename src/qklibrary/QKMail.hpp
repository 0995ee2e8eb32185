#pragma once

// The platform's mail composer. `new` (options) shows it when `canMail` and answers whether it
// showed; `canMail` is true in debug builds and otherwise whether the platform has a composer;
// `insertAttachment` adds an attachment to the options (the first becomes `attachment`, a second
// makes it a list, later ones are appended).

#include <string>

#include "platform/Value.hpp"

namespace qk::QKMail {

inline constexpr const char* kModuleName = "QKMail";

bool new_(const Value& options);
bool canMail();
void insertAttachment(const TablePtr& options, const Value& attachment);

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKMail
