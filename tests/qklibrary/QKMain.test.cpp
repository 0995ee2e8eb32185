/*
 * Runs the start-up from QKMain::main to the game entry's start and checks what is called, in
 * which order and in which frame. The fixture's constructor puts doubles into the module registry;
 * they share one list of recorded calls, a simulated content stack and a few settings that tests
 * change before main. The tests then step the loop themselves, so coroutine tasks, delayed calls
 * and the hand-over to the game can be followed frame by frame. Others send system events, break a
 * configuration or a task, or leave the remote answer out. Because main is accepted once per run,
 * tests with several cases call restart between them.
 */
#include "qklibrary/QKMain.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "KernelTestSupport.hpp"
#include "platform/Log.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKErrorAnalytics.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "support/TempDir.hpp"

namespace qk {
namespace {

using testing_support::ErrorCatcher;

// Gives each test its own data folder, named after suite and test and emptied first, so no
// settings or log file from an earlier run leak in. It needs a running test, as there is no
// current test info outside one.
EngineOptions freshEngineOptions() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto dir =
        qk::test::processTempDir("qk-startup-tests") / (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir);
    EngineOptions options = testing_support::kernelEngineOptions();
    options.dataDir = dir.string();
    return options;
}

// Wraps a body as a callable value. A body standing for a method finds the receiver at argument 0
// and its first real argument at 1; one standing for a plain function, such as fetch, finds its
// first argument at 0.
Function method(std::function<Values(const Values&)> body) { return Function(std::move(body)); }

// The start-up over doubles of everything it takes from the module registry: the root and loading
// configurations, the shared content stack and the loading content, QKVersion, QKTagsManager,
// QKVersionChecker, QKDebug and the game entry "GameMain". Each double records what is called, with
// the frame it was called in.
class StartupTest : public ::testing::Test {
protected:
    // Declared before the engine, so it is destroyed after it and the debug setting holds for the
    // engine's whole life.
    kernel::ScopedDebug debugGuard{true};
    std::unique_ptr<Engine> engine_ = std::make_unique<Engine>(freshEngineOptions());
    Engine& engine() { return *engine_; }
    Loop& loop() { return engine_->loop(); }
    Runtime& runtime() { return engine_->runtime(); }
    // A fresh run: a new engine (with fresh data folders), nothing recorded.
    void restart() {
        // The old engine must go first: a plain assignment would build the new one, and empty the
        // shared data folder, while the old one was still alive. The settings for the doubles are
        // not reset, so a test with several cases sets them again itself.
        engine_.reset();
        engine_ = std::make_unique<Engine>(freshEngineOptions());
        calls.clear();
        stackContents.clear();
        fetchStartedAt = -1;
    }

    // One recorded call with the loop's frame count at that moment, which lets a test check timing
    // as well as order.
    struct Call {
        std::uint64_t frame;
        std::string what;
    };
    std::vector<Call> calls;
    void record(const std::string& what) { calls.push_back({loop().frame(), what}); }
    bool called(const std::string& what) const {
        for (const Call& c : calls)
            if (c.what == what) return true;
        return false;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Call& c : calls) out.push_back(c.what);
        return out;
    }
    // Gives the frame of the first such call. A missing call fails the test but still yields 0, so
    // the caller goes on.
    std::uint64_t frameOf(const std::string& what) const {
        for (const Call& c : calls)
            if (c.what == what) return c.frame;
        ADD_FAILURE() << what << " was not called";
        return 0;
    }

    // What the doubles do; tests change these before `main`.
    TablePtr config = Table::make({{"debug", true}, {"libPath", "qklibrary."}, {"libConfigPath", "QKConfig."}});
    Value loadingConfig = Value(Table::make({{"loadingBuilder", "builder"}}));
    // ms after `fetch` at which the remote configuration answers; negative: never (the time-out of
    // 7000 ms then answers).
    double fetchAnswersAfter = 0;
    // What the version checker double answers; false leads to the blocked version popup.
    bool versionOk = true;
    bool gameHasApplicationOpen = true;
    // Called from inside the doubles, and so in the middle of the start-up. A test can change the
    // stack there or throw, as a failing module would.
    std::function<void()> onVersionInit;
    std::function<void()> onDebugEnabled;

