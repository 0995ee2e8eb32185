#include "qklibrary/QKPausableTimer.hpp"

#include <algorithm>

#include "platform/UnhandledError.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {

QKPausableTimer::QKPausableTimer(Loop& loop) : loop_(loop) {}

std::shared_ptr<QKPausableTimer> QKPausableTimer::load(Loop& loop) {
    TimerService& installed = loop.timers();
    if (auto* pausable = dynamic_cast<QKPausableTimer*>(&installed)) return pausable->shared_from_this();
    if (auto* timer = dynamic_cast<QKTimer*>(&installed)) return timer->pausableModule();
    auto module = std::make_shared<QKPausableTimer>(loop);
    loop.setTimers(module);
    return module;
}

std::shared_ptr<QKPausableTimer> QKPausableTimer::current() { return load(kernel::loop()); }

QKPausableTimer::TimerPtr QKPausableTimer::newTimer(double duration, const Value& callback, int count,
                                                    const TablePtr& options) {
    if (!callback.isFunction() && !callback.isTable() && !callback.isObject()) {
        throw Error("QKPausableTimer : newTimer - callback expected a function or a table, got " +
                    std::string(callback.typeName()));
    }
    auto timer = TimerPtr(new Timer());
    timer->module_ = weak_from_this();
    timer->duration_ = duration;
    timer->callback_ = callback;
    timer->count_ = std::max(0, count);
    if (options) {
        timer->name_ = options->get("name");
        timer->userData_ = options->get("userData");
        timer->onEnd_ = options->get("onEnd");
    }
    timer->start_ = loop_.now();
    timer->intervalStartTime_ = timer->start_;
    timer->remainingTime_ = duration;
    if (registry_.size() >= compactAt_) compactRegistry();
    registry_.push_back(timer);
    timer->arm(duration, timer->count_, Timer::Shot::Regular);
    return timer;
}

void QKPausableTimer::compactRegistry() {
    std::erase_if(registry_, [](const std::weak_ptr<Timer>& entry) {
        auto timer = entry.lock();
        return !timer || timer->shouldRemove_;
    });
    compactAt_ = std::max<std::size_t>(256, registry_.size() * 2);
}

void QKPausableTimer::pauseAllTimers() {
    for (std::size_t i = registry_.size(); i-- > 0;) {
        auto timer = registry_[i].lock();
        if (!timer || timer->shouldRemove_) {
            registry_.erase(registry_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        timer->pause();
        pausedByModule_.push_back(timer);
    }
}

void QKPausableTimer::resumeAllTimers() {
    for (std::size_t i = registry_.size(); i-- > 0;) {
        if (i >= registry_.size()) continue;
        auto timer = registry_[i].lock();
        if (!timer || timer->shouldRemove_) {
            registry_.erase(registry_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        timer->resume();
    }
    pausedByModule_.clear();
}

void QKPausableTimer::cancelAllTimers() {
    std::vector<std::weak_ptr<Timer>> all;
    all.swap(registry_);
    for (std::size_t i = all.size(); i-- > 0;) {
        if (auto timer = all[i].lock()) timer->cancel();
    }
    pausedByModule_.clear();
}

Value QKPausableTimer::performWithDelay(double delayMs, const Function& listener, int iterations) {
    return Value(newTimer(delayMs, Value(listener), iterations));
}

void QKPausableTimer::cancel(const Value& handle) {
    if (handle.isNil()) return;
    if (auto timer = handle.as<Timer>()) return timer->cancel();
    old().cancel(handle);
}

void QKPausableTimer::pause(const Value& handle) {
    if (handle.isNil()) return;
    if (auto timer = handle.as<Timer>()) return timer->pause();
    old().pause(handle);
}

void QKPausableTimer::resume(const Value& handle) {
    if (handle.isNil()) return;
    if (auto timer = handle.as<Timer>()) return timer->resume();
    old().resume(handle);
}

// --- Timer ---

double QKPausableTimer::Timer::clock() const {
    auto module = module_.lock();
    return module ? module->loop_.now() : 0;
}

void QKPausableTimer::Timer::arm(double nominalDelay, int iterations, Shot shot) {
    auto module = module_.lock();
    if (!module) return;
    speed_ = module->speed;
    auto self = std::static_pointer_cast<Timer>(shared_from_this());
    // The armed call owns the timer through this listener; the timer only refers to the call.
    Function listener([self, shot](const Values& args) {
        const Value& event = arg(args, 0);
        self->onFiring(event.isTable() ? event.asTable() : Table::make(), shot);
        return Values{};
    });
    t_ = module->loop_.performWithDelayBase(nominalDelay * speed_, listener, iterations);
}

void QKPausableTimer::Timer::disarm() {
    auto call = t_.lock();
    t_.reset();
    auto module = module_.lock();
    if (call && module) module->loop_.cancelBase(call);
}

void QKPausableTimer::Timer::onFiring(const TablePtr& event, Shot shot) {
    fireSteps(event);
    if (shot != Shot::Resume || shouldRemove_ || paused_) return;
    // After the rest of the interval that a resume armed, the regular schedule takes over.
    if (isInfinite()) {
        arm(duration_, 0, Shot::Regular);
    } else if (counter_ < count_) {
        arm(duration_, count_ - counter_, Shot::Regular);
    } else {
        cancel();
    }
}

void QKPausableTimer::Timer::fireSteps(const TablePtr& event) {
    if (callback_.isNil()) {
        cancel();
        return;
    }
    event->set("userData", userData_);
    event->set("name", name_);
    event->set("source", Value(shared_from_this()));
    const Value callback = callback_;
    runGuarded([&] { callTimerFunction(callback, event); });
    if (!isInfinite()) {
        ++counter_;
        if (counter_ >= count_) {
            cancel();
            if (!onEnd_.isNil()) {
                const Value onEnd = onEnd_;
                runGuarded([&] { callTimerFunction(onEnd, event); });
            }
        }
    }
    remainingTime_ = duration_;
    intervalStartTime_ = clock();
}

void QKPausableTimer::Timer::callTimerFunction(const Value& target, const TablePtr& event) {
    if (target.isFunction()) {
        target.asFunction()(Values{Value(event)});
        return;
    }
    Value method = fieldOf(target, "timerEnd");
    if (!method.isFunction()) throw Error("QKPausableTimer : the timer's listener table has no timerEnd method");
    method.asFunction()(Values{target, Value(event)});
}

void QKPausableTimer::Timer::pause() {
    const auto keep = shared_from_this();
    disarm();
    if (paused_) return;
    paused_ = true;
    pausingTime_ = clock();
    remainingTime_ = std::max(0.0, remainingTime_ - (pausingTime_ - intervalStartTime_) / speed_);
}

void QKPausableTimer::Timer::resume() {
    if (!paused_) return;
    const auto keep = shared_from_this();
    paused_ = false;
    if (hasEnded()) {
        cancel();
        return;
    }
    intervalStartTime_ = clock();
    arm(remainingTime_, 1, Shot::Resume);
}

void QKPausableTimer::Timer::oldCancel() {
    const auto keep = shared_from_this();
    disarm();
    shouldRemove_ = true;
    callback_ = Value();
}

void QKPausableTimer::Timer::cancel() {
    const auto keep = shared_from_this();
    oldCancel();
    if (tracked_) {
        tracked_ = false;
        if (auto list = trackedList_.lock()) list->erase(trackedAt_);
    }
}

}  // namespace qk
