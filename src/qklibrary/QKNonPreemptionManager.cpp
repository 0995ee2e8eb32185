/*
 * Runs registered tasks as coroutines from a scheduler coroutine that calls turn() once per step.
 * The state of a task lives in a TaskRecord owned by the manager, and a registry keyed by
 * coroutine pointer lets the static calls made inside a task find that record. checkPreemption
 * gives the frame back with a plain yield, while WaitForCallback marks the record so that turn()
 * skips the task until resume() continues it directly. Failures on both paths are stored in the
 * record, and a later turn finishes and removes the dead task.
 */
#include "qklibrary/QKNonPreemptionManager.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "platform/StackTrace.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKErrorAnalytics.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKSafeCall.hpp"

namespace qk {

namespace nonpreemption {

// One per registered task, found from inside the task through its coroutine: the registry is
// shared by every manager and holds the records weakly (the manager owns them).
struct TaskRecord {
    TablePtr params;
    // Serves as the registry key and is not dereferenced through this field.
    const Coroutine* coroutine = nullptr;
    // checkPreemption calls since the last yield it forced.
    int checkTracker = 0;
    // True from the start of a wait until its resume; turn() leaves such a task alone.
    bool waitingForCallback = false;
    // Once set, the task ends through `onError` instead of `onComplete`.
    std::optional<std::string> errorMessage;
    std::string errorTrace;

