// Sharing, tweets and mail: QKShare, QKTwitter, QKMail and QKMailDialogue.

#include <gtest/gtest.h>

#include "platform/native/Native.hpp"
#include "platform/system/ScriptableHost.hpp"
#include "qklibrary/KernelTestSupport.hpp"
#include "qklibrary/PlatformServicesTestSupport.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKInteraction/QKInteractionManager.hpp"
#include "qklibrary/QKMail.hpp"
#include "qklibrary/QKMailDialogue.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKShare.hpp"
#include "qklibrary/QKStoreRedirector.hpp"
#include "qklibrary/QKTwitter.hpp"

namespace qk {
namespace {

using testing_support::PlatformServicesTest;

// A social client double that records its posts and answers each with `answerError`.
class QKShareTest : public PlatformServicesTest {
protected:
    // The double takes the place of the "qklibrary.QKFB" module, so a share that looks that module
    // up reaches these functions. Each operation records its name and request parameters first and
    // then answers its callback within the same call, so once a post is in the list its answer has
    // been delivered too.
    QKShareTest() {
        auto client = Table::make();
        for (const char* operation : {"postToWall", "postPhotoToUserAlbum"}) {
            client->set(operation, Function::fromVoid([this, operation](const Values& a) {
                            posts.emplace_back(operation, arg(a, 0)["requestParams"]);
                            const Value callback = arg(a, 0)["callback"];
                            if (callback.isFunction())
                                callback.asFunction()({Value(Table::make({{"isError", answerError}}))});
                        }));
        }
        // The test of resolved messages expects this same text where the message has
        // %{store_name}.
        client->set("getStoreName", Function::fromValue([](const Values&) { return Value("App Store"); }));
        defineModule("qklibrary.QKFB", Value(client));
    }
    // Wraps the parameters under "requestParams", the shape that share, shareNow and resolve are
    // all given here.
    static Value request(TablePtr params) { return Value(Table::make({{"requestParams", Value(std::move(params))}})); }

    // Pairs of operation name and request parameters in call order. A test that loops over cases
    // has to clear them, or the count of one case includes the posts of the case before.
    std::vector<std::pair<std::string, Value>> posts;
    // Read when a post is answered, not when the fixture is built, so a test must set it before
    // the tick that carries out the share.
    bool answerError = false;
};

// Follows a share from the request over the deferred tick to the post and its alert. Which
// operation runs depends on the parameters: an image selects the album, a caption without an image
// selects the wall, and a message with neither ends without a post.
TEST_F(QKShareTest, OffThePhonesTheSocialClientPostsAndItsAnswerShowsInAnAlert) {
    const auto image = Table::make({{"filename", "shot.png"}, {"baseDir", "TemporaryDirectory"}});
    struct Case {
        const char* label;
        TablePtr params;
        bool error;
        std::string operation;  // empty: nothing posted
        std::string alert;
    };
    const std::vector<Case> cases = {
        {"a caption posts to the wall",
         Table::make(
             {{"message", "Play FreeCell"}, {"caption", "Free"}, {"hashtags", Value(Table::list({"cards", "fun"}))}}),
         false, "postToWall", "Facebook shared sucessfully."},
        {"an image goes to the album", Table::make({{"image", Value(image)}, {"hashtags", Value(Table::list({"x"}))}}),
         true, "postPhotoToUserAlbum", "Error sharing on Facebook"},
        {"no caption posts nothing", Table::make({{"message", "Play FreeCell"}}), false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        posts.clear();
        answerError = c.error;
        QKShare::share(request(c.params));
        // Checked before run so that a share that posted synchronously would fail here. The later
        // check on the third case could not tell a deferred post from an absent one without the
        // run in between.
        EXPECT_TRUE(posts.empty()) << "the work waits for the next tick";
        run(20);
        if (c.operation.empty()) {
            EXPECT_TRUE(posts.empty());
            continue;
        }
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].first, c.operation);
        AlertPtr alert = engine().native().alerts().top();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "Facebook Share");
        EXPECT_EQ(alert->message(), c.alert);
        EXPECT_EQ(alert->buttons(), std::vector<std::string>{"Ok"});
        // Answering closes this alert, so that top() in the next case finds the alert of that case
        // and not a leftover.
        engine().native().alerts().answer(alert, 1);
    }
}

