/*
 * Sends property tweens to a replaceable service and lets an object keep its tweens under keys.
 * The static calls of `QKTransition` resolve the service each time through `platform()`: the
 * installed one if there is one, otherwise an adapter over the running engine.
 * `PlatformTransitionSlots` starts its tweens through those calls and stores the handles, by which
 * they are later paused, resumed or cancelled. A service installed by `setPlatformTweens` lasts
 * until the loop's run ends.
 */
#include "qklibrary/QKTransition.hpp"

#include <vector>

#include "platform/system/Loop.hpp"
#include "platform/tween/Easing.hpp"
#include "platform/tween/Transitions.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKKernel.hpp"

namespace qk {

namespace {
// Returned by reference because `ScopedPlatformTweens` needs the slot itself, to fill it and later
// put back what it held.
std::shared_ptr<PlatformTweens>& installedPlatform() {
    static std::shared_ptr<PlatformTweens> service;
    return service;
}

// The platform's own property tweens of the running engine (`Transitions::current()`), used when no
// other service has been installed.
class EngineTransitions : public PlatformTweens {
public:
    Value to(const Value& target, const TablePtr& params) override { return service().to(target, Value(params)); }
    Value from(const Value& target, const TablePtr& params) override { return service().from(target, Value(params)); }
    Value dissolve(const Value& out, const Value& in, const Value& time, const Value& delay) override {
        return service().dissolve(out, in, time, delay);
    }
    void pause(const Value& what) override { service().pause(what); }
    void resume(const Value& what) override { service().resume(what); }
    void cancel(const Value& what) override { service().cancel(what); }
    Value easing(std::string_view name) override {
        // An unknown name answers nil instead of raising.
        const Easing* found = qk::easing::find(std::string(name));
        return found ? Value(qk::easing::toFunction(*found)) : Value();
    }

private:
    // Asked for on every call and never stored, so the adapter, which lives as long as the
    // process, follows whichever engine is current.
    static Transitions& service() {
        Transitions* transitions = Transitions::current();
        if (!transitions) throw Error("QKTransition : the platform's property tweens are not available");
        return *transitions;
    }
};

std::shared_ptr<EngineTransitions> engineTransitions() {
    static const auto engine = std::make_shared<EngineTransitions>();
    return engine;
}

// Answers null when nothing is installed and no engine tweens exist; `hasPlatform` reports that,
// while `platform` raises.
PlatformTweens* activePlatform() {
    if (installedPlatform()) return installedPlatform().get();
    return Transitions::current() ? engineTransitions().get() : nullptr;
}

// The services installed for a run, put back last in first out when the run's loop ends.
struct RunServices {
    explicit RunServices(Loop&) {}
    // The order matters, since each entry puts back what it found. With A installed and then B,
    // removing B restores A and removing A restores the start. Removing A first would end with B
    // putting A back for good. A vector's own destruction does not promise this order, so the
    // entries are popped by hand.
    ~RunServices() {
        while (!installed.empty()) installed.pop_back();
    }
    std::vector<std::unique_ptr<QKTransition::ScopedPlatformTweens>> installed;
};

// The answering set is kept apart from the sets themselves, which stay found by their own types.
struct AnsweringControls {
    std::shared_ptr<TransitionControls> controls;
};

// Params whose onComplete and onCancel both exist get a copy in which a completed tween never
// reports a cancel.
TablePtr wrapCallbacks(const TablePtr& params) {
    if (!params) return params;
    const Value onComplete = params->get("onComplete");
    const Value onCancel = params->get("onCancel");
    // With only one of the two callbacks there is nothing to keep apart, so the caller's table
    // passes on uncopied.
    if (onComplete.isNil() || onCancel.isNil()) return params;
    // Shared by the two callbacks below and made anew on each call, so two tweens started from the
    // same params do not affect each other.
    auto completed = std::make_shared<bool>(false);
    // Changing the caller's table instead would wrap the callbacks again each time it was reused.
    TablePtr copy = params->shallowcopy();
    copy->set("onComplete", Function([completed, onComplete](const Values& args) {
                  *completed = true;
                  return onComplete.isFunction() ? onComplete.asFunction()(args) : Values{};
              }));
    copy->set("onCancel", Function([completed, onCancel](const Values& args) {
                  if (*completed || !onCancel.isFunction()) return Values{};
                  return onCancel.asFunction()(args);
              }));
    return copy;
}
}  // namespace

std::shared_ptr<TransitionControls> TransitionControls::of(const Value& object) {
    auto answering = findFeature<AnsweringControls>(object);
    return answering ? answering->controls : nullptr;
}

// The holder is attached once and only its content changes, so the last set given is the one `of`
// answers.
void TransitionControls::setAnswering(const Value& object, std::shared_ptr<TransitionControls> controls) {
    auto answering = findFeature<AnsweringControls>(object);
    if (!answering) {
        answering = std::make_shared<AnsweringControls>();
        attachFeature<AnsweringControls>(object, answering);
    }
    answering->controls = std::move(controls);
}

QKTransition::ScopedPlatformTweens::ScopedPlatformTweens(std::shared_ptr<PlatformTweens> service)
    : ScopedSeam(installedPlatform(), std::move(service)) {}

std::shared_ptr<PlatformTweens> QKTransition::setPlatformTweens(std::shared_ptr<PlatformTweens> service) {
    // Read before the new service takes the slot. With nothing installed, the engine adapter is
    // answered instead of null, so the caller has something to delegate to.
    std::shared_ptr<PlatformTweens> replaced = installedPlatform();
    if (!replaced) replaced = engineTransitions();
    // Storing the scope with the loop is what ties the installation to the run; a local one would
    // undo it on return.
    kernel::perLoop<RunServices>(kernel::loop())
        ->installed.push_back(std::make_unique<ScopedPlatformTweens>(std::move(service)));
    return replaced;
}

bool QKTransition::hasPlatform() { return activePlatform() != nullptr; }

PlatformTweens& QKTransition::platform() {
    PlatformTweens* platform = activePlatform();
    if (!platform) throw Error("QKTransition : the platform's property tweens are not available");
    return *platform;
}

Value QKTransition::to(const Value& target, const TablePtr& params) { return platform().to(target, params); }
Value QKTransition::from(const Value& target, const TablePtr& params) { return platform().from(target, params); }
Value QKTransition::dissolve(const Value& out, const Value& in, const Value& time, const Value& delay) {
    return platform().dissolve(out, in, time, delay);
}
void QKTransition::pause(const Value& what) { platform().pause(what); }
void QKTransition::resume(const Value& what) { platform().resume(what); }
void QKTransition::cancel(const Value& what) { platform().cancel(what); }

std::shared_ptr<PlatformTransitionSlots> QKTransition::addControlsToTable(const Value& object) {
    if (!object.isTable() && !object.isObject()) {
        throw Error("QKTransition : addControlsToTable - expected a table, got " + std::string(object.typeName()));
    }
    auto slots = findFeature<PlatformTransitionSlots>(object);
    if (!slots) {
        slots = std::make_shared<PlatformTransitionSlots>();
        attachFeature<PlatformTransitionSlots>(object, slots);
    }
    // Runs for an existing set as well, so calling this again makes the object answer with its
    // platform slots even if another set had taken over.
    TransitionControls::setAnswering(object, slots);
    return slots;
}

std::shared_ptr<PlatformTransitionSlots> QKTransition::slots(const Value& object) {
    return findFeature<PlatformTransitionSlots>(object);
}

// With weak values, a handle nobody else holds drops out and its key reads as nil, which the
// lookups below take as no transition.
PlatformTransitionSlots::PlatformTransitionSlots() : transitions_(Table::makeWeak(Table::Weakness::Values)) {}

Value PlatformTransitionSlots::nextKey(const Value& key) const {
    if (!key.isNil()) return key;
    // With handles at 1 and 2, a call without a key gets 3.
    return Value(transitions_->length() + 1);
}

Value PlatformTransitionSlots::store(const Value& handle, const Value& key) {
    const Value slot = nextKey(key);
    transitions_->set(slot, handle);
    // The key is returned, not the handle, so a caller that gave none learns which one to use for
    // pausing or cancelling.
    return slot;
}

Value PlatformTransitionSlots::addTransitionHandle(const Value& handle, const Value& key) {
    if (!key.isNil()) cancelTransition(key);
    return store(handle, key);
}

Value PlatformTransitionSlots::transitionTo(const Value& target, const TablePtr& params, const Value& key) {
    // The earlier tween under the key is cancelled before the new one starts, so the two never run
    // side by side. Without a key nothing is cancelled.
    if (!key.isNil()) cancelTransition(key);
    return store(QKTransition::to(target, wrapCallbacks(params)), key);
}

Value PlatformTransitionSlots::transitionFrom(const Value& target, const TablePtr& params, const Value& key) {
    if (!key.isNil()) cancelTransition(key);
    return store(QKTransition::from(target, wrapCallbacks(params)), key);
}

void PlatformTransitionSlots::pauseTransition(const Value& key) {
    // A paused handle stays under its key; unlike keyed timers, transitions have no second table
    // for the paused state.
    const Value handle = transitions_->get(key);
    if (!handle.isNil()) QKTransition::pause(handle);
}

void PlatformTransitionSlots::resumeTransition(const Value& key) {
    const Value handle = transitions_->get(key);
    if (!handle.isNil()) QKTransition::resume(handle);
}

void PlatformTransitionSlots::cancelTransition(const Value& key) {
    const Value handle = transitions_->get(key);
    if (handle.isNil()) return;
    // Cleared before the cancel, so that if a cancel callback starts a new transition under the
    // same key, its entry is not wiped afterwards.
    transitions_->set(key, Value());
    QKTransition::cancel(handle);
}

void PlatformTransitionSlots::pauseAllTransitions() {
    for (const auto& [key, handle] : transitions_->entries()) QKTransition::pause(handle);
}

void PlatformTransitionSlots::resumeAllTransitions() {
    for (const auto& [key, handle] : transitions_->entries()) QKTransition::resume(handle);
}

void PlatformTransitionSlots::cancelAllTransitions() {
    // Does not clear the keys as `cancelTransition` does; entries leave the table through its weak
    // values.
    for (const auto& [key, handle] : transitions_->entries()) QKTransition::cancel(handle);
}

}  // namespace qk
