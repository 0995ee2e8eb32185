/*
 * Tests a cooperative scheduler that runs tasks as coroutines, one turn per step(). A registered
 * task runs until it yields, waits for a callback, ends or throws; its completion or error
 * callback follows at a later turn, and the empty callback follows the removal of the last task.
 * The tests record parts and callbacks in a shared trace and compare it after a known number of
 * steps. They also cover stopping, waiting, preemption checks, work run outside the coroutine,
 * misuse and destruction of the manager.
 */
#include "qklibrary/QKNonPreemptionManager.hpp"

#include <gtest/gtest.h>

#include <map>

#include "KernelTestSupport.hpp"
#include "platform/Log.hpp"
#include "qklibrary/QKKernel.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;
using testing_support::ErrorCatcher;
using Trace = std::vector<std::string>;

// The manager is declared last and so destroyed first, while the trace and counter that its
// callbacks write to still exist.
class TaskManagerTest : public EngineTest {
protected:
    Trace trace;
    int emptied = 0;
    QKNonPreemptionManagerPtr manager =
        QKNonPreemptionManager::new_(Function::fromVoid([this](const Values&) { ++emptied; }));

    // A task whose body runs `parts` one after the other, yielding between them; each part is
    // recorded as "<name><n>" and the callbacks as "<name> complete" / "<name> error".
    TablePtr task(const std::string& name, int parts) {
        auto params = Table::make({{"name", name}});
        params->set("task", Value(Function::fromVoid([this, name, parts](const Values&) {
                        for (int i = 1; i <= parts; ++i) {
                            // There is no yield after the last part. A task with two parts thus
                            // takes two turns for its body and a third for its completion
                            // callback.
                            if (i > 1) Coroutine::yield();
                            trace.push_back(name + std::to_string(i));
                        }
                    })));
        params->set("onComplete",
                    Value(Function::fromVoid([this, name](const Values&) { trace.push_back(name + " complete"); })));
        params->set("onError", Value(Function::fromVoid([this, name](const Values& a) {
                        // The error text may carry a stack trace after the first newline, so it is
                        // cut there to give a stable string. If there is no newline, find returns
                        // npos and substr keeps the whole text.
                        trace.push_back(
                            name + " error: " + arg(a, 0).stringOr("").substr(0, arg(a, 0).stringOr("").find('\n')));
                    })));
        return params;
    }

    void steps(int n) {
        for (int i = 0; i < n; ++i) manager->step();
    }
};

TEST_F(TaskManagerTest, TasksTakeTurnsOneResumePerStepAndFinishAtTheirNextTurn) {
    EXPECT_TRUE(manager->isEmpty());
    manager->step();
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(emptied, 0);

    manager->registerTask(Value(task("A", 2)));
    manager->registerTask(Value(task("B", 2)));
    EXPECT_TRUE(trace.empty()) << "a task never runs inside registerTask";
    // The six steps of this round are A1, B1, A2, B2, A complete and B complete, in registration
    // order throughout.
    steps(2);
    EXPECT_EQ(trace, (Trace{"A1", "B1"}));
    steps(2);
    EXPECT_EQ(trace, (Trace{"A1", "B1", "A2", "B2"}));
    EXPECT_EQ(manager->taskCount(), 2u) << "an ended task leaves the list only at its next turn";
    manager->step();
    EXPECT_EQ(trace.back(), "A complete");
    EXPECT_EQ(emptied, 0);
    manager->step();
    EXPECT_EQ(trace.back(), "B complete");
    EXPECT_EQ(emptied, 1) << "onEmptyCallback runs on the step that removed the last task";
    EXPECT_TRUE(manager->isEmpty());
    // Stepping an empty list must not report emptiness again.
    manager->step();
    EXPECT_EQ(emptied, 1);

    // A task registered after the list has emptied runs at the next step.
    manager->registerTask(Value(task("C", 1)));
    manager->step();
    EXPECT_EQ(trace.back(), "C1");
    // This step completes C and empties the list a second time, so the callback runs once per
    // emptying, not once per manager.
    manager->step();
    EXPECT_EQ(emptied, 2);
}

