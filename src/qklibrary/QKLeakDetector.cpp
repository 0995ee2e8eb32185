/*
 * Keeps a set of weakly held objects and logs its entries each time a keyed timer fires, so an
 * object that goes on appearing is one that something still holds. The set and the timer are
 * independent: track and untrack work whether or not the detector runs, and stop ends the listings
 * but leaves the set as it was. start puts the timer on the detector itself and stop looks it up
 * there by the same key. Scripts use the module table, passing the detector as the first argument
 * of every call but new.
 */
#include "qklibrary/QKLeakDetector.hpp"

#include "platform/Engine.hpp"
#include "platform/Log.hpp"
#include "platform/system/WallClock.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTable.hpp"
#include "qklibrary/QKTimer.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk {

std::shared_ptr<QKLeakDetector> QKLeakDetector::new_() {
    // The constructor is private, which std::make_shared could not reach, so the object is made
    // with new inside the class.
    auto detector = std::shared_ptr<QKLeakDetector>(new QKLeakDetector());
    detector->tracker_ = QKTable::newWeakDictionary();
    return detector;
}

void QKLeakDetector::start(const TablePtr& options) {
    if (started_) return;
    const Value delay = options ? options->get("delay") : Value();
    // Nil and zero pass, while a negative number or another type throws. The check stands before
    // any field is changed, so a refused start leaves the detector stopped and ready for another
    // try.
    if (!delay.isNil() && !(delay.isNumber() && delay.asNumber() >= 0)) {
        throw Error("QKLeakDetector: start - delay must be a number of milliseconds, got " + delay.toString());
    }
    const Value print = options ? options->get("print") : Value();
    print_ = print.isFunction() ? print.asFunction() : Function();
    started_ = true;
    // The timer is the detector's own; its listing holds the detector weakly so that a detector
    // nothing else holds is gone with its timer.
    std::weak_ptr<QKLeakDetector> weak = std::static_pointer_cast<QKLeakDetector>(shared_from_this());
    QKTimer::addTimerControlsToTable(Value(shared_from_this()))
        ->startTimer(Value(kTimerKey), delay.numberOr(kDefaultDelay), Value(Function::fromVoid([weak](const Values&) {
                         if (auto self = weak.lock()) self->list();
                     })),
                     Value(0));
}

void QKLeakDetector::stop() {
    if (!started_) return;
    started_ = false;
    if (auto timers = QKTimer::timerControls(Value(shared_from_this()))) timers->stopTimer(Value(kTimerKey));
}

void QKLeakDetector::track(const Value& object) {
    if (!object.isNil()) tracker_->set(object, true);
}

void QKLeakDetector::untrack(const Value& object) {
    if (!object.isNil()) tracker_->set(object, Value());
}

// A holder of the old table keeps it unchanged; later tracking goes to the new one.
void QKLeakDetector::untrackAll() { tracker_ = QKTable::newWeakDictionary(); }

void QKLeakDetector::list() {
    // Read once, so the START and END lines carry the same time, that of the beginning of the
    // listing.
    const double time = Engine::current().wallClock().now();
    const std::string self = Value(shared_from_this()).toString();
    logInfo("= QKLeakDetector START = : \t" + self + "\t" + Value(time).toString());
    std::size_t count = 0;
    for (const auto& [object, flag] : tracker_->entries()) {
        ++count;
        if (print_) {
            print_.call(object);
        } else {
            logInfo(object.toString());
        }
    }
    logInfo("Quill objects tracked:\t" + std::to_string(count));
    logInfo("= QKLeakDetector  END  = : \t" + self + "\t" + Value(time).toString());
}

namespace QKLeakDetectorModule {

namespace {
// Throws before the method is reached, so a call without a detector names what it got instead.
QKLeakDetectorPtr detectorArg(const Values& a) {
    auto d = arg(a, 0).as<QKLeakDetector>();
    if (!d) throw Error("QKLeakDetector: a leak detector expected, got " + arg(a, 0).toString());
    return d;
}
}  // namespace

Value makeModule() {
    return Value(
        Table::make({{"new", Function::fromValue([](const Values&) { return Value(QKLeakDetector::new_()); })},
                     {"start", Function::fromVoid([](const Values& a) {
                          detectorArg(a)->start(arg(a, 1).isTable() ? arg(a, 1).asTable() : nullptr);
                      })},
                     {"stop", Function::fromVoid([](const Values& a) { detectorArg(a)->stop(); })},
                     {"track", Function::fromVoid([](const Values& a) { detectorArg(a)->track(arg(a, 1)); })},
                     {"untrack", Function::fromVoid([](const Values& a) { detectorArg(a)->untrack(arg(a, 1)); })},
                     {"untrackAll", Function::fromVoid([](const Values& a) { detectorArg(a)->untrackAll(); })}}));
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace QKLeakDetectorModule
}  // namespace qk
