#include "qklibrary/QKMoreGames.hpp"

#include <gtest/gtest.h>

#include "QKAds/AdsTestSupport.hpp"
#include "platform/Log.hpp"
#include "qklibrary/QKAds/AdConstants.hpp"
#include "qklibrary/QKAds/QKAdsMoreGames.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {
namespace {

using testing_support::AdsTest;

// A double of the web-view content under its module path: `new` records the page's params and
// answers a content whose start and stop are recorded; stopping it calls `onClose` as the content does.
class MoreGamesTest : public AdsTest {
protected:
    std::vector<TablePtr> pages;
    std::vector<std::string> signals;
    Function opened = Function::fromVoid([this](const Values&) { signals.push_back("opened"); });
    Function closed = Function::fromVoid([this](const Values&) { signals.push_back("closed"); });

    explicit MoreGamesTest(bool withUrl = true) {
        auto config = Table::make();
        if (withUrl) config->set("url", "https://games.example/?from=freecell");
        defineModule("QKConfig.QKMoreGamesConfig", Value(config));
        defineModule("qklibrary.QKContents.QKContentWebview.QKContentWebview",
                     Value(Table::make({{"new", Function::fromValue([this](const Values& a) {
                                             const TablePtr params = arg(a, 1).asTable();
                                             auto content = Table::make({{"params", params}});
                                             content->set("gameObject_start", Function::fromVoid([this](const Values&) {
                                                              calls.push_back("start");
                                                          }));
                                             std::weak_ptr<Table> weak = content;
                                             content->set("gameObject_stop",
                                                          Function::fromVoid([this, weak, params](const Values&) {
                                                              calls.push_back("stop");
                                                              if (auto c = weak.lock())
                                                                  params->get("onClose").asFunction()({Value(c)});
                                                          }));
                                             pages.push_back(content);
                                             return Value(content);
                                         })}})));
        QKNotification::shared()->register_(Value(AdConstants::kMoreGamesOpenedNotification), Value(opened));
        QKNotification::shared()->register_(Value(AdConstants::kMoreGamesClosedNotification), Value(closed));
    }
    Value link(const TablePtr& page, Value event) {
        return arg(page->get("params")["urlRequestListener"].asFunction()({Value(page), event}), 0);
    }
};

TEST(QKMoreGamesLinkFilter, StoreLinksOpenTheStoreAppAndCloseThePage) {
    struct Case {
        const char* label;
        Value event;
        bool load;
        bool close;
        const char* opened;  // nullptr: nothing opened outside
    };
    const auto url = [](const char* u) { return Value(Table::make({{"url", u}})); };
    for (const Case& c : {
             Case{"the close link", url("vantor:close"), false, true, nullptr},
             Case{"an App Store web link", url("https://itunes.apple.com/app/id123"), false, true,
                  "itms-apps://itunes.apple.com/app/id123"},
             Case{"an App Store web link over http", url("http://itunes.apple.com/app/id9"), false, true,
                  "itms-apps://itunes.apple.com/app/id9"},
             Case{"an App Store app link", url("itms-apps://itunes.apple.com/app/id5"), false, true,
                  "itms-apps://itunes.apple.com/app/id5"},
             Case{"a Google Play web link with further parameters",
                  url("https://play.google.com/store/apps/details?id=com.corvenna.spider&referrer=more&x=1"), false,
                  true, "market://details?id=com.corvenna.spider&referrer=more&x=1"},
             Case{"a Google Play app link", url("market://details?id=com.corvenna.hearts?from=x"), false, true,
                  "market://details?id=com.corvenna.hearts"},
             Case{"an error event", Value(Table::make({{"url", "https://games.example/"}, {"errorCode", -1001}})),
                  false, false, nullptr},
             Case{"any other address", url("https://games.example/page2"), true, false, nullptr},
         }) {
        SCOPED_TRACE(c.label);
        const auto decision = QKMoreGames::filterLink(c.event);
        EXPECT_EQ(decision.load, c.load);
        EXPECT_EQ(decision.closePage, c.close);
        EXPECT_EQ(decision.openOutside.value_or(""), c.opened ? c.opened : "");
    }
}

TEST_F(MoreGamesTest, OpeningTwiceClosesTheFirstPageAndTheCloseLinkClosesTheLast) {
    QKMoreGames::open();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0]->get("params")["link"], Value("https://games.example/?from=freecell"));
    EXPECT_EQ(pages[0]->get("params")["title"], Value("More Games"));
    const auto* event = lastEvent("qk_opened_more_games");
    EXPECT_TRUE(event);
    QKMoreGames::open(std::string("https://games.example/other"));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(signals, (std::vector<std::string>{"opened", "opened", "closed"})) << "the old page closed first";
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "stop", "start"}));

    const auto closings = [this] { return std::count(signals.begin(), signals.end(), "closed"); };
    EXPECT_EQ(link(pages[1], Value(Table::make({{"url", "vantor:close"}}))), Value(false));
    QKTimer::load(loop())->cancelAll();
    run(20);
    EXPECT_EQ(closings(), 1) << "the 1 ms close is a tracked call, which cancel-all stops";
    EXPECT_EQ(link(pages[1], Value(Table::make({{"url", "vantor:close"}}))), Value(false));
    run(20);
    EXPECT_EQ(closings(), 2);
    EXPECT_TRUE(QKMoreGames::openPage().isNil());
}

class MoreGamesWithoutUrlTest : public MoreGamesTest {
protected:
    MoreGamesWithoutUrlTest() : MoreGamesTest(false) {}
};

TEST_F(MoreGamesWithoutUrlTest, TheAmazonStoreAndWindowsPhone) {
    QKGlobals::setQKStore(Table::make({{"amazon", true}}));
    QKMoreGames::open();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0]->get("params")["link"], Value("&store=amz"));

    QKGlobals::PlatformFlags flags = QKGlobals::platform();
    flags.winphone = true;
    QKGlobals::setPlatform(flags);
    std::vector<std::string> hostEvents;
    auto host = Function::fromVoid([&](const Values&) { hostEvents.push_back("WP8-WPMoreGames"); });
    runtime().addEventListener("WP8-WPMoreGames", host);
    signals.clear();
    QKMoreGames::open();
    EXPECT_EQ(hostEvents.size(), 1u);
    EXPECT_TRUE(signals.empty()) << "no opened signal on Windows Phone";
    EXPECT_EQ(pages.size(), 1u);
    EXPECT_EQ(countEvents("qk_opened_more_games"), 2u);
}

TEST_F(MoreGamesTest, AMoreGamesNetworkIsShownInsteadOfThePage) {
    auto chartboost = fake("chartboost", {});
    QKAdsMoreGames::addNetwork(entry({{"name", "chartboost"}}));
    QKMoreGames::open();
    EXPECT_TRUE(pages.empty());
    EXPECT_EQ(calls.back(), "chartboost showMoreGames");
    EXPECT_EQ(signals, std::vector<std::string>{"opened"});
}

class MoreGamesWithoutConfigTest : public AdsTest {};

TEST_F(MoreGamesWithoutConfigTest, LoadingWithoutAConfigurationSaysSo) {
    ScopedLogCapture log;
    QKMoreGames::load();
    EXPECT_TRUE(log.contains("WARNING : QKMoreGamesConfig not found"));
}

}  // namespace
}  // namespace qk
