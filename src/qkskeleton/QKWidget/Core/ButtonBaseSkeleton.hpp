#pragma once

// ButtonBaseSkeleton (module "QKWidget.Core.ButtonBaseSkeleton"): the look of a button drawn by a
// skeleton object with the animations "pressing", "pressed", "releasing" and "released".
// `new_` completes the caller's config in place:
// - `skeleton` (the skeleton object's options, default {}) from `defaultSkeletonConfig` by the
//   recursive default fill (the caller's keys win): one state `general` with the four animations,
//   whose `onStart` queues "pressed" looping after "pressing" and "released" looping after
//   "releasing"; no mixes; a game object whose start shows the released look;
// - `graphics`: each missing look sets its animation ("pressed" and "released" looping unless
//   `dontLoopPressed`, `dontLoopReleased`); a look the caller gave stays; no `action` is added;
// - `width`, `height` default to 0.25 x the size in the skeleton file's header.
// The button is a group holding the skeleton's display group (the skeleton holds that group, so
// the button cannot be it without a cycle): it owns `config` and `skeleton` (the skeleton object;
// removing the button stops it), is a game object with the config's `gameObjectCallbacks` and
// `gameObjectNotifications`, and has the skeleton as its lifecycle child.

#include <string>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk::ButtonBaseSkeleton {

inline constexpr const char* kModuleName = "QKWidget.Core.ButtonBaseSkeleton";

GroupPtr new_(const TablePtr& config);
// A fresh table per call: the fill shares the default tables with the config it completes.
TablePtr defaultSkeletonConfig();

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::ButtonBaseSkeleton
