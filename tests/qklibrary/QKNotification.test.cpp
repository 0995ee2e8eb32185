#include "qklibrary/QKNotification.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "platform/Log.hpp"
#include "qklibrary/QKKernel.hpp"

namespace qk {
namespace {

using testing_support::ErrorCatcher;
using testing_support::Recorder;
using Names = std::vector<std::string>;

class HubTest : public ::testing::Test {
protected:
    QKNotificationPtr hub = QKNotification::new_();
    Recorder rec;
    kernel::ScopedDebug debug{true};
};

TEST_F(HubTest, NewestFirstAndRemovalMovesTheLastSlotIntoTheFreedOne) {
    Function a = rec.make("A"), b = rec.make("B"), c = rec.make("C"), d = rec.make("D");
    for (const Function& f : {a, b, c, d}) hub->register_("sig", f);
    hub->notify("sig");
    EXPECT_EQ(rec.calls, (Names{"D", "C", "B", "A"}));

    rec.clear();
    hub->deregister("sig", b);
    hub->notify("sig");
    // D moved into B's slot 2: slots are now A, D, C.
    EXPECT_EQ(rec.calls, (Names{"C", "D", "A"}));
}

TEST_F(HubTest, PathsDeliverOutermostFirstWithTheHubAndPayload) {
    hub->register_("a", rec.make("outer"));
    hub->register_(Table::make({{"a", Table::make({{"b", rec.make("inner")}})}}));
    auto path = Table::list({"a", "b"});
    hub->notify(path, {Value("x")});
    EXPECT_EQ(rec.calls, (Names{"outer", "inner"}));
    for (const Values& args : rec.args) {
        ASSERT_EQ(args.size(), 2u);
        EXPECT_EQ(args[0], Value(hub));
        EXPECT_EQ(args[1], Value("x"));
    }

    rec.clear();
    hub->notify("a");
    EXPECT_EQ(rec.calls, (Names{"outer"}));
    EXPECT_TRUE(hub->notify(Table::list({"nobody", "b"})).empty());
    EXPECT_TRUE(hub->notify("nobody").empty());
}

TEST_F(HubTest, NumbersAndTheirTextsAreOneSignal) {
    struct Case {
        Value registered;
        Value notified;
    };
    const Case cases[] = {{7, "7"}, {"5", 5}, {2.5, "2.5"}, {7, 7.0}};
    for (const Case& c : cases) {
        Recorder r;
        auto h = QKNotification::new_();
        h->register_(c.registered, r.make("f"));
        h->notify(c.notified);
        EXPECT_EQ(r.calls.size(), 1u) << c.registered.toString() << " / " << c.notified.toString();
    }
}

TEST_F(HubTest, ADuplicateFunctionRunsOncePerDeliveryAndOneDeregisterRemovesBoth) {
    ScopedLogCapture log;
    Function f = rec.make("f");
    hub->register_("sig", f);
    hub->register_("sig", f);
    EXPECT_EQ(hub->listenerCount("sig"), 2u);
    hub->notify("sig");
    EXPECT_EQ(rec.calls.size(), 1u);
    EXPECT_TRUE(
        log.contains("notify tried to call a listener twice in the same loop. This probably means the "
                     "following signal is order-dependent at index 1"));
    // The path follows, printed by printTable.
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().back().text.rfind("printTable call :\n", 0), 0u) << log.lines().back().text;
    EXPECT_NE(log.lines().back().text.find("[1] = \"sig\","), std::string::npos) << log.lines().back().text;

