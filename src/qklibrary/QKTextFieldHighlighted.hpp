#pragma once

// A text field that, on a tap, flies into a dimmed full-screen popup (QKTextFieldInputHighlightPopup,
// pushed and started on `contentStack`), is edited there and flies back when the edit ends. Its
// start callback runs the caller's own (its answer ignored), then opens the popup and takes over
// opening the input, which the popup opens when the field has arrived. Its submit callback first
// sends the field back to the parent it came from (a tween to where it was, animationTime [150] ms,
// "outCirc") and finishes the popup, then calls the caller's own. Without `contentStack` it is a
// plain text field.

#include <memory>
#include <optional>

#include "qklibrary/QKTextField.hpp"

namespace qk {

class QKContentStack;
class QKTextFieldInputHighlightPopup;

struct HighlightTextFieldParams {
    std::shared_ptr<QKContentStack> contentStack;
    std::optional<double> animationTime;
    std::optional<double> textFieldXPosition;
    std::optional<double> textFieldYPosition;
};

namespace QKTextFieldHighlighted {
// The field, a plain text field when `highlight` has no content stack.
std::shared_ptr<QKTextField> new_(QKTextFieldOptions options, std::optional<HighlightTextFieldParams> highlight);
// The last popup the field opened, or null.
std::shared_ptr<QKTextFieldInputHighlightPopup> textFieldInputHolder(const QKTextField& field);
}  // namespace QKTextFieldHighlighted

}  // namespace qk
