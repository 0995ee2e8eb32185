/*
 * Drives the ad loader and the ad storage with fake networks and a loop that the test advances by
 * hand. A test passes an ordered list to walk; the loader asks a network through the prepare hook,
 * which keeps the answer function in pending. The test then calls that function itself or lets
 * time pass until a timer acts. Final callbacks collect in results and logged events in logged, so
 * the two can be compared separately.
 */
#include "qklibrary/QKAds/AdObjectLoader.hpp"

#include <gtest/gtest.h>

#include <map>

#include "../KernelTestSupport.hpp"
#include "qklibrary/QKAds/AdConstants.hpp"
#include "qklibrary/QKAds/AdObjectStorage.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

// Supplies a name and, if one is given, its own wait before the next network is tried. With no
// value the loader's general wait applies.
class FakeNetwork : public AdNetwork {
public:
    FakeNetwork(std::string name, std::optional<double> tryNext = std::nullopt)
        : name_(std::move(name)), tryNext_(tryNext) {}
    std::string name() const override { return name_; }
    std::optional<double> tryNextTime(const std::string&) const override { return tryNext_; }

private:
    std::string name_;
    std::optional<double> tryNext_;
};

// A loader of interstitials over fake networks whose answers the test gives by hand.
class AdObjectLoaderTest : public EngineTest {
protected:
    std::shared_ptr<QKTimer> timers = QKTimer::load(loop);
    // 1000 ms is the wait before the next network is started, 3000 ms the limit for an attempt,
    // and "menu" the screen that an answer must match if it names one.
    AdObjectLoaderPtr loader =
        AdObjectLoader::new_({1000, 3000, std::string("menu"), AdConstants::networkTypes::interstitial});
    // Keyed by network name, so asking the same network again replaces its earlier answer
    // function.
    std::map<std::string, AdObjectLoader::Answer> pending;
    std::vector<std::string> asked;
    std::vector<bool> results;
    std::vector<std::pair<std::string, double>> logged;  // network, qk_cache_completed
    AdNetworkPtr a = std::make_shared<FakeNetwork>("A");
    AdNetworkPtr b = std::make_shared<FakeNetwork>("B");
    AdNetworkPtr c = std::make_shared<FakeNetwork>("C");

    AdObjectLoaderTest() {
        loader->setPrepareAdObject([this](const AdNetworkPtr& network, const AdObjectLoader::Answer& answer) {
            asked.push_back(network->name());
            pending[network->name()] = answer;
        });
        loader->setEventLog([this](const std::string& name, const TablePtr& params) {
            EXPECT_EQ(name, "qk_ads_cache_completed");
            EXPECT_EQ(params->get("qk_ad_type").asString(), "interstitial");
            logged.push_back({params->get("qk_ad_network").asString(), params->get("qk_cache_completed").asNumber()});
        });
    }

    void walk(std::vector<AdNetworkPtr> networks) {
        // The first network is passed by itself and the rest as a shared queue, so the list must
        // hold at least one network: front() and begin() + 1 are not valid on an empty one.
        auto remaining = std::make_shared<std::deque<AdNetworkPtr>>(networks.begin() + 1, networks.end());
        loader->prepareNetwork(networks.front(), remaining, [this](bool ok) { results.push_back(ok); });
        run(20);  // the 0 ms start call
    }
    static TablePtr ad(const char* screen = nullptr) {
        auto t = Table::make();
        if (screen) t->set("screen", screen);
        return t;
    }
};

TEST_F(AdObjectLoaderTest, AFailureWithNothingLeftCallsBackFalseAtOnce) {
    walk({a});
    EXPECT_EQ(asked, (std::vector<std::string>{"A"}));
    pending["A"](false, nullptr);
    EXPECT_EQ(results, (std::vector<bool>{false}));
    // A failure is logged too, with 0 as its completed value.
    EXPECT_EQ(logged, (std::vector<std::pair<std::string, double>>{{"A", 0}}));
}

