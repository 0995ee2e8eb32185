/*
 * Gives a table or object a life cycle that follows the game's signals. extend adds timer and
 * transition controls and attaches an Entity; init then subscribes it to the signals, which pause,
 * resume, restart or finish it. Each of these steps acts on the controls first and then runs the
 * object's own callback.
 */
#include "qklibrary/QKEntity.hpp"

#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKTimer.hpp"
#include "qklibrary/QKTransitionImproved.hpp"

namespace qk {

namespace {

template <void (Entity::*Operation)()>
const Function& method() {
    return QKNotification::memberMethod<&QKEntity::of, Operation>();
}

}  // namespace

QKEntity::Signals& QKEntity::signals() {
    // One set of names serves all entities. follow reads it at each call, so a name changed
    // between init and finish would make the two use different signals.
    static Signals names;
    return names;
}

std::shared_ptr<Entity> QKEntity::extend(const Value& object, const Value& callbacks) {
    if (!object.isTable() && !object.isObject()) {
        throw Error("ERROR : QKEntity : extend - trying to extend non-table object " + object.toString());
    }
    QKTimer::addTimerControlsToTable(object);
    QKTransitionImproved::addImprovedTransitionControlsToTable(object);
    auto entity = std::make_shared<Entity>();
    // The reference is weak because the entity is attached to this same object; a strong one could
    // make the two keep each other alive.
    entity->owner_ = WeakRef(object);
    if (callbacks.isTable()) {
        entity->onInit_ = callbacks["onInit"];
        entity->onPause_ = callbacks["onPause"];
        entity->onResume_ = callbacks["onResume"];
        entity->onFinish_ = callbacks["onFinish"];
    }
    attachFeature<Entity>(object, entity);
    return entity;
}

std::shared_ptr<Entity> QKEntity::of(const Value& object) { return findFeature<Entity>(object); }

void Entity::call(const Value& callback) {
    if (callback.isFunction()) callback.asFunction()(Values{object()});
}

void Entity::follow(bool on) {
    const auto& hub = QKNotification::shared();
    const QKEntity::Signals& names = QKEntity::signals();
    // One list serves both directions, so finish deregisters the same signal and function pairs
    // that init registered.
    const std::pair<const std::string*, const Function*> pairs[] = {
        {&names.pause, &method<&Entity::doPause>()},   {&names.resume, &method<&Entity::resume>()},
        {&names.restart, &method<&Entity::restart>()}, {&names.gameOver, &method<&Entity::finish>()},
        {&names.exitGame, &method<&Entity::finish>()},
    };
    const Value self = object();
    for (const auto& [signal, fn] : pairs) {
        if (on) {
            hub->register_(Value(*signal), self, Value(*fn));
        } else {
            hub->deregister(Value(*signal), self, Value(*fn));
        }
    }
}

void Entity::init() {
    // A second call does nothing, and neither does a call after finish; only restart clears both
    // flags.
    if (finished_ || initialized_) return;
    follow(true);
    call(onInit_);
    initialized_ = true;
}

void Entity::doPause() {
    const Value self = object();
    // Either set of controls may be absent and is then skipped. The entity's flags are not
    // consulted here, so this also works before init.
    if (auto timers = QKTimer::timerControls(self)) timers->pauseAllTimers();
    if (auto transitions = TransitionControls::of(self)) transitions->pauseAllTransitions();
    call(onPause_);
}

void Entity::resume() {
    const Value self = object();
    if (auto timers = QKTimer::timerControls(self)) timers->resumeAllTimers();
    if (auto transitions = TransitionControls::of(self)) transitions->resumeAllTransitions();
    call(onResume_);
}

void Entity::finish() {
    if (finished_) return;
    const Value self = object();
    if (auto timers = QKTimer::timerControls(self)) timers->stopAllTimers();
    if (auto transitions = TransitionControls::of(self)) transitions->cancelAllTransitions();
    follow(false);
    call(onFinish_);
    finished_ = true;
}

void Entity::restart() {
    // On an entity already finished this does nothing, so onFinish does not run twice. The flags
    // must be cleared after it, because finish sets finished_ and init refuses to run while either
    // flag is set.
    finish();
    initialized_ = false;
    finished_ = false;
    init();
}

}  // namespace qk
