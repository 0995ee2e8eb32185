/*
 * Runs the library's start-up from QKMain::main() to the game's entry, and the list of modules
 * that can be loaded by name. The start-up fixtures define configuration and content doubles
 * first, then call main() and step the loop by hand, because the start-up goes on over several
 * frames. What happened is read from `calls`, an ordered record that the doubles write to. The
 * module list tests leave the start-up out: they install the list and the loader themselves and
 * compare what a name gives with the C++ object behind it.
 */
#include "qklibrary/QKModules.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "ServicesTestSupport.hpp"
#include "platform/Coroutine.hpp"
#include "platform/Log.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKContentStack.hpp"
#include "qklibrary/QKContents/QKContentLoading/QKContentLoading.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKMain.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKTagsManager.hpp"

namespace qk {
namespace {

using testing_support::ServicesOptions;
using testing_support::ServicesTest;

// Options whose tag data sets the lowest build allowed to run. The path has to equal the one in
// the `fileList` of QKTagsManagerConfig below, or the number would not reach the update gate.
ServicesOptions minimumVersion(int minimum) {
    ServicesOptions o;
    o.tagFiles = {{"DefaultTagsData/GTMData.json", R"({"MinimumVersionCode": )" + std::to_string(minimum) +
                                                       R"(, "VersionBlockerPopupDoesntClose": false})"}};
    return o;
}

// The real start-up over the library's real data version, remote configuration and update gate:
// doubles stand only for what comes with the contents and the game (the root and loading
// configurations, the shared content stack, the loading and blocked-version contents, a content
// stack module, "GameMain") and for the game's configuration modules.
class StartupServicesTest : public ServicesTest {
protected:
    // With `realContents` the library's own content stack, shared stack and loading content serve.
    explicit StartupServicesTest(ServicesOptions options = minimumVersion(0), bool realContents = false)
        : ServicesTest(std::move(options)) {
        // Given as a function because its use lies in what it does: running it fills QKGlobals,
        // and the module's own value is nil.
        defineModule("QKConfig", [](const std::string&) -> Value {
            QKGlobals::setConfigQK(
                Table::make({{"debug", true}, {"libPath", "qklibrary."}, {"libConfigPath", "QKConfig."}}));
            QKGlobals::setQKStore(Table::make({{"apple", true}, {"google", false}, {"amazon", false}}));
            return {};
        });
        defineModule("QKConfig.QKLoadingConfig", Value(Table::make()));
        // This 1 is the data version that the first test later reads back as QKVersionNumber.
        defineModule("QKConfig.QKVersionConfig",
                     Value(Table::make({{"version", 1}, {"fixtures", Value(Table::make())}})));
        defineModule("QKConfig.QKAnalyticsConfig", Value(Table::make()));
        defineModule("QKConfig.QKTagsManagerConfig",
                     Value(Table::make({{"fileList", Value(Table::list({"DefaultTagsData/GTMData.json"}))}})));

        if (!realContents) defineContentDoubles();

        auto game = Table::make();
        // `onCreateInstance` is looked up when the game is created, not now, so a test can set it
        // after the fixture is built. The call is recorded before the hook runs.
        game->set("createInstance", Value(Function([this](const Values&) {
                      record("createInstance");
                      if (onCreateInstance) onCreateInstance();
                      return Values{};
                  })));
        game->set("start", Value(Function([this](const Values&) {
                      record("start");
                      return Values{};
                  })));
        defineModule("GameMain", Value(game));
    }

    // Stands in for the shared content stack and for the stack that shows the blocked version. The
    // doubles keep no real stack: they record calls, or keep the values a test needs later.
    void defineContentDoubles() {
        auto shared = Table::make();
        shared->set("pushContent", Value(Function([this](const Values&) {
                        auto content = Table::make();
                        content->set("loadExtraContent", Value(Function([](const Values& a) {
                                         // When asked to wait, the content yields once, so the
                                         // calling task really is suspended and resumed, as it
                                         // would be while content loads over several frames. This
                                         // works only inside a coroutine.
                                         if (arg(a, 1).truthy()) Coroutine::yield();
                                         return Values{};
                                     })));
                        content->set("gameObject_start", Value(Function([](const Values&) { return Values{}; })));
                        loadingContent = Value(content);
                        return Values{loadingContent};
                    })));
        // There is one loading content and no real stack, so a fixed index will do.
        shared->set("getIndexOfContent", Value(Function([](const Values&) { return Values{Value(1)}; })));
        shared->set("popContentAtIndex", Value(Function([this](const Values&) {
                        // This entry comes from the double alone; with the real contents it does
                        // not appear in `calls`.
                        record("loading content popped");
                        return Values{};
                    })));
        defineModule("qklibrary.QKInternals.ContentStackSingleton", Value(shared));

        defineModule("qklibrary.QKContentStack",
                     Value(Table::make({{"new", Value(Function([this](const Values&) {
                                             auto stack = Table::make();
                                             stack->set("gameObject_start",
                                                        Value(Function([](const Values&) { return Values{}; })));
                                             stack->set("pushContentAndStart", Value(Function([this](const Values& a) {
                                                            record("blocked version shown");
                                                            // The callback is kept and not called, so the
                                                            // start-up stays blocked until the test calls it. It
                                                            // sits in the params table, the third argument.
                                                            blockedCallback = arg(a, 2)["callback"];
                                                            return Values{};
                                                        })));
                                             return Values{Value(stack)};
                                         }))}})));
    }

    void record(const std::string& what) { calls.push_back(what); }
    bool called(const std::string& what) const { return std::find(calls.begin(), calls.end(), what) != calls.end(); }
    // Steps frames until `what` is called; answers the frames it took.
    int runUntil(const std::string& what, int limit = 1000) {
        int frames = 0;
        // Looks before it steps, so something already recorded takes 0 frames. If it never comes,
        // the answer is `limit`, which also fails a check such as "less than 30".
        while (frames < limit && !called(what)) {
            loop().step();
            ++frames;
        }
        return frames;
    }

    // Shared by all the doubles, so it shows the order between them as well as the calls
    // themselves.
    std::vector<std::string> calls;
    std::function<void()> onCreateInstance;
    Value loadingContent;
    // Nil until the blocked version content has been pushed.
    Value blockedCallback;
};

TEST_F(StartupServicesTest, TheStartUpRunsTheRealServicesToTheGameEntry) {
    // Opened before main(), since the lines looked for below are written during the start-up.
    ScopedLogCapture log;
    ASSERT_TRUE(QKMain::main());
    // The tag manager answers on the next frame: no time-out is waited for.
    EXPECT_LT(runUntil("start"), 30);
    // The order is part of the check: the game is created while the loading content is still up,
    // and starts after that has gone.
    EXPECT_EQ(calls, (std::vector<std::string>{"createInstance", "loading content popped", "start"}));

    EXPECT_EQ(QKSettingsFile::read("QKVersionNumber"), Value(1)) << "QKVersion stored the data version";
    EXPECT_EQ(QKSettingsFile::read("kLoggedVersion"), Value("1.0"));
    EXPECT_TRUE(log.contains("QKAnalytics.logEvent :: qk_remote_config gtm"));
    EXPECT_TRUE(QKRequire::isDefined("qklibrary.QKInteraction.QKInteractionManager"));
    EXPECT_TRUE(QKRequire::globalRequire("qklibrary.QKAnalytics").isTable());
}

// The awkward order for a task that waits on a callback: the answer arrives before `fetch`
// returns, and so before the task has had a chance to yield.
TEST_F(StartupServicesTest, BackendsAnsweringInsideTheirFetchLetTheTaskWaitAndGoOn) {
    // Loaded ahead of the start-up, with backends of the test's own that answer inside `fetch`.
    struct Immediate : RemoteConfigBackend {
        std::string name() const override { return "gtm"; }
        // Stays false, so the backend cannot be passed over as already loaded.
        bool hasLoadedData() const override { return false; }
        // Calls back at once, on the caller's own stack.
        void fetch(FetchCallback callback) override { callback(true); }
        Value apply() override { return Value(Table::make()); }
        Value getString(const std::string&) override { return {}; }
        Value getBoolean(const std::string&) override { return {}; }
        Value getNumber(const std::string&) override { return {}; }
        Value getTable(const std::string&) override { return {}; }
        void pushValue(const std::string&, const Value&) override {}
    };
    QKTagsManager::load();
    // Has to happen before main(), which would otherwise fetch through the usual backends.
    QKTagsManager::replaceRemoteBackends({std::make_shared<Immediate>()});
    ScopedLogCapture log;
    ASSERT_TRUE(QKMain::main());
    // An answer that was missed would leave the task waiting, and the count would reach the limit.
    EXPECT_LT(runUntil("start"), 30);
    EXPECT_TRUE(called("createInstance"));
    EXPECT_FALSE(log.contains("waitForCallback")) << "no task failed";
}

class RealContentsStartupTest : public StartupServicesTest {
protected:
    // A minimum of 0 keeps the update gate open; `true` leaves out the content doubles.
    RealContentsStartupTest() : StartupServicesTest(minimumVersion(0), true) {}
};

TEST_F(RealContentsStartupTest, TheLoadingContentShowsOnTheSharedStackAndLeavesWhatWasPushedAboveIt) {
    DisplayObjectPtr above;
    // Captures the local `above` by reference, which is fine because the loop is stepped only
    // within this test.
    onCreateInstance = [&] {
        // The game pushes its own content while the loading content is still up.
        above = ContentStackSingleton::get()->pushContent(QKContentLoading::module(),
                                                          {Value(Table::make({{"loadingTime", false}}))});
    };
    ASSERT_TRUE(QKMain::main());
    const auto shared = ContentStackSingleton::get();
    // No frame has been stepped yet: main() itself puts the loading content up.
    ASSERT_EQ(shared->getAmountContents(), 1);
    // This pointer keeps the content alive, so its state can still be read after it has been
    // popped.
    const auto loading = std::dynamic_pointer_cast<QKContentLoading>(shared->peekContent());
    ASSERT_TRUE(loading) << "the real loading content is pushed on the real shared stack";
    EXPECT_TRUE(loading->isVisible());
    EXPECT_LT(runUntil("start"), 30);
    // No "loading content popped" here, since the real stack does not write to `calls`.
    EXPECT_EQ(calls, (std::vector<std::string>{"createInstance", "start"}));
    ASSERT_EQ(shared->getAmountContents(), 1) << "the loading content was popped by its index";
    // By now the game's content is on top. Popping the top one, and not the one at the loading
    // content's index, would have removed it.
    EXPECT_EQ(shared->peekContent(), above);
    EXPECT_TRUE(loading->isFinalized());
    EXPECT_FALSE(loading->active()) << "stopped when popped";
}

class BlockedStartupTest : public StartupServicesTest {
protected:
    // With a minimum of 6 the build under test is too old, so the gate closes.
    BlockedStartupTest() : StartupServicesTest(minimumVersion(6)) {}
};

TEST_F(BlockedStartupTest, ABuildBelowTheMinimumWaitsForTheBlockedVersionContent) {
    ASSERT_TRUE(QKMain::main());
    // The number of frames is ignored; the assertion after it tells whether the content came or
    // the limit ran out.
    runUntil("blocked version shown");
    ASSERT_TRUE(called("blocked version shown"));
    // Ten seconds of loop time pass without the game being created: no time-out opens the gate.
    loop().runFor(10000);
    EXPECT_FALSE(called("createInstance"));
    ASSERT_TRUE(blockedCallback.isFunction());
    // Calling the stored callback is what lets the start-up go on, here with "later" as the
    // answer.
    blockedCallback.asFunction()({Value("later")});
    runUntil("start");
    EXPECT_EQ(calls,
              (std::vector<std::string>{"blocked version shown", "createInstance", "loading content popped", "start"}));
}

// --- The list on its own ---

// The list run and the loader installed, as the start-up's core does, on a fresh engine.
class ModuleListTest : public testing_support::EngineTest {
protected:
    // The list goes first and the loader second. Doubles have to be defined before this is called,
    // because an existing definition is kept.
    static void install() {
        QKModules::defineModules("qklibrary.");
        QKRequire::load();
    }
    // True when some listener consumed the key.
    bool back() { return runtime.dispatchKey("back", "up"); }
};

TEST_F(ModuleListTest, ADefinitionMadeBeforeTheListKeepsItsPlaceAndARunAgainChangesNothing) {
    const Value settings(Table::make({{"appName", "stand-in"}}));
    const Value hub(Table::make({{"notify", "stand-in"}}));
    // Defined ahead of install() and held by locals to the end of the test.
    QKRequire::ScopedModule settingsDouble("qklibrary.QKBuildSettingsInfo", settings);
    QKRequire::ScopedModule hubDouble("qklibrary.QKNotification", hub);
    install();
    // The second run is the point: it must neither replace the two doubles nor fail on names
    // already defined.
    install();
    EXPECT_EQ(QKRequire::globalRequire("qklibrary.QKBuildSettingsInfo"), settings);
    EXPECT_EQ(QKRequire::globalRequire("qklibrary.QKNotification"), hub);
    EXPECT_TRUE(QKRequire::globalRequire("qklibrary.QKChronometer").isTable()) << "the rest of the list is there";
}

TEST_F(ModuleListTest, LoadingTheBackKeyListenersByNameStartsTheSharedInstanceThatTakesTheBackKey) {
    install();
    EXPECT_FALSE(back()) << "nothing takes the back key before the module loads";
    // Loading has an effect beyond the returned table: the shared listener instance starts with
    // it.
    const Value module = QKRequire::globalRequire("qklibrary.QKBackKeyListeners");
    ASSERT_TRUE(module.isTable());
    // A function answers a list of values; arg(..., 0) takes the first.
    EXPECT_EQ(arg(module["getSharedInstance"].asFunction().call(), 0), Value(QKBackKeyListeners::getSharedInstance()));
    EXPECT_TRUE(back()) << "consumed from the load on, with an empty stack";

    testing_support::Recorder rec;
    const Function a = rec.make("A"), b = rec.make("B");
    // The stack is traced by what the key runs. A is added and B goes on top, so the first press
    // runs B. Once B is removed, the second runs A, and A stays on the stack for the checks
    // further down.
    module["addBackKeyListener"].asFunction().call(a);
    module["insertBackKeyListener"].asFunction().call(b);  // on top by default
    back();
    module["removeBackKeyListener"].asFunction().call(b);
    back();
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"B", "A"}));

    // The lock operations are the module lock's.
    module["lock"].asFunction().call("token");
    // Locked through the module's table and read through the C++ class: both have to reach the
    // same lock.
    EXPECT_TRUE(QKBackKeyListeners::moduleIsLockedBy(Value("token")));
    EXPECT_EQ(arg(module["isLocked"].asFunction().call(), 0), Value(true));
    EXPECT_TRUE(back());
    EXPECT_EQ(rec.calls.size(), 2u) << "locked: nothing runs, the key is still consumed";
    // Unlocked with the same token, so the steps below run with the listeners free again.
    module["unlock"].asFunction().call("token");

    // Only A is on the stack at this point, so position 4 is beyond the end. Positions count from
    // 1, which makes 0 wrong too, and a text is a type error with its own message.
    const struct {
        const char* label;
        Value position;
        const char* message;
    } misplaced[] = {
        {"past the end", Value(4), "bad argument #2 to 'insert' (position out of bounds)"},
        {"zero", Value(0), "bad argument #2 to 'insert' (position out of bounds)"},
        {"text", Value("top"), "bad argument #2 to 'insert' (number expected, got string)"},
    };
    for (const auto& c : misplaced) {
        SCOPED_TRACE(c.label);
        try {
            module["insertBackKeyListener"].asFunction().call(a, c.position);
            // Reached only if the insertion did not throw.
            ADD_FAILURE() << "inserted";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    module["removeBackKeyListener"].asFunction().call("not a listener");
    // Also shows that the three refused insertions left the stack as it was.
    EXPECT_EQ(QKBackKeyListeners::getSharedInstance()->stack().size(), 1u)
        << "a value that is no listener is not in it";
    // Leaving the argument out differs from passing an unknown value: it empties the whole stack.
    module["removeBackKeyListener"].asFunction().call();
    EXPECT_TRUE(QKBackKeyListeners::getSharedInstance()->stack().empty()) << "without a listener the stack is cleared";
}

TEST_F(ModuleListTest, TheObserverHubByNameIsTheRunsSharedHubAndItsNewHubsAreOthers) {
    install();
    const Value hub = QKRequire::globalRequire("qklibrary.QKNotification");
    ASSERT_TRUE(hub.isTable());
    // Loading the hub also publishes the names of its signals as globals.
    EXPECT_EQ(QKGlobals::get("kQKWillBlockUI"), Value("kQKWillBlockUI"));
    testing_support::Recorder rec;
    const Function listener = rec.make("heard");
    // The hub goes in as the first argument, the object a method is called on.
    hub["register"].asFunction().call(hub, "kSignal", listener);
    QKNotification::shared()->notify(Value("kSignal"));
    EXPECT_EQ(rec.calls.size(), 1u) << "registered by name, notified by the program's hub";

    const Value other = arg(hub["new"].asFunction().call(), 0);
    ASSERT_TRUE(other.isTable());
    other["register"].asFunction().call(other, "kSignal", listener);
    // The same listener is now on both hubs. Had the new one shared its entries with the first, it
    // would have run twice here and made three calls in all.
    other["notify"].asFunction().call(other, "kSignal", 7);
    ASSERT_EQ(rec.calls.size(), 2u) << "once: the shared hub's entry is not on the new hub";
    EXPECT_EQ(rec.args.back(), values(other, 7)) << "the listener receives the hub it was notified on";
}

TEST_F(ModuleListTest, WithoutTheSkeletonRuntimeItsForwarderAnswersNothingAndSaysWhy) {
    // This program does not register the skeleton runtime, a layer above the library.
    install();
    // Opened before the module is asked for, because the reason is given only in the log; the
    // caller just gets nil.
    ScopedLogCapture log;
    EXPECT_TRUE(QKRequire::globalRequire("qklibrary.QKSkeleton").isNil());
    EXPECT_TRUE(
        log.contains("QKRequire: require for 'qklibrary.QKSkeleton' failed with message: "
                     "module 'qkskeleton.QKSkeleton' not found"))
        << "the forwarder exists: what it cannot reach is its failure";
}

}  // namespace
}  // namespace qk
