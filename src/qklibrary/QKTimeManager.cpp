/*
 * Works out how much wall-clock time went by since the last saved reading and reports it through
 * the callbacks in the options. System events and direct calls both go through the game object's
 * pause and resume, whose hooks come back here to save or to calculate. Both load the stored table
 * afresh, change it and write it back, so no reading is kept in memory between them. Saving never
 * lowers the stored time, which is how a clock that was set back shows up at the next calculation.
 */
#include "qklibrary/QKTimeManager.hpp"

#include <cmath>

#include "platform/Engine.hpp"
#include "platform/Log.hpp"
#include "platform/system/Runtime.hpp"
#include "platform/system/WallClock.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTableToDisk.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {
namespace {

// Readings are cut to whole seconds before they are stored or compared: a save at 100.9 and a
// resume at 103.1 give 103 - 100 = 3.
double nowSeconds() { return std::floor(Engine::current().wallClock().now()); }

std::shared_ptr<QKTimeManager> managerOf(const Values& a) { return arg(a, 0).as<QKTimeManager>(); }

// Wraps a member function as a lifecycle callback. The manager is taken from the first argument
// and not captured, and an argument of another type does nothing.
Function hook(void (QKTimeManager::*member)()) {
    return Function::fromVoid([member](const Values& a) {
        if (auto m = managerOf(a)) (m.get()->*member)();
    });
}

}  // namespace

std::shared_ptr<QKTimeManager> QKTimeManager::new_(const TablePtr& options) {
    auto manager = std::shared_ptr<QKTimeManager>(new QKTimeManager());
    manager->options_ = options ? options : Table::make();
    // The lifecycle's work; each hook gets the manager first.
    auto callbacks =
        Table::make({{"onStart", Function::fromVoid([](const Values& a) {
                          auto m = managerOf(a);
                          if (!m) return;
                          m->listenToTheSystem();
                          // The timer moves the first calculation out of the start call, and its
                          // function holds the manager until it has run.
                          QKTimer::addTimerControlsToTable(Value(m))->startTimer(
                              0.0, Value(Function::fromVoid([m](const Values&) { m->calculateOfflineTime(); })));
                      })},
                     {"onStop", Function::fromVoid([](const Values& a) {
                          if (auto m = managerOf(a)) {
                              // Dropping the listener ends the manager's hold on itself; the local
                              // `m` keeps it alive for the save that follows.
                              m->systemListener_.reset();
                              m->saveCurrentTime();
                          }
                      })},
                     {"onPause", hook(&QKTimeManager::saveCurrentTime)},
                     {"onResume", hook(&QKTimeManager::calculateOfflineTime)}});
    QKGameObject::addFeaturesTo(Value(manager), Value(callbacks));
    return manager;
}

void QKTimeManager::listenToTheSystem() {
    // The listener holds the manager: a started manager lives while the run does.
    auto self = std::static_pointer_cast<QKTimeManager>(shared_from_this());
    systemListener_ =
        kernel::runtime().listen("system", Function::fromValue([self](const Values& a) {
                                     const Value type = arg(a, 0)["type"];
                                     if (type == Value("applicationSuspend") || type == Value("applicationExit"))
                                         self->pause();
                                     else if (type == Value("applicationResume")) self->resume();
                                     return Value(false);
                                 }));
}

// Puts the manager in front of the arguments, so {90} reaches the callback as (manager, 90). A
// hook that is not a function gives an empty result, so callers check for that before reading the
// first value.
Values QKTimeManager::call(const Value& hook, Values args) {
    if (!hook.isFunction()) return {};
    args.insert(args.begin(), Value(shared_from_this()));
    return hook.asFunction()(args);
}

// The caller's store counts only when `load` and `save` are both functions; with just one of them,
// reading and writing both use the file and stay in step. The result is never null: a missing file
// or an answer that is not a table gives an empty table.
TablePtr QKTimeManager::loadData() {
    const Value persistance = options_->get("persistance");
    if (persistance.isTable() && persistance["load"].isFunction() && persistance["save"].isFunction()) {
        const Values got = call(persistance["load"], {});
        if (!got.empty() && got[0].isTable()) return got[0].asTable();
        return Table::make();
    }
    TablePtr stored = QKTableToDisk::read(kFileName);
    return stored ? stored : Table::make();
}

