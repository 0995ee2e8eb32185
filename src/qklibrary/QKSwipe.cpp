/*
 * Turns the touch events of a display object into "swipe" events sent to the touched target.
 * Adding a listener builds a Swiper from the options, attaches it to the object and registers a
 * touch closure that passes events to `handle`. A touch that begins sets the start time and arms
 * the machine; a moving one is judged by distance, an ending one by speed. `swipe` then dispatches
 * the event and puts the machine in its ended state, which mutes the drag until another touch
 * begins.
 */
#include "qklibrary/QKSwipe.hpp"

#include <cmath>
#include <limits>
#include <optional>

#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStateMachine.hpp"
#include "qklibrary/QKTable.hpp"

// An end in the start's own millisecond divides by zero on purpose: |d| / 0 is infinite (a swipe on
// that axis) and 0 / 0 no number (none). That needs IEEE arithmetic, which fast-math gives up.
#if defined(__FAST_MATH__)
#error "QKSwipe needs IEEE division by zero: build without fast-math"
#endif
static_assert(std::numeric_limits<double>::is_iec559, "QKSwipe needs IEEE doubles");

namespace qk::QKSwipe {

namespace {

// The userData key of the touch closure, which doubles as the mark that swipes are on: adding
// stops when it is set, and removing sets it back to nil.
constexpr const char* kListenerField = "swipeEventListener";

// Built on the first call and handed to each Swiper's machine, so a change to this table would
// reach later listeners too. The began state lists only the End input and the ended state only
// Begin.
const TablePtr& machineDefinition() {
    static const TablePtr definition = Table::make(
        {{"initialState", kSwipeStateBegan},
         {"states",
          Table::make({{kSwipeStateBegan,
                        Table::make({{"transitionTable", Table::make({{kSwipeInputEnd, kSwipeStateEnded}})}})},
                       {kSwipeStateEnded,
                        Table::make({{"transitionTable", Table::make({{kSwipeInputBegin, kSwipeStateBegan}})}})}})}});
    return definition;
}

// What one object's listener keeps: its machine (on a holder of its own, so the object's own
// machines stay), the shared start time and the options.
struct Swiper : Object {
    TablePtr holder = Table::make();
    StateMachinePtr machine;
    // In milliseconds, as the event's `time`. Set when a touch begins, or by a move that finds it
    // empty, and cleared once an ending touch has been timed.
    std::optional<double> startTime;
    double speedSensitivity = 100;
    // No finite distance passes an infinite limit, so by default only the speed at a touch's end
    // makes a swipe.
    double xLimit = std::numeric_limits<double>::infinity();
    double yLimit = std::numeric_limits<double>::infinity();

