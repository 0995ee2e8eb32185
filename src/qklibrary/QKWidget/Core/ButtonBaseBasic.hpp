#pragma once

// ButtonBaseBasic (module "QKWidget.Core.ButtonBaseBasic"): the look of a basic button around one
// display object. `new_` makes a group, keeps the caller's config table as its `config` and
// completes that same table in place:
// - `contents` (builder, called with the group) answers the face; it is inserted and kept as the
//   group's `contents`;
// - `graphics` = {pressed: the face tinted `pressedParams.color` [0.75, 0.75, 0.75, 1] and scaled
//   `pressedParams.scale` [0.9, 0.9]; released: `releasedParams` [1, 1, 1, 1] and [1, 1]}, replacing
//   any the caller gave; the looks find the face through the group they are called with;
// - `action` = {onPress = `onPress`, onReleaseInBounds = `onRelease`, onEvent: the `onEvent` of the
//   config of the button it is called with, else this config's `onEvent`; answers true};
// - `width`, `height` default to the face's content size.
// It does not add the button feature: ButtonBasic does.

#include <memory>
#include <string>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk::ButtonBaseBasic {

inline constexpr const char* kModuleName = "QKWidget.Core.ButtonBaseBasic";

GroupPtr new_(const TablePtr& config);

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::ButtonBaseBasic
