/*
 * Keeps clocks by id as records of a start, an end and, while paused, a pause time, all in
 * wall-clock seconds, inside a data object that stores and announces them. Changing a clock means
 * reading its record, working out new times and handing a fresh record to `write`, which saves
 * unless told not to. Nothing is counted down: `getValuesOf` works out progress from the current
 * time, so a clock goes on between runs. Starting restores the records and then runs the task
 * whose ticks announce each clock to listeners.
 */
#include "qklibrary/QKRealWorldClocks.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Engine.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/system/WallClock.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTable.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {
namespace {

double now() { return Engine::current().wallClock().now(); }

std::shared_ptr<QKRealWorldClocks> clocksOf(const Values& a) { return arg(a, 0).as<QKRealWorldClocks>(); }

// The presence of `pauseTime` is what marks a clock as paused, so it is left out rather than set
// to zero.
TablePtr record(double start, double end, std::optional<double> pause) {
    auto r = Table::make({{"startTime", start}, {"endTime", end}});
    if (pause) r->set("pauseTime", *pause);
    return r;
}

}  // namespace

std::shared_ptr<QKRealWorldClocks> QKRealWorldClocks::new_(const TablePtr& options) {
    auto clocks = std::shared_ptr<QKRealWorldClocks>(new QKRealWorldClocks());
    const OptionReader read("QKRealWorldClocks", options ? Value(options) : Value());
    clocks->config_ = options ? QKTable::deepcopy(options) : Table::make();
    clocks->config_->set("filename", read.optionalString("filename").value_or(kDefaultFilename));
    clocks->config_->set("tickDelay", read.number("tickDelay", kDefaultTickDelay));
    if (!clocks->config_->has("gameObjectNotifications"))
        clocks->config_->set("gameObjectNotifications", Table::make());
    // Set whatever the caller asked for, and before the table is handed to the data object.
    clocks->config_->set("shouldNotifyNils", false);
    // The same table configures the data object: its signals and static fields apply too.
    clocks->data_ = QKAsyncData::new_(clocks->config_);
    auto callbacks =
        Table::make({{"onStart", Function::fromVoid([](const Values& a) {
                          if (auto self = clocksOf(a)) {
                              self->data_->restoreLocalData();
                              self->startUpdateTask(self->config_->get("tickDelay").numberOr(kDefaultTickDelay));
                          }
                      })},
                     {"onStop", Function::fromVoid([](const Values& a) {
                          if (auto self = clocksOf(a)) static_cast<void>(self->data_->hibernateData());
                      })}});
    QKGameObject::addFeaturesTo(Value(clocks), Value(callbacks), clocks->config_->get("gameObjectNotifications"));
    QKTimer::addTimerControlsToTable(Value(clocks));
    return clocks;
}

// A null record is written as nil, which is how a clock is removed. With `noSave` the change stays
// in the local data until something saves it, such as `saveClock`.
void QKRealWorldClocks::write(const Value& id, const TablePtr& r, bool noSave) {
    if (noSave) {
        data_->writeLocalData(id, r ? Value(r) : Value());
        return;
    }
    if (!data_->writeLocalDataAndSave(id, r ? Value(r) : Value()))
        logWarning("QKRealWorldClocks: could not save the clocks");
}

void QKRealWorldClocks::setAbsoluteClock(const Value& id, double startTime, double endTime,
                                         std::optional<double> pauseTime, bool noSave) {
    // Only finiteness is checked: a start in the future or an end before the start is accepted.
    if (!std::isfinite(startTime) || !std::isfinite(endTime) || (pauseTime && !std::isfinite(*pauseTime)))
        throw Error("QKRealWorldClocks: a clock's times must be finite numbers");
    write(id, record(startTime, endTime, pauseTime), noSave);
}

void QKRealWorldClocks::setClock(const Value& id, double durationMs, bool noSave) {
    const double t = now();
    // At 1000 a duration of 90000 ms gives a clock from 1000 to 1090. It is not paused, even if
    // the record it replaces was.
    setAbsoluteClock(id, t, t + durationMs / 1000, std::nullopt, noSave);
}

void QKRealWorldClocks::clearClock(const Value& id) { write(id, nullptr, false); }

void QKRealWorldClocks::clearAllClocks() {
    if (!data_->clearLocalDataAndSave()) logWarning("QKRealWorldClocks: could not save the clocks");
}

TablePtr QKRealWorldClocks::getClock(const Value& id) const {
    const Value r = data_->getLocalData(id);
    return r.isTable() ? r.asTable() : nullptr;
}

void QKRealWorldClocks::pauseClock(const Value& id, std::optional<double> at, bool noSave) {
    TablePtr r = getClock(id);
    // A second pause is ignored, so the first pause time stands and `resumeClock` makes up for the
    // whole wait.
    if (!r || r->has("pauseTime")) return;
    write(id, record(r->get("startTime").numberOr(0), r->get("endTime").numberOr(0), at.value_or(now())), noSave);
}

