/*
 * Checks a stack of display contents that starts what is pushed and stops what is popped. The
 * fixture's module makes small named contents whose hooks write to a journal, so a test can
 * compare both the order left on the stack and the order of starts and stops. Contents finished
 * below the top are marked and stay until they become the top, and several tests follow that
 * cascade. Others cover index rules, stopping the whole stack, the default content, the loading
 * step and the shared stack.
 */
#include "qklibrary/QKContentStack.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "ScreenMetricsSupport.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKDefaultContent.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKModules.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

// Contents that are game objects named by their first push argument, recording their starts and
// stops in one journal.
class ContentStackTest : public EngineTest {
protected:
    // Held by a shared pointer because the hooks capture a copy of it, so a content that outlives
    // the test body can still write its stop.
    std::shared_ptr<std::vector<std::string>> journal = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<QKTimer> timers = QKTimer::load(loop);

    ContentStackTest() {
        testing_support::setExactScreen();
        QKModules::defineModules("qklibrary.");
    }

    // Builds a fresh module table on each call; its "new" makes a group, names it and adds the
    // game object features that call the two hooks.
    Value module() {
        auto log = journal;
        return Value(Table::make(
            {{"new", Function::fromValue([log](const Values& a) {
                  auto content = std::make_shared<Group>();
                  const std::string name = arg(a, 1).stringOr("?");
                  content->setProperty("name", name);
                  auto hooks = Table::make();
                  // Arguments count from 0 here: the name is at 2 and a further push argument at
                  // 3.
                  hooks->set(
                      "onStart", Function::fromVoid([log, name](const Values& h) {
                          // (content, stack, push arguments ...): the name, then any further argument.
                          log->push_back("start " + name + (arg(h, 3).isString() ? " " + arg(h, 3).asString() : ""));
                      }));
                  // The stop hook gets no push arguments, so the first argument given to the stop
                  // is at 2, and the name comes from the capture.
                  hooks->set(
                      "onStop", Function::fromVoid([log, name](const Values& h) {
                          log->push_back("stop " + name + (arg(h, 2).isString() ? " " + arg(h, 2).asString() : ""));
                      }));
                  QKGameObject::addFeaturesTo(Value(content), Value(hooks));
                  return Value(content);
              })}}));
    }
    static std::string name(const DisplayObjectPtr& content) {
        return content ? content->getProperty("name").stringOr("?") : "none";
    }
    // A stack with contents a, b, c ... bottom first.
    QKContentStackPtr stackOf(std::initializer_list<const char*> names, bool start = true) {
        auto stack = QKContentStack::new_();
        if (start) stack->gameObject()->start();
        for (const char* n : names) stack->pushContentAndStart(module(), {Value(n)});
        // Drops the starts of the setup, so the journal holds just what the test itself causes.
        journal->clear();
        return stack;
    }
    // Joins the names from the bottom child to the top one, so "abc" means that c is on top.
    static std::string order(const QKContentStack& stack) {
        std::string out;
        for (int i = 1; i <= stack.getAmountContents(); ++i) out += name(stack.stack()->child(i));
        return out;
    }
};

TEST_F(ContentStackTest, IndexesCountFromTheTopBelowOneAndFromTheBottomAbove) {
    auto stack = stackOf({"a", "b", "c"});
    struct Case {
        std::optional<int> index;
        const char* peeked;
    };
    // With three contents a negative index i means position 4 + i, so -2 is 2, which is b, and -3
    // is a. An absent index and 0 both peek at the top. Positions past either end give no content
    // rather than an error.
    for (const Case& c : {Case{std::nullopt, "c"}, Case{0, "c"}, Case{-1, "c"}, Case{-2, "b"}, Case{-3, "a"},
                          Case{1, "a"}, Case{3, "c"}, Case{-4, "none"}, Case{4, "none"}, Case{5, "none"}}) {
        EXPECT_EQ(name(stack->peekContent(c.index)), c.peeked) << (c.index ? std::to_string(*c.index) : "absent");
    }
    // Index 1 is the bottom, so the new content goes beneath all the others.
    stack->pushContentAtIndex(1, module(), {Value("d")});
    EXPECT_EQ(order(*stack), "dabc");
    // Among four contents -1 means position 4, held by c; e takes that place and c moves up to 5.
    stack->pushContentAtIndex(-1, module(), {Value("e")});
    EXPECT_EQ(order(*stack), "dabec") << "-1 pushes under the top";
    try {
        // For pushing and popping, 0 is the free place above the top. With five contents that is
        // 6, where there is nothing to pop, so the call throws and the order below must be
        // unchanged.
        stack->popContentAtIndex(0);
        ADD_FAILURE() << "popping the free place raised nothing";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "WARNING : QKContentStack : popContentAtIndex : there is no content at index 6 .");
    }
    EXPECT_EQ(order(*stack), "dabec");
    EXPECT_EQ(stack->getIndexOfContent(stack->peekContent(2)), 2);
}

TEST_F(ContentStackTest, FinishedContentsUnderTheTopLeaveAsSoonAsTheyBecomeIt) {
    auto stack = stackOf({"a", "b", "c"});
    auto b = stack->peekContent(2);
    // b is not the top, so it is stopped at once but keeps its place.
    stack->popOrStopContent(b);
    EXPECT_EQ(*journal, (std::vector<std::string>{"stop b"}));
    EXPECT_EQ(order(*stack), "abc") << "marked and stopped, it stays";
    // c is the top and is popped, which uncovers the marked b; b goes as well, and the unmarked a
    // ends the cascade.
    stack->popOrStopContent(stack->peekContent());
    EXPECT_EQ(order(*stack), "a") << "popping c cascades to b";
    EXPECT_EQ(*journal, (std::vector<std::string>{"stop b", "stop c"})) << "b, already stopped, is only removed";
    EXPECT_FALSE(QKContentStack::currentContentStack(b));

    auto twice = stackOf({"a", "b", "c"});
    twice->popOrStopContent(twice->peekContent(1));
    twice->popOrStopContent(twice->peekContent(2));
    // Both contents under the top are marked, so this one pop empties the stack.
    twice->popContent();
    EXPECT_TRUE(twice->isEmpty());
}

TEST_F(ContentStackTest, AStackThatWasNeverStartedMarksAndCascadesToo) {
    // The false leaves the stack itself unstarted, though its contents are still pushed with a
    // start.
    auto stack = stackOf({"a", "b"}, false);
    stack->popOrStopContent(stack->peekContent(1));
    stack->popContent();
    EXPECT_TRUE(stack->isEmpty());

    auto other = std::make_shared<Group>();
    // The group needs the game object features, since it is about to be stopped.
    QKGameObject::addFeaturesTo(Value(other));
    other->setProperty("name", "x");
    auto empty = stackOf({}, false);
    empty->popOrStopContent(other);
    EXPECT_TRUE(empty->willAutoPop(other)) << "a content of no stack is marked and stopped";
    EXPECT_TRUE(empty->isEmpty());
}

TEST_F(ContentStackTest, StoppingTheStackStopsItsContentsTopFirstWithTheStopsArguments) {
    auto stack = stackOf({"a", "b"});
    stack->gameObject()->stop({Value("bye")});
    EXPECT_EQ(*journal, (std::vector<std::string>{"stop b bye", "stop a bye"}));
    EXPECT_TRUE(stack->isEmpty());
    EXPECT_TRUE(stack->parent()) << "the stack's group stays in the display";
    // A stopped stack can be started again and then takes new contents.
    stack->gameObject()->start();
    stack->pushContentAndStart(module(), {Value("c"), Value("hello")});
    EXPECT_EQ(journal->back(), "start c hello");
}

TEST_F(ContentStackTest, PopsWarnOnAnEmptyStackAndPushUnderAStrangerDoesNothing) {
    auto stack = stackOf({"a"});
    // The group given as reference is not in the stack, so there is no place to push under and the
    // amount stays 1.
    EXPECT_FALSE(stack->pushUnderContent(std::make_shared<Group>(), module(), {Value("x")}));
    EXPECT_EQ(stack->getAmountContents(), 1);
    stack->pushUnderContentAndStart(stack->peekContent(), module(), {Value("under")});
    EXPECT_EQ(order(*stack), "undera");
    EXPECT_EQ(journal->back(), "start under");
    stack->popAllContents();
    EXPECT_FALSE(stack->popContent()) << "an empty stack warns and answers nothing";
}

TEST_F(ContentStackTest, ABadModuleShowsTheDefaultContentWhichATouchTakesAway) {
    auto stack = stackOf({});
    // A module given by a path that cannot be loaded does not fail the push; the default content
    // takes its place, and its path is the one recorded.
    auto content = stack->pushContentAndStart(Value("qklibrary.NoSuchContent"));
    EXPECT_EQ(stack->getPathOfContent(content), Value("qklibrary.QKDefaultContent"));
    EXPECT_TRUE(std::dynamic_pointer_cast<QKDefaultContent>(content));
    auto table = stack->pushContent(module(), {Value("t")});
    EXPECT_TRUE(stack->getPathOfContent(table).isNil()) << "a module table records no path";
    // Takes the table content off again so that the default content is the top one for the
    // touches.
    stack->popContent();
    run(1000);
    EXPECT_TRUE(content->isVisible());
    engine.stage().touch(TouchInput{1, "began", 10, 10, now()});
    engine.stage().touch(TouchInput{1, "ended", 10, 10, now()});
    EXPECT_EQ(stack->getAmountContents(), 1) << "a touch beside the square leaves it";
    engine.stage().touch(TouchInput{1, "began", 160, 240, now()});
    engine.stage().touch(TouchInput{1, "ended", 160, 240, now()});
    // Removal follows the fade, so the loop has to run before the stack is empty.
    run(1000);
    EXPECT_TRUE(stack->isEmpty()) << "a touch on it fades it out and pops it";
}

TEST_F(ContentStackTest, PushingWithLoadingWaitsForTheLoadingContentOnDevicesOnly) {
    // The loading content stands in: it calls back once popped by hand.
    std::vector<std::string> loadingSeen;
    QKRequire::ScopedModule loading("qklibrary.QKContents.QKContentLoading.QKContentLoading",
                                    [&](const std::string&) -> Value {
                                        return Value(Table::make({{"new", Function::fromValue([&](const Values& a) {
                                                                       auto content = std::make_shared<Group>();
                                                                       content->setProperty("name", "loading");
                                                                       content->setProperty("params", arg(a, 1));
                                                                       loadingSeen.push_back("new");
                                                                       return Value(content);
                                                                   })}}));
                                    });
    for (bool simulator : {true, false}) {
        // Changes just the simulator flag in a copy and sets the whole record back, leaving the
        // other flags as they were.
        auto flags = QKGlobals::platform();
        flags.simulator = simulator;
        QKGlobals::setPlatform(flags);
        auto stack = stackOf({});
        bool called = false;
        stack->pushContentAndStartWithConfigurableLoading(
            Table::make({{"callback", Function::fromVoid([&](const Values&) { called = true; })}}), module(),
            {Value("game")});
        if (simulator) {
            // On the simulator no loading content is pushed, and the game does not come at once
            // either: the loop has to run first.
            EXPECT_TRUE(stack->isEmpty());
            run(20);
            EXPECT_EQ(order(*stack), "game");
            EXPECT_TRUE(called);
        } else {
            EXPECT_EQ(order(*stack), "loading");
            // The params are read before the pop, because afterwards the stack no longer leads to
            // the loading content.
            const Value params = stack->peekContent()->getProperty("params");
            stack->popContent();
            // Calling this stands for the end of loading: it runs the caller's callback and pushes
            // the game.
            params["callback"].asFunction().call();
            EXPECT_TRUE(called);
            EXPECT_EQ(order(*stack), "game");
        }
    }
    // One loading content over both passes shows that the simulator pass made none.
    EXPECT_EQ(loadingSeen.size(), 1u);
}

TEST_F(ContentStackTest, TheSharedStackIsStartedAndAnswersItsOperationsByName) {
    auto shared = ContentStackSingleton::get();
    ASSERT_TRUE(shared);
    EXPECT_TRUE(shared->gameObject()->isAlive());
    EXPECT_EQ(ContentStackSingleton::get(), shared);
    const Value stack = Value(shared);
    const Value push = shared->getProperty("pushContent");
    // Operations fetched by name are plain functions, so the stack itself goes in as the first
    // argument, followed by the usual ones.
    const Value content = arg(push.asFunction()(Values{stack, module(), Value("dyn")}), 0);
    EXPECT_EQ(name(content.as<DisplayObject>()), "dyn");
    const Value index = arg(shared->getProperty("getIndexOfContent").asFunction()(Values{stack, content}), 0);
    EXPECT_EQ(index, Value(1));
    // The index answered by one operation is passed straight to the next, so both must count the
    // same way, from 1 at the bottom.
    shared->getProperty("popContentAtIndex").asFunction()(Values{stack, index});
    EXPECT_TRUE(shared->isEmpty());
}

}  // namespace
}  // namespace qk
