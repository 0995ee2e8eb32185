/*
 * Gives a table or object a lifecycle by attaching a GameObject that owns a state machine. A call
 * such as start or pause goes through feed into that machine, whose matching edge finds the object
 * again from the machine's owner and runs the transition steps. Those steps bring together the
 * hooks, the children, the keyed timers and tweens, and the followed hub signals, which come back
 * in through the same pause, resume and stop operations. A value has to go through addFeaturesTo
 * before it can be started or inserted as a child.
 */
#include "qklibrary/QKGameObject.hpp"

#include <unordered_set>

#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKTimer.hpp"
#include "qklibrary/QKTransition.hpp"

namespace qk {

namespace {

// The arguments of one lifecycle call, carried through the machine as its params; nil arguments
// keep their places.
struct Arguments : Object {
    explicit Arguments(Values a) : args(std::move(a)) {}
    Values args;
};

Values argumentsOf(const Value& params) {
    if (auto box = params.as<Arguments>()) return box->args;
    return {};
}

// The observer methods of the three lifecycle signals: (object, hub, payload ...) runs the object's
// own operation with the payload.
const Function& pauseMethod() { return QKNotification::memberMethod<&QKGameObject::of, &GameObject::pause>(); }
const Function& resumeMethod() { return QKNotification::memberMethod<&QKGameObject::of, &GameObject::resume>(); }
const Function& stopMethod() { return QKNotification::memberMethod<&QKGameObject::of, &GameObject::stop>(); }

// A hub operation on a QKNotification hub, or on an object that carries the hub operations as its
// fields (as `create` makes them).
void callHub(const Value& hub, const char* operation, const Values& args) {
    if (auto notification = hub.as<QKNotification>()) {
        if (std::string_view(operation) == "register") {
            notification->register_(arg(args, 0), arg(args, 1), arg(args, 2));
        } else {
            notification->deregister(arg(args, 0), arg(args, 1), arg(args, 2));
        }
        return;
    }
    Value method = fieldOf(hub, operation);
    if (!method.isFunction()) {
        throw Error(std::string("ERROR : QKGameObject : the notifications observer has no ") + operation +
                    " operation");
    }
    // A field operation takes its hub first, as a method call would, so the list becomes hub,
    // signal, object, method.
    Values full{hub};
    full.insert(full.end(), args.begin(), args.end());
    method.asFunction()(full);
}

// Nil passes as left out; otherwise a table is required, although the value being extended may
// also be an object.
void checkOptionalTable(const Value& value, const char* name) {
    if (value.isNil() || value.isTable()) return;
    throw Error(std::string("ERROR : QKGameObject : addFeaturesTo - argument '") + name +
                "' expected nil or table, got type " + std::string(value.typeName()) + " value " + value.toString() +
                " instead.");
}

}  // namespace

// The transition callbacks of the shared lifecycle definition.
struct GameObjectLifecycle {
    using Step = void (GameObject::*)(const Value&);

    static GameObjectPtr ownerOf(const Value& machine) {
        auto sm = QKStateMachine::of(machine);
        return sm ? QKGameObject::of(sm->owner()) : nullptr;
    }

    // Builds one machine callback that runs the steps in the given order, all with the same
    // params. The machine passes itself as the first argument and the params as the second.
    // Holding `go` keeps the GameObject valid until the last step, whatever a hook lets go of; if
    // the owner is gone, no step runs.
    static Function transition(std::vector<Step> steps) {
        return Function([steps](const Values& args) {
            if (auto go = ownerOf(arg(args, 0))) {
                for (Step step : steps) ((*go).*step)(arg(args, 1));
            }
            return Values{};
        });
    }

