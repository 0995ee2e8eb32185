/*
 * Follows the "more games" page from opening to closing, at three levels. The link filter is
 * called directly with request events; QKMoreGames is then run over a scripted content double,
 * which shows the order of starts, stops and signals; last comes the real web-view content, driven
 * by touches, keys and link requests. The opened and closed signals are heard through the shared
 * QKNotification hub, so the fixtures register their listeners there before any page opens.
 * Closing is deferred, so the tests run the loop before they look for its effects.
 */
#include "qklibrary/QKMoreGames.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "QKAds/AdsTestSupport.hpp"
#include "ScreenMetricsSupport.hpp"
#include "platform/Log.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/native/Native.hpp"
#include "platform/native/WebViews.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKContents/QKContentWebview/QKContentWebview.hpp"
#include "qklibrary/QKModules.hpp"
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
    // Every content made, oldest first; closing a page does not take it out.
    std::vector<TablePtr> pages;
    // Kept apart from `calls`, so the order of signals and the order of starts and stops are
    // compared separately.
    std::vector<std::string> signals;
    Function opened = Function::fromVoid([this](const Values&) { signals.push_back("opened"); });
    Function closed = Function::fromVoid([this](const Values&) { signals.push_back("closed"); });

    explicit MoreGamesTest(bool withUrl = true) {
        auto config = Table::make();
        // Without a URL the module is still defined, as an empty table; having no module at all is
        // a different case, tested further down.
        if (withUrl) config->set("url", "https://games.example/?from=freecell");
        defineModule("QKConfig.QKMoreGamesConfig", Value(config));
        defineModule("qklibrary.QKContents.QKContentWebview.QKContentWebview",
                     Value(Table::make({{"new", Function::fromValue([this](const Values& a) {
                                             // The params are the second argument. They are kept
                                             // because they carry `onClose` and
                                             // `urlRequestListener`, which the tests call in place
                                             // of a web view.
                                             const TablePtr params = arg(a, 1).asTable();
                                             auto content = Table::make({{"params", params}});
                                             content->set("gameObject_start", Function::fromVoid([this](const Values&) {
                                                              calls.push_back("start");
                                                          }));
                                             // The content owns its stop function. If that
                                             // function held the content strongly, the two would
                                             // keep each other alive for good.
                                             std::weak_ptr<Table> weak = content;
                                             content->set("gameObject_stop",
                                                          Function::fromVoid([this, weak, params](const Values&) {
                                                              calls.push_back("stop");
                                                              // The content passes itself to onClose, which tells
                                                              // the receiver which page has closed.
                                                              if (auto c = weak.lock())
                                                                  params->get("onClose").asFunction()({Value(c)});
                                                          }));
                                             pages.push_back(content);
                                             return Value(content);
                                         })}})));
        // Hubs send only to registered listeners, so this comes before the first open().
        QKNotification::shared()->register_(Value(AdConstants::kMoreGamesOpenedNotification), Value(opened));
        QKNotification::shared()->register_(Value(AdConstants::kMoreGamesClosedNotification), Value(closed));
    }
    // Plays a link request of the web view and returns the listener's answer: false means the view
    // should not go there.
    Value link(const TablePtr& page, Value event) {
        return arg(page->get("params")["urlRequestListener"].asFunction()({Value(page), event}), 0);
    }
};

// filterLink only decides and carries nothing out, so this test needs no engine or fixture.
TEST(QKMoreGamesLinkFilter, StoreLinksOpenTheStoreAppAndCloseThePage) {
    // An event with the three parts of the decision; `load` and `close` are separate because an
    // error event does neither.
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
        // A std::string cannot be made from nullptr, so "nothing opened" is compared as an empty
        // text on both sides.
        EXPECT_EQ(decision.openOutside.value_or(""), c.opened ? c.opened : "");
    }
}

// There is one open page at a time, and this follows what happens to the first when a second is
// asked for.
TEST_F(MoreGamesTest, OpeningTwiceClosesTheFirstPageAndTheCloseLinkClosesTheLast) {
    QKMoreGames::open();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0]->get("params")["link"], Value("https://games.example/?from=freecell"));
    EXPECT_EQ(pages[0]->get("params")["title"], Value("More Games"));
    const auto* event = lastEvent("qk_opened_more_games");
    EXPECT_TRUE(event);
    QKMoreGames::open(std::string("https://games.example/other"));
    ASSERT_EQ(pages.size(), 2u);
    // Read this with the next check: the second "opened" is sent first, then the old page is
    // stopped, which sends "closed", and only then does the new page start.
    EXPECT_EQ(signals, (std::vector<std::string>{"opened", "opened", "closed"})) << "the old page closed first";
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "stop", "start"}));

    const auto closings = [this] { return std::count(signals.begin(), signals.end(), "closed"); };
    // False comes back at once while the page is still open; the closing itself is scheduled for a
    // moment later.
    EXPECT_EQ(link(pages[1], Value(Table::make({{"url", "vantor:close"}}))), Value(false));
    // Cancelling before the loop runs removes the scheduled close, so the page survives this first
    // request.
    QKTimer::load(loop())->cancelAll();
    run(20);
    EXPECT_EQ(closings(), 1) << "the 1 ms close is a tracked call, which cancel-all stops";
    // A close that was cancelled must not block the next: the same link schedules it again, and
    // this time it goes through.
    EXPECT_EQ(link(pages[1], Value(Table::make({{"url", "vantor:close"}}))), Value(false));
    run(20);
    EXPECT_EQ(closings(), 2);
    EXPECT_TRUE(QKMoreGames::openPage().isNil());
}

class MoreGamesWithoutUrlTest : public MoreGamesTest {
protected:
    // Passes false, so the configuration exists but holds no address.
    MoreGamesWithoutUrlTest() : MoreGamesTest(false) {}
};

TEST_F(MoreGamesWithoutUrlTest, TheAmazonStoreAndWindowsPhone) {
    QKGlobals::setQKStore(Table::make({{"amazon", true}}));
    QKMoreGames::open();
    ASSERT_EQ(pages.size(), 1u);
    // The store's parameter is appended even to an empty address, so it shows up here on its own.
    EXPECT_EQ(pages[0]->get("params")["link"], Value("&store=amz"));

    // The flags are copied, changed in one place and set again, which leaves the other flags as
    // they were.
    QKGlobals::PlatformFlags flags = QKGlobals::platform();
    flags.winphone = true;
    QKGlobals::setPlatform(flags);
    std::vector<std::string> hostEvents;
    auto host = Function::fromVoid([&](const Values&) { hostEvents.push_back("WP8-WPMoreGames"); });
    runtime().addEventListener("WP8-WPMoreGames", host);
    // Drops the "opened" of the first page; otherwise the check for silence below would fail.
    signals.clear();
    QKMoreGames::open();
    // On this platform the host is asked by an event to show its own page, and no web-view content
    // is made.
    EXPECT_EQ(hostEvents.size(), 1u);
    EXPECT_TRUE(signals.empty()) << "no opened signal on Windows Phone";
    EXPECT_EQ(pages.size(), 1u);
    // Both ways of opening are logged, the host's as well as the page's.
    EXPECT_EQ(countEvents("qk_opened_more_games"), 2u);
}

TEST_F(MoreGamesTest, AMoreGamesNetworkIsShownInsteadOfThePage) {
    auto chartboost = fake("chartboost", {});
    // Added before open(), which prefers a network to the page whenever one can show its offer.
    QKAdsMoreGames::addNetwork(entry({{"name", "chartboost"}}));
    QKMoreGames::open();
    EXPECT_TRUE(pages.empty());
    EXPECT_EQ(calls.back(), "chartboost showMoreGames");
    // The signal is sent in this case too, so listeners need not know which of the two was shown.
    EXPECT_EQ(signals, std::vector<std::string>{"opened"});
}

// Not derived from MoreGamesTest, whose constructor always defines the configuration module.
class MoreGamesWithoutConfigTest : public AdsTest {};

TEST_F(MoreGamesWithoutConfigTest, LoadingWithoutAConfigurationSaysSo) {
    ScopedLogCapture log;
    // A missing configuration is a warning in the log and no exception.
    QKMoreGames::load();
    EXPECT_TRUE(log.contains("WARNING : QKMoreGamesConfig not found"));
}