TEST_F(TaskManagerTest, ALoneTaskEndingAtItsFirstRunCompletesAtTheSecondStep) {
    manager->registerTask(Value(task("A", 1)));
    manager->step();
    EXPECT_EQ(trace, (Trace{"A1"}));
    EXPECT_EQ(emptied, 0);
    // Even with nobody else to take a turn, the end of the body and the completion are not merged
    // into one step.
    manager->step();
    EXPECT_EQ(trace, (Trace{"A1", "A complete"}));
    EXPECT_EQ(emptied, 1);
}

TEST_F(TaskManagerTest, StoppingTasksKeepsTheTurnOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> tasks;  // each with `parts` parts
        int parts;
        int stepsBefore;
        const char* stop;
        int stepsAfter;
        Trace expected;
    };
    // In the second case A1 runs before B is stopped, then the steps give A2, C1, A3. In the third
    // nothing has run yet, so of three steps the first is idle and the others give B1 and C1.
    const Case cases[] = {
        // After A ran, stopping A makes step 2 run B's first part and step 3 its rest.
        {"stopping the task that just ran", {"A", "B"}, 2, 1, "A", 2, {"B1", "B2"}},
        // B's turn is next; stopping it makes the next step run the task registered before it.
        {"stopping the task whose turn is next", {"A", "B", "C"}, 3, 1, "B", 3, {"A2", "C1", "A3"}},
        // The first task's turn is next: the next step runs nothing.
        {"stopping the first task when its turn is next", {"A", "B", "C"}, 3, 0, "A", 3, {"B1", "C1"}},
    };
    for (const Case& c : cases) {
        // A new manager for each case keeps tasks left unfinished by the previous case from taking
        // turns in this one.
        manager = QKNonPreemptionManager::new_();
        trace.clear();
        std::map<std::string, TablePtr> tasks;
        for (const std::string& name : c.tasks) {
            tasks[name] = task(name, c.parts);
            // Without completion callbacks the trace holds body parts only, which is what the
            // expected lists contain.
            tasks[name]->set("onComplete", Value());
            manager->registerTask(Value(tasks[name]));
        }
        steps(c.stepsBefore);
        // Drops the parts run before the stop, so the expected lists begin with the first step
        // after it.
        trace.clear();
        // The manager finds the task by the table it was registered with, so the same table must
        // be passed, not an equal copy.
        manager->stopTask(Value(tasks[c.stop]));
        EXPECT_EQ(manager->taskCount(), c.tasks.size() - 1) << c.name;
        steps(c.stepsAfter);
        EXPECT_EQ(trace, c.expected) << c.name;
    }
    // A table that is no task's is ignored.
    const std::size_t before = manager->taskCount();
    manager->stopTask(Value(Table::make()));
    EXPECT_EQ(manager->taskCount(), before);
}

TEST_F(TaskManagerTest, AWaitingTaskIsSkippedUntilItsCallbackResumesItInsideTheCallback) {
    WaitForCallbackPtr wait;
    Value answered;
    auto a = Table::make({{"name", "A"}});
    a->set("task", Value(Function::fromVoid([&](const Values&) {
               trace.push_back("A waits");
               wait = QKNonPreemptionManager::createWaitForCallback();
               answered = arg(wait->yield(), 0);
               trace.push_back("A resumed");
           })));
    manager->registerTask(Value(a));
    manager->registerTask(Value(task("B", 2)));
    // Both tasks get their first turn: A stops inside its wait and B runs its first part.
    steps(2);
    EXPECT_EQ(trace, (Trace{"A waits", "B1"}));
    manager->step();  // skips A
    manager->step();  // B's rest
    manager->step();  // skips A
    EXPECT_EQ(trace, (Trace{"A waits", "B1", "B2"}));

    // The value given to resume becomes the result of the yield inside the task, so A can read it
    // as its answer.
    wait->resume({Value("foo")});
    EXPECT_EQ(trace.back(), "A resumed") << "the task runs on inside the call of resume";
    EXPECT_EQ(answered, Value("foo"));
    EXPECT_FALSE(manager->isEmpty());
    // Both bodies have ended but both tasks are still listed. Each needs one more turn to be
    // removed, B first and then A.
    manager->step();
    EXPECT_FALSE(manager->isEmpty());
    manager->step();
    EXPECT_TRUE(manager->isEmpty()) << "two more steps finish B and A";
    EXPECT_EQ(emptied, 1);

    // A callback after the task has gone does nothing.
    wait->resume({Value("late")});
    EXPECT_EQ(answered, Value("foo"));
}

