#pragma once

// Keyed slots over the platform's property tweens (`addControlsToTable` of QKTransition), and the
// six slot operations that both sets of tween slots answer (this one and the tween engine's).
//
// An object holds its tweens under keys so that it can pause, resume or cancel one by its key or
// all at once, and so that its game-object lifecycle can. When an object gets both sets, the set
// added last answers the six operations (`TransitionControls::of`), while each set keeps filling its
// own slots.

#include <functional>
#include <memory>
#include <string_view>

#include "platform/ScopedSeam.hpp"
#include "platform/Value.hpp"

namespace qk {

// pauseTransition, pauseAllTransitions, resumeTransition, resumeAllTransitions, cancelTransition,
// cancelAllTransitions: a key without a tween is ignored by all of them.
class TransitionControls {
public:
    virtual ~TransitionControls() = default;
    virtual void pauseTransition(const Value& key) = 0;
    virtual void resumeTransition(const Value& key) = 0;
    virtual void cancelTransition(const Value& key) = 0;
    virtual void pauseAllTransitions() = 0;
    virtual void resumeAllTransitions() = 0;
    virtual void cancelAllTransitions() = 0;

    // The set that answers the six operations on an object, or null.
    static std::shared_ptr<TransitionControls> of(const Value& object);
    // Makes `controls` the set that answers them (the set added last).
    static void setAnswering(const Value& object, std::shared_ptr<TransitionControls> controls);
};

// The platform's property tweens as the library reaches them (to, from, dissolve, pause, resume,
// cancel and the named easings of the platform's convention). Without a service installed
// (QKTransition::ScopedPlatformTweens), the running engine's own property tweens
// (`Transitions::current()`) are used; tests install fakes.
class PlatformTweens {
public:
    virtual ~PlatformTweens() = default;
    virtual Value to(const Value& target, const TablePtr& params) = 0;
    virtual Value from(const Value& target, const TablePtr& params) = 0;
    // Fades `out` to transparent while `in` fades in; time and delay in ms, nil for the defaults.
    virtual Value dissolve(const Value& out, const Value& in, const Value& time, const Value& delay) = 0;
    // What the platform's pause, resume and cancel take: a tween, a target (its tweens), a tag, or
    // nil for every tween.
    virtual void pause(const Value& what) = 0;
    virtual void resume(const Value& what) = 0;
    virtual void cancel(const Value& what) = 0;
    // The platform's easing function of that name, nil when it has none.
    virtual Value easing(std::string_view name) = 0;
};

class PlatformTransitionSlots;

// The module: stands in for the platform's tween service and gives objects platform tween slots.
class QKTransition {
public:
    // Installs a service in place of the engine's property tweens for the guard's life (null stands
    // for them) and puts back the one before it.
    class ScopedPlatformTweens : public ScopedSeam<std::shared_ptr<PlatformTweens>> {
    public:
        explicit ScopedPlatformTweens(std::shared_ptr<PlatformTweens> service);
    };
    // Installs a service in place of the one in use for the rest of the running engine's life; when
    // the engine's loop ends, the one before it is put back. Answers the service it replaced: the one
    // installed before, or a stand-in for the engine's own property tweens when none was. A guard
    // (ScopedPlatformTweens) meant to outlast the run is installed before the run starts.
    static std::shared_ptr<PlatformTweens> setPlatformTweens(std::shared_ptr<PlatformTweens> service);
    // The service in use; raises qk::Error when there is none.
    static PlatformTweens& platform();
    static bool hasPlatform();

    // The platform service's own members; pause, resume and cancel without an argument act on every
    // tween, as the platform's do.
    static Value to(const Value& target, const TablePtr& params);
    static Value from(const Value& target, const TablePtr& params);
    static Value dissolve(const Value& out, const Value& in, const Value& time = {}, const Value& delay = {});
    static void pause(const Value& what = {});
    static void resume(const Value& what = {});
    static void cancel(const Value& what = {});

    // Gives an object platform tween slots (they answer the six slot operations from now on) and
    // answers them. Also known as `addTransitionControlsToTable` and, asked of this module,
    // `addImprovedTransitionControlsToTable`.
    static std::shared_ptr<PlatformTransitionSlots> addControlsToTable(const Value& object);
    static std::shared_ptr<PlatformTransitionSlots> addTransitionControlsToTable(const Value& object) {
        return addControlsToTable(object);
    }
    static std::shared_ptr<PlatformTransitionSlots> addImprovedTransitionControlsToTable(const Value& object) {
        return addControlsToTable(object);
    }
    // The platform slots of an object, or null.
    static std::shared_ptr<PlatformTransitionSlots> slots(const Value& object);
};

class PlatformTransitionSlots : public TransitionControls {
public:
    PlatformTransitionSlots();

    // key -> platform tween, held weakly.
    const TablePtr& transitions() const { return transitions_; }

    // Stores a platform tween made elsewhere; a tween already under the key is cancelled first.
    // Without a key the next integer index is used. Answers the key.
    Value addTransitionHandle(const Value& handle, const Value& key = {});
    // Cancels the tween under the key, starts a platform tween to (or from) the params on the target
    // and stores it. When the params carry both onComplete and onCancel, the platform gets a copy in
    // which a completed tween never reports a cancel; the caller's table is not changed.
    Value transitionTo(const Value& target, const TablePtr& params, const Value& key = {});
    Value transitionFrom(const Value& target, const TablePtr& params, const Value& key = {});

    void pauseTransition(const Value& key) override;
    void resumeTransition(const Value& key) override;
    // The platform's cancel; the slot is cleared.
    void cancelTransition(const Value& key) override;
    void pauseAllTransitions() override;
    void resumeAllTransitions() override;
    // Cancels every held tween; the entries stay until the tweens are released.
    void cancelAllTransitions() override;

private:
    Value store(const Value& handle, const Value& key);
    Value nextKey(const Value& key) const;

    TablePtr transitions_;
};

}  // namespace qk
