#pragma once

// ButtonMultiState (module "QKWidget.Core.ButtonMultiState"): a button whose look is rebuilt per
// state. `stateBuilders` maps a state key to a builder called with the multi-state button that
// answers a base object (a display object whose `config` holds its `graphics` and `action`, not yet
// a button); `initialState`, `width`, `height` (the touch area, required), `gameObjectCallbacks`,
// `gameObjectNotifications`.
//
// The feature record and touch area are the multi-state button's, so a held touch goes on across a
// state change. Its callbacks forward, at each call, to the current state object's config: a look
// (`graphics`) is called with the state object in place of the button, an action with the button
// itself; a name the state's config lacks (or a state without `graphics` or `action`) takes
// QKButton's `defaults`.
//
// `setState` (key) stops and removes the old state object, builds a new one, refuses one that is a
// button already ("ERROR : QKWidget.ButtonMultiState : button state <key> has a qkbutton field. Did
// you call i.e. ButtonSkeleton.new() instead of ButtonBaseSkeleton.new() ?"), gives it the minimal
// record {config}, `buttonMultiState` (weak), inserts it under the touch area and, when it is a game
// object, as a started lifecycle child; then shows `pressed` while a finger is held inside, else
// `released`.

#include <memory>
#include <string>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk {

class ButtonMultiState;
using ButtonMultiStatePtr = std::shared_ptr<ButtonMultiState>;

class ButtonMultiState : public Group {
public:
    static constexpr const char* kModuleName = "QKWidget.Core.ButtonMultiState";

    static ButtonMultiStatePtr new_(const TablePtr& config);

    std::string typeName() const override { return "GroupObject"; }

    void setState(const Value& key);
    const DisplayObjectPtr& current() const { return current_; }
    const Value& currentState() const { return currentState_; }
    const GroupPtr& contentGroup() const { return contentGroup_; }
    const TablePtr& config() const { return config_; }

private:
    Value lookup(std::string_view table, std::string_view name);

    TablePtr config_;
    GroupPtr contentGroup_;
    DisplayObjectPtr current_;
    Value currentState_;
};

namespace ButtonMultiStateModule {
Value makeModule();
void defineModule(const std::string& libPath);
}  // namespace ButtonMultiStateModule

}  // namespace qk