TEST_F(TaskManagerTest, CheckPreemptionYieldsEveryConfiguredNumberOfCalls) {
    int done = 0;
    // With 3 checks per turn the counter reads 3 and 6 when the third and sixth calls yield. The
    // seventh call does not yield, and the body ends with 7.
    auto params = Table::make({{"preeptionChecks", 3}});
    params->set("task", Value(Function::fromVoid([&](const Values&) {
                    for (int i = 0; i < 7; ++i) {
                        ++done;
                        QKNonPreemptionManager::checkPreemption();
                    }
                })));
    manager->registerTask(Value(params));
    manager->step();
    EXPECT_EQ(done, 3);
    manager->step();
    EXPECT_EQ(done, 6);
    manager->step();
    EXPECT_EQ(done, 7);

    // The default, one, is written into the caller's table.
    auto plain = task("P", 1);
    // The default is filled in during registration, before any step, so the caller sees it in its
    // own table straight away.
    manager->registerTask(Value(plain));
    EXPECT_EQ(plain->get("preeptionChecks"), Value(1));
}

TEST_F(TaskManagerTest, MisuseRaisesTheAssertions) {
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* message;
    };
    // These calls are made directly from the test body, where no coroutine is running, so they
    // raise to the caller.
    const Case outside[] = {
        {"registerTask with a number", [&] { manager->registerTask(Value(3)); },
         "taskParams for registerTask must be a table"},
        {"checkPreemption outside", [] { QKNonPreemptionManager::checkPreemption(); },
         "checkPreemption must be called from a coroutine"},
        {"createWaitForCallback outside", [] { QKNonPreemptionManager::createWaitForCallback(); },
         "waitForCallback must be called from a coroutine"},
    };
    for (const Case& c : outside) {
        try {
            c.call();
            ADD_FAILURE() << c.name << " did not raise";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), c.message) << c.name;
        }
    }
    // From a coroutine that is no task.
    const std::pair<std::function<void()>, std::string> unknown[] = {
        {[] { QKNonPreemptionManager::checkPreemption(); }, "checkPreemption called from an unknown coroutine"},
        {[] { QKNonPreemptionManager::createWaitForCallback(); }, "waitForCallback called from an unknown coroutine"},
        {[] { QKNonPreemptionManager::runOutsideCoroutine([] {}); },
         "waitForCallback called from an unknown coroutine"},
    };
    for (const auto& [call, message] : unknown) {
        // The init-capture makes a copy because, before C++20, a lambda may not capture a
        // structured binding directly.
        auto coroutine = Coroutine::create([call = call](const Values&) {
            call();
            return Values{};
        });
        // An error inside a coroutine does not propagate out of resume; it comes back as a failed
        // result with the message.
        Coroutine::Result r = coroutine->resume();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, message);
    }
}

