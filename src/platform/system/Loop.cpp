#include "platform/system/Loop.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Error.hpp"
#include "platform/UnhandledError.hpp"
#include "platform/system/Runtime.hpp"

namespace qk {

// The platform's own service: the loop's base delayed calls behind the replaceable interface. It
// may be held (as the "old" service) by whoever replaced it, so it forgets the loop when the loop
// goes and then does nothing.
class Loop::PlatformTimers : public TimerService {
public:
    explicit PlatformTimers(Loop* loop) : loop_(loop) {}

    Value performWithDelay(double delayMs, const Function& listener, int iterations) override {
        if (!loop_) throw Error("performWithDelay: the loop is gone");
        return Value(loop_->performWithDelayBase(delayMs, listener, iterations));
    }
    void cancel(const Value& handle) override {
        if (loop_) loop_->cancelBase(loop_->checkHandle(handle));
    }
    void pause(const Value& handle) override {
        if (loop_) loop_->pauseBase(loop_->checkHandle(handle));
    }
    void resume(const Value& handle) override {
        if (loop_) loop_->resumeBase(loop_->checkHandle(handle));
    }

    Loop* loop_;
};

namespace {
std::uint64_t nextLoopId() {
    static std::uint64_t last = 0;
    return ++last;
}
}  // namespace

Loop::Loop(Runtime* runtime)
    : id_(nextLoopId()), runtime_(runtime), platformTimers_(std::make_shared<PlatformTimers>(this)) {
    timers_ = platformTimers_;
}

Loop::~Loop() {
    lifetime_.end();
    platformTimers_->loop_ = nullptr;
    // Calls that outlive the loop through their handles are ended, never fired.
    for (auto& [key, call] : queue_) call->ended_ = true;
    for (auto& call : deferred_) call->ended_ = true;
}

void Loop::step(double elapsedMs) {
    if (!std::isfinite(elapsedMs) || elapsedMs < 0) throw Error("step: elapsed time must be a number >= 0");
    // A step made from inside a step (a test driving the loop from a callback) begins where the
    // outer one stands and hands it back its own start.
    const bool outer = !stepping_;
    const double outerStart = frameStart_;
    frameStart_ = now_;
    stepping_ = true;
    const double frameEnd = now_ + elapsedMs;
    takeDeferredCalls();
    runDueCalls(frameEnd);
    finishStep(frameEnd);
    stepping_ = !outer;
    if (!outer) frameStart_ = outerStart;
}

void Loop::finishStep(double frameEnd) {
    // A call due a rounding error after the frame end has fired in it and set the clock to its due
    // time; the clock never goes back.
    now_ = std::max(now_, frameEnd);
    ++frame_;
    dispatchEnterFrame();
    lastFrameEventTime_ = now_;
    runFrameHooks();
}

void Loop::runFor(double ms, FramePace pace) {
    if (!std::isfinite(ms) || ms < 0) throw Error("runFor: time must be a number >= 0");
    const double target = now_ + ms;
    // The last frame takes whatever is left, so the clock lands on the target exactly instead of
    // drifting by the rounding of 1000 / 60.
    while (now_ < target) {
        const double left = target - now_;
        const double elapsed = left <= kFrameMs * (1 + 1e-9) ? left : kFrameMs;
        if (pace == FramePace::AsNeeded && skip(elapsed)) continue;
        step(elapsed);
    }
}

bool Loop::isFrameWanted() const {
    if (!deferred_.empty()) return true;
    static const std::string kEnterFrame = "enterFrame";
    if (runtime_ && runtime_->wouldCallListeners(kEnterFrame)) return true;
    return std::any_of(hooks_->begin(), hooks_->end(),
                       [](const Hook& hook) { return !hook.wantsFrame || hook.wantsFrame(); });
}

double Loop::nextDueTime() const {
    if (!deferred_.empty()) return now_;
    if (queue_.empty()) return std::numeric_limits<double>::infinity();
    return queue_.begin()->first.first;
}

double Loop::nextWakeTime() const {
    if (!deferred_.empty()) return now_;
    for (const auto& [key, call] : queue_) {
        if (!call->late_) return key.first;
    }
    return std::numeric_limits<double>::infinity();
}

bool Loop::skip(double elapsedMs) {
    if (!std::isfinite(elapsedMs) || elapsedMs < 0) throw Error("skip: elapsed time must be a number >= 0");
    if (stepping_) throw Error("skip: a frame cannot be skipped while one is stepped");
    const double frameEnd = now_ + elapsedMs;
    // The horizon a step would fire calls up to.
    if (nextWakeTime() <= frameEnd + kDueTolerance || isFrameWanted()) return false;
    if (nextDueTime() <= frameEnd + kDueTolerance) {
        // Calls that may fire late fall due in it: they fire here as the step would fire them.
        frameStart_ = now_;
        stepping_ = true;
        const bool calm = runDueCalls(frameEnd, true);
        if (!calm || isFrameWanted()) {
            // They gave the frame work: it is stepped after all, from where they left it (a 0 ms
            // call they armed waits for the next frame, as in a step).
            runDueCalls(frameEnd);
            finishStep(frameEnd);
            stepping_ = false;
            return true;
        }
        stepping_ = false;
    }
    now_ = std::max(now_, frameEnd);
    lastFrameEventTime_ = now_;
    return true;
}

Loop::FrameHookId Loop::addFrameHook(std::function<void()> hook, std::function<bool()> wantsFrame) {
    if (!hook) throw Error("addFrameHook: hook cannot be empty");
    const FrameHookId id = nextHookId_++;
    writableHooks().push_back(
        Hook{id, std::make_shared<std::function<void()>>(std::move(hook)), std::move(wantsFrame)});
    return id;
}

Subscription Loop::listenFrames(std::function<void()> hook, std::function<bool()> wantsFrame) {
    const FrameHookId id = addFrameHook(std::move(hook), std::move(wantsFrame));
    return Subscription(lifetime_.weakRef(this), [id](Loop& loop) { loop.removeFrameHook(id); });
}

void Loop::removeFrameHook(FrameHookId id) {
    if (std::none_of(hooks_->begin(), hooks_->end(), [id](const Hook& h) { return h.id == id; })) return;
    std::erase_if(writableHooks(), [id](const Hook& h) { return h.id == id; });
}

std::vector<Loop::Hook>& Loop::writableHooks() {
    if (hooks_.use_count() > 1) hooks_ = std::make_shared<std::vector<Hook>>(*hooks_);
    return *hooks_;
}

Value Loop::performWithDelay(double delayMs, const Function& listener, int iterations) {
    return timers().performWithDelay(delayMs, listener, iterations);
}

void Loop::cancel(const Value& handle) { timers().cancel(handle); }
void Loop::pause(const Value& handle) { timers().pause(handle); }
void Loop::resume(const Value& handle) { timers().resume(handle); }

TimerService& Loop::timers() { return *timers_; }
TimerService& Loop::platformTimers() { return *platformTimers_; }

std::shared_ptr<TimerService> Loop::setTimers(std::shared_ptr<TimerService> service) {
    std::shared_ptr<TimerService> previous = std::move(timers_);
    timers_ = service ? std::move(service) : platformTimers_;
    return previous;
}

DelayedCallPtr Loop::performWithDelayBase(double delayMs, const Function& listener, int iterations) {
    if (!listener) throw Error("performWithDelay: listener cannot be nil");
    if (std::isnan(delayMs)) throw Error("performWithDelay: delay must be a number");
    auto call = std::shared_ptr<DelayedCall>(new DelayedCall());
    call->owner_ = id_;
    call->listener_ = listener;
    call->delay_ = std::max(0.0, delayMs);
    call->iterations_ = std::max(0, iterations);
    call->sequence_ = nextSequence_++;
    arm(call, now_ + call->delay_);
    return call;
}

void Loop::cancelBase(const DelayedCallPtr& call) {
    if (!call || ownCall(call)->ended_) return;
    disarm(call);
    call->ended_ = true;
    call->paused_ = false;
    // Lets go of whatever the listener holds; a firing in progress keeps its own copy.
    call->listener_ = Function();
}

void Loop::pauseBase(const DelayedCallPtr& call) {
    if (!call || ownCall(call)->ended_ || call->paused_) return;
    disarm(call);
    call->paused_ = true;
    call->remaining_ = std::max(0.0, call->due_ - now_);
}

void Loop::resumeBase(const DelayedCallPtr& call) {
    if (!call || ownCall(call)->ended_ || !call->paused_) return;
    call->paused_ = false;
    arm(call, now_ + call->remaining_);
    call->remaining_ = 0;
}

DelayedCallPtr Loop::checkHandle(const Value& handle) const {
    if (handle.isNil()) return nullptr;
    auto call = handle.as<DelayedCall>();
    if (!call) throw Error("timer: expected a timer handle, got " + std::string(handle.typeName()));
    return call;
}

const DelayedCallPtr& Loop::ownCall(const DelayedCallPtr& call) const {
    if (call->owner_ != id_) throw Error("timer: the handle belongs to another loop");
    return call;
}

void Loop::arm(const DelayedCallPtr& call, double due) {
    call->due_ = due;
    call->queued_ = true;
    // A 0 ms call armed while calls fire would fire again in this very pass, and one that re-arms
    // itself would never let the frame end: it waits for the next frame instead.
    if (firing_ && due <= now_) {
        deferred_.push_back(call);
    } else {
        queue_.emplace(QueueKey{due, call->sequence_}, call);
    }
}

void Loop::disarm(const DelayedCallPtr& call) {
    if (!call->queued_) return;
    call->queued_ = false;
    if (queue_.erase(QueueKey{call->due_, call->sequence_}) == 0) {
        std::erase(deferred_, call);
    }
}

void Loop::setCanFireLate(const DelayedCallPtr& call, bool late) {
    if (call) ownCall(call)->late_ = late;
}

void Loop::takeDeferredCalls() {
    for (auto& call : deferred_) queue_.emplace(QueueKey{call->due_, call->sequence_}, call);
    deferred_.clear();
}

bool Loop::runDueCalls(double frameEnd, bool lateOnly) {
    // Frames of 1000 / 60 ms add up to a hair below whole milliseconds: a call due within that hair
    // of the frame end belongs to this frame, not the next one.
    const double horizon = frameEnd + kDueTolerance;
    firing_ = true;
    while (!queue_.empty() && queue_.begin()->first.first <= horizon) {
        if (lateOnly && !queue_.begin()->second->late_) {
            firing_ = false;
            return false;
        }
        DelayedCallPtr call = queue_.begin()->second;
        queue_.erase(queue_.begin());
        call->queued_ = false;
        // Each firing sees the clock at its own due time, so what a callback measures or arms
        // from it keeps the exact period however long the frame was.
        now_ = std::max(now_, call->due_);
        fire(call);
    }
    firing_ = false;
    return true;
}

void Loop::fire(const DelayedCallPtr& call) {
    ++call->count_;
    const bool last = !call->isInfinite() && call->count_ >= call->iterations_;
    if (last) {
        call->ended_ = true;
    } else {
        // Armed before the callback runs, so that a cancel or a pause inside it finds the call armed
        // and stops it. The next due time follows the schedule, not the moment of firing.
        arm(call, call->due_ + call->delay_);
    }
    auto event = Table::make({{"name", "timer"},
                              {"time", now_},
                              {"count", call->count_},
                              {"source", Value(std::static_pointer_cast<Object>(call))}});
    const Function listener = call->listener_;
    runGuarded([&] { listener(Values{Value(event)}); });
    if (call->ended_) call->listener_ = Function();
}

void Loop::dispatchEnterFrame() {
    // Nobody to tell (no listener, or only listeners at rest with nothing to do): the event is not
    // even made.
    static const std::string kEnterFrame = "enterFrame";
    if (!runtime_ || !runtime_->wouldCallListeners(kEnterFrame)) return;
    auto event = Table::make({{"name", "enterFrame"}, {"time", now_}, {"frame", static_cast<double>(frame_)}});
    runGuarded([&] { runtime_->dispatchEvent(event); });
}

void Loop::runFrameHooks() {
    // A snapshot, so a hook may add or remove hooks; a removed hook not yet reached is skipped.
    const std::shared_ptr<const std::vector<Hook>> snapshot = hooks_;
    for (const Hook& hook : *snapshot) {
        const bool stillThere = hooks_ == snapshot || std::any_of(hooks_->begin(), hooks_->end(),
                                                                  [&](const Hook& h) { return h.id == hook.id; });
        if (stillThere) runGuarded(*hook.body);
    }
}

}  // namespace qk