TEST_F(QKShareTest, TheMessageCarriesItsHashtagsAndTheDefaultsAreFilled) {
    const TablePtr r = QKShare::resolve(request(Table::make({{"message", "I play on %{store_name}"},
                                                             {"hashtags", Value(Table::list({"cards", "fun"}))},
                                                             {"link", "http://a.example"}})));
    EXPECT_EQ(r->get("message"), Value("I play on App Store #cards #fun"));
    EXPECT_EQ(r->get("link"), Value("http://a.example"));
    EXPECT_EQ(r->get("appName"), Value("Corvenna"));
    EXPECT_EQ(r->get("serviceName"), Value(""));
    const TablePtr both =
        QKShare::resolve(request(Table::make({{"message", "m"}, {"url", "http://u"}, {"link", "http://l"}})));
    EXPECT_EQ(both->get("link"), Value("http://u")) << "`url` wins over `link`";
}

// The share call itself returns normally even for bad parameters; the error surfaces while run
// carries out the deferred work, which is why a catcher collects it instead of EXPECT_THROW.
TEST_F(QKShareTest, AShareWithoutMessageOrWithABadImageRaisesOnItsTick) {
    testing_support::ErrorCatcher errors;
    // A caption alone does not count as content. For images, the last case has both fields and
    // still fails, so the value of baseDir is checked as well as its presence: "Elsewhere" is
    // refused, while the posting test gets through with "TemporaryDirectory".
    const std::vector<std::pair<TablePtr, std::string>> cases = {
        {Table::make(), "[ERROR - QKShare] Configure 'message' or 'image' on 'QKShare params'."},
        {Table::make({{"caption", "only a caption"}}),
         "[ERROR - QKShare] Configure 'message' or 'image' on 'QKShare params'."},
        {Table::make({{"image", Value(Table::make({{"filename", "a.png"}}))}}),
         "[ERROR - QKShare] Image table must have fields 'filename' and 'baseDir'."},
        {Table::make({{"image", Value(Table::make({{"filename", "a.png"}, {"baseDir", "Elsewhere"}}))}}),
         "[ERROR - QKShare] Image table must have fields 'filename' and 'baseDir'."},
    };
    for (const auto& [params, message] : cases) {
        SCOPED_TRACE(message);
        errors.messages.clear();
        QKShare::share(request(params));
        run(20);
        ASSERT_EQ(errors.messages.size(), 1u);
        // A substring search, since the caught text may carry more than the message itself.
        EXPECT_NE(errors.messages[0].find(message), std::string::npos) << "got: " << errors.messages[0];
    }
    EXPECT_TRUE(posts.empty());
}

TEST_F(QKShareTest, OnWindowsPhoneTheHostShares) {
    // Starts from the current flags and changes one, so the other platform flags keep the values
    // the fixture runs with.
    QKGlobals::PlatformFlags flags = QKGlobals::platform();
    flags.winphone = true;
    QKGlobals::setPlatform(flags);
    ScriptableHost host(runtime());
    host.answer("WP8-QKShare");
    // shareNow skips the deferral, so the host's call can be checked without run. The request's
    // link reaches the host as "url", and the absent image becomes an empty "filename". The social
    // client gets nothing on this path.
    QKShare::shareNow(request(Table::make({{"message", "Hi"}, {"link", "http://x.example"}})));
    ASSERT_EQ(host.calls().size(), 1u);
    EXPECT_EQ(host.calls()[0]->get("message"), Value("Hi"));
    EXPECT_EQ(host.calls()[0]->get("url"), Value("http://x.example"));
    EXPECT_EQ(host.calls()[0]->get("filename"), Value(""));
    EXPECT_TRUE(posts.empty());
}