    static TablePtr makeDefinition() {
        auto edge = [](const char* state, Function onTransition) {
            return Value(Table::make({{"state", state}, {"onTransition", onTransition}}));
        };
        auto states = Table::make();
        states->set(
            kStateDead,
            Table::make({{"transitionTable",
                          Table::make({{kInputStart, edge(kStateAlive, transition({&GameObject::doStart}))}})}}));
        states->set(kStateAlive,
                    Table::make({{"transitionTable",
                                  Table::make({{kInputPause, edge(kStatePaused, transition({&GameObject::doPause}))},
                                               {kInputStop, edge(kStateDead, transition({&GameObject::doStop}))}})}}));
        // Stopping from paused first runs doResume, which drops the resume signal and wakes
        // timers, tweens and children, so doStop starts from the same situation as for an alive
        // object. A paused object stopped with the argument 7 therefore gets onResume(object, 7)
        // and then onStop(object, 7).
        states->set(kStatePaused,
                    Table::make({{"transitionTable",
                                  Table::make({{kInputResume, edge(kStateAlive, transition({&GameObject::doResume}))},
                                               {kInputStop, edge(kStateDead, transition({&GameObject::doResume,
                                                                                         &GameObject::doStop}))}})}}));
        return Table::make({{"initialState", kStateDead}, {"states", states}});
    }
};

// Built on first use and then shared. This works because the callbacks capture no object: they
// look it up from the machine that calls them.
const TablePtr& QKGameObject::lifecycleDefinition() {
    static const TablePtr definition = GameObjectLifecycle::makeDefinition();
    return definition;
}

Value QKGameObject::addFeaturesTo(const Value& object, const Value& callbacks, const Value& notifications) {
    if (!object.isTable() && !object.isObject()) {
        throw Error("ERROR : QKGameObject : addFeaturesTo - trying to extend non-table object " + object.toString());
    }
    checkOptionalTable(callbacks, "callbacks");
    checkOptionalTable(notifications, "notifications");

    QKTimer::addTimerControlsToTable(object);
    QKTransition::addControlsToTable(object);

    auto go = std::make_shared<GameObject>();
    // Weak, because the object carries this GameObject as its feature: a strong reference back
    // would be a cycle that keeps both alive.
    go->owner_ = WeakRef(object);
    go->machine_ = QKStateMachine::make(lifecycleDefinition());
    // The transition callbacks reach the object through this owner; without it ownerOf finds
    // nothing and no step runs.
    go->machine_->setOwner(object);
    if (callbacks.isTable()) {
        go->onStart_ = callbacks["onStart"];
        go->onStop_ = callbacks["onStop"];
        go->onPause_ = callbacks["onPause"];
        go->onResume_ = callbacks["onResume"];
    }
    go->hub_ = Value(QKNotification::shared());
    if (notifications.isTable()) {
        if (!notifications["notificationsObserver"].isNil()) go->hub_ = notifications["notificationsObserver"];
        go->pauseSignal_ = notifications["pause"];
        go->resumeSignal_ = notifications["resume"];
        // `stop` wins when both names are given; `teardown` is read when `stop` is nil.
        go->stopSignal_ = notifications["stop"].isNil() ? notifications["teardown"] : notifications["stop"];
    }
    attachFeature<GameObject>(object, go);
    return object;
}

GameObjectPtr QKGameObject::of(const Value& object) { return findFeature<GameObject>(object); }

// --- Lifecycle ---

void GameObject::feed(const char* input, const Values& args) {
    // Held for the call: a hook may drop the last other reference to the object.
    const Value keep = object();
    // An empty list travels as nil params, which argumentsOf turns back into an empty list, so
    // pause() ends in onPause(object).
    machine_->transitionWithInput(input, args.empty() ? Value() : Value(std::make_shared<Arguments>(args)));
}

void GameObject::start(const Values& args) { feed(kInputStart, args); }
void GameObject::stop(const Values& args) { feed(kInputStop, args); }
void GameObject::pause(const Values& args) { feed(kInputPause, args); }
void GameObject::resume(const Values& args) { feed(kInputResume, args); }

// Puts the object in front of the carried arguments: starting with 5 and 6 calls onStart(object,
// 5, 6). A hook that is nil or no function is skipped, and the transition's other steps still run.
void GameObject::callHook(const Value& hook, const Value& params) {
    if (!hook.isFunction()) return;
    Values args{object()};
    Values rest = argumentsOf(params);
    args.insert(args.end(), rest.begin(), rest.end());
    hook.asFunction()(args);
}

// The hub gets the object and the method as an observer pair. unfollow has to name the same pair,
// which is why both take the method from the same accessor. A nil signal means the object does not
// react to that event, and the hub is not touched.
void GameObject::follow(const Value& signal, const Function& method) {
    if (signal.isNil()) return;
    callHub(hub_, "register", Values{signal, object(), Value(method)});
}

void GameObject::unfollow(const Value& signal, const Function& method) {
    if (signal.isNil()) return;
    callHub(hub_, "deregister", Values{signal, object(), Value(method)});
}

// Children get the operation without arguments, so their hooks see just the child itself. Say the
// children are A and B, and A's hook adopts C after the snapshot was taken: the first pass runs A
// and B, the second runs C, and the third finds nothing new and ends.
void GameObject::childrenPass(Op op) {
    // Passes over snapshots until one reaches no new child: children adopted during a pass are
    // reached too, and each child once.
    std::unordered_set<const void*> reached;
    for (;;) {
        bool reachedNew = false;
        for (const auto& [child, flag] : children_->entries()) {
            if (!reached.insert(child.identity()).second) continue;
            reachedNew = true;
            auto go = QKGameObject::of(child);
            if (!go) continue;
            switch (op) {
                case Op::Start: go->start(); break;
                case Op::Stop: go->stop(); break;
                case Op::Pause: go->pause(); break;
                case Op::Resume: go->resume(); break;
            }
        }
        if (!reachedNew) return;
    }
}

void GameObject::pauseTimersAndTransitions() {
    const Value self = object();
    if (auto timers = QKTimer::timerControls(self)) timers->pauseAllTimers();
    if (auto transitions = TransitionControls::of(self)) transitions->pauseAllTransitions();
}

void GameObject::resumeTimersAndTransitions() {
    const Value self = object();
    if (auto timers = QKTimer::timerControls(self)) timers->resumeAllTimers();
    if (auto transitions = TransitionControls::of(self)) transitions->resumeAllTransitions();
}

void GameObject::stopTimersAndTransitions() {
    const Value self = object();
    if (auto timers = QKTimer::timerControls(self)) timers->stopAllTimers();
    if (auto transitions = TransitionControls::of(self)) transitions->cancelAllTransitions();
}

// The hook runs before the children start, so it can prepare what they rely on, and children it
// inserts are covered by the pass that follows. The resume signal is not followed yet; doPause
// does that.
void GameObject::doStart(const Value& params) {
    follow(pauseSignal_, pauseMethod());
    follow(stopSignal_, stopMethod());
    callHook(onStart_, params);
    childrenPass(Op::Start);
}

// Children pause before the object's own hook, the reverse of doStart. Timers and tweens are
// paused after the hook, so that keyed ones it creates are caught too. The pause signal is
// exchanged for the resume signal, while the stop signal stays followed, so a paused object can
// still be stopped by its hub.
void GameObject::doPause(const Value& params) {
    follow(resumeSignal_, resumeMethod());
    childrenPass(Op::Pause);
    callHook(onPause_, params);
    pauseTimersAndTransitions();
    unfollow(pauseSignal_, pauseMethod());
}

// Timers and tweens are ended after the children and the hook have run, so that keyed ones created
// there do not outlive the stop. The resume signal needs no unfollow here: an alive object does
// not follow it, and a paused one has been through doResume.
void GameObject::doStop(const Value& params) {
    childrenPass(Op::Stop);
    callHook(onStop_, params);
    stopTimersAndTransitions();
    unfollow(pauseSignal_, pauseMethod());
    unfollow(stopSignal_, stopMethod());
}

// Mirrors doPause: timers and tweens run again before the hook, and the children follow after it.
void GameObject::doResume(const Value& params) {
    follow(pauseSignal_, pauseMethod());
    resumeTimersAndTransitions();
    callHook(onResume_, params);
    childrenPass(Op::Resume);
    unfollow(resumeSignal_, resumeMethod());
}

// --- Children ---

void GameObject::insert(const Value& child, const Value& options) {
    auto childGo = QKGameObject::of(child);
    if (!childGo) throw Error("ERROR : QKGameObject : insert - the child is not a game object: " + child.toString());
    const Value self = object();
    // Leaving the old parent has to come first: its remove clears the child's parent_, which would
    // wipe the new parent if it ran after the assignment. A child already held here skips the
    // adoption but is still brought into step below.
    if (!children_->has(child)) {
        if (auto previous = QKGameObject::of(childGo->parent_); previous && previous.get() != this) {
            previous->remove(child);
        }
        childGo->parent_ = self;
        children_->set(child, true);
    }
    if (options.isTable() && options["noAutoSync"].truthy()) return;

    if (isDead()) {
        // A dead child ignores this, and a paused one resumes on its way to dead.
        childGo->stop();
    } else if (isAlive()) {
        if (childGo->isDead()) {
            childGo->start();
        } else if (childGo->isPaused()) {
            childGo->resume();
        }
    } else {
        // The dead state has no pause edge, so a dead child is started first and its onStart runs
        // before its onPause. A child that is already paused ignores the pause.
        if (childGo->isDead()) childGo->start();
        childGo->pause();
    }
}

void GameObject::remove(const Value& child) {
    if (child.isNil() || !children_->has(child)) {
        kernel::warn("WARNING : QKGameObject : remove - no such child");
        return;
    }
    // Setting nil erases the entry.
    children_->set(child, Value());
    if (auto childGo = QKGameObject::of(child)) childGo->parent_ = Value();
}

void GameObject::removeSelf() {
    auto parentGo = QKGameObject::of(parent_);
    if (!parentGo) {
        kernel::warn("WARNING : QKGameObject : removeSelf - no parent");
        return;
    }
    parentGo->remove(object());
}

// The table holds its children weakly, but the returned values hold them strongly for as long as
// the caller keeps the list.
std::vector<Value> GameObject::children() const {
    std::vector<Value> out;
    for (const auto& [child, flag] : children_->entries()) out.push_back(child);
    return out;
}

bool GameObject::hasChild(const Value& child) const { return !child.isNil() && children_->has(child); }

}  // namespace qk
