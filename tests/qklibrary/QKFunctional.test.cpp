/*
 * Checks that binding arguments to a function keeps their number and order, nils included, by
 * reading the argument lists a Recorder noted for each call.
 */
#include "qklibrary/QKFunctional.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"

namespace qk {
namespace {

using testing_support::Recorder;

TEST(QKFunctional, BindLeftKeepsNilsInTheirPlaces) {
    Recorder rec;
    const Function f = rec.make("f", Values{"answer", 2});
    // Two bound and two given values make four arguments. If nils were dropped, 4 would move from
    // the fourth place to the second.
    const Function bound = QKFunctional::bindLeft(f, {1, Value()});
    EXPECT_EQ(bound(Values{Value(), 4}), (Values{"answer", 2}));
    ASSERT_EQ(rec.args.size(), 1u);
    EXPECT_EQ(rec.args[0], (Values{1, Value(), Value(), 4}));

    // Trailing nils count as arguments on both sides.
    QKFunctional::bindLeft(f, {Value()})(Values{Value()});
    EXPECT_EQ(rec.args[1], (Values{Value(), Value()}));
    // Nothing bound, nothing given.
    QKFunctional::bindLeft(f, {})(Values{});
    EXPECT_TRUE(rec.args[2].empty());
}

TEST(QKFunctional, BindFirstPutsTheValueFirst) {
    Recorder rec;
    const Function bound = QKFunctional::bindFirst(rec.make("f"), "self");
    bound(Values{1, 2});
    // Called again to show that the arguments of the first call don't stay in the bound function.
    bound(Values{});
    EXPECT_EQ(rec.args[0], (Values{"self", 1, 2}));
    EXPECT_EQ(rec.args[1], (Values{"self"}));
    // An empty function is refused when it is bound, not later when the result is called.
    EXPECT_THROW(QKFunctional::bindFirst(Function(), 1), Error);
}

TEST(QKFunctional, TrivialFunctions) {
    EXPECT_TRUE(QKFunctional::kfEmpty()(Values{1, 2}).empty());
    EXPECT_EQ(QKFunctional::kfIdentity()(Values{1, Value(), "x"}), (Values{1, Value(), "x"}));
    // Each is one function: it can be compared and used as a key.
    EXPECT_EQ(QKFunctional::kfEmpty(), QKFunctional::kfEmpty());
    EXPECT_FALSE(QKFunctional::kfEmpty() == QKFunctional::kfIdentity());
}

}  // namespace
}  // namespace qk