class QKTwitterTest : public PlatformServicesTest {
protected:
    // Replaces the opening of pages with a recorder that reports success, so the tests see the
    // exact address and no browser is started.
    QKTwitterTest() {
        QKStoreRedirector::NativeStorePages pages;
        pages.openURL = [this](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        QKStoreRedirector::setNativeStorePages(pages);
    }
    std::vector<std::string> opened;
};

TEST_F(QKTwitterTest, OffIOSTheWebTweetPageOpensWithThePartsThatArePresent) {
    // Absent parts leave no trace in the address, not even the question mark when all are missing.
    // Every part is percent-encoded, including the dot as %2E, but the comma between hashtags
    // stays literal: "free cell" and "win" give free%20cell,win. Encoding the joined list instead
    // would turn that separator into %2C.
    const std::vector<std::pair<TablePtr, std::string>> cases = {
        {Table::make({{"message", "I won!"}}), "https://twitter.com/intent/tweet?text=I%20won%21"},
        {Table::make(), "https://twitter.com/intent/tweet"},
        {Table::make({{"message", "a&b"},
                      {"url", "http://x.example/?q=1"},
                      {"hashtags", Value(Table::list({"free cell", "win"}))}}),
         "https://twitter.com/intent/"
         "tweet?text=a%26b&url=http%3A%2F%2Fx%2Eexample%2F%3Fq%3D1&hashtags=free%20cell,win"},
    };
    for (const auto& [params, address] : cases) {
        SCOPED_TRACE(address);
        opened.clear();
        hits.clear();
        std::vector<Value> answers;
        // The callback captures a local by reference, which works because the answer arrives
        // before tweet returns; the checks below rely on that too, with no run in between.
        QKTwitter::tweet(Value(
            Table::make({{"requestParams", Value(params)},
                         {"callback", Function::fromVoid([&](const Values& a) { answers.push_back(arg(a, 0)); })}})));
        EXPECT_EQ(opened, std::vector<std::string>{address});
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0]["traceable"], Value(false));
        EXPECT_NE(std::find(hits.begin(), hits.end(), "social Twitter / QK-Post Tweet"), hits.end());
    }
    EXPECT_FALSE(QKTwitter::canTraceTweet());
    // A table without "requestParams" raises, unlike an empty parameter table, which opens the
    // bare page in the second case above.
    EXPECT_THROW(QKTwitter::tweet(Value(Table::make())), Error);
}

class QKMailTest : public PlatformServicesTest {
protected:
    // Listens to the three mail signals on the interaction manager's own notification center and
    // notes them in arrival order, so tests can compare whole sequences.
    QKMailTest() {
        for (const char* signal : {"acceptedMail", "refusedMail", "displayedMailDialogue"}) {
            Function f = Function::fromVoid([this, signal](const Values&) { signals.push_back(signal); });
            listeners.push_back(f);
            QKInteractionManager::notificationCenter()->register_(Value(signal), Value(f));
        }
    }
    // Only the later label varies, so a test can make it equal to the "Never" label. No label is
    // configured for the accepting button; the "Let's do it!" that the tests expect comes from the
    // dialogue itself.
    static Value dialogue(const char* laterKey) {
        return Value(Table::make(
            {{"mailAlert",
              Value(Table::make({{"title", "Write to us?"},
                                 {"message", "We read every mail."},
                                 {"mailCancelButton", "Never"},
                                 {"mailLaterButton", laterKey},
                                 {"mail", Value(Table::make({{"to", "a@b.example"}, {"subject", "Feedback"}}))}}))}}));
    }
    std::vector<Function> listeners;
    std::vector<std::string> signals;
};

