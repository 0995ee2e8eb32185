#pragma once

// The no-more-moves popup, the content module "Screens.ScreenGameOver.ScreenNoMoves": a dimmed
// screen with a box holding a title, a message and two buttons, Undo ("moves_cancel") and Give Up
// ("moves_ok"). The game pushes it, started, on a content stack of its own. While started its Undo
// action is the top back-key listener. Either button (and the back key) plays the click sound, stops
// the popup, removes it from the display (its stack is not told and stays behind empty) and only then
// signals "kGameNotification" with the phase "continueGame" or "finishGame", so the game goes on with
// the popup already gone. A touch lock over the popup keeps every touch from the table beneath.
//
// The fade-in routine (`touchEventListener`) is kept for callers that want the popup to appear
// gradually; nothing attaches it, so the popup shows at full alpha with both buttons enabled.

#include <memory>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk {
class QKContentStack;
}

namespace qk::game {

class ScreenNoMoves : public Group {
public:
    static constexpr const char* kModuleName = "Screens.ScreenGameOver.ScreenNoMoves";
    static constexpr double kBoxWidth = 250;
    static constexpr double kBoxHeight = 153;
    static constexpr double kFadeInTime = 500;

    // `new` (stack, params): both ignored; built and not started.
    static std::shared_ptr<ScreenNoMoves> new_();
    // The module table {new}.
    static Value module();
    static void defineModule();

    std::string typeName() const override { return "ScreenNoMoves"; }

    void undoButtonEvent();
    void finishButtonEvent();
    // The fade-in routine.
    void touchEventListener();

    bool showing() const { return showing_; }
    const DisplayObjectPtr& dimmer() const { return dimmer_; }
    const DisplayObjectPtr& box() const { return box_; }
    const DisplayObjectPtr& title() const { return title_; }
    const DisplayObjectPtr& message() const { return message_; }
    const DisplayObjectPtr& undoButton() const { return undoButton_; }
    const DisplayObjectPtr& finishButton() const { return finishButton_; }
    const Function& backButtonEventClosure() const { return backButtonEventClosure_; }

private:
    ScreenNoMoves() = default;
    void build();
    void onStart();
    void onStop();
    // Click, stop, clear `showing`, leave the display; then the phase signal.
    void closeAndSignal(const char* phase);

    bool showing_ = false;
    DisplayObjectPtr dimmer_, box_, title_, message_, undoButton_, finishButton_;
    Function backButtonEventClosure_;
    Function touchEventListenerClosure_;
    // While started: the back-key entry of backButtonEventClosure_.
    Subscription backKey_;
};

}  // namespace qk::game
