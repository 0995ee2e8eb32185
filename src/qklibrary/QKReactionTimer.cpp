/*
 * Runs a two-phase countdown on the kernel clock: first the delay up to the goal moment, then the
 * time allowed for a stop. The public calls go through `feed` to the state machine, whose
 * transitions call the private actions, and these keep the times, run the timers and dispatch the
 * events. The timers take the same road: the first ends in `strikeGoal` and the second in `stop`,
 * so an expiry and a call from outside obey one transition table. Time spent paused is gathered in
 * `pausedTime_` and taken out of the reaction time.
 */
#include "qklibrary/QKReactionTimer.hpp"

#include "platform/OptionReader.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKStateMachine.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {

namespace {
constexpr const char* kStoped = "kReactionTimerStateStoped";
constexpr const char* kStarted = "kReactionTimerStateStarted";
constexpr const char* kGoal = "kReactionTimerStateGoal";
// There are two paused states because resuming must return to the phase that was interrupted,
// before the goal or after it.
constexpr const char* kStartedPaused = "kReactionTimerStateStartedPaused";
constexpr const char* kGoalPaused = "kReactionTimerStateGoalPaused";

constexpr const char* kInputStart = "kReactionTimerInputStart";
constexpr const char* kInputReachGoal = "kReactionTimerInputReachGoal";
constexpr const char* kInputStop = "kReactionTimerInputStop";
constexpr const char* kInputPause = "kReactionTimerInputPause";
constexpr const char* kInputResumeStart = "kReactionTimerInputResumeStart";
constexpr const char* kInputReset = "kReactionTimerInputReset";
}  // namespace

struct ReactionTimerActions {
    using Action = void (QKReactionTimer::*)();

    // Wraps a private action as a transition callback. The timer comes in as the first argument,
    // not by capture, which lets one definition serve all timers; an argument of another type runs
    // nothing.
    static Function transition(Action action) {
        return Function([action](const Values& args) {
            if (auto timer = arg(args, 0).as<QKReactionTimer>()) ((*timer).*action)();
            return Values{};
        });
    }

    static TablePtr makeDefinition() {
        auto edge = [](const char* state, Action action) {
            return Value(Table::make({{"state", state}, {"onTransition", transition(action)}}));
        };
        auto state = [](std::initializer_list<std::pair<Value, Value>> edges) {
            return Value(Table::make({{"transitionTable", Table::make(edges)}}));
        };
        const Value start = edge(kStarted, &QKReactionTimer::actionStart);
        const Value reset = edge(kStoped, &QKReactionTimer::actionReset);
        const Value stop = edge(kStoped, &QKReactionTimer::actionStop);
        auto states = Table::make();
        // A stopped timer lists reset too, and `new_` relies on it: the first reset is fed in this
        // state.
        states->set(kStoped, state({{kInputStart, start}, {kInputReset, reset}}));
        // Start is not listed here, so a second start during a run is ignored and leaves the start
        // time alone. Stop is listed, so a run can end before the goal.
        states->set(kStarted, state({{kInputPause, edge(kStartedPaused, &QKReactionTimer::actionPause)},
                                     {kInputReachGoal, edge(kGoal, &QKReactionTimer::actionGoal)},
                                     {kInputStop, stop},
                                     {kInputReset, reset}}));
        states->set(kGoal, state({{kInputPause, edge(kGoalPaused, &QKReactionTimer::actionPause)},
                                  {kInputStop, stop},
                                  {kInputReset, reset}}));
        // Neither paused state lists stop: a paused timer has to be resumed before it can be
        // stopped, though it can be reset.
        states->set(kStartedPaused,
                    state({{kInputResumeStart, edge(kStarted, &QKReactionTimer::actionResume)}, {kInputReset, reset}}));
        states->set(kGoalPaused,
                    state({{kInputResumeStart, edge(kGoal, &QKReactionTimer::actionResume)}, {kInputReset, reset}}));
        return Table::make({{"initialState", kStoped}, {"states", states}});
    }
};

const TablePtr& QKReactionTimer::definition() {
    static const TablePtr definition = ReactionTimerActions::makeDefinition();
    return definition;
}

