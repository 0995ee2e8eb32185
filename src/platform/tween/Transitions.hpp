#pragma once

// The platform's property tweens (the system's `transition` library): a tween runs number properties
// of a target from where they are to given values (`to`), or from given values to where they are
// (`from`), over a time with an easing, after a delay, a number of times; it can be paused, resumed
// and cancelled, one by one, by target, by tag or all together. `dissolve` cross-fades two display
// objects.
//
// Targets are display objects (their properties by name: x, y, alpha, xScale, yScale, rotation,
// width, height, anchorX, maskX, ... and their other number fields), plain tables (their number
// fields) and objects of the program's own that expose named numbers (`TweenTarget`). A tween holds
// a display object weakly: when it has been removed (or is gone), the tween is cancelled on its next
// step and its cancel callback runs, so owners waiting on either end are never left waiting. Tables
// and program targets are held by the tween while it runs.
//
// Timing. The service steps every running tween from a frame hook of the loop, at the loop's time:
// start values are taken when the delay has passed (after it, for `from`, the target jumps to the
// given values); the easing gives the values in between; a tween's last step sets exactly its end
// values, however long the frame. Repeats start again from the start values. Callbacks get the
// target (onStart, onComplete, onCancel, onPause, onResume, onRepeat) and may start, pause or cancel
// tweens; tweens started inside a step are stepped from the next frame on.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Value.hpp"
#include "platform/tween/Easing.hpp"

namespace qk {

class Loop;
class DisplayObject;

class TweenTarget : public Object {
public:
    std::string typeName() const override { return "TweenTarget"; }

    // The current value of a number property; nothing when the target has no such number.
    virtual std::optional<double> get(const std::string& name) const = 0;
    virtual void set(const std::string& name, double value) = 0;
    // False once the target is gone; the tween is then cancelled.
    virtual bool alive() const { return true; }
    // What callbacks receive and what `cancel (target)` compares with.
    virtual Value value() const = 0;

    // A display object (held weakly), a table (held) or a TweenTarget object itself. Null for
    // anything else.
    static std::shared_ptr<TweenTarget> fromValue(const Value& value);
    static std::shared_ptr<TweenTarget> of(const std::shared_ptr<DisplayObject>& object);
    static std::shared_ptr<TweenTarget> of(const TablePtr& table);
};
using TweenTargetPtr = std::shared_ptr<TweenTarget>;

struct TweenParams {
    using Callback = std::function<void(const Value& target)>;

    double time = 500;
    double delay = 0;
    // Linear when empty.
    Easing easing;
    // Runs; 0 or less for ever.
    int iterations = 1;
    // The values are changes to the current ones rather than end values.
    bool delta = false;
    std::string tag;
    std::vector<std::pair<std::string, double>> properties;
    Callback onStart, onComplete, onCancel, onPause, onResume, onRepeat;

    // From the system's params table: `time`, `delay`, `transition` (an easing function or name),
    // `iterations`, `delta`, `tag`, the callbacks (functions called with the target) and every other
    // number field as a property. Raises qk::Error for a params value that is not a table; an
    // unknown easing name is logged and linear is used.
    static TweenParams fromValue(const Value& params);
};

class Tween : public Object {
public:
    std::string typeName() const override { return "Transition"; }

    bool isPaused() const { return paused_; }
    bool isCompleted() const { return completed_; }
    bool isCancelled() const { return cancelled_; }
    bool hasEnded() const { return completed_ || cancelled_; }
    const std::string& tag() const { return tag_; }
    // The first target (nil once it is gone).
    Value target() const;

private:
    friend class Transitions;
    struct Track {
        TweenTargetPtr target;
        std::vector<std::pair<std::string, double>> given;  // as asked
        std::vector<std::string> names;                     // the ones the target has
        std::vector<double> begin;
        std::vector<double> end;
    };
    bool fromMode_ = false;
    // A cross-dissolve: the second track's target is made transparent when the tween starts.
    bool dissolve_ = false;
    std::vector<Track> tracks_;
    TweenParams params_;
    std::string tag_;
    double startTime_ = 0;  // when the delay ends, shifted by pauses
    double pausedAt_ = 0;
    int iteration_ = 0;
    bool started_ = false;
    bool paused_ = false;
    bool completed_ = false;
    bool cancelled_ = false;
};
using TweenPtr = std::shared_ptr<Tween>;

class Transitions {
public:
    // The loop must outlive the service.
    explicit Transitions(Loop& loop);
    ~Transitions();
    Transitions(const Transitions&) = delete;
    Transitions& operator=(const Transitions&) = delete;

    // The service the program's code reaches (set by whoever makes the engine).
    static Transitions* current();
    static void setCurrent(Transitions* transitions);

    // Raise qk::Error for a null target.
    TweenPtr to(const TweenTargetPtr& target, TweenParams params);
    TweenPtr from(const TweenTargetPtr& target, TweenParams params);
    // `out` fades to transparent while `in` fades from transparent to opaque.
    TweenPtr dissolve(const std::shared_ptr<DisplayObject>& out, const std::shared_ptr<DisplayObject>& in,
                      double time = 500, double delay = 0);

    // The dynamic forms: (target, params table) -> the tween as a value. Raise qk::Error "bad
    // argument #1 to 'to' (display object or table expected, got nil)" and the like.
    Value to(const Value& target, const Value& params);
    Value from(const Value& target, const Value& params);
    Value dissolve(const Value& out, const Value& in, const Value& time, const Value& delay);

    // `what` is a tween, a target (every tween of it), a tag, or nil (every tween). Answer how
    // many tweens were affected; finished tweens are not.
    int cancel(const Value& what = Value());
    int pause(const Value& what = Value());
    int resume(const Value& what = Value());
    int cancel(const TweenPtr& tween);
    int pause(const TweenPtr& tween);
    int resume(const TweenPtr& tween);

    // Tweens not yet finished (paused ones included).
    std::size_t runningCount() const;
    // Steps every running tween to the loop's time; the frame hook does this after every frame.
    void step();

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace qk
