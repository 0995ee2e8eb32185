/*
 * Sends the player to another app and checks the URL opened, the payload in it, and the analytics
 * and store page that follow. Doubles for the native calls make one configured app installed and
 * the other missing. The payload is decoded and authenticated from the opened URL, as a receiving
 * app would do it.
 */
#include "qklibrary/QKInterAppCommunication.hpp"

#include <gtest/gtest.h>

#include "platform/net/Url.hpp"
#include "qklibrary/PlatformServicesTestSupport.hpp"
#include "qklibrary/QKDataAuth.hpp"
#include "qklibrary/QKStoreRedirector.hpp"
#include "qklibrary/QKURLSchemeHandler.hpp"

namespace qk {
namespace {

using testing_support::PlatformServicesTest;

class QKInterAppCommunicationTest : public PlatformServicesTest {
protected:
    QKInterAppCommunicationTest() {
        QKStoreRedirector::NativeStorePages pages;
        pages.openURL = [this](const std::string& url) {
            opened.push_back(url);
            return url.rfind("solitaire://", 0) == 0;
        };
        // Popups are permitted for each kind of store page, so a missing app leads to showPopup,
        // where the page is recorded as its kind and the package name.
        pages.canShowPopup = [](const std::string&) { return true; };
        pages.showPopup = [this](const std::string& popup, const Value& options) {
            storePages.push_back(popup + " " + options["androidAppPackageName"].stringOr(""));
            return true;
        };
        QKStoreRedirector::setNativeStorePages(pages);
        defineModule(
            "QKConfig.QKInterAppCommunicationConfig",
            Value(Table::make(
                {{"Solitaire", Value(Table::make({{"scheme", "solitaire"}, {"bundleID", "com.corvenna.sol"}}))},
                 {"Spider", Value(Table::make({{"scheme", "spider"}, {"bundleID", "com.corvenna.spider"}}))}})));
    }
    std::vector<std::string> opened;
    std::vector<std::string> storePages;
};

TEST_F(QKInterAppCommunicationTest, AnInstalledAppOpensWithASignedPayloadAMissingOneItsStorePage) {
    struct Case {
        const char* label;
        Value app;
        bool opens;
        std::string event;
        std::vector<std::string> hits;
        std::vector<std::string> storePages;
    };
    const std::vector<Case> cases = {
        {"installed", Value("Solitaire"), true, "qk_cross qk_cross_schema=solitaire qk_cross_has_app=true", {}, {}},
        {"missing",
         Value("Spider"),
         false,
         "qk_cross qk_cross_schema=spider qk_cross_has_app=false",
         {"QK-Cross Promotion / Will open app : Corvenna / nil"},
         {"appStore com.corvenna.spider"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        opened.clear();
        storePages.clear();
        events.clear();
        hits.clear();
        EXPECT_EQ(QKInterAppCommunication::redirectTo(c.app, Value(Table::make({{"gift", 5}}))), c.opens);
        // One attempt in both cases: the app's absence shows only when opening its URL answers
        // false, and the store page follows from that.
        ASSERT_EQ(opened.size(), 1u);
        const auto payload = QKURLSchemeHandler::decodePayload(opened[0]);
        ASSERT_TRUE(payload);
        const auto [valid, data] = QKDataAuth::authenticateData(Value(*payload));
        EXPECT_TRUE(valid);
        EXPECT_EQ(data["appName"], Value("Corvenna"));
        EXPECT_EQ(data["bundleId"], Value("com.corvenna.freecell"));
        // The caller's table sits under its own "data" key, so its fields cannot collide with the
        // sender's name and bundle id beside it.
        EXPECT_EQ(data["data"]["gift"], Value(5));
        EXPECT_EQ(events, std::vector<std::string>{c.event});
        EXPECT_EQ(hits, c.hits);
        EXPECT_EQ(storePages, c.storePages);
    }
    opened.clear();
    events.clear();
    // A name without configuration has no scheme to try, so nothing is opened or tracked.
    EXPECT_FALSE(QKInterAppCommunication::redirectTo(Value("NoSuchApp")));
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(QKInterAppCommunication::isInstalled(Value("NoSuchApp")));
    // This answer does not come from openURL, which would have said yes for the same app.
    EXPECT_FALSE(QKInterAppCommunication::isInstalled(Value("Solitaire"))) << "no native module here";
}

}  // namespace
}  // namespace qk
