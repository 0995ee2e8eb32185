/*
 * Checks what the Firebase module passes to a recording plug-in: the event names, keys and texts
 * after shortening, the user id and the instance id. The fixture's constructor builds an app with
 * or without the "firebase" feature and registers the plug-in in both cases. Tests then call the
 * module and read the newest matching call with `last`.
 */
#include "qklibrary/QKFirebaseAnalytics.hpp"

#include <gtest/gtest.h>

#include "ServicesTestSupport.hpp"
#include "platform/Log.hpp"
#include "platform/plugins/Plugins.hpp"
#include "qklibrary/QKAnalytics.hpp"

namespace qk {
namespace {

using testing_support::ServicesOptions;
using testing_support::ServicesTest;

// The feature is switched through the build settings, as an entry in usesFeatures.
ServicesOptions firebaseBuild(bool withFeature) {
    ServicesOptions o;
    o.buildSettings = std::string(R"({"version": "1.0", "versionCode": 5, "usesFeatures": )") +
                      (withFeature ? R"(["firebase"])" : "[]") + "}";
    return o;
}

// Firebase analytics over a recording plug-in "plugin.firebase_analytics".
class FirebaseAnalyticsTest : public ServicesTest {
protected:
    explicit FirebaseAnalyticsTest(bool withFeature = true) : ServicesTest(firebaseBuild(withFeature)) {
        auto plugin = Table::make();
        // These four are recorded in one list, so their order can be checked. getInstanceId only
        // answers and leaves no entry.
        for (const char* op : {"init", "logEvent", "setUserProperty", "setUserId"}) {
            plugin->set(op, Value(Function([this, op](const Values& a) {
                            calls.push_back({op, a});
                            return Values{};
                        })));
        }
        plugin->set("getInstanceId", Value(Function([](const Values&) { return Values{Value("instance-1")}; })));
        engine().plugins().add(QKFirebaseAnalytics::kPluginName, Value(plugin));
    }

    struct Call {
        std::string op;
        Values args;
    };
    // Searches from the end, as load() may already have made calls of the same kind. The reference
    // points into `calls` and holds only until the next call is recorded. When nothing matches,
    // the test fails and gets an empty static entry, so there is still something to refer to.
    const Call& last(const std::string& op) {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->op == op) return *it;
        static const Call none;
        ADD_FAILURE() << op << " was not called";
        return none;
    }
    std::vector<Call> calls;
};

TEST_F(FirebaseAnalyticsTest, LoadingAddsTheModuleAndSetsTheTestUserInDebugBuilds) {
    QKFirebaseAnalytics::load();
    ASSERT_EQ(QKAnalytics::modules().size(), 1u);
    EXPECT_EQ(QKAnalytics::modules()[0]["name"], Value("firebase"));
    EXPECT_EQ(calls.at(0).op, "init");
    EXPECT_EQ(last("setUserId").args.at(0), Value("test-user"));
    EXPECT_EQ(QKFirebaseAnalytics::getInstanceId(), "instance-1");
}

// Long texts keep their two ends and lose the middle. The 28 characters of
// "qremote_config_download_time" become the first 12 and the last 12, dropping "ig_d". Event names
// keep 16 and 16, values 18 and 18.
TEST_F(FirebaseAnalyticsTest, NamesKeysAndTextsAreShortenedToFirebasesLimits) {
    ScopedLogCapture log;
    QKAnalytics::load();
    QKFirebaseAnalytics::load();
    QKAnalytics::logEvent("qk_remote_config", Table::make({{"qk_remote_config_download_time", 1.2},
                                                           {"current_screen", "Game"},
                                                           {"qk_current_x", std::string(40, 'v')}}));
    const Call& event = last("logEvent");
    EXPECT_EQ(event.args.at(0), Value("qk_remote_config"));
    const Value params = event.args.at(1);
    EXPECT_EQ(params["qremote_confownload_time"], Value(1.2));
    EXPECT_EQ(params["c_screen"], Value("Game"));
    EXPECT_EQ(params["qcurrent_x"], Value(std::string(36, 'v')));
    EXPECT_TRUE(log.contains(
        "QKFirebaseAnalytics : WARNING : Event qk_remote_config, key name qremote_config_download_time is too long"));

    // Of these 40 characters "q" to "x" are cut out, which leaves 32. Null parameters arrive as
    // nil, not as an empty table.
    QKFirebaseAnalytics::track("abcdefghijklmnopqrstuvwxyz0123456789ABCD", nullptr);
    EXPECT_EQ(last("logEvent").args.at(0), Value("abcdefghijklmnopyz0123456789ABCD"));
    EXPECT_TRUE(last("logEvent").args.at(1).isNil());

    QKFirebaseAnalytics::setUserProperty("x", Value(std::string(20, 'x') + std::string(20, 'y')));
    EXPECT_EQ(last("setUserProperty").args.at(1), Value(std::string(18, 'x') + std::string(18, 'y')));
    EXPECT_THROW(QKFirebaseAnalytics::setUserProperty("x", Value(true)), Error);
    EXPECT_THROW(QKFirebaseAnalytics::setUserId(Value(3)), Error);

    struct Case {
        const char* key;
        const char* shortened;
    };
    // Prefixes are replaced one after another: "qk_ad_network" becomes "qad_network" and then
    // "qadnetwork". They count only at the start, so "other_qk_" stays as it is.
    for (const Case& c : {Case{"qk_ad_network", "qadnetwork"}, Case{"qad_x", "qadx"}, Case{"delta_y", "d_y"},
                          Case{"other_qk_", "other_qk_"}})
        EXPECT_EQ(QKFirebaseAnalytics::shortenKey(c.key), c.shortened) << c.key;
}

class FirebaseAnalyticsWithoutFeatureTest : public FirebaseAnalyticsTest {
protected:
    FirebaseAnalyticsWithoutFeatureTest() : FirebaseAnalyticsTest(false) {}
};

// The plug-in is registered here too, so it is the absent feature that keeps calls away: the
// instance id is "" and not "instance-1". A wrong argument still throws, so such a mistake shows
// in builds without Firebase as well.
TEST_F(FirebaseAnalyticsWithoutFeatureTest, WithoutTheFeatureNothingIsAddedOrSent) {
    QKFirebaseAnalytics::load();
    EXPECT_TRUE(QKAnalytics::modules().empty());
    QKFirebaseAnalytics::setUserProperty("x", Value("y"));
    EXPECT_THROW(QKFirebaseAnalytics::setUserId(Value(3)), Error);
    EXPECT_EQ(QKFirebaseAnalytics::getInstanceId(), "");
    EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace qk
