#pragma once

// The reaction timer: after a set delay it strikes a goal moment, and the time from the goal to the
// stop is the reaction time. It stops itself `timeout` ms after the goal. A state machine installed
// on the object drives it; every operation feeds one input, and an input the current state does not
// list is ignored.
//
// Event: {name = "reactionTimer", target, phase = "start", "goal" or "stop", startTime, stopTime,
// reactionTime} (milliseconds).

#include <memory>
#include <optional>

#include "platform/Value.hpp"
#include "qklibrary/QKFeatures.hpp"

namespace qk {

inline constexpr const char* kReactionTimerEvent = "reactionTimer";

class QKReactionTimer : public Object, public FeatureHost {
public:
    // Options, completed in the given table: timegoal 0 and timeout 5000 (ms). Answers a reset
    // reaction timer.
    static std::shared_ptr<QKReactionTimer> new_(const TablePtr& options = nullptr);
    // The machine definition all reaction timers share.
    static const TablePtr& definition();

    std::string typeName() const override { return "QKReactionTimer"; }

    // "kReactionTimerInputStart", "kReactionTimerInputReachGoal", "kReactionTimerInputStop",
    // "kReactionTimerInputPause", "kReactionTimerInputResumeStart", "kReactionTimerInputReset".
    void start();
    void strikeGoal();
    void stop();
    void pause();
    void resume();
    void reset();

    // The current state, "kReactionTimerStateStoped" and so on.
    Value state() const;
    double timegoal() const { return timegoal_; }
    double timeout() const { return timeout_; }
    double startTime() const { return startTime_; }
    double stopTime() const { return stopTime_; }
    double reactionTime() const { return reactionTime_; }
    double pausedTime() const { return pausedTime_; }
    std::optional<double> pauseStartTime() const { return pauseStartTime_; }

private:
    friend struct ReactionTimerActions;
    QKReactionTimer() = default;
    void feed(const char* input);
    void post(const char* phase);

    // The actions run during transitions.
    void actionStart();
    void actionGoal();
    void actionStop();
    void actionPause();
    void actionResume();
    void actionReset();

    TablePtr options_;
    double timegoal_ = 0;
    double timeout_ = 5000;
    double startTime_ = 0;
    double stopTime_ = 0;
    double reactionTime_ = 0;
    double pausedTime_ = 0;
    std::optional<double> pauseStartTime_;
};

using QKReactionTimerPtr = std::shared_ptr<QKReactionTimer>;

}  // namespace qk
