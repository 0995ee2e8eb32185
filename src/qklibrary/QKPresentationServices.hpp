#pragma once

// The presentation toolkit's widgets and small modules under their dotted names, so that code asking
// the module loader for them by name finds them: the widget toolkit's entry
// "widgetLibrary.widget" (the module the name "widget" is aliased to) and its button
// "widgetLibrary.widget_button", "QKStateButton", "QKActivityIndicator", "QKAlert", "QKPopUp",
// "QKAnimatedLabel" and "QKRadioButtons", each under libPath. The start-up does it with the core
// modules. A name that is defined already keeps its definition, so a test double registered before
// the start-up stays in place.
//
// `addStyleConstructors` adds the style factory's buttons (`getButtonParamsForStyle`, `newButton`,
// `newStateButton`) and panels (`newBorder`, `newBox`, `newHeader`, `newHolder`,
// `newPageMarker`, `newScrollView`) to the factory's module table.

#include <string>

#include "platform/Value.hpp"

namespace qk::QKPresentationServices {

void defineModules(const std::string& libPath);
void addStyleConstructors(const TablePtr& styleModule);

}  // namespace qk::QKPresentationServices
