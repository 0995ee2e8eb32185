/*
 * Supplies the common parts of contents that show a box: hidden set-up, animated entry and exit,
 * touch locking, sounds, back-key handling and module registration. hideUntilShown sets the values
 * from which showBox animates, and the finish functions animate back and then give the content to
 * its stack through popOrStopContent. The work after an animation is wrapped in once, because it
 * is registered for both completion and cancellation. Stacks and contents are held weakly in these
 * callbacks, which may run after either is gone.
 */
#include "qklibrary/QKContents/QKBoxContent.hpp"

#include "platform/Error.hpp"
#include "qklibrary/QKAudio.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKCompatibleTransition.hpp"
#include "qklibrary/QKContentStack.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTouchLocker.hpp"

namespace qk::QKBoxContent {
namespace {

constexpr double kTouchMargin = 8;

// leave is registered for cancellation too, so an interrupted fade still takes the content off.
// The delay of 150 equals the length of scaleOut: started together, the box has shrunk before the
// fade begins, and leave comes at 150 + 200 = 350.
void fadeOut(const GroupPtr& content, const Function& leave) {
    QKCompatibleTransition::performTransition(
        Value(content), Value(content),
        Table::make({{"alpha", 0}, {"time", 200}, {"delay", 150}, {"onComplete", leave}, {"onCancel", leave}}),
        Value("alphaTransition"));
}

void scaleOut(const GroupPtr& content, const GroupPtr& box) {
    QKCompatibleTransition::performTransition(Value(content), Value(box),
                                              Table::make({{"xScale", 0.001}, {"yScale", 0.001}, {"time", 150}}),
                                              Value("scaleTransition"));
}

void call(const Value& callback) {
    if (callback.isFunction()) callback.asFunction().call();
}

}  // namespace

TablePtr colour(double r, double g, double b, double a) { return Table::list({r, g, b, a}); }

Point position(const TablePtr& sheet, const char* name, Point fallback) {
    const Value p = sheet->get("positions")[name];
    if (!p.isTable()) return fallback;
    // Each coordinate falls back separately: an entry with only x = 10 and a fallback of (3, 4)
    // gives (10, 4).
    return {p["x"].numberOr(fallback.x), p["y"].numberOr(fallback.y)};
}

DisplayObjectPtr styled(const std::string& who, const char* constructor, const TablePtr& options) {
    const Value make = QKRequire::globalRequire(QKGlobals::libPath() + "QKStyle")[constructor];
    if (!make.isFunction()) throw Error(who + ": the style factory has no " + constructor);
    return arg(make.asFunction()(Values{Value(options)}), 0).as<DisplayObject>();
}

Function once(std::function<void()> body) {
    // Shared, so that copies of the function, such as those under onComplete and onCancel, look at
    // the same flag.
    auto done = std::make_shared<bool>(false);
    return Function::fromVoid([done, body = std::move(body)](const Values&) {
        // The flag is set before the body runs, so a call that arrives during the body, for
        // example a cancellation it causes, does nothing.
        if (*done) return;
        *done = true;
        body();
    });
}

void addStackHooks(const GroupPtr& content, std::function<void(const Values&)> onStart,
                   std::function<void(const Values&)> onStop) {
    auto hooks = Table::make();
    hooks->set("onStart", Function::fromVoid(std::move(onStart)));
    hooks->set("onStop", Function::fromVoid(std::move(onStop)));
    // Makes the content a game object, which is how QKContentStack's startContent and stopContent
    // reach these hooks.
    QKGameObject::addFeaturesTo(Value(content), Value(hooks));
    QKTouchLocker::lockGlobalTouch(content, kTouchMargin);
}

void hideUntilShown(const GroupPtr& content, const GroupPtr& box) {
    content->setVisible(false);
    // Alpha 0 here and the tiny scales below are the starting points of showBox, which animates
    // all of them to 1.
    content->setProperty("alpha", 0.0);
    content->setPosition(0, 0);
    box->setVisible(false);
    box->setXScale(0.001);
    box->setYScale(0.001);
}

void showBox(const GroupPtr& content, const GroupPtr& box, const std::weak_ptr<QKContentStack>& stack,
             std::function<void()> afterIn) {
    content->setVisible(true);
    QKCompatibleTransition::performTransition(Value(content), Value(content),
                                              Table::make({{"alpha", 1}, {"time", 200}}), Value("alphaTransition"));
    box->setVisible(true);
    // Releases a touch lock on the stack that showBox does not take itself. afterIn runs even when
    // the stack is gone. The box waits 200, the length of the content's fade, and then grows for
    // 300, so an undisturbed entry ends at 500.
    const Function unlock = once([stack, afterIn = std::move(afterIn)] {
        if (const auto s = stack.lock()) QKTouchLocker::unlockTouch(s);
        if (afterIn) afterIn();
    });
    QKCompatibleTransition::performTransition(Value(content), Value(box),
                                              Table::make({{"xScale", 1},
                                                           {"yScale", 1},
                                                           {"time", 300},
                                                           {"delay", 200},
                                                           {"transition", "outBack"},
                                                           {"onComplete", unlock},
                                                           {"onCancel", unlock}}),
                                              Value("scaleTransition"));
}

void finishBox(const GroupPtr& content, const GroupPtr& box, const std::shared_ptr<QKContentStack>& stack,
               std::function<void(const std::shared_ptr<QKContentStack>&)> afterPop) {
    // Locked before the animations start, so the lock covers the whole exit. A null stack is
    // allowed: there is then no locking and no pop, and afterPop receives null.
    if (stack) QKTouchLocker::lockGlobalTouch(stack, kTouchMargin);
    std::weak_ptr<Group> weak = content;
    std::weak_ptr<QKContentStack> weakStack = stack;
    const Function leave = once([weak, weakStack, afterPop = std::move(afterPop)] {
        const auto self = weak.lock();
        // With the content gone afterPop is not called, whereas finishBoxLockingLast calls its
        // callback in that case too.
        if (!self) return;
        self->setVisible(false);
        const auto s = weakStack.lock();
        if (s) {
            QKTouchLocker::unlockTouch(s);
            // Pops the content only when it is the top. Otherwise it is stopped and marked, so
            // afterPop can run while the content is still on the stack, hidden.
            s->popOrStopContent(self);
        }
        if (afterPop) afterPop(s);
    });
    fadeOut(content, leave);
    scaleOut(content, box);
}

void finishBox(const GroupPtr& content, const GroupPtr& box, const std::shared_ptr<QKContentStack>& stack,
               const Value& callback) {
    finishBox(content, box, stack, [callback](const std::shared_ptr<QKContentStack>&) { call(callback); });
}

void finishBoxLockingLast(const GroupPtr& content, const GroupPtr& box, const std::shared_ptr<QKContentStack>& stack,
                          const Value& callback) {
    std::weak_ptr<Group> weak = content;
    std::weak_ptr<QKContentStack> weakStack = stack;
    const Function leave = once([weak, weakStack, callback] {
        if (const auto self = weak.lock()) {
            self->setVisible(false);
            if (const auto s = weakStack.lock()) {
                QKTouchLocker::unlockTouch(s);
                s->popOrStopContent(self);
            }
        }
        // Stands outside both checks, so the callback runs whether or not the content and the
        // stack still exist.
        call(callback);
    });
    scaleOut(content, box);
    fadeOut(content, leave);
    // Taken after both transitions have been started, the reverse of the order in finishBox.
    if (stack) QKTouchLocker::lockGlobalTouch(stack, kTouchMargin);
}

Value loadButtonSound(const TablePtr& sheet) {
    const Value sound = sheet->get("sound");
    // Nil stands for no sound, and playButtonSound accepts it, so callers need no check of their
    // own.
    if (!sound.isTable()) return Value();
    QKAudio::loadSoundGroup(sound["soundsGroup"]);
    return sound["sounds"]["kSFXButton"];
}

void playButtonSound(const Value& sound) {
    if (!sound.isNil()) static_cast<void>(QKAudio::playSound(sound));
}

void unlockBackKey(const Value& token) {
    const auto backKeys = QKBackKeyListeners::getSharedInstance();
    // Only the holder's token unlocks, so a second call, or one made while another token holds the
    // lock, changes nothing.
    if (backKeys->isLockedBy(token)) backKeys->unlock(token);
}

void removeBackKeyListener(Function& listener) {
    if (!listener) return;
    QKBackKeyListeners::getSharedInstance()->removeBackKeyListener(listener);
    // Empties the caller's own variable, so a repeated call stops at the guard above.
    listener = Function();
}

void defineModules(const std::string& libPath, const std::string& folder, const std::string& name,
                   std::function<Value()> module, std::function<TablePtr()> stylesheet,
                   std::function<TablePtr()> defaultData) {
    // Joined without separators, so folder has to bring its own. The stylesheet and the default
    // data are registered under this same prefix with a suffix.
    const std::string prefix = libPath + folder + name;
    QKRequire::defineUnlessDefined(prefix, [module = std::move(module)](const std::string&) { return module(); });
    QKRequire::defineUnlessDefined(prefix + "Stylesheet", [stylesheet = std::move(stylesheet)](const std::string&) {
        return Value(stylesheet());
    });
    QKRequire::defineUnlessDefined(prefix + "DefaultData", [defaultData = std::move(defaultData)](const std::string&) {
        return Value(defaultData());
    });
}

}  // namespace qk::QKBoxContent