// The page over the real web-view content and the platform's web view, whose loads a scripted page
// loader answers: addresses with "offline" in them fail with -1009, every other one loads.
class MoreGamesPageTest : public AdsTest {
protected:
    static constexpr const char* kAddress = "https://games.example/?from=freecell";
    // Every address the loader was asked for, in order.
    std::vector<std::string> loads;
    std::vector<std::string> signals;
    Function opened = Function::fromVoid([this](const Values&) { signals.push_back("opened"); });
    Function closed = Function::fromVoid([this](const Values&) { signals.push_back("closed"); });
    // Returning nothing means that the page loaded; an error stands for a failed load. Declared
    // after `loads`, it is destroyed before it, so no load can reach a vector that has gone.
    WebViews::ScopedPageLoader loader{[this](const std::string& url) -> std::optional<WebLoadError> {
        loads.push_back(url);
        if (url.find("offline") != std::string::npos) return WebLoadError{-1009, "offline"};
        return std::nullopt;
    }};

    MoreGamesPageTest() {
        // The content's close button is one of the library's assets.
        const auto closeButton = std::filesystem::path("qklibrary/QKAssets/QKClose_button.png");
        // copy_file does not create folders, so the target's parent is made first.
        std::filesystem::create_directories((testing_support::testFolder("resources") / closeButton).parent_path());
        // A copy left by an earlier test would make the plain call fail, hence overwrite_existing.
        std::filesystem::copy_file(std::filesystem::path(QK_RESOURCE_DIR) / closeButton,
                                   testing_support::testFolder("resources") / closeButton,
                                   std::filesystem::copy_options::overwrite_existing);
        testing_support::setExactScreen();
        // Defined before the library's module list runs, since the list keeps definitions that are
        // already there.
        defineModule("QKConfig.QKMoreGamesConfig", Value(Table::make({{"url", kAddress}})));
        QKModules::defineModules("qklibrary.");
        QKNotification::shared()->register_(Value(AdConstants::kMoreGamesOpenedNotification), Value(opened));
        QKNotification::shared()->register_(Value(AdConstants::kMoreGamesClosedNotification), Value(closed));
    }
    std::shared_ptr<QKContentWebview> page() { return QKMoreGames::openPage().as<QKContentWebview>(); }
    // True for a direct child of the stage; an object that was removed, or is null, gives false.
    bool onStage(const DisplayObjectPtr& object) { return object && object->parent() == &engine().stage(); }
    WebViews& webViews() { return engine().native().webViews(); }
};

TEST_F(MoreGamesPageTest, ThePageShowsOverTheStageAndItsCloseButtonClosesIt) {
    QKMoreGames::open();
    const auto shown = page();
    ASSERT_TRUE(shown) << "the page is the real web-view content";
    // The stage itself is the parent, so the page is not tied to a scene of the game.
    EXPECT_TRUE(onStage(shown));
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->config()->get("title"), Value("More Games"));
    EXPECT_TRUE(shown->header()->isVisible());
    const WebViewPtr view = shown->vantorWebView();
    ASSERT_TRUE(view) << "started";
    // The web view starts where the header ends, which keeps the title and close button uncovered.
    EXPECT_DOUBLE_EQ(view->options().top, QKContentWebview::kHeaderHeight);
    // The load goes through the loop, so the address and `loads` are checked after it has run.
    run(20);
    EXPECT_EQ(view->url(), kAddress);
    EXPECT_EQ(loads, std::vector<std::string>{kAddress});
    EXPECT_EQ(signals, std::vector<std::string>{"opened"});

    // The close button, pressed and released where it stands.
    const double x = shown->closeButton()->x(), y = shown->closeButton()->y();
    // Both touches carry the id 1 and the same place, so they count as one press. The loop runs in
    // between so that press and release are handled one after the other.
    engine().stage().touch(TouchInput{1, "began", x, y, now()});
    run(20);
    engine().stage().touch(TouchInput{1, "ended", x, y, now()});
    run(20);
    // `view` and `shown` still hold their objects, so the state after closing can be read from
    // them.
    EXPECT_TRUE(view->isRemoved());
    EXPECT_FALSE(onStage(shown));
    EXPECT_TRUE(QKMoreGames::openPage().isNil());
    // Exactly one "closed", even though closing involves the button, the content and the web view.
    EXPECT_EQ(signals, (std::vector<std::string>{"opened", "closed"}));
}

