/*
 * Routes the library's tweens through a recorder and remembers their handles. A call on the
 * installed Recorder goes to to(), from() or dissolve(), these look up the saved operation in
 * `QK.old`, and that closure calls the service the recorder replaced; the handle comes back the
 * same way and lands in a weak list kept per loop. install() has to run before any of this, since
 * it fills `QK.old` and links the recorder to the replaced service. The slot functions further
 * down keep handles by key on one table, start no tween themselves, and meet the rest in cancel().
 */
#include "qklibrary/old/QKTransition-v1.hpp"

#include "platform/system/Loop.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTransition.hpp"

namespace qk::QKTransitionV1 {

namespace {

constexpr const char* kWhere = "QKTransition-v1";

struct State {
    explicit State(Loop&) {}
    bool loaded = false;
    TablePtr tracked = Table::makeWeak(Table::Weakness::Values);
};
std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

// Nil counts as yes because it is what the default argument gives, and the Recorder calls without
// one; false, like any other value, keeps the handle off the list.
bool isTracked(const Value& tracked) { return tracked.isNil() || tracked == Value(true); }

// One of the saved operations of `QK.old`, looked up when called.
Values callOld(const char* name, const Values& args) {
    // A function stored in `QK.old` after the load takes effect from the next call on; a field
    // that holds none raises here, before any tween is started.
    const Value operation = QKGlobals::QKOld()->get(name);
    if (!operation.isFunction()) throw Error(std::string(kWhere) + " : QK.old." + name + " is not a function");
    return operation.asFunction()(args);
}

Value record(Value handle, const Value& tracked) {
    if (isTracked(tracked) && !handle.isNil()) state()->tracked->append(handle);
    return handle;
}

// Stands in for the platform's tween service for the run: every tween it starts is tracked.
class Recorder : public PlatformTweens {
public:
    // Must be called before pause, resume or easing, which use the pointer without a check. The
    // replaced service is known only once this recorder has been installed, so it cannot be a
    // constructor argument.
    void setReplaced(std::shared_ptr<PlatformTweens> replaced) { replaced_ = std::move(replaced); }
    Value to(const Value& target, const TablePtr& params) override { return QKTransitionV1::to(target, params); }
    Value from(const Value& target, const TablePtr& params) override { return QKTransitionV1::from(target, params); }
    Value dissolve(const Value& out, const Value& in, const Value& time, const Value& delay) override {
        return QKTransitionV1::dissolve(out, in, time, delay);
    }
    void pause(const Value& what) override { replaced_->pause(what); }
    void resume(const Value& what) override { replaced_->resume(what); }
    // The platform's cancel of every tween (nil) stays out of reach, as the older service's did.
    void cancel(const Value& what) override { QKTransitionV1::cancel(what); }
    Value easing(std::string_view name) override { return replaced_->easing(name); }

private:
    std::shared_ptr<PlatformTweens> replaced_;
};

void install() {
    // The loader keeps one copy per name; a second load within the run changes nothing.
    auto s = state();
    if (s->loaded) return;
    // Without this guard a second run would get the first recorder back as the replaced service
    // and save it under `QK.old`: its to() calls QKTransitionV1::to, that calls
    // QK.old.transitionTo, and that calls the same to() again, without end.
    s->loaded = true;
    auto recorder = std::make_shared<Recorder>();
    std::shared_ptr<PlatformTweens> replaced = QKTransition::setPlatformTweens(recorder);
    recorder->setReplaced(replaced);
    // The closures in `QK.old` refer to the service weakly and leave its ownership to the
    // recorder; once it is gone they raise instead of calling a freed object.
    std::weak_ptr<PlatformTweens> weak = replaced;
    const auto service = [weak]() {
        auto held = weak.lock();
        if (!held) throw Error(std::string(kWhere) + " : the replaced tween service is gone");
        return held;
    };
    // Undoes the wrapping in to() and from(): null params travel through `QK.old` as nil and
    // become a null pointer again here.
    const auto params = [](const Values& a) { return arg(a, 1).isTable() ? arg(a, 1).asTable() : nullptr; };
    TablePtr old = QKGlobals::QKOld();
    old->set("transitionTo",
             Function::fromValue([service, params](const Values& a) { return service()->to(arg(a, 0), params(a)); }));
    old->set("transitionFrom",
             Function::fromValue([service, params](const Values& a) { return service()->from(arg(a, 0), params(a)); }));
    old->set("transitionDissolve", Function::fromValue([service](const Values& a) {
                 return service()->dissolve(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3));
             }));
    old->set("transitionCancel", Function::fromVoid([service](const Values& a) { service()->cancel(arg(a, 0)); }));
    QKGlobals::set(
        "addTransitionControlsToTable",
        Value(Function::fromValue([](const Values& a) { return Value(addTransitionControlsToTable(arg(a, 0))); })));
}

// The slots of one table.
struct Slots {
    TablePtr transitions = Table::makeWeak(Table::Weakness::Values);
};

std::shared_ptr<Slots> slotsOf(const Value& object, const char* operation) {
    auto slots = findFeature<Slots>(object);
    if (!slots) throw Error(std::string(kWhere) + " : " + operation + " - the table has no tween slots");
    return slots;
}

// A method's arguments after `self`, when the table itself came first.
Values afterSelf(const Values& a, const Value& self) {
    // Lets the methods be called with or without the table in front: (self, "move", h) and
    // ("move", h) both leave ("move", h).
    if (!a.empty() && a.front() == self) return Values(a.begin() + 1, a.end());
    return a;
}

}  // namespace

