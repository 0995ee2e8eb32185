#pragma once

// ButtonSkeleton (module "QKWidget.Core.ButtonSkeleton"): a ButtonBaseSkeleton group made a button with
// QKButton's `addFeaturesTo` on its completed config; `defaultSkeletonConfig` is the base's.

#include <string>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk::ButtonSkeleton {

inline constexpr const char* kModuleName = "QKWidget.Core.ButtonSkeleton";

GroupPtr new_(const TablePtr& config);

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::ButtonSkeleton

namespace qk::ButtonSkeleton {
// Defines "QKWidget.Core.ButtonBaseSkeleton" and "QKWidget.Core.ButtonSkeleton" under the library
// path. They live in the skeleton layer, above the library: SkeletonModules registers them.
void defineModules(const std::string& libPath);
}  // namespace qk::ButtonSkeleton
