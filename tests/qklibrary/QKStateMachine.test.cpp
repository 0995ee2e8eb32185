/*
 * Exercises a state machine driven by tables: an input is looked up in the current state's
 * transitionTable, then the old state's onExit, an optional onTransition and the new state's
 * onEnter run in that order. The fixture's callbacks write their names and arguments into one
 * recorder, so a test reads the order of steps from a single list. Inputs that arrive during a
 * transition wait in a queue, and several tests pin down its order, when its entries are looked
 * up, and what becomes of it after an error.
 */
#include "qklibrary/QKStateMachine.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"

namespace qk {
namespace {

using testing_support::Recorder;
using Names = std::vector<std::string>;

// States A ("go" leads to B) and B ("back" leads to A, "loop" to B itself), each recording its
// callbacks by name.
class StateMachineTest : public ::testing::Test {
protected:
    Recorder rec;
    TablePtr states = Table::make();
    TablePtr definition;
    TablePtr object = Table::make();

    void SetUp() override {
        states->set("A", Table::make({{"onEnter", rec.make("enterA")},
                                      {"onExit", rec.make("exitA")},
                                      {"transitionTable", Table::make({{"go", "B"}})}}));
        states->set("B", Table::make({{"onEnter", rec.make("enterB")},
                                      {"onExit", rec.make("exitB")},
                                      {"transitionTable", Table::make({{"back", "A"}, {"loop", "B"}})}}));
        definition = Table::make({{"initialState", "A"}, {"initialParameters", "initial"}, {"states", states}});
    }

    // The pointer returned by `addStateMachine` is dropped at once. The reference stays valid
    // because the machine is also kept for `object`, where `of` finds it again.
    StateMachine& install() { return *QKStateMachine::addStateMachine(Value(object), definition); }

