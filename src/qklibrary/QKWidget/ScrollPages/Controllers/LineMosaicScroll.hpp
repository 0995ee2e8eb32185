#pragma once

// The free scroll-pages controller: the content follows the finger and coasts with inertia (more
// than 1.6 units per frame keeps 92 % each frame, less stops at once), clamped so that the content's
// start never passes the origin and its end never passes the end of the visible extent (content
// shorter than `scrollSize` stays at 0). Its page animation counts the page tweens and calls
// `onCancel` once every started one has been cancelled.
//
// Configuration: `scrollSize` (required), `startPosition`, `onEnterFrame` (controller,
// {currentPosition, totalPosition}).

#include <memory>
#include <string>

#include "qklibrary/QKWidget/ScrollPages/Controllers/ControllerLib.hpp"

namespace qk {

class LineMosaicScroll : public MosaicScrollController {
public:
    static std::shared_ptr<LineMosaicScroll> new_(const std::shared_ptr<ScrollPages>& container, const Value& config);

    std::string typeName() const override { return "LineMosaicScroll"; }

    // {limitedCoord, scrollCoord = its line's centre - half the builder's own scrollable size}.
    LineMosaic::Place getPositionOfBuilderInModel(int index) const;
    // Disabling first cancels the touch in progress; while disabled, touches on the area are
    // swallowed and page objects keep theirs.
    void setScrollDisabled(bool disabled);
    // The hand-over listener, which at the beginning of a touch first stops the coasting.
    Function newTouchListenerForObjects(const Function& listener) override;
    void enterFrame() override;

    inline static constexpr const char* kModuleName = "QKWidget.ScrollPages.Controllers.LineMosaicScroll";
    static void defineModule(const std::string& libPath);

protected:
    bool shouldCountPageCancellations() const override { return true; }

private:
    LineMosaicScroll() = default;
};

}  // namespace qk