    // The simulated stack, bottom first. Slot 0 here is index 1 for the code under test.
    std::vector<Value> stackContents;
    TablePtr stack = Table::make();
    // The function given to the blocked version popup. It is kept and not called, so a test
    // decides if and when the popup closes.
    Value blockedCallback;
    // Loop time in ms at which fetch was called, or -1 while it has not been.
    double fetchStartedAt = -1;

    // Keeps the doubles registered for as long as the fixture lives. A test that adds another one
    // under the same name replaces the earlier definition, which is how broken modules are set up.
    std::vector<std::unique_ptr<QKRequire::ScopedModule>> modules;

    StartupTest() {
        auto define = [&](const std::string& name, QKRequire::Body body) {
            modules.push_back(std::make_unique<QKRequire::ScopedModule>(name, std::move(body)));
        };
        // The root configuration works by side effect: its body sets the library's globals when
        // the module is required, and returns nothing.
        define("QKConfig", [this](const std::string&) -> Value {
            QKGlobals::setConfigQK(config);
            QKGlobals::setQKStore(Table::make({{"apple", true}, {"google", false}, {"amazon", false}}));
            QKGlobals::setQKRequireConfig(Table::make({{"widget", "qklibrary.widgetLibrary.widget"}}));
            return {};
        });
        // Reads the field when the module is loaded, not when it is defined, so a test can still
        // put another value there.
        define("QKConfig.QKLoadingConfig", [this](const std::string&) { return loadingConfig; });

        // Requires the content's module by name and calls its new with the stack and the
        // parameters. A content is therefore built through the registry, which leads to the
        // loading content double below.
        stack->set("pushContent", Value(method([this](const Values& a) -> Values {
                       Value module = QKRequire::globalRequire(arg(a, 1).asString());
                       Value content = module["new"].asFunction()(values(arg(a, 0), arg(a, 2)))[0];
                       stackContents.push_back(content);
                       return {content};
                   })));
        stack->set("getIndexOfContent", Value(method([this](const Values& a) -> Values {
                       // Searches from the top down and turns the slot into an index from 1.
                       // Nothing is returned when the content is not on the stack.
                       for (std::size_t i = stackContents.size(); i-- > 0;)
                           if (stackContents[i] == arg(a, 1)) return {Value(static_cast<double>(i + 1))};
                       return {};
                   })));
        stack->set("popContentAtIndex", Value(method([this](const Values& a) -> Values {
                       // The index counts from 1, so index 1 takes slot 0. An index outside the
                       // stack throws from at() instead of passing unnoticed.
                       const auto index = static_cast<std::size_t>(arg(a, 1).asNumber());
                       record("pop " + std::to_string(index));
                       Value content = stackContents.at(index - 1);
                       stackContents.erase(stackContents.begin() + static_cast<long>(index - 1));
                       return {content};
                   })));
        define("qklibrary.QKInternals.ContentStackSingleton", [this](const std::string&) { return Value(stack); });

        define("qklibrary.QKContents.QKContentLoading.QKContentLoading", [this](const std::string&) {
            auto module = Table::make();
            module->set("new", Value(method([this](const Values& a) -> Values {
                            // Keeps the parameters in the content, so a test can see what main
                            // passed on.
                            auto content = Table::make({{"params", arg(a, 1)}, {"name", "loading"}});
                            content->set("loadExtraContent", Value(method([this](const Values& b) -> Values {
                                             record("extra content built");
                                             // Yields once when asked to, which spreads the work
                                             // over two frames. That is why the two records around
                                             // it are expected in frames 1 and 2.
                                             if (arg(b, 1).truthy()) Coroutine::yield();
                                             record("loading object built");
                                             return {};
                                         })));
                            content->set("gameObject_start", Value(method([this](const Values& b) -> Values {
                                             // Checks that the content is started with the very
                                             // stack it was pushed on.
                                             record(arg(b, 1) == Value(stack) ? "content started on the stack"
                                                                              : "content started elsewhere");
                                             return {};
                                         })));
                            record("loading content made");
                            return {Value(content)};
                        })));
            return Value(module);
        });

        define("qklibrary.QKVersion", [this](const std::string&) {
            return Value(Table::make({{"init", Value(method([this](const Values&) -> Values {
                                           record("QKVersion.init");
                                           // Runs after the call is recorded, so a hook that
                                           // changes the stack does so while the loading content
                                           // is already on it.
                                           if (onVersionInit) onVersionInit();
                                           return {Value(true)};
                                       }))}}));
        });

        define("qklibrary.QKTagsManager", [this](const std::string&) {
            // Recorded in the module's body, because the moment at which the module is first
            // loaded is itself checked.
            record("QKTagsManager loaded");
            auto tags = Table::make();
            tags->set(
                "fetch", Value(method([this](const Values& a) -> Values {
                    record("fetch");
                    fetchStartedAt = loop().now();
                    Value onFinish = arg(a, 0)["onFinish"];
                    // The time-out answers when the backends never do.
                    const double after = fetchAnswersAfter < 0 ? 7000 : fetchAnswersAfter;
                    const bool timedOut = fetchAnswersAfter < 0;
                    // Even a delay of 0 goes through the loop, so the answer never arrives inside
                    // fetch itself and the task has to wait for it.
                    loop().performWithDelay(
                        after, Function::fromVoid([this, onFinish, timedOut](const Values&) {
                            record("fetch answered");
                            // Shaped like the answer of one backend: success and timedOut are
                            // opposites here.
                            auto results = Table::make(
                                {{"firebase", Value(Table::make({{"success", !timedOut}, {"timedOut", timedOut}}))}});
                            onFinish.asFunction()(values(results));
                        }));
                    return {};
                })));
            tags->set("apply", Value(method([this](const Values&) -> Values {
                          record("apply");
                          return {Value(Table::make({{"firebase", "applied"}}))};
                      })));
            tags->set("logFetchApplyAnalytics", Value(method([this](const Values& a) -> Values {
                          const bool timedOut = arg(a, 0)["firebase"]["timedOut"].truthy();
                          // The text tells whether both tables arrived, the results of the fetch
                          // with their time-out flag and what apply returned.
                          record(std::string("log analytics") + (timedOut ? " (timed out)" : "") +
                                 (arg(a, 1)["firebase"] == Value("applied") ? " with apply results" : ""));
                          return {};
                      })));
            return Value(tags);
        });

        define("qklibrary.QKVersionChecker", [this](const std::string&) {
            auto checker = Table::make();
            checker->set("validateAppVersion",
                         Value(method([this](const Values&) -> Values { return {Value(versionOk)}; })));
            checker->set("showBlockedVersionPopup", Value(method([this](const Values& a) -> Values {
                             record("blocked version shown");
                             // Only stored, so the start-up stays held until a test calls it.
                             blockedCallback = arg(a, 0);
                             return {};
                         })));
            return Value(checker);
        });

        define("qklibrary.QKDebug", [this](const std::string&) {
            return Value(Table::make({{"setEnabled", Value(method([this](const Values& a) -> Values {
                                           record(std::string("QKDebug.setEnabled ") + arg(a, 0).toString());
                                           if (onDebugEnabled) onDebugEnabled();
                                           return {};
                                       }))}}));
        });

        define("GameMain", [this](const std::string&) {
            auto game = Table::make();
            game->set("createInstance", Value(method([this](const Values& a) -> Values {
                          // The game must be given a real display group to draw into; anything
                          // else is recorded under a different text and fails the comparison of
                          // names.
                          const bool grouped = arg(a, 1)["displayGroup"].as<Group>() != nullptr;
                          record(grouped ? "createInstance" : "createInstance without a group");
                          return {};
                      })));
            game->set("start", Value(method([this](const Values& a) -> Values {
                          // Checks that start is called as a method on the game entry itself.
                          record(arg(a, 0) == Value(QKMain::gameMain()) ? "start" : "start on something else");
                          return {};
                      })));
            game->set("applicationSuspend", Value(method([this](const Values&) -> Values {
                          record("applicationSuspend");
                          return {};
                      })));
            game->set("applicationResume", Value(method([this](const Values&) -> Values {
                          record("applicationResume");
                          return {};
                      })));
            // Decided when the module is loaded, so a test has to clear the flag before main.
            if (gameHasApplicationOpen) {
                game->set("applicationOpen", Value(method([this](const Values& a) -> Values {
                              record("applicationOpen " + arg(a, 1)["url"].toString());
                              return {};
                          })));
            }
            return Value(game);
        });
    }

