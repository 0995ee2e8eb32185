/*
 * Drives the static QKBanner functions against scripted networks and compares the calls those
 * networks receive. A test registers networks, asks for a banner, then plays a network's part with
 * answerBanner, while run(...) moves time on in milliseconds so that deferred steps and refreshes
 * can happen. The fakes write to the shared `calls` list in order, so most expectations are about
 * sequence as much as content. Requests have a state per network name, and several tests turn on
 * whether a request is still open when the next one arrives.
 */
#include "qklibrary/QKAds/QKBanner.hpp"

#include <gtest/gtest.h>

#include "AdsTestSupport.hpp"
#include "platform/Log.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {
namespace {

using testing_support::AdsTest;
using testing_support::FakeNetwork;
using State = QKBanner::RequestState;

// Banner networks A ("mopub", weight 1), B ("inmobi", priority 5) and C ("adx", priority 7).
class BannerTest : public AdsTest {
protected:
    std::shared_ptr<FakeNetwork> a = fake("mopub", {});
    std::shared_ptr<FakeNetwork> b = fake("inmobi", {});
    std::shared_ptr<FakeNetwork> c = fake("adx", {});

    // Registration can leave its own entries, such as the init entry seen in the debug mode test,
    // so the list is emptied here and tests compare just what their requests cause.
    void addAll() {
        QKBanner::addNetwork(entry({{"name", "mopub"}, {"bannerWeight", 1}}));
        QKBanner::addNetwork(entry({{"name", "inmobi"}, {"bannerBackfillPriority", 5}}));
        QKBanner::addNetwork(entry({{"name", "adx"}, {"bannerBackfillPriority", 7}}));
        calls.clear();
    }
};

TEST_F(BannerTest, FailuresBackFillByPriorityAndTheDrawnNetworkComesLast) {
    addAll();
    // A period of 0 turns the refresh off. With the 30 s refresh a later test measures, the 60 s
    // wait below could not stay silent.
    QKBanner::setConfiguration(Value(Table::make({{"cyclingPeriod", 0}})));
    QKBanner::showBanner();
    // "mopub" alone has a weight, so the draw is certain. After it fails, priority 5 ("inmobi")
    // goes before 7 ("adx"), then "mopub" gets a last try. Each run(1) lets the step deferred by a
    // failure happen.
    a->answerBanner(false);
    run(1);
    b->answerBanner(false);
    run(1);
    c->answerBanner(false);
    run(1);
    a->answerBanner(false);
    run(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"mopub showBanner", "mopub hideBanner", "inmobi showBanner",
                                               "inmobi hideBanner", "adx showBanner", "adx hideBanner",
                                               "mopub showBanner", "mopub hideBanner"}));
    run(60000);
    EXPECT_EQ(calls.size(), 8u) << "nothing more until the app asks again";
    QKBanner::showBanner();
    EXPECT_EQ(calls.back(), "mopub showBanner");
}

TEST_F(BannerTest, ARequestWhileOneIsOpenIsQueued) {
    addAll();
    QKBanner::showBanner();
    QKBanner::showBanner();
    EXPECT_EQ(calls, std::vector<std::string>{"mopub showBanner"}) << "one network call";
    a->answerBanner(false);
    run(1);
    EXPECT_EQ(calls.back(), "mopub showBanner") << "the queued name is requested instead of a backfill";
    EXPECT_EQ(QKBanner::requestState("mopub"), State::waiting);
}

TEST_F(BannerTest, HidingAnOpenRequestThenShowingQueuesItUntilTheHiddenAnswerArrives) {
    addAll();
    QKBanner::showBanner();
    // Hiding does not settle the request: it stays canceled until the network answers, which is
    // why the next showBanner is queued and adds no call.
    QKBanner::hideBanner();
    EXPECT_EQ(QKBanner::requestState("mopub"), State::canceled);
    QKBanner::showBanner();
    EXPECT_EQ(calls, (std::vector<std::string>{"mopub showBanner", "mopub hideBanner"}));
    a->answerBanner(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"mopub showBanner", "mopub hideBanner", "mopub showBanner"}))
        << "the hide runs again without asking the network, then the queued name";
}

TEST_F(BannerTest, ALateSuccessChangesNothingAndCyclingRefreshesAShownBanner) {
    addAll();
    ScopedLogCapture log;
    QKBanner::showBanner();
    a->answerBanner(true);
    EXPECT_EQ(QKBanner::requestState("mopub"), State::none);
    run(29000);
    EXPECT_EQ(calls.size(), 1u);
    run(1000);
    EXPECT_EQ(calls, (std::vector<std::string>{"mopub showBanner", "mopub hideBanner", "mopub showBanner"}))
        << "30 s later: hidden and drawn again";
    // The answer callback is copied before answerBanner uses it, so calling the copy afterwards is
    // a second answer to a request already settled.
    auto again = a->bannerAnswers.front();
    a->answerBanner(true);
    again(true, std::string("mopub"));
    EXPECT_TRUE(log.contains("QKBanner :: Warning :: Somehow reached an unreachable state (late response)"));

    // With no cycling, and with the 15 s limit: a late success is only the warning.
    QKBanner::hideBanner();
    QKBanner::setConfiguration(Value(Table::make({{"cyclingPeriod", 0}})));
    calls.clear();
    QKBanner::showBanner();
    a->answerBanner(true);
    run(120000);
    EXPECT_EQ(calls, std::vector<std::string>{"mopub showBanner"}) << "never refreshed";
}

TEST_F(BannerTest, CancelAllBetweenAFailureAndItsDeferralLeavesNoRequestOpen) {
    addAll();
    QKBanner::showBanner();
    a->answerBanner(false);
    // No run(...) came after the failure, so its deferred step is still pending when the timers
    // are canceled. Had the request stayed open, the later showBanner would be queued and `calls`
    // would be empty.
    QKTimer::load(loop())->cancelAll();
    run(10);
    EXPECT_EQ(QKBanner::requestState("mopub"), State::none) << "the failed request is settled";
    calls.clear();
    QKBanner::showBanner();
    EXPECT_EQ(calls, std::vector<std::string>{"mopub showBanner"}) << "a new request, not a queued one";
}

TEST_F(BannerTest, DebugModeSendsEveryRequestToTheDummyBanner) {
    auto dummy = fake("dummyBanner", {});
    // Debug mode is set before the entry is added, so the dummy is initialised in place of
    // "mopub". Asking for "mopub" by name still reaches the dummy.
    QKBanner::setDebugMode(true);
    QKBanner::addNetwork(entry({{"name", "mopub"}, {"bannerWeight", 1}}));
    QKBanner::showBanner(std::string("mopub"));
    EXPECT_EQ(calls, (std::vector<std::string>{"dummyBanner init banner", "dummyBanner showBanner"}));
}

TEST_F(BannerTest, WithoutANetworkEachRequestWarns) {
    ScopedLogCapture log;
    // The fixture creates fakes but registers none of them; without addAll there is nothing to
    // draw from.
    QKBanner::showBanner();
    EXPECT_TRUE(
        log.contains("QKAds :: Warning : Trying to display banner from unavailable network or no network enabled"));
}

}  // namespace
}  // namespace qk