TEST_F(TaskManagerTest, AFailingTaskIsReportedWithItsTraceEndsAndTheOthersGoOn) {
    ScopedLogCapture log;
    auto failing = task("F", 1);
    // Replaces the body made by the helper but keeps its callbacks, so the failure still reaches
    // the recorded onError.
    failing->set("task", Value(Function::fromVoid([](const Values&) {
                     Coroutine::yield();
                     throw Error("task went wrong");
                 })));
    manager->registerTask(Value(failing));
    manager->registerTask(Value(task("B", 3)));
    steps(3);  // F1, B1, F fails
    EXPECT_TRUE(log.contains("task went wrong")) << "the failure reaches the error sink at once";
    bool traced = false;
    for (const auto& line : log.lines())
        if (line.text.find("task went wrong\n") == 0 && line.text.size() > 20) traced = true;
    EXPECT_TRUE(traced) << "with the task's stack trace";
    EXPECT_EQ(trace, (Trace{"B1"}));
    steps(2);  // B2, F's onError
    EXPECT_EQ(trace, (Trace{"B1", "B2", "F error: task went wrong"}));
    // The remaining turns are B3 and B complete, then one idle step, which must leave the empty
    // count at 1.
    steps(3);
    EXPECT_EQ(trace.back(), "B complete");
    EXPECT_EQ(emptied, 1);
}

TEST_F(TaskManagerTest, FailingCallbacksBecomeUnhandledErrorsAndAreNotRepeated) {
    ErrorCatcher errors;
    auto params = task("A", 1);
    params->set("onComplete", Value(Function::fromVoid([](const Values&) { throw Error("onComplete failed"); })));
    manager = QKNonPreemptionManager::new_(Function::fromVoid([](const Values&) { throw Error("onEmpty failed"); }));
    manager->registerTask(Value(params));
    // Two steps run the body and both callbacks; the other two would expose a callback that is
    // called again after throwing.
    steps(4);
    EXPECT_EQ(errors.messages, (std::vector<std::string>{"onComplete failed", "onEmpty failed"}));
    EXPECT_EQ(errors.safeCallFlags, (std::vector<bool>{true, true}));
    EXPECT_TRUE(manager->isEmpty());
}

TEST_F(TaskManagerTest, RunOutsideCoroutineRunsOnAZeroDelayCallAndResumesTheTask) {
    bool ranOutside = false;
    // Starts as true so that the later false can only have been written by the function itself.
    bool insideCoroutine = true;
    manager->registerTask("load", [&] {
        trace.push_back("before");
        QKNonPreemptionManager::runOutsideCoroutine([&] {
            ranOutside = true;
            insideCoroutine = Coroutine::running() != nullptr;
        });
        trace.push_back("after");
    });
    // The step returns while the task is suspended in runOutsideCoroutine; the function has been
    // scheduled but not yet run.
    manager->step();
    EXPECT_EQ(trace, (Trace{"before"}));
    EXPECT_FALSE(ranOutside);
    loop.step();  // the 0 ms call fires and resumes the task inside it
    EXPECT_TRUE(ranOutside);
    EXPECT_FALSE(insideCoroutine);
    EXPECT_EQ(trace, (Trace{"before", "after"}));

    // Outside any coroutine it runs at once.
    bool now = false;
    // With no coroutine to leave, there is nothing to suspend, and the function has run by the
    // time the call returns.
    QKNonPreemptionManager::runOutsideCoroutine([&] { now = true; });
    EXPECT_TRUE(now);
}

TEST_F(TaskManagerTest, AFailureOutsideTheCoroutineIsTheTasksFailure) {
    ScopedLogCapture log;
    auto params = task("L", 1);
    params->set("task", Value(Function::fromVoid([](const Values&) {
                    // The throw happens in the delayed call, not in the task, and has to be
                    // carried back so that the task ends with it.
                    QKNonPreemptionManager::runOutsideCoroutine([] { throw Error("plug-in would not load"); });
                })));
    manager->registerTask(Value(params));
    manager->step();
    // The failure is logged while the loop runs the call; onError waits for the task's next turn
    // in the following step.
    loop.step();
    EXPECT_TRUE(log.contains("plug-in would not load"));
    manager->step();
    EXPECT_EQ(trace, (Trace{"L error: plug-in would not load"}));
    EXPECT_TRUE(manager->isEmpty());
}

