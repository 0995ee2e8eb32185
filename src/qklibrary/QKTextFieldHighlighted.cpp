/*
 * Builds a `QKTextField` that moves into a popup on a content stack while it is edited and slides
 * back when the edit ends. `new_` wraps the caller's start and submit callbacks: the start wrapper
 * records the field's place and pushes the popup, the submit wrapper puts the field back and
 * finishes the popup. Both share one `Highlight` record, which is also stored on the field so that
 * `textFieldInputHolder` can find the popup.
 */
#include "qklibrary/QKTextFieldHighlighted.hpp"

#include "qklibrary/QKContentStack.hpp"
#include "qklibrary/QKTextFieldInputHighlightPopup.hpp"
#include "qklibrary/QKTransitionImproved.hpp"

namespace qk {
namespace QKTextFieldHighlighted {

namespace {

struct Highlight : Object {
    std::string typeName() const override { return "QKTextFieldHighlight"; }
    // The stack is held weakly: the popup on it holds the field, which holds this.
    std::weak_ptr<QKContentStack> stack;
    // Its `contentStack` is emptied in `new_`; the stack is reached through `stack`.
    HighlightTextFieldParams params;
    double originalX = 0, originalY = 0;
    // Where the field goes back to after the edit; weak, so the record does not keep the parent
    // alive.
    std::weak_ptr<Group> parent;
    std::weak_ptr<QKTextFieldInputHighlightPopup> holder;
};

// The state of each highlighted field, by the field (held weakly by the field's callbacks).
std::shared_ptr<Highlight> stateOf(const QKTextField& field) {
    // A field made without this namespace's `new_` has no such property, which gives null.
    const Value v = field.getProperty("_highlight");
    return v.isNil() ? nullptr : v.as<Highlight>();
}

}  // namespace

std::shared_ptr<QKTextField> new_(QKTextFieldOptions options, std::optional<HighlightTextFieldParams> highlight) {
    auto state = std::make_shared<Highlight>();
    if (highlight) {
        state->params = *highlight;
        state->stack = highlight->contentStack;
        // The copied params bring a strong pointer to the stack along, which would defeat the weak
        // one above.
        state->params.contentStack.reset();
    }
    const bool active = highlight && highlight->contentStack;
    auto ownStart = std::move(options.onStartCallback);
    auto ownSubmit = std::move(options.onSubmitCallback);
    options.onStartCallback = [state, ownStart, active](QKTextField& field) {
        // The caller's callback runs for its effects only; its answer does not decide who opens
        // the input.
        if (ownStart) static_cast<void>(ownStart(field));
        auto stack = state->stack.lock();
        // Answering false makes `tap` open the input in place, as for a plain field. That also
        // covers a stack that has been destroyed since.
        if (!active || !stack) return false;
        auto self = std::static_pointer_cast<QKTextField>(field.shared_from_this());
        // Position and parent are recorded before the push, because the popup is handed the field.
        state->originalX = field.x();
        state->originalY = field.y();
        state->parent = field.parent() ? std::static_pointer_cast<Group>(field.parent()->shared_from_this()) : nullptr;
        std::weak_ptr<QKTextField> weak = self;
        auto highlightTable = Table::make();
        if (state->params.animationTime) highlightTable->set("animationTime", *state->params.animationTime);
        if (state->params.textFieldXPosition)
            highlightTable->set("textFieldXPosition", *state->params.textFieldXPosition);
        if (state->params.textFieldYPosition)
            highlightTable->set("textFieldYPosition", *state->params.textFieldYPosition);
        auto params = Table::make({{"textField", Value(std::static_pointer_cast<Group>(self))},
                                   {"highlightTextFieldParams", Value(highlightTable)},
                                   {"onStartCallback", Value(Function::fromVoid([weak](const Values&) {
                                        // The input opens when the popup calls this, not at the
                                        // tap, since the true answer below stops `tap` from
                                        // opening it.
                                        if (auto f = weak.lock()) f->addEditableTextField();
                                    }))}});
        auto content = stack->pushContentAndStart(QKTextFieldInputHighlightPopup::module(), {Value(params)});
        state->holder = std::dynamic_pointer_cast<QKTextFieldInputHighlightPopup>(content);
        return true;
    };
    options.onSubmitCallback = [state, ownSubmit](QKTextField& field, const std::string& text) {
        if (auto popup = state->holder.lock()) {
            auto self = std::static_pointer_cast<QKTextField>(field.shared_from_this());
            if (auto parent = state->parent.lock()) {
                // Computed before the insert, which changes the parent and with it what
                // `localToContent` answers. With the field at content (40, 60) and an unscaled
                // parent whose origin is at (10, 20), the field gets (30, 40) and does not jump on
                // screen.
                const Point at = parent->contentToLocal(field.localToContent({0, 0}));
                parent->insert(self);
                field.setPosition(at.x, at.y);
            }
            const double time = state->params.animationTime.value_or(150);
            auto tween = QKTransitionImproved::to(
                Value(std::static_pointer_cast<Group>(self)),
                Table::make(
                    {{"x", state->originalX}, {"y", state->originalY}, {"time", time}, {"transition", "outCirc"}}));
            // Hands the tween to the field's own transition slots when it has them.
            if (auto slots = QKTransitionImproved::slots(Value(std::static_pointer_cast<Group>(self)))) {
                slots->startTransition(tween);
            }
            popup->finish();
        }
        // Runs with or without a popup, after the field is back in its parent and the slide has
        // been set up.
        if (ownSubmit) ownSubmit(field, text);
    };
    auto field = QKTextField::new_(std::move(options));
    field->setProperty("_highlight", Value(state));
    return field;
}

// Null for a field without highlight state, before the first popup, and once the popup has been
// destroyed.
std::shared_ptr<QKTextFieldInputHighlightPopup> textFieldInputHolder(const QKTextField& field) {
    auto state = stateOf(field);
    return state ? state->holder.lock() : nullptr;
}

}  // namespace QKTextFieldHighlighted
}  // namespace qk
