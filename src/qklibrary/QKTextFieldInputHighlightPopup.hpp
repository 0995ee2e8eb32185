#pragma once

// The dimmed full-screen popup a highlighted text field is edited in (a content of a content
// stack). `new` (stack, {textField, highlightTextFieldParams, onStartCallback}) moves the field into
// the popup at the same place on screen, over a black background of 0.8 opacity that swallows every
// touch.
//
// Start (stack): the stack's touch is locked over the screen (margin 8) and the back key by the
// popup's token; `finish` goes on top of the back-key listeners; the background's alpha goes from
// 1 to 0.8 in 160 ms ("backgroundAlpha") and the field flies to (textFieldXPosition [screen centre],
// textFieldYPosition [screen top + 100]) in animationTime [160] ms, "outQuad"
// ("textFieldTransition"). On arrival, when still active, onStartCallback (field) runs; then both
// locks go. A fly-in that is cancelled (the popup stopped meanwhile) releases both locks too.
//
// `finish` (only while active): locks both again, fades the popup to 0 in 160 ms ("popupAlpha"),
// then unlocks both and pops or stops the popup; a cancelled fade only unlocks. Stop: no longer
// active, the popup's touch lock, back-key lock and back-key entry go.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Shapes.hpp"

namespace qk {

class QKContentStack;
class QKTextField;

class QKTextFieldInputHighlightPopup : public Group {
public:
    static constexpr const char* kModuleName = "QKTextField.QKTextFieldInputHighlightPopup";

    static std::shared_ptr<QKTextFieldInputHighlightPopup> new_(const std::shared_ptr<QKContentStack>& stack,
                                                                const TablePtr& params);
    // The module table {new}, as the content stack loads it.
    static Value module();
    static void defineModule(const std::string& libPath);

    std::string typeName() const override { return "QKTextFieldInputHighlightPopup"; }

    bool active() const { return active_; }
    const std::shared_ptr<Rect>& background() const { return background_; }
    const TablePtr& backKeyListenerLockTracker() const { return token_; }
    void finish();
    // For the dynamic callers: `active`, `background`, `backKeyListenerLockTracker`, `textField` and
    // `contentStack` (while started) as fields, and `finish`, called as popup:finish().
    Value getProperty(std::string_view name) const override;

private:
    QKTextFieldInputHighlightPopup() = default;
    void onStart(const std::shared_ptr<QKContentStack>& stack);
    void onStop();
    void unlock(const std::weak_ptr<QKContentStack>& stack) const;

    bool active_ = false;
    std::weak_ptr<QKContentStack> stack_;
    TablePtr params_;
    std::shared_ptr<QKTextField> field_;
    std::shared_ptr<Rect> background_;
    TablePtr token_ = Table::make();
    Function finish_;
    Subscription finishEntry_;
};

}  // namespace qk
