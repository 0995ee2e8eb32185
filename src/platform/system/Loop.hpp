#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"

namespace qk {

class Runtime;

// One delayed call of the platform's own timer service. The loop owns every armed call (a call
// nobody holds still fires); a paused call is held only by its handles. Handles travel in Values
// as objects of type "Timer".
class DelayedCall : public Object {
public:
    std::string typeName() const override { return "Timer"; }

    double delay() const { return delay_; }
    // Iterations wanted; 0 means for ever.
    int iterations() const { return iterations_; }
    bool isInfinite() const { return iterations_ == 0; }
    // Firings so far.
    int firings() const { return count_; }
    bool isPaused() const { return paused_; }
    // Cancelled, or its last iteration has fired.
    bool hasEnded() const { return ended_; }
    // Loop time (ms since start) at which the next firing is due; meaningless while paused or ended.
    double dueTime() const { return due_; }
    // While paused: the milliseconds that were left when it was paused.
    double remainingTime() const { return remaining_; }
    // Whether its firings may wait for a frame that is stepped anyway (Loop::setCanFireLate).
    bool canFireLate() const { return late_; }

private:
    friend class Loop;
    DelayedCall() = default;

    std::uint64_t owner_ = 0;  // the id of the loop that made it
    Function listener_;
    double delay_ = 0;
    int iterations_ = 1;
    int count_ = 0;
    double due_ = 0;
    double remaining_ = 0;
    std::uint64_t sequence_ = 0;  // creation order breaks ties between calls due at the same time
    bool paused_ = false;
    bool ended_ = false;
    bool queued_ = false;
    bool late_ = false;
};
using DelayedCallPtr = std::shared_ptr<DelayedCall>;

// The entry points of delayed calls as everything above the platform reaches them (through
// Loop::performWithDelay, cancel, pause and resume). The platform's own service is the loop's base
// delayed calls; a library module may install its own service in its place (pausable timers) and
// keep reaching the platform's through Loop::platformTimers(). Handles are whatever the installed
// service makes, carried as Values.
class TimerService {
public:
    virtual ~TimerService() = default;
    // Delay in ms (negative counts as 0); iterations 1 by default, 0 or any negative for ever. The
    // listener gets {name = "timer", time, count, source = handle}.
    virtual Value performWithDelay(double delayMs, const Function& listener, int iterations) = 0;
    // Nil is ignored; cancelling, pausing or resuming an ended call does nothing.
    virtual void cancel(const Value& handle) = 0;
    virtual void pause(const Value& handle) = 0;
    virtual void resume(const Value& handle) = 0;
};

// How runFor paces its frames: every one stepped, or only those with something to do (see Loop).
enum class FramePace { EveryFrame, AsNeeded };

// The engine clock and the frame loop. Time is whatever `step` says: nothing here reads a real
// clock, so tests and the headless backend step frames by hand; the SDL backend steps by the time
// that really passed.
//
// One step, in this order:
// 1. the delayed calls that fall due up to the end of the frame fire in due order, each seeing the
//    clock at its own due time (a repeating call crossed by a long frame fires once per period; a
//    call armed by a callback fires in the same frame when it falls due inside it, except a 0 ms
//    call, which waits for the next frame so that a call re-arming itself cannot spin);
// 2. the clock reaches the end of the frame, the frame count goes up and "enterFrame"
//    {name = "enterFrame", time, frame} goes to the runtime;
// 3. the frame hooks run (the backend renders there).
// An exception escaping a delayed call, a frame listener or a hook is reported through runGuarded
// and the loop goes on.
//
// Frames with nothing to do. A frame wants stepping when a delayed call falls due in it (one that
// may not fire late: see below), a 0 ms call waits for it, an "enterFrame" listener would be called
// (one awake, or one at rest whose test says it has work: see EventDispatcher) or a frame hook wants
// it. Any other frame may be skipped: its time passes (`skip`) and nothing runs, which changes
// nothing that stepping it would have changed. The window skips such frames and sleeps until the
// next delayed call or input; tests do the same with runFor(ms, FramePace::AsNeeded).
//
// Calls that may fire late. A delayed call so marked (`setCanFireLate`) does not by itself give its
// frame work: a frame in which only such calls fall due may still be skipped, and the calls then
// fire in the skip, in due order and each at its own due time, exactly as a step would fire them.
// When one of them gives the frame work after all (a frame is wanted once they have fired, or a call
// that may not fire late falls due among them), the skip goes on as the step of that frame. The
// window sleeps until `nextWakeTime`, which passes over such calls, and lets the skipped time pass
// before it handles input or steps, so they fire before anything that comes after them. Whoever
// marks a call states that running it late, together with others, changes nothing anyone sees:
// what shows needs no frame of its own (it arms a call that may not fire late for the frame in which
// it does), and whatever reads its effects reads them in a later frame or event.
class Loop {
public:
    static constexpr double kFrameMs = 1000.0 / 60.0;
    // How far past the end of a frame a call may be due and still fire in it (rounding only).
    static constexpr double kDueTolerance = 1e-6;

