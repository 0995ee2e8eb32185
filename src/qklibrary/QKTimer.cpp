/*
 * Layers a registry of cancellable timers over the pausable timer service, and gives single
 * objects their own keyed timers. A delayed call becomes a pausable timer through `pausable_`;
 * unless it opts out, `track` then appends a weak entry to one shared list and tells the timer its
 * place there. `cancelAll` drains that list from the front. The keyed half starts its timers
 * through `QKTimer::current()` and moves them between a weak table of running timers and a strong
 * table of paused ones, so a timer has to be re-placed whenever its state changes.
 */
#include "qklibrary/QKTimer.hpp"

#include "platform/OptionReader.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKKernel.hpp"

namespace qk {

QKTimer::QKTimer(Loop& loop, std::shared_ptr<QKPausableTimer> pausable)
    : loop_(loop),
      pausable_(std::move(pausable)),
      tracked_(std::make_shared<std::list<std::weak_ptr<QKPausableTimer::Timer>>>()) {}

// The loop's own service slot tells whether the module is loaded: a second call finds the QKTimer
// there and answers the same one. If some other service has taken the slot since, the cast fails
// and a new module with an empty registry is built. `shared_from_this` needs the installed module
// to be owned by a shared_ptr, as `make_shared` below ensures.
std::shared_ptr<QKTimer> QKTimer::load(Loop& loop) {
    if (auto* installed = dynamic_cast<QKTimer*>(&loop.timers())) return installed->shared_from_this();
    auto pausable = QKPausableTimer::load(loop);
    auto module = std::make_shared<QKTimer>(loop, pausable);
    loop.setTimers(module);
    return module;
}

std::shared_ptr<QKTimer> QKTimer::current() { return load(kernel::loop()); }

PausableTimerPtr QKTimer::performWithDelay(double delayMs, const Value& listener, TimerOptions options) {
    auto timer = pausable_->newTimer(delayMs, listener, options.iterations);
    if (options.tracked) track(timer);
    return timer;
}

PausableTimerPtr QKTimer::performWithDelay(double delayMs, const Value& listener, const Value& iterationsOrTrack,
                                           const Value& track) {
    TimerOptions options;
    // For (500, f, false) the third argument is the flag, so the timer is untracked and runs once;
    // for (500, f, 3, false) it is a count, and the fourth argument untracks a timer of three
    // runs.
    const Value& trackFlag = iterationsOrTrack.isBool() ? iterationsOrTrack : track;
    if (iterationsOrTrack.isNumber()) options.iterations = clampToInt(iterationsOrTrack.asNumber());
    // Only an explicit false opts out; nil or any other type leaves the timer tracked.
    options.tracked = !(trackFlag.isBool() && !trackFlag.asBool());
    return performWithDelay(delayMs, listener, options);
}

void QKTimer::track(const PausableTimerPtr& timer) {
    // Scanning at a moving threshold keeps the cost of adding low. If 200 of 256 entries are still
    // live, the next scan waits for 400; if 10 are, for 256 again. Only expired entries are
    // erased, and erasing from a std::list leaves other iterators valid, so the `trackedAt_` of
    // live timers survives.
    if (tracked_->size() >= purgeAt_) {
        // Timers that went away without a cancel (paused ones nobody held) leave dead entries.
        tracked_->remove_if([](const std::weak_ptr<QKPausableTimer::Timer>& entry) { return entry.expired(); });
        purgeAt_ = std::max<std::size_t>(256, tracked_->size() * 2);
    }
    tracked_->push_back(timer);
    timer->tracked_ = true;
    timer->trackedList_ = tracked_;
    // Has to follow the push_back, since it takes the last element as this timer's own entry.
    timer->trackedAt_ = std::prev(tracked_->end());
}

void QKTimer::cancel(const Value& handle) {
    if (handle.isNil()) return;
    if (auto timer = handle.as<QKPausableTimer::Timer>()) return timer->cancel();
    pausable_->cancel(handle);
}

void QKTimer::pause(const Value& handle) { pausable_->pause(handle); }
void QKTimer::resume(const Value& handle) { pausable_->resume(handle); }

// Takes the front afresh on each pass instead of iterating, so the list may change while a timer
// is cancelled. A timer tracked during the loop is appended and cancelled too.
void QKTimer::cancelAll() {
    while (!tracked_->empty()) {
        auto timer = tracked_->front().lock();
        tracked_->pop_front();
        if (!timer) continue;
        // The entry `trackedAt_` refers to has just been popped, so the timer must stop counting
        // as tracked before its cancel runs.
        timer->tracked_ = false;
        timer->cancel();
    }
}

// The result holds strong pointers, so the listed timers stay alive as long as the caller keeps
// it; expired entries are skipped.
std::vector<PausableTimerPtr> QKTimer::timerArray() const {
    std::vector<PausableTimerPtr> out;
    for (const auto& entry : *tracked_) {
        if (auto timer = entry.lock()) out.push_back(timer);
    }
    return out;
}

Value QKTimer::performWithDelay(double delayMs, const Function& listener, int iterations) {
    // Leaves `tracked` at its default, so delayed calls made through the loop's service are
    // reached by `cancelAll`.
    return Value(performWithDelay(delayMs, Value(listener), TimerOptions{iterations}));
}

std::shared_ptr<TimerControls> QKTimer::addTimerControlsToTable(const Value& object) {
    if (!object.isTable() && !object.isObject()) {
        throw Error("QKTimer : addTimerControlsToTable - expected a table, got " + std::string(object.typeName()));
    }
    if (auto existing = findFeature<TimerControls>(object)) return existing;
    auto controls = std::make_shared<TimerControls>();
    attachFeature<TimerControls>(object, controls);
    return controls;
}

std::shared_ptr<TimerControls> QKTimer::timerControls(const Value& object) {
    return findFeature<TimerControls>(object);
}

// --- TimerControls ---

TimerControls::TimerControls() : timers_(Table::makeWeak(Table::Weakness::Values)), pausedTimers_(Table::make()) {}

void TimerControls::place(const TablePtr& table, const Value& key, const PausableTimerPtr& timer) {
    Value slot = key;
    // Only numeric keys give way; under any other key the new timer overwrites the slot. With
    // indices 1 and 2 taken, a timer placed at 1 starts from length 2 + 1 and lands at 3.
    if (key.isNumber() && table->has(key)) {
        std::size_t index = table->length() + 1;
        while (table->has(Value(index))) ++index;
        slot = Value(index);
    }
    table->set(slot, Value(timer));
}

void TimerControls::startTimer(const Value& key, double delay, const Value& listener, const Value& iterations) {
    // Numbers are the indices of unkeyed timers, so a numeric key could cancel one of those.
    if (key.isNumber()) {
        throw Error(
            "QKTimer : startTimer - a number is a delay, not a key; call startTimer(delay, listener, iterations)");
    }
    if (key.isNil()) return startTimer(delay, listener, iterations);
    // The key names one timer: whatever it held goes, running or paused.
    if (auto running = timers_->get(key).as<QKPausableTimer::Timer>()) running->cancel();
    if (auto paused = pausedTimers_->get(key).as<QKPausableTimer::Timer>()) paused->cancel();
    // The paused table holds its timers strongly, so the cancelled one would stay there and could
    // be found by `resumeTimer`. The running slot needs no clearing, as the new timer overwrites
    // it below.
    pausedTimers_->set(key, Value());
    auto timer = QKTimer::current()->performWithDelay(delay, listener, iterations);
    timers_->set(key, Value(timer));
}

void TimerControls::startTimer(double delay, const Value& listener, const Value& iterations) {
    auto timer = QKTimer::current()->performWithDelay(delay, listener, iterations);
    place(timers_, Value(timers_->length() + 1), timer);
}

void TimerControls::startTimerWith(const Values& args) {
    const Value& first = arg(args, 0);
    if (first.isNumber()) return startTimer(first.asNumber(), arg(args, 1), arg(args, 2));
    startTimer(first, arg(args, 1).asNumber(), arg(args, 2), arg(args, 3));
}

void TimerControls::pauseTimer(const Value& key) {
    // This local pointer keeps the timer alive between the two tables: the running table holds it
    // weakly, and once paused it may have no other owner.
    auto timer = timers_->get(key).as<QKPausableTimer::Timer>();
    if (!timer) return;
    timer->pause();
    timers_->set(key, Value());
    place(pausedTimers_, key, timer);
}

void TimerControls::resumeTimer(const Value& key) {
    auto timer = pausedTimers_->get(key).as<QKPausableTimer::Timer>();
    if (!timer) return;
    pausedTimers_->set(key, Value());
    // An unkeyed timer may come back under another index. Pause the timer at 1, start a new one,
    // which takes the free index 1, then resume 1: the first timer moves to 2.
    place(timers_, key, timer);
    timer->resume();
}

void TimerControls::stopTimer(const Value& key) {
    // Both tables are checked because an integer index can name a running timer in one and a
    // different, paused timer in the other.
    if (auto running = timers_->get(key).as<QKPausableTimer::Timer>()) running->cancel();
    if (auto paused = pausedTimers_->get(key).as<QKPausableTimer::Timer>()) paused->cancel();
    if (!key.isNil()) {
        timers_->set(key, Value());
        pausedTimers_->set(key, Value());
    }
}

void TimerControls::pauseAllTimers() {
    for (const auto& [key, value] : timers_->entries()) {
        auto timer = value.as<QKPausableTimer::Timer>();
        if (!timer) continue;
        timer->pause();
        timers_->set(key, Value());
        place(pausedTimers_, key, timer);
    }
}

void TimerControls::resumeAllTimers() {
    for (const auto& [key, value] : pausedTimers_->entries()) {
        auto timer = value.as<QKPausableTimer::Timer>();
        if (!timer) continue;
        pausedTimers_->set(key, Value());
        place(timers_, key, timer);
        timer->resume();
    }
}

void TimerControls::stopAllTimers() {
    // The entries are copied and both tables replaced before the first cancel, so a timer started
    // while these are being cancelled lands in the new tables and is not stopped. A TablePtr
    // copied from `timers()` earlier still refers to the old table.
    auto running = timers_->entries();
    auto paused = pausedTimers_->entries();
    timers_ = Table::makeWeak(Table::Weakness::Values);
    pausedTimers_ = Table::make();
    for (const auto& [key, value] : running) {
        if (auto timer = value.as<QKPausableTimer::Timer>()) timer->cancel();
    }
    for (const auto& [key, value] : paused) {
        if (auto timer = value.as<QKPausableTimer::Timer>()) timer->cancel();
    }
}

PausableTimerPtr TimerControls::timer(const Value& key) const {
    // The running timer wins when an integer index is in use in both tables.
    if (auto running = timers_->get(key).as<QKPausableTimer::Timer>()) return running;
    return pausedTimers_->get(key).as<QKPausableTimer::Timer>();
}

}  // namespace qk
