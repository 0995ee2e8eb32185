/*
 * Lifts a text field out of its parent, shows it alone over a dimmed background, tweens it to an
 * editing position and later fades the whole popup away. Construction moves the field and
 * registers the start and stop work as game-object callbacks. Start takes the touch and back-key
 * locks and launches the tweens, and the end of the flight hands the field to the caller and frees
 * the locks. Finishing takes the locks again for the fade, whose end has the content stack remove
 * the popup. The active flag tells late callbacks whether the popup is still in use, and tween and
 * back-key callbacks hold it weakly.
 */
#include "qklibrary/QKTextFieldInputHighlightPopup.hpp"

#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKContentStack.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKOperationField.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTextField.hpp"
#include "qklibrary/QKTouchLocker.hpp"
#include "qklibrary/QKTransitionImproved.hpp"

namespace qk {

namespace {

// A null table, an absent field and a value of another type all give the fallback, so onStart can
// pass a null `highlight` and still get a full set of tween values.
double numberIn(const TablePtr& t, const char* field, double fallback) {
    if (!t) return fallback;
    const Value v = t->get(field);
    return v.isNumber() ? v.asNumber() : fallback;
}

}  // namespace

// The popup is usable only after a start: here the field is moved and the callbacks are
// registered, but no lock is taken and no tween runs. Null `params` become an empty table, which
// gives a popup without a field.
std::shared_ptr<QKTextFieldInputHighlightPopup> QKTextFieldInputHighlightPopup::new_(
    const std::shared_ptr<QKContentStack>& stack, const TablePtr& params) {
    std::shared_ptr<QKTextFieldInputHighlightPopup> popup(new QKTextFieldInputHighlightPopup());
    popup->stack_ = stack;
    popup->params_ = params ? params : Table::make();
    const auto m = QKGlobals::screenMetrics();
    // Centred, the rectangle reaches 10 units past the left and right edges and 4 past the top and
    // bottom: a 320 by 480 screen gets 340 by 488.
    popup->background_ = std::make_shared<Rect>(m.screenWidth + 20, m.screenHeight + 8);
    popup->background_->setPosition(m.centerX, m.centerY);
    popup->background_->setFillColor(0, 0, 0, 0.8);
    popup->background_->setHitTestable(true);
    // Returning true marks the event as handled, which keeps a touch or tap on the background from
    // reaching what lies beneath it.
    popup->background_->addEventListener("touch", Function::fromValue([](const Values&) { return Value(true); }));
    popup->background_->addEventListener("tap", Function::fromValue([](const Values&) { return Value(true); }));
    popup->insert(popup->background_);
    popup->field_ = popup->params_->get("textField").as<QKTextField>();
    if (popup->field_) {
        // The field's origin must be read in content coordinates before the insert, while the old
        // parent still decides where it is. With an unscaled parent at (30, 200) and the field at
        // (10, 5) in it, the origin is (40, 205), and that point is then turned into the popup's
        // own coordinates.
        const Point at = popup->field_->localToContent({0, 0});
        popup->insert(popup->field_);
        const Point local = popup->contentToLocal(at);
        popup->field_->setPosition(local.x, local.y);
    }
    // Both callbacks get the popup as their first argument and capture nothing, so the table does
    // not keep the popup alive. An argument of another type is ignored.
    auto callbacks = Table::make();
    callbacks->set("onStart", Function::fromVoid([](const Values& a) {
                       if (const auto self = arg(a, 0).as<QKTextFieldInputHighlightPopup>()) {
                           self->onStart(arg(a, 1).as<QKContentStack>());
                       }
                   }));
    callbacks->set("onStop", Function::fromVoid([](const Values& a) {
                       if (const auto self = arg(a, 0).as<QKTextFieldInputHighlightPopup>()) self->onStop();
                   }));
    QKGameObject::addFeaturesTo(Value(popup), Value(callbacks), popup->params_->get("gameObjectNotifications"));
    QKTransitionImproved::addImprovedTransitionControlsToTable(Value(popup));
    return popup;
}

Value QKTextFieldInputHighlightPopup::module() {
    return Value(Table::make({{"new", Function::fromValue([](const Values& a) {
                                   const Value& p = arg(a, 1);
                                   return Value(
                                       new_(arg(a, 0).as<QKContentStack>(), p.isTable() ? p.asTable() : nullptr));
                               })}}));
}

void QKTextFieldInputHighlightPopup::defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return module(); });
}

// The stack comes in as an argument because tween callbacks can run after onStop has reset
// `stack_`; they pass the pointer they captured at the start. If the stack is already gone, the
// touch part is skipped and the back-key lock is still looked at.
void QKTextFieldInputHighlightPopup::unlock(const std::weak_ptr<QKContentStack>& stack) const {
    if (const auto s = stack.lock()) QKTouchLocker::unlockTouch(s);
    // Unlocking a token that holds no lock is misuse of the back-key stack: only a held lock goes.
    auto backKeys = QKBackKeyListeners::getSharedInstance();
    if (backKeys->isLockedBy(Value(token_))) backKeys->unlock(Value(token_));
}