TEST_F(AdObjectLoaderTest, AFailureMovesOnAndOnlyTheLastAttemptCallsBack) {
    walk({a, b, c});
    // The loop has to run after a failure so that the next network is asked before its entry in
    // pending is used; an absent entry would be created empty by the lookup.
    pending["A"](false, nullptr);
    run(20);
    pending["B"](false, nullptr);
    run(20);
    EXPECT_TRUE(results.empty());
    pending["C"](true, ad());
    EXPECT_EQ(asked, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(results, (std::vector<bool>{true}));
}

TEST_F(AdObjectLoaderTest, WhenTheTryNextTimerFiresFirstTheLaterFailureIsLoggedButNotCalledBack) {
    walk({a, b});
    // A was started within the 20 ms that walk ran, so 1000 ms more are enough to pass its
    // try-next time.
    run(1000);
    EXPECT_EQ(asked, (std::vector<std::string>{"A", "B"})) << "the try-next timer started B";
    // B is already under way, so A's failure must not report the walk as failed; that is left to
    // B, the last attempt.
    pending["A"](false, nullptr);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(logged.size(), 1u);
    pending["B"](false, nullptr);
    EXPECT_EQ(results, (std::vector<bool>{false}));
}

TEST_F(AdObjectLoaderTest, ALateSuccessCallsBackAtOnceAndTheLaterAttemptAgain) {
    walk({a, b});
    run(1000);
    auto answer = ad();
    pending["A"](true, answer);
    EXPECT_EQ(results, (std::vector<bool>{true}));
    EXPECT_EQ(AdObject::networkOf(answer), a);
    // The walk's callback can therefore run more than once: A's late success does not cancel B,
    // and B's own success is reported as well.
    pending["B"](true, ad());
    EXPECT_EQ(results, (std::vector<bool>{true, true}));
}

TEST_F(AdObjectLoaderTest, AnAnswerForAnotherScreenLeavesTheAttemptOpenUntilItsTimeLimit) {
    walk({a});
    auto other = ad("game");
    // The loader serves "menu", so an ad for "game" does not count as a success even though the
    // network answered true.
    pending["A"](true, other);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(AdObject::networkOf(other), a) << "tagged all the same";
    run(3000);
    EXPECT_EQ(results, (std::vector<bool>{false})) << "the time limit ends it as a failure";
    // The screen fits this time, but the time limit has already closed the attempt, so the count
    // stays at 1.
    pending["A"](true, ad("menu"));
    EXPECT_EQ(results.size(), 1u) << "answers after the resolution are ignored";
}

TEST_F(AdObjectLoaderTest, TheNetworksOwnTryNextTimeWinsAndCancelAllSparesTheWalk) {
    auto slow = std::make_shared<FakeNetwork>("slow", 5000);
    walk({slow, b});
    timers->cancelAll();
    // The loader's general wait of 1000 ms has passed here, and B is still not asked because the
    // network's own 5000 ms takes its place.
    run(1000);
    EXPECT_EQ(asked, (std::vector<std::string>{"slow"}));
    // With the 20 ms of walk this makes 5020 ms in all, past the 5000 ms limit, and shows that
    // cancelAll left the timer running.
    run(4000);
    EXPECT_EQ(asked, (std::vector<std::string>{"slow", "B"}));
}

TEST_F(AdObjectLoaderTest, MisuseRaisesTheLoadersMessages) {
    // No prepare hook is set on this loader, so the first attempt to prepare an ad must raise.
    auto bare = AdObjectLoader::new_({});
    try {
        bare->prepareAdObject(a, [](bool, const TablePtr&) {});
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "prepareAdObject must be implemented");
    }
    try {
        AdObject::convertTable(Table::make(), nullptr);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Must have network when creating an AdObject");
    }
    auto tagged = AdObject::convertTable(Table::make(), a);
    EXPECT_NE(AdObject::describe(tagged).find("; network A:"), std::string::npos) << AdObject::describe(tagged);
    // rfind with position 0 tests only the start of the string, so 0 means that the description
    // begins with this text.
    EXPECT_EQ(AdObject::describe(Table::make()).rfind("{ adObject: ", 0), 0u);
}

TEST_F(AdObjectLoaderTest, StorageGroupsByNetworkAndTellsItsObservers) {
    auto storage = AdObjectStorage::new_();
    std::vector<std::string> seen;
    storage->addCallbacks().push_back([&](AdObjectStorage&, const TablePtr&) { seen.push_back("add"); });
    storage->removeCallbacks().push_back([&](AdObjectStorage&, const TablePtr&) { seen.push_back("remove"); });
    EXPECT_TRUE(storage->isEmpty());
    // Asking for a network's set creates it if needed, so isEmpty has to look at the contents of
    // the sets and not at their number.
    storage->getStorageForNetwork(b);
    EXPECT_TRUE(storage->isEmpty()) << "only empty sets";

    auto one = AdObject::convertTable(Table::make(), a);
    storage->add(one);
    EXPECT_FALSE(storage->isNetworkEmpty(a));
    EXPECT_EQ(storage->getNetworksSetWithStorageFromArray({a, b}), (std::set<AdNetworkPtr>{a}));
    storage->remove(one);
    // This is a new table for the same network that was not added before. Ads are told apart by
    // table, yet the remove observers are still called.
    storage->remove(AdObject::convertTable(Table::make(), a));
    EXPECT_EQ(seen, (std::vector<std::string>{"add", "remove", "remove"})) << "removing what is not stored still tells";
    EXPECT_TRUE(storage->isEmpty());
}

TEST_F(AdObjectLoaderTest, LoadingTheConstantsSetsTheVideoSignals) {
    AdConstants::load();
    // Each of these globals holds its own name as its value, so a signal can be looked up or
    // written out with the same text.
    EXPECT_EQ(QKGlobals::get("kQKAdsWillStartVideo").asString(), "kQKAdsWillStartVideo");
    EXPECT_EQ(QKGlobals::get("kQKAdsIncentivizedInterstitialUnavailable").asString(),
              "kQKAdsIncentivizedInterstitialUnavailable");
}

}  // namespace
}  // namespace qk