// This test must stay the same as the one in loadData, or data would be written to one place and
// read from another. A failed file write is logged and not reported to the caller.
void QKTimeManager::saveData(const TablePtr& data) {
    const Value persistance = options_->get("persistance");
    if (persistance.isTable() && persistance["load"].isFunction() && persistance["save"].isFunction()) {
        call(persistance["save"], {Value(data)});
        return;
    }
    if (!QKTableToDisk::write(data, kFileName)) logWarning("QKTimeManager: could not save " + std::string(kFileName));
}

void QKTimeManager::saveCurrentTime() {
    TablePtr data = loadData();
    const double latest = data->get(kLatestTimeEver).numberOr(0);
    // The larger value wins: with 500 stored and the clock at 450, 500 stays, so the next
    // calculation still sees the roll-back. A missing value counts as 0.
    data->set(kLatestTimeEver, std::max(nowSeconds(), latest));
    saveData(data);
}

void QKTimeManager::calculateOfflineTime() {
    const double now = nowSeconds();
    TablePtr data = loadData();
    const Value latest = data->get(kLatestTimeEver);
    // With nothing stored yet there is no span to measure, so nothing is reported or written; the
    // first reading is stored by a later pause or stop.
    if (!latest.isNumber()) return;
    if (now < latest.asNumber()) {
        const Value fixed = data->get(kTimeTravelLastFixed);
        // Reports a roll-back once. With 1000 stored and the clock at 400, the callbacks run and
        // 400 is recorded as the time of the fix. If the fix answered 1000, a resume at 450 is
        // still behind but not before 400, so it stays quiet, while one at 300 is reported again.
        if (!fixed.isNumber() || now < fixed.asNumber()) {
            call(options_->get("onTimeTravel"), {});
            double futureTime = now;
            const Value fix = options_->get("fixTimeAfterTimeTravel");
            if (fix.isFunction()) {
                // The fix gets the stored, later time as `futureTime`. Without a numeric answer
                // the current clock is stored.
                const Values got = call(fix, {Value(Table::make({{"futureTime", latest}}))});
                if (!got.empty() && got[0].isNumber()) futureTime = got[0].asNumber();
            }
            data->set(kLatestTimeEver, futureTime);
            data->set(kTimeTravelLastFixed, nowSeconds());
            saveData(data);
        }
        return;
    }
    // Once the clock has caught up, the mark is cleared so that the next roll-back is reported
    // again. A clock equal to the stored time also comes here and reports 0 seconds.
    data->set(kTimeTravelLastFixed, Value());
    data->set(kLatestTimeEver, now);
    // Saved before the callback runs, so a callback that calculates again does not count the same
    // span twice. With 1000 stored and the clock at 1090, it gets 90.
    saveData(data);
    call(options_->get("onTimePassed"), {Value(now - latest.asNumber())});
}

// These four go through the game object, so the saving and calculating happen in the hooks
// registered by new_.
void QKTimeManager::start() { QKGameObject::of(Value(shared_from_this()))->start(); }
void QKTimeManager::stop() { QKGameObject::of(Value(shared_from_this()))->stop(); }
void QKTimeManager::pause() { QKGameObject::of(Value(shared_from_this()))->pause(); }
void QKTimeManager::resume() { QKGameObject::of(Value(shared_from_this()))->resume(); }

Value QKTimeManager::makeModule() {
    // A manager's table: its operations, called on the table, and the manager as `object`.
    return Value(Table::make({
        {"new", Function::fromValue([](const Values& a) {
             auto manager = new_(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr);
             // Each operation holds the manager itself and ignores its arguments, so it works the
             // same with or without the table passed as the first one.
             auto method = [manager](void (QKTimeManager::*member)()) {
                 return Function::fromVoid([manager, member](const Values&) { (manager.get()->*member)(); });
             };
             return Value(Table::make({{"object", Value(manager)},
                                       {"saveCurrentTime", method(&QKTimeManager::saveCurrentTime)},
                                       {"calculateOfflineTime", method(&QKTimeManager::calculateOfflineTime)},
                                       {"start", method(&QKTimeManager::start)},
                                       {"stop", method(&QKTimeManager::stop)},
                                       {"pause", method(&QKTimeManager::pause)},
                                       {"resume", method(&QKTimeManager::resume)}}));
         })},
    }));
}

void QKTimeManager::defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk
