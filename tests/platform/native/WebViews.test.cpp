#include "platform/native/WebViews.hpp"

#include <gtest/gtest.h>

#include "platform/display/DisplayObject.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/system/Loop.hpp"

namespace qk {
namespace {

class WebViewsTest : public ::testing::Test {
protected:
    WebViewPtr make(std::function<bool(const TablePtr&)> answer = {}) {
        return views.create(WebViewOptions{.left = 0, .top = 44, .width = 320, .height = 436},
                            [this, answer](const TablePtr& e) {
                                std::string line = e->get("url").stringOr("?");
                                if (e->has("errorCode")) line += " " + e->get("errorCode").toString();
                                // Recorded before the answer runs, so the event is on the list
                                // even if the answer removes the view.
                                events.push_back(line);
                                // Without an answer function the listener accepts the load.
                                return answer ? answer(e) : true;
                            });
    }

    Loop loop;
    std::shared_ptr<Group> root = std::make_shared<Group>();
    // Refers to loop and root, so both must be declared before it.
    WebViews views{loop, *root};
    std::vector<std::string> events;
};

TEST_F(WebViewsTest, OneEventPerLoadAndTheNextRequestCancelsTheLoadUnderWay) {
    auto view = make();
    views.request(view, "https://a.example/one");
    EXPECT_TRUE(view->isLoading());
    EXPECT_TRUE(events.empty()) << "a load ends on the loop's next turn";
    views.request(view, "https://a.example/two");
    // The cancelled load reports -999 from inside the second request, before any loop step.
    EXPECT_EQ(events, std::vector<std::string>{"https://a.example/one -999"});
    loop.step();
    // The extra step would show up a second event for the same load or a late one for the
    // cancelled load.
    loop.step();
    EXPECT_EQ(events, (std::vector<std::string>{"https://a.example/one -999", "https://a.example/two"}));
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(view->url(), "https://a.example/two");
    ASSERT_TRUE(view->addressText());
    EXPECT_NE(view->addressText()->text().find("https://a.example/two"), std::string::npos)
        << "the stand-in names the page it shows";
}

TEST_F(WebViewsTest, AFalseAnswerOrAFailedLoadKeepsTheViewOnItsPage) {
    // An empty optional means that the page loaded; a WebLoadError becomes the event's errorCode.
    WebViews::ScopedPageLoader loader([](const std::string& url) -> std::optional<WebLoadError> {
        if (url.find("offline") != std::string::npos) return WebLoadError{-1009, "offline"};
        return std::nullopt;
    });
    auto view = make([](const TablePtr& e) { return e->get("url") != Value("https://a.example/refused"); });
    views.request(view, "https://a.example/home");
    // Finishes the first load, so the view has a page to stay on when the cases below are refused
    // or fail.
    loop.step();
    struct Case {
        const char* label;
        const char* url;
        const char* event;
    };
    const Case cases[] = {
        {"listener answers false", "https://a.example/refused", "https://a.example/refused"},
        {"load fails", "https://offline.example/", "https://offline.example/ -1009"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        events.clear();
        views.request(view, c.url);
        loop.step();
        EXPECT_EQ(events, std::vector<std::string>{c.event});
        // url() names the page last accepted, not the address last asked for.
        EXPECT_EQ(view->url(), "https://a.example/home");
    }
    events.clear();
    views.request(view, "mailto:someone");
    {
        // The request was made under the outer loader, which would accept this address. The error
        // appears because the loader is looked up when the load finishes, inside this block.
        WebViews::ScopedPageLoader standIn(nullptr);
        loop.step();
    }
    EXPECT_EQ(events, std::vector<std::string>{"mailto:someone -1002"}) << "the stand-in opens web addresses only";
}

TEST_F(WebViewsTest, ARemovedViewSendsNothingAndLeavesTheDisplay) {
    auto view = make();
    views.request(view, "https://a.example/");
    ASSERT_TRUE(view->view());
    EXPECT_EQ(views.layer()->numChildren(), 1);
    // The load is still pending here. Removing the view must drop it silently, without even the
    // -999 event that a second request would cause.
    views.remove(view);
    loop.step();
    loop.step();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(view->isRemoved());
    EXPECT_EQ(views.layer()->numChildren(), 0);
    views.request(view, "https://a.example/again");
    loop.step();
    EXPECT_TRUE(events.empty()) << "a removed view takes no request";
}

TEST_F(WebViewsTest, AListenerMayRemoveTheViewOnItsEvent) {
    // Declared before make because the lambda captures it by reference and needs the finished
    // pointer when the event comes.
    WebViewPtr view;
    view = make([&](const TablePtr&) {
        views.remove(view);
        return true;
    });
    views.request(view, "https://a.example/");
    // Cancelling the first load sends its event from within this call, and the listener removes
    // the view there. The request must notice that on return and start no second load, so -999 is
    // the only event.
    views.request(view, "https://a.example/second");
    loop.step();
    EXPECT_EQ(events, std::vector<std::string>{"https://a.example/ -999"});
    EXPECT_TRUE(view->isRemoved());
    EXPECT_FALSE(view->isLoading());
}

}  // namespace
}  // namespace qk
