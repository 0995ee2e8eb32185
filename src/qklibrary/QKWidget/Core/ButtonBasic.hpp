#pragma once

// ButtonBasic (module "QKWidget.Core.ButtonBasic"): a ButtonBaseBasic group made a button with
// QKButton's `addFeaturesTo` on its completed config.

#include <string>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk::ButtonBasic {

inline constexpr const char* kModuleName = "QKWidget.Core.ButtonBasic";

GroupPtr new_(const TablePtr& config);

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::ButtonBasic
