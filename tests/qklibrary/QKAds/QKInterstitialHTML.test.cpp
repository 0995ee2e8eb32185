/*
 * Checks the interstitial that fetches an HTML page, writes it to a file and shows it in a web
 * popup under a close button. Plain tests cover the pure parts: how parameters are encoded and
 * which addresses the popup may load, refuse or hand on as a click-through. The fixture runs a
 * real engine against a local HTTP server, and its callbacks record closes, click-throughs and
 * opened addresses in `events`. Fetches finish only when awaitAnswers pumps the HTTP queue and the
 * loop, and a click-through takes effect 10 ms after the navigation. The last test reaches the
 * same module through its table interface.
 */
#include "qklibrary/QKAds/QKInterstitialHTML.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "../SnapshotSupport.hpp"
#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/display/Stage.hpp"
#include "platform/native/WebPopup.hpp"
#include "platform/net/Http.hpp"
#include "platform/system/Files.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKModules.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStoreRedirector.hpp"
#include "qklibrary/QKTimer.hpp"
#include "qklibrary/QKUI.hpp"
#include "support/TempDir.hpp"
#include "support/TestServer.hpp"

namespace qk {
namespace {

namespace fs = std::filesystem;
using QKInterstitialHTML::UrlDecision;

// An address on which nothing listens: the port stays bound, never listened on, for the life of the
// object, so a connection to it is refused at once.
class RefusingPort {
public:
    // The zeroed address leaves the port at 0, so the system picks a free one and getsockname
    // reads back which. There is no call to listen, so connections are refused while the socket
    // keeps other programs off the port.
    RefusingPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // getsockname takes the buffer size in this variable and overwrites it with the size used,
        // so it must be set first.
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        // The port is stored in network byte order and has to be converted before it is printed
        // into an address.
        port_ = ntohs(addr.sin_port);
    }
    ~RefusingPort() { ::close(fd_); }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// The folder carries the running test's name and is emptied first, so a page written by an earlier
// run cannot be mistaken for a new one. It needs a test in progress, since it asks gtest for the
// current one.
EngineOptions freshRun() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path folder = qk::test::processTempDir("qk-html-interstitial-tests") / info->name();
    fs::remove_all(folder);
    EngineOptions options;
    options.dataDir = folder.string();
    return options;
}

class QKInterstitialHTMLTest : public ::testing::Test {
protected:
    // The members declared below are already built when this body runs, so the engine's loop and
    // the server can be used here.
    QKInterstitialHTMLTest() {
        QKGlobals::setConfigQK(Table::make({{"debug", true}, {"libPath", "qklibrary."}}));
        QKTimer::load(engine.loop());
        QKStoreRedirector::NativeStorePages pages;
        // Records the address instead of leaving the process, and returns true to report that it
        // was opened.
        pages.openURL = [this](const std::string& url) {
            events.push_back("opened " + url);
            return true;
        };
        QKStoreRedirector::setNativeStorePages(pages);
        // The handler reads `page` at the time of the request, so a test can change what the
        // server sends next. The other two routes have fixed answers.
        server.route("/page", [this](const test::TestRequest&) { return html(page); });
        server.route("/empty", html(""));
        // One byte more than the limit, the smallest page that is too large.
        server.route("/huge", html(std::string(QKInterstitialHTML::kMaxPageBytes + 1, 'x')));
    }

    static test::TestAnswer html(std::string body) {
        test::TestAnswer answer;
        answer.body = std::move(body);
        answer.contentType = "text/html";
        return answer;
    }
    // Sets the module up with recording callbacks.
    void init(const std::string& url, const char* type = "GET", Value params = Value()) {
        auto options = Table::make({{"requestUrl", url}, {"requestType", type}});
        // Without parameters the key is left out altogether rather than set to nil.
        if (!params.isNil()) options->set("requestParams", params);
        // Both callbacks capture the fixture and not the module, so they go on recording after a
        // test drops or replaces `module`.
        module->init(
            Value(options), [this] { events.emplace_back("clickThrough"); }, [this] { events.emplace_back("close"); });
    }
    // Shows, waits for the answer, and answers what onResult said (nothing when it was not called).
    std::optional<bool> show() {
        // The callback writes to this local, so the answers are awaited before it goes out of
        // scope. An empty optional tells "never called" from "called with false".
        std::optional<bool> result;
        module->showInterstitial("menu", [&result](bool shown) { result = shown; });
        awaitAnswers();
        return result;
    }
    void awaitAnswers() {
        // An answer is taken from the HTTP queue and then delivered by a loop step, which may
        // start another request, hence the loop. It gives up after 200 rounds of at most 5 s, and
        // a last step runs what the final answer left behind.
        Http& http = engine.http();
        for (int i = 0; i < 200 && http.pendingCount() > 0; ++i) {
            static_cast<void>(http.waitForAnswer(std::chrono::seconds(5)));
            engine.loop().step();
        }
        engine.loop().step();
        // A fatal assertion leaves only this helper, so the calling test continues after the
        // failure is recorded.
        ASSERT_EQ(http.pendingCount(), 0u) << "a request was never answered";
    }
    // A file that cannot be read gives an empty string, the same as an empty page.
    std::string storedPage() {
        const auto read = engine.files().read(QKInterstitialHTML::kPageFile, BaseDirectory::Temporary);
        return read ? read.value : std::string();
    }
    void touch(const char* phase, double x, double y) {
        engine.stage().touch(TouchInput{1, phase, x, y, engine.loop().now()});
    }

