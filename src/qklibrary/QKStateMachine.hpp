#pragma once

// Finite state machines driven by inputs.
//
// A definition is a table, shared and never copied:
//   { initialState = name, initialParameters = params (optional),
//     states = { [name] = { onEnter = f, onExit = f, transitionTable = { [input] = target } } } }
// where a target is a state name or { state = name, onTransition = f }. Callbacks are called as
// onEnter(machine, params), onExit(machine, params) and onTransition(machine, params, old, new), the
// machine being the object the machine was installed on (or the machine itself when it stands
// alone).
//
// An input fed while a transition runs (from one of its callbacks) is queued and runs as soon as
// that transition has finished; the queue drains oldest first before the outermost call returns.
// An error raised inside a transition reaches the caller of `transitionWithInput`; the machine is no
// longer on transition afterwards, so later inputs run instead of queueing for ever, and the inputs
// queued behind the failed transition are dropped with it.

#include <deque>
#include <memory>
#include <utility>

#include "platform/Value.hpp"
#include "qklibrary/QKFeatures.hpp"

namespace qk {

class StateMachine : public Object {
public:
    // Use QKStateMachine::addStateMachine or QKStateMachine::make.
    StateMachine() = default;
    std::string typeName() const override { return "StateMachine"; }

    // What callbacks receive as the machine: the object it was installed on, or this machine.
    Value machine() const;
    // An optional owner, for a machine that works for another object (the game-object lifecycle).
    Value owner() const { return owner_.lock(); }
    void setOwner(const Value& owner) { owner_ = WeakRef(owner); }

    const Value& state() const { return state_; }
    const Value& onEnter() const { return onEnter_; }
    const Value& onExit() const { return onExit_; }
    const Value& transitionTable() const { return transitionTable_; }
    const Value& initialState() const { return initialState_; }
    const Value& initialParameters() const { return initialParameters_; }
    // The definition's own `states`: every machine installed from one definition shares it.
    const TablePtr& states() const { return states_; }
    bool machineIsOnTransition() const { return onTransition_; }
    // Inputs and their params that arrived during a transition, oldest first.
    const std::deque<std::pair<Value, Value>>& stateMachineQueue() const { return queue_; }

    // Makes the state current without running any callback.
    void loadState(const Value& name);
    // A full change of state: onExit, onTransition, load, onEnter; whatever the transition table says.
    void setState(const Value& name, const Value& onTransition = {}, const Value& params = {});
    // `setState` to the initial state, with `initialParameters` when params is nil.
    void resetState(const Value& params = {});
    void enterState(const Value& params = {});
    void exitState(const Value& params = {});
    // Feeds one input.
    void transitionWithInput(const Value& input, const Value& params = {});

private:
    friend class QKStateMachine;
    void install(const Value& host, const TablePtr& definition);
    void runTransition(const Value& input, const Value& params);

    WeakRef host_;
    bool hasHost_ = false;
    WeakRef owner_;
    Value state_;
    Value onEnter_;
    Value onExit_;
    Value transitionTable_;
    Value initialState_;
    Value initialParameters_;
    TablePtr states_;
    std::deque<std::pair<Value, Value>> queue_;
    bool onTransition_ = false;
};

using StateMachinePtr = std::shared_ptr<StateMachine>;

// The module: installs machines and offers their operations as functions of the machine.
class QKStateMachine {
public:
    // Installs a machine on a table or an object and loads the initial state (its onEnter does not
    // run). Installing again replaces the machine.
    static StateMachinePtr addStateMachine(const Value& object, const TablePtr& definition);
    // A machine standing alone: callbacks receive the machine object itself.
    static StateMachinePtr make(const TablePtr& definition);
    // The machine installed on an object (or the machine object itself); null when there is none.
    static StateMachinePtr of(const Value& machine);

    static void transitionMachineWithInput(const Value& machine, const Value& input, const Value& params = {});
    static void setMachineState(const Value& machine, const Value& name, const Value& onTransition = {},
                                const Value& params = {});
    static void enterMachineState(const Value& machine, const Value& params = {});
    static void exitMachineState(const Value& machine, const Value& params = {});
    static void loadMachineState(const Value& machine, const Value& name);
    static void resetMachineState(const Value& machine, const Value& params = {});

    static constexpr const char* kModuleName = "QKStateMachine";
    // Registers the module under libPath .. "QKStateMachine" unless the name has a definition: the
    // seven functions above, each taking the machine (or the object it is installed on) first.
    // `addStateMachine` raises "bad argument #2 to 'addStateMachine' (table expected, got ...)"
    // without a definition table.
    static void defineModule(const std::string& libPath);

private:
    static StateMachine& require(const Value& machine);
};

}  // namespace qk
