#pragma once

// Screen capture to a file through the Windows Phone host ("QKWPWrappers.WPDisplayWrapper").
// A capture turns the host's background rendering off ("WP8-Display.SetBackgroundRendering"
// {enable = false}) and, on every frame while it is pending, asks "WP8-Display.TryCaptureScreen"
// {filename, xMin, xMax, yMin, yMax} (pixels; all 0 for the whole screen) until the host answers
// true: then rendering is turned on again and the capture's callback runs. A host that keeps
// refusing is asked again on every frame. `save` captures a display object's content bounds to a
// file (pixels = (content - screen origin) x pixel height / content height) and marks the file
// available once written; `waitForFile` runs its callback then (at once when it already is).
// `captureBounds` is the platform's capture of content bounds as an image object at (xMin, yMin).

#include <memory>
#include <string>

#include "platform/Value.hpp"
#include "platform/graphics/Geometry.hpp"

namespace qk {
class ImageObject;
}

namespace qk::WPDisplayWrapper {

inline constexpr const char* kModuleName = "QKWPWrappers.WPDisplayWrapper";

struct PixelBounds {
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
};

void captureScreenToFile(const std::string& path, const Function& callback);
void captureScreenRegionToFile(const std::string& path, const PixelBounds& bounds, const Function& callback);
// The pixel bounds of content bounds.
PixelBounds pixelBoundsOf(const Bounds& content);
void save(const Value& object, const Value& file, const Value& directory);
std::shared_ptr<ImageObject> captureBounds(const Bounds& content);
void start();
void stop();
bool isFileAvailable();
void waitForFile(const Function& callback);
// One frame's step (the frame listener runs it).
void step();

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::WPDisplayWrapper