void QKRealWorldClocks::resumeClock(const Value& id, std::optional<double> at, bool noSave) {
    TablePtr r = getClock(id);
    if (!r || !r->has("pauseTime")) return;
    // Both ends move by the length of the pause. A clock from 0 to 100, paused at 40 and resumed
    // at 70, becomes 30 to 130, with 40 seconds gone and 60 left as before.
    const double shift = at.value_or(now()) - r->get("pauseTime").numberOr(0);
    write(id, record(r->get("startTime").numberOr(0) + shift, r->get("endTime").numberOr(0) + shift, std::nullopt),
          noSave);
}

void QKRealWorldClocks::scaleClockRelativeTo(const Value& id, double factor, double pivot, bool noSave) {
    TablePtr r = getClock(id);
    if (!r) return;
    const std::optional<double> pause =
        r->has("pauseTime") ? std::optional<double>(r->get("pauseTime").numberOr(0)) : std::nullopt;
    // A paused clock is scaled around its pause time and the given pivot is ignored, because its
    // progress is frozen at that moment.
    const double around = pause.value_or(pivot);
    // Keeps the fraction elapsed at the pivot: 0 to 100 around 40 with a factor of 0.5 becomes 20
    // to 70, and 20 of 50 is the same 0.4 as 40 of 100.
    auto scaled = [&](double t) { return (t - around) * factor + around; };
    write(id, record(scaled(r->get("startTime").numberOr(0)), scaled(r->get("endTime").numberOr(0)), pause), noSave);
}

void QKRealWorldClocks::scaleClock(const Value& id, double factor, bool noSave) {
    scaleClockRelativeTo(id, factor, now(), noSave);
}

void QKRealWorldClocks::translateClock(const Value& id, double seconds, bool noSave) {
    TablePtr r = getClock(id);
    if (!r) return;
    std::optional<double> pause;
    // The pause time moves with the ends, so a paused clock keeps its fraction. A running clock
    // moved 10 seconds later has 10 seconds less behind it.
    if (r->has("pauseTime")) pause = r->get("pauseTime").numberOr(0) + seconds;
    write(id, record(r->get("startTime").numberOr(0) + seconds, r->get("endTime").numberOr(0) + seconds, pause),
          noSave);
}

// The id is not used: the data is saved as a whole, including changes made to other clocks with
// `noSave`.
void QKRealWorldClocks::saveClock(const Value&) {
    if (!data_->overwriteSavedData()) logWarning("QKRealWorldClocks: could not save the clocks");
}

void QKRealWorldClocks::startUpdateTask(double delayMs) {
    // The task holds the clocks: a started object its maker let go goes on ticking.
    auto self = std::static_pointer_cast<QKRealWorldClocks>(shared_from_this());
    QKTimer::addTimerControlsToTable(Value(self))
        ->startTimer(Value(kTimerKey), delayMs, Value(Function::fromVoid([self](const Values&) { self->update(); })),
                     Value(0));
}

void QKRealWorldClocks::update() {
    // The ids are gathered first because a listener may set or clear clocks, and changing the
    // entries in the middle of the walk would upset it.
    std::vector<Value> ids;
    for (const auto& [id, value] : data_->getLocalData()->entries())
        if (value.isTable()) ids.push_back(id);
    for (const Value& id : ids) data_->sendDataNotification(id);
}

std::tuple<double, double, double, double> QKRealWorldClocks::getValuesOf(const TablePtr& r) {
    const double t = now();
    // Without a record, or without its times, both ends fall back to now and the fraction comes
    // out as 1: a missing clock reads as finished.
    double start = r ? r->get("startTime").numberOr(t) : t;
    double end = r ? r->get("endTime").numberOr(t) : t;
    const bool paused = r && r->has("pauseTime");
    if (paused) {
        // Treats a paused clock as if it were resumed now, without storing that. One from 0 to
        // 100, paused at 40 and read at 70, counts as 30 to 130, so its fraction stays 0.4 however
        // late it is read.
        const double shift = t - r->get("pauseTime").numberOr(t);
        start += shift;
        end += shift;
    }
    // The special case avoids 0 / 0 for a clock that starts and ends now. The fraction is not
    // clamped: for an end after the start it is below 0 before the start and above 1 after the
    // end.
    const double fraction = (start == end && end == t) ? 1 : (t - start) / (end - start);
    // While paused a clock has no moment at which it will end, so infinity is answered; the start
    // is the shifted one.
    return {fraction, t, start, paused ? std::numeric_limits<double>::infinity() : end};
}

// Also turns the infinite fraction of a zero-length clock, read after its end, into 1.
double QKRealWorldClocks::clampElapsedFraction(double x) { return std::clamp(x, 0.0, 1.0); }

void QKRealWorldClocks::start() { QKGameObject::of(Value(shared_from_this()))->start(); }
void QKRealWorldClocks::stop() { QKGameObject::of(Value(shared_from_this()))->stop(); }