    // Steps frames until `what` has been called (or `limit` frames have passed).
    void runUntil(const std::string& what, int limit = 100) {
        // The limit ends the loop when the call never comes, so a broken start-up shows as a
        // failed check and not as a hang. Nothing is reported here, so callers check for the call
        // where it matters.
        for (int i = 0; i < limit && !called(what); ++i) loop().step();
    }

    std::string logFile() const {
        // There may be no path for the log file; the text is then empty and a search in it fails
        // the check.
        auto path = QKErrorAnalytics::logFilePath();
        if (!path) return {};
        std::ifstream in(*path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(StartupTest, RunsTheLoadingPhaseOneTaskStepPerFrameToTheGameEntry) {
    // Nothing has stepped the loop yet, so what is recorded up to the next check happened inside
    // main itself.
    ASSERT_TRUE(QKMain::main());
    EXPECT_EQ(names(), (std::vector<std::string>{"loading content made"})) << "main pushes the content, unstarted";
    Value params = QKMain::contentLoading()["params"];
    EXPECT_EQ(params["loadingTime"], Value(false));
    EXPECT_EQ(params["dontLoadExtraContent"], Value(true));
    EXPECT_EQ(params["loadingBuilder"], Value("builder"));
    // The parameters above hold fields that the game did not set, so they must have been added to
    // a copy.
    EXPECT_TRUE(loadingConfig["loadingTime"].isNil()) << "the game's configuration is copied, not changed";
    EXPECT_TRUE(engine().screen().isStatusBarHidden());

    runUntil("start");
    // The whole sequence is compared with its frames, so a task that takes one step more or less
    // fails here even if the order stays right.
    const std::vector<std::pair<std::uint64_t, std::string>> expected = {
        {0, "loading content made"},
        {1, "extra content built"},  // Start Loading: the extra content yields inside
        {2, "loading object built"},
        {3, "content started on the stack"},
        {4, "QKVersion.init"},
        // frame 5: TagsManager registered; frame 6: it asks for its module outside the coroutine.
        // Delayed calls fire before a frame's count goes up, so they are recorded with the frame
        // before the one whose step fires them.
        {6, "QKTagsManager loaded"},  // the 0 ms call of step 7, which resumes the task: fetch, wait
        {6, "fetch"},
        {7, "fetch answered"},  // the answer's 0 ms call of step 8 resumes the task at once
        {7, "apply"},
        {7, "log analytics with apply results"},
        {8, "createInstance"},  // the task's next turn, in step 8's frame
        {10, "pop 1"},          // frame 9 ends the task; frame 10 hands over
        {10, "start"},
    };
    // Calls are turned into pairs, which can be compared and printed as a whole.
    std::vector<std::pair<std::uint64_t, std::string>> actual;
    for (const Call& c : calls) actual.emplace_back(c.frame, c.what);
    EXPECT_EQ(actual, expected);

    EXPECT_FALSE(QKMain::nonPreemptionManager()) << "start-up state is gone";
    EXPECT_TRUE(QKMain::contentLoading().isNil());
    EXPECT_TRUE(stackContents.empty());
    ASSERT_TRUE(QKMain::gameDisplayGroup());
    EXPECT_EQ(engine().stage().child(1), QKMain::gameDisplayGroup()) << "the game's group is at the back";
    // The count must stay the same over half a second of frames after the hand-over.
    const std::size_t before = calls.size();
    loop().runFor(500);
    EXPECT_EQ(calls.size(), before) << "per-frame stepping has stopped";
}

TEST_F(StartupTest, AnOpenEventDuringLoadingReachesTheGameBeforeCreateInstanceOnlyTheLaterOne) {
    ASSERT_TRUE(QKMain::main());
    // At this point the game entry is not loaded yet, so an open event has to be kept for later.
    runUntil("QKVersion.init");
    runtime().dispatchSystemEvent("applicationOpen", "first://");
    runtime().dispatchSystemEvent("applicationOpen", "second://");
    runUntil("start");
    std::vector<std::string> seen = names();
    auto open = std::find(seen.begin(), seen.end(), "applicationOpen second://");
    auto create = std::find(seen.begin(), seen.end(), "createInstance");
    ASSERT_NE(open, seen.end());
    EXPECT_LT(open, create);
    // Counts by prefix, so the first event would be found too if it had been delivered.
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                            [](const std::string& s) { return s.rfind("applicationOpen", 0) == 0; }),
              1);
    EXPECT_FALSE(QKMain::applicationOpenEvent());

    // From then on open events go straight to the game entry.
    runtime().dispatchSystemEvent("applicationOpen", "third://");
    EXPECT_TRUE(called("applicationOpen third://"));
}

TEST_F(StartupTest, AGameEntryWithoutApplicationOpenNeverReceivesIt) {
    gameHasApplicationOpen = false;
    ASSERT_TRUE(QKMain::main());
    // Sent before the first frame, and so kept during loading; the second one below comes when the
    // game is running. Neither may fail for want of the method.
    runtime().dispatchSystemEvent("applicationOpen", "first://");
    runUntil("start");
    runtime().dispatchSystemEvent("applicationOpen", "later://");
    EXPECT_TRUE(called("start"));
    for (const std::string& n : names()) EXPECT_NE(n.rfind("applicationOpen", 0), 0u) << n;
}

TEST_F(StartupTest, SuspendAndResumeAreDroppedDuringLoadingAndForwardedOnceTheGameExists) {
    ASSERT_TRUE(QKMain::main());
    runUntil("loading object built");
    // The game does not exist yet. These events are dropped and not kept, unlike an open event, so
    // they must not turn up after createInstance either.
    runtime().dispatchSystemEvent("applicationSuspend");
    runtime().dispatchSystemEvent("applicationResume");
    runUntil("createInstance");
    EXPECT_FALSE(called("applicationSuspend"));
    EXPECT_FALSE(called("applicationResume"));
    // Makes sure that the test stands between createInstance and start, which are two frames apart
    // in a normal run.
    ASSERT_FALSE(called("start"));
    // After createInstance, also before start.
    runtime().dispatchSystemEvent("applicationSuspend");
    runtime().dispatchSystemEvent("applicationResume");
    // Not passed on to the game, so the last recorded call stays applicationResume.
    runtime().dispatchSystemEvent("applicationExit");
    EXPECT_EQ(names().back(), "applicationResume");
    EXPECT_TRUE(called("applicationSuspend"));
    EXPECT_FALSE(called("start"));
    runUntil("start");
    EXPECT_TRUE(called("start"));
}

TEST_F(StartupTest, TheDebugTaskRunsOnlyWithDebugAndDebugTools) {
    struct Case {
        bool debug;
        Value debugTools;
        bool expectDebugTask;
    };
    // Nil and false both count as off, and debugTools alone is not enough without debug.
    const Case cases[] = {
        {true, Value(), false}, {true, Value(false), false}, {false, Value(true), false}, {true, Value(true), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("debug ") + (c.debug ? "on" : "off") + ", debugTools " + c.debugTools.toString());
        restart();
        config->set("debug", c.debug);
        config->set("debugTools", c.debugTools);
        ASSERT_TRUE(QKMain::main());
        bool debugTaskSeen = false;
        // The task list is looked at before each step, because the manager is gone once the
        // start-up has ended.
        for (int i = 0; i < 100 && !called("start"); ++i) {
            if (auto manager = QKMain::nonPreemptionManager())
                for (const TablePtr& task : manager->taskParams())
                    if (task->get("name") == Value("QKDebug")) debugTaskSeen = true;
            loop().step();
        }
        EXPECT_TRUE(called("start"));
        EXPECT_EQ(debugTaskSeen, c.expectDebugTask);
        EXPECT_EQ(called("QKDebug.setEnabled true"), c.expectDebugTask);
    }
}

TEST_F(StartupTest, BackendsThatNeverAnswerDelayTheGameByTheTimeOut) {
    fetchAnswersAfter = -1;
    ASSERT_TRUE(QKMain::main());
    runUntil("fetch");
    // The time-out counts from the fetch and not from main, so all times below are measured from
    // here.
    const double fetchAt = fetchStartedAt;
    ASSERT_GE(fetchAt, 0);
    // While the task waits the manager skips it: nothing happens for almost 7 seconds.
    const std::size_t before = calls.size();
    // Runs to 10 ms before the time-out, whatever time the steps up to the fetch have used.
    loop().runFor(fetchAt + 6990 - loop().now());
    EXPECT_EQ(calls.size(), before);
    runUntil("createInstance", 10);
    ASSERT_TRUE(called("createInstance"));
    EXPECT_TRUE(called("log analytics (timed out) with apply results"));
    // Frame count times frame length gives the time of the call. It may come up to two frames
    // late, since the answer is taken in one step and the game is created in a later turn; the
    // small allowance below covers rounding.
    const double createdAfter = static_cast<double>(frameOf("createInstance")) * Loop::kFrameMs - fetchAt;
    EXPECT_GE(createdAfter, 7000 - 1e-6);
    EXPECT_LT(createdAfter, 7000 + 2 * Loop::kFrameMs);
    runUntil("start");
    EXPECT_TRUE(called("start"));
}

TEST_F(StartupTest, TheLoadingContentIsPoppedByItsIndexSoAContentAboveItStays) {
    Value other = Value(Table::make({{"name", "other"}}));
    // The hook puts another content above the loading one, which then is at index 1 with the other
    // at 2. Popping the top would remove the wrong one.
    onVersionInit = [&] { stackContents.push_back(other); };
    ASSERT_TRUE(QKMain::main());
    runUntil("start");
    EXPECT_TRUE(called("pop 1"));
    ASSERT_EQ(stackContents.size(), 1u);
    EXPECT_EQ(stackContents[0], other);
}

TEST_F(StartupTest, AFailingTaskIsReportedWithItsTraceAndTheOtherTasksGoOn) {
    config->set("debugTools", true);
    // Thrown inside the debug task's coroutine. Only that task may end; the one that leads to the
    // game must go on.
    onDebugEnabled = [] { throw Error("the debug overlay failed"); };
    ScopedLogCapture log;
    ASSERT_TRUE(QKMain::main());
    runUntil("start");
    EXPECT_TRUE(called("start")) << "TagsManager went on to the game";
    bool reported = false;
    for (const auto& line : log.lines())
        if (line.level == LogLevel::Error && line.text.rfind("the debug overlay failed\n", 0) == 0) reported = true;
    EXPECT_TRUE(reported) << "the failure reaches the sink with a stack trace";
    EXPECT_NE(logFile().find("the debug overlay failed"), std::string::npos) << "and the log file";
}

TEST_F(StartupTest, WithoutAGameEntryTheHandOverReportsAnUnhandledErrorAndNoGameStarts) {
    // Replaces the fixture's game entry with one that fails to load.
    modules.push_back(std::make_unique<QKRequire::ScopedModule>(
        "GameMain", [](const std::string&) -> Value { throw Error("GameMain would not load"); }));
    ErrorCatcher errors;
    ScopedLogCapture log;
    ASSERT_TRUE(QKMain::main());
    // A fixed number of frames, as there is no start to wait for. A normal start-up needs far
    // fewer.
    for (int i = 0; i < 60; ++i) loop().step();
    EXPECT_FALSE(called("createInstance"));
    EXPECT_TRUE(called("pop 1")) << "the hand-over still pops the loading content";
    EXPECT_TRUE(log.contains("QKRequire: require for 'GameMain' failed with message: GameMain would not load"));
    // The missing entry is reported as unhandled once, by the call to start; creating the instance
    // must not add an error of its own.
    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_EQ(errors.messages[0], "QKMain: the game entry 'GameMain' is missing (calling its method 'start')");
    EXPECT_FALSE(QKMain::nonPreemptionManager());
}

TEST_F(StartupTest, ABlockedVersionThatCannotCloseKeepsTheLoadingContentAndNeverCreatesTheGame) {
    versionOk = false;
    ASSERT_TRUE(QKMain::main());
    runUntil("blocked version shown");
    ASSERT_TRUE(called("blocked version shown"));
    // Three seconds without a change show that the start-up is really waiting and not just slow.
    // The manager is still there, so it can go on.
    loop().runFor(3000);
    EXPECT_FALSE(called("createInstance"));
    EXPECT_EQ(stackContents.size(), 1u);
    EXPECT_TRUE(QKMain::nonPreemptionManager());

    // A content that can close calls back, and the start-up goes on.
    blockedCallback.asFunction()(values("later"));
    runUntil("start");
    EXPECT_TRUE(called("createInstance"));
    EXPECT_TRUE(called("start"));
}

TEST_F(StartupTest, ABadLoadingConfigurationStopsTheStartUpWithItsMessageInTheLog) {
    // Lives outside the cases so that the replacement made in setup is still registered when main
    // runs.
    std::unique_ptr<QKRequire::ScopedModule> missing;
    struct Case {
        const char* name;
        std::function<void()> setup;
        const char* message;
    };
    const Case cases[] = {
        {"missing",
         [&] {
             missing = std::make_unique<QKRequire::ScopedModule>(
                 "QKConfig.QKLoadingConfig",
                 [](const std::string&) -> Value { throw QKRequire::ModuleNotFound("QKConfig.QKLoadingConfig"); });
         },
         "QKLoadingConfig missing or is not a table"},
        {"not a table", [&] { loadingConfig = Value("fast"); }, "QKLoadingConfig missing or is not a table"},
        {"with loadingTime",
         [&] {
             loadingConfig = Value(Table::make({{"loadingTime", 100}}));
         },
         "QKLoadingConfig must not have a loadingTime field"},
        {"with a false loadingTime",
         [&] {
             // A false value is refused as well, so it is the presence of the field that counts
             // and not whether it is true.
             loadingConfig = Value(Table::make({{"loadingTime", false}}));
         },
         "QKLoadingConfig must not have a loadingTime field"},
        {"with callback",
         [&] {
             loadingConfig = Value(Table::make({{"callback", Value(method([](const Values&) { return Values{}; }))}}));
         },
         "QKLoadingConfig.callback is never called with QKMain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // Starts each case from an empty, valid table, so that setup brings in one fault at a
        // time.
        loadingConfig = Value(Table::make());
        c.setup();
        // Captured anew for each case. Two cases share the same message, so the first could
        // otherwise satisfy the second.
        ScopedLogCapture log;
        EXPECT_FALSE(QKMain::main());
        EXPECT_TRUE(log.contains(std::string("QKMain: start-up failed: ") + c.message));
        EXPECT_NE(logFile().find(c.message), std::string::npos);
        EXPECT_TRUE(QKMain::contentLoading().isNil());
        // Lets some frames pass to show that no task was left behind that would still push a
        // content.
        loop().runFor(100);
        EXPECT_TRUE(stackContents.empty());
        // Gives the configuration module back to the fixture's double before the next case.
        missing.reset();
    }
}

TEST_F(StartupTest, AMissingRootConfigurationIsAClearFailure) {
    modules.push_back(std::make_unique<QKRequire::ScopedModule>(
        "QKConfig", [](const std::string&) -> Value { throw QKRequire::ModuleNotFound("QKConfig"); }));
    ScopedLogCapture log;
    EXPECT_FALSE(QKMain::main());
    EXPECT_TRUE(log.contains("QKMain: start-up failed: module 'QKConfig' not found"));
    // And a second call is refused rather than starting twice.
    EXPECT_FALSE(QKMain::main());
    EXPECT_TRUE(log.contains("QKMain: start-up failed: QKMain: main has run already in this run"));
}

TEST_F(StartupTest, TheLaunchNotificationIsDispatchedAndTheCoreModulesSetTheirGlobals) {
    std::vector<Value> heard;
    Function listener = Function::fromVoid([&](const Values& a) { heard.push_back(arg(a, 0)); });
    // Added before main, because the launch notification is dispatched while main runs and would
    // otherwise go unheard.
    runtime().addEventListener("notification", listener);
    auto notification = Table::make({{"name", "notification"}, {"type", "local"}});
    ASSERT_TRUE(QKMain::main(Table::make({{"notification", Value(notification)}})));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], Value(notification)) << "the event table itself, unchanged";

