#pragma once

// A button with several states, each drawn by its own button widget, only the current one visible.
// The group's children are anchored as one block.
//
// `newButton` (options) builds one from ready button parameters: `states` (an array of parameter
// tables of the button widget, each with an optional `state` name) and `initialState` [1], both
// filled into the options in place. The `states` table also maps each state name to its position
// afterwards. State names may be any value but a number: a number always means a position.
// Each state's button has the field `stateButton`, the group, held weakly (the group owns its
// buttons), and, when its state is named, `state`.
//
// A state button never changes state by itself: pressing its visible button runs that state's own
// callbacks, and the caller switches states in them. `removeTouchListeners` silences every callback
// of every state's button (`onPress`, `onDrag`, `onRelease` and `onEvent`); the buttons still change
// their looks and still swallow their touches.

#include <memory>
#include <string>
#include <vector>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk {

class QKStateButton;
using QKStateButtonPtr = std::shared_ptr<QKStateButton>;

class QKStateButton : public Group {
public:
    static constexpr const char* kModuleName = "QKStateButton";

    // Raises what the button widget raises for incomplete parameters.
    static QKStateButtonPtr newButton(const TablePtr& options);
    // The older cycling form `new`: options `buttons` (images: paths or display objects; more than
    // one, else "assertion failed!"), `buttonsOver` (pressed images), `onPressArray`,
    // `onReleaseArray` (functions by position, called with the touch event) and `defaultVisible`
    // (the position shown first). Each image is a button that shows its pressed image while the
    // finger is on it; releasing button i on it shows button i + 1 (the first after the last), then
    // calls `onReleaseArray`[i].
    static GroupPtr newLegacy(const TablePtr& options);
    // The state button a state's button belongs to, or null.
    static QKStateButtonPtr stateButtonOf(const DisplayObjectPtr& button);

    QKStateButton();
    std::string typeName() const override { return "GroupObject"; }

    // A position (a number) or a state name; a position out of range, or a name no state has,
    // changes nothing.
    void setState(const Value& nameOrPosition);
    // Step with wrap-around; nothing without a current state.
    void goToNextState();
    void goToPreviousState();
    DisplayObjectPtr getButtonForState(const Value& nameOrPosition) const;
    DisplayObjectPtr currentStateButton() const;
    void removeTouchListeners();

    const std::vector<DisplayObjectPtr>& buttons() const { return buttons_; }
    const TablePtr& states() const { return states_; }
    const Value& initialState() const { return initialState_; }
    // The current state's name (nil for an unnamed state or before any state is set).
    const Value& currentState() const { return currentState_; }
    // From 1; 0 before any state is set.
    int currentStateIndex() const { return currentStateIndex_; }

    // Adds `buttons`, `states`, `initialState`, `currentState` and `currentStateIndex`.
    Value getProperty(std::string_view name) const override;

private:
    int positionOf(const Value& nameOrPosition) const;

    std::vector<DisplayObjectPtr> buttons_;
    TablePtr states_ = Table::make();
    Value initialState_;
    Value currentState_;
    int currentStateIndex_ = 0;
};

namespace QKStateButtonModule {
// The module table {newButton, new}.
Value makeModule();
void defineModule(const std::string& libPath);
}  // namespace QKStateButtonModule

}  // namespace qk
