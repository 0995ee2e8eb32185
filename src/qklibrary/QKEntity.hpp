#pragma once

// The older lifecycle feature, driven only by game-wide signals on the shared hub: an entity
// follows the pause, resume, restart, game-over and exit signals from `init` until `finish`, and
// pauses, resumes and stops its keyed timers and tween-engine slots with them.

#include <memory>
#include <string>

#include "platform/Value.hpp"
#include "qklibrary/QKFeatures.hpp"

namespace qk {

class Entity;

class QKEntity {
public:
    // The five signal names are globals a game that uses entities defines; by default each is its
    // own name.
    struct Signals {
        std::string pause = "kPauseNotification";
        std::string resume = "kResumeNotification";
        std::string restart = "kRestartNotification";
        std::string gameOver = "kGameOverNotification";
        std::string exitGame = "kExitGameNotification";
    };
    static Signals& signals();

    // Gives `object` keyed timers, tween-engine slots and the entity operations, with the optional
    // callbacks onInit, onPause, onResume and onFinish (each called with the object); answers it.
    static std::shared_ptr<Entity> extend(const Value& object, const Value& callbacks = {});
    static std::shared_ptr<Entity> of(const Value& object);
};

class Entity {
public:
    bool isInitialized() const { return initialized_; }
    bool isFinished() const { return finished_; }

    // Follows the five signals on the shared hub, then onInit; once only, and never after finish.
    void init();
    // pauseAllTimers, pauseAllTransitions, onPause; keeps no state.
    void doPause();
    // resumeAllTimers, resumeAllTransitions, onResume.
    void resume();
    // stopAllTimers, cancelAllTransitions, stops following, onFinish; once only.
    void finish();
    // finish, then back to new, then init.
    void restart();

    // The entity itself, or nil once it is gone.
    Value object() const { return owner_.lock(); }

private:
    friend class QKEntity;
    void call(const Value& callback);
    void follow(bool on);

    WeakRef owner_;
    Value onInit_, onPause_, onResume_, onFinish_;
    bool initialized_ = false;
    bool finished_ = false;
};

}  // namespace qk
