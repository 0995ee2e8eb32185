#pragma once

// The library's own tween engine: animates numeric properties of a display object (its typed
// properties), of a plain table (its number fields), of a physics body (linear velocity) or of a
// joint (target point) from their current values to targets, with a named easing, a delay, loops
// that repeat or bounce, and callbacks at the start, at fractions of the time, at each loop and at
// the end. Each tween listens to the frame events itself and takes its time from them.
//
// Ownership: the engine owns every running tween until it ends (one set per engine); the registry
// that `pauseAll`, `resumeAll` and `cancelAll` walk lists them in creation order, and `cancelAll`
// leaves it empty, so a tween started by one of its callbacks runs on outside it. A tween keeps the
// plain table it animates alive while it runs (often nothing else holds it); an object owned
// elsewhere (a display object, a body, a joint) is held weakly, and the tween cancels itself, with a
// warning, once it is gone or removed from the display. Keyed slots hold tweens weakly.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Value.hpp"
#include "qklibrary/QKEasings.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKTransition.hpp"

namespace qk {

class Loop;

// The 17 tweenable properties, in the fixed order in which they are read and written.
enum class TweenProperty {
    x,
    y,
    width,
    height,
    xScale,
    yScale,
    alpha,
    rotation,
    maskX,
    maskY,
    maskScaleX,
    maskScaleY,
    maskRotation,
    vx,
    vy,
    targetX,
    targetY,
};
inline constexpr std::size_t kTweenPropertyCount = 17;
// The parameter name of a property ("x", "maskScaleY", ...).
const char* tweenPropertyName(TweenProperty property);

// A physics body whose linear velocity can be tweened (vx, vy).
class LinearVelocityBody {
public:
    virtual ~LinearVelocityBody() = default;
    // Nothing when the body cannot report its velocity now.
    virtual std::optional<std::pair<double, double>> getLinearVelocity() const = 0;
    virtual bool canSetLinearVelocity() const { return true; }
    virtual void setLinearVelocity(double vx, double vy) = 0;
};

// A joint whose target point can be tweened (targetX, targetY).
class JointTarget {
public:
    virtual ~JointTarget() = default;
    virtual std::pair<double, double> getTarget() const = 0;
    virtual void setTarget(double x, double y) = 0;
};

class ImprovedTransitionSlots;

// The parameters of a tween, read once from the table `to` is given. Each target is the value the
// property goes to (the offset by which it goes, with `delta`); a property without one takes no part.
struct ImprovedTweenOptions {
    struct Curve {
        Function curve;
        double startT = 0;
    };
    struct FractionListener {
        double fraction = 0;
        Function listener;
    };

    std::array<std::optional<double>, kTweenPropertyCount> targets{};
    bool delta = false;
    // Followed only without `delta`.
    std::optional<Curve> parametrizedCurve, parametrizedCurveTarget;
    std::string transition = "linear";
    // Nothing: the bounce partner of `transition`.
    std::optional<std::string> transitionBounce;
    double time = 500;
    double delay = 0;
    int loopCount = 0;
    std::string loopDirection = "forward";
    Function onStart, onComplete, onStop, onCancel, onLoop;
    std::vector<FractionListener> onFrac;

    // Parameters of the wrong type take their defaults, as `params.time or 500` does, except a
    // property target: one that is not a number raises "QKTransitionImproved : to - x expects a
    // number, got string" (NaN and the infinities are numbers here). Nil gives the defaults.
    static ImprovedTweenOptions fromValue(const Value& params);

    ImprovedTweenOptions& target(TweenProperty property, double value) {
        targets[static_cast<std::size_t>(property)] = value;
        return *this;
    }
};

class QKTransitionImproved {
public:
    class Tween;
    using TweenPtr = std::shared_ptr<Tween>;

    // The typed face of `to`: a tween of the object towards the options, start values taken now.
    // Raises "QKTransitionImproved : to - expected an object to tween, got <type>" for an object
    // that is neither a table nor an object of the program.
    static TweenPtr to(const Value& object, const ImprovedTweenOptions& options);

    // The dynamic face: a tween of the object towards the params, read by
    // `ImprovedTweenOptions::fromValue`: the properties (absolute targets, offsets with `delta`),
    // `parametrizedCurve` and `parametrizedCurveTarget` ({startT, curve}), `transition` (easing
    // name, "linear" by default), `transitionBounce`, `time` (500), `delay` (0), `loopCount` (0),
    // `loopDirection` ("forward" or "bounce"), `onStart`, `onComplete`, `onStop`, `onCancel`,
    // `onLoop` (each called with the object) and `onFrac` (one {fraction, listener} or a list;
    // listener(object, fraction)). The object is checked before the params.
    static TweenPtr to(const Value& object, const TablePtr& params);
    // The object jumps to the params (or by them, with `delta`) and tweens back to where it was; the
    // params table is changed in place.
    static TweenPtr from(const Value& object, const TablePtr& params);

    static void cancel(const QKTransitionImproved::TweenPtr& tween);
    static void pause(const QKTransitionImproved::TweenPtr& tween);
    static void resume(const QKTransitionImproved::TweenPtr& tween);
    // Over the registry, newest first; `cancelAll` leaves an empty registry (tweens its callbacks
    // start run on, outside it).
    static void cancelAll();
    static void pauseAll();
    static void resumeAll();
    // The live tweens of the running engine, in creation order.
    static std::vector<TweenPtr> registry();

