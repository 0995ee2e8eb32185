/*
 * Exercises coroutines from the outside: values passed in and out, status names, failures, and
 * what becomes of a body that is dropped before it ends. The bodies write to locals captured by
 * reference, mostly logs and flags, and the tests read these between resumes to see how far a body
 * has run. A failure inside a body comes back as a result with ok false when resume is called
 * directly, but as a thrown Error when the coroutine is called through wrap.
 */
#include "platform/Coroutine.hpp"

#include <gtest/gtest.h>

#include "platform/system/Loop.hpp"

namespace qk {
namespace {

// Yields from two calls down, the way a start-up task waits inside a helper of a helper.
Values innerWait(const Value& tag) { return Coroutine::yield(values(tag)); }
Values middleWait(const Value& tag) { return innerWait(tag); }

TEST(Coroutine, PassesValuesBothWaysAndEnds) {
    std::vector<std::string> seen;
    auto co = Coroutine::create([&](const Values& args) -> Values {
        seen.push_back("start " + arg(args, 0).toString());
        // The first resume's arguments arrive as the body's args, and later ones as the result of
        // the yield that was waiting. So "a" is seen in args, 1 and 2 go out to the first resume,
        // and "b" comes back here.
        Values in = Coroutine::yield(values(1, 2));
        seen.push_back("got " + arg(in, 0).toString());
        return values("done");
    });
    EXPECT_EQ(co->status(), CoroutineStatus::Suspended);

    auto first = co->resume(values("a"));
    ASSERT_TRUE(first.ok);
    ASSERT_EQ(first.values.size(), 2u);
    EXPECT_EQ(first.values[0], Value(1));
    EXPECT_EQ(first.values[1], Value(2));
    EXPECT_EQ(co->status(), CoroutineStatus::Suspended);

    auto second = co->resume(values("b"));
    ASSERT_TRUE(second.ok);
    ASSERT_EQ(second.values.size(), 1u);
    EXPECT_EQ(second.values[0], Value("done"));
    EXPECT_EQ(co->status(), CoroutineStatus::Dead);
    EXPECT_EQ(seen, (std::vector<std::string>{"start a", "got b"}));

    // Resuming a finished coroutine is answered with an error result and does not throw.
    auto third = co->resume();
    EXPECT_FALSE(third.ok);
    EXPECT_EQ(third.error, "cannot resume dead coroutine");
}

TEST(Coroutine, YieldsFromNestedCallsAndIsResumedFromATimerCallback) {
    Loop loop;
    std::vector<std::string> log;
    auto co = Coroutine::create([&](const Values&) -> Values {
        log.push_back("waiting");
        Values in = middleWait("nested");
        log.push_back("woken by " + arg(in, 0).toString());
        return {};
    });
    auto r = co->resume();
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(arg(r.values, 0), Value("nested"));

    // The callback holds only a weak reference, so a pending timer does not keep the coroutine
    // alive. lock() then gives it an owner for the length of the resume.
    std::weak_ptr<Coroutine> weak = co;
    loop.performWithDelayBase(100, Function::fromVoid([weak, &log](const Values&) {
                                  if (auto c = weak.lock()) {
                                      auto res = c->resume(values("timer"));
                                      if (!res.ok) log.push_back("failed: " + res.error);
                                  }
                              }));
    // 50 falls short of the delay of 100, so the body must still be waiting; the further 60 brings
    // the total to 110 and the timer fires.
    loop.runFor(50);
    EXPECT_EQ(co->status(), CoroutineStatus::Suspended);
    loop.runFor(60);
    EXPECT_EQ(co->status(), CoroutineStatus::Dead);
    EXPECT_EQ(log, (std::vector<std::string>{"waiting", "woken by timer"}));
}

TEST(Coroutine, StatusOfRunningAndNormalCoroutines) {
    CoroutinePtr outer, inner;
    std::vector<std::string> seen;
    // Both pointers are captured by reference because outer is still null here. The body reads it
    // only once outer has been resumed, and by then both are set. Capturing by reference also
    // keeps the bodies from owning each other.
    inner = Coroutine::create([&](const Values&) -> Values {
        seen.push_back(std::string("outer ") + std::string(coroutineStatusName(outer->status())));
        seen.push_back(std::string("inner ") + std::string(coroutineStatusName(inner->status())));
        EXPECT_EQ(Coroutine::running(), inner.get());
        // outer is waiting for this body to return, so its status is normal, not suspended, and it
        // cannot be resumed from here.
        auto again = outer->resume();
        seen.push_back("resume outer: " + again.error);
        return {};
    });
    outer = Coroutine::create([&](const Values&) -> Values {
        auto self = outer->resume();
        seen.push_back("resume self: " + self.error);
        EXPECT_TRUE(inner->resume().ok);
        // When inner ends, the coroutine that resumed it becomes the running one again.
        EXPECT_EQ(Coroutine::running(), outer.get());
        return {};
    });
    EXPECT_EQ(Coroutine::running(), nullptr);
    EXPECT_FALSE(Coroutine::isYieldable());
    ASSERT_TRUE(outer->resume().ok);
    EXPECT_EQ(seen, (std::vector<std::string>{"resume self: cannot resume non-suspended coroutine", "outer normal",
                                              "inner running", "resume outer: cannot resume non-suspended coroutine"}));
    EXPECT_EQ(Coroutine::running(), nullptr);
}

TEST(Coroutine, FailureInsideTheBodyIsAnsweredNotThrown) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"qk::Error", [] { throw Error("ERROR : task failed"); }, "ERROR : task failed"},
        {"std::exception", [] { throw std::runtime_error("boom"); }, "boom"},
        {"other", [] { throw 42; }, "unknown error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto co = Coroutine::create([&](const Values&) -> Values {
            // Yielding first makes the failure happen in a later step, after one resume has
            // already succeeded.
            Coroutine::yield();
            c.raise();
            return {};
        });
        ASSERT_TRUE(co->resume().ok);
        auto r = co->resume();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.message);
        EXPECT_FALSE(r.stackTrace.empty());
        EXPECT_TRUE(co->isDead());
    }
}

TEST(Coroutine, YieldOutsideACoroutineRaises) {
    try {
        Coroutine::yield();
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "attempt to yield from outside a coroutine");
    }
    // An empty body is refused at construction, before there is anything to resume.
    EXPECT_THROW(Coroutine(Coroutine::Body{}), Error);
}

TEST(Coroutine, DestroyingASuspendedCoroutineUnwindsItsStack) {
    struct Guard {
        bool* flag;
        ~Guard() { *flag = true; }
    };
    // The flags are declared outside the block because the guard writes through its pointer while
    // the coroutine is being destroyed at the block's end. Unwinding runs the destructors on the
    // suspended stack but not the code after the yield, so afterYield stays false.
    bool unwound = false;
    bool afterYield = false;
    {
        auto co = Coroutine::create([&](const Values&) -> Values {
            Guard g{&unwound};
            Coroutine::yield();
            afterYield = true;
            return {};
        });
        EXPECT_TRUE(co->resume().ok);
        EXPECT_FALSE(unwound);
    }
    EXPECT_TRUE(unwound);
    EXPECT_FALSE(afterYield);

    // Never started: nothing of the body runs.
    bool ran = false;
    {
        auto co = Coroutine::create([&](const Values&) -> Values {
            ran = true;
            return {};
        });
    }
    EXPECT_FALSE(ran);
}

TEST(Coroutine, ACoroutineDroppedByItsOwnBodyFinishesItsStep) {
    CoroutinePtr holder;
    bool finished = false;
    holder = Coroutine::create([&](const Values&) -> Values {
        holder.reset();  // the last outside reference goes while the body runs
        finished = true;
        return {};
    });
    // local is a second owner that goes at once, leaving holder as the sole outside reference when
    // the body resets it.
    CoroutinePtr local = holder;
    local.reset();
    // The body writes finished after dropping holder, so the coroutine and its captures must
    // outlive that reset until the step returns.
    EXPECT_TRUE(holder->resume().ok);
    EXPECT_TRUE(finished);
    EXPECT_EQ(holder, nullptr);
}

TEST(Coroutine, WrapResumesOneCoroutineAndRaisesItsFailure) {
    Function gen = Coroutine::wrap([](const Values&) -> Values {
        for (int i = 1; i <= 2; ++i) Coroutine::yield(values(i));
        throw Error("no more");
    });
    EXPECT_EQ(arg(gen.call(), 0), Value(1));
    EXPECT_EQ(arg(gen.call(), 0), Value(2));
    try {
        // The loop is over after two yields, so the third call runs on to the throw, and the Error
        // passes out through the call with its message unchanged.
        gen.call();
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "no more");
    }
    EXPECT_THROW(gen.call(), Error);  // dead now
}

}  // namespace
}  // namespace qk
