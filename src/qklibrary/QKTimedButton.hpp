#pragma once

// QKTimedButton (module "QKTimedButton"): a cooldown button. A two-state button of the style factory
// (state 1 enabled, state 2 disabled) under a fill image that, once `delay` is called, sweeps across
// it under a mask for `delayTime` ms and then brings the button back to state 1 by itself.
//
// Parameters (the caller's table, filled in place, its keys winning): `enabledButtonParams`,
// `disabledButtonParams` (state options of `newStateButton`), `fillImage` (options of `newImage`),
// `fillMask` (mask file), `fillInitialOffsetX` [0], `fillInitialOffsetY` [-50], `fillFinalOffsetX`
// [0], `fillFinalOffsetY` [-50], `fillOffsetX` [0], `fillOffsetY` [0], `delayTime` [1000],
// `orientation` {x [0], y [-1]} (signs only). The sweep starts one image width or height before the
// initial offset, against the orientation, and ends at the final offset.
//
// States: 1 (state button 1, fill hidden) takes "kInputDelay" to 2; 2 (state button 2, fill shown,
// a new sweep whose completion sends "kInputRestore") takes "kInputRestore" to 1. `restore` does not
// cancel the sweep; a sweep left running by a `restore` and a new `delay` ends the newer cooldown
// when it completes. `stop` cancels the sweeps without completion (the button stays disabled until
// `restore`); `pause` and `resume` hold and continue them.

#include <memory>
#include <string>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "qklibrary/QKStateButton.hpp"

namespace qk {

class ImprovedTransitionSlots;
class QKTimedButton;
using QKTimedButtonPtr = std::shared_ptr<QKTimedButton>;

class QKTimedButton : public Group {
public:
    static constexpr const char* kModuleName = "QKTimedButton";

    static QKTimedButtonPtr new_(const TablePtr& params);

    std::string typeName() const override { return "GroupObject"; }

    void delay();
    void restore();
    void pause();
    void resume();
    void stop();
    void makeDelayAnimation(const Function& onComplete);

    const QKStateButtonPtr& button() const { return button_; }
    const GroupPtr& fillGroup() const { return fillGroup_; }
    const DisplayObjectPtr& image() const { return image_; }
    double initialX = 0, initialY = 0, finalX = 0, finalY = 0, delayTime = 1000;

private:
    void input(const char* name);

    QKStateButtonPtr button_;
    GroupPtr fillGroup_;
    DisplayObjectPtr image_;
    std::shared_ptr<ImprovedTransitionSlots> slots_;
};

namespace QKTimedButtonModule {
Value makeModule();
void defineModule(const std::string& libPath);
}  // namespace QKTimedButtonModule

}  // namespace qk