    // The runtime receives "enterFrame"; it must outlive the loop (the engine owns both). Without
    // one no frame event is sent.
    explicit Loop(Runtime* runtime = nullptr);
    ~Loop();
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    void setRuntime(Runtime* runtime) { runtime_ = runtime; }
    Runtime* runtime() const { return runtime_; }

    // Milliseconds since start.
    double now() const { return now_; }
    // Frames stepped so far (skipped frames are not counted).
    std::uint64_t frame() const { return frame_; }
    // The clock when the frame in progress began: the end of the frame before it, stepped or
    // skipped. Between frames, now. (What a hook that measures the time since its last frame counts
    // from, so that frames skipped while it had nothing to do are not counted twice.)
    double frameStart() const { return stepping_ ? frameStart_ : now_; }
    // The time of the last "enterFrame", counting those of frames stepped without listeners and of
    // frames skipped: while a frame's delayed calls fire and its own "enterFrame" goes out, the time
    // of the frame before; from its hooks on, its own. (What a frame listener that rested would have
    // last been told.)
    double lastFrameEventTime() const { return lastFrameEventTime_; }

    // Raises qk::Error for a negative or non-finite elapsed time.
    void step(double elapsedMs = kFrameMs);
    // Steps 60 fps frames (the last one shorter when needed) until exactly `ms` more have passed.
    // AsNeeded skips each of those frames that has nothing to do, as the window does.
    void runFor(double ms, FramePace pace = FramePace::EveryFrame);

    // Whether the next frame has something to do besides delayed calls falling due in it (see
    // above).
    bool isFrameWanted() const;
    // The loop time at which the earliest armed delayed call is due (now for a 0 ms call waiting for
    // the next frame); infinity when none is armed.
    double nextDueTime() const;
    // The loop time at which the earliest armed delayed call that may not fire late is due: the
    // time the window must wake for (now for a 0 ms call waiting for the next frame); infinity when
    // there is none.
    double nextWakeTime() const;
    // Lets a frame of `elapsedMs` pass without stepping it, when stepping it would do nothing: no
    // frame is wanted and no delayed call that may not fire late falls due in it. The clock moves on
    // as a step would move it; the frame count does not. The calls that may fire late and fall due
    // in it fire; when they give the frame work, it is stepped after all (and answers true). Answers
    // false, and lets no time pass, when the frame has work. Raises qk::Error for a negative or
    // non-finite elapsed time, and during a step.
    bool skip(double elapsedMs = kFrameMs);

    // Hooks run after every frame, in the order added; a hook may add or remove hooks (one removed
    // during a frame that has not been reached yet is skipped). Raises for an empty hook.
    //
    // `wantsFrame` says whether the hook has work for the next frame; without it the hook wants
    // every frame. A hook whose test answers false still runs in every frame that is stepped, and
    // must then change nothing (that is what lets the frame be skipped). The test must not throw nor
    // change the hooks.
    using FrameHookId = std::uint64_t;
    FrameHookId addFrameHook(std::function<void()> hook, std::function<bool()> wantsFrame = {});
    void removeFrameHook(FrameHookId id);
    // The typed face: adds a hook as addFrameHook does and answers the subscription that removes it
    // (the loop is held weakly: a loop that has gone first is forgotten).
    Subscription listenFrames(std::function<void()> hook, std::function<bool()> wantsFrame = {});

