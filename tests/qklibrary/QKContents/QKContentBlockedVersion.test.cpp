/*
 * Checks the outdated-game notice: which buttons it offers, what they report, when the store opens
 * and how it behaves on its stack. BlockedVersionTest swaps the style factory and the native store
 * for recorders; show() pushes the content and lets it come in, then the tests call the stored
 * handlers and compare results and storePages. BlockedVersionLookTest keeps the real factory and
 * compares one picture. Both define the modules before a push, because the stack is given the
 * content by module name.
 */
#include "qklibrary/QKContents/QKContentBlockedVersion/QKContentBlockedVersion.hpp"

#include <gtest/gtest.h>

#include "../KernelTestSupport.hpp"
#include "../ScreenMetricsSupport.hpp"
#include "../SnapshotSupport.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKContentStack.hpp"
#include "qklibrary/QKModules.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStoreRedirector.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

// The style factory stands in: rectangles for everything, buttons that keep their onRelease and
// label, texts that keep their label.
class BlockedVersionTest : public EngineTest {
protected:
    std::shared_ptr<QKTimer> timers = QKTimer::load(loop);
    int storePages = 0;
    // One entry per callback, so comparing the whole vector also catches a result reported twice.
    std::vector<std::string> results;
    // Runs inside the content's callback, after the result is recorded.
    std::function<void()> onResult;
    QKRequire::ScopedModule style{"qklibrary.QKStyle", [](const std::string&) -> Value {
                                      // The options are the first argument. A coordinate that is
                                      // missing or no number becomes 0; label and onRelease are
                                      // kept as properties, where the tests find them.
                                      auto rect = [](const Values& a) {
                                          auto r = std::make_shared<Rect>(100, 40);
                                          const Value o = arg(a, 0);
                                          r->setPosition(o["x"].numberOr(0), o["y"].numberOr(0));
                                          r->setProperty("label", o["label"]);
                                          r->setProperty("onRelease", o["onRelease"]);
                                          return Value(r);
                                      };
                                      return Value(Table::make({{"newBackground", Function::fromValue(rect)},
                                                                {"newImage", Function::fromValue(rect)},
                                                                {"newText", Function::fromValue(rect)},
                                                                {"newButton", Function::fromValue(rect)}}));
                                  }};

    BlockedVersionTest() {
        testing_support::setExactScreen();
        QKGlobals::setQKStore(Table::make({{"apple", true}}));
        QKGlobals::setConfigQK(Table::make({{"debug", true}, {"appstoreID", "123456"}}));
        QKModules::defineModules("qklibrary.");
        // Only the second of the three native calls counts, so storePages rises by one for a page
        // opened through it.
        QKStoreRedirector::setNativeStorePages({[](const std::string&) { return true; },
                                                [this](const std::string&, const Value&) {
                                                    ++storePages;
                                                    return true;
                                                },
                                                [](const std::string&) { return true; }});
    }

    // Pushes the content by module name and waits 600 ms, so the tests get it after it has come
    // in. A nil title leaves the content to its own default text.
    std::shared_ptr<QKContentBlockedVersion> show(const QKContentStackPtr& stack, bool canClose,
                                                  bool finishStack = false, Value title = Value()) {
        auto params = Table::make({{"canClose", canClose}, {"finishStack", finishStack}, {"title", title}});
        // onResult is looked up when the callback fires, so a test may still set it after show()
        // has returned.
        params->set("callback", Function::fromVoid([this](const Values& a) {
                        results.push_back(arg(a, 0).asString());
                        if (onResult) onResult();
                    }));
        auto content = std::dynamic_pointer_cast<QKContentBlockedVersion>(stack->pushContentAndStart(
            Value("qklibrary.QKContents.QKContentBlockedVersion.QKContentBlockedVersion"), {Value(params)}));
        run(600);
        return content;
    }
    QKContentStackPtr stack() {
        auto s = QKContentStack::new_();
        s->gameObject()->start();
        return s;
    }
    // Calls the stored handler directly, without a touch on the stage, so hit areas play no part.
    static void release(const DisplayObjectPtr& button) { button->getProperty("onRelease").asFunction().call(); }
};

TEST_F(BlockedVersionTest, WhenItMayCloseBothButtonsAndTheBackKeyCloseIt) {
    struct Case {
        const char* label;
        const char* action;
        const char* result;
        int storePages;
    };
    // The back key counts as Later: it reports "later" and leaves storePages at 0, while Update
    // also opens one page.
    for (const Case& c : {Case{"later", "later", "later", 0}, Case{"update", "update", "update", 1},
                          Case{"back key", "back", "later", 0}}) {
        // The fixture lives through all the cases, so what the last one recorded has to be dropped
        // first.
        results.clear();
        storePages = 0;
        auto s = stack();
        auto content = show(s, true);
        ASSERT_TRUE(content->laterButton()) << c.label;
        EXPECT_EQ(content->laterButton()->getProperty("label"), Value("Later"));
        EXPECT_EQ(content->confirmButton()->getProperty("label"), Value("Update"));
        if (std::string(c.action) == "later") release(content->laterButton());
        if (std::string(c.action) == "update") release(content->confirmButton());
        if (std::string(c.action) == "back") {
            EXPECT_TRUE(runtime.dispatchKey("back", "up"));
        }
        run(600);
        EXPECT_EQ(results, (std::vector<std::string>{c.result})) << c.label;
        EXPECT_EQ(storePages, c.storePages) << c.label;
        EXPECT_TRUE(s->isEmpty()) << c.label;
    }
}

TEST_F(BlockedVersionTest, WhenItMayNotCloseUpdateOnlyOpensTheStoreAndTheBackKeyDoesNothing) {
    auto s = stack();
    auto content = show(s, false);
    EXPECT_FALSE(content->laterButton());
    release(content->confirmButton());
    EXPECT_TRUE(runtime.dispatchKey("back", "up")) << "consumed";
    // Longer than the 600 ms in which a closable notice goes away, so a close set off by mistake
    // would have shown by now.
    run(1000);
    EXPECT_EQ(storePages, 1);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(s->peekContent(), content);
    EXPECT_TRUE(content->isVisible());
}

TEST_F(BlockedVersionTest, FinishingTheStackRemovesItBeforeTheCallback) {
    auto s = stack();
    // The stack needs a parent to begin with, or the hook's check for a missing parent would hold
    // from the start and prove nothing.
    engine.stage().insert(s);
    auto content = show(s, true, true);
    bool goneBeforeCallback = false;
    // Evaluated inside the callback, because after run() the order could no longer be told: the
    // stack must already be empty, off the stage and its game object dead.
    onResult = [&] { goneBeforeCallback = s->isEmpty() && !s->parent() && !s->gameObject()->isAlive(); };
    release(content->laterButton());
    run(600);
    EXPECT_EQ(results, (std::vector<std::string>{"later"}));
    EXPECT_TRUE(goneBeforeCallback);
}

TEST_F(BlockedVersionTest, TheTitleDefaultsToTwoLinesAndTheStackIsKeptInFront) {
    auto s = stack();
    engine.stage().insert(s);
    auto content = show(s, false);
    EXPECT_EQ(content->title()->getProperty("label"), Value("This game is outdated,\n please update!"));
    auto intruder = std::make_shared<Rect>(10, 10);
    engine.stage().insert(intruder);
    // Children count from 1, so the child at numChildren() is the last one, in front. The intruder
    // holds that place until the stack is moved.
    EXPECT_EQ(engine.stage().child(engine.stage().numChildren()), intruder);
    // Leaves 10 ms to spare over the 150 ms within which the stack must be back.
    run(160);
    EXPECT_EQ(engine.stage().child(engine.stage().numChildren()), s) << "back in front within 150 ms";

    auto other = stack();
    auto titled = show(other, true, false, Value("Please update"));
    EXPECT_EQ(titled->title()->getProperty("label"), Value("Please update"));
}

// The real style factory, sheets and buttons: the box with its two-line title, Update over Later,
// on a light table colour under the dimmer.
class BlockedVersionLookTest : public EngineTest {
protected:
    std::shared_ptr<QKTimer> timers = QKTimer::load(loop);

    BlockedVersionLookTest() {
        testing_support::setExactScreen();
        QKModules::defineModules("qklibrary.");
    }
};

TEST_F(BlockedVersionLookTest, Snapshot) {
    auto paper = std::make_shared<Rect>(320, 480);
    paper->setPosition(160, 240);
    paper->setFillColor(Color{0.85, 0.9, 0.8, 1});
    engine.stage().insert(paper);
    auto s = QKContentStack::new_();
    engine.stage().insert(s);
    s->gameObject()->start();
    s->pushContentAndStart(Value("qklibrary.QKContents.QKContentBlockedVersion.QKContentBlockedVersion"),
                           {Value(Table::make({{"canClose", true}}))});
    // The picture is taken once the box has come in; an earlier one could catch it on its way.
    run(600);
    testing_support::expectSnapshot("qkcontentblockedversion");
}

}  // namespace
}  // namespace qk
