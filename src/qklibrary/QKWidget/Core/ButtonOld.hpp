#pragma once

// ButtonOld (module "QKWidget.Core.ButtonOld"): a ButtonBaseOld group made a button with QKButton's
// `addFeaturesTo` on its completed config.
// `compatible` (params) serves callers written against the older callbacks: `onRelease` and
// `onEvent` are wrapped to get the event alone, with its `target` set to the button; the button is
// placed at (`x` [0], `y` [0]) with its children anchored together, takes `id`, and gets
// `setEnabled` (flag), which switches its touch area.

#include <string>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk::ButtonOld {

inline constexpr const char* kModuleName = "QKWidget.Core.ButtonOld";

GroupPtr new_(const TablePtr& config);
GroupPtr compatible(const TablePtr& params);

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::ButtonOld
