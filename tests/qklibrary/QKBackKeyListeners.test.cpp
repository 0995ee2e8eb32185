/*
 * Drives the back-key listener stack with key events sent through the engine runtime and checks
 * which recorded listeners run, in what order, and whether the key counts as consumed. The fixture
 * replaces the static services with scripted ones, so an exit question is stored as an entry in
 * `alerts` and stays open until the test calls its answer callback. Most cases work on the shared
 * instance; some add a second one to tell a lock on one instance from a lock on the module. The
 * two cases at the end build their own engine instead, one to reach the native alert layer and one
 * to turn the simulator option on.
 */
#include "qklibrary/QKBackKeyListeners.hpp"

#include <gtest/gtest.h>

#include <map>

#include "KernelTestSupport.hpp"
#include "platform/native/Native.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKKernel.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;
using testing_support::ErrorCatcher;
using testing_support::Recorder;
using Names = std::vector<std::string>;

// Scripts the exit alert: records every alert shown and keeps its answer callback for the test.
class BackKeyTest : public EngineTest {
protected:
    Recorder rec;
    // Copied while the fixture is constructed, so before SetUp overwrites the services. TearDown
    // must put the copy back, because two of the scripted functions capture this fixture and would
    // point to a destroyed object afterwards.
    QKBackKeyListeners::Services saved = QKBackKeyListeners::services();
    struct Alert {
        std::string title, message;
        std::vector<std::string> buttons;
        std::function<void(int)> answer;
    };
    std::vector<Alert> alerts;
    int exits = 0;

    void SetUp() override {
        auto& s = QKBackKeyListeners::services();
        // The brackets mark text that went through the translation, so an expected "[key]" tells
        // it from a raw key.
        s.translate = [](const std::string& key) { return "[" + key + "]"; };
        s.showAlert = [this](const std::string& title, const std::string& message,
                             const std::vector<std::string>& buttons, std::function<void(int)> answer) {
            // The callback is kept and not called, which leaves the question open; a test answers
            // it with a button number counted from 1.
            alerts.push_back({title, message, buttons, std::move(answer)});
        };
        s.requestExit = [this] { ++exits; };
    }
    void TearDown() override { QKBackKeyListeners::services() = saved; }

    bool back(const std::string& phase = "up") { return runtime.dispatchKey("back", phase); }
    QKBackKeyListenersPtr shared() { return QKBackKeyListeners::getSharedInstance(); }
};

TEST_F(BackKeyTest, OnlyTheReleaseRunsTheTopListenerAndTheKeyIsConsumed) {
    shared();
    EXPECT_TRUE(back());  // empty stack: nothing runs, still consumed
    Function a = rec.make("A"), b = rec.make("B");
    shared()->insertBackKeyListener(a);
    shared()->insertBackKeyListener(b);
    // The press is neither consumed nor acted on; only the "up" phase reaches a listener.
    EXPECT_FALSE(back("down"));
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_TRUE(back());
    EXPECT_EQ(rec.calls, (Names{"B"}));
    // With B gone, A is the top of the stack and the next release goes to it.
    shared()->removeBackKeyListener(b);
    back();
    EXPECT_EQ(rec.calls, (Names{"B", "A"}));
    EXPECT_FALSE(runtime.dispatchKey("a", "up"));
    EXPECT_FALSE(runtime.dispatchKey("b", "up"));  // "b" is the back key in the simulator only
}

TEST_F(BackKeyTest, StackOperations) {
    Function a = rec.make("A"), b = rec.make("B"), c = rec.make("C");
    auto s = shared();
    s->insertBackKeyListener(a);
    // Positions count from 1 at the top, and 1 is the default. Here b goes in at 2 and c at 3,
    // each just past the last entry, which appends it.
    s->insertBackKeyListener(b, 2);
    s->insertBackKeyListener(c, 3);
    EXPECT_EQ(s->stack(), (std::vector<Function>{a, b, c}));
    // Three entries allow the positions 1 to 4, so 5 would leave a gap and is refused.
    EXPECT_THROW(s->insertBackKeyListener(a, 5), Error);
    // The same function may be in the stack more than once: this gives {a, a, b, c}, and one
    // removal takes only one of them.
    s->insertBackKeyListener(a);
    s->removeBackKeyListener(a);  // the first occurrence from the top
    EXPECT_EQ(s->stack(), (std::vector<Function>{a, b, c}));
    // Removing a function that is not in the stack changes nothing and raises no error.
    s->removeBackKeyListener(rec.make("stranger"));
    EXPECT_EQ(s->stack().size(), 3u);
    // Unlike insert, add throws away the whole stack and leaves its listener as the only entry.
    s->addBackKeyListener(c);
    EXPECT_EQ(s->stack(), (std::vector<Function>{c}));

    // After both calls the same exit function stands at each end, around c. Since the entries are
    // equal, the removal below takes the upper one and the lower one stays.
    s->addHomeBackKeyListener();
    s->addConfirmExit();
    const Function& exit = QKBackKeyListeners::exitConfirmation();
    EXPECT_EQ(s->stack(), (std::vector<Function>{exit, c, exit}));
    s->removeHomeBackKeyListener();
    EXPECT_EQ(s->stack(), (std::vector<Function>{c, exit}));
    // Without an argument the removal empties the stack, whatever it holds.
    s->removeBackKeyListener();
    EXPECT_TRUE(s->stack().empty());
}

TEST_F(BackKeyTest, InsertAnswersASubscriptionThatTakesTheListenerOff) {
    Function a = rec.make("A"), b = rec.make("B");
    shared()->insertBackKeyListener(a);
    {
        // The subscription has to be kept in a variable: its end takes b off again, here at the
        // closing brace.
        Subscription top = shared()->insert(b);
        EXPECT_EQ(shared()->stack(), (std::vector<Function>{b, a}));
        back();
        EXPECT_EQ(rec.calls, (Names{"B"}));
    }
    EXPECT_EQ(shared()->stack(), (std::vector<Function>{a}));

    // Ending removes the first occurrence counted from the top, as removeBackKeyListener does.
    Subscription below = shared()->insert(b, 2);
    // This b lands above the one the subscription put in at position 2. The subscription remembers
    // the function and not the place, so ending it takes the top b: {b, a, b} becomes {a, b}.
    shared()->insertBackKeyListener(b);
    EXPECT_EQ(shared()->stack(), (std::vector<Function>{b, a, b}));
    below.reset();
    EXPECT_EQ(shared()->stack(), (std::vector<Function>{a, b}));
    // Two entries allow positions up to 3. The refused insert must leave the stack as it was,
    // which the size check confirms.
    EXPECT_THROW(static_cast<void>(shared()->insert(b, 4)), Error);
    EXPECT_EQ(shared()->stack().size(), 2u);

    // The stack is held weakly: an instance gone first is forgotten.
    auto instance = QKBackKeyListeners::new_();
    // The orphan holds the same function that is also in the shared stack, so ending it by mistake
    // on the wrong stack would show as a missing a.
    Subscription orphan = instance->insert(a);
    instance.reset();
    EXPECT_FALSE(orphan.isActive());
    orphan.reset();
    EXPECT_EQ(shared()->stack(), (std::vector<Function>{a, b}));
}

TEST_F(BackKeyTest, LocksAndBlockers) {
    auto other = QKBackKeyListeners::new_();
    // An instance from new_ hears the key only once its game object has started, so without this
    // call "other" would never run.
    other->gameObject()->start();
    shared()->insertBackKeyListener(rec.make("shared"));
    other->insertBackKeyListener(rec.make("other"));

    // A module lock silences both instances at once, yet the key is still consumed.
    QKBackKeyListeners::moduleLock("anim");
    EXPECT_TRUE(QKBackKeyListeners::Module::isLocked());
    EXPECT_TRUE(back());
    EXPECT_TRUE(rec.calls.empty());
    QKBackKeyListeners::moduleUnlock("anim");

    // A blocker is a lock on this one instance under a fixed token, so the module stays unlocked
    // and the other instance still runs.
    shared()->addBackKeyBlocker();
    EXPECT_TRUE(shared()->isLockedBy(QKBackKeyListeners::kBlockerToken));
    EXPECT_FALSE(QKBackKeyListeners::moduleIsLocked());
    back();
    EXPECT_EQ(rec.calls, (Names{"other"}));
    {
        kernel::ScopedDebug debug(true);
        // With debug on, a second blocker on top of the first is an error. It adds no second lock,
        // so the single removal below is enough.
        EXPECT_THROW(shared()->addBackKeyBlocker(), Error);
    }
    shared()->removeBackKeyBlocker();
    rec.clear();
    back();
    EXPECT_EQ(rec.calls.size(), 2u);

    // A token object that nothing holds any more stops locking.
    {
        auto button = Table::make();
        // The table itself is the token. It dies with the block, and the lock ends without any
        // unlock call.
        shared()->lock(Value(button));
        EXPECT_TRUE(shared()->isLocked());
    }
    EXPECT_FALSE(shared()->isLocked());
}