    Value state() const { return machine->state(); }
    void input(const char* name) { machine->transitionWithInput(name); }
};

// A swipe's own release: only this touch's focus goes (see the header).
void releaseFocus(double id) {
    if (Stage* stage = Stage::current()) stage->setFocus(nullptr, Value(id));
}

// The event goes out before the End input, so a handler that asks for the state during the first
// swipe of a drag still sees the began state.
void swipe(Swiper& s, const DisplayObjectPtr& object, const TablePtr& event, const char* direction) {
    releaseFocus(event->get("id").numberOr(0));
    TablePtr e = Table::make();
    for (const char* field : {"phase", "id", "x", "y", "xStart", "yStart", "time", "target"}) {
        e->set(field, event->get(field));
    }
    e->set("name", kSwipeEvent);
    e->set("direction", direction);
    object->dispatchEvent(e);
    s.input(kSwipeInputEnd);
}

void handle(Swiper& s, const TablePtr& event) {
    const DisplayObjectPtr target = event->get("target").as<DisplayObject>();
    if (!target) return;
    const Value phase = event->get("phase");
    const double id = event->get("id").numberOr(0);
    const double time = event->get("time").numberOr(0);
    if (phase == Value("began")) {
        // Focus keeps the touch's later events coming to this object when the finger leaves its
        // bounds; without it the end of a fast drag could be missed.
        if (Stage* stage = Stage::current()) stage->setFocus(target, Value(id));
        s.startTime = time;
        s.input(kSwipeInputBegin);
        return;
    }
    // The state is read once: one step may send a horizontal and a vertical swipe.
    if (s.state() == Value(kSwipeStateEnded)) return;
    const double dx = event->get("x").numberOr(0) - event->get("xStart").numberOr(0);
    const double dy = event->get("y").numberOr(0) - event->get("yStart").numberOr(0);
    if (phase == Value("moved")) {
        // When there is no start time, timing starts at this move, while the distance still counts
        // from the event's own xStart and yStart.
        if (!s.startTime) s.startTime = time;
        // The comparison is strict: with `xLimit` 50 and a start at 200, x 150 gives dx -50 and
        // nothing, x 149 gives -51 and "left".
        if (dx < -s.xLimit) {
            swipe(s, target, event, "left");
        } else if (dx > s.xLimit) {
            swipe(s, target, event, "right");
        }
        if (dy < -s.yLimit) {
            swipe(s, target, event, "up");
        } else if (dy > s.yLimit) {
            swipe(s, target, event, "down");
        }
    } else if (phase == Value("ended")) {
        // A touch that ends without a swipe must give back the focus taken when it began. One that
        // swiped while moving returned earlier, its focus already released by `swipe`.
        releaseFocus(id);
        if (!s.startTime) return;
        // For dx -60 and dy 24 in 300 ms, t is 0.3 and the speeds are 200 and 80, so a sensitivity
        // of 100 sends "left" alone.
        const double t = (time - *s.startTime) / 1000;
        const double horizontal = std::abs(dx) / t;
        const double vertical = std::abs(dy) / t;
        s.startTime.reset();
        if (horizontal >= s.speedSensitivity) {
            // With a sensitivity of 0 an axis that did not move passes the speed test as well; the
            // sign tests keep it from sending anything.
            if (dx < 0) {
                swipe(s, target, event, "left");
            } else if (dx > 0) {
                swipe(s, target, event, "right");
            }
        }
        if (vertical >= s.speedSensitivity) {
            if (dy < 0) {
                swipe(s, target, event, "up");
            } else if (dy > 0) {
                swipe(s, target, event, "down");
            }
        }
    }
}

}  // namespace

void addSwipeEventListener(const DisplayObjectPtr& object, const Value& options) {
    if (!object) throw Error("QKSwipe : addSwipeEventListener - no object");
    // This comes before the options are checked, so a second call returns quietly even with a
    // wrong argument, and the first options stay in force.
    if (!object->userData()->get(kListenerField).isNil()) return;
    if (!options.isNil() && !options.isTable()) throw badArgumentType(2, "addSwipeEventListener", "table", options);
    const double inf = std::numeric_limits<double>::infinity();
    const TablePtr o =
        QKTable::insertDefaultKeys(options.isTable() ? options.asTable() : Table::make(),
                                   Table::make({{"speedSensitivity", 100}, {"xLimit", inf}, {"yLimit", inf}}));
    OptionReader read("QKSwipe.addSwipeEventListener", Value(o));
    auto s = std::make_shared<Swiper>();
    s->speedSensitivity = read.number("speedSensitivity", 100);
    // The defaults put infinity into the table itself, so the limits have to be read with
    // `Finite::Any`.
    s->xLimit = read.optionalNumber("xLimit", Finite::Any).value_or(inf);
    s->yLimit = read.optionalNumber("yLimit", Finite::Any).value_or(inf);
    s->machine = QKStateMachine::addStateMachine(Value(s->holder), machineDefinition());
    attachFeature<Swiper>(Value(object), s);
    std::weak_ptr<Swiper> weak = s;
    // The closure does not keep the Swiper alive: once that is gone, touches do nothing. While
    // `handle` runs, the locked pointer holds it, even if a swipe handler removes the listener.
    const Function listener = Function::fromValue([weak](const Values& a) {
        if (auto self = weak.lock(); self && arg(a, 0).isTable()) handle(*self, arg(a, 0).asTable());
        return Value(false);
    });
    object->userData()->set(kListenerField, listener);
    object->addEventListener("touch", listener);
}

void removeSwipeEventListener(const DisplayObjectPtr& object) {
    if (!object) return;
    const Value listener = object->userData()->get(kListenerField);
    if (!listener.isFunction()) return;
    // Removal passes the same function that was registered, which is why the closure is kept in
    // userData.
    object->removeEventListener("touch", listener.asFunction());
    object->userData()->set(kListenerField, Value());
}

// The field is checked before the Swiper is looked up, because removing the listener clears the
// field but makes no call to detach the Swiper.
Value swipeState(const DisplayObjectPtr& object) {
    if (!object || object->userData()->get(kListenerField).isNil()) return Value();
    auto s = findFeature<Swiper>(Value(object));
    return s ? s->state() : Value();
}

// The prefix is joined as it stands, so it must bring its own separator: "lib." gives
// "lib.QKSwipe".
void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        return Value(Table::make({{"addSwipeEventListener", Function::fromVoid([](const Values& a) {
                                       addSwipeEventListener(arg(a, 0).as<DisplayObject>(), arg(a, 1));
                                   })},
                                  {"removeSwipeEventListener", Function::fromVoid([](const Values& a) {
                                       removeSwipeEventListener(arg(a, 0).as<DisplayObject>());
                                   })}}));
    });
}

}  // namespace qk::QKSwipe
