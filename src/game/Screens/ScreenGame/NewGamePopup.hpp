#pragma once

// The new-game question, the module "Screens.ScreenGame.NewGamePopup": a dimmed screen with a
// 285 x 150 box, a centred message and two buttons on the box's lower edge, Cancel on the left and
// Ok on the right. It reads the general style sheet through the global `generalStyle` (the module
// itself when nothing is bound) and the game's text styles.
//
// - `new` (params): `params` must be a table (it may be empty; anything else raises
//   "bad argument #1 to 'new' (table expected, got <type>)"); its `popupText` replaces the question
//   "Are you sure you want to start a new game?". The popup is put on the stage at once, shown, with
//   its back-key closure on top of the back-key stack; `showing` is set.
// - Ok: the click sound; the back-key entry and the dimmer's touch listener come off, `showing` is
//   cleared, the popup leaves the display; then {"kRestartGame"} goes out on the hub and
//   `sendNewGame` of the analytics hooks is called.
// - Cancel: the click sound and the same closing, with no signal.
// - The back key: the same closing, silent, with no signal.
// The dimmer takes every touch that lands on it, so nothing beneath reacts while the popup is up.
//
// Ownership: the stage holds the popup while it is up; buttons, the touch listener and the back-key
// closure hold it weakly, so a press that arrives after it has gone does nothing.

#include <memory>
#include <string>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk::game {

class NewGamePopup : public Group {
public:
    static constexpr const char* kModuleName = "Screens.ScreenGame.NewGamePopup";
    static constexpr const char* kDefaultText = "Are you sure you want to start a new game?";
    static constexpr double kBoxWidth = 285;
    static constexpr double kBoxHeight = 150;
    static constexpr double kMessageWidth = 180;

    // Built, put on the stage and shown.
    static std::shared_ptr<NewGamePopup> new_(const std::string& popupText = kDefaultText);
    // The module table {new}.
    static Value module();
    static void defineModule();

    std::string typeName() const override { return "NewGamePopup"; }

    void okButtonEvent();
    void cancelButtonEvent();
    void backButtonEvent();

    bool showing() const { return showing_; }
    const DisplayObjectPtr& dimmer() const { return dimmer_; }
    const DisplayObjectPtr& box() const { return box_; }
    const DisplayObjectPtr& okButton() const { return okButton_; }
    const DisplayObjectPtr& cancelButton() const { return cancelButton_; }
    const DisplayObjectPtr& message() const { return message_; }
    const Function& backButtonEventClosure() const { return backButtonEventClosure_; }

private:
    NewGamePopup() = default;
    void build(const std::string& popupText);
    // Takes the back-key entry and the touch listener off, clears `showing` and leaves the display.
    void close();

    bool showing_ = false;
    DisplayObjectPtr dimmer_, box_, okButton_, cancelButton_, message_;
    Function backButtonEventClosure_;
    // While up: the back-key entry and the dimmer's touch listener.
    Subscription backKey_, touch_;
};

}  // namespace qk::game
