#pragma once

// Sprite-sheet descriptors: the data modules that describe the frames packed into a sheet image
// ("assets.ScreenGame.Cards-sheet" is resources/assets/ScreenGame/Cards-sheet.json, beside
// Cards-sheet.png). A descriptor is a table
//   {sheet = {frames = {{x, y, width, height [, sourceX, sourceY, sourceWidth, sourceHeight]}, ...},
//             sheetContentWidth, sheetContentHeight},
//    frameIndex = {frame name -> index in frames}}
// where the source fields stand only on trimmed frames. Only the base descriptor is ever loaded; the
// platform maps its frames onto the image variant of the display scale.
//
// The module loader hands every data module through `supplyOperations`, which gives a descriptor the
// operations the system's descriptor modules carry: `getSheet` (descriptor) and `getFrameIndex`
// (descriptor, name), called with the descriptor as their first argument.

#include <optional>

#include "platform/Value.hpp"

namespace qk::SpriteSheetDescriptor {

// A table with a `sheet` table holding a `frames` table.
bool isDescriptor(const Value& module);

// `getSheet`: the descriptor's `sheet`; null when it has none.
TablePtr getSheet(const TablePtr& descriptor);
// `getFrameIndex`: the index of a frame name; nothing for a name the descriptor lacks.
std::optional<int> getFrameIndex(const TablePtr& descriptor, const Value& name);

// Adds `getSheet` and `getFrameIndex` to a descriptor; leaves any other value alone.
void supplyOperations(const Value& module);

}  // namespace qk::SpriteSheetDescriptor
