#pragma once

// One modal popup at a time, built by a named module over a translucent layer that swallows every
// touch. `openPopUp` loads the module at the path, puts a layer on top of the current stage with a
// screen-sized rectangle (white, half transparent) that takes every touch, and inserts what the
// module's `new` (params) answers; an answer that is no display object prints "Module <path> must
// return a table object" and closes the layer again. `closePopUp` calls the popup's `clean`
// operation (a function field called with the popup) when it has one, removes the popup, the
// rectangle and the layer, then calls the callback (also when no popup was open).
// Opening a popup while one is open closes that one first (without a callback).

#include <string>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk::QKPopUp {

inline constexpr const char* kModuleName = "QKPopUp";

void openPopUp(const std::string& modulePath, const Value& params = Value());
void closePopUp(const Function& callback = Function());
// The popup held, or null.
DisplayObjectPtr currentPopUp();
// The layer while a popup is open, or null.
GroupPtr layer();

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKPopUp
