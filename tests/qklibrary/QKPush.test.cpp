/*
 * Covers how a push text becomes a link, how a received push opens that link, which service
 * settings allow a token request, and how token listeners are registered. Addresses the code tries
 * to open land in the fixture's opened list, so no page is really shown. Configuration is supplied
 * by defining the module QKConfig.QKPushConfig, which has to happen before QKPush is used. Two
 * further fixtures run registration with and without the push feature in the build settings.
 */
#include "qklibrary/QKPush.hpp"

#include <gtest/gtest.h>

#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/native/Native.hpp"
#include "platform/net/Base64.hpp"
#include "qklibrary/PlatformServicesTestSupport.hpp"
#include "qklibrary/QKFirebaseAnalytics.hpp"
#include "qklibrary/QKPushNotifications.hpp"
#include "qklibrary/QKStoreRedirector.hpp"

namespace qk {
namespace {

using testing_support::PlatformServicesTest;

class QKPushTest : public PlatformServicesTest {
protected:
    QKPushTest() {
        QKStoreRedirector::NativeStorePages pages;
        // The callback records into this fixture's own list and answers true, as if the page had
        // opened; every test built on the fixture installs its own callback.
        pages.openURL = [this](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        QKStoreRedirector::setNativeStorePages(pages);
    }
    void configure(TablePtr config) { defineModule("QKConfig.QKPushConfig", Value(std::move(config))); }
    std::vector<std::string> opened;
};

TEST_F(QKPushTest, TheLinkOfAPushText) {
    configure(Table::make({{"linkBaseURL", "http://vant.or/"}}));
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"Try Card Games now!", "http://vant.or/try-card-games-now"},
        {"See https://secure.example/x then try Pro Mode now! Or not", "http://vant.or/try-pro-mode-now"},
        {"Country Roads", "http://vant.or/try-roads"},
        {"New deals at http://deals.example/spring today", "http://deals.example/spring"},
        {"A bare http:// and nothing else", std::nullopt},
        {"http://[broken then try Again", "http://vant.or/try-again"},
        {"Nothing to open here.", std::nullopt},
        // Outside bytes of the word are escaped: it stays one segment of the short-link address.
        {"TRY \xc3\x9c"
         "ber alles?x=1",
         "http://vant.or/try-%C3%9Cber-alles"},
    };
    for (const auto& [text, link] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(QKPush::linkOf(text), link);
    }
}

TEST_F(QKPushTest, APushOpensItsLinkAtOnceOrThroughTheAlertsViewButton) {
    configure(Table::make({{"linkBaseURL", "http://vant.or/"}}));
    // The module has to be loaded before an event is dispatched, since nothing else in this test
    // body brings QKPush in.
    QKRequire::globalRequire("qklibrary.QKPush");
    auto push = [&](const char* state) {
        runtime().dispatchEvent(Table::make({{"name", "notification"},
                                             {"type", "remote"},
                                             {"applicationState", state},
                                             {"alert", "Try Card Games now!"}}));
    };
    // A push that arrives while the application is inactive opens its link with no alert in
    // between.
    push("inactive");
    EXPECT_EQ(opened, std::vector<std::string>{"http://vant.or/try-card-games-now"});
    opened.clear();
    // Buttons are numbered from 1 in the order of the alert's list, so 1 is "Close" and opens
    // nothing, while 2 is "View" and opens the link.
    for (const auto& [button, opens] : std::vector<std::pair<int, bool>>{{1, false}, {2, true}}) {
        SCOPED_TRACE(button);
        opened.clear();
        push("active");
        AlertPtr alert = engine().native().alerts().top();
        // Stops here when no alert is open, because the lines below dereference it.
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "Push Alert");
        EXPECT_EQ(alert->message(), "Try Card Games now!");
        EXPECT_EQ(alert->buttons(), (std::vector<std::string>{"Close", "View"}));
        EXPECT_TRUE(engine().native().alerts().answer(alert, button));
        EXPECT_EQ(opened.size(), opens ? 1u : 0u);
    }
}

TEST_F(QKPushTest, TheCredentialsGoOnlyToASecureServiceAndAreNeverLogged) {
    struct Case {
        const char* label;
        TablePtr config;
        bool sent;
    };
    const std::vector<Case> cases = {
        {"https", Table::make({{"appKey", "KEY"}, {"appSecret", "SECRET"}, {"serviceURL", "https://push.example/"}}),
         true},
        {"http", Table::make({{"appKey", "KEY"}, {"appSecret", "SECRET"}, {"serviceURL", "http://push.example"}}),
         false},
        {"no secret", Table::make({{"appKey", "KEY"}, {"serviceURL", "https://push.example"}}), false},
        {"no address", Table::make({{"appKey", "KEY"}, {"appSecret", "SECRET"}}), false},
        {"not an address", Table::make({{"appKey", "KEY"}, {"appSecret", "SECRET"}, {"serviceURL", "https:"}}), false},
    };
    // One configuration module for the run, its fields changed case by case.
    auto config = Table::make();
    configure(config);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Keys that a case leaves out are copied too, so that "no secret" does not run with the
        // appSecret of the case before it.
        for (const char* key : {"appKey", "appSecret", "serviceURL"}) config->set(key, c.config->get(key));
        ScopedLogCapture log;
        const auto request = QKPush::tokenRequest("ab/c d");
        ASSERT_EQ(request.has_value(), c.sent);
        if (request) {
            // The trailing slash of the configured address is not doubled, and the token is
            // escaped into one path segment: "/" becomes %2F and the space %20.
            EXPECT_EQ(request->url, "https://push.example/api/device_tokens/ab%2Fc%20d");
            EXPECT_EQ(request->authorization, "Basic " + base64Encode("KEY:SECRET"));
        }
        // The log is searched for refused requests as well, since a message explaining a refusal
        // could just as easily quote the secret or the token.
        for (const auto& line : log.lines()) {
            EXPECT_EQ(line.text.find("SECRET"), std::string::npos) << line.text;
            EXPECT_EQ(line.text.find("ab/c"), std::string::npos) << line.text;
        }
    }
}

class QKPushNotificationsTest : public PlatformServicesTest {};

// Listeners are compared with the count before the calls, so those added by the fixture do not
// matter. Two calls add two listeners: a repeated registration is not merged with the first.
TEST_F(QKPushNotificationsTest, EachRegisterAddsATokenListener) {
    const std::size_t before = runtime().eventListeners("notification").size();
    QKPushNotifications::register_();
    QKPushNotifications::register_();
    EXPECT_EQ(runtime().eventListeners("notification").size(), before + 2);
}

class QKPushNotificationsWithoutPushTest : public PlatformServicesTest {
protected:
    QKPushNotificationsWithoutPushTest() : PlatformServicesTest(withoutPush()) {}
    // Static because it runs to build the base class argument, before this object's own members
    // exist. The settings list firebase alone as a used feature, which leaves push out.
    static testing_support::ServicesOptions withoutPush() {
        testing_support::ServicesOptions o;
        o.debug = false;
        o.buildSettings = R"({"appName": "Corvenna", "usesFeatures": ["firebase"]})";
        return o;
    }
};

TEST_F(QKPushNotificationsWithoutPushTest, RegisterRaisesItsMessage) {
    try {
        QKPushNotifications::register_();
        // Reached only if register_ returns normally; without it the test would pass when nothing
        // is thrown.
        ADD_FAILURE() << "registered without the feature";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QKPushNotifications::kMissingPushFeature);
    }
}

}  // namespace
}  // namespace qk
