#pragma once

// A fresh run for the tests of the platform services (notifications, links, push, sharing, device
// services, bridges): the services run of ServicesTest in release mode unless asked, with a build
// settings file that holds a link salt and authority, a recording native hit tracker whose hits flow
// at once and a recording analytics module. Every hit is "category / action / label", every event
// "name key=value ..." with the keys in the order given.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Engine.hpp"
#include "platform/net/Http.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/system/Random.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKModules.hpp"
#include "qklibrary/ServicesTestSupport.hpp"

namespace qk::testing_support {

inline constexpr const char* kTestSalt = "Q7K2M9X4T1B8C6V3N5Z0L2P4R6S8D1F";

inline ServicesOptions platformServicesRun(bool debug = false) {
    ServicesOptions o;
    o.debug = debug;
    o.buildSettings = std::string(R"({"appName": "Corvenna", "bundleId": "com.corvenna.freecell", "version": "1.0",)") +
                      R"( "versionCode": 5, "usesFeatures": ["push"], "appLinkAuthority": "vantorapps",)" +
                      R"( "tweetPageURL": "https://twitter.com", "appLinkSalt": ")" + kTestSalt + R"("})";
    return o;
}

class PlatformServicesTest : public ServicesTest {
protected:
    explicit PlatformServicesTest(ServicesOptions options = platformServicesRun()) : ServicesTest(std::move(options)) {
        beginRun();
    }

    void beginRun() {
        QKModules::defineModules("qklibrary.");
        engine().random().seed(std::uint64_t{20261229});
        defineModule("QKConfig.QKTagsManagerConfig", Value(Table::make({{"fileList", Value(Table::make())}})));
        defineModule("QKConfig.QKAnalyticsConfig",
                     Value(Table::make({{"propertyId", Value(Table::make({{"iOS", "UA-1"}}))}})));
        auto tracker = Table::make();
        tracker->set(
            "sendEventHit", Function([this](const Values& a) {
                hits.push_back(arg(a, 0).toString() + " / " + arg(a, 1).toString() + " / " + arg(a, 2).toString());
                return Values{};
            }));
        tracker->set("sendSocialHit", Function([this](const Values& a) {
                         hits.push_back("social " + arg(a, 0).toString() + " / " + arg(a, 1).toString());
                         return Values{};
                     }));
        engine().plugins().add("QKNGoogleAnalytics", Value(tracker));
        QKAnalytics::decideCollecting(true);
        QKAnalytics::addModule(
            Value(Table::make({{"name", "firebase"}, {"track", Value(Function([this](const Values& a) {
                                                          events.push_back(line(a));
                                                          return Values{};
                                                      }))}})));
    }

    void restartRun() {
        restart();
        hits.clear();
        events.clear();
        beginRun();
    }

    // Steps frames until every HTTP request of the run has been answered; the worker's progress is
    // awaited, never slept (the bound only fails a request that never ends before ctest gives up).
    void awaitAnswers() {
        Http& http = engine().http();
        for (int i = 0; i < 200 && http.pendingCount() > 0; ++i) {
            static_cast<void>(http.waitForAnswer(std::chrono::seconds(5)));
            loop().step();
        }
        loop().step();
        EXPECT_EQ(http.pendingCount(), 0u) << "a request was never answered";
    }

    static std::string line(const Values& a) {
        std::string text = arg(a, 0).toString();
        if (arg(a, 1).isTable()) {
            for (const auto& [k, v] : arg(a, 1).asTable()->entries()) text += " " + k.toString() + "=" + v.toString();
        }
        return text;
    }

    std::vector<std::string> hits;
    std::vector<std::string> events;
};

}  // namespace qk::testing_support
