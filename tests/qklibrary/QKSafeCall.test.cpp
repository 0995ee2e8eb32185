/*
 * Checks that a guarded call hands back every value its function returns, and that a thrown Error
 * becomes an empty result plus one unhandledError event at the runtime. The second test covers the
 * exception to this: destroying a suspended coroutine unwinds through the guard without being
 * caught or reported.
 */
#include "qklibrary/QKSafeCall.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "platform/Coroutine.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;
using testing_support::ErrorCatcher;

class SafeCallTest : public EngineTest {};

TEST_F(SafeCallTest, AnswersEveryResultOrExactlyOneUnhandledError) {
    Function several([](const Values& args) { return values(arg(args, 0), "two", 3, Value(), false); });
    Values answer = QKSafeCall::safeCall(several, values("one"));
    EXPECT_EQ(answer, values("one", "two", 3, Value(), false));

    std::vector<Value> events;
    Function listener([&](const Values& args) {
        events.push_back(arg(args, 0));
        return Values{true};
    });
    runtime.addEventListener("unhandledError", listener);
    bool after = false;
    Values failed = QKSafeCall::safeCall([&]() -> Values {
        throw Error("went wrong");
        after = true;
        return {Value(1)};
    });
    EXPECT_TRUE(failed.empty());
    EXPECT_FALSE(after);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["errorMessage"], Value("went wrong"));
    // The flag marks the event as coming from a guarded call, so a listener can tell that the
    // program went on.
    EXPECT_EQ(events[0]["safeCall"], Value(true));
    EXPECT_TRUE(events[0]["stackTrace"].isString());
    EXPECT_FALSE(events[0]["stackTrace"].asString().empty());
}

TEST_F(SafeCallTest, LetsTheUnwindingOfADestroyedCoroutineThrough) {
    ErrorCatcher errors;
    bool resumedAfterUnwind = false;
    auto coroutine = Coroutine::create([&](const Values&) {
        QKSafeCall::safeCall([&]() -> Values {
            // Suspends inside the guard, so the later reset() has to unwind this stack. If the
            // guard swallowed that unwinding, the line after it would run and set the flag.
            Coroutine::yield();
            return {};
        });
        resumedAfterUnwind = true;
        return Values{};
    });
    ASSERT_TRUE(coroutine->resume().ok);
    coroutine.reset();
    EXPECT_FALSE(resumedAfterUnwind);
    EXPECT_TRUE(errors.messages.empty()) << "tearing a coroutine down is no error";
}

}  // namespace
}  // namespace qk
