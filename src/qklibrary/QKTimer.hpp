#pragma once

// The app's timer service: pausable timers (QKPausableTimer) with a registry of tracked timers that
// `cancelAll` cancels, oldest first. Loading it installs it as the loop's timer service, so every
// delayed call made through the loop from then on yields a tracked pausable timer; the pausable
// service it replaced stays reachable as `old`.
//
// Keyed timers (`addTimerControlsToTable`): a table or an object holds its timers under keys, so
// that it can pause, resume or stop one by its key or all at once, and so that a game object's
// lifecycle can.

#include <list>
#include <memory>
#include <vector>

#include "platform/Value.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKPausableTimer.hpp"

namespace qk {

class TimerControls;

struct TimerOptions {
    // 0 for ever.
    int iterations = 1;
    // Whether `cancelAll` reaches the timer.
    bool tracked = true;
};

class QKTimer : public TimerService, public std::enable_shared_from_this<QKTimer> {
public:
    QKTimer(Loop& loop, std::shared_ptr<QKPausableTimer> pausable);

    // Installs the module (and QKPausableTimer below it) as `loop`'s timer service on first use.
    static std::shared_ptr<QKTimer> load(Loop& loop);
    // The module of the running engine's loop.
    static std::shared_ptr<QKTimer> current();

    // `old`: the pausable delayed call and cancel.
    QKPausableTimer& old() { return *pausable_; }
    const std::shared_ptr<QKPausableTimer>& pausableModule() const { return pausable_; }

    // The delayed call. The listener is a function or a table with `timerEnd`.
    PausableTimerPtr performWithDelay(double delayMs, const Value& listener, TimerOptions options = {});
    // The delayed call as the app sees it: (delay, listener, iterations, track). When
    // `iterationsOrTrack` is a boolean it is the track flag; a number is the iterations (1 when
    // absent). A timer is tracked unless the flag is false.
    PausableTimerPtr performWithDelay(double delayMs, const Value& listener, const Value& iterationsOrTrack,
                                      const Value& track = {});
    // Nil is ignored; otherwise the timer's current cancel.
    void cancel(const Value& handle) override;
    void pause(const Value& handle) override;
    void resume(const Value& handle) override;
    // Cancels every tracked timer, oldest first.
    void cancelAll();
    // The tracked timers, oldest first.
    std::vector<PausableTimerPtr> timerArray() const;

    // TimerService: what the platform's delayed call gives once the module is loaded.
    Value performWithDelay(double delayMs, const Function& listener, int iterations) override;

    // Gives an object keyed timers (a table, a display object or any object) and answers them;
    // adding them again answers the ones it has.
    static std::shared_ptr<TimerControls> addTimerControlsToTable(const Value& object);
    // The keyed timers of an object, or null.
    static std::shared_ptr<TimerControls> timerControls(const Value& object);

private:
    void track(const PausableTimerPtr& timer);

    Loop& loop_;
    std::shared_ptr<QKPausableTimer> pausable_;
    std::shared_ptr<std::list<std::weak_ptr<QKPausableTimer::Timer>>> tracked_;
    std::size_t purgeAt_ = 256;
};

// Keyed timers of one object. Running timers are held weakly (the loop owns them), paused ones
// strongly. A key names one timer: starting a timer under a key cancels the timer the key held,
// running or paused, so every keyed timer stays reachable by its key. Timers started without a key
// sit at integer indices and stay reachable by `stopAllTimers` however they are paused and resumed.
class TimerControls {
public:
    TimerControls();

    // key -> running timer (weak values) and key -> paused timer.
    const TablePtr& timers() const { return timers_; }
    const TablePtr& pausedTimers() const { return pausedTimers_; }

    // Starts a timer under a key (a text or any value but a number). `iterations` passes to the
    // delayed call unchanged: a count, or false to exempt the timer from `cancelAll`.
    void startTimer(const Value& key, double delay, const Value& listener, const Value& iterations = {});
    // Starts a timer without a key, at the next integer index.
    void startTimer(double delay, const Value& listener, const Value& iterations = {});
    // The argument forms of the system: (key, delay, listener, iterations), or with a number first
    // (delay, listener, iterations).
    void startTimerWith(const Values& args);

    void pauseTimer(const Value& key);
    void resumeTimer(const Value& key);
    // Running or paused; a key without a timer is ignored.
    void stopTimer(const Value& key);
    void pauseAllTimers();
    void resumeAllTimers();
    void stopAllTimers();

    // The timer under a key, running or paused, or null.
    PausableTimerPtr timer(const Value& key) const;

private:
    // Moves a timer into `table` under `key`; an integer index already taken there gives the timer
    // the next free index instead, so that no unkeyed timer is lost.
    static void place(const TablePtr& table, const Value& key, const PausableTimerPtr& timer);

    TablePtr timers_;
    TablePtr pausedTimers_;
};

}  // namespace qk
