#pragma once

// The snapping scroll-pages controller: the content follows the finger, coasts with inertia (a
// velocity of more than 1.6 units per frame keeps 92 % each frame, less stops at once), rubber-bands
// past its ends (2·√d for d units beyond) and, whenever it comes to rest, snaps the line under the
// container's origin onto the origin (a sine in-out content animation, 0.5 ms per unit within 200 ..
// 800 ms). The snapped builder is the focused index; `leftFocusOffset` and `rightFocusOffset`
// builders at the ends never take the focus, and an optional `snapSound` plays at each snap that
// moves the content. While a snap runs, touches on the touch area are swallowed.
//
// Configuration: `scrollSize` (required), `startPosition`, `onEnterFrame` (controller,
// {currentPosition, totalPosition}), `focusedIndex` 1, `leftFocusOffset` 0, `rightFocusOffset` 0 (they
// must be equal: "LineMosaicSnapScroll :: Error known issue when leftFocusOffset and rightFocusOffset
// are different" otherwise), `borderOffset` 0, `touchAreaOffset` {x, y}, `snapSound`.

#include <memory>
#include <optional>
#include <string>

#include "qklibrary/QKWidget/ScrollPages/Controllers/ControllerLib.hpp"

namespace qk {

class LineMosaicSnapScroll : public MosaicScrollController {
public:
    static std::shared_ptr<LineMosaicSnapScroll> new_(const std::shared_ptr<ScrollPages>& container,
                                                      const Value& config);

    std::string typeName() const override { return "LineMosaicSnapScroll"; }

    bool isSnappingContent() const { return snappingContent_; }
    int getFocusedIndex() const { return focusedIndex_; }
    // Ignored while a snap runs; otherwise limited to 1 .. number of builders, and when it changes the
    // focused index the snap runs with it.
    void focusOnItem(int index);
    // {limitedCoord, scrollCoord = its line's centre} of the builder at that index.
    LineMosaic::Place getPositionOfBuilderInModel(int index) const;
    void snap(std::optional<int> index = std::nullopt);
    void enterFrame() override;
    Value field(std::string_view name) const override;

    inline static constexpr const char* kModuleName = "QKWidget.ScrollPages.Controllers.LineMosaicSnapScroll";
    // Registers the module {new (container, config)} under libPath .. kModuleName unless defined.
    static void defineModule(const std::string& libPath);

protected:
    Point touchAreaOffset() const override { return touchAreaOffset_; }
    bool isSwallowingTouches() const override { return snappingContent_; }

private:
    LineMosaicSnapScroll() = default;

    bool snappingContent_ = false;
    int focusedIndex_ = 1;
    int leftFocusOffset_ = 0, rightFocusOffset_ = 0;
    double borderOffset_ = 0;
    Point touchAreaOffset_{0, 0};
    Value snapSound_;
};

}  // namespace qk