    ~TaskRecord();
};

namespace {
std::unordered_map<const Coroutine*, std::weak_ptr<TaskRecord>>& registry() {
    static std::unordered_map<const Coroutine*, std::weak_ptr<TaskRecord>> records;
    return records;
}
}  // namespace

TaskRecord::~TaskRecord() {
    auto& records = registry();
    auto it = records.find(coroutine);
    // While this destructor runs, the record's own weak entry has already expired. An entry that
    // is still live belongs to a newer coroutine that was given the same address, and it must
    // stay.
    if (it != records.end() && it->second.expired()) records.erase(it);
}

}  // namespace nonpreemption

namespace {

using nonpreemption::TaskRecord;

// Both pointers own their objects, so a function that goes on to suspend the task must let go of
// them first, as checkPreemption does.
struct Caller {
    CoroutinePtr coroutine;
    std::shared_ptr<TaskRecord> record;
};

// The calling task, or the assertion of the operation.
Caller callingTask(const char* outside, const char* unknown) {
    Coroutine* running = Coroutine::running();
    if (!running) throw Error(outside);
    auto& records = nonpreemption::registry();
    auto it = records.find(running);
    std::shared_ptr<TaskRecord> record = it == records.end() ? nullptr : it->second.lock();
    // Reached for a coroutine that was not registered as a task, such as the scheduler, and for
    // one whose record has gone.
    if (!record) throw Error(unknown);
    return {std::static_pointer_cast<Coroutine>(running->shared_from_this()), record};
}

// A later failure overwrites an earlier one. After a resume that came too early, the error raised
// by the next wait replaces the stored text if it escapes the task; if the task catches it, the
// first text stays and the task still ends through `onError`.
void recordFailure(TaskRecord& record, const std::string& message, const std::string& trace) {
    record.errorMessage = message;
    record.errorTrace = trace;
    QKErrorAnalytics::sendErrorMessage(message, trace);
}

std::string headedTrace(const TaskRecord& record) {
    std::string text = record.errorMessage.value_or("");
    if (!record.errorTrace.empty()) text += "\n" + record.errorTrace;
    return text;
}

}  // namespace

// --- WaitForCallback ---

Values WaitForCallback::yield(const Values& values) {
    auto coroutine = coroutine_.lock();
    if (!coroutine || Coroutine::running() != coroutine.get())
        throw Error("waitForCallback: yield must be called from the task that made the wait");
    if (resumedEarly_) {
        // Cleared before raising, so the error comes once and a further wait on this handle
        // suspends normally.
        resumedEarly_ = false;
        throw Error("waitForCallback: the callback resumed the task before it waited (" + earlyFailure_ + ")");
    }
    // Nothing on the task's own stack may hold its coroutine while it waits, or a task dropped
    // while waiting could never be unwound.
    coroutine.reset();
    // The locked record lives only within this statement, so it is released before the suspension
    // just as the coroutine is. The mark must be set before the yield, since resume() rejects a
    // task without it.
    if (auto record = record_.lock()) record->waitingForCallback = true;
    return Coroutine::yield(values);
}

void WaitForCallback::resume(const Values& values) {
    // Strong pointers for the length of this call: the resumed task may be stopped from within,
    // and its coroutine and record must outlast the code below.
    auto coroutine = coroutine_.lock();
    auto record = record_.lock();
    if (!coroutine || !record || coroutine->isDead()) return;
    // The wait belongs to the task, not to the handle: any handle of a waiting task resumes it.
    if (!record->waitingForCallback || coroutine->status() != CoroutineStatus::Suspended) {
        // A task suspended by checkPreemption is suspended but not marked, and gets the first
        // text. A callback that fires while the task is still running gets the second.
        earlyFailure_ = coroutine->status() == CoroutineStatus::Suspended ? "the task is not waiting for this callback"
                                                                          : "cannot resume non-suspended coroutine";
        resumedEarly_ = true;
        recordFailure(*record, earlyFailure_, currentStackTrace());
        return;
    }
    // Cleared before the resume, because the task may begin another wait during it. Clearing
    // afterwards would wipe the new mark, and turn() would then resume a task that is still
    // waiting.
    record->waitingForCallback = false;
    Coroutine::Result result = coroutine->resume(values);
    // The failure is only stored here; with the mark cleared, turn() finds the dead coroutine and
    // finishes the task.
    if (!result.ok) recordFailure(*record, result.error, result.stackTrace);
}

Function WaitForCallback::yieldFunction() {
    std::weak_ptr<WaitForCallback> weak = std::static_pointer_cast<WaitForCallback>(shared_from_this());
    return Function([weak](const Values& args) -> Values {
        // This pointer stays on the task's stack during the wait. It does not keep the coroutine
        // alive, because the handle holds that weakly.
        auto self = weak.lock();
        if (!self) throw Error("waitForCallback: the wait is gone");
        return self->yield(args);
    });
}

Function WaitForCallback::resumeFunction() {
    std::weak_ptr<WaitForCallback> weak = std::static_pointer_cast<WaitForCallback>(shared_from_this());
    return Function([weak](const Values& args) -> Values {
        // Unlike the yield function, a late call is ignored instead of raising, since it comes
        // from a callback outside the task.
        if (auto self = weak.lock()) self->resume(args);
        return {};
    });
}

// --- The manager ---

QKNonPreemptionManager::QKNonPreemptionManager(Function onEmptyCallback)
    : onEmptyCallback_(std::move(onEmptyCallback)) {}

QKNonPreemptionManager::~QKNonPreemptionManager() {
    // The scheduler first: it may be suspended inside nothing but its own loop. The tasks' suspended
    // coroutines then unwind as their records go.
    scheduler_.reset();
    tasks_.clear();
}

std::shared_ptr<QKNonPreemptionManager> QKNonPreemptionManager::new_(Function onEmptyCallback) {
    auto manager = std::make_shared<QKNonPreemptionManager>(std::move(onEmptyCallback));
    // The manager owns the scheduler, so a strong pointer in the scheduler's body would form a
    // cycle and neither would be freed.
    std::weak_ptr<QKNonPreemptionManager> weak = manager;
    manager->scheduler_ = Coroutine::create([weak](const Values&) -> Values {
        for (;;) {
            {
                // Confined to the inner block so that it is gone before the yield; otherwise the
                // suspended scheduler would keep its own manager alive.
                auto self = weak.lock();
                if (!self) return {};
                self->turn();
            }
            Coroutine::yield();
        }
    });
    return manager;
}

std::shared_ptr<QKNonPreemptionManager> QKNonPreemptionManager::new_(const TablePtr& options) {
    Value onEmpty = options ? options->get("onEmptyCallback") : Value();
    return new_(onEmpty.isFunction() ? onEmpty.asFunction() : Function());
}

void QKNonPreemptionManager::checkPreemption() {
    Caller caller = callingTask("checkPreemption must be called from a coroutine",
                                "checkPreemption called from an unknown coroutine");
    TaskRecord& record = *caller.record;
    ++record.checkTracker;
    // Read anew on each call, so a change to the table takes effect at once; a value that is no
    // number counts as 1.
    const double checks = record.params->get("preeptionChecks").numberOr(1);
    // With 3, the first two calls return at once and the third resets the count and yields. With 0
    // or less, each call yields.
    if (record.checkTracker >= checks) {
        record.checkTracker = 0;
        // Released before suspending, for the reason given in WaitForCallback::yield. `record`
        // must not be used after this point.
        caller.record.reset();
        caller.coroutine.reset();
        Coroutine::yield();
    }
}

WaitForCallbackPtr QKNonPreemptionManager::createWaitForCallback() {
    Caller caller = callingTask("waitForCallback must be called from a coroutine",
                                "waitForCallback called from an unknown coroutine");
    auto handle = std::make_shared<WaitForCallback>();
    handle->coroutine_ = caller.coroutine;
    handle->record_ = caller.record;
    return handle;
}

void QKNonPreemptionManager::runOutsideCoroutine(const std::function<void()>& function) {
    if (!Coroutine::running()) {
        function();
        return;
    }
    // In a coroutine that is no task this raises, and the function is not run.
    WaitForCallbackPtr handle = createWaitForCallback();
    // A shared slot that carries an exception from the delayed call back to the task's own stack.
    auto failure = std::make_shared<std::exception_ptr>();
    std::weak_ptr<WaitForCallback> weak = handle;
    // The function runs only while the task still waits for it: a task that has gone meanwhile
    // takes its function's captures with it.
    kernel::loop().performWithDelay(0, Function::fromVoid([function, weak, failure](const Values&) {
                                        if (weak.expired()) return;
                                        try {
                                            function();
                                        } catch (...) {
                                            *failure = std::current_exception();
                                        }
                                        // Locked only after the function has run: the function may
                                        // itself have stopped the task, and then there is nothing
                                        // left to resume.
                                        if (auto waiting = weak.lock()) waiting->resume();
                                    }),
                                    1);
    handle->yield();
    // Reached once the delayed call has resumed the task, so the exception can be caught by the
    // task's body as if the function had been called directly.
    if (*failure) std::rethrow_exception(*failure);
}

void QKNonPreemptionManager::runOutsideCoroutine(const Function& function) {
    runOutsideCoroutine([function] { function({}); });
}

void QKNonPreemptionManager::registerTask(const Value& params) {
    if (!params.isTable()) throw Error("taskParams for registerTask must be a table");
    const TablePtr& table = params.asTable();
    if (table->get("preeptionChecks").isNil()) table->set("preeptionChecks", 1);
    // Read once, at registration: replacing `task` in the table later has no effect. A value that
    // is no function raises at the first run, so it ends as a task failure through `onError`.
    Value body = table->get("task");
    auto coroutine = Coroutine::create([body](const Values&) -> Values {
        if (!body.isFunction())
            throw Error("attempt to call a " + std::string(body.typeName()) + " value (field 'task')");
        body.asFunction()({});
        return {};
    });
    auto record = std::make_shared<TaskRecord>();
    record->params = table;
    record->coroutine = coroutine.get();
    // Must be in place before the first run, or the task's own calls would be refused as coming
    // from an unknown coroutine. The assignment also replaces a stale entry under a reused
    // address.
    nonpreemption::registry()[coroutine.get()] = record;
    tasks_.push_back(std::make_shared<Task>(Task{std::move(coroutine), std::move(record)}));
}

TablePtr QKNonPreemptionManager::registerTask(const std::string& name, std::function<void()> body) {
    auto params = Table::make(
        {{"name", name}, {"task", Function::fromVoid([body = std::move(body)](const Values&) { body(); })}});
    registerTask(Value(params));
    return params;
}

void QKNonPreemptionManager::stopTask(const Value& params) {
    if (!params.isTable()) return;
    for (const auto& task : tasks_) {
        if (task->record->params == params.asTable()) {
            remove(task);
            // remove() erases from the list being walked, so the loop must not go on.
            return;
        }
    }
}

std::vector<TablePtr> QKNonPreemptionManager::taskParams() const {
    std::vector<TablePtr> out;
    for (const auto& task : tasks_) out.push_back(task->record->params);
    return out;
}

void QKNonPreemptionManager::step() {
    // A task may drop the owner's last pointer to the manager during the resume; this one keeps it
    // alive until the step ends.
    auto keep = std::static_pointer_cast<QKNonPreemptionManager>(shared_from_this());
    if (!scheduler_ || scheduler_->status() != CoroutineStatus::Suspended) return;
    Coroutine::Result result = scheduler_->resume();
    if (result.ok) return;
    std::string text = result.error;
    if (!result.stackTrace.empty()) text += "\n" + result.stackTrace;
    if (kernel::isDebug()) throw Error("GameMain failure: \n" + text);
    QKErrorAnalytics::sendErrorMessage(result.error, result.stackTrace);
}

void QKNonPreemptionManager::turn() {
    // The index is 1-based. It can be 0 after a removal between turns, or lie past the end of an
    // empty list; such a turn resumes nothing and just moves the index on.
    if (currentIndex_ >= 1 && currentIndex_ <= tasks_.size()) {
        // A copy, not a reference into the list: the task may stop itself, or register others and
        // make the vector reallocate.
        std::shared_ptr<Task> task = tasks_[currentIndex_ - 1];
        if (!task->record->waitingForCallback) {
            // A body that has ended is noticed on a visit after the one that ended it, so
            // finishing takes a turn of its own.
            if (task->coroutine->isDead()) {
                finish(task);
            } else {
                Coroutine::Result result = task->coroutine->resume();
                if (!result.ok) recordFailure(*task->record, result.error, result.stackTrace);
            }
        }
    }
    const std::size_t n = tasks_.size();
    // The size is taken after the resume, which may have added or removed tasks. With three tasks,
    // 2 goes to 3 and 3 wraps to 1. If the second of three has just finished, remove() set the
    // index to 1, and (1 % 2) + 1 gives 2, the task that followed it.
    currentIndex_ = n == 0 ? 1 : (currentIndex_ % n) + 1;
}

void QKNonPreemptionManager::finish(const std::shared_ptr<Task>& task) {
    const TaskRecord& record = *task->record;
    // Each callback in a protected call of its own, so that the task is removed (and its callback
    // never repeated) whatever the callback does.
    if (record.errorMessage) {
        Value onError = record.params->get("onError");
        if (onError.isFunction()) QKSafeCall::safeCall(onError.asFunction(), values(headedTrace(record)));
    } else {
        Value onComplete = record.params->get("onComplete");
        if (onComplete.isFunction()) QKSafeCall::safeCall(onComplete.asFunction(), {});
    }
    remove(task);
    // Tested after the callbacks, so a task registered by `onComplete` or `onError` keeps the list
    // filled and holds this callback back.
    if (tasks_.empty() && onEmptyCallback_) QKSafeCall::safeCall(onEmptyCallback_, {});
}

void QKNonPreemptionManager::remove(const std::shared_ptr<Task>& task) {
    auto it = std::find(tasks_.begin(), tasks_.end(), task);
    // The task's own callback may already have stopped it through stopTask.
    if (it == tasks_.end()) return;
    const std::size_t position = static_cast<std::size_t>(it - tasks_.begin()) + 1;
    // Removing at or before the index shifts the later tasks down by one, and the index follows.
    // With index 3, removing position 1 gives 2, still the same task; removing position 4 leaves
    // it at 3.
    if (position <= currentIndex_ && currentIndex_ > 0) --currentIndex_;
    tasks_.erase(it);
}

}  // namespace qk