    hub->deregister("sig", f);
    EXPECT_EQ(hub->listenerCount("sig"), 0u);
}

TEST_F(HubTest, ObserverPairsAreCalledWithTheObserverAndEachRegistrationCounts) {
    auto observer = Table::make();
    Function method = rec.make("m");
    hub->register_("sig", observer, method);
    hub->register_("sig", observer, method);
    hub->notify("sig", {Value(1)});
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(rec.args[0], (Values{Value(observer), Value(hub), Value(1)}));

    // A method name is looked up on the observer at each call.
    rec.clear();
    hub->deregisterAll("sig");
    observer->set("onSignal", rec.make("first"));
    hub->register_("sig", observer, "onSignal");
    hub->notify("sig");
    observer->set("onSignal", rec.make("second"));
    hub->notify("sig");
    EXPECT_EQ(rec.calls, (Names{"first", "second"}));
}

TEST_F(HubTest, APairWhoseObserverOrMethodIsGoneStopsAndIsRemoved) {
    struct Case {
        const char* label;
        bool dropObserver;
    };
    for (const Case& c : {Case{"method gone", false}, Case{"observer gone", true}}) {
        Recorder r;
        auto h = QKNotification::new_();
        auto observer = Table::make();
        auto method = std::make_unique<Function>(r.make("m"));
        h->register_("sig", observer, *method);
        h->register_("sig", r.make("plain"));
        if (c.dropObserver) {
            observer.reset();
        } else {
            method.reset();
        }
        h->notify("sig");
        EXPECT_EQ(r.calls, (Names{"plain"})) << c.label;
        EXPECT_EQ(h->listenerCount("sig"), 1u) << c.label;
    }
}

TEST_F(HubTest, DebugBuildsReportAPairThatIsDeadWhenRegistered) {
    struct Case {
        const char* label;
        bool debug;
        bool inlineMethod;
        bool warned;
    };
    const Case cases[] = {
        {"an inline method in a debug build", true, true, true},
        {"a kept method in a debug build", true, false, false},
        {"an inline method in a release build", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        kernel::ScopedDebug mode(c.debug);
        ScopedLogCapture log;
        Recorder r;
        auto h = QKNotification::new_();
        auto observer = Table::make();
        const Function kept = r.make("kept");
        if (c.inlineMethod) {
            h->register_("sig", observer, r.make("inline"));
        } else {
            h->register_("sig", observer, kept);
        }
        EXPECT_EQ(log.contains("QKNotification :: Warning :: the observer pair of signal sig has a method function "
                               "that nothing else holds: it is dead at once and never called."),
                  c.warned);
        h->notify("sig");
        EXPECT_EQ(r.calls.empty(), c.inlineMethod);
    }
}

struct Counter : Object {
    int calls = 0;
    Values payload;
    void count(const Values& p) {
        ++calls;
        payload = p;
    }
    void bump() { ++calls; }
};
std::shared_ptr<Counter> counterOf(const Value& v) { return v.as<Counter>(); }

TEST_F(HubTest, AMembersMethodNeverLapses) {
    constexpr auto of = &counterOf;
    auto counter = std::make_shared<Counter>();
    ScopedLogCapture log;
    hub->register_("sig", counter, QKNotification::memberMethod<of, &Counter::count>());
    hub->register_("sig", counter, QKNotification::memberMethod<of, &Counter::bump>());
    hub->register_("sig", Table::make(), QKNotification::memberMethod<of, &Counter::bump>());
    hub->notify("sig", {Value(7)});
    EXPECT_EQ(counter->calls, 2);
    EXPECT_EQ(counter->payload, (Values{Value(7)}));
    const Function& bump = QKNotification::memberMethod<of, &Counter::bump>();
    EXPECT_EQ(&bump, (&QKNotification::memberMethod<of, &Counter::bump>()));
    EXPECT_FALSE(log.contains("dead at once"));
}

TEST_F(HubTest, DeregisterMatchesPlainFunctionsAnyObserverAndPairsOfTheGivenObserver) {
    auto mine = Table::make();
    auto other = Table::make();
    Function f = rec.make("f");
    hub->register_("sig", f);
    hub->register_("sig", mine, f);
    hub->register_("sig", other, f);
    hub->deregister("sig", mine, f);
    hub->notify("sig");
    // The plain entry and the pair of `mine` went; the pair of `other` stays.
    EXPECT_EQ(rec.calls, (Names{"f"}));
    ASSERT_EQ(rec.args.size(), 1u);
    EXPECT_EQ(rec.args[0][0], Value(other));
    // A node left empty is removed; unknown signals are ignored.
    hub->deregister("sig", other, f);
    hub->deregister("never", f);
    EXPECT_EQ(hub->listenerCount("sig"), 0u);
}

TEST_F(HubTest, ListenersChangingTheHubDuringADelivery) {
    Function a, b, c, d;
    d = rec.make("D");
    a = rec.make("A");
    b = rec.make("B");
    // C adds D (beyond the bound) and removes A, which moves D into A's slot, not yet visited.
    c = rec.make("C", [&](const Values&) {
        hub->register_("sig", d);
        hub->deregister("sig", a);
    });
    hub->register_("sig", a);
    hub->register_("sig", b);
    hub->register_("sig", c);
    hub->notify("sig");
    EXPECT_EQ(rec.calls, (Names{"C", "B", "D"}));

    // An entry added during a delivery without a removal waits for the next one.
    rec.clear();
    auto h = QKNotification::new_();
    Function late = rec.make("late");
    h->register_("s", rec.make("adder", [&](const Values&) { h->register_("s", late); }));
    h->notify("s");
    EXPECT_EQ(rec.calls, (Names{"adder"}));
}

TEST_F(HubTest, DeregisterAllDuringADeliveryStillDeliversTheNodeItReached) {
    Function first = rec.make("first", [&](const Values&) { hub->deregisterAll("a"); });
    hub->register_("a", rec.make("older"));
    hub->register_("a", first);
    hub->register_(Table::make({{"a", Table::make({{"b", rec.make("deeper")}})}}));
    hub->notify(Table::list({"a", "b"}));
    EXPECT_EQ(rec.calls, (Names{"first", "older", "deeper"}));
    rec.clear();
    hub->notify(Table::list({"a", "b"}));
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(HubTest, ANestedNotifyKeepsItsOwnRecordOfCalledEntries) {
    int depth = 0;
    Function f = rec.make("f", [&](const Values&) {
        if (depth++ == 0) hub->notify("sig");
    });
    hub->register_("sig", f);
    hub->notify("sig");
    EXPECT_EQ(rec.calls.size(), 2u);
}

TEST_F(HubTest, ResultsKeepFalseDropNilAndSkipAFailingObserver) {
    ErrorCatcher errors;
    auto observer = Table::make();
    Function failing([](const Values&) -> Values { throw Error("observer failed"); });
    hub->register_("sig", rec.make("one", Values{1}));
    hub->register_("sig", observer, failing);
    hub->register_("sig", rec.make("none"));
    hub->register_("sig", rec.make("false", Values{false, 2}));
    hub->register_("sig", observer, "missingMethod");
    Values results = hub->notify("sig");
    EXPECT_EQ(results, (Values{false, 1}));
    ASSERT_EQ(errors.messages.size(), 2u);
    EXPECT_NE(errors.messages[1].find("observer failed"), std::string::npos);

    // A plain function's error reaches the notifier and ends the delivery.
    auto h = QKNotification::new_();
    Recorder r;
    h->register_("s", r.make("never"));
    h->register_("s", Function([](const Values&) -> Values { throw Error("plain failed"); }));
    EXPECT_THROW(h->notify("s"), Error);
    EXPECT_TRUE(r.calls.empty());
}

TEST_F(HubTest, DefinitionTablesRegisterWholeTreesForOneObserver) {
    auto observer = Table::make();
    observer->set("started", rec.make("started"));
    Function finished = rec.make("finished");
    auto definition = Table::make({{"kDealing", Table::make({{"kStarted", "started"}, {"kFinished", finished}})}});
    hub->register_(definition, observer);
    hub->notify(Table::list({"kDealing", "kStarted"}));
    hub->notify(Table::list({"kDealing", "kFinished"}));
    EXPECT_EQ(rec.calls, (Names{"started", "finished"}));

    hub->deregister(definition, observer);
    EXPECT_EQ(hub->listenerCount("kDealing"), 0u);
    rec.clear();
    hub->notify(Table::list({"kDealing", "kStarted"}));
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(HubTest, WithoutAnObserverAMethodNameStopsItsDefinitionLevel) {
    ScopedLogCapture log;
    auto definition = Table::make();
    definition->set("before", rec.make("before"));
    definition->set("name", "someMethod");
    definition->set("after", rec.make("after"));
    definition->set("bad", 42);
    hub->register_(definition);
    EXPECT_TRUE(
        log.contains("QKNotification :: Warning :: When registering without an observer, method has to be a function"));
    hub->notify("before");
    hub->notify("after");
    EXPECT_EQ(rec.calls, (Names{"before"}));
    EXPECT_EQ(hub->listenerCount("name"), 0u);

    log.clear();
    hub->register_(Table::make({{"x", 42}}));
    EXPECT_TRUE(log.contains("QKNotification :: register :: Warning :: Invalid listener definition table."));
}

TEST_F(HubTest, ArgumentFormsAndTheirErrors) {
    EXPECT_THROW(
        {
            try {
                hub->register_(true, rec.make("f"));
            } catch (const Error& e) {
                EXPECT_EQ(e.message(),
                          "QKNotification :: register / deregister :: Error :: second parameter must be either a "
                          "signal string or a listener definition table.");
                throw;
            }
        },
        Error);

    // (signal, nil, function) is the plain form.
    hub->register_("plain", Value(), rec.make("plain"));
    hub->notify("plain");
    EXPECT_EQ(rec.calls, (Names{"plain"}));

    // A signal alone: register raises in debug builds and does nothing in release builds.
    {
        ScopedLogCapture log;
        EXPECT_THROW(hub->register_("lonely"), Error);
        EXPECT_TRUE(log.contains("registration or deregistration parameters without a callable method"));
    }
    {
        kernel::ScopedDebug release(false);
        ScopedLogCapture log;
        EXPECT_NO_THROW(hub->register_("lonely"));
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST_F(HubTest, DeregisterWithASignalAloneDropsTheWholeSignalWithAWarning) {
    ScopedLogCapture log;
    hub->register_("a", rec.make("a"));
    hub->register_(Table::make({{"a", Table::make({{"b", rec.make("b")}})}}));
    hub->deregister("a");
    EXPECT_TRUE(
        log.contains("You are deregistering all listeners of signal a via a call to :deregister(a). This is "
                     "deprecated. Use :deregisterAll(a) instead."));
    hub->notify(Table::list({"a", "b"}));
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(HubTest, CreateGivesOperationsThatMakeAnyObjectAHub) {
    QKNotification::Operations ops = QKNotification::create();
    auto carrier = Table::make({{"name", "geolocation"}});
    ops.register_(Values{Value(carrier), "moved", rec.make("moved")});
    ops.notify(Values{Value(carrier), "moved", 3});
    ASSERT_EQ(rec.args.size(), 1u);
    EXPECT_EQ(rec.args[0], (Values{Value(carrier), Value(3)}));

    // `signal` binds one operation to one signal.
    Function notifyMoved = QKNotification::signal(Value(carrier), ops.notify, "moved");
    notifyMoved(Values{Value(4)});
    EXPECT_EQ(rec.args.back(), (Values{Value(carrier), Value(4)}));

    ops.deregisterAll(Values{Value(carrier), "moved"});
    rec.clear();
    notifyMoved(Values{});
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(HubTest, EndingASubscriptionLeavesTheSlotsThatDeregisterWouldLeave) {
    struct Case {
        const char* label;
        bool deadPair;  // a pair whose method has gone sits at the node; deregister sweeps it too
        Names expected;
    };
    const Case cases[] = {
        {"plain entries", false, Names{"C", "D", "A"}},
        {"with a dead pair", true, Names{"D", "C", "A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Two hubs alike: one ends B's subscription, the other deregisters B.
        Recorder bySubscription, byDeregister;
        const auto ended = QKNotification::new_();
        const auto deregistered = QKNotification::new_();
        auto observer = Table::make();
        Subscription subscription;
        for (auto [h, r] : {std::pair{ended, &bySubscription}, std::pair{deregistered, &byDeregister}}) {
            Function a = r->make("A"), b = r->make("B"), cc = r->make("C"), d = r->make("D");
            h->register_("sig", a);
            if (h == ended) {
                subscription = h->subscribe("sig", b);
            } else {
                h->register_("sig", b);
            }
            if (c.deadPair) {
                auto method = std::make_unique<Function>(r->make("dead"));
                kernel::ScopedDebug quiet{false};
                h->register_("sig", observer, *method);
            }
            h->register_("sig", cc);
            h->register_("sig", d);
            if (h == ended) {
                subscription.reset();
            } else {
                h->deregister("sig", b);
            }
            EXPECT_EQ(h->listenerCount("sig"), 3u);
            h->notify("sig");
        }
        EXPECT_EQ(bySubscription.calls, c.expected);
        EXPECT_EQ(byDeregister.calls, c.expected);
    }
}

TEST_F(HubTest, ASubscriptionOwnsOnlyTheEntryItMade) {
    Function f = rec.make("f");
    hub->register_("sig", f);
    Subscription s = hub->subscribe("sig", f);
    EXPECT_TRUE(s.isActive());
    EXPECT_EQ(hub->listenerCount("sig"), 2u);
    s.reset();
    EXPECT_EQ(hub->listenerCount("sig"), 1u) << "the entry registered by hand stays";
    hub->notify("sig");
    EXPECT_EQ(rec.calls, (Names{"f"}));

    // Dropped by deregisterAll and registered again by hand: not the subscription's entry.
    Subscription again = hub->subscribe("other", f);
    hub->deregisterAll("other");
    hub->register_("other", f);
    again.reset();
    EXPECT_EQ(hub->listenerCount("other"), 1u);
}

TEST_F(HubTest, ADefinitionSubscribedForAnObserverComesOffWholeAndAHubGoneFirstIsForgotten) {
    auto observer = Table::make();
    Function finished = rec.make("finished");
    auto definition = Table::make({{"kDealing", Table::make({{"kStarted", finished}, {"kFinished", finished}})}});
    Subscription s = hub->subscribe(definition, observer);
    hub->notify(Table::list({"kDealing", "kStarted"}));
    EXPECT_EQ(rec.calls, (Names{"finished"}));
    EXPECT_EQ(rec.args[0][0], Value(observer));
    s.reset();
    EXPECT_EQ(hub->listenerCount("kDealing"), 0u);
    EXPECT_EQ(hub->listenerCount(Table::list({"kDealing", "kStarted"})), 0u);

    // The subscription holds the hub weakly.
    auto other = QKNotification::new_();
    Subscription orphan = other->subscribe("sig", finished);
    const std::weak_ptr<QKNotification> watch = other;
    other.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(orphan.isActive());
    orphan.reset();

    // Nothing registered, nothing owned; the forms raise and warn as register does.
    {
        kernel::ScopedDebug release{false};
        EXPECT_FALSE(hub->subscribe("sig").isActive());
    }
    EXPECT_THROW(static_cast<void>(hub->subscribe("sig")), Error);
    ScopedLogCapture log;
    Subscription dead = hub->subscribe("sig", observer, rec.make("temporary"));
    EXPECT_TRUE(log.contains("dead at once"));
}

TEST(HubShared, TheModuleHubIsOneHubForTheRunAndARunEndsWithItsEngine) {
    int calls = 0;
    const Function listener([&calls](const Values&) {
        ++calls;
        return Values{};
    });
    {
        Engine first{testing_support::kernelEngineOptions()};
        const QKNotificationPtr hub = QKNotification::shared();
        EXPECT_EQ(hub, QKNotification::shared());
        EXPECT_NE(hub, QKNotification::new_());
        hub->register_("kDealt", Value(listener));
        hub->notify("kDealt");
        EXPECT_EQ(calls, 1);
    }
    Engine second{testing_support::kernelEngineOptions()};
    QKNotification::shared()->notify("kDealt");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(QKNotification::shared()->listenerCount("kDealt"), 0u);
    EXPECT_STREQ(kQKWillBlockUI, "kQKWillBlockUI");
}

}  // namespace
}  // namespace qk
