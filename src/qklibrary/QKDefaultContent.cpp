/*
 * Provides placeholder content for a content stack: a labelled square that fades in when started
 * and, at a touch, fades out and asks the stack to pop or stop it. new_ builds the object and
 * registers the start and stop callbacks, onStart shows it and listens for touches, and finish
 * takes it away. Global touch is locked on the stack for the length of each fade, and the fade's
 * end callback releases it.
 */
#include "qklibrary/QKDefaultContent.hpp"

#include "platform/display/Images.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/TextObject.hpp"
#include "qklibrary/QKContentStack.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTouchLocker.hpp"
#include "qklibrary/QKTransition.hpp"

namespace qk {

std::shared_ptr<QKDefaultContent> QKDefaultContent::new_(const std::shared_ptr<QKContentStack>& stack) {
    std::shared_ptr<QKDefaultContent> content(new QKDefaultContent());
    content->stack_ = stack;
    const auto m = QKGlobals::screenMetrics();

    auto square = std::make_shared<Rect>(100, 100);
    square->setPosition(m.centerX, m.centerY);
    square->setFillColor(0.75, 0.25, 1, 0.75);
    content->insert(square);
    TextOptions label;
    label.text = "ContentStack\nDefault Content";
    label.x = m.centerX;
    label.y = m.centerY;
    label.width = 100;
    label.font = "Helvetica";
    label.fontSize = 10;
    label.align = TextAlign::Center;
    display::newText(content, label);

    // The callbacks receive the content as their first argument instead of capturing it, so the
    // content does not keep itself alive through its own callback table.
    auto callbacks = Table::make();
    callbacks->set("onStart", Function::fromVoid([](const Values& a) {
                       const auto self = arg(a, 0).as<QKDefaultContent>();
                       if (self) self->onStart(arg(a, 1).as<QKContentStack>());
                   }));
    callbacks->set("onStop", Function::fromVoid([](const Values& a) {
                       if (const auto self = arg(a, 0).as<QKDefaultContent>()) {
                           self->deactivate();
                           self->active_ = false;
                       }
                   }));
    QKGameObject::addFeaturesTo(Value(content), Value(callbacks));
    // Starts hidden and fully transparent, so that onStart can make it visible at once and let the
    // fade bring it in from zero.
    content->setVisible(false);
    content->setProperty("alpha", 0.0);
    // The children are placed in screen coordinates, which holds only while the group itself stays
    // at the origin.
    content->setPosition(0, 0);
    return content;
}

Value QKDefaultContent::module() {
    return Value(Table::make(
        {{"new", Function::fromValue([](const Values& a) { return Value(new_(arg(a, 0).as<QKContentStack>())); })}}));
}

void QKDefaultContent::defineModule(const std::string& libPath) {
    // A module already defined under this name is kept, so an app can supply its own default
    // content.
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return module(); });
}

// A fade through the content's own tween slots, with the platform's default duration; `then` runs
// once whether the fade completes or is cancelled.
void QKDefaultContent::fade(double alpha, std::function<void()> then) {
    // Completion and cancellation share one flag, so a second call does nothing. Running on cancel
    // too matters because the callers release their touch lock in `then`.
    auto done = std::make_shared<bool>(false);
    const Function end = Function::fromVoid([done, then](const Values&) {
        if (*done) return;
        *done = true;
        then();
    });
    const auto self = std::static_pointer_cast<QKDefaultContent>(shared_from_this());
    QKTransition::slots(Value(self))
        ->transitionTo(Value(self), Table::make({{"alpha", alpha}, {"onComplete", end}, {"onCancel", end}}));
}

void QKDefaultContent::onStart(const std::shared_ptr<QKContentStack>& stack) {
    active_ = true;
    if (stack) QKTouchLocker::lockGlobalTouch(stack, 8);
    setVisible(true);
    std::weak_ptr<QKContentStack> weakStack = stack;
    fade(1, [weakStack] {
        if (const auto s = weakStack.lock()) QKTouchLocker::unlockTouch(s);
    });
    // The content stores this listener, so the listener holds the content weakly; a strong pointer
    // would form a cycle.
    std::weak_ptr<QKDefaultContent> weak = std::static_pointer_cast<QKDefaultContent>(shared_from_this());
    touchListener_ = Function([weak](const Values& a) -> Values {
        const auto self = weak.lock();
        if (self && arg(a, 0)["phase"] == Value("began")) self->finish(self->stack_.lock());
        return {false};
    });
    addEventListener("touch", touchListener_);
}

void QKDefaultContent::deactivate() {
    // Makes a second call harmless: after finish has removed the listener, a later onStop finds
    // nothing left to undo.
    if (!active_) return;
    active_ = false;
    if (touchListener_) {
        removeEventListener("touch", touchListener_);
        touchListener_ = Function();
    }
}

void QKDefaultContent::finish(const std::shared_ptr<QKContentStack>& stack) {
    // The listener goes first, so another touch during the fade cannot start a second finish and a
    // second pop.
    deactivate();
    if (stack) QKTouchLocker::lockGlobalTouch(stack, 8);
    std::weak_ptr<QKDefaultContent> weak = std::static_pointer_cast<QKDefaultContent>(shared_from_this());
    std::weak_ptr<QKContentStack> weakStack = stack;
    fade(0, [weak, weakStack] {
        const auto self = weak.lock();
        const auto s = weakStack.lock();
        if (self) self->setVisible(false);
        if (!s) return;
        // Unlocking comes before the pop, so a lock taken on the same stack while the pop runs is
        // not released here. If the stack is gone, the content is only hidden.
        QKTouchLocker::unlockTouch(s);
        if (self) s->popOrStopContent(self);
    });
}

}  // namespace qk