// A stack given here replaces the one from new_, and null keeps it. `active_` is set before the
// tweens start, since both the arrival callback and finish test it.
void QKTextFieldInputHighlightPopup::onStart(const std::shared_ptr<QKContentStack>& stack) {
    if (stack) stack_ = stack;
    active_ = true;
    auto self = std::static_pointer_cast<QKTextFieldInputHighlightPopup>(shared_from_this());
    std::weak_ptr<QKTextFieldInputHighlightPopup> weak = self;
    std::weak_ptr<QKContentStack> weakStack = stack_;
    if (const auto s = stack_.lock()) QKTouchLocker::lockGlobalTouch(s, 8);
    auto backKeys = QKBackKeyListeners::getSharedInstance();
    backKeys->lock(Value(token_));
    // `finish_` is a member, so a strong capture here would make the popup own itself and never be
    // freed.
    finish_ = Function::fromValue([weak](const Values&) {
        if (const auto p = weak.lock()) p->finish();
        return Value(true);
    });
    // The entry is kept in a member because onStop takes `finish` off the listeners by resetting
    // it.
    finishEntry_ = backKeys->insert(finish_);

    auto slots = QKTransitionImproved::slots(Value(self));
    // Set first so that a restarted popup fades from 1 again and not from the 0.8 the last run
    // left. This alpha multiplies the fill's own 0.8, so the visible opacity goes from 0.8 to
    // 0.64.
    background_->setProperty("alpha", 1.0);
    slots->startTransition(Value("backgroundAlpha"),
                           QKTransitionImproved::to(Value(background_), Table::make({{"alpha", 0.8}, {"time", 160}})));
    if (!field_) return;
    const auto m = QKGlobals::screenMetrics();
    const TablePtr highlight = params_->get("highlightTextFieldParams").isTable()
                                   ? params_->get("highlightTextFieldParams").asTable()
                                   : nullptr;
    // A cancelled flight frees the locks but does not call the caller's start callback, because
    // the field never reached its place.
    const Function unlockBoth = Function::fromVoid([weak, weakStack](const Values&) {
        if (const auto p = weak.lock()) p->unlock(weakStack);
    });
    const Value onStartCallback = params_->get("onStartCallback");
    const Function arrived = Function::fromVoid([weak, weakStack, onStartCallback](const Values&) {
        const auto p = weak.lock();
        if (!p) return;
        // A finish during the flight clears `active_`, and the input is then not opened on a popup
        // that is already fading. The callback runs before the unlock, so the caller opens the
        // input while touches and the back key are still held.
        if (p->active_ && onStartCallback.isFunction())
            onStartCallback.asFunction().call(Value(std::static_pointer_cast<Group>(p->field_)));
        p->unlock(weakStack);
    });
    auto params = Table::make({{"x", numberIn(highlight, "textFieldXPosition", m.centerX)},
                               {"y", numberIn(highlight, "textFieldYPosition", m.screenTop + 100)},
                               {"time", numberIn(highlight, "animationTime", 160)},
                               {"transition", "outQuad"},
                               {"onComplete", arrived},
                               {"onCancel", unlockBoth}});
    slots->startTransition(Value("textFieldTransition"),
                           QKTransitionImproved::to(Value(std::static_pointer_cast<Group>(field_)), params));
}

// Clearing `active_` at once makes a second call do nothing, so the back key and the field's
// submit path may both end up here. Before a start, or after a stop, it does nothing either.
void QKTextFieldInputHighlightPopup::finish() {
    if (!active_) return;
    active_ = false;
    auto self = std::static_pointer_cast<QKTextFieldInputHighlightPopup>(shared_from_this());
    std::weak_ptr<QKTextFieldInputHighlightPopup> weak = self;
    std::weak_ptr<QKContentStack> weakStack = stack_;
    if (const auto s = stack_.lock()) QKTouchLocker::lockGlobalTouch(s, 8);
    QKBackKeyListeners::getSharedInstance()->lock(Value(token_));
    // The strong `p` keeps the popup alive while the stack lets go of it. The locks go before the
    // pop, as the stop that may follow resets `stack_`.
    const Function done = Function::fromVoid([weak, weakStack](const Values&) {
        const auto p = weak.lock();
        if (!p) return;
        p->unlock(weakStack);
        if (const auto s = weakStack.lock()) s->popOrStopContent(p);
    });
    const Function cancelled = Function::fromVoid([weak, weakStack](const Values&) {
        if (const auto p = weak.lock()) p->unlock(weakStack);
    });
    QKTransitionImproved::slots(Value(self))
        ->startTransition(
            Value("popupAlpha"),
            QKTransitionImproved::to(
                Value(self),
                Table::make({{"alpha", 0.0}, {"time", 160}, {"onComplete", done}, {"onCancel", cancelled}})));
}

// Names not listed here fall through to Group. `contentStack` answers nil once onStop has reset
// the pointer or the stack itself has been destroyed.
Value QKTextFieldInputHighlightPopup::getProperty(std::string_view name) const {
    if (name == "active") return Value(active_);
    if (name == "background") return Value(background_);
    if (name == "backKeyListenerLockTracker") return Value(token_);
    if (name == "textField") return field_ ? Value(std::static_pointer_cast<Group>(field_)) : Value();
    if (name == "contentStack") {
        const auto stack = stack_.lock();
        return stack ? Value(std::static_pointer_cast<Group>(stack)) : Value();
    }
    if (name == "finish") {
        return operationField<QKTextFieldInputHighlightPopup>(*this, "QKTextFieldInputHighlightPopup", name,
                                                              [](QKTextFieldInputHighlightPopup& popup, const Values&) {
                                                                  popup.finish();
                                                                  return Values{};
                                                              });
    }
    return Group::getProperty(name);
}

// With `active_` cleared first, a flight that still completes does not call the caller's callback,
// and a later finish returns at once.
void QKTextFieldInputHighlightPopup::onStop() {
    active_ = false;
    // A stop during a flight leaves nothing locked: the touch lock and the back-key lock go here
    // whether or not the stop cancels the tween.
    unlock(stack_);
    // This has to follow the unlock, which needs the stack to free its touch lock.
    stack_.reset();
    finishEntry_.reset();
}

}  // namespace qk