    // Delayed calls through the installed service (the platform's own unless replaced).
    Value performWithDelay(double delayMs, const Function& listener, int iterations = 1);
    void cancel(const Value& handle);
    void pause(const Value& handle);
    void resume(const Value& handle);

    // The installed service, and the platform's own one (always the loop's base delayed calls).
    TimerService& timers();
    TimerService& platformTimers();
    // Installs a service in place of the current one and answers the one it replaced (the platform's
    // own service is answered as a non-owning pointer that stays valid while the loop lives). Null
    // puts the platform's own back.
    std::shared_ptr<TimerService> setTimers(std::shared_ptr<TimerService> service);

    // The base delayed calls, typed. Raises qk::Error for a nil listener or a non-finite delay.
    DelayedCallPtr performWithDelayBase(double delayMs, const Function& listener, int iterations = 1);
    // Cancel: the call never fires again. Pause keeps the time that was left; resume arms it again
    // from now with that time. Pausing a paused call or resuming a running one changes nothing. A
    // handle of another loop raises qk::Error.
    void cancelBase(const DelayedCallPtr& call);
    void pauseBase(const DelayedCallPtr& call);
    void resumeBase(const DelayedCallPtr& call);
    // Marks a base call as one that may fire late, or not (see above; calls are made not late).
    // A null call is ignored; a handle of another loop raises qk::Error.
    void setCanFireLate(const DelayedCallPtr& call, bool late);
    // Armed (running) base calls.
    std::size_t activeCallCount() const { return queue_.size() + deferred_.size(); }

private:
    class PlatformTimers;
    using QueueKey = std::pair<double, std::uint64_t>;

    DelayedCallPtr checkHandle(const Value& handle) const;
    const DelayedCallPtr& ownCall(const DelayedCallPtr& call) const;
    void arm(const DelayedCallPtr& call, double due);
    void disarm(const DelayedCallPtr& call);
    void fire(const DelayedCallPtr& call);
    // The 0 ms calls armed while calls fired join the queue: a new frame begins.
    void takeDeferredCalls();
    // Fires the calls due up to the frame end. With `lateOnly`, stops before the first one that may
    // not fire late and answers false; otherwise answers true.
    bool runDueCalls(double frameEnd, bool lateOnly = false);
    // The phases of a step after its calls: the clock reaches the frame end, "enterFrame", hooks.
    void finishStep(double frameEnd);
    void dispatchEnterFrame();
    void runFrameHooks();

    // Ids rather than addresses tell loops apart, so a handle kept from a loop that is gone is never
    // taken for one of a new loop at the same address.
    std::uint64_t id_;
    Runtime* runtime_ = nullptr;
    double now_ = 0;
    std::uint64_t frame_ = 0;
    double frameStart_ = 0;
    double lastFrameEventTime_ = 0;
    bool stepping_ = false;
    bool firing_ = false;
    std::uint64_t nextSequence_ = 1;

    // Armed calls by (due, sequence). `deferred_` holds 0 ms calls armed while calls fire, for the
    // next frame.
    std::map<QueueKey, DelayedCallPtr> queue_;
    std::vector<DelayedCallPtr> deferred_;

    struct Hook {
        FrameHookId id;
        std::shared_ptr<std::function<void()>> body;
        std::function<bool()> wantsFrame;  // empty: every frame
    };
    // Shared with the frame that runs them, which walks it as its snapshot; a change made
    // meanwhile copies it first, so a frame with no change in between copies nothing.
    std::shared_ptr<std::vector<Hook>> hooks_ = std::make_shared<std::vector<Hook>>();
    std::vector<Hook>& writableHooks();
    FrameHookId nextHookId_ = 1;

    std::shared_ptr<PlatformTimers> platformTimers_;
    std::shared_ptr<TimerService> timers_;
    // Last, so that it goes first: a hook released with the loop may end a subscription to it.
    Lifetime lifetime_;
};

}  // namespace qk
