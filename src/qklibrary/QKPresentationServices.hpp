#pragma once

// `addStyleConstructors` adds the style factory's buttons (`getButtonParamsForStyle`, `newButton`,
// `newStateButton`) and panels (`newBorder`, `newBox`, `newHeader`, `newHolder`,
// `newPageMarker`, `newScrollView`) to the factory's module table.

#include "platform/Value.hpp"

namespace qk::QKPresentationServices {

void addStyleConstructors(const TablePtr& styleModule);

}  // namespace qk::QKPresentationServices
