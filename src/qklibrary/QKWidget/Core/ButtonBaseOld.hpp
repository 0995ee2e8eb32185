#pragma once

// ButtonBaseOld (module "QKWidget.Core.ButtonBaseOld"): the look of a button from a style table of
// default and over images with per-look labels. `new_` keeps the caller's config as the group's
// `config` and completes it, and its `style`, in place:
// - `style` (a table, required): `defaultImage`, `overImage` (frames of `imageSheet` / `sheetInfo`,
//   else files at `width` x `height`), `font` [system font], `fontSize` [12], `labelColor`
//   {`default` [0, 0, 0, 1], `over`}, `labelWidth`, `labelAlign`, `labelXOffset`, `labelYOffset`,
//   `pressedLabelXOffset`, `pressedLabelYOffset`; the defaults are written into the style table, so
//   a style shared by several buttons carries them after the first;
// - `label`, `extraContent` {default, over: {group, xOffset, yOffset}}, `pressEffect`,
//   `releaseEffect`, `onPress`, `onRelease` (or `onReleaseInBounds`), `onReleaseOutBounds`,
//   `onCrossToInBounds`, `onCrossToOutBounds`, `onEvent`;
// - `graphics` {pressed, released} (the effects, else showing `pressed` or `released`), `action`
//   (the callbacks above; `onEvent` answers true), `width`, `height` (the built group's size).
// Fields of the group: `released` (default look, visible), `pressed` (over look, hidden), a third
// group shown in both, `labels` (weak values: "default", "over"), `setLabel` (text).
// With an `over` label colour there are two labels, one per look; without it one label in the third
// group. A missing pressed offset falls back to the plain offset, that to 0.

#include <string>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk::ButtonBaseOld {

inline constexpr const char* kModuleName = "QKWidget.Core.ButtonBaseOld";

GroupPtr new_(const TablePtr& config);
// Sets the text of every label of a ButtonBaseOld group.
void setLabel(const GroupPtr& button, const std::string& text);

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::ButtonBaseOld
