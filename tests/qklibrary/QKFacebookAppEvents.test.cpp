/*
 * Checks how analytics events and deferred app links pass through the app events module to and
 * from a recording plug-in. Events travel from QKAnalytics to the plug-in's `track` as JSON text,
 * in release builds only. A deferred link travels the other way: its query becomes a runtime event
 * and an attribution event with the parsed pairs. The fixture has to register the plug-in before a
 * test calls load().
 */
#include "qklibrary/QKFacebookAppEvents.hpp"

#include <gtest/gtest.h>

#include "ServicesTestSupport.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/system/Random.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKFB.hpp"
#include "qklibrary/QKSettingsFile.hpp"

namespace qk {
namespace {

using testing_support::ServicesOptions;
using testing_support::ServicesTest;

// App events over a recording plug-in "plugin.facebook.appevents" whose deferred app link answers
// `link`.
class FacebookAppEventsTest : public ServicesTest {
protected:
    explicit FacebookAppEventsTest(bool debug = true) : ServicesTest(options(debug)) {
        defineModule("QKConfig.QKTagsManagerConfig", Value(Table::make()));
        auto plugin = Table::make();
        plugin->set(
            "init", Value(Function([this](const Values&) {
                // Notes whether QKFB was loaded at the moment of init. Reading it after load()
                // would not show which of the two came first.
                calls.push_back(std::string("init, social client loaded: ") + (QKFB::isLoaded() ? "yes" : "no"));
                return Values{};
            })));
        plugin->set("track", Value(Function([this](const Values& a) {
                        calls.push_back("track " + arg(a, 0).toString() + " " + arg(a, 1).toString());
                        return Values{};
                    })));
        // Calls back at once with whatever `link` holds at that time, so a test sets `link` before
        // it fetches.
        plugin->set("fetchDeferredAppLink", Value(Function([this](const Values& a) {
                        arg(a, 0).asFunction()({link});
                        return Values{};
                    })));
        engine().plugins().add(QKFacebookAppEvents::kPluginName, Value(plugin));
    }
    // Static because it is called for the base class's argument, before this object's own members
    // exist.
    static ServicesOptions options(bool debug) {
        ServicesOptions o;
        o.debug = debug;
        return o;
    }

    std::vector<std::string> calls;
    Value link;
};

class ReleaseFacebookAppEventsTest : public FacebookAppEventsTest {
protected:
    ReleaseFacebookAppEventsTest() : FacebookAppEventsTest(false) {}
};

TEST_F(ReleaseFacebookAppEventsTest, EventsReachThePlugInAsJsonAfterTheSocialClientLoaded) {
    QKFacebookAppEvents::load();
    // Stops the test here if the module was not added, as the next line reads element 0.
    ASSERT_EQ(QKAnalytics::modules().size(), 1u);
    EXPECT_EQ(QKAnalytics::modules()[0]["name"], Value("facebook_appevents"));
    QKAnalytics::logEvent("e");
    // With parameters the plug-in gets them as JSON, and without them "{}" rather than nil.
    QKAnalytics::logEvent("f", Table::make({{"n", 1}}));
    EXPECT_EQ(calls, (std::vector<std::string>{"init, social client loaded: yes", "track e {}", "track f {\"n\":1}"}));
    // Parameters have to be a flat table: a number in their place, or a table nested in them,
    // throws.
    EXPECT_THROW(QKFacebookAppEvents::track("g", Value(3)), Error);
    EXPECT_THROW(QKFacebookAppEvents::track("g", Value(Table::make({{"t", Value(Table::make())}}))), Error);
}

TEST_F(FacebookAppEventsTest, DebugBuildsSendNoEventsAndADeferredLinkIsReportedAsAttribution) {
    QKFacebookAppEvents::load();
    QKAnalytics::logEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"init, social client loaded: yes"}));

    Value referrer;
    Function listener([&](const Values& a) {
        referrer = arg(a, 0);
        return Values{};
    });
    runtime().addEventListener("QKInstallReferrer", listener);
    // Stays null until a "qk_attribution" event arrives. Events with other names are ignored by
    // the spy.
    TablePtr attribution;
    QKAnalytics::addModule(Value(Table::make({{"name", "spy"}, {"track", Value(Function([&](const Values& a) {
                                                                    if (arg(a, 0) == Value("qk_attribution"))
                                                                        attribution = arg(a, 1).asTable();
                                                                    return Values{};
                                                                }))}})));
    // Six pieces give two pairs: "a=1" is replaced by the later "a=2", "b" has no equals sign,
    // "c=x=y" splits at the first one into c and "x=y", and "=z" has no key. The referrer event
    // still gets the text unparsed.
    link = Value(Table::make({{"query", "a=1&b&c=x=y&=z&a=2"}}));
    QKFacebookAppEvents::fetchDeferredAppLink();
    EXPECT_EQ(referrer["source"], Value("facebookAppEvents"));
    EXPECT_EQ(referrer["query"], Value("a=1&b&c=x=y&=z&a=2"));
    ASSERT_TRUE(attribution);
    EXPECT_EQ(attribution->size(), 2u);
    EXPECT_EQ(attribution->get("a"), Value("2"));
    EXPECT_EQ(attribution->get("c"), Value("x=y"));

    EXPECT_FALSE(QKFB::didLogin());
    // didLogin follows this saved setting, with no session needed.
    QKSettingsFile::write(QKFB::kDidLoginKey, Value(true));
    EXPECT_TRUE(QKFB::didLogin());
}

// The fixed seed gives the same 2000 queries on each run, so a failure can be repeated. The
// alphabet favours separators and includes a NUL, which must not end the text early.
TEST(FacebookAppEventsQuery, GeneratedQueriesGiveOnlyNamedKeys) {
    Random random(77);
    const char alphabet[] = {'a', 'b', '=', '&', '%', ' ', '\0'};
    for (int i = 0; i < 2000; ++i) {
        std::string query;
        const long long length = random.integer(0, 24);
        for (long long c = 0; c < length; ++c) query += alphabet[random.integer(0, std::size(alphabet) - 1)];
        for (const auto& [key, value] : QKFacebookAppEvents::queryPairs(query)) {
            EXPECT_FALSE(key.empty()) << query;
            EXPECT_EQ(key.find('&'), std::string::npos) << query;
            EXPECT_EQ(key.find('='), std::string::npos) << query;
            // A value is not checked for '=', since everything after the first one belongs to it.
            EXPECT_EQ(value.find('&'), std::string::npos) << query;
        }
    }
    EXPECT_EQ(QKFacebookAppEvents::queryPairs("a=1&b&c=x=y"),
              (std::map<std::string, std::string>{{"a", "1"}, {"c", "x=y"}}));
}

}  // namespace
}  // namespace qk