Value QKRealWorldClocks::makeModule() {
    auto getValuesOfFn = Function([](const Values& a) -> Values {
        // A function of the module or a method: the record is the last table given.
        TablePtr r;
        // When this is called as a method with a nil record, self is the only table; it has no
        // clock times, so the answer is that of a missing clock.
        for (const Value& v : a)
            if (v.isTable()) r = v.asTable();
        const auto [fraction, t, start, end] = getValuesOf(r);
        return {fraction, t, start, end};
    });
    auto clampFn = Function::fromValue([](const Values& a) {
        const Value& x = a.empty() ? Value() : a.back();
        return Value(clampElapsedFraction(OptionReader("clampElapsedFraction", Value()).numberOf(x, "x")));
    });
    return Value(Table::make({
        {"getValuesOf", getValuesOfFn},
        {"clampElapsedFraction", clampFn},
        {"new", Function::fromValue([getValuesOfFn, clampFn](const Values& a) {
             auto clocks = new_(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr);
             const OptionReader read("QKRealWorldClocks", Value());
             auto optionalTime = [read](const Value& v, const char* what) {
                 // Nil stands for a time not given: `setAbsoluteClock` then makes a running clock,
                 // while `pauseClock` and `resumeClock` take the present moment.
                 return v.isNil() ? std::nullopt : std::optional<double>(read.numberOf(v, what));
             };
             auto m = Table::make({{"object", Value(clocks)},
                                   {"config", Value(clocks->config())},
                                   {"getValuesOf", getValuesOfFn},
                                   {"clampElapsedFraction", clampFn}});
             m->set("setAbsoluteClock", Function::fromVoid([clocks, read, optionalTime](const Values& v) {
                        // Index 0 is self. A last argument left out is not truthy, so callers save
                        // by default and must ask for `noSave`.
                        clocks->setAbsoluteClock(arg(v, 1), read.numberOf(arg(v, 2), "startTime"),
                                                 read.numberOf(arg(v, 3), "endTime"),
                                                 optionalTime(arg(v, 4), "pauseTime"), arg(v, 5).truthy());
                    }));
             m->set("setClock", Function::fromVoid([clocks, read](const Values& v) {
                        clocks->setClock(arg(v, 1), read.numberOf(arg(v, 2), "duration"), arg(v, 3).truthy());
                    }));
             m->set("clearClock", Function::fromVoid([clocks](const Values& v) { clocks->clearClock(arg(v, 1)); }));
             m->set("clearAllClocks", Function::fromVoid([clocks](const Values&) { clocks->clearAllClocks(); }));
             m->set("getClock", Function::fromValue([clocks](const Values& v) {
                        TablePtr r = clocks->getClock(arg(v, 1));
                        return r ? Value(r) : Value();
                    }));
             m->set("pauseClock", Function::fromVoid([clocks, optionalTime](const Values& v) {
                        clocks->pauseClock(arg(v, 1), optionalTime(arg(v, 2), "at"), arg(v, 3).truthy());
                    }));
             m->set("resumeClock", Function::fromVoid([clocks, optionalTime](const Values& v) {
                        clocks->resumeClock(arg(v, 1), optionalTime(arg(v, 2), "at"), arg(v, 3).truthy());
                    }));
             m->set("scaleClockRelativeTo", Function::fromVoid([clocks, read](const Values& v) {
                        clocks->scaleClockRelativeTo(arg(v, 1), read.numberOf(arg(v, 2), "factor"),
                                                     read.numberOf(arg(v, 3), "pivot"), arg(v, 4).truthy());
                    }));
             m->set("scaleClock", Function::fromVoid([clocks, read](const Values& v) {
                        clocks->scaleClock(arg(v, 1), read.numberOf(arg(v, 2), "factor"), arg(v, 3).truthy());
                    }));
             m->set("translateClock", Function::fromVoid([clocks, read](const Values& v) {
                        clocks->translateClock(arg(v, 1), read.numberOf(arg(v, 2), "seconds"), arg(v, 3).truthy());
                    }));
             m->set("saveClock", Function::fromVoid([clocks](const Values& v) { clocks->saveClock(arg(v, 1)); }));
             m->set("startUpdateTask", Function::fromVoid([clocks, read](const Values& v) {
                        clocks->startUpdateTask(read.numberOf(arg(v, 1), "delay"));
                    }));
             m->set("update", Function::fromVoid([clocks](const Values&) { clocks->update(); }));
             m->set("start", Function::fromVoid([clocks](const Values&) { clocks->start(); }));
             m->set("stop", Function::fromVoid([clocks](const Values&) { clocks->stop(); }));
             return Value(m);
         })},
    }));
}

void QKRealWorldClocks::defineModule(const std::string& libPath) {
    // Only a loader is registered here; the module table is built when the loader is called.
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk
