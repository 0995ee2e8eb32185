#pragma once

// Timers that pause and resume exactly and share one speed factor, over the platform's delayed
// calls. Loading the module installs it as the loop's timer service (the platform's own stays
// reachable as `old`). A pausable timer arms platform calls; pausing cancels the armed call and
// keeps the nominal time left, resuming arms a new call for what was left.
//
// Ownership: an armed platform call owns its timer (a running timer nobody holds still fires), a
// paused timer is held by its handles only, and the timer refers to its platform call weakly.

#include <list>
#include <memory>
#include <vector>

#include "platform/Value.hpp"
#include "platform/system/Loop.hpp"

namespace qk {

class QKTimer;

class QKPausableTimer : public TimerService, public std::enable_shared_from_this<QKPausableTimer> {
public:
    static constexpr double NORMAL = 1;
    static constexpr double FAST = 0.5;
    static constexpr double SLOW = 2;

    class Timer;
    using TimerPtr = std::shared_ptr<Timer>;

    explicit QKPausableTimer(Loop& loop);

    // Installs the module as `loop`'s timer service on first use and answers it (also when QKTimer
    // has been installed over it).
    static std::shared_ptr<QKPausableTimer> load(Loop& loop);
    // The module of the running engine's loop.
    static std::shared_ptr<QKPausableTimer> current();

    // Real delays are nominal delays multiplied by it; it applies to platform calls armed afterwards.
    double speed = NORMAL;

    // A timer of `duration` ms, armed at once. `callback` is a function called with the timer event
    // or a table (or display object) whose `timerEnd` method is called; `count` iterations, 0 for
    // ever. Options: `name`, `userData`, `onEnd` (a function or a table with `timerEnd`).
    TimerPtr newTimer(double duration, const Value& callback, int count = 1, const TablePtr& options = nullptr);

    // Over every timer made, newest first; cancelled timers are dropped instead.
    void pauseAllTimers();
    void resumeAllTimers();
    void cancelAllTimers();

    // The delayed call of the timer service: a pausable timer, without options.
    Value performWithDelay(double delayMs, const Function& listener, int iterations) override;
    // Nil is ignored; a platform call made before the module was installed goes to the platform.
    void cancel(const Value& handle) override;
    void pause(const Value& handle) override;
    void resume(const Value& handle) override;

    // `old`: the platform's own delayed calls.
    TimerService& old() { return loop_.platformTimers(); }
    Loop& loop() { return loop_; }

private:
    friend class Timer;
    void compactRegistry();

    Loop& loop_;
    std::vector<std::weak_ptr<Timer>> registry_;
    std::size_t compactAt_ = 256;
    // Timers paused by `pauseAllTimers` that nothing else holds would be gone before
    // `resumeAllTimers` could resume them; they are kept here until then.
    std::vector<TimerPtr> pausedByModule_;
};

class QKPausableTimer::Timer : public Object {
public:
    std::string typeName() const override { return "Timer"; }

    // Nominal delay of one interval, ms.
    double duration() const { return duration_; }
    const Value& callback() const { return callback_; }
    // Iterations wanted (0 for ever) and fired so far. The system's fields are `_count` and `_counter`.
    int iterations() const { return count_; }
    bool isInfinite() const { return count_ == 0; }
    int firings() const { return counter_; }
    const Value& name() const { return name_; }
    const Value& userData() const { return userData_; }
    const Value& onEnd() const { return onEnd_; }
    // The speed factor with which the current platform call was armed.
    double speed() const { return speed_; }
    // Clock (ms) at creation and at the start of the current interval.
    double start() const { return start_; }
    double intervalStartTime() const { return intervalStartTime_; }
    // Nominal ms left in the current interval (as of the last pause).
    double remainingTime() const { return remainingTime_; }
    bool isPaused() const { return paused_; }
    double pausingTime() const { return pausingTime_; }
    // Set by cancel.
    bool shouldRemove() const { return shouldRemove_; }
    // Cancelled, or its last iteration has fired.
    bool hasEnded() const { return shouldRemove_ || (!isInfinite() && counter_ >= count_); }
    // The platform call currently armed, or null.
    DelayedCallPtr platformCall() const { return t_.lock(); }
    // Whether QKTimer tracks it (cancelAll reaches it).
    bool isTracked() const { return tracked_; }

    void pause();
    void resume();
    // The current cancel: the pausable cancel, then (for a timer handed out by QKTimer) leaving the
    // tracked registry.
    void cancel();
    // The pausable cancel alone.
    void oldCancel();

private:
    friend class QKPausableTimer;
    friend class QKTimer;
    Timer() = default;

    enum class Shot { Regular, Resume };
    void arm(double nominalDelay, int iterations, Shot shot);
    void disarm();
    void onFiring(const TablePtr& event, Shot shot);
    void fireSteps(const TablePtr& event);
    void callTimerFunction(const Value& target, const TablePtr& event);
    double clock() const;

    std::weak_ptr<QKPausableTimer> module_;
    double duration_ = 0;
    Value callback_;
    int count_ = 1;
    int counter_ = 0;
    Value name_;
    Value userData_;
    Value onEnd_;
    double speed_ = 1;
    double start_ = 0;
    double intervalStartTime_ = 0;
    double remainingTime_ = 0;
    bool paused_ = false;
    double pausingTime_ = 0;
    bool shouldRemove_ = false;
    std::weak_ptr<DelayedCall> t_;

    // Position in QKTimer's tracked registry.
    bool tracked_ = false;
    std::weak_ptr<std::list<std::weak_ptr<Timer>>> trackedList_;
    std::list<std::weak_ptr<Timer>>::iterator trackedAt_;
};

using PausableTimerPtr = QKPausableTimer::TimerPtr;

}  // namespace qk
