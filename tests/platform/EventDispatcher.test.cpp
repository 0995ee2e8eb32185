/*
 * Checks how a dispatch walks the listeners of one event name and what it answers. Listeners are
 * functions or tables, called in the order they were added until one answers with a truthy value.
 * Many of the lambdas log their calls into a vector, which the tests compare with the expected
 * order. The harder cases change, rest or wake listeners while a walk is under way, also from a
 * nested dispatch or a suspended coroutine, where the dispatcher must know which places each walk
 * has already passed.
 */
#include "platform/EventDispatcher.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Coroutine.hpp"

namespace qk {
namespace {

// The name field decides which listeners a dispatch reaches.
TablePtr event(const char* name) { return Table::make({{"name", name}}); }

TEST(EventDispatcherTables, ATableListensThroughItsFieldOfTheEventsName) {
    EventDispatcher dispatcher;
    std::vector<std::string> calls;
    const TablePtr listener = Table::make();
    // Capturing listener by reference matters: a copied pointer would make the table hold a
    // function that holds the table. The function gets the table itself first and the event
    // second.
    listener->set("touch", Value(Function::fromValue([&](const Values& a) {
                      calls.push_back(arg(a, 0) == Value(listener) ? "table:self" : "table:other");
                      calls.push_back(arg(a, 1)["name"].asString());
                      return Value(false);
                  })));
    const Function first = Function::fromValue([&](const Values&) {
        calls.push_back("function");
        return Value(false);
    });
    EXPECT_TRUE(dispatcher.addEventListener("touch", first));
    EXPECT_TRUE(dispatcher.addEventListener("touch", listener));
    EXPECT_FALSE(dispatcher.addEventListener("touch", listener)) << "kept once";
    EXPECT_FALSE(dispatcher.dispatchEvent(event("touch")));
    EXPECT_EQ(calls, (std::vector<std::string>{"function", "table:self", "touch"}));

    EXPECT_TRUE(dispatcher.hasEventListener("touch", listener));
    EXPECT_EQ(dispatcher.eventListeners("touch").size(), 1u) << "functions and tables are kept apart";
    EXPECT_EQ(dispatcher.eventListenerTables("touch"), std::vector<TablePtr>{listener});
    EXPECT_TRUE(dispatcher.removeEventListener("touch", listener));
    EXPECT_FALSE(dispatcher.hasEventListener("touch", listener));
    // The function listener is still there; removing the table took only the table.
    EXPECT_TRUE(dispatcher.hasEventListeners("touch"));
}

TEST(EventDispatcherTables, ATableAnsweringTrueStopsTheWalkAndOneWithoutTheFieldIsPassedOver) {
    EventDispatcher dispatcher;
    int later = 0;
    // It has no "tap" field, so the walk goes on to the stopper behind it.
    const TablePtr silent = Table::make();
    const TablePtr stopper = Table::make({{"tap", Function::fromValue([](const Values&) { return Value(true); })}});
    dispatcher.addEventListener("tap", silent);
    dispatcher.addEventListener("tap", stopper);
    dispatcher.addEventListener("tap", Function::fromValue([&](const Values&) {
                                    ++later;
                                    return Value(false);
                                }));
    EXPECT_TRUE(dispatcher.dispatchEvent(event("tap")));
    EXPECT_EQ(later, 0);
}

TEST(EventDispatcherChanges, ListenersChangedDuringADispatchCountFromTheNextOne) {
    EventDispatcher dispatcher;
    std::vector<std::string> calls;
    // Declared before they are filled, because the body of a names c and late and the one of tock
    // names b; captured by reference, they are read only when the listeners run.
    Function a, b, c, late;
    bool nested = false;
    late = Function::fromVoid([&](const Values&) { calls.push_back("late"); });
    a = Function::fromVoid([&](const Values&) {
        calls.push_back("a");
        // Without this flag the second tick would change the list again and dispatch "tock" once
        // more.
        if (!nested) {
            nested = true;
            // A dispatch inside a dispatch walks the list as it is now and may change it too.
            dispatcher.removeEventListener("tick", c);
            dispatcher.addEventListener("tick", late);
            EXPECT_TRUE(dispatcher.dispatchEvent(event("tock")));
        }
    });
    b = Function::fromVoid([&](const Values&) { calls.push_back("b"); });
    c = Function::fromVoid([&](const Values&) { calls.push_back("c"); });
    const Function tock = Function::fromValue([&](const Values&) {
        calls.push_back("tock");
        dispatcher.removeEventListener("tick", b);
        return Value(true);
    });
    dispatcher.addEventListener("tick", a);
    dispatcher.addEventListener("tick", b);
    dispatcher.addEventListener("tick", c);
    dispatcher.addEventListener("tock", tock);
    // The listener a removes c, adds late and dispatches "tock", whose listener removes b. The
    // outer walk then finds nobody left to call: removals count at once, while an addition waits
    // for the next dispatch.
    EXPECT_FALSE(dispatcher.dispatchEvent(event("tick")));
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "tock"}))
        << "b and c were removed before they were reached; late waits";
    calls.clear();
    EXPECT_FALSE(dispatcher.dispatchEvent(event("tick")));
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "late"}));
    EXPECT_EQ(dispatcher.eventListeners("tick"), (std::vector<Function>{a, late}));
    dispatcher.removeEventListener("tick", a);
    dispatcher.removeEventListener("tick", late);
    EXPECT_FALSE(dispatcher.hasEventListeners("tick"));
}

// Three listeners a, b, c of "tick", each logging its name; b can rest with a test the case sets.
class EventDispatcherRest : public ::testing::Test {
protected:
    EventDispatcher dispatcher;
    std::vector<std::string> calls;
    bool bHasWork = false;
    Function a = logging("a"), b = logging("b"), c = logging("c");

    void SetUp() override {
        // The list holds copies, yet the dispatcher takes them for the same listeners as the
        // members: the tests later rest and remove through b.
        for (const Function& f : {a, b, c}) dispatcher.addEventListener("tick", f);
    }
    Function logging(const char* name) {
        return Function::fromVoid([this, name](const Values&) { calls.push_back(name); });
    }
    void restB() {
        // The test given here reads bHasWork each time it is asked, so a case can change the
        // answer after b has gone to rest.
        ASSERT_TRUE(dispatcher.restEventListener("tick", b, [this] { return bHasWork; }));
    }
    std::vector<std::string> tick() {
        calls.clear();
        dispatcher.dispatchEvent(event("tick"));
        return calls;
    }
};

TEST_F(EventDispatcherRest, ARestingListenerIsPassedOverAndComesBackInItsPlace) {
    restB();
    EXPECT_EQ(tick(), (std::vector<std::string>{"a", "c"}));
    EXPECT_TRUE(dispatcher.isEventListenerResting("tick", b));
    EXPECT_TRUE(dispatcher.hasEventListener("tick", b)) << "still a listener";
    EXPECT_EQ(dispatcher.eventListeners("tick"), (std::vector<Function>{a, b, c}));
    EXPECT_TRUE(dispatcher.wouldCallListeners("tick")) << "a and c are awake";

    // Its test answering true wakes it where it stands, in the same walk.
    bHasWork = true;
    EXPECT_EQ(tick(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(dispatcher.isEventListenerResting("tick", b));
    bHasWork = false;
    EXPECT_EQ(tick(), (std::vector<std::string>{"a", "b", "c"})) << "awake until it rests again";

    // Only listeners at rest without work: a dispatch would call nobody.
    dispatcher.removeEventListener("tick", a);
    dispatcher.removeEventListener("tick", c);
    restB();
    // The resting test still answers false here, so b does not count as a listener to call, though
    // it stays registered.
    EXPECT_FALSE(dispatcher.wouldCallListeners("tick"));
    EXPECT_TRUE(tick().empty());
    bHasWork = true;
    EXPECT_TRUE(dispatcher.wouldCallListeners("tick"));
    // Removed while resting, it is gone like any other.
    restB();
    EXPECT_TRUE(dispatcher.removeEventListener("tick", b));
    EXPECT_FALSE(dispatcher.hasEventListeners("tick"));
    EXPECT_FALSE(dispatcher.wouldCallListeners("tick"));
    EXPECT_FALSE(dispatcher.restEventListener("tick", b, [] { return false; })) << "not there";
}

TEST_F(EventDispatcherRest, WokenDuringAWalkItIsCalledUnlessTheWalkHasPassedItAndThenSaysWhatItMissed) {
    // Woken from a listener before its place: this walk still calls it, and it missed nothing.
    const struct {
        const char* label;
        const char* waker;  // the listener that wakes b
        std::vector<std::string> calls;
        bool missed;
    } cases[] = {
        {"woken before its place", "a", {"a", "wakes", "b", "c"}, false},
        {"woken after its place", "c", {"a", "c", "wakes"}, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        EventDispatcher d;
        std::vector<std::string> log;
        EventDispatcher::Woken woken;
        // Kept in a variable because missed is compared with this very event table, not with one
        // of equal content.
        const TablePtr sent = event("tick");
        const Function bb = Function::fromVoid([&](const Values&) { log.push_back("b"); });
        const std::string waker = test.waker;
        for (const char* name : {"a", "b", "c"}) {
            // Only b needs a variable of its own, since resting and waking find the listener by
            // its Function value.
            if (std::string(name) == "b") {
                d.addEventListener("tick", bb);
                continue;
            }
            // The init-capture copies the name; captured by reference, the loop variable would be
            // gone when the listener runs.
            d.addEventListener("tick", Function::fromVoid([&, name = std::string(name)](const Values&) {
                                   log.push_back(name);
                                   if (name == waker) {
                                       log.push_back("wakes");
                                       woken = d.wakeEventListener("tick", bb);
                                   }
                               }));
        }
        // Its test never finds work, so only wakeEventListener can wake it.
        ASSERT_TRUE(d.restEventListener("tick", bb, [] { return false; }));
        d.dispatchEvent(sent);
        EXPECT_EQ(log, test.calls);
        EXPECT_TRUE(woken.wasResting);
        // With c as the waker, the walk has called a and passed over b before c runs, so missed is
        // the event being dispatched. With a as the waker, b is still ahead, gets its call and
        // missed is null.
        EXPECT_EQ(woken.missed, test.missed ? sent : nullptr);
        EXPECT_FALSE(d.wakeEventListener("tick", bb).wasResting) << "awake already";
    }
    // Woken between dispatches it missed nothing either.
    restB();
    const EventDispatcher::Woken woken = dispatcher.wakeEventListener("tick", b);
    EXPECT_TRUE(woken.wasResting);
    EXPECT_EQ(woken.missed, nullptr);
    EXPECT_EQ(tick(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(EventDispatcherRest, AWalkSuspendedInACoroutineKeepsItsPlaceWhileTheWalksAroundItEnd) {
    // "inner": b at rest, then a listener that suspends the coroutine walking it.
    const TablePtr inner = event("inner");
    dispatcher.addEventListener("inner", b);
    // Yielding here leaves the dispatch of "inner" halfway, with b already passed over.
    dispatcher.addEventListener("inner", Function::fromVoid([](const Values&) { Coroutine::yield(); }));
    ASSERT_TRUE(dispatcher.restEventListener("inner", b, [] { return false; }));
    const CoroutinePtr walker = Coroutine::create([&](const Values&) {
        dispatcher.dispatchEvent(inner);
        return Values{};
    });
    // "outer" starts that walk and ends while it is suspended, b passed.
    dispatcher.addEventListener("outer", Function::fromVoid([&](const Values&) { walker->resume(); }));
    dispatcher.dispatchEvent(event("outer"));
    // The walk of "outer" is over while the one of "inner" still waits in the coroutine: the walks
    // do not end in the reverse order of their start, so the dispatcher cannot treat them as a
    // plain stack.
    ASSERT_EQ(walker->status(), CoroutineStatus::Suspended);
    // The waiting walk has passed b, so waking it reports that walk's event.
    EXPECT_EQ(dispatcher.wakeEventListener("inner", b).missed, inner);
    // The second resume lets the walk run out, which must also take away its record.
    ASSERT_TRUE(walker->resume());
    EXPECT_TRUE(walker->isDead());
    ASSERT_TRUE(dispatcher.restEventListener("inner", b, [] { return false; }));
    EXPECT_EQ(dispatcher.wakeEventListener("inner", b).missed, nullptr) << "no walk left";
}

}  // namespace
}  // namespace qk

namespace qk {
namespace {

TEST(EventDispatcherAnswers, TheAnswerIsWhatStoppedTheWalkElseWhatTheLastListenerSaid) {
    struct Case {
        const char* label;
        std::vector<Value> answers;  // one listener per answer, in order
        Value expected;
    };
    const std::vector<Case> cases = {
        {"nobody listens", {}, Value()},
        {"an id answered", {Value("id-7")}, Value("id-7")},
        {"false from the only listener", {Value(false)}, Value(false)},
        {"the first truthy stops the walk", {Value(), Value(3), Value("never reached")}, Value(3)},
        {"nothing truthy: the last listener's", {Value(false), Value()}, Value()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EventDispatcher dispatcher;
        for (const Value& answer : c.answers) {
            dispatcher.addEventListener("WP8-call", Function([answer](const Values&) { return Values{answer}; }));
        }
        // For the answers nil, 3 and "never reached" the walk stops at 3 and returns it. For false
        // and then nil nothing stops it, so the last answer, nil, comes back and not the earlier
        // false.
        EXPECT_EQ(dispatcher.dispatchEventForAnswer(Table::make({{"name", "WP8-call"}})), c.expected);
        // The plain dispatch walks the same way but tells only whether the answer is truthy, so
        // "id-7" becomes true.
        EXPECT_EQ(dispatcher.dispatchEvent(Table::make({{"name", "WP8-call"}})), c.expected.truthy());
    }
}

}  // namespace
}  // namespace qk
