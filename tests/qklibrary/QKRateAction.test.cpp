/*
 * Checks that creating a rate action opens the store page straight away, returns nothing and sends
 * no rating signal, and that it does nothing on a device that cannot rate.
 */
#include "qklibrary/QKRateAction.hpp"

#include <gtest/gtest.h>

#include "RatingTestSupport.hpp"
#include "qklibrary/QKKernel.hpp"

namespace qk {
namespace {

using testing_support::RatingTest;

class RateActionTest : public RatingTest {
protected:
    RateActionTest() { recordRatingSignals(); }
};

TEST_F(RateActionTest, NewOpensTheStorePageAndSendsNoSignal) {
    const Value module = QKRateAction::makeModule();
    // The parameter table is accepted and has no effect on the outcome.
    const Values answer = module["new"].asFunction()({Value(Table::make({{"ignored", true}}))});
    EXPECT_TRUE(answer.empty());
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].first, "appStore");
    EXPECT_TRUE(signals.empty());
}

TEST_F(RateActionTest, NewOpensNothingWhereTheDeviceCannotRate) {
    // Debug is switched off first, because a debug build would open the page regardless of
    // canShowRatePopup.
    kernel::ScopedDebug release(false);
    canShowRatePopup = false;
    QKRateAction::new_();
    EXPECT_TRUE(popups.empty());
    EXPECT_TRUE(signals.empty());
}

}  // namespace
}  // namespace qk
