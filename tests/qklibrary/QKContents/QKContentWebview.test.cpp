/*
 * Checks the life of the web page content: its layout, how loads reach the listener, and the three
 * ways it closes. A fake page loader decides by address whether a page loads or fails, so no
 * network is involved. The fixture builds the content without a stack, puts it on the stage and
 * hands back only a weak pointer, which lets tests see when the last owner is gone. Load error,
 * back key and close function all end in the onClose callback, which counts the call and removes
 * the content from the display.
 */
#include "qklibrary/QKContents/QKContentWebview/QKContentWebview.hpp"

#include <gtest/gtest.h>

#include "../KernelTestSupport.hpp"
#include "../ScreenMetricsSupport.hpp"
#include "platform/display/Stage.hpp"
#include "platform/native/Native.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKModules.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

// Pages whose address holds "offline" fail with -1009; the rest load.
class ContentWebviewTest : public EngineTest {
protected:
    std::shared_ptr<QKTimer> timers = QKTimer::load(loop);
    // Scoped to the fixture, so the rule applies from construction until the test ends. An empty
    // result stands for a page that loads.
    WebViews::ScopedPageLoader pages{[](const std::string& url) -> std::optional<WebLoadError> {
        if (url.find("offline") != std::string::npos) return WebLoadError{-1009, "offline"};
        return std::nullopt;
    }};
    std::vector<std::string> heard;
    int closes = 0;
    // What the listener returns for a load; a test sets it to false to refuse the next page.
    bool answer = true;

    // Screen metrics and module names have to be set before a content is built, since the layout
    // checks use the first.
    ContentWebviewTest() {
        testing_support::setExactScreen();
        QKModules::defineModules("qklibrary.");
    }

    Native& native() { return *Native::current(); }

    // Built with no stack, put on the stage and started; the caller may drop it.
    std::weak_ptr<QKContentWebview> open(const std::string& link) {
        auto params = Table::make({{"title", "Page"}, {"link", link}});
        params->set(
            "stylesheet",
            Table::make({{"text", Table::make({{"Title", Table::make({{"font", "native.systemFont"},
                                                                      {"size", 20},
                                                                      {"color", Table::list({1, 1, 1, 1})}})}})}}));
        // Records the address of every load it is asked about and replies with the current answer,
        // read at call time.
        params->set("urlRequestListener", Function([this](const Values& a) -> Values {
                        heard.push_back(arg(a, 1)["url"].stringOr("?"));
                        return {answer};
                    }));
        // Removing the content is left to this callback; without it the content would stay on the
        // stage after closing.
        params->set("onClose", Function::fromVoid([this](const Values& a) {
                        ++closes;
                        if (const auto c = arg(a, 0).as<DisplayObject>()) c->removeSelf();
                    }));
        auto content = QKContentWebview::new_(nullptr, params);
        engine.stage().insert(content);
        QKGameObject::of(Value(content))->start();
        // The local owner ends with the return, so from here the content lives only through the
        // display and its own pending work.
        return content;
    }
};

TEST_F(ContentWebviewTest, DroppedByItsMakerItStaysWhileShownAndClosesOneMillisecondAfterALoadError) {
    const auto weak = open("https://offline.example/page");
    {
        // The strong pointer is confined to this block. Held any longer, it would keep the content
        // alive and the expiry check further down would fail.
        const auto content = weak.lock();
        ASSERT_TRUE(content);
        EXPECT_TRUE(content->isVisible());
        ASSERT_TRUE(content->vantorWebView());
        const WebViewOptions& o = content->vantorWebView()->options();
        // The page starts 44 units below the top of the screen, under the header, and its height
        // is reduced by the same 44.
        EXPECT_DOUBLE_EQ(o.top, QKGlobals::screenTop() + 44);
        EXPECT_DOUBLE_EQ(o.height, QKGlobals::screenHeight() - 44);
        EXPECT_DOUBLE_EQ(o.left, QKGlobals::screenLeft());
    }
    EXPECT_EQ(closes, 0);
    loop.step();  // the load fails, and 1 ms later the content closes
    ASSERT_EQ(native().alerts().openAlerts().size(), 1u);
    EXPECT_EQ(native().alerts().top()->title(), QKI18n::text("QK Internet Error Title"));
    EXPECT_EQ(native().alerts().top()->buttons(), std::vector<std::string>{QKI18n::text("QK Generic Confirm")});
    EXPECT_TRUE(heard.empty()) << "the listener does not hear a failed load";
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(weak.expired()) << "removed from the display and its timer done, nothing holds it";
    // The native view has left its layer too, not just the content that owned it.
    EXPECT_EQ(native().webViews().layer()->numChildren(), 0);
}

TEST_F(ContentWebviewTest, ACancelledLoadGoesToTheListenerWhoseAnswerTheViewFollows) {
    const auto weak = open("https://a.example/first");
    const auto content = weak.lock();
    const WebViewPtr view = content->vantorWebView();
    // Asks for a second page as a link in the page would. The listener has heard the first load as
    // well, so both addresses are expected.
    native().webViews().request(view, "https://a.example/second");
    run(50);
    EXPECT_EQ(heard, (std::vector<std::string>{"https://a.example/first", "https://a.example/second"}));
    EXPECT_TRUE(native().alerts().openAlerts().empty());
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(view->url(), "https://a.example/second");
    answer = false;
    native().webViews().request(view, "https://a.example/kept-out");
    run(50);
    // The refused address must not replace the url, and refusing must not close the content.
    EXPECT_EQ(view->url(), "https://a.example/second") << "a false answer keeps the view on its page";
    EXPECT_TRUE(content->isVisible());
}

TEST_F(ContentWebviewTest, TheBackKeyClosesItThenGoesBackToTheListenerBelow) {
    int below = 0;
    const Function under([&below](const Values&) -> Values {
        ++below;
        return {true};
    });
    // Inserted first, so that the web content's listener comes before it.
    QKBackKeyListeners::getSharedInstance()->insertBackKeyListener(under);
    const auto weak = open("https://a.example/");
    run(50);
    EXPECT_TRUE(runtime.dispatchKey("back", "up"));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(below, 0);
    // Checked without running time on: closing by the back key leaves nothing behind that holds
    // the content.
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(runtime.dispatchKey("back", "up"));
    EXPECT_EQ(below, 1);
    EXPECT_EQ(closes, 1);
    QKBackKeyListeners::getSharedInstance()->removeBackKeyListener(under);
}

TEST_F(ContentWebviewTest, TheCloseButtonSitsAtTheRightOfTheHeaderAndClosesIt) {
    const auto content = open("https://a.example/").lock();
    ASSERT_TRUE(content->closeButton());
    EXPECT_DOUBLE_EQ(content->closeButton()->y(), QKGlobals::screenTop() + 22);
    // The button's x is its centre, so adding half its width must give the right edge of the
    // screen.
    EXPECT_DOUBLE_EQ(content->closeButton()->x() + content->closeButton()->contentWidth() / 2,
                     QKGlobals::screenRight());
    // Calls the closing function directly, not through a touch on the button. The strong pointer
    // held here allows the content to be examined after its removal.
    content->finishClosure().call();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(content->isVisible());
    EXPECT_FALSE(content->vantorWebView());
}

}  // namespace
}  // namespace qk