    // Declared first and therefore destroyed last, so the server and the module go while the
    // engine still exists.
    Engine engine{freshRun()};
    test::TestServer server;
    std::string page = "<html><body><h1>Spring sale</h1></body></html>";
    // Held by shared pointer because a pending click-through must be able to keep the module
    // alive, which one test checks through a weak pointer.
    std::shared_ptr<QKInterstitialHTML::Module> module = std::make_shared<QKInterstitialHTML::Module>();
    std::vector<std::string> events;
};

TEST(QKInterstitialHTMLForm, AGetValueIsFormEncodedBytewiseAndAPostBodyIsSentAsItIs) {
    struct Case {
        const char* label;
        std::string value;
        std::string encoded;
    };
    // A line break is expanded whatever stands before it. In "\r\n" the first byte gives %0D on
    // its own and the second gives %0D%0A, which makes %0D%0D%0A.
    const std::vector<Case> cases = {
        {"letters and digits stay", "Az09", "Az09"},
        {"a space becomes a plus", "a b", "a+b"},
        {"an ampersand is its percent code", "a&b", "a%26b"},
        {"a line break becomes a carriage return and a line break", "a\nb", "a%0D%0Ab"},
        {"a carriage return before a line break is kept", "a\r\nb", "a%0D%0D%0Ab"},
        {"non-ASCII bytes one by one, upper case", "\xc3\xa9", "%C3%A9"},
        {"punctuation and the plus itself", "-_.~+=?/", "%2D%5F%2E%7E%2B%3D%3F%2F"},
        {"an empty value", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(QKInterstitialHTML::encodeValue(c.value), c.encoded);
    }

    struct Request {
        const char* label;
        QKInterstitialHTML::Parameters parameters;
        std::string address;
        std::string body;
    };
    // The same two parameters go through both forms. The address gets encoded values, so "free
    // cell" becomes "free+cell", while the body joins the values byte for byte. Both keep the
    // ampersand after the last parameter.
    const std::vector<Request> requests = {
        {"no parameters end the address in a question mark", {}, "http://ads.example/p?", ""},
        {"every parameter ends in an ampersand, names as they are",
         {{"app", "free cell"}, {"q", "a&b"}},
         "http://ads.example/p?app=free+cell&q=a%26b&",
         "app=free cell&q=a&b&"},
    };
    for (const auto& r : requests) {
        SCOPED_TRACE(r.label);
        EXPECT_EQ(QKInterstitialHTML::getAddress("http://ads.example/p", r.parameters), r.address);
        EXPECT_EQ(QKInterstitialHTML::postBody(r.parameters), r.body);
    }
}

TEST(QKInterstitialHTMLForm, ThePopupLoadsOnlyFilesInsideThePagesFolderAndClicksThroughOtherAddresses) {
    // Nothing here creates this folder or its files, so the expected decisions cannot depend on
    // their being on disk.
    const fs::path folder = "/data/tmp";
    struct Case {
        const char* label;
        std::string url;
        UrlDecision decision;
    };
    const std::vector<Case> cases = {
        {"the page", "file:///data/tmp/interstitialHTML.html", UrlDecision::load},
        {"a picture in a subfolder", "file:///data/tmp/img/a.png", UrlDecision::load},
        {"a query and a fragment", "file:///data/tmp/a.html?x=1#top", UrlDecision::load},
        {"escapes that stay inside", "file:///data/tmp/my%20page.html", UrlDecision::load},
        {"the local host named", "file://localhost/data/tmp/a.html", UrlDecision::load},
        {"an upper-case scheme", "FILE:///data/tmp/a.html", UrlDecision::load},
        {"another folder", "file:///etc/passwd", UrlDecision::refuse},
        {"climbing out", "file:///data/tmp/../secrets/key", UrlDecision::refuse},
        {"climbing out by escapes", "file:///data/tmp/%2E%2E/secrets/key", UrlDecision::refuse},
        {"a folder whose name starts the same", "file:///data/tmpx/a.html", UrlDecision::refuse},
        {"the folder itself", "file:///data/tmp/", UrlDecision::refuse},
        {"another host", "file://elsewhere/data/tmp/a.html", UrlDecision::refuse},
        {"a NUL byte", "file:///data/tmp/a%00.html", UrlDecision::refuse},
        {"a broken escape", "file:///data/tmp/a%G1.html", UrlDecision::refuse},
        {"a relative path", "file://data/tmp/a.html", UrlDecision::refuse},
        {"a web address", "https://ads.example/offer", UrlDecision::clickThrough},
        {"a store address", "market://details?id=x", UrlDecision::clickThrough},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(QKInterstitialHTML::decideUrl(c.url, folder), c.decision);
    }
}

TEST_F(QKInterstitialHTMLTest, APageFetchedByGetOrPostIsWrittenThenShownUnderItsCloseButton) {
    struct Case {
        const char* label;
        const char* type;
        std::string target;
        std::string body;
    };
    // Both cases send the value "a b&c". The address carries it as "a+b%26c", the POST body
    // carries it unchanged, and a POST leaves the target without a question mark.
    const std::vector<Case> cases = {
        {"GET", "GET", "/page?offer=a+b%26c&", ""},
        {"POST", "POST", "/page", "offer=a b&c&"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The server keeps its requests from case to case, so the check is for one more than
        // before rather than for a fixed number.
        const std::size_t before = server.requests().size();
        // The same module is set up again for each case, so this also shows that a new init
        // replaces the address, method and parameters.
        init(server.url("/page"), c.type, Value(Table::make({{"offer", "a b&c"}})));
        EXPECT_EQ(show(), std::optional<bool>(true));
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), before + 1);
        const auto& sent = requests.back();
        EXPECT_EQ(sent.method, c.type);
        EXPECT_EQ(sent.target, c.target);
        EXPECT_EQ(sent.body, c.body);
        if (std::string(c.type) == "POST") {
            EXPECT_EQ(sent.headers.at("content-type"), "application/x-www-form-urlencoded");
            EXPECT_EQ(sent.headers.at("accept"), "text/html");
        }
        EXPECT_EQ(storedPage(), page);
        ASSERT_TRUE(module->isShowing());
        ASSERT_TRUE(module->popup());
        EXPECT_TRUE(module->popup()->isVisible());
        EXPECT_EQ(module->popup()->address(), std::optional<std::string>(QKInterstitialHTML::kPageFile));
        const auto button = std::dynamic_pointer_cast<QKUI::Button>(module->closeButton());
        ASSERT_TRUE(button);
        EXPECT_EQ(button->id, Value("closeBtn"));
        EXPECT_EQ(button->parent(), module->overlay().get());
        // Children are numbered from 1 and drawn in order, so the one at numChildren() is the
        // topmost. A button below the page could be covered by it.
        EXPECT_EQ(module->overlay()->child(module->overlay()->numChildren()), module->closeButton())
            << "the button lies above the page";
        const auto m = QKGlobals::screenMetrics();
        EXPECT_DOUBLE_EQ(button->x(), m.screenRight - 22);
        EXPECT_DOUBLE_EQ(button->y(), m.screenTop + 22);
        // The tap lands on the button's own position, 22 units in from the top right corner. It
        // takes both phases, and by the time the second returns the interstitial is closed.
        touch("began", m.screenRight - 22, m.screenTop + 22);
        touch("ended", m.screenRight - 22, m.screenTop + 22);
        EXPECT_FALSE(module->isShowing());
        EXPECT_EQ(events, std::vector<std::string>{"close"});
        // Emptied for the next case, which again expects a single "close".
        events.clear();
    }
}

TEST_F(QKInterstitialHTMLTest, TheShownPageSnapshot) {
    init(server.url("/page"));
    // A fatal check, so that no snapshot is compared when the page did not show.
    ASSERT_EQ(show(), std::optional<bool>(true));
    testing_support::expectSnapshot("ads-html-interstitial");
}

TEST_F(QKInterstitialHTMLTest, AFailedFetchOrWriteAnswersFalseShowsNothingAndClearsTheCachedFlag) {
    // Has to live as long as the loop below, because the port refuses connections only while this
    // object holds it.
    RefusingPort refusing;
    struct Case {
        const char* label;
        std::string url;
        bool unwritable;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"an empty answer", server.url("/empty"), false, "the page came empty"},
        {"one byte past the bound", server.url("/huge"), false, "the page could not be fetched"},
        {"a refused connection", refusing.url("/page"), false, "the page could not be fetched"},
        {"an address that is no web address", "ftp://ads.example/page", false, "the page could not be fetched"},
        {"a page that cannot be written", server.url("/page"), true, "the page could not be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScopedLogCapture log;
        // A good page is cached first, so the flag is true before the failing address is tried. A
        // false flag afterwards then means it was cleared, not that it had never been set.
        init(server.url("/page"));
        module->cacheScreen("menu");
        awaitAnswers();
        ASSERT_TRUE(module->isCached());
        const fs::path pagePath = engine.files().directory(BaseDirectory::Temporary) / QKInterstitialHTML::kPageFile;
        // A folder with the page's name makes the write fail without relying on file permissions,
        // which would not stop a privileged user. The file has to go first, since a folder cannot
        // be created over it.
        if (c.unwritable) {
            fs::remove(pagePath);
            fs::create_directory(pagePath);
        }

        // Counted after the good page was cached and before the failure, so any overlay left
        // behind would show as a difference.
        const int children = engine.stage().numChildren();
        init(c.url);
        module->cacheScreen("menu");
        awaitAnswers();
        EXPECT_FALSE(module->isCached());
        // With the flag cleared, showing has to fetch again. That second attempt fails in the same
        // way and is answered with false.
        EXPECT_EQ(show(), std::optional<bool>(false));
        EXPECT_FALSE(module->isShowing());
        EXPECT_EQ(engine.stage().numChildren(), children) << "nothing shows";
        EXPECT_TRUE(events.empty());
        EXPECT_TRUE(log.contains(std::string("QKInterstitialHTML: ") + c.logged));
        // Gives the name back, so that a case after this one could write its page again.
        if (c.unwritable) fs::remove_all(pagePath);
    }
}

TEST_F(QKInterstitialHTMLTest, ACachedPageShowsAtOnceWithoutAFetchUntilACacheFails) {
    init(server.url("/page"));
    module->cacheScreen("menu");
    awaitAnswers();
    ASSERT_TRUE(module->isCached());
    const std::size_t fetched = server.requests().size();
    // Changed once the first page is cached. A hidden second fetch would store this text, and the
    // check of the stored page would catch it.
    page = "<html>a later page</html>";
    std::optional<bool> result;
    // Calls the module directly rather than through show(), which would pump the loop and hide
    // whether the answer came within the call.
    module->showInterstitial("menu", [&](bool shown) { result = shown; });
    EXPECT_EQ(result, std::optional<bool>(true)) << "answered before the call returns";
    EXPECT_TRUE(module->isShowing());
    EXPECT_EQ(server.requests().size(), fetched);
    EXPECT_EQ(storedPage(), "<html><body><h1>Spring sale</h1></body></html>");
}

TEST_F(QKInterstitialHTMLTest, ALinkClosesAsAClickThroughAfterTenMsAndOnlyThePagesOwnFilesLoad) {
    ScopedLogCapture log;
    init(server.url("/page"));
    ASSERT_EQ(show(), std::optional<bool>(true));
    WebPopup* popup = module->popup();
    ASSERT_TRUE(popup);
    // Taken from the engine, because the folder lies below the data directory made for this test.
    const std::string folder = engine.files().directory(BaseDirectory::Temporary).string();

    // No such picture is written; a true result means that the address may load, not that the file
    // was found.
    EXPECT_TRUE(popup->navigate("file://" + folder + "/img/banner.png")) << "the page's own files load";
    EXPECT_TRUE(module->isShowing());

    // Starts with the right folder but climbs out of it, so a check on the beginning of the text
    // alone would let it pass.
    const std::string outside = "file://" + folder + "/../documents/settings.json";
    EXPECT_FALSE(popup->navigate(outside));
    // Twice the 10 ms delay of a click-through, so one that was wrongly scheduled would have taken
    // effect by now.
    engine.loop().runFor(20);
    EXPECT_TRUE(module->isShowing()) << "a file elsewhere neither loads nor closes the interstitial";
    EXPECT_TRUE(events.empty()) << "nor is it opened";

    // The stand-in closed its panel on the refusal; the page comes back to follow a link.
    ASSERT_EQ(show(), std::optional<bool>(true));
    // Fetched again after the second show instead of keeping the earlier pointer, which the module
    // need not still be using.
    popup = module->popup();
    EXPECT_FALSE(popup->navigate("https://ads.example/offer"));
    // 8 ms is short of the delay; the 10 ms that follow make 18 and take it past.
    engine.loop().runFor(8);
    EXPECT_TRUE(module->isShowing()) << "not before 10 ms";
    EXPECT_TRUE(events.empty());
    engine.loop().runFor(10);
    EXPECT_FALSE(module->isShowing());
    // The callback comes before the address is opened, and there is no "close" entry: a
    // click-through ends the interstitial without counting as a close.
    EXPECT_EQ(events, (std::vector<std::string>{"clickThrough", "opened https://ads.example/offer"}));
}

TEST_F(QKInterstitialHTMLTest, TheClickThroughTimerIsTrackedAndHoldsTheModule) {
    ScopedLogCapture log;
    init(server.url("/page"));
    ASSERT_EQ(show(), std::optional<bool>(true));
    EXPECT_FALSE(module->popup()->navigate("https://ads.example/offer"));
    std::weak_ptr<QKInterstitialHTML::Module> weak = module;
    // Drops the fixture's only strong reference. If the timer did not hold one too, the module
    // would be gone and neither event could follow.
    module.reset();
    EXPECT_FALSE(weak.expired()) << "the pending click-through holds the module";
    engine.loop().runFor(20);
    EXPECT_EQ(events, (std::vector<std::string>{"clickThrough", "opened https://ads.example/offer"}));

    // The first module was given up, so a new one is built and set up with its own callbacks and
    // page.
    module = std::make_shared<QKInterstitialHTML::Module>();
    events.clear();
    init(server.url("/page"));
    ASSERT_EQ(show(), std::optional<bool>(true));
    EXPECT_FALSE(module->popup()->navigate("https://ads.example/offer"));
    // Cancels while the click-through is still waiting. The 20 ms afterwards would be ample for
    // it, so an open interstitial and no events show that it was dropped.
    QKTimer::current()->cancelAll();
    engine.loop().runFor(20);
    EXPECT_TRUE(module->isShowing()) << "cancel-all reaches the click-through";
    EXPECT_TRUE(events.empty());
}

TEST_F(QKInterstitialHTMLTest, TheModulesByNameServeTheOlderInterface) {
    // Has to come before the lookup, which finds the modules under this prefix.
    QKModules::defineModules("qklibrary.");
    const Value html = QKRequire::globalRequire("qklibrary.QKAds.QKInterstitialHTML");
    ASSERT_TRUE(html.isTable());
    std::vector<Value> results;
    const Function onResult = Function::fromVoid([&](const Values& a) { results.push_back(arg(a, 0)); });
    const int children = engine.stage().numChildren();
    // The options are the only argument, so this interface has to cope without the two callbacks.
    html["init"].asFunction()({Value(Table::make({{"requestUrl", server.url("/page")}}))});
    // Switched off before the show request, so the true result below proves that the switch does
    // not block it.
    html["interstitialEnabled"].asFunction()({Value(false)});
    html["showInterstitial"].asFunction()({Value("menu"), Value(onResult)});
    awaitAnswers();
    EXPECT_EQ(results, std::vector<Value>{Value(true)}) << "the switch is stored and changes nothing";
    EXPECT_EQ(engine.stage().numChildren(), children + 1) << "the overlay shows";

    const Value empty = QKRequire::globalRequire("qklibrary.QKAds.QKInterstitialModule");
    ASSERT_TRUE(empty.isTable());
    // The operations share one argument list that includes the result callback. The list of
    // results stays at the single entry from the HTML module, so none of them called it.
    for (const char* operation : {"init", "showInterstitial", "adsEnabled", "cacheScreen"}) {
        SCOPED_TRACE(operation);
        ASSERT_TRUE(empty[operation].isFunction());
        empty[operation].asFunction()({Value("menu"), Value(onResult)});
    }
    awaitAnswers();
    EXPECT_EQ(results.size(), 1u) << "the template does nothing";

    try {
        // The wrong type is reported by init itself, before any fetch. The failure line after it
        // is reached only when nothing is thrown.
        html["init"].asFunction()({Value(Table::make({{"requestUrl", 5}}))});
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "QKInterstitialHTML: `requestUrl` must be a string, got 5");
    }
}

}  // namespace
}  // namespace qk
