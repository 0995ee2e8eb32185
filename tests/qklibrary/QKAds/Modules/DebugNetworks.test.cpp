/*
 * Exercises the dummy banner, interstitial and video networks on an engine with a stage and a loop
 * moved forward by exact times. A test calls init on a network first, then requests an ad and
 * steps to just before and just after the moment its answer is due. What appears is checked by its
 * texts and by snapshots. Weak pointers show how long a network holds on to an ad once the test
 * has dropped its own references.
 */
#include <gtest/gtest.h>

#include "../../KernelTestSupport.hpp"
#include "../../SnapshotSupport.hpp"
#include "platform/Engine.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/system/Random.hpp"
#include "qklibrary/QKAds/Modules/QKDummyBanner.hpp"
#include "qklibrary/QKAds/Modules/QKDummyIncentivizedInterstitial.hpp"
#include "qklibrary/QKAds/Modules/QKDummyInterstitial.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

class DebugNetworkTest : public EngineTest {
protected:
    DebugNetworkTest() {
        QKGlobals::setConfigQK(Table::make({{"debug", true}, {"libPath", "qklibrary."}}));
        QKTimer::load(loop);
        engine.random().seed(std::uint64_t{3});
    }
    // The texts of a group's subtree, in display order.
    static std::vector<std::string> texts(const GroupPtr& group) {
        std::vector<std::string> out;
        // Children are numbered from 1, and the last index is numChildren() itself.
        for (int i = 1; i <= group->numChildren(); ++i) {
            const auto child = group->child(i);
            if (auto text = std::dynamic_pointer_cast<TextObject>(child)) out.push_back(text->text());
            // The texts of an inner group are inserted at the group's own place among its
            // siblings, so the result follows the tree depth first.
            if (auto inner = std::dynamic_pointer_cast<Group>(child)) {
                for (auto& t : texts(inner)) out.push_back(t);
            }
        }
        return out;
    }
};

TEST_F(DebugNetworkTest, TheFakeBannerAnswersAtOnceAndPutsItsAnchorAtThePosition) {
    auto banner = std::make_shared<QKDummyBanner::Network>();
    EXPECT_TRUE(banner->init(Value(), {}));
    std::vector<std::string> answers;
    const auto m = QKGlobals::screenMetrics();
    banner->showBanner(m.centerX, m.screenBottom, BannerAnchor{0.5, 1},
                       [&](bool ok, const std::optional<std::string>& n) {
                           answers.push_back(std::string(ok ? "true " : "false ") + n.value_or("nil"));
                       });
    EXPECT_EQ(answers, std::vector<std::string>{"true dummyBanner"}) << "answered before showBanner returned";
    ASSERT_TRUE(banner->view());
    // Anchor 0.5 moves the view left by half its width and anchor 1 moves it up by its whole
    // height: 160 is half of 320, and 50 is the full height.
    EXPECT_EQ(banner->view()->x(), m.centerX - 160);
    EXPECT_EQ(banner->view()->y(), m.screenBottom - 50);
    EXPECT_EQ(texts(banner->view()), std::vector<std::string>{"Dummy Banner Ad"});
    testing_support::expectSnapshot("ads-dummy-banner-bottom-centre");
    // Hiding drops the view, and the second call below checks that hiding with no banner present
    // is accepted.
    banner->hideBanner();
    EXPECT_FALSE(banner->view());
    banner->hideBanner();
}

TEST_F(DebugNetworkTest, OneFakeInterstitialPerScreenAfterARandomWait) {
    auto network = std::make_shared<QKDummyInterstitial::Network>();
    int closed = 0;
    NetworkCallbacks callbacks;
    callbacks.type = "interstitial";
    callbacks.close = [&] { ++closed; };
    ASSERT_TRUE(network->init(Value(), callbacks));
    std::vector<TablePtr> answers;
    // A failed answer is stored as null, so the later check of answers[0] also proves that the
    // answer was a success.
    network->prepareInterstitial("menu", [&](bool ok, const TablePtr& ad) { answers.push_back(ok ? ad : nullptr); });
    run(1499);
    EXPECT_TRUE(answers.empty()) << "never before 1500 ms";
    // 1499 and 1001 add up to 2500 ms, so both ends of the random wait are covered whatever value
    // is drawn.
    run(1001);
    ASSERT_EQ(answers.size(), 1u) << "always by 2500 ms";
    ASSERT_TRUE(answers[0]);
    EXPECT_EQ(answers[0]->get("screen"), Value("menu"));
    // No loop run follows: the answer must arrive inside the call and carry the very same table.
    network->prepareInterstitial("menu", [&](bool, const TablePtr& ad) { answers.push_back(ad); });
    ASSERT_EQ(answers.size(), 2u) << "a held view answers at once";
    EXPECT_EQ(answers[1], answers[0]);
    EXPECT_EQ(network->getPreparedInterstitial("menu"), answers[0]);

    network->displayInterstitial(answers[0], "menu");
    // Showing the ad takes it out of the prepared slot, so it cannot be handed out a second time
    // for this screen.
    EXPECT_FALSE(network->getPreparedInterstitial("menu"));
    auto view = QKDummyInterstitial::Network::viewOf(answers[0]);
    ASSERT_TRUE(view && view->group()->isVisible());
    EXPECT_EQ(texts(view->group())[0], "Dummy Interstitial Ad\nmenu");
    testing_support::expectSnapshot("ads-dummy-interstitial");
    // Once view and answers are cleared, this weak pointer reveals whether the network itself
    // keeps the shown ad alive and releases it after closing.
    const std::weak_ptr<DebugViews::FakeView> shown = view;
    view.reset();
    answers.clear();  // nothing but the network holds the ad on screen now
    // Fetched before the key is sent, so that the shared listeners exist when the event arrives.
    QKBackKeyListeners::getSharedInstance();
    engine.runtime().dispatchKey("back", "up");
    EXPECT_EQ(closed, 1) << "the back key closes it";
    EXPECT_TRUE(shown.expired()) << "let go once closed";

    network->prepareInterstitial("game", [&](bool, const TablePtr& ad) { answers.push_back(ad); });
    run(2500);
    // The check also drops the held ad, as the next line confirms.
    EXPECT_FALSE(network->validateCache(answers.back())) << "always false";
    EXPECT_FALSE(network->getPreparedInterstitial("game"));
}

