#pragma once

// The chronometer: counts time up or down in seconds, within bounds, with pause and resume, and
// posts the global event "chronometer" at every tick. The time comes from the engine clock, not
// from counting ticks, so late ticks lose nothing; the tick only sets how often the time is brought
// up to date and posted.
//
// Event: {name = "chronometer", phase = "timeChanged" or "timeUp", target, tick, tickCount, time,
// elapsedTime (for "timeChanged" only)}.

#include <limits>
#include <memory>

#include "platform/Value.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKFeatures.hpp"

namespace qk {

class TimerControls;

// `kChronometerEvent`.
inline constexpr const char* kChronometerEvent = "chronometer";

class QKChronometer : public Object, public FeatureHost {
public:
    // Options, completed in the given table: tick 1000 (ms), countdown false, initialTime 0,
    // minTime 0, maxTime infinite (seconds). The chronometer starts stopped and is reset, which
    // posts one event.
    static std::shared_ptr<QKChronometer> new_(const TablePtr& options = nullptr);

    static constexpr const char* kModuleName = "QKChronometer";
    // Registers the module {new (options)} under libPath .. "QKChronometer" unless the name has a
    // definition; loading it sets the global kChronometerEvent of the run. Options that are not a
    // table read as none.
    static void defineModule(const std::string& libPath);

    std::string typeName() const override { return "QKChronometer"; }

    const TablePtr& options() const { return options_; }
    double tick() const { return tick_; }
    bool isCountdown() const { return countdown_; }
    double initialTime() const { return initialTime_; }
    double minTime() const { return minTime_; }
    double maxTime() const { return maxTime_; }

    // Seconds, always within [minTime, maxTime].
    double time() const { return time_; }
    // The sum of the absolute values of every change since the last reset.
    double elapsedTime() const { return elapsedTime_; }
    int tickCount() const { return tickCount_; }
    // Clock seconds at the last reset, resume or update.
    double referenceTime() const { return referenceTime_; }
    bool isPaused() const { return paused_; }
    bool isStopped() const { return stoped_; }

    void setTime(double t);
    void incrementTime(double d);
    void increaseTime(double d) { incrementTime(d); }
    void decreaseTime(double d) { incrementTime(-d); }
    // Restarts the tick timer; the first tick also counts the time since the last reset, resume or
    // update.
    void start();
    void stop();
    void pause();
    void resume();
    void reset();
    void update();
    void tickEvent(const Value& event = {});

    // The unit (seconds) in which its time is shown, or 0 (the default). With one, the ticks that
    // keep the time within the same whole unit may fire late (Loop::setCanFireLate): a window
    // sleeps through them, and they fire, each at its own clock time and with the event it would
    // have had, in the next frame that is stepped. The frame of the tick that takes the time into
    // another unit, or to a bound, is stepped on time. Set it when whatever hears its events shows
    // the time in that unit (or a coarser one) and reads it in frames or events only.
    void setShownUnit(double seconds);
    double shownUnit() const { return shownUnit_; }

    // The keyed timers (the chronometer's own runs under "kChronometerTimer").
    TimerControls& timers();
    // The tick handler bound to this chronometer.
    const Function& tickEventClosure() const { return tickEventClosure_; }

private:
    QKChronometer() = default;
    void post(const char* phase);
    // Marks the tick as one that may fire late, or not, and keeps the call that wakes the loop for
    // the tick that changes what shows.
    void planFrames();
    static double clockSeconds();

    TablePtr options_;
    double tick_ = 1000;
    bool countdown_ = false;
    double initialTime_ = 0;
    double minTime_ = 0;
    double maxTime_ = std::numeric_limits<double>::infinity();
    double time_ = 0;
    double elapsedTime_ = 0;
    int tickCount_ = 0;
    double referenceTime_ = 0;
    bool paused_ = false;
    bool stoped_ = true;
    Function tickEventClosure_;
    double shownUnit_ = 0;
    // A call that does nothing but fall due with the tick that changes what shows, so that its
    // frame is stepped.
    DelayedCallPtr wake_;
};

using QKChronometerPtr = std::shared_ptr<QKChronometer>;

}  // namespace qk