// Buttons count from 1: never, later, mail. The answer must be judged by that position, because a
// comparison of labels cannot tell the first two apart when both read "Never".
TEST_F(QKMailTest, EachButtonDoesWhatItsPositionSaysEvenWhenTwoLabelsMatch) {
    struct Case {
        const char* label;
        const char* laterKey;
        std::optional<int> button;  // none: dismissed
        std::vector<std::string> signals;
        std::string hit;
    };
    // With two "Never" labels, button 2 must still count as later and send no refusal, while
    // button 1 sends refusedMail. Dismissing the alert counts as later.
    const std::vector<Case> cases = {
        {"mail", "Not now.", 3, {"displayedMailDialogue", "acceptedMail"}, "QK-General / Mail Feedback / Ok"},
        {"later", "Not now.", 2, {"displayedMailDialogue"}, "QK-General / Mail Feedback / Later"},
        {"never", "Not now.", 1, {"displayedMailDialogue", "refusedMail"}, "QK-General / Mail Feedback / Never"},
        {"dismissed", "Not now.", std::nullopt, {"displayedMailDialogue"}, "QK-General / Mail Feedback / Later"},
        {"later labelled as never", "Never", 2, {"displayedMailDialogue"}, "QK-General / Mail Feedback / Later"},
        {"never labelled as later",
         "Never",
         1,
         {"displayedMailDialogue", "refusedMail"},
         "QK-General / Mail Feedback / Never"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        signals.clear();
        hits.clear();
        EXPECT_TRUE(QKMailDialogue::new_(dialogue(c.laterKey)));
        AlertPtr alert = engine().native().alerts().top();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->buttons(), (std::vector<std::string>{"Never", c.laterKey, "Let's do it!"}));
        if (c.button) engine().native().alerts().answer(alert, *c.button);
        else engine().native().alerts().cancel(alert);
        // The order matters: displayedMailDialogue comes when the alert appears, before the signal
        // for the chosen button.
        EXPECT_EQ(signals, c.signals);
        EXPECT_EQ(hits, std::vector<std::string>{c.hit});
        // Accepting can leave the composer on top. It is cancelled so that the next case finds its
        // own dialogue there.
        if (AlertPtr composer = engine().native().alerts().top()) {
            EXPECT_EQ(composer->title(), "New Message");
            engine().native().alerts().cancel(composer);
        }
    }
}

// A popup check that refuses everything makes canMail false, and both constructors then report
// false. The dialogue still sends displayedMailDialogue, but the alert on top is the configured
// error alert, with a "Close" button that the configuration does not mention.
TEST_F(QKMailTest, WithoutAComposerTheErrorAlertShowsAndAttachmentsMakeAList) {
    QKStoreRedirector::NativeStorePages pages;
    pages.canShowPopup = [](const std::string&) { return false; };
    QKStoreRedirector::setNativeStorePages(pages);
    EXPECT_FALSE(QKMail::canMail());
    EXPECT_FALSE(QKMail::new_(Value(Table::make())));
    auto config = dialogue("Not now.").asTable();
    // The error alert sits beside "mailAlert" at the top level of the configuration, not inside
    // it.
    config->set("errorAlert", Value(Table::make({{"title", "No mail"}, {"message", "Set up a mail account."}})));
    EXPECT_FALSE(QKMailDialogue::new_(Value(config)));
    AlertPtr alert = engine().native().alerts().top();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "No mail");
    EXPECT_EQ(alert->buttons(), std::vector<std::string>{"Close"});
    EXPECT_EQ(signals, std::vector<std::string>{"displayedMailDialogue"});

    auto options = Table::make();
    for (const char* file : {"a.txt", "b.txt", "c.txt"})
        QKMail::insertAttachment(options, Value(Table::make({{"filename", file}})));
    const Value list = options->get("attachment");
    ASSERT_TRUE(list.isTable());
    ASSERT_EQ(list.asTable()->length(), 3u);
    // Lists count from 1, so index 3 is the last of the three files and shows that insertion order
    // is kept.
    EXPECT_EQ(list.asTable()->get(3)["filename"], Value("c.txt"));
}

}  // namespace
}  // namespace qk