TEST_F(MoreGamesPageTest, LinksInThePageAreFilteredAndTheBackKeyAndALoadErrorCloseIt) {
    // One step taken on an open page and what it should leave behind.
    struct Case {
        const char* label;
        // Gets the web view of the page just opened, because each case opens a new one.
        std::function<void(const WebViewPtr&)> act;
        const char* shownAfter;     // the web view's page after the step; nullptr: the page closed
        const char* openedOutside;  // an address handed to the system, or nullptr
        bool alert;
    };
    const auto go = [this](const char* url) {
        // Keeps the pointer and not a copy of the text; the addresses given below are literals,
        // which live as long as the program.
        return [this, url](const WebViewPtr& v) { webViews().request(v, url); };
    };
    const Case cases[] = {
        {"another page of the offer loads", go("https://games.example/page2"), "https://games.example/page2", nullptr,
         false},
        {"a store link stays out, opens the store app and closes the page",
         go("https://play.google.com/store/apps/details?id=com.corvenna.spider"), nullptr,
         "market://details?id=com.corvenna.spider", false},
        {"the close link", go("vantor:close"), nullptr, nullptr, false},
        {"the back key", [this](const WebViewPtr&) { runtime().dispatchKey("back", "up"); }, nullptr, nullptr, false},
        {"a load error alerts and closes", go("https://offline.example/"), nullptr, nullptr, true},
    };
    // Each round opens its own page and has to end with it closed and no alert left, or the next
    // would start from the wrong state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The signals add up across rounds, and the checks expect those of one page.
        signals.clear();
        ScopedLogCapture log;
        QKMoreGames::open();
        const auto shown = page();
        ASSERT_TRUE(shown);
        const WebViewPtr view = shown->vantorWebView();
        ASSERT_TRUE(view);
        run(20);
        // The very function that closes the page is also its back-key entry. It is kept here so
        // that it can be looked for after the page has gone.
        const Function closeAction = shown->finishClosure();
        EXPECT_EQ(QKBackKeyListeners::getSharedInstance()->stack().front(), closeAction);
        c.act(view);
        run(20);
        if (c.shownAfter) {
            EXPECT_EQ(view->url(), c.shownAfter);
            EXPECT_EQ(page(), shown);
            EXPECT_EQ(signals, std::vector<std::string>{"opened"});
            // This page survived its step, so it is closed by hand, after the signals have been
            // compared.
            shown->finish();
        } else {
            // A refused link leaves the address as it was, and that can still be read from the
            // removed view.
            EXPECT_EQ(view->url(), kAddress) << "the view never went to the link";
            EXPECT_TRUE(view->isRemoved());
            EXPECT_TRUE(QKMoreGames::openPage().isNil());
            EXPECT_FALSE(onStage(shown));
            EXPECT_EQ(signals, (std::vector<std::string>{"opened", "closed"}));
        }
        if (c.openedOutside) {
            // Opening an address outside leaves a line in the log, which is where it can be seen.
            EXPECT_TRUE(log.contains(c.openedOutside));
        }
        const auto alerts = engine().native().alerts().openAlerts();
        EXPECT_EQ(alerts.size(), c.alert ? 1u : 0u);
        // An alert outlives its page. Left open, it would be counted in the next round.
        for (const auto& alert : alerts) engine().native().alerts().cancel(alert);
        const auto& backKeys = QKBackKeyListeners::getSharedInstance()->stack();
        // Holds for both branches: whichever way the page closed, its entry must go, or the back
        // key would later call the close action of a dead page.
        EXPECT_TRUE(std::find(backKeys.begin(), backKeys.end(), closeAction) == backKeys.end())
            << "its back-key entry has gone";
    }
}

}  // namespace
}  // namespace qk