    // Makes B's onEnter run `body` after recording.
    void onEnterB(std::function<void(const Values&)> body) {
        // Changes the shared state table itself, so tests call this before the machine is
        // installed and fed.
        states->get("B").asTable()->set("onEnter", rec.make("enterB", std::move(body)));
    }
};

TEST_F(StateMachineTest, StartsInTheInitialStateWithoutEnteringIt) {
    StateMachine& m = install();
    EXPECT_EQ(m.state(), Value("A"));
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(QKStateMachine::of(Value(object)).get(), &m);
}

TEST_F(StateMachineTest, AnInputRunsExitThenEnterWithTheParamsAndTheObjectAsMachine) {
    StateMachine& m = install();
    m.transitionWithInput("go", "p");
    EXPECT_EQ(m.state(), Value("B"));
    EXPECT_EQ(rec.calls, (Names{"exitA", "enterB"}));
    // Exit and enter receive the same pair: the host table in place of the machine, then the
    // parameter of the input.
    for (const Values& args : rec.args) EXPECT_EQ(args, (Values{Value(object), Value("p")}));

    // An input the state does not handle changes nothing.
    rec.clear();
    // B's table has no entry for "go". That is ignored without an error, unlike a state that has
    // no transitionTable at all.
    m.transitionWithInput("go");
    EXPECT_EQ(m.state(), Value("B"));
    EXPECT_TRUE(rec.calls.empty());

    // A transition to the same state runs every step too.
    m.transitionWithInput("loop");
    EXPECT_EQ(rec.calls, (Names{"exitB", "enterB"}));
}

TEST_F(StateMachineTest, TransitionCallbacksReceiveOldAndNewState) {
    // An entry may be a table with the target and a callback instead of the plain name of the
    // target.
    states->get("A")
        .asTable()
        ->get("transitionTable")
        .asTable()
        ->set("go", Table::make({{"state", "B"}, {"onTransition", rec.make("transition")}}));
    StateMachine& m = install();
    m.transitionWithInput("go", 9);
    EXPECT_EQ(rec.calls, (Names{"exitA", "transition", "enterB"}));
    // Entry 1 is the second call recorded, the one between exit and enter; only this callback is
    // also told the old and the new state.
    EXPECT_EQ(rec.args[1], (Values{Value(object), Value(9), Value("A"), Value("B")}));
}

TEST_F(StateMachineTest, InputsFedDuringATransitionRunAfterItInArrivalOrder) {
    StateMachine* machine = nullptr;
    // Captures the variable by reference, since it is still null here and is set by `install`
    // before the first input can run the callback.
    onEnterB([&](const Values&) {
        machine->transitionWithInput("back");
        // Feeding an input from inside a callback returns at once with the input queued; B stays
        // current until its onEnter has finished.
        EXPECT_EQ(machine->stateMachineQueue().size(), 1u);
        EXPECT_EQ(machine->state(), Value("B"));
    });
    machine = &install();
    machine->transitionWithInput("go");
    EXPECT_EQ(machine->state(), Value("A"));
    EXPECT_EQ(rec.calls, (Names{"exitA", "enterB", "exitB", "enterA"}));
    EXPECT_FALSE(machine->machineIsOnTransition());
}

TEST_F(StateMachineTest, QueuedInputsAreLookedUpInTheStateReachedBeforeThem) {
    StateMachine* machine = nullptr;
    bool fed = false;
    onEnterB([&](const Values&) {
        // The queued "go" enters B a second time. Without this guard each entry would feed three
        // more inputs and the queue would never run dry.
        if (fed) return;
        fed = true;
        // From B: "back" leads to A, then "go" to B, then "back" again to A.
        machine->transitionWithInput("back", 1);
        // B does not handle "go", so a lookup at this moment would drop it. It is looked up after
        // "back" has reached A, where it leads to B.
        machine->transitionWithInput("go", 2);
        machine->transitionWithInput("back", 3);
    });
    machine = &install();
    machine->transitionWithInput("go", 0);
    EXPECT_EQ(machine->state(), Value("A"));
    EXPECT_EQ(rec.calls, (Names{"exitA", "enterB", "exitB", "enterA", "exitA", "enterB", "exitB", "enterA"}));
    // Each queued input keeps its own parameter: the last enterA belongs to the third input and
    // receives 3.
    EXPECT_EQ(rec.args.back()[1], Value(3));
}

TEST_F(StateMachineTest, ResetWithoutParamsUsesTheInitialParameters) {
    StateMachine& m = install();
    m.transitionWithInput("go");
    rec.clear();
    m.resetState();
    EXPECT_EQ(m.state(), Value("A"));
    // A reset runs B's exit and A's enter, although the first start in the same state enters
    // nothing.
    EXPECT_EQ(rec.calls, (Names{"exitB", "enterA"}));
    EXPECT_EQ(rec.args[1], (Values{Value(object), Value("initial")}));
}

TEST_F(StateMachineTest, MachinesOfOneDefinitionShareItsStates) {
    auto other = Table::make();
    StateMachine& first = install();
    StateMachine& second = *QKStateMachine::addStateMachine(Value(other), definition);
    EXPECT_EQ(first.states(), second.states());
    // Added when both machines already exist. Both can take it because they refer to the same
    // table and hold no copies.
    states->get("A").asTable()->get("transitionTable").asTable()->set("jump", "B");
    first.loadState("A");
    second.loadState("A");
    first.transitionWithInput("jump");
    second.transitionWithInput("jump");
    EXPECT_EQ(first.state(), Value("B"));
    EXPECT_EQ(second.state(), Value("B"));
}

TEST_F(StateMachineTest, ModuleFunctionsTakeTheMachineFirst) {
    install();
    QKStateMachine::transitionMachineWithInput(Value(object), "go");
    EXPECT_EQ(QKStateMachine::of(Value(object))->state(), Value("B"));
    QKStateMachine::setMachineState(Value(object), "A");
    QKStateMachine::enterMachineState(Value(object), "e");
    QKStateMachine::exitMachineState(Value(object), "x");
    // In order: the input gives exitA and enterB, setting the state gives exitB and enterA, and
    // the last two calls run one callback each without a transition.
    EXPECT_EQ(rec.calls, (Names{"exitA", "enterB", "exitB", "enterA", "enterA", "exitA"}));
    EXPECT_THROW(QKStateMachine::transitionMachineWithInput(Value(Table::make()), "go"), Error);
}

TEST_F(StateMachineTest, BadStatesRaise) {
    StateMachine& m = install();
    try {
        m.loadState(Value());
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "ERROR : QKUtil :  loadMachineState - Attempt to transition to nil state.");
    }
    EXPECT_THROW(m.loadState("Z"), Error);
    states->set("C", Table::make());
    // Loading a state without a transitionTable succeeds; the error comes only when an input has
    // to be looked up in it.
    m.loadState("C");
    EXPECT_THROW(m.transitionWithInput("go"), Error);
}

TEST_F(StateMachineTest, ATransitionThatRaisesLeavesTheMachineUsable) {
    StateMachine* machine = nullptr;
    bool fail = true;
    onEnterB([&](const Values&) {
        if (!fail) return;
        machine->transitionWithInput("back");  // queued behind this transition
        throw Error("enter failed");
    });
    machine = &install();
    EXPECT_THROW(machine->transitionWithInput("go"), Error);
    // The flag must be cleared on the way out of the error as well; left set, it would make every
    // later input queue behind a transition that no longer runs.
    EXPECT_FALSE(machine->machineIsOnTransition());
    // The input queued during the failed transition went with it.
    EXPECT_TRUE(machine->stateMachineQueue().empty());
    EXPECT_EQ(machine->state(), Value("B"));
    // The state was loaded before onEnter raised; later inputs run instead of queueing, and the
    // dropped one never follows them.
    fail = false;
    rec.clear();
    machine->transitionWithInput("loop");
    EXPECT_EQ(machine->state(), Value("B"));
    EXPECT_EQ(rec.calls, (Names{"exitB", "enterB"}));
    EXPECT_TRUE(machine->stateMachineQueue().empty());
}

TEST(StateMachineStandalone, AMachineWithoutAHostPassesItselfToCallbacks) {
    Recorder rec;
    // State names may be numbers, and callbacks are optional: state 1 has neither onEnter nor
    // onExit, so leaving it records nothing.
    auto definition = Table::make(
        {{"initialState", 1},
         {"states",
          Table::make({{1, Table::make({{"transitionTable", Table::make({{"next", 2}})}})},
                       {2, Table::make({{"onEnter", rec.make("enter2")}, {"transitionTable", Table::make()}})}})}});
    auto machine = QKStateMachine::make(definition);
    machine->transitionWithInput("next");
    EXPECT_EQ(machine->state(), Value(2));
    ASSERT_EQ(rec.args.size(), 1u);
    EXPECT_EQ(rec.args[0][0], Value(machine));
}

}  // namespace
}  // namespace qk
