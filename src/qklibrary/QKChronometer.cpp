#include "qklibrary/QKChronometer.hpp"

#include <algorithm>
#include <cmath>

#include "platform/OptionReader.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {

namespace {
constexpr const char* kTimerKey = "kChronometerTimer";
}  // namespace

double QKChronometer::clockSeconds() { return kernel::now() / 1000; }

std::shared_ptr<QKChronometer> QKChronometer::new_(const TablePtr& givenOptions) {
    auto chronometer = std::shared_ptr<QKChronometer>(new QKChronometer());
    const TablePtr options = givenOptions ? givenOptions : Table::make();
    chronometer->options_ = options;
    // The defaults are filled into the caller's table, where the caller reads them back.
    const OptionReader read("QKChronometer : new", options);
    chronometer->tick_ = read.fillNumber("tick", 1000);
    chronometer->countdown_ = read.fillFlag("countdown", false);
    chronometer->initialTime_ = read.fillNumber("initialTime", 0);
    chronometer->minTime_ = read.fillNumber("minTime", 0);
    chronometer->maxTime_ = read.fillNumber("maxTime", std::numeric_limits<double>::infinity());

    QKTimer::addTimerControlsToTable(Value(chronometer));
    std::weak_ptr<QKChronometer> weak = chronometer;
    chronometer->tickEventClosure_ = Function([weak](const Values& args) {
        if (auto self = weak.lock()) {
            self->tickEvent(arg(args, 0));
        } else if (auto timer = arg(args, 0)["source"].as<QKPausableTimer::Timer>()) {
            // Nobody holds the chronometer any more: its endless timer goes with it.
            timer->cancel();
        }
        return Values{};
    });
    chronometer->stop();
    chronometer->reset();
    return chronometer;
}

TimerControls& QKChronometer::timers() { return *QKTimer::timerControls(Value(shared_from_this())); }

void QKChronometer::post(const char* phase) {
    auto event = Table::make({{"name", kChronometerEvent},
                              {"phase", phase},
                              {"target", Value(shared_from_this())},
                              {"tick", tick_},
                              {"tickCount", tickCount_},
                              {"time", time_}});
    if (std::string_view(phase) == "timeChanged") event->set("elapsedTime", elapsedTime_);
    kernel::runtime().dispatchEvent(event);
    planFrames();
}

void QKChronometer::setShownUnit(double seconds) {
    shownUnit_ = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    planFrames();
}

void QKChronometer::planFrames() {
    Loop& loop = kernel::loop();
    const auto controls = QKTimer::timerControls(Value(shared_from_this()));
    const auto timer = controls ? controls->timer(kTimerKey) : nullptr;
    const DelayedCallPtr tick = timer ? timer->platformCall() : nullptr;
    bool late = false;
    double wakeAt = 0;
    if (shownUnit_ > 0 && !paused_ && !stoped_ && tick && !tick->hasEnded() && !tick->isPaused()) {
        // Clock seconds after the reference at which the time leaves its unit or reaches a bound.
        const double unit = shownUnit_;
        const double left = countdown_ ? std::min(time_ - std::floor(time_ / unit) * unit, time_ - minTime_)
                                       : std::min((std::floor(time_ / unit) + 1) * unit - time_, maxTime_ - time_);
        const double period = timer->duration() * timer->speed();
        if (left > 0 && std::isfinite(left) && period > 0) {
            // The tick before the first one at or after that moment: ticks fall due one period
            // apart from the next one, and the time they will bring may round to either side of the
            // unit's edge. That tick's frame plans again, so the frames of the ticks on both sides
            // of the edge are stepped.
            const double first = tick->dueTime();
            const double changeAt = (referenceTime_ + left) * 1000;
            const double ticks = std::max(0.0, std::ceil((changeAt - first) / period - 1e-6) - 1);
            wakeAt = first + ticks * period;
            late = true;
        }
    }
    if (tick) loop.setCanFireLate(tick, late);
    const bool keep = late && wake_ && !wake_->hasEnded() && std::abs(wake_->dueTime() - wakeAt) < 1e-6;
    if (keep) return;
    if (wake_) loop.cancelBase(wake_);
    wake_.reset();
    if (late) {
        // The tick of its frame plans again; the call itself does nothing.
        static const Function nothing = Function::fromVoid([](const Values&) {});
        wake_ = loop.performWithDelayBase(wakeAt - loop.now(), nothing);
    }
}

void QKChronometer::setTime(double t) {
    time_ = std::clamp(t, minTime_, std::max(minTime_, maxTime_));
    const bool timeUp = countdown_ ? t <= minTime_ : t >= maxTime_;
    post(timeUp ? "timeUp" : "timeChanged");
}

void QKChronometer::incrementTime(double d) {
    elapsedTime_ += std::abs(d);
    setTime(time_ + d);
}

void QKChronometer::start() {
    stop();
    stoped_ = false;
    timers().startTimer(kTimerKey, std::abs(tick_), Value(tickEventClosure_), 0);
    planFrames();
}

void QKChronometer::stop() {
    paused_ = false;
    stoped_ = true;
    timers().stopTimer(kTimerKey);
    planFrames();
}

void QKChronometer::pause() {
    if (paused_ || stoped_) return;
    paused_ = true;
    update();
    timers().pauseTimer(kTimerKey);
    planFrames();
}

void QKChronometer::resume() {
    if (!paused_ || stoped_) return;
    paused_ = false;
    referenceTime_ = clockSeconds();
    timers().resumeTimer(kTimerKey);
    planFrames();
}

void QKChronometer::reset() {
    tickCount_ = 0;
    elapsedTime_ = 0;
    referenceTime_ = clockSeconds();
    setTime(initialTime_);
}

void QKChronometer::update() {
    const double now = clockSeconds();
    const double d = now - referenceTime_;
    // Taken before the change is posted, so a listener that updates again counts nothing twice.
    referenceTime_ = now;
    if (countdown_) {
        decreaseTime(d);
    } else {
        increaseTime(d);
    }
}

void QKChronometer::tickEvent(const Value&) {
    ++tickCount_;
    update();
}

void QKChronometer::defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        QKGlobals::set("kChronometerEvent", Value(kChronometerEvent));
        return Value(Table::make({{"new", Function::fromValue([](const Values& a) {
                                       return Value(new_(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr));
                                   })}}));
    });
}

}  // namespace qk
