#pragma once

// The style factory's buttons: `getButtonParamsForStyle` turns a style of the kind "buttons" into
// the options of the button widget (a deep copy of the style with the sheet and its frame indexes),
// `newButton` makes one button and `newStateButton` a QKStateButton with one button per state.
//
// A button style has `imageSheet` and `sheetInfo` and either `defaultImage` and `overImage` (the
// two-frame form; the button takes the untrimmed size of the default frame) or, when either is
// missing, the eighteen nine-slice frame names (`middleImage`, `middleOverImage`, `topLeftImage` ...
// `middleLeftOverImage`) with `width` and `height`. Every other key goes through to the widget.
// A frame name the descriptor lacks raises "ERROR : QKStyle : Cant find button image frame" plus a
// line feed and the name; resolution errors are those of the style factory, named
// "getButtonParamsForStyle".
//
// Precedence of sizes: `newButton` takes `width`, `height`, `labelWidth` and `labelHeight` from
// its options where given (and `labelAlign` from its options only); a state of `newStateButton`
// takes `labelWidth`, `labelHeight` and `labelAlign` from its style where it gives them, else from
// the state, and its size from its style alone.

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "qklibrary/QKStateButton.hpp"

namespace qk::QKStyle {

TablePtr getButtonParamsForStyle(const Value& style, const Value& styleSheet);
// Options filled in place: `id` ["bt"], `style` [1], `label` [""], `x` [0], `y` [0].
DisplayObjectPtr newButton(const TablePtr& options);
// Options filled in place: `states` [{}], `initialState` [1], `x` [0], `y` [0]; each state is
// filled with the `newButton` defaults and the options' `states` is replaced by the parameters.
QKStateButtonPtr newStateButton(const TablePtr& options);

// Adds `getButtonParamsForStyle`, `newButton` and `newStateButton` to a module table.
void addButtonConstructors(const TablePtr& module);

}  // namespace qk::QKStyle
