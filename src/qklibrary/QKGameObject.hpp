#pragma once

// Game objects: a table or an object (a display group, say) with a lifecycle (dead, alive, paused)
// that is started, paused, resumed and stopped as a whole with its children, its keyed timers and
// its keyed tweens, and that can follow signals of a hub that pause, resume or stop it.
//
// The lifecycle is one state machine definition shared by every game object:
//   dead   --start-->  alive   (start)
//   alive  --pause-->  paused  (pause)
//   alive  --stop--->  dead    (stop)
//   paused --resume--> alive   (resume)
//   paused --stop--->  dead    (resume, then stop, both with the stop's arguments)
// Any other input is ignored.
//
// Ownership: a parent holds its children weakly (a child nothing else holds drops out unnoticed); a
// child holds its parent strongly. The hub follows a game object's signals through observer pairs,
// so it never keeps one alive either.

#include <memory>
#include <vector>

#include "platform/Value.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKStateMachine.hpp"

namespace qk {

inline constexpr const char* kStateDead = "kStateDead";
inline constexpr const char* kStateAlive = "kStateAlive";
inline constexpr const char* kStatePaused = "kStatePaused";
inline constexpr const char* kInputStart = "kInputStart";
inline constexpr const char* kInputStop = "kInputStop";
inline constexpr const char* kInputPause = "kInputPause";
inline constexpr const char* kInputResume = "kInputResume";

class GameObject;
using GameObjectPtr = std::shared_ptr<GameObject>;

class QKGameObject {
public:
    // Makes `object` a game object and answers it. `callbacks`: nil or a table with the optional
    // hooks onStart, onStop, onPause, onResume, each called as hook(object, args ...).
    // `notifications`: nil or a table with the signal names `pause`, `resume` and `stop` (or
    // `teardown`) and the hub `notificationsObserver` (the shared hub by default). The object also
    // gets keyed timers and platform tween slots.
    static Value addFeaturesTo(const Value& object, const Value& callbacks = {}, const Value& notifications = {});
    // The game-object feature of a value, or null: "is a game object".
    static GameObjectPtr of(const Value& object);
    static bool isGameObject(const Value& object) { return static_cast<bool>(of(object)); }
    // The lifecycle definition all game objects share.
    static const TablePtr& lifecycleDefinition();
};

class GameObject {
public:
    // The game object itself, or nil once it is gone.
    Value object() const { return owner_.lock(); }
    // `gameObject_machine`: the lifecycle machine, whose owner is the object.
    const StateMachinePtr& machine() const { return machine_; }
    const Value& state() const { return machine_->state(); }
    bool isDead() const { return state() == Value(kStateDead); }
    bool isAlive() const { return state() == Value(kStateAlive); }
    bool isPaused() const { return state() == Value(kStatePaused); }

    // `gameObject_start`, `gameObject_stop`, `gameObject_pause`, `gameObject_resume`: feed the
    // lifecycle; the arguments reach the hook of the transition after the object.
    void start(const Values& args = {});
    void stop(const Values& args = {});
    void pause(const Values& args = {});
    void resume(const Values& args = {});

    // `gameObject_insert`: adopts a child (taking it from another parent) and, unless the option
    // `noAutoSync` is true, brings it into step with this object.
    void insert(const Value& child, const Value& options = {});
    // `gameObject_remove`: forgets a child, leaving its state alone.
    void remove(const Value& child);
    // `gameObject_removeSelf`: leaves the parent.
    void removeSelf();

    // `gameObject_parent`.
    const Value& parent() const { return parent_; }
    // `gameObject_children`, the live ones.
    std::vector<Value> children() const;
    bool hasChild(const Value& child) const;

    // `gameObject_onStart` ... and the signals followed.
    const Value& onStart() const { return onStart_; }
    const Value& onStop() const { return onStop_; }
    const Value& onPause() const { return onPause_; }
    const Value& onResume() const { return onResume_; }
    const Value& notificationsObserver() const { return hub_; }
    const Value& pauseNotification() const { return pauseSignal_; }
    const Value& resumeNotification() const { return resumeSignal_; }
    const Value& stopNotification() const { return stopSignal_; }

private:
    friend class QKGameObject;
    friend struct GameObjectLifecycle;

    enum class Op { Start, Stop, Pause, Resume };
    void feed(const char* input, const Values& args);
    void childrenPass(Op op);
    void callHook(const Value& hook, const Value& params);
    void follow(const Value& signal, const Function& method);
    void unfollow(const Value& signal, const Function& method);
    void pauseTimersAndTransitions();
    void resumeTimersAndTransitions();
    void stopTimersAndTransitions();

    // The transition steps.
    void doStart(const Value& params);
    void doPause(const Value& params);
    void doStop(const Value& params);
    void doResume(const Value& params);

    WeakRef owner_;
    StateMachinePtr machine_;
    Value onStart_, onStop_, onPause_, onResume_;
    Value hub_;
    Value pauseSignal_, resumeSignal_, stopSignal_;
    TablePtr children_ = Table::makeWeak(Table::Weakness::Keys);
    Value parent_;
};

}  // namespace qk