void load() { install(); }

Value to(const Value& target, const TablePtr& params, const Value& tracked) {
    const Values answer = callOld("transitionTo", {target, params ? Value(params) : Value()});
    return record(arg(answer, 0), tracked);
}

Value from(const Value& target, const TablePtr& params, const Value& tracked) {
    const Values answer = callOld("transitionFrom", {target, params ? Value(params) : Value()});
    return record(arg(answer, 0), tracked);
}

Value dissolve(const Value& out, const Value& in, const Value& time, const Value& delay, const Value& tracked) {
    const Values answer = callOld("transitionDissolve", {out, in, time, delay});
    return record(arg(answer, 0), tracked);
}

void cancel(const Value& handle) {
    if (handle.isNil()) return;
    callOld("transitionCancel", {handle});
}

void cancelAll() {
    // As entries stay listed, a second call passes the same handles to the saved cancel operation
    // again.
    for (const auto& [key, handle] : state()->tracked->entries()) cancel(handle);
}

TablePtr tracked() { return state()->tracked; }

TablePtr addTransitionControlsToTable(const Value& object) {
    if (!object.isTable() && !object.isObject()) {
        throw Error(std::string(kWhere) + " : addTransitionControlsToTable - expected a table, got " +
                    std::string(object.typeName()));
    }
    auto slots = std::make_shared<Slots>();
    attachFeature<Slots>(object, slots);
    // An object that is not a table gets the slots alone and is served by the free functions
    // below.
    if (object.isTable()) {
        const TablePtr& table = object.asTable();
        // The table will own these closures, so a strong reference back to it would form a cycle
        // and keep it alive for good.
        std::weak_ptr<Table> weakTable = table;
        const auto self = [weakTable]() {
            auto t = weakTable.lock();
            return t ? Value(t) : Value();
        };
        // The field and the slots share one list, but the functions below read it through the
        // slots; assigning another table to the field does not redirect them.
        table->set("transitions", Value(slots->transitions));
        table->set("startTransition", Function::fromValue([self](const Values& a) {
                       const Value me = self();
                       const Values rest = afterSelf(a, me);
                       return startTransition(me, arg(rest, 0), arg(rest, 1));
                   }));
        table->set("cancelTransition", Function::fromVoid([self](const Values& a) {
                       const Value me = self();
                       cancelTransition(me, arg(afterSelf(a, me), 0));
                   }));
        table->set("cancelAllTransitions", Function::fromVoid([self](const Values&) { cancelAllTransitions(self()); }));
    }
    return slots->transitions;
}

Value startTransition(const Value& object, const Value& keyOrHandle, const Value& handle) {
    const TablePtr& transitions = slotsOf(object, "startTransition")->transitions;
    if (keyOrHandle.isTable() || keyOrHandle.isObject()) {
        // With a list of length 3 the new handle is stored at, and answered as, index 4.
        const Value index(transitions->length() + 1);
        transitions->set(index, keyOrHandle);
        return index;
    }
    if (keyOrHandle.isNil()) throw Error(std::string(kWhere) + " : startTransition - a key or a handle is expected");
    const Value held = transitions->get(keyOrHandle);
    // If "move" holds h1, starting it with h2 cancels h1 first; storing h1 again leaves it
    // running. A key given with a nil handle cancels what is held and clears the slot.
    if (!held.isNil() && held != handle) cancel(held);
    transitions->set(keyOrHandle, handle);
    return keyOrHandle;
}

void cancelTransition(const Value& object, const Value& key) {
    if (key.isNil()) return;
    const TablePtr& transitions = slotsOf(object, "cancelTransition")->transitions;
    const Value held = transitions->get(key);
    if (held.isNil()) return;
    cancel(held);
    // The key is cleared here, so a second cancel of it finds nil and returns early.
    transitions->set(key, Value());
}

void cancelAllTransitions(const Value& object) {
    for (const auto& [key, handle] : slotsOf(object, "cancelAllTransitions")->transitions->entries()) cancel(handle);
}

Value makeModule() {
    // The loader and load() may come in either order; whichever is second finds `loaded` set.
    install();
    return Value(Table::make({
        {"addTransitionControlsToTable",
         Function::fromValue([](const Values& a) { return Value(addTransitionControlsToTable(arg(a, 0))); })},
    }));
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKTransitionV1