    // Gives an object tween slots over this engine (they answer the six slot operations from now on)
    // and answers them. Also known as `addTransitionControlsToTable` and `addControlsToTable`.
    static std::shared_ptr<ImprovedTransitionSlots> addImprovedTransitionControlsToTable(const Value& object);
    static std::shared_ptr<ImprovedTransitionSlots> addTransitionControlsToTable(const Value& object) {
        return addImprovedTransitionControlsToTable(object);
    }
    static std::shared_ptr<ImprovedTransitionSlots> addControlsToTable(const Value& object) {
        return addImprovedTransitionControlsToTable(object);
    }
    // The tween slots of an object, or null.
    static std::shared_ptr<ImprovedTransitionSlots> slots(const Value& object);

    static constexpr const char* kModuleName = "QKTransitionImproved";
    // Registers the module under libPath .. "QKTransitionImproved" unless the name has a definition:
    // `to` and `from` (object, params) answering the tween, `cancel`, `pause`, `resume` (tween; anything
    // else does nothing), `cancelAll`, `pauseAll`, `resumeAll` and the three names of
    // `addImprovedTransitionControlsToTable` (object). Params that are not a table read as none.
    static void defineModule(const std::string& libPath);
};

class QKTransitionImproved::Tween : public Object {
public:
    std::string typeName() const override { return "Transition"; }

    struct Track {
        bool active = false;  // the property takes part
        double start = 0;
        double end = 0;
        double delta = 0;
    };
    struct Fraction {
        double fraction = 0;
        Function listener;
        bool used = false;
    };

    // The animated object, or nil once it is gone.
    Value obj() const { return object_.lock(); }
    const Track& track(TweenProperty property) const { return tracks_[static_cast<std::size_t>(property)]; }
    const std::string& transitionEasing() const { return easingName_; }
    const std::string& transitionEasingBounce() const { return bounceName_; }
    double time() const { return time_; }
    double delay() const { return delay_; }
    double prevTime() const { return prevTime_; }
    // Milliseconds counted so far, the delay included.
    double timePassed() const { return timePassed_; }
    int loopCount() const { return loopCount_; }
    const std::string& loopDirection() const { return loopDirection_; }
    const std::vector<Fraction>& onFrac() const { return fractions_; }
    // False while paused.
    bool isActive() const { return isActive_; }
    // The tween has ended (completed or cancelled); the system's field is `canceled`.
    bool hasEnded() const { return ended_; }

    // Scales the time that passes for this tween (1 by default).
    double timeScale = 1;

    void pause() { isActive_ = false; }
    void resume() { isActive_ = true; }
    void cancel() { end(false); }
    // Writes the end values, runs the pending fraction listeners and ends as completed.
    void complete();
    // Writes the values at `elapsed` ms into the cycle.
    void step(double elapsed);
    // Turns to the next cycle.
    void loop();
    // Swaps start and end, the easings and the fractions (bounce loops).
    void revert();

private:
    friend class QKTransitionImproved;
    Tween() = default;

    void onFrame(double frameTime);
    void end(bool completing);
    void call(const Value& callback);
    void firePendingFractions();
    void writeValues(const std::array<double, kTweenPropertyCount>& values, const Value& object);
    void applyCurves(double at, const Value& object);
    bool objectIsGone(const Value& object) const;

    WeakRef object_;
    bool display_ = false;
    bool joint_ = false;
    std::array<Track, kTweenPropertyCount> tracks_{};
    Function curve_;
    double startT_ = 0;
    Function curveTarget_;
    double startTTarget_ = 0;
    std::string easingName_ = "linear";
    std::string bounceName_ = "linear";
    improvedEasing::Easing easing_ = improvedEasing::linear;
    double time_ = 500;
    double delay_ = 0;
    Value onStart_, onComplete_, onStop_, onCancel_, onLoop_;
    std::vector<Fraction> fractions_;
    double prevTime_ = 0;
    double timePassed_ = 0;
    int loopCount_ = 0;
    std::string loopDirection_ = "forward";
    bool isActive_ = true;
    bool ended_ = false;
    bool started_ = false;
    Function frameListener_;
    std::weak_ptr<void> registry_;
};

// Tween slots over the engine: `qktransitions` holds tweens by key, weakly.
class ImprovedTransitionSlots : public TransitionControls {
public:
    ImprovedTransitionSlots();

    const TablePtr& qktransitions() const { return qktransitions_; }

    // With a string key the tween held under it is cancelled and the new one takes the slot; with
    // any other key (nil included) the tween goes to the next integer index. Answers the key.
    Value startTransition(const Value& key, const QKTransitionImproved::TweenPtr& tween);
    Value startTransition(const QKTransitionImproved::TweenPtr& tween) { return startTransition(Value(), tween); }
    // The tween under a key, or null (an ended tween nothing else holds reads as empty).
    QKTransitionImproved::TweenPtr transition(const Value& key) const;

    void pauseTransition(const Value& key) override;
    void resumeTransition(const Value& key) override;
    // Cancels the key's tween; the entry stays until the ended tween is released.
    void cancelTransition(const Value& key) override;
    void pauseAllTransitions() override;
    void resumeAllTransitions() override;
    void cancelAllTransitions() override;

private:
    TablePtr qktransitions_;
};

}  // namespace qk