    EXPECT_EQ(QKGlobals::configQK(), config);
    EXPECT_TRUE(QKGlobals::QKStore()->get("apple").truthy());
    EXPECT_EQ(QKGlobals::platform().name, "linux");
    EXPECT_EQ(QKGlobals::get("centerX"), Value(160));
    EXPECT_TRUE(QKRequire::isInstalled());
    // A module that cannot be found gives nil here instead of throwing.
    EXPECT_TRUE(QKRequire::globalRequire("qklibrary.NoSuchModule").isNil()) << "the memoising loader is in place";
    EXPECT_EQ(QKRequire::globalRequire("qklibrary.QKDevices"), Value(QKGlobals::platformTable()));
    EXPECT_TRUE(kernel::isDebug());
}

TEST_F(StartupTest, TheBackKeyIsConsumedFromTheFirstPressOfTheStartUp) {
    EXPECT_FALSE(runtime().dispatchKey("back", "up")) << "nothing has the back key before the start-up";
    ASSERT_TRUE(QKMain::main());
    // No frame has been stepped yet, so the back key is handled as soon as main returns.
    EXPECT_TRUE(runtime().dispatchKey("back", "up"));
    EXPECT_TRUE(QKBackKeyListeners::getSharedInstance()->gameObject()->isAlive());
}

TEST_F(StartupTest, TheBackKeysExitAlertAsksTheLocalisationServiceForItsTexts) {
    // The services are shared state that outlives the engine, so what main puts there is taken out
    // again at the end.
    const QKBackKeyListeners::Services saved = QKBackKeyListeners::services();
    ASSERT_TRUE(QKMain::main());
    // A reference into the shared services, so it is used before the saved ones are put back.
    const auto& translate = QKBackKeyListeners::services().translate;
    EXPECT_EQ(translate("QKBackKeyListenerExitTitle"), "Leave the Game?") << "the library's shipped string table";
    EXPECT_EQ(translate("QKBackKeyListenerConfirmExit"), "Quit");
    QKBackKeyListeners::services() = saved;
}

}  // namespace
}  // namespace qk
