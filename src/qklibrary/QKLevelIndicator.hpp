#pragma once

// A level shown as a row of discrete markers, each empty or full (stars, pips), evenly spaced.
//
// Options of `newDiscreteIndicator` (defaults filled in place): `levels` {} (one marker per entry
// {emptyImage, fullImage}, image descriptions of the style factory's `newImage`), `offset` {x 0, y 0,
// width, height} (the step between markers, or with `width` / `height` the whole span: the step
// becomes span / max(1, n - 1), so the first marker sits at 0 and the last at the span),
// `initialLevel` 1. Marker i is a group holding its empty image and above it its full image, placed
// at ((i - 1) x step x, (i - 1) x step y).
//
// `setLevel` (level) clamps the level into [0, number of markers]; markers 1 to level show full,
// the rest empty. An image the style factory cannot make raises its own error.

#include <memory>
#include <string>
#include <vector>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk {

class QKLevelMarker : public Group {
public:
    std::string typeName() const override { return "GroupObject"; }
    // The empty image is visible exactly when `full` is false, the full image exactly when true.
    void setFull(bool full);
    bool isFull() const { return full_; }
    const DisplayObjectPtr& emptyImage() const { return empty_; }
    const DisplayObjectPtr& fullImage() const { return fullImage_; }
    Value getProperty(std::string_view name) const override;

private:
    friend class QKLevelIndicator;
    DisplayObjectPtr empty_, fullImage_;
    bool full_ = false;
};
using QKLevelMarkerPtr = std::shared_ptr<QKLevelMarker>;

class QKLevelIndicator;
using QKLevelIndicatorPtr = std::shared_ptr<QKLevelIndicator>;

class QKLevelIndicator : public Group {
public:
    static constexpr const char* kModuleName = "QKLevelIndicator";

    static QKLevelIndicatorPtr newDiscreteIndicator(const TablePtr& options);

    std::string typeName() const override { return "GroupObject"; }
    void setLevel(double level);
    int level() const { return level_; }
    const std::vector<QKLevelMarkerPtr>& markers() const { return markers_; }
    // The fields `markers` and `setLevel`, called as indicator:setLevel(level).
    Value getProperty(std::string_view name) const override;

private:
    std::vector<QKLevelMarkerPtr> markers_;
    int level_ = 0;
};

namespace QKLevelIndicatorModule {
Value makeModule();
void defineModule(const std::string& libPath);
}  // namespace QKLevelIndicatorModule

}  // namespace qk
