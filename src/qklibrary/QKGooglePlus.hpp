#pragma once

// The Google+ plus-one button over the game's screen, by the maker's native module "QKNGooglePlus"
// (`init` (bundle id), `newPlusOneButton` (native x, native y, size, annotation),
// `removePlusOneButton`). Which implementation serves is chosen when the module loads:
// - not the Google store, and either a release build or neither the simulator nor an Android
//   device: none (nothing shows, `isVisible` false);
// - otherwise, without the native module: a red debug rectangle of the button's size;
// - otherwise the native module, and in debug builds the rectangle beside it.
// The button's anchor point (anchorX, anchorY, fractions of its size, default 0) lies at the
// content point (x, y).

#include <memory>
#include <string>

#include "platform/Value.hpp"

namespace qk {
class DisplayObject;
}

namespace qk::QKGooglePlus {

inline constexpr const char* kModuleName = "QKGooglePlus";
inline constexpr const char* kNativeModuleName = "QKNGooglePlus";

// The native module's numbers of the button's size and annotation.
inline constexpr int ButtonSizeSmall = 0;
inline constexpr int ButtonSizeMedium = 1;
inline constexpr int ButtonSizeTall = 2;
inline constexpr int ButtonSizeStandard = 3;
inline constexpr int AnnotationTypeNone = 0;
inline constexpr int AnnotationTypeBubble = 1;
inline constexpr int AnnotationTypeInline = 2;

// Width and height in native units; a size or annotation out of range counts as the default.
std::pair<double, double> buttonSize(int size, int annotation);

Value newPlusOneButton(const Values& arguments);
void removePlusOneButton();
bool isVisible();
// The debug rectangle on screen, or null.
std::shared_ptr<DisplayObject> debugRectangle();

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKGooglePlus
