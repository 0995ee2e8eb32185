/*
 * Checks that a subscription ends its own entry once and no other, whichever goes first: the
 * subscription, its target or the owner of both. The first tests use a small target that logs each
 * removal. Later ones put the same questions to an EventDispatcher and to a Loop, whose `listen`
 * and `listenFrames` hand out the subscription. The last part covers `weakCall`, which binds a
 * member function to an object without keeping that object alive. The common rule is the weak
 * link: once the object has gone, a reset does nothing and a call answers a default.
 */
#include "platform/Subscription.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/EventDispatcher.hpp"
#include "platform/system/Loop.hpp"

namespace qk {
namespace {

static_assert(!std::is_copy_constructible_v<Subscription> && !std::is_copy_assignable_v<Subscription>,
              "a subscription owns its entry: copying it would remove the entry twice");
// With moves that cannot throw, a growing vector can shift its subscriptions without stopping
// halfway; a test below grows one.
static_assert(std::is_nothrow_move_constructible_v<Subscription> && std::is_nothrow_move_assignable_v<Subscription>);

// A target with entries: a subscription to it removes one entry by its number.
struct Target {
    std::vector<int> entries;
    // A log beside the live list: erasing the same number twice would leave `entries` unchanged,
    // but it would show here as a second element.
    std::vector<int> removed;

    // `self` must be the shared pointer that owns this very object, since the subscription learns
    // from it whether the target still lives. The remove receives the target as an argument; if it
    // captured `self` instead, the subscription would keep its own target alive. `entry` is
    // captured by value because the parameter is gone when the remove runs.
    Subscription add(const std::shared_ptr<Target>& self, int entry) {
        entries.push_back(entry);
        return Subscription(self, [entry](Target& t) {
            t.removed.push_back(entry);
            std::erase(t.entries, entry);
        });
    }
};

TEST(Subscription, EndsItsEntryOnceWhenDestroyedOrResetAndNeverWhenReleasedOrTheTargetHasGone) {
    struct Case {
        const char* label;
        // A plain function pointer, so the lambdas in the cases cannot capture and get all they
        // need as arguments.
        void (*act)(Subscription&, std::shared_ptr<Target>&);
        std::vector<int> removedAfterAct;  // before the subscription is destroyed
        std::vector<int> removedAtTheEnd;  // after it is destroyed (when the target still lives)
        bool activeAfterAct;
    };
    // In "reset twice" the first reset logs 1, and the second reset and the destruction find
    // nothing left, so the log is {1} both times. "released" gives the entry up without removing
    // it: both logs stay empty and the entry stays in the target.
    const Case cases[] = {
        {"destroyed", [](Subscription&, std::shared_ptr<Target>&) {}, {}, {1}, true},
        {"reset", [](Subscription& s, std::shared_ptr<Target>&) { s.reset(); }, {1}, {1}, false},
        {"reset twice",
         [](Subscription& s, std::shared_ptr<Target>&) {
             s.reset();
             s.reset();
         },
         {1},
         {1},
         false},
        {"released", [](Subscription& s, std::shared_ptr<Target>&) { s.release(); }, {}, {}, false},
        {"assigned empty", [](Subscription& s, std::shared_ptr<Target>&) { s = Subscription(); }, {1}, {1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto target = std::make_shared<Target>();
        {
            // Lives in this inner block so that it is destroyed while the target still exists; the
            // checks after the block then see what the destruction removed.
            Subscription s = target->add(target, 1);
            EXPECT_TRUE(s.isActive());
            c.act(s, target);
            EXPECT_EQ(target->removed, c.removedAfterAct);
            EXPECT_EQ(s.isActive(), c.activeAfterAct);
        }
        EXPECT_EQ(target->removed, c.removedAtTheEnd);
        // Entry 1 remains only where nothing was removed, which is the released case.
        EXPECT_EQ(target->entries, c.removedAtTheEnd.empty() ? std::vector<int>{1} : std::vector<int>{});
    }
}

TEST(Subscription, ATargetGoneFirstIsForgotten) {
    auto target = std::make_shared<Target>();
    std::weak_ptr<Target> weak = target;
    int removes = 0;
    // The counter lives outside the target, so a remove called by mistake after the target's end
    // would still be noticed.
    Subscription s(target, [&removes](Target&) { ++removes; });
    target.reset();
    EXPECT_TRUE(weak.expired()) << "the subscription holds its target weakly";
    EXPECT_FALSE(s.isActive());
    s.reset();
    // An empty weak pointer counts as a target that has already gone, so the subscription is
    // inactive from the start.
    s = Subscription(std::weak_ptr<Target>(), [&removes](Target&) { ++removes; });
    EXPECT_FALSE(s.isActive());
    EXPECT_EQ(removes, 0);
}

TEST(Subscription, MovingTransfersTheEntryAndAssigningEndsTheOneHeldBefore) {
    auto target = std::make_shared<Target>();
    Subscription first = target->add(target, 1);
    Subscription moved = std::move(first);
    EXPECT_FALSE(first.isActive());  // NOLINT(bugprone-use-after-move): moved from is empty
    EXPECT_TRUE(moved.isActive());
    first.reset();
    EXPECT_TRUE(target->removed.empty()) << "the subscription moved from removes nothing";

    Subscription second = target->add(target, 2);
    // `moved` still owns entry 1 here. The assignment has to end it before taking over entry 2, or
    // entry 1 would stay in the target with nothing left to remove it.
    moved = std::move(second);
    EXPECT_EQ(target->removed, (std::vector<int>{1})) << "assigning ended the entry held before";
    EXPECT_EQ(target->entries, (std::vector<int>{2}));

    std::vector<Subscription> held;
    held.push_back(std::move(moved));
    // Entries 3 to 19 join entry 2 in the vector. If a subscription still owned its entry after
    // being moved from, the growth would log removals.
    for (int i = 3; i < 20; ++i) held.push_back(target->add(target, i));  // growing moves them
    EXPECT_EQ(target->removed, (std::vector<int>{1}));
    held.clear();
    EXPECT_TRUE(target->entries.empty());
    // Entry 1 went with the assignment, and clearing the vector ended 18 more: entry 2 and entries
    // 3 to 19.
    EXPECT_EQ(target->removed.size(), 19u);
}

TEST(Subscription, ARemoveThatDropsTheSubscriptionsOwnerRunsOnce) {
    // The remove lets go of what holds the subscription: the subscription is empty by then.
    auto target = std::make_shared<Target>();
    struct Holder {
        Subscription s;
    };
    auto holder = std::make_shared<Holder>();
    int removes = 0;
    // `holder` is captured by reference, since a copy of the pointer would keep the Holder alive.
    // Dropping it here destroys the subscription while its own reset is still running; that
    // destructor must find nothing to remove, or the count would reach 2.
    holder->s = Subscription(target, [&holder, &removes](Target&) {
        ++removes;
        holder.reset();
    });
    // The Holder is gone when this returns, so from here on only the pointer and the counter may
    // be looked at.
    holder->s.reset();
    EXPECT_EQ(removes, 1);
    EXPECT_FALSE(holder);
}

// ---------------------------------------------------------------- the dispatcher

TablePtr event(const char* name) { return Table::make({{"name", name}}); }

// Keeps a reference to the vector and the bare pointer to the name: both must outlive the
// function, which holds for a local declared earlier and for a literal.
Function counting(std::vector<std::string>& calls, const char* name) {
    return Function::fromVoid([&calls, name](const Values&) { calls.push_back(name); });
}

TEST(SubscriptionOfADispatcher, ListenAddsTheListenerAndTheSubscriptionRemovesItsOwnEntry) {
    EventDispatcher dispatcher;
    std::vector<std::string> calls;
    const Function a = counting(calls, "a"), b = counting(calls, "b");
    Subscription sa = dispatcher.listen("tap", a);
    {
        Subscription sb = dispatcher.listen("tap", b);
        dispatcher.dispatchEvent(event("tap"));
        EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"})) << "in the order added";
    }
    EXPECT_FALSE(dispatcher.hasEventListener("tap", b));
    EXPECT_TRUE(dispatcher.hasEventListener("tap", a));

    // A listener there already keeps its entry: the empty answer does not own it.
    Subscription again = dispatcher.listen("tap", a);
    EXPECT_FALSE(again.isActive());
    again.reset();
    EXPECT_TRUE(dispatcher.hasEventListener("tap", a));

    // Removed by hand and added again, the listener is an entry the old subscription does not own.
    dispatcher.removeEventListener("tap", a);
    dispatcher.addEventListener("tap", a);
    // The entry this subscription owned went with the removal by hand. The listener is the same
    // function as before, so the function alone cannot decide what the reset removes.
    sa.reset();
    EXPECT_TRUE(dispatcher.hasEventListener("tap", a));

    // Tables too.
    const TablePtr table = Table::make({{"tap", counting(calls, "table")}});
    Subscription st = dispatcher.listen("tap", table);
    EXPECT_TRUE(dispatcher.hasEventListener("tap", table));
    st.reset();
    EXPECT_FALSE(dispatcher.hasEventListener("tap", table));
    EXPECT_THROW(static_cast<void>(dispatcher.listen("tap", Function())), Error);
}

TEST(SubscriptionOfADispatcher, EndedDuringADispatchTheListenerNotReachedYetIsSkipped) {
    EventDispatcher dispatcher;
    std::vector<std::string> calls;
    // Declared first and filled further down, so that the first listener can refer to it before
    // its own listener is added.
    Subscription later;
    Subscription first = dispatcher.listen("tap", Function::fromVoid([&](const Values&) {
                                               calls.push_back("first");
                                               later.reset();
                                           }));
    later = dispatcher.listen("tap", counting(calls, "later"));
    dispatcher.dispatchEvent(event("tap"));
    // "later" was in the list when the dispatch began, so a dispatcher that called a list fixed at
    // that moment would have logged it too.
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
}

TEST(SubscriptionOfADispatcher, ADispatcherGoneFirstIsForgottenAndACopyHasItsOwnLife) {
    std::vector<std::string> calls;
    auto dispatcher = std::make_unique<EventDispatcher>();
    Subscription s = dispatcher->listen("tap", counting(calls, "a"));
    EventDispatcher copy = *dispatcher;
    dispatcher.reset();
    EXPECT_FALSE(s.isActive());
    s.reset();  // reaches nothing: the dispatcher has gone
    // The copy has the listener, and the subscription of the original never reaches it.
    EXPECT_EQ(copy.eventListeners("tap").size(), 1u);
    // A subscription from the copy is tied to the copy and stays active although the original has
    // gone.
    Subscription own = copy.listen("other", counting(calls, "b"));
    EXPECT_TRUE(own.isActive());
}

// ---------------------------------------------------------------- the loop's frame hooks

TEST(SubscriptionOfTheLoop, AFrameHookRunsUntilItsSubscriptionEnds) {
    Loop loop;
    std::vector<std::string> calls;
    Subscription a = loop.listenFrames([&] { calls.push_back("a"); });
    // Declared before the call that fills it, because the hook refers to the subscription which
    // that call is about to return.
    Subscription b;
    b = loop.listenFrames([&] {
        calls.push_back("b");
        b.reset();  // a hook may end its own subscription
    });
    loop.step();
    loop.step();
    // The first step runs both hooks and the second ends itself, so the second step adds only "a".
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "a"}));
    a.reset();
    loop.step();
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_THROW(static_cast<void>(loop.listenFrames({})), Error);
}

TEST(SubscriptionOfTheLoop, ALoopGoneFirstIsForgottenAlsoByTheHooksItReleases) {
    auto loop = std::make_unique<Loop>();
    Subscription outside = loop->listenFrames([] {});
    // A hook that owns a subscription to its own loop: the loop releases it while it goes.
    auto inside = std::make_shared<Subscription>(loop->listenFrames([] {}));
    const std::weak_ptr<Subscription> watch = inside;
    loop->addFrameHook([inside] {});
    // The hook now holds the only pointer to the inner subscription. Destroying the loop destroys
    // the hook and with it the subscription, which must then find its loop gone and leave the
    // hooks being torn down alone.
    inside.reset();
    loop.reset();
    EXPECT_TRUE(watch.expired()) << "the loop released the hook";
    EXPECT_FALSE(outside.isActive());
    outside.reset();
}

// ---------------------------------------------------------------- weakCall

class Counter : public std::enable_shared_from_this<Counter> {
public:
    int starts = 0;
    std::vector<int> added;
    void start() { ++starts; }
    int add(int n) {
        added.push_back(n);
        return n * 2;
    }
    // Answers how many arguments arrived, so a caller can see that they were all passed on.
    Values listener(const Values& args) { return {Value(static_cast<double>(args.size()))}; }
    std::string name() const { return "counter"; }
};

TEST(WeakCall, CallsTheMemberWhileTheObjectLivesAndAnswersTheStatedDefaultOnceItHasGone) {
    auto counter = std::make_shared<Counter>();
    const auto start = weakCall(counter->weak_from_this(), &Counter::start);
    const auto add = weakCall(counter->weak_from_this(), &Counter::add);
    // The third argument is the answer once the counter has gone. A shared pointer is passed here,
    // but it must not be kept as one, or the reset further down would not destroy the counter.
    const auto addOr = weakCall(counter, &Counter::add, -1);
    const auto name = weakCall(std::weak_ptr<const Counter>(counter), &Counter::name, "gone");

    start();
    start(Value(1), Value(2));  // a member that takes nothing is called without the arguments
    EXPECT_EQ(counter->starts, 2);
    EXPECT_EQ(add(3), 6);
    EXPECT_EQ(addOr(4), 8);
    EXPECT_EQ(name(), "counter");
    EXPECT_EQ(add.target(), counter);

    // In the dynamic shapes of a listener.
    const Function hook = Function::fromVoid(weakCall(counter->weak_from_this(), &Counter::start));
    const Function listener(weakCall(counter->weak_from_this(), &Counter::listener));
    hook(Values{Value(1)});
    EXPECT_EQ(counter->starts, 3);
    EXPECT_EQ(listener(Values{Value(1), Value(2)}), (Values{Value(2)}));

    const std::weak_ptr<Counter> weak = counter;
    counter.reset();
    EXPECT_TRUE(weak.expired()) << "a weak call holds its object weakly";
    // Nothing is left to count these calls; the check is that they return without reaching the
    // counter.
    start();
    hook(Values{});
    EXPECT_EQ(add(3), 0) << "a value-initialised result";
    EXPECT_EQ(addOr(3), -1);
    EXPECT_EQ(name(), "gone");
    EXPECT_TRUE(listener(Values{Value(1)}).empty());
    EXPECT_EQ(add.target(), nullptr);
}

}  // namespace
}  // namespace qk