TEST_F(BackKeyTest, AStoppedInstanceIgnoresTheKey) {
    auto instance = QKBackKeyListeners::new_();
    instance->insertBackKeyListener(rec.make("never"));
    // The first release comes before the start and the second after the stop; the listener must
    // miss both.
    back();
    instance->gameObject()->start();
    instance->gameObject()->stop();
    back();
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(BackKeyTest, TheExitQuestionIsAskedOnceAndButtonOneLeaves) {
    shared()->addHomeBackKeyListener();
    back();
    // The first question is still open, so this release must not raise another.
    back();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(QKBackKeyListeners::isExitAlertShown());
    EXPECT_EQ(alerts[0].title, "[QKBackKeyListenerExitTitle]");
    EXPECT_EQ(alerts[0].message, "[QKBackKeyListenerExitDescription]");
    EXPECT_EQ(alerts[0].buttons,
              (std::vector<std::string>{"[QKBackKeyListenerConfirmExit]", "[QKBackKeyListenerCancelExit]"}));
    // Button 2 cancels. Any answer has to clear the shown flag, or the next release could not ask
    // again.
    alerts[0].answer(2);
    EXPECT_FALSE(QKBackKeyListeners::isExitAlertShown());
    EXPECT_EQ(exits, 0);
    back();
    ASSERT_EQ(alerts.size(), 2u);
    alerts[1].answer(1);
    EXPECT_EQ(exits, 1);
}

TEST_F(BackKeyTest, TheExitAlertUsesTheTranslationInstalledWhenItShows) {
    QKBackKeyListeners::load();  // the shared instance is made before localisation starts
    shared()->addHomeBackKeyListener();
    const std::map<std::string, std::string> strings = {
        {"QKBackKeyListenerExitTitle", "Leave the Game?"},
        {"QKBackKeyListenerExitDescription", "Do you really want to quit?"},
    };
    QKBackKeyListeners::services().translate = [&](const std::string& key) {
        auto found = strings.find(key);
        // A key missing from the map comes back unchanged, which is why the buttons below show
        // their raw keys.
        return found == strings.end() ? key : found->second;
    };
    back();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Leave the Game?");
    EXPECT_EQ(alerts[0].message, "Do you really want to quit?");
    EXPECT_EQ(alerts[0].buttons,
              (std::vector<std::string>{"QKBackKeyListenerConfirmExit", "QKBackKeyListenerCancelExit"}));
    // Closes the first question; while it is open the next release would show no second alert.
    alerts[0].answer(2);

    // Without a translation installed the keys show.
    QKBackKeyListeners::services().translate = nullptr;
    back();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].title, "QKBackKeyListenerExitTitle");
}

TEST_F(BackKeyTest, AFailingListenerReachesTheUnhandledErrorEvent) {
    ErrorCatcher errors;
    // The error must not leave dispatchKey, or it would end this test; the catcher, created
    // beforehand, receives its message.
    shared()->insertBackKeyListener(Function([](const Values&) -> Values { throw Error("close failed"); }));
    back();
    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_EQ(errors.messages[0], "close failed");
}

TEST(BackKeyNativeAlert, TheExitQuestionAnsweredByAScriptedAlertEndsTheApp) {
    Engine engine(testing_support::kernelEngineOptions());
    int quits = 0;
    NativeOptions options;
    options.quit = [&] { ++quits; };
    Native native(engine.loop(), engine.stage(), engine.runtime(), options);
    // The current pointer is set before the key is sent and cleared at the end, because `native`
    // is a local object and the pointer would outlive it.
    Native::setCurrent(&native);
    std::vector<std::string> asked;
    int answer = 2;
    // The script captures `answer` by reference, so changing it from 2 to 1 later changes what the
    // next question gets.
    native.alerts().setScript([&](const Alert& alert) -> std::optional<AlertAnswer> {
        asked.push_back(alert.title());
        EXPECT_EQ(alert.buttons(),
                  (std::vector<std::string>{"QKBackKeyListenerConfirmExit", "QKBackKeyListenerCancelExit"}));
        return AlertAnswer::clicked(answer);
    });
    QKBackKeyListeners::getSharedInstance()->addHomeBackKeyListener();

    engine.runtime().dispatchKey("back", "up");
    // The loop takes a step before anything is checked, so that a question or answer that arrives
    // deferred is in.
    engine.loop().step();
    EXPECT_EQ(asked, (std::vector<std::string>{"QKBackKeyListenerExitTitle"}));
    EXPECT_FALSE(native.exitRequested());

    answer = 1;
    engine.runtime().dispatchKey("back", "up");
    engine.loop().step();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(native.exitRequested());
    EXPECT_EQ(quits, 1);
    Native::setCurrent(nullptr);
}

TEST(BackKeySimulator, TheLetterBIsTheBackKeyInTheSimulator) {
    EngineOptions options = testing_support::kernelEngineOptions();
    // The option must be set before the engine is built from it; without it the letter is an
    // ordinary key that is not consumed.
    options.simulator = true;
    Engine engine(options);
    int runs = 0;
    QKBackKeyListeners::getSharedInstance()->insertBackKeyListener(Function::fromVoid([&](const Values&) { ++runs; }));
    EXPECT_TRUE(engine.runtime().dispatchKey("b", "up"));
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace qk
