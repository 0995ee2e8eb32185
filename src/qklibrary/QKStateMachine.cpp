/*
 * Runs state machines described by tables: each state may have `onEnter`, `onExit` and a
 * `transitionTable` that maps inputs to target states. `loadState` copies the current state's
 * entries into the machine, and later steps work from those copies. An input passes through
 * `transitionWithInput` to `runTransition`, which looks up the target and lets `setState` call the
 * callbacks and load the new state. Inputs that arrive during a transition wait in a queue. A
 * machine stands alone or is attached to a host object, and the `QKStateMachine` functions find it
 * from either.
 */
#include "qklibrary/QKStateMachine.hpp"

#include "platform/OptionReader.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {

namespace {
// Callbacks are optional, so nil or any other value that is not a function is passed over
// silently.
void callIfFunction(const Value& callback, const Values& args) {
    if (callback.isFunction()) callback.asFunction()(args);
}
}  // namespace

// The value callbacks receive as their first argument: the host if one was given, otherwise the
// machine itself. `hasHost_` is kept apart from the weak reference so that a machine whose host is
// gone does not start passing itself instead.
Value StateMachine::machine() const {
    if (hasHost_) return host_.lock();
    auto self = std::const_pointer_cast<Object>(weak_from_this().lock());
    return self ? Value(self) : Value();
}

// Can be run again on the same machine to replace its definition; queued inputs are then dropped.
// A nil host leaves an earlier host in place.
void StateMachine::install(const Value& host, const TablePtr& definition) {
    if (!definition) throw Error("ERROR : QKStateMachine : addStateMachine - definition expected a table");
    if (!host.isNil()) {
        // The host is held weakly, so the machine does not keep it alive.
        host_ = WeakRef(host);
        hasHost_ = true;
    }
    initialState_ = definition->get("initialState");
    initialParameters_ = definition->get("initialParameters");
    Value states = definition->get("states");
    states_ = states.isTable() ? states.asTable() : nullptr;
    queue_.clear();
    onTransition_ = false;
    // Only loads the initial state. Its `onEnter` does not run until `enterState` is called, and
    // `initialParameters_` is used by `resetState` alone.
    loadState(initialState_);
}

// Changes the state without calling any callback. Both checks come before the first assignment, so
// a nil or unknown name raises and leaves the previous state fully loaded.
void StateMachine::loadState(const Value& name) {
    if (name.isNil()) throw Error("ERROR : QKUtil :  loadMachineState - Attempt to transition to nil state.");
    Value definition = states_ ? states_->get(name) : Value();
    if (!definition.isTable()) {
        throw Error("ERROR : QKUtil :  loadMachineState - Attempt to transition to unknown state " + name.toString() +
                    ".");
    }
    const TablePtr& table = definition.asTable();
    state_ = name;
    // Entries the new state lacks become nil here, so callbacks of the previous state cannot carry
    // over.
    onEnter_ = table->get("onEnter");
    onExit_ = table->get("onExit");
    transitionTable_ = table->get("transitionTable");
}

// The order matters: `onExit` and `onTransition` run while the old state is still loaded, and
// `onEnter_` refers to the new state only after `loadState`. An unknown name therefore raises
// after the first two callbacks have run. This method does not consult the queue, so a direct call
// takes effect at once, even from inside a transition.
void StateMachine::setState(const Value& name, const Value& onTransition, const Value& params) {
    // Copied before `onExit` runs, so `onTransition` is told the state being left even if that
    // callback changes `state_`.
    const Value oldState = state_;
    callIfFunction(onExit_, {machine(), params});
    callIfFunction(onTransition, {machine(), params, oldState, name});
    loadState(name);
    callIfFunction(onEnter_, {machine(), params});
}

// A full change of state, so `onExit` and `onEnter` run even when the machine is already in its
// initial state. Nil parameters are replaced by those of the definition.
void StateMachine::resetState(const Value& params) {
    setState(initialState_, Value(), params.isNil() ? initialParameters_ : params);
}

void StateMachine::enterState(const Value& params) { callIfFunction(onEnter_, {machine(), params}); }

void StateMachine::exitState(const Value& params) { callIfFunction(onExit_, {machine(), params}); }

// A call made from a callback during a transition returns before its input is handled, so the
// caller must not expect the new state yet. If input "a" leads to state B and B's `onEnter` sends
// "b", then "b" waits until B is entered and is looked up in B's table.
void StateMachine::transitionWithInput(const Value& input, const Value& params) {
    if (onTransition_) {
        queue_.emplace_back(input, params);
        return;
    }
    try {
        runTransition(input, params);
        while (!queue_.empty() && !onTransition_) {
            // The entry is taken out before it runs, because the transition may append further
            // inputs to the same queue.
            auto [next, nextParams] = std::move(queue_.front());
            queue_.pop_front();
            runTransition(next, nextParams);
        }
    } catch (...) {
        // The inputs queued behind the failed transition go with it: left queued, they would run
        // after some later, unrelated input.
        queue_.clear();
        throw;
    }
}

