#pragma once

// The page-swipe controller of the scroll pages: the content follows the finger, and when the finger
// lifts after a swipe of more than 50 units along the scrollable axis the focused page changes by one
// (toward the start of the axis: the next page). The content then snaps so that the focused page's
// leading edge lies on the container's origin (0.5 ms per unit within 200 .. 800 ms, sine in-out, or
// quintic ease-out after an elastic end). Touches on the scroll are locked while a snap runs; page
// objects above the content keep theirs.
//
// Configuration: `scrollSize` (required), `focusedIndex` 1, `elasticOnBorders` (rubber-band ends while
// dragging: 2·√d for d units beyond), `snapSound`, `onEnterFrame` (controller, {currentPosition,
// totalPosition}).
//
// The touch group, a display group at the bottom of the container, holds the touch area and, during
// a snap, the touch lock.

#include <memory>
#include <string>

#include "qklibrary/QKWidget/ScrollPages/Controllers/ControllerLib.hpp"

namespace qk {

class LineSnapScroll : public MosaicScrollController {
public:
    static std::shared_ptr<LineSnapScroll> new_(const std::shared_ptr<ScrollPages>& container, const Value& config);

    std::string typeName() const override { return "LineSnapScroll"; }

    int getFocusedIndex() const { return focusedIndex_; }
    bool isSnapDue() const { return needsSnap_; }
    bool isOutOfBorders() const { return outOfBorders_; }
    const GroupPtr& touchGroup() const { return touchGroup_; }
    bool isSnapping() const { return snapping_; }
    // The scroll position that puts the page's leading edge on the origin.
    double placeOf(int index) const;

    // Limited to 1 .. number of builders; a change sets `needsSnap`, and the snap follows on the next
    // frame without a drag or an animation.
    void focusOnItem(int index);
    void snap();
    void setScrollDisabled(bool disabled);
    // Deprecated: prints "WARNING :: LineSnapScroll :: setScrollEnabled :: This function is
    // deprecated. Use setScrollDisabled instead", then setScrollDisabled (not enabled).
    void setScrollEnabled(bool enabled);
    void enterFrame() override;
    Value field(std::string_view name) const override;

    inline static constexpr const char* kModuleName = "QKWidget.ScrollPages.Controllers.LineSnapScroll";
    static void defineModule(const std::string& libPath);

protected:
    GroupPtr touchParent(const std::shared_ptr<ScrollPages>& container) override;
    void onStart() override;
    void onStop() override;
    void onTouchEnd(const TablePtr& event, bool cancelled) override;
    void onMoveComplete(double pos) override;
    // A touch's beginning only records the drag start: a tap starts no snap.
    void onTouchBegan() override {}

private:
    LineSnapScroll() = default;

    int focusedIndex_ = 1;
    bool elasticOnBorders_ = false;
    Value snapSound_;
    bool needsSnap_ = false;
    bool outOfBorders_ = false;
    bool snapping_ = false;
    GroupPtr touchGroup_;
};

}  // namespace qk
