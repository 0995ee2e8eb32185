/*
 * Follows a network from its name to its place in the order of requests. The first group works
 * through NetworkLoader, which resolves names to modules, keeps the instances and passes an
 * entry's weights and times on at initialization. The second group builds networks with set
 * weights and lets NetworkOrdering arrange them: one drawn by weight goes first, the rest follow
 * by backfill priority, lowest first. The fakes write into the fixture's shared `calls`, which
 * lets a test check the order across networks.
 */
#include "qklibrary/QKAds/NetworkOrdering.hpp"

#include <gtest/gtest.h>

#include <set>

#include "../KernelTestSupport.hpp"
#include "AdsTestSupport.hpp"
#include "platform/Log.hpp"
#include "qklibrary/QKAds/NetworkLoader.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {
namespace {

using testing_support::AdsTest;
using testing_support::FakeFactory;
using testing_support::FakeNetwork;

using Op = NetworkModule::Operation;

class NetworkRegistryTest : public AdsTest {};

// A suffix counts only as a dash with at least one digit after it: "chartboost-2" and "mopub-17"
// resolve to their base networks and share their ad types, while "chartboost-x" and "chartboost-"
// are unknown.
TEST_F(NetworkRegistryTest, ADashAndDigitsNameAFurtherInstanceOfTheSameNetwork) {
    struct Case {
        const char* name;
        bool exists;
        bool interstitial;
        bool banner;
    };
    for (const Case& c : {Case{"chartboost", true, true, false}, Case{"chartboost-2", true, true, false},
                          Case{"chartboost-x", false, false, false}, Case{"chartboost-", false, false, false},
                          Case{"mopub-17", true, true, true}, Case{"nothing", false, false, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NetworkLoader::networkExists(c.name), c.exists);
        EXPECT_EQ(NetworkLoader::isNetworkOfType(c.name, "interstitial"), c.interstitial);
        EXPECT_EQ(NetworkLoader::isNetworkOfType(c.name, "banner"), c.banner);
    }
    // Adding a network to the registry or taking one out means changing this count.
    EXPECT_EQ(NetworkLoader::registry().size(), 19u);
    // An unknown ad type throws, whereas an unknown network name above just answers false.
    EXPECT_THROW(NetworkLoader::availableNetworksOfType("popup"), Error);

    // A module that makes instances per name gives "chartboost-2" its own; a shared module gives one.
    auto factory =
        std::make_shared<FakeFactory>([this](const std::string&) { return std::make_shared<FakeNetwork>(&calls); });
    // Has to be in place before the first `getInstance`. The plain and the suffixed name both
    // resolve to this one module, and its factory builds a new network on every call.
    defineModule("qklibrary.QKNatives.QKChartboost", Value(factory));
    auto shared = fake("vungle", {});
    const auto a = NetworkLoader::getInstance("chartboost");
    const auto b = NetworkLoader::getInstance("chartboost-2");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(b->name(), "chartboost-2");
    EXPECT_EQ(NetworkLoader::getInstance("chartboost"), a) << "one instance per name for the run";
    const auto first = NetworkLoader::getInstance("vungle");
    EXPECT_EQ(NetworkLoader::getInstance("vungle-3"), first);
    EXPECT_EQ(shared->name(), "vungle-3") << "a shared module carries the name of its last load";
}

// An entry's plain weight serves each type that has no weight of its own, so 5 arrives for
// interstitials and banners alike.
TEST_F(NetworkRegistryTest, TypeWeightsFallBackToTheSharedWeightAndPrioritiesTo1000) {
    auto mopub = fake("mopub", {});
    const auto instance =
        NetworkLoader::initializeNetwork(entry({{"name", "mopub"}, {"weight", 5}}), "interstitial", {});
    ASSERT_EQ(instance, mopub);
    ASSERT_TRUE(NetworkLoader::initializeNetwork(entry({{"name", "mopub"}, {"weight", 5}}), "banner", {}));
    EXPECT_EQ(mopub->getConfigurationField("interstitial", std::nullopt, NetworkField::weight), 5);
    EXPECT_EQ(mopub->getConfigurationField("banner", std::nullopt, NetworkField::weight), 5);
    EXPECT_EQ(calls, (std::vector<std::string>{"mopub init interstitial", "mopub init banner"}));

    // A second initialization for the same type replaces the earlier values. The type weight 0
    // beats the shared 5, because zero counts as given and not as absent; the entry has no
    // priority, so that becomes 1000.
    ASSERT_TRUE(NetworkLoader::initializeNetwork(
        entry({{"name", "mopub"}, {"weight", 5}, {"interstitialWeight", 0}, {"interstitialTryNext", 700}}),
        "interstitial", {}));
    EXPECT_EQ(mopub->getConfigurationField("interstitial", std::nullopt, NetworkField::weight), 0);
    EXPECT_EQ(mopub->getConfigurationField("interstitial", std::nullopt, NetworkField::backfillPriority), 1000);
    EXPECT_EQ(mopub->tryNextTime("interstitial"), 700);
    // Weight 0 keeps the network out of the draw, but its priority of 1000 is above 0, so it still
    // appears in the backfill part and the list is not empty.
    NetworkOrdering ordering("interstitial", "menu", {mopub});
    EXPECT_EQ(ordering.generateNewOrderedNetworkList(), NetworkList{mopub}) << "never first, still a backfill";
}

// Entries that are disabled, unknown or of another type are normal and pass without a log line. A
// network that should serve but fails to load or initialize is logged by name.
TEST_F(NetworkRegistryTest, EntriesThatCannotServeAreLeftOutWithTheirMessages) {
    auto vungle = fake("vungle", {});
    auto adcolony = fake("adcolony", {});
    // Raising and answering false lead to the same log message; the raise is also reported as an
    // unhandled error, the refusal is not.
    adcolony->raiseInInit = true;
    auto applovin = fake("applovin", {});
    applovin->initAnswer = false;
    // "startapp" stands for a network whose module cannot be loaded; an earlier test in the same
    // process may have loaded the real adapter, so its module fails for this test's scope.
    QKRequire::ScopedModule missingStartApp(QKGlobals::libPath() + "QKNatives.QKStartApp",
                                            [](const std::string& n) -> Value { throw QKRequire::ModuleNotFound(n); });
    // Collects over the whole loop, so the single message expected at the end belongs to adcolony
    // and shows that neither applovin's refusal nor startapp's missing module adds one.
    testing_support::ErrorCatcher errors;
    ScopedLogCapture log;
    struct Case {
        Value entry;
        const char* message;  // nullptr: silent
    };
    for (const Case& c : {
             Case{entry({{"name", "vungle"}, {"enabled", false}}), nullptr},
             Case{entry({{"name", "nothing"}}), nullptr},
             Case{entry({{"name", "amazon"}}), nullptr},  // serves no interstitials
             Case{entry({{"name", "adcolony"}}), "Network 'adcolony': Couldn't load module or failed to initialize."},
             Case{entry({{"name", "applovin"}}), "Network 'applovin': Couldn't load module or failed to initialize."},
             Case{entry({{"name", "startapp"}}),
                  "NetworkLoader: Failed to load module 'qklibrary.QKNatives.QKStartApp'"},
         }) {
        SCOPED_TRACE(c.entry["name"].asString());
        // One capture serves all cases, so it is emptied first; otherwise an earlier message would
        // break the silent ones.
        log.clear();
        EXPECT_FALSE(NetworkLoader::initializeNetwork(c.entry, "interstitial", {}));
        if (c.message) {
            EXPECT_TRUE(log.contains(c.message));
        } else {
            EXPECT_TRUE(log.lines().empty());
        }
    }
    EXPECT_EQ(errors.messages.size(), 1u) << "the raise in init is an unhandled error";
    // A failed set-up must leave no trace: networks whose init was called but did not succeed are
    // not listed as initialized either.
    EXPECT_TRUE(NetworkLoader::getInitializedNetworkOfType("interstitial").empty());
    EXPECT_FALSE(NetworkLoader::isInitializedForType("vungle", "interstitial"));
}

// Networks whose weight and priority the test sets directly.
class NetworkOrderingTest : public AdsTest {
protected:
    // Bypasses the loader, so nothing is filled in: a missing priority stays missing here and does
    // not become 1000.
    std::shared_ptr<FakeNetwork> network(const char* name, std::optional<double> weight,
                                         std::optional<double> priority) {
        auto n = std::make_shared<FakeNetwork>(&calls);
        n->setName(name);
        n->addConfiguration("interstitial", {weight, priority, std::nullopt});
        return n;
    }
    static std::vector<std::string> names(const NetworkList& list) {
        std::vector<std::string> out;
        for (const auto& n : list) out.push_back(n->name());
        return out;
    }
};

// No case has more than one network with a weight above 0, so the draw has a single possible
// result and the answers can be fixed. In the third case b is drawn and leads although a has the
// lower priority, and b does not appear a second time.
TEST_F(NetworkOrderingTest, WeightsPickTheFirstAndPrioritiesOrderTheRest) {
    using Names = std::vector<std::string>;
    struct Case {
        const char* label;
        std::vector<std::tuple<const char*, std::optional<double>, std::optional<double>>> networks;
        Names answer;
    };
    for (const Case& c : {
             // The priorities 10, 20 and 30 give b, e, a. Network c with priority 0 and d without
             // a priority are left out, since neither can serve as a backfill.
             Case{"all weights 0: priorities above 0, lowest first",
                  {{"a", 0, 30}, {"b", 0, 10}, {"c", 0, 0}, {"d", 0, std::nullopt}, {"e", 0, 20}},
                  {"b", "e", "a"}},
             Case{"a drawn network of priority 0 stays first, another of priority 0 goes",
                  {{"a", 1, 0}, {"b", 0, 0}, {"c", 0, 5}},
                  {"a", "c"}},
             Case{"the drawn network leaves the backfill part",
                  {{"a", 0, 1}, {"b", 3, 2}, {"c", 0, 3}},
                  {"b", "a", "c"}},
             Case{"no networks", {}, {}},
         }) {
        SCOPED_TRACE(c.label);
        NetworkList list;
        for (const auto& [name, weight, priority] : c.networks) list.push_back(network(name, weight, priority));
        NetworkOrdering ordering("interstitial", "menu", list);
        EXPECT_EQ(names(ordering.generateNewOrderedNetworkList()), c.answer);
        EXPECT_EQ(names(ordering.getOrderedNetworkList()), c.answer) << "kept";
    }
}

TEST_F(NetworkOrderingTest, EqualWeightsAreDrawnBothWaysAndNoneIsDropped) {
    auto a = network("A", 1, 2);
    auto b = network("B", 1, 1);
    NetworkOrdering ordering("interstitial", "menu", {a, b});
    EXPECT_EQ(ordering.networks(), (NetworkList{b, a})) << "sorted by priority";
    std::set<std::vector<std::string>> seen;
    // With even chances, the probability that one of the two orders is missing after 200 draws is
    // 2 in 2 to the power of 200, so the result does not hang on luck.
    for (int i = 0; i < 200; ++i) {
        const auto list = names(ordering.generateNewOrderedNetworkList());
        ASSERT_EQ(list.size(), 2u);
        seen.insert(list);
    }
    EXPECT_EQ(seen, (std::set<std::vector<std::string>>{{"A", "B"}, {"B", "A"}}));
    EXPECT_EQ(names(ordering.generateOrderedNetworkListWithOnly({a})), std::vector<std::string>{"A"});
    // The answer is a position counted from 1 in the list sorted by priority, {B, A}. The
    // restricted list generated just before does not change it.
    EXPECT_EQ(ordering.hasNetwork(a), 2u);
}

// Values are looked up field by field, first for the screen and then for the type. "menu" gives
// weight 5 but takes priority 7 from the type; "other" has no values of its own and gets the
// type's weight 0.
TEST_F(NetworkOrderingTest, AScreenThatGivesOnlyAWeightKeepsTheTypePriority) {
    auto a = network("A", 0, 7);
    a->addExtraConfiguration("interstitial", "menu", {5, std::nullopt, std::nullopt});
    EXPECT_EQ(a->getConfigurationField("interstitial", std::string("menu"), NetworkField::weight), 5);
    EXPECT_EQ(a->getConfigurationField("interstitial", std::string("menu"), NetworkField::backfillPriority), 7);
    EXPECT_EQ(a->getConfigurationField("interstitial", std::string("other"), NetworkField::weight), 0);
}

}  // namespace
}  // namespace qk