TEST_F(TaskManagerTest, AnotherHandleOfAWaitingTaskResumesItAndTheTaskCompletes) {
    ScopedLogCapture log;
    WaitForCallbackPtr waited, other;
    Value answered;
    auto params = task("W", 1);
    params->set("task", Value(Function::fromVoid([&](const Values&) {
                    // Both handles are made by the same task. The task waits on one, and resuming
                    // the other wakes it and delivers the value, so a handle stands for its task
                    // and not for a particular wait.
                    waited = QKNonPreemptionManager::createWaitForCallback();
                    other = QKNonPreemptionManager::createWaitForCallback();
                    answered = arg(waited->yield(), 0);
                    trace.push_back("W resumed");
                })));
    manager->registerTask(Value(params));
    manager->step();
    ASSERT_TRUE(other);
    other->resume({Value("via the other handle")});
    EXPECT_EQ(trace, (Trace{"W resumed"}));
    EXPECT_EQ(answered, Value("via the other handle"));
    // Using the other handle counts as a normal resume, so no complaint may appear in the log.
    EXPECT_FALSE(log.contains("not waiting")) << "nothing is reported";
    manager->step();
    EXPECT_EQ(trace, (Trace{"W resumed", "W complete"}));
    EXPECT_TRUE(manager->isEmpty());
}

TEST_F(TaskManagerTest, AResumeBeforeTheWaitIsReportedAndTheWaitRaisesInsteadOfHanging) {
    ScopedLogCapture log;
    auto params = task("E", 1);
    params->set("task", Value(Function::fromVoid([](const Values&) {
                    auto wait = QKNonPreemptionManager::createWaitForCallback();
                    // The task is still running at this point, so it cannot be resumed. The early
                    // call is logged and its answer is lost.
                    wait->resume();  // a callback that answers from inside the call
                    // No further callback will come, so waiting here would leave the task in the
                    // list for good. The yield raises, and the task ends through onError.
                    wait->yield();
                })));
    manager->registerTask(Value(params));
    manager->step();
    EXPECT_TRUE(log.contains("cannot resume non-suspended coroutine"));
    manager->step();
    ASSERT_FALSE(trace.empty());
    // rfind with position 0 can match only at the start, so this is a prefix test that allows for
    // text after the message.
    EXPECT_EQ(trace.back().rfind("E error: waitForCallback: the callback resumed the task before it waited", 0), 0u)
        << trace.back();
    EXPECT_TRUE(manager->isEmpty());
}

TEST_F(TaskManagerTest, DroppingTheManagerUnwindsItsSuspendedTasks) {
    // Its destructor counts, which shows that the locals of a suspended body are really destroyed
    // and not just abandoned.
    struct Guard {
        int* count;
        ~Guard() { ++*count; }
    };
    int unwound = 0;
    // One task is suspended in a callback wait and the other in a plain yield, so both kinds of
    // suspension are covered.
    manager->registerTask("waits", [&] {
        Guard g{&unwound};
        auto wait = QKNonPreemptionManager::createWaitForCallback();
        wait->yield();
    });
    manager->registerTask("yields", [&] {
        Guard g{&unwound};
        Coroutine::yield();
    });
    steps(2);
    EXPECT_EQ(unwound, 0);
    // Neither task can run on after this, yet both guards must be destroyed, taking the count from
    // 0 to 2.
    manager.reset();
    EXPECT_EQ(unwound, 2);
}

TEST_F(TaskManagerTest, StepDoesNothingFromInsideATurn) {
    int inner = 0;
    std::weak_ptr<QKNonPreemptionManager> weak = manager;
    manager->registerTask("outer", [&] {
        // The nested call returns without effect and the outer body goes on to its next line. Had
        // it run a turn, the second task would have written to the trace.
        weak.lock()->step();
        ++inner;
    });
    manager->registerTask("other", [&] { trace.push_back("other ran"); });
    manager->step();
    EXPECT_EQ(inner, 1);
    EXPECT_TRUE(trace.empty()) << "the nested step ran no turn";
}

}  // namespace
}  // namespace qk
