/*
 * Checks the links to the terms of service and the privacy policy: the addresses they open, their
 * layout and underline, and the web page that a finished touch brings up. The fixture subscribes
 * to the webview open and close notifications and logs them in one list, so a test can follow a
 * touch from the link through the page on the stage to its closing. Screen metrics and modules are
 * set up before that subscription. Two snapshots at the end cover the drawn result.
 */
#include "qklibrary/QKLegalLinks.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "ScreenMetricsSupport.hpp"
#include "SnapshotSupport.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/native/Native.hpp"
#include "qklibrary/QKContents/QKContentWebview/QKContentWebview.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKModules.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

class LegalLinksTest : public EngineTest {
protected:
    std::shared_ptr<QKTimer> timers = QKTimer::load(loop);
    std::vector<std::string> signals;
    TablePtr observer = Table::make();
    TablePtr definition;
    Subscription hub;

    LegalLinksTest() {
        testing_support::setExactScreen();
        QKModules::defineModules("qklibrary.");
        // The phase is captured as a bare pointer, which holds because both calls below pass
        // string literals.
        auto heard = [this](const char* phase) {
            return Function::fromVoid(
                [this, phase](const Values&) { signals.push_back(std::string("webview ") + phase); });
        };
        definition = Table::make(
            {{"QKLegalLinks",
              Table::make({{"webview", Table::make({{"open", heard("open")}, {"close", heard("close")}})}})}});
        // As the last member declared, hub is destroyed first, before the tables and the signals
        // list that the handlers write to.
        hub = QKNotification::shared()->subscribe(Value(definition), Value(observer));
    }

    static bool touch(const GroupPtr& link, const char* phase) {
        // The group holds the text, the hit rectangle and the underline.
        return link->child(2)->dispatchEvent(Table::make({{"name", "touch"}, {"phase", phase}}));
    }
    // Searches from the last child down, so the page inserted latest is found first; null means
    // that no page is on the stage. Child indices start at 1.
    std::shared_ptr<QKContentWebview> shownPage() {
        for (int i = engine.stage().numChildren(); i >= 1; --i) {
            if (auto page = std::dynamic_pointer_cast<QKContentWebview>(engine.stage().child(i))) return page;
        }
        return nullptr;
    }
};

// rfind with position 0 matches at the start only, so a result of 0 means that the address begins
// with the expected base.
TEST_F(LegalLinksTest, AddressesCarryTheEscapedBundleIdAndTheLocale) {
    const std::string tos = QKLegalLinks::getTermsOfServiceUrl();
    const std::string pp = QKLegalLinks::getPrivacyPolicyUrl();
    EXPECT_EQ(tos.rfind(std::string(QKLegalLinks::kDefaultTermsOfServiceBase) + "/?app=", 0), 0u) << tos;
    EXPECT_EQ(pp.rfind(std::string(QKLegalLinks::kDefaultPrivacyPolicyBase) + "/?app=", 0), 0u) << pp;
    EXPECT_NE(tos.find("&locale="), std::string::npos);
    // The base is looked up on each call: once the config holds its own address, the next call
    // uses it, with the same query appended.
    QKGlobals::setConfigQK(Table::make({{"termsOfServiceUrl", "https://maker.example/tos"}}));
    EXPECT_EQ(QKLegalLinks::getTermsOfServiceUrl().rfind("https://maker.example/tos/?app=", 0), 0u);
}

// The phases before the end are consumed, so dispatchEvent returns true, yet they neither open a
// page nor signal anything.
TEST_F(LegalLinksTest, OnlyTheEndOfATouchOpensThePageOnceAndItsCloseSignals) {
    const GroupPtr link = QKLegalLinks::newPrivacyPolicy();
    for (const char* phase : {"began", "moved"}) {
        SCOPED_TRACE(phase);
        EXPECT_TRUE(touch(link, phase)) << "swallowed";
        EXPECT_FALSE(shownPage());
    }
    EXPECT_TRUE(signals.empty());
    EXPECT_TRUE(touch(link, "ended"));
    // This shared pointer keeps the page alive after it closes, so that its missing parent can
    // still be checked at the end.
    const auto page = shownPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(signals, std::vector<std::string>{"webview open"});
    EXPECT_EQ(page->config()->get("link"), Value(QKLegalLinks::getPrivacyPolicyUrl()));
    EXPECT_EQ(page->config()->get("title"), QKI18n::translate(Value("QKLegalLinks Privacy Policy")));
    ASSERT_TRUE(page->vantorWebView());
    // The address is compared only after the loop has run for 50 ms.
    run(50);
    EXPECT_EQ(page->vantorWebView()->url(), QKLegalLinks::getPrivacyPolicyUrl());
    EXPECT_TRUE(runtime.dispatchKey("back", "up"));
    EXPECT_EQ(signals, (std::vector<std::string>{"webview open", "webview close"}));
    EXPECT_FALSE(page->parent()) << "closed, it leaves the display";
}

