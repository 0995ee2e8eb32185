/*
 * Routes the engine's back key to a stack of listener functions and builds the exit question that
 * can sit on such a stack. Starting an instance registers it in the per-engine state, whose one
 * "key" listener passes each event to every live registered instance. An instance then calls the
 * front of its own stack, provided that neither the module lock nor its own lock is held. The exit
 * confirmation is a single shared Function that reaches the platform through the replaceable
 * `services()`, and its alert flag lives in the same per-engine state.
 */
#include "qklibrary/QKBackKeyListeners.hpp"

#include <algorithm>

#include "platform/Engine.hpp"
#include "platform/OptionReader.hpp"
#include "platform/native/Native.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKTracker.hpp"

namespace qk {

namespace {

// What the module keeps per engine: the shared instance, the module lock, the exit alert flag and
// the started instances. One key listener serves them all: the global dispatcher stops at the first
// listener that consumes a key, and every started instance must see the back key.
struct BackKeyModule {
    explicit BackKeyModule(Loop&) {}
    // Owning, so the shared instance lives as long as this state; `started` only observes its
    // instances.
    std::shared_ptr<QKBackKeyListeners> shared;
    Tracker lock;
    bool exitAlertShown = false;
    std::vector<std::weak_ptr<QKBackKeyListeners>> started;
    Function keyListener;
};

std::shared_ptr<BackKeyModule> module() { return kernel::perLoop<BackKeyModule>(kernel::loop()); }

// The key listener is registered on the first start and stays registered after the last stop; with
// no started instance it answers nothing, which leaves the key to others.
void startHandling(const std::shared_ptr<QKBackKeyListeners>& instance) {
    auto state = module();
    state->started.push_back(instance);
    if (state->keyListener) return;
    // Weak because the state stores this very function: a shared capture would be a cycle that
    // never frees the state.
    std::weak_ptr<BackKeyModule> weakState = state;
    state->keyListener = Function([weakState](const Values& args) {
        auto st = weakState.lock();
        if (!st) return Values{};
        bool consumed = false;
        // Iterates over a copy, since a listener may start or stop instances and so change
        // `started`. An instance stopped during the loop still gets this event if it is alive.
        const auto instances = st->started;
        for (const auto& weak : instances) {
            auto instance = weak.lock();
            if (!instance) continue;
            Values answer = instance->backKeyListener(arg(args, 0));
            // The instance is called before its answer is combined, so an earlier consumer never
            // hides the key from later instances.
            consumed = consumed || (!answer.empty() && answer.front().truthy());
        }
        return consumed ? Values{true} : Values{};
    });
    kernel::runtime().addEventListener("key", state->keyListener);
}

void stopHandling(const QKBackKeyListeners* instance) {
    if (!Engine::exists()) return;
    auto state = module();
    // Also drops the entries of instances destroyed without being stopped; until then the key loop
    // skips them.
    std::erase_if(state->started, [instance](const std::weak_ptr<QKBackKeyListeners>& weak) {
        auto locked = weak.lock();
        return !locked || locked.get() == instance;
    });
}

}  // namespace

QKBackKeyListeners::Services& QKBackKeyListeners::services() {
    // By default the platform's native alerts and exit request, when the platform offers them.
    static Services services{
        [](const std::string& key) { return key; },
        [](const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
           std::function<void(int)> onAnswer) {
            if (Native* native = Native::current()) {
                native->alerts().show(title, message, buttons, [onAnswer](const AlertAnswer& answer) {
                    onAnswer(answer.action == AlertAnswer::Action::Clicked ? answer.index : 0);
                });
                return;
            }
            kernel::warn("QKBackKeyListeners : no native alert is available to ask about leaving the app");
            // Answers as a cancel, so the caller's flag is cleared and the question can be asked
            // again.
            onAnswer(0);
        },
        [] {
            if (Native* native = Native::current()) {
                native->requestExit();
                return;
            }
            kernel::warn("QKBackKeyListeners : the platform cannot end the app");
        },
    };
    return services;
}

std::shared_ptr<QKBackKeyListeners> QKBackKeyListeners::new_() {
    auto instance = std::shared_ptr<QKBackKeyListeners>(new QKBackKeyListeners());
    // The callbacks hold the instance weakly, so that attaching them to it does not keep it alive.
    std::weak_ptr<QKBackKeyListeners> weak = instance;
    auto callbacks = Table::make({{"onStart", Function::fromVoid([weak](const Values&) {
                                       if (auto self = weak.lock()) startHandling(self);
                                   })},
                                  {"onStop", Function::fromVoid([weak](const Values&) {
                                       if (auto self = weak.lock()) stopHandling(self.get());
                                   })}});
    QKGameObject::addFeaturesTo(Value(instance), Value(callbacks));
    QKTracker::addFeaturesTo(Value(instance));
    return instance;
}

void QKBackKeyListeners::load() { getSharedInstance(); }

std::shared_ptr<QKBackKeyListeners> QKBackKeyListeners::getSharedInstance() {
    auto state = module();
    if (!state->shared) {
        // Stored before `start()`, so a call back into this method during the start finds the
        // instance instead of making a second one.
        state->shared = new_();
        state->shared->gameObject()->start();
    }
    return state->shared;
}

std::shared_ptr<GameObject> QKBackKeyListeners::gameObject() { return QKGameObject::of(Value(shared_from_this())); }

// An empty listener just clears the stack.
void QKBackKeyListeners::addBackKeyListener(const Function& listener) {
    stack_.clear();
    if (listener) stack_.push_back(listener);
}

void QKBackKeyListeners::insertBackKeyListener(const Function& listener, std::size_t position) {
    if (!listener) throw Error("QKBackKeyListeners : insertBackKeyListener - a listener function is expected");
    // With two entries, positions 1 to 3 are valid and 3 appends at the bottom. Position 0 must be
    // refused here, as the unsigned `position - 1` below would wrap.
    if (position < 1 || position > stack_.size() + 1) {
        throw Error(badArgument(2, "insert", "position out of bounds"));
    }
    stack_.insert(stack_.begin() + static_cast<std::ptrdiff_t>(position - 1), listener);
}

Subscription QKBackKeyListeners::insert(const Function& listener, std::size_t position) {
    insertBackKeyListener(listener, position);
    // Removal goes by equality, not by position: if the same listener was inserted twice, ending
    // either subscription removes the upper entry.
    return Subscription(std::static_pointer_cast<QKBackKeyListeners>(shared_from_this()),
                        [listener](QKBackKeyListeners& stack) { stack.removeFirst(listener); });
}

void QKBackKeyListeners::removeFirst(const Function& listener) {
    auto found = std::find(stack_.begin(), stack_.end(), listener);
    if (found != stack_.end()) stack_.erase(found);
}

void QKBackKeyListeners::removeBackKeyListener(const Function& listener) {
    if (!listener) {
        stack_.clear();
        return;
    }
    removeFirst(listener);
}

void QKBackKeyListeners::addHomeBackKeyListener() { stack_.push_back(exitConfirmation()); }
// Removes the same function as `removeConfirmExit`, so when the confirmation is at both ends,
// either call takes off the upper one.
void QKBackKeyListeners::removeHomeBackKeyListener() { removeFirst(exitConfirmation()); }
void QKBackKeyListeners::addConfirmExit() { stack_.insert(stack_.begin(), exitConfirmation()); }
void QKBackKeyListeners::removeConfirmExit() { removeFirst(exitConfirmation()); }

void QKBackKeyListeners::lock(const Value& token) { QKTracker::of(Value(shared_from_this()))->track(token); }
void QKBackKeyListeners::unlock(const Value& token) { QKTracker::of(Value(shared_from_this()))->untrack(token); }
bool QKBackKeyListeners::isLocked() const {
    auto self = std::const_pointer_cast<Object>(shared_from_this());
    return QKTracker::of(Value(self))->isTracked();
}
bool QKBackKeyListeners::isLockedBy(const Value& token) const {
    auto self = std::const_pointer_cast<Object>(shared_from_this());
    return QKTracker::of(Value(self))->isTrackedBy(token);
}

void QKBackKeyListeners::moduleLock(const Value& token) { module()->lock.track(token); }
void QKBackKeyListeners::moduleUnlock(const Value& token) { module()->lock.untrack(token); }
bool QKBackKeyListeners::moduleIsLocked() { return module()->lock.isTracked(); }
bool QKBackKeyListeners::moduleIsLockedBy(const Value& token) { return module()->lock.isTrackedBy(token); }

Values QKBackKeyListeners::backKeyListener(const Value& event) {
    // Acts on the release only, so one press runs the listener once; other phases are not
    // consumed.
    if (event["phase"] != Value("up")) return {};
    const Value key = event["keyName"];
    const bool simulator = Engine::exists() && Engine::current().options().simulator;
    // In the simulator the "b" key stands in for back.
    if (key != Value("back") && !(simulator && key == Value("b"))) return {};
    // Held for the call: the listener may take itself off the stack.
    const auto keep = shared_from_this();
    if (!moduleIsLocked() && !stack_.empty() && !isLocked()) {
        // Copied out of the vector, because a listener that removes itself would otherwise destroy
        // the function being run.
        const Function top = stack_.front();
        top(Values{});
    }
    return {true};
}

// One static function for all instances, so the removal methods can find it by equality; the state
// is looked up at each call and thus belongs to the running engine.
const Function& QKBackKeyListeners::exitConfirmation() {
    static const Function confirmation = Function::fromVoid([](const Values&) {
        auto state = module();
        if (state->exitAlertShown) return;
        // Set before the alert is shown, because `showAlert` may answer at once, as the default
        // does without native alerts. Set afterwards, the flag would stay true and block every
        // later question.
        state->exitAlertShown = true;
        const Services& s = services();
        auto text = [&s](const std::string& key) { return s.translate ? s.translate(key) : key; };
        std::weak_ptr<BackKeyModule> weakState = state;
        s.showAlert(text("QKBackKeyListenerExitTitle"), text("QKBackKeyListenerExitDescription"),
                    {text("QKBackKeyListenerConfirmExit"), text("QKBackKeyListenerCancelExit")},
                    [weakState](int button) {
                        if (auto st = weakState.lock()) st->exitAlertShown = false;
                        // Button 1 is the confirm text, first in the list above; 2 (cancel) and 0
                        // (dismissed) only clear the flag.
                        if (button == 1) services().requestExit();
                    });
    });
    return confirmation;
}

bool QKBackKeyListeners::isExitAlertShown() { return module()->exitAlertShown; }

}  // namespace qk