void StateMachine::runTransition(const Value& input, const Value& params) {
    // Cleared on the way out, also when a callback raises: a machine left "on transition" would
    // only queue from then on and never move again.
    struct Mark {
        bool& flag;
        explicit Mark(bool& f) : flag(f) { flag = true; }
        ~Mark() { flag = false; }
    } mark(onTransition_);

    if (!transitionTable_.isTable()) {
        throw Error("ERROR : QKStateMachine : transitionWithInput - state " + state_.toString() +
                    " has no transitionTable.");
    }
    Value target = transitionTable_.asTable()->get(input);
    // An input the current state does not list is ignored, and no callback runs.
    if (target.isNil()) return;
    // Held here: a callback may change the machine's transition table under us.
    const auto keep = weak_from_this().lock();
    // A target is either a state name or a table with `state` and an optional `onTransition`. For
    // input "go", the entry "run" and the entry {state = "run"} lead to the same change.
    if (target.isTable()) {
        setState(target.asTable()->get("state"), target.asTable()->get("onTransition"), params);
    } else {
        setState(target, Value(), params);
    }
}

// An object that is itself a machine gets the new definition installed in place and keeps its
// identity. Any other object gets a new machine attached to it and becomes the host passed to
// callbacks.
StateMachinePtr QKStateMachine::addStateMachine(const Value& object, const TablePtr& definition) {
    if (auto existing = object.as<StateMachine>()) {
        existing->install(Value(), definition);
        return existing;
    }
    auto machine = std::make_shared<StateMachine>();
    attachFeature<StateMachine>(object, machine);
    machine->install(object, definition);
    return machine;
}

// Without a host, callbacks receive the machine itself.
StateMachinePtr QKStateMachine::make(const TablePtr& definition) {
    auto machine = std::make_shared<StateMachine>();
    machine->install(Value(), definition);
    return machine;
}

// Tries the value as a machine first, then as a host with one attached; null means neither.
StateMachinePtr QKStateMachine::of(const Value& machine) {
    if (auto self = machine.as<StateMachine>()) return self;
    return findFeature<StateMachine>(machine);
}

// The functions below go through here, so using them on an object without a machine raises instead
// of doing nothing.
StateMachine& QKStateMachine::require(const Value& machine) {
    auto found = of(machine);
    if (!found) throw Error("ERROR : QKStateMachine : " + machine.toString() + " is not a state machine.");
    return *found;
}

void QKStateMachine::transitionMachineWithInput(const Value& machine, const Value& input, const Value& params) {
    require(machine).transitionWithInput(input, params);
}
void QKStateMachine::setMachineState(const Value& machine, const Value& name, const Value& onTransition,
                                     const Value& params) {
    require(machine).setState(name, onTransition, params);
}
void QKStateMachine::enterMachineState(const Value& machine, const Value& params) {
    require(machine).enterState(params);
}
void QKStateMachine::exitMachineState(const Value& machine, const Value& params) { require(machine).exitState(params); }
void QKStateMachine::loadMachineState(const Value& machine, const Value& name) { require(machine).loadState(name); }
void QKStateMachine::resetMachineState(const Value& machine, const Value& params) {
    require(machine).resetState(params);
}

void QKStateMachine::defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        return Value(Table::make({
            {"addStateMachine", Function::fromVoid([](const Values& a) {
                 // Checked here so that a script gets an error naming the argument's position and
                 // type, before anything is attached to the object.
                 if (!arg(a, 1).isTable()) throw badArgumentType(2, "addStateMachine", "table", arg(a, 1));
                 addStateMachine(arg(a, 0), arg(a, 1).asTable());
             })},
            {"transitionMachineWithInput",
             Function::fromVoid([](const Values& a) { transitionMachineWithInput(arg(a, 0), arg(a, 1), arg(a, 2)); })},
            {"setMachineState",
             Function::fromVoid([](const Values& a) { setMachineState(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3)); })},
            {"enterMachineState", Function::fromVoid([](const Values& a) { enterMachineState(arg(a, 0), arg(a, 1)); })},
            {"exitMachineState", Function::fromVoid([](const Values& a) { exitMachineState(arg(a, 0), arg(a, 1)); })},
            {"loadMachineState", Function::fromVoid([](const Values& a) { loadMachineState(arg(a, 0), arg(a, 1)); })},
            {"resetMachineState", Function::fromVoid([](const Values& a) { resetMachineState(arg(a, 0), arg(a, 1)); })},
        }));
    });
}

}  // namespace qk