// Positions are centres, so an edge lies at x plus or minus half the width. With a joining word 20
// wide at 0 and terms 100 wide, the terms link is centred at 60 and spans 10 to 110.
TEST_F(LegalLinksTest, BothLinksOnOneLineOrWithThePrivacyLinkAbove) {
    struct Case {
        const char* label;
        Value breakLine;
        Value align;
    };
    const Case cases[] = {{"one line", Value(), Value()},
                          {"break, left", Value(true), Value("left")},
                          {"break, right", Value(true), Value("right")},
                          {"break, center", Value(true), Value("center")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const GroupPtr both = QKLegalLinks::newPrivacyPolicyAndTermsOfService(
            Table::make({{"breakLine", c.breakLine}, {"alignPolicy", c.align}}));
        ASSERT_EQ(both->numChildren(), 3);
        const DisplayObjectPtr joining = both->child(1);
        const DisplayObjectPtr privacy = both->child(2);
        const DisplayObjectPtr terms = both->child(3);
        const double jw = joining->contentWidth();
        const double pw = privacy->contentWidth();
        const double tw = terms->contentWidth();
        EXPECT_DOUBLE_EQ(joining->x(), 0);
        EXPECT_DOUBLE_EQ(terms->x() - tw / 2, jw / 2) << "the terms link starts where the joining word ends";
        // The first case passes an empty Value for breakLine, which is not truthy and so selects
        // the one-line layout.
        if (!c.breakLine.truthy()) {
            EXPECT_DOUBLE_EQ(privacy->x() + pw / 2, -jw / 2) << "the privacy link ends where the joining word starts";
            EXPECT_DOUBLE_EQ(privacy->y(), 0);
            continue;
        }
        EXPECT_DOUBLE_EQ(privacy->y(), -joining->contentHeight());
        const std::string align = c.align.asString();
        // With a privacy link 80 wide and the widths above, left puts its centre at 30 (left edge
        // -10), right at 70 (right edge 110, level with the terms link), and center at 0.
        if (align == "left") EXPECT_DOUBLE_EQ(privacy->x() - pw / 2, -jw / 2);
        if (align == "right") EXPECT_DOUBLE_EQ(privacy->x() + pw / 2, terms->x() + tw / 2);
        if (align == "center") EXPECT_DOUBLE_EQ(privacy->x(), 0);
    }
}

TEST_F(LegalLinksTest, TheUnderlineFollowsTheStyle) {
    const GroupPtr plain = QKLegalLinks::newTermsOfService(Table::make(
        {{"stylesheet",
          Table::make(
              {{"text", Table::make({{"ExternalLink", Table::make({{"color", Table::list({1, 0, 0, 1})}})}})}})}}));
    // Child 3 is the underline. It takes its colour from the ExternalLink text style and its
    // length from the text, child 1.
    const auto line = std::dynamic_pointer_cast<Line>(plain->child(3));
    ASSERT_TRUE(line);
    EXPECT_DOUBLE_EQ(line->strokeWidth(), 1.5);
    EXPECT_EQ(line->strokeColor().r, 1);
    EXPECT_EQ(line->strokeColor().g, 0);
    EXPECT_DOUBLE_EQ(line->contentWidth(), plain->child(1)->contentWidth());
}

TEST_F(LegalLinksTest, SnapshotOfThePrivacyPageAndTheLinksUnderIt) {
    auto paper = std::make_shared<Rect>(QKGlobals::screenWidth(), QKGlobals::screenHeight());
    paper->setPosition(QKGlobals::centerX(), QKGlobals::centerY());
    // Inserted before the links, so that the paper lies behind them in the snapshot.
    engine.stage().insert(paper);
    const GroupPtr both = QKLegalLinks::newPrivacyPolicyAndTermsOfService(Table::make({{"breakLine", true}}));
    both->setPosition(QKGlobals::centerX(), QKGlobals::centerY());
    engine.stage().insert(both);
    run(50);
    testing_support::expectSnapshot("qklegallinks-links");
    // child() gives a display object, while touch needs the group in order to reach its hit
    // rectangle.
    touch(std::dynamic_pointer_cast<Group>(both->child(2)), "ended");
    run(50);
    testing_support::expectSnapshot("qkcontentwebview-privacy");
}

}  // namespace
}  // namespace qk