TEST_F(DebugNetworkTest, TheFakeVideoSharesOneDownloadAndCountsDownToTheReward) {
    QKDummyIncentivizedInterstitial::Factory factory;
    auto network = std::dynamic_pointer_cast<QKDummyIncentivizedInterstitial::Network>(factory.getInstance("a"));
    EXPECT_NE(factory.getInstance("b"), network) << "one instance per name";
    EXPECT_EQ(factory.getInstance("a"), network);
    std::vector<std::string> order;
    NetworkCallbacks callbacks;
    callbacks.type = "incentivizedInterstitial";
    callbacks.available = [&](const TablePtr&) { order.push_back("available"); };
    callbacks.invalidate = [&](const TablePtr&) { order.push_back("invalidate"); };
    ASSERT_TRUE(network->init(Value(), callbacks));
    network->prepareIncentivizedInterstitial([&](bool ok, const TablePtr&) { order.push_back(ok ? "first" : "x"); });
    run(1000);
    network->prepareIncentivizedInterstitial([&](bool ok, const TablePtr&) { order.push_back(ok ? "second" : "x"); });
    QKTimer::load(loop)->cancelAll();
    // The first request is now 1999 ms old and the second 999 ms. One more millisecond answers
    // both, so the download takes 2000 ms from the first request, is not restarted by the second
    // and is not stopped by cancelAll.
    run(999);
    EXPECT_TRUE(order.empty());
    run(1);
    EXPECT_EQ(order, (std::vector<std::string>{"available", "first", "second"})) << "one download, request order";
    const TablePtr ad = network->held();
    network->prepareIncentivizedInterstitial([&](bool, const TablePtr&) { order.push_back("at once"); });
    EXPECT_EQ(order.back(), "at once");

    std::vector<bool> watched;
    // This table did not come from the network, so the call is ignored and its closing callback
    // stays silent even after 10 seconds.
    network->showIncentivizedInterstitial(Table::make(), [&](bool w) { watched.push_back(w); });
    run(10000);
    EXPECT_TRUE(watched.empty()) << "another ad shows nothing";

    struct Case {
        double after;
        bool watched;
        const char* text;
    };
    // The two cases lie 10 ms on either side of 5000 ms: closing at 4990 gives no reward and the
    // text still shows 1 second, while closing at 5010 counts as watched.
    for (const Case& c :
         {Case{4990, false, "1 seconds left for reward"}, Case{5010, true, "Thanks for \"watching\"."}}) {
        SCOPED_TRACE(c.text);
        order.clear();
        watched.clear();
        // In the first pass an ad is still held and the answer comes at once; in the second the
        // previous ad has been shown, so the 2000 ms below are needed for a new download.
        network->prepareIncentivizedInterstitial([](bool, const TablePtr&) {});
        run(2000);
        TablePtr next = network->held();
        ASSERT_TRUE(next);
        // Cleared again because the download may have added "available", and the check below
        // expects "invalidate" alone.
        order.clear();
        network->showIncentivizedInterstitial(next, [&](bool w) { watched.push_back(w); });
        EXPECT_EQ(order, std::vector<std::string>{"invalidate"}) << "reported when handed out";
        const std::weak_ptr<QKDummyIncentivizedInterstitial::Video> video =
            QKDummyIncentivizedInterstitial::Network::videoOf(next);
        // With the test's reference gone, the video can stay alive only through the network.
        next.reset();
        ASSERT_TRUE(video.lock()) << "the network holds the playing ad";
        if (c.watched) {
            run(250);
            testing_support::expectSnapshot("ads-dummy-video-countdown");
        }
        // The 250 ms already spent before the snapshot are taken off, so 5010 leaves 4760 to run
        // and the total stays as the case states.
        run(c.after - (c.watched ? 250 : 0));
        ASSERT_TRUE(video.lock());
        EXPECT_EQ(video.lock()->countdownText(), c.text);
        video.lock()->close();
        EXPECT_TRUE(watched.empty()) << "the answer comes 0 ms later";
        // Closing only schedules the callback, so the loop must run before the result can be read.
        run(20);
        EXPECT_EQ(watched, std::vector<bool>{c.watched});
    }
}

}  // namespace
}  // namespace qk