std::shared_ptr<QKReactionTimer> QKReactionTimer::new_(const TablePtr& givenOptions) {
    auto timer = std::shared_ptr<QKReactionTimer>(new QKReactionTimer());
    const TablePtr options = givenOptions ? givenOptions : Table::make();
    timer->options_ = options;
    // The defaults are filled into the caller's table, where the caller reads them back.
    const OptionReader read("QKReactionTimer : new", options);
    timer->timegoal_ = read.fillNumber("timegoal", 0);
    timer->timeout_ = read.fillNumber("timeout", 5000);
    // The machine and the timer controls must be installed before the reset, which is fed to the
    // one and stops timers through the other.
    QKStateMachine::addStateMachine(Value(timer), definition());
    QKTimer::addTimerControlsToTable(Value(timer));
    timer->reset();
    return timer;
}

Value QKReactionTimer::state() const {
    auto machine = QKStateMachine::of(Value(std::const_pointer_cast<Object>(shared_from_this())));
    return machine ? machine->state() : Value();
}

void QKReactionTimer::feed(const char* input) {
    QKStateMachine::transitionMachineWithInput(Value(shared_from_this()), input);
}

void QKReactionTimer::start() { feed(kInputStart); }
void QKReactionTimer::strikeGoal() { feed(kInputReachGoal); }
void QKReactionTimer::stop() { feed(kInputStop); }
void QKReactionTimer::pause() { feed(kInputPause); }
void QKReactionTimer::resume() { feed(kInputResumeStart); }
void QKReactionTimer::reset() { feed(kInputReset); }

void QKReactionTimer::post(const char* phase) {
    kernel::runtime().dispatchEvent(Table::make({{"name", kReactionTimerEvent},
                                                 {"target", Value(shared_from_this())},
                                                 {"phase", phase},
                                                 {"startTime", startTime_},
                                                 {"stopTime", stopTime_},
                                                 {"reactionTime", reactionTime_}}));
}

void QKReactionTimer::actionStart() {
    startTime_ = kernel::now();
    pausedTime_ = 0;
    // A weak pointer, so the pending callback does not itself keep the object alive; once the
    // object is gone it does nothing.
    std::weak_ptr<QKReactionTimer> weak = std::static_pointer_cast<QKReactionTimer>(shared_from_this());
    QKTimer::timerControls(Value(shared_from_this()))
        ->startTimer(timegoal_, Value(Function::fromVoid([weak](const Values&) {
                         if (auto self = weak.lock()) self->strikeGoal();
                     })));
    // After an earlier run without a reset, this event and the goal event still carry that run's
    // stopTime and reactionTime.
    post("start");
}

void QKReactionTimer::actionGoal() {
    post("goal");
    std::weak_ptr<QKReactionTimer> weak = std::static_pointer_cast<QKReactionTimer>(shared_from_this());
    QKTimer::timerControls(Value(shared_from_this()))
        ->startTimer(timeout_, Value(Function::fromVoid([weak](const Values&) {
                         if (auto self = weak.lock()) self->stop();
                     })));
}

void QKReactionTimer::actionStop() {
    // Ends the pending goal or timeout timer, so that it cannot feed its input into a later run.
    QKTimer::timerControls(Value(shared_from_this()))->stopAllTimers();
    const double now = kernel::now();
    stopTime_ = now;
    // With a start at 1000, a timegoal of 2000 and 400 of pauses, the goal is counted at 3400, so
    // a stop at 3700 gives 300. A stop before the goal gives a negative time: 2500 without pauses
    // gives -500.
    reactionTime_ = now - (startTime_ + timegoal_ + pausedTime_);
    post("stop");
}

void QKReactionTimer::actionPause() {
    pauseStartTime_ = kernel::now();
    QKTimer::timerControls(Value(shared_from_this()))->pauseAllTimers();
}

void QKReactionTimer::actionResume() {
    if (pauseStartTime_) pausedTime_ += kernel::now() - *pauseStartTime_;
    pauseStartTime_.reset();
    QKTimer::timerControls(Value(shared_from_this()))->resumeAllTimers();
}

// Clears the times without posting an event, so listeners do not hear of a reset.
void QKReactionTimer::actionReset() {
    startTime_ = 0;
    stopTime_ = 0;
    reactionTime_ = 0;
    pausedTime_ = 0;
    pauseStartTime_.reset();
    QKTimer::timerControls(Value(shared_from_this()))->stopAllTimers();
}

}  // namespace qk
