#pragma once

// The cooperative task manager: long work in small steps between frames, without threads. A task is
// a function run as a stackful coroutine, so it can give the frame back from any depth of nested
// calls. Each `step` (the owner calls it once per frame) resumes at most one task, the tasks taking
// turns in registration order; a task that waits on a wait handle is skipped until a callback
// resumes it, at once and inside that callback. When the last task has finished, `onEmptyCallback`
// runs.
//
// A task is identified by its parameter table:
//   task              the body, called with no arguments
//   onComplete        optional, called after the body ended normally
//   onError           optional, called with the task's stack trace headed by the error message
//   preeptionChecks   `checkPreemption` calls per forced yield (default 1, written into the table)
//   name, ...         unread
// A task that raises ends at once: the failure goes to the error sink with its stack trace, `onError`
// runs at its next turn, and the other tasks go on. A task that ends leaves the list at its next
// turn, after its `onComplete` or `onError`; the callbacks and `onEmptyCallback` run through
// `safeCall`, so a failing one is an "unhandledError" event and the manager goes on.
//
// Ownership: the owner holds the manager, the manager its tasks and its scheduler. Wait handles and
// the delayed calls of `runOutsideCoroutine` hold the task weakly: a callback that comes after the
// task has gone does nothing.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Coroutine.hpp"
#include "platform/Value.hpp"

namespace qk {

namespace nonpreemption {
struct TaskRecord;
}

// A pair `yield` and `resume` bound to one task.
class WaitForCallback : public Object {
public:
    std::string typeName() const override { return "WaitForCallback"; }

    // Marks the task waiting and suspends it; answers the values later given to `resume`. Raises
    // qk::Error when called from outside the task, or when a `resume` came before the wait began.
    Values yield(const Values& values = {});
    // Clears the mark and resumes the task at once, inside this call, with the values; the task may
    // be waiting on this handle or on another of its own. A resume that finds the task not waiting
    // (still running, say) fails: the failure is stored as the task's error and reported, and the
    // task's next wait on this handle raises instead of waiting for ever. After the task has ended
    // or gone it does nothing.
    void resume(const Values& values = {});

    // The two as functions, for callbacks that take a function value.
    Function yieldFunction();
    Function resumeFunction();

private:
    friend class QKNonPreemptionManager;
    std::weak_ptr<Coroutine> coroutine_;
    std::weak_ptr<nonpreemption::TaskRecord> record_;
    bool resumedEarly_ = false;
    std::string earlyFailure_;
};
using WaitForCallbackPtr = std::shared_ptr<WaitForCallback>;

class QKNonPreemptionManager : public Object {
public:
    std::string typeName() const override { return "QKNonPreemptionManager"; }

    // `new` (options {onEmptyCallback}); the options may be absent.
    static std::shared_ptr<QKNonPreemptionManager> new_(const TablePtr& options = nullptr);
    static std::shared_ptr<QKNonPreemptionManager> new_(Function onEmptyCallback);

    // Inside a task: counts the call and yields every `preeptionChecks` calls. Raises
    // "checkPreemption must be called from a coroutine" outside any coroutine and "checkPreemption
    // called from an unknown coroutine" in a coroutine that is no task.
    static void checkPreemption();
    // A wait handle for the calling task. Raises "waitForCallback must be called from a coroutine" /
    // "waitForCallback called from an unknown coroutine" in the same cases.
    static WaitForCallbackPtr createWaitForCallback();
    // Inside a task: runs the function on a 0 ms delayed call, outside any coroutine, the task
    // waiting meanwhile (the platform cannot load native plug-ins inside one); a failure of the
    // function is raised in the task, and a task that has gone before the call comes skips the
    // function. Outside any coroutine: runs it at once.
    static void runOutsideCoroutine(const std::function<void()>& function);
    static void runOutsideCoroutine(const Function& function);

    // Appends a task; it first runs at the next `step`. Raises "taskParams for registerTask must be
    // a table" for anything else.
    void registerTask(const Value& params);
    // Makes the parameter table {name, task} and registers it; answers it (the task's identity).
    TablePtr registerTask(const std::string& name, std::function<void()> body);
    // Removes the task of this very table, without its callbacks. Nothing when none has it.
    void stopTask(const Value& params);
    bool isEmpty() const { return tasks_.empty(); }
    std::size_t taskCount() const { return tasks_.size(); }
    // The parameter tables, in turn order.
    std::vector<TablePtr> taskParams() const;
    // The 1-based turn index.
    std::size_t currentIndex() const { return currentIndex_; }

    // Runs one turn, when the scheduler is suspended (not from inside a turn). A failure of the
    // scheduler itself raises "GameMain failure: " and its stack trace in debug builds and goes to
    // the error sink in release builds; later steps do nothing.
    void step();

    // Not for use: made by `new_`.
    explicit QKNonPreemptionManager(Function onEmptyCallback);
    ~QKNonPreemptionManager() override;

private:
    struct Task {
        CoroutinePtr coroutine;
        std::shared_ptr<nonpreemption::TaskRecord> record;
    };

    void turn();
    void finish(const std::shared_ptr<Task>& task);
    void remove(const std::shared_ptr<Task>& task);

    Function onEmptyCallback_;
    std::vector<std::shared_ptr<Task>> tasks_;
    std::size_t currentIndex_ = 1;
    CoroutinePtr scheduler_;
};

using QKNonPreemptionManagerPtr = std::shared_ptr<QKNonPreemptionManager>;

}  // namespace qk
