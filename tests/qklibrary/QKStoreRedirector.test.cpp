/*
 * Checks which way a redirect takes for the store of the current run: a native popup first, then,
 * for the one store that has it, a web page when the popup cannot be shown. The answer tells
 * whether either of them opened. The base fixture records the popups asked for and the addresses
 * opened, and its two switches, storePopupShows and openerWorks, decide whether each attempt
 * succeeds.
 */
#include "qklibrary/QKStoreRedirector.hpp"

#include <gtest/gtest.h>

#include "RatingTestSupport.hpp"
#include "platform/native/Native.hpp"
#include "qklibrary/QKGlobals.hpp"

namespace qk {
namespace {

using testing_support::RatingTest;

class StoreRedirectorTest : public RatingTest {
protected:
    // A run of a build for one store (the store is chosen once per run).
    void runForStore(const TablePtr& flags) {
        // Has to come before the flags are set, since a store chosen earlier in the same run would
        // still stand.
        restartRun();
        QKGlobals::setQKStore(flags);
    }

    // The three fields reach the popup options as iOSAppId, nookAppEAN and androidAppPackageName,
    // in this order.
    const QKStoreRedirector::StoreRecord app{"123456", "2940001", "com.vantor.freecell"};
};

TEST_F(StoreRedirectorTest, EachStoreShowsItsPopupOrFallsBackToItsWebPage) {
    const std::string amazonPage = "http://www.amazon.com/gp/mas/dl/android?p=com.vantor.freecell";
    // `opened` lists attempts and `answer` tells success, so the two can differ: when popup and
    // opener both fail, one address is recorded and the answer is still false.
    struct Case {
        const char* label;
        TablePtr flags;
        bool popupShows;
        bool openerWorks;
        bool askedPopup;
        std::vector<std::string> opened;
        bool answer;
    };
    const std::vector<Case> cases = {
        {"apple", Table::make({{"apple", true}}), true, true, true, {}, true},
        {"apple, popup fails", Table::make({{"apple", true}}), false, true, true, {}, false},
        {"google", Table::make({{"google", true}}), true, true, true, {}, true},
        {"google, popup fails: no web page", Table::make({{"google", true}}), false, true, true, {}, false},
        {"amazon", Table::make({{"amazon", true}}), true, true, true, {}, true},
        {"amazon, popup fails", Table::make({{"amazon", true}}), false, true, true, {amazonPage}, true},
        {"amazon, popup and opener fail", Table::make({{"amazon", true}}), false, false, true, {amazonPage}, false},
        {"the last flag set wins",
         Table::make({{"apple", true}, {"amazon", true}}),
         false,
         true,
         true,
         {amazonPage},
         true},
        {"microsoft", Table::make({{"microsoft", true}}), true, true, false, {}, false},
        {"no store", Table::make(), true, true, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        runForStore(c.flags);
        // The recorders add up over the loop; emptied here, they show only what this case asked
        // for.
        popups.clear();
        openedURLs.clear();
        storePopupShows = c.popupShows;
        openerWorks = c.openerWorks;
        EXPECT_EQ(QKStoreRedirector::redirect(app), c.answer);
        EXPECT_EQ(popups.size(), c.askedPopup ? 1u : 0u);
        EXPECT_EQ(openedURLs, c.opened);
    }
}

TEST_F(StoreRedirectorTest, ThePopupNamesTheAppAndOnlyTheCurrentStore) {
    runForStore(Table::make({{"google", true}}));
    ASSERT_TRUE(QKStoreRedirector::redirect(app));
    ASSERT_EQ(popups.size(), 1u);
    const auto& [name, options] = popups[0];
    EXPECT_EQ(name, "appStore");
    EXPECT_EQ(options["iOSAppId"], Value("123456"));
    EXPECT_EQ(options["nookAppEAN"], Value("2940001"));
    EXPECT_EQ(options["androidAppPackageName"], Value("com.vantor.freecell"));
    // The record holds ids for other stores too, yet the list names just the store of this run.
    // `deepEqual` is used because the two lists are separate tables with equal contents.
    EXPECT_TRUE(deepEqual(options["supportedAndroidStores"], Value(Table::list({"google"}))));
}

TEST_F(StoreRedirectorTest, TheWebPageKeepsThePackageInsideItsQuery) {
    struct Case {
        const char* store;
        const char* package;
        std::string url;
    };
    // Characters with a meaning in an address are escaped: "&" becomes %26, "=" %3D, "#" %23 and
    // "/" %2F, while dots stay. Left as they are, "&b=1" would start a second query parameter and
    // "#" would end the query. An empty package gives an empty address, as does a store without a
    // web page.
    const std::vector<Case> cases = {
        {"amazon", "com.vantor.freecell", "http://www.amazon.com/gp/mas/dl/android?p=com.vantor.freecell"},
        {"amazon", "a&b=1#x/../y", "http://www.amazon.com/gp/mas/dl/android?p=a%26b%3D1%23x%2F..%2Fy"},
        {"amazon", "", ""},
        {"google", "com.vantor.freecell", ""},
        {"apple", "com.vantor.freecell", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.store) + " " + c.package);
        EXPECT_EQ(QKStoreRedirector::webFallbackURL(c.store, c.package), c.url);
    }
}

TEST_F(StoreRedirectorTest, TheModuleReadsItsStoreRecordAndAnswersWhetherAPageOpened) {
    runForStore(Table::make({{"amazon", true}}));
    // With the popup failing, the true answer below can only come from the web page.
    storePopupShows = false;
    const Value module = QKStoreRedirector::makeModule();
    // The appleID goes in as a number and must arrive in the popup options as the text "123456";
    // the record may also leave out the remaining id.
    const Values answer = module["redirect"].asFunction()(
        {Value(Table::make({{"appleID", 123456}, {"bundleID", "com.vantor.freecell"}}))});
    EXPECT_EQ(arg(answer, 0), Value(true));
    EXPECT_EQ(popups.at(0).second["iOSAppId"], Value("123456"));
    EXPECT_EQ(openedURLs, std::vector<std::string>{"http://www.amazon.com/gp/mas/dl/android?p=com.vantor.freecell"});
}

TEST_F(StoreRedirectorTest, WithoutReplacementTheDesktopStandInShowsTheStorePage) {
    // An empty set of functions takes away the fixture's replacements, so the redirect raises an
    // alert and the popup recorder stays empty.
    QKStoreRedirector::setNativeStorePages({});
    EXPECT_TRUE(QKStoreRedirector::redirect({"123456", "", ""}));
    AlertPtr alert = engine().native().alerts().top();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Store page");
    EXPECT_NE(alert->message().find("App Store id 123456"), std::string::npos);
    EXPECT_TRUE(popups.empty());
}

}  // namespace
}  // namespace qk
