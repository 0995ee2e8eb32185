#pragma once

// Capturing what the screen shows: the stage drawn in software (as the headless backend draws a
// snapshot), over the window's pixels of the given content bounds, as an image object of those
// bounds' size, anchored at its top-left corner and placed at (xMin, yMin), not yet in any group.
// The region is clipped to the window; nothing of it inside the window (or bounds that are not
// finite) answers null. Regions larger than kMaxCapturePixels are refused (null) before anything is
// drawn.

#include <memory>

#include "platform/graphics/Bitmap.hpp"
#include "platform/graphics/Geometry.hpp"

namespace qk {

class Stage;
class ImageObject;

inline constexpr long long kMaxCapturePixels = 4096LL * 4096LL;

// The pixels of the region, or null.
BitmapPtr captureBitmap(Stage& stage, const Bounds& contentBounds);
std::shared_ptr<ImageObject> captureBounds(Stage& stage, const Bounds& contentBounds);

}  // namespace qk
