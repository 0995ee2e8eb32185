/*
 * Drives the social client against the simulated Facebook back end and checks logins, requests,
 * dialogs and the install report. A test scripts the alert answers, calls QKFB, then runs the
 * engine forward, because results arrive through callbacks on later frames. The chosen user's
 * number is kept in the settings file, which links one login to the next, and the fixture's trace
 * records each scripted alert. The last test uses the fixture's default set-up, where a plug-in
 * table is present, to check registration.
 */
#include "qklibrary/DummyFacebook.hpp"

#include <gtest/gtest.h>

#include "SnapshotSupport.hpp"
#include "SocialTestSupport.hpp"
#include "platform/Log.hpp"
#include "platform/native/Native.hpp"
#include "qklibrary/QKFB.hpp"
#include "qklibrary/QKRegister.hpp"
#include "qklibrary/QKSettingsFile.hpp"

namespace qk {
namespace {

using Trace = std::vector<std::string>;
using testing_support::describe;
using testing_support::SocialTest;

// The simulator's social client runs on DummyFacebook; alerts are answered by a script.
class DummyFacebookTest : public SocialTest {
public:
    // Without the fake plug-in the client has to fall back on the simulated one, which is what
    // these tests are about.
    DummyFacebookTest() : SocialTest({.simulator = true, .fakePlugin = false}) {}

    // Answers every alert with the button labelled `label` (none: cancels it), tracing what it saw.
    void answerAlerts(std::string label) {
        // The script runs after this method has returned, so it holds its own copy of the label.
        // The trace entry is written before the answer is chosen, so cancelled alerts are recorded
        // too.
        engine().native().alerts().setScript([this, label](const Alert& alert) -> std::optional<AlertAnswer> {
            std::string seen = "alert " + alert.title() + " / " + alert.message() + " /";
            for (const auto& b : alert.buttons()) seen += " [" + b + "]";
            trace.push_back(seen);
            for (std::size_t i = 0; i < alert.buttons().size(); ++i)
                if (alert.buttons()[i] == label) return AlertAnswer::clicked(int(i) + 1);
            // Answers count buttons from 1: "Fake Facebook User #2" is at index 2 after Abort and
            // gives clicked(3). A label that matches no button ends up here.
            return AlertAnswer::cancelled();
        });
    }

    // Sends one request and returns the event passed to its callback. The callback writes to a
    // local, so the answer has to arrive within the run below; a nil result means that none came.
    Value request(const std::string& path) {
        Value event;
        QKFB::queueRequest(Value(
            Table::make({{"type", QKFB::FB_REQUEST},
                         {"path", path},
                         {"callback", Value(Function::fromVoid([&event](const Values& a) { event = arg(a, 0); }))}})));
        run(151);
        return event;
    }
};

TEST_F(DummyFacebookTest, TheChosenFakeUserLogsInAndIsRememberedUntilALogout) {
    answerAlerts("Fake Facebook User #2");
    Value event;
    QKFB::login(
        Value(Table::make({{"callback", Value(Function::fromVoid([&](const Values& a) { event = arg(a, 0); }))}})));
    run(17);  // the script answers on the next frame
    ASSERT_EQ(trace, (Trace{"alert DummyFacebook / Who do you wish to login as? / [Abort] [Fake Facebook User #1] "
                            "[Fake Facebook User #2] [Fake Facebook User #3]"}));
    run(99);
    EXPECT_TRUE(event.isNil());  // at least 100 ms after the choice
    // The alert was answered within the first 17 ms, and 99 ms more were still too few. These 51
    // bring the wait after the choice to about 150 ms.
    run(51);
    ASSERT_TRUE(event.isTable());
    EXPECT_EQ(event["phase"], Value("login"));
    const Value token = QKFB::getAccessToken();
    EXPECT_EQ(token["token"], Value(2));
    EXPECT_EQ(describe(token["grantedPermissions"]), R"(["public_profile","user_friends","publish_actions"])");
    EXPECT_EQ(QKSettingsFile::read(DummyFacebook::kCurrentUserKey), Value(2));
    EXPECT_TRUE(QKFB::didLogin());
    EXPECT_EQ(DummyFacebook::rawCurrentUserInfo()["id"], Value("fake-2222222222"));

    // After a restart the choice stands: no alert.
    restart();
    // This script would cancel any alert, so a login that succeeds here also shows that the stored
    // number was used. The trace is cleared because it still holds the first login's alert.
    answerAlerts("");
    trace.clear();
    event = Value();
    QKFB::login(
        Value(Table::make({{"callback", Value(Function::fromVoid([&](const Values& a) { event = arg(a, 0); }))}})));
    run(151);
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(event["phase"], Value("login"));
    EXPECT_EQ(QKFB::getAccessToken()["token"], Value(2));

    QKFB::logout();
    run(151);
    EXPECT_TRUE(QKSettingsFile::read(DummyFacebook::kCurrentUserKey).isNil());
    EXPECT_FALSE(QKFB::didLogin());
    EXPECT_TRUE(QKFB::getAccessToken().isNil());
}

TEST_F(DummyFacebookTest, AbortOrClosingTheAlertCancelsTheLogin) {
    for (const char* label : {"Abort", ""}) {
        SCOPED_TRACE(label);
        fresh();
        QKSettingsFile::write(DummyFacebook::kCurrentUserKey, 9);  // no such user: the alert asks
        answerAlerts(label);
        Value event;
        QKFB::login(
            Value(Table::make({{"callback", Value(Function::fromVoid([&](const Values& a) { event = arg(a, 0); }))}})));
        // Longer than the 151 used where no alert appears: the alert takes a frame first, about 17
        // ms, and the delayed answer follows.
        run(170);
        ASSERT_TRUE(event.isTable());
        EXPECT_EQ(event["phase"], Value("loginCancelled"));
        EXPECT_TRUE(event["isError"].truthy());
        // Cancelling also removes the stored 9, so an unusable number does not stay in the
        // settings.
        EXPECT_TRUE(QKSettingsFile::read(DummyFacebook::kCurrentUserKey).isNil());
        EXPECT_FALSE(QKFB::didLogin());
    }
}

TEST_F(DummyFacebookTest, PathsAndDialogsItAnswers) {
    // A stored, known user logs in without an alert, which leaves the "Share!" answer for the feed
    // dialog further down.
    QKSettingsFile::write(DummyFacebook::kCurrentUserKey, 2);
    answerAlerts("Share!");
    QKFB::login();
    run(151);
    ScopedLogCapture log;
    struct Case {
        const char* path;
        std::string expected;  // the event's isError and response
    };
    // The answers depend on user 2 being logged in: "me" is that user, and the friends list holds
    // users 1 and 3 but leaves 2 out. Each score equals the user's number. An unknown path gives
    // an error event with a text response.
    const std::vector<Case> cases = {
        {"me/friends", R"(ok {"data":[{"id":"fake-1111111111","name":"Fake Facebook User #1","first_name":"Fake #1",)"
                       R"("last_name":"Friend","score":{"data":[{"score":2}]}},{"id":"fake-3333333333",)"
                       R"("name":"Fake Facebook User #3","first_name":"Fake #3","last_name":"Friend",)"
                       R"("score":{"data":[{"score":3}]}}]})"},
        {"me/invitable_friends", R"(ok {"data":[{"id":"fake-88123123123","name":"Without App Friend #1",)"
                                 R"("first_name":"Fake #1","last_name":"Friend"}]})"},
        {"me/apprequests", R"(ok {"data":[]})"},
        {"me/scores", "error unsupported operation"},
        {"me", R"(ok {"id":"fake-2222222222","name":"Fake Facebook User #2","first_name":"Fake #2",)"
               R"("last_name":"Friend","score":{"data":[{"score":2}]}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Value e = request(c.path);
        ASSERT_TRUE(e.isTable());
        EXPECT_EQ(std::string(e["isError"].truthy() ? "error " : "ok ") + e["response"].toString(), c.expected);
    }
    EXPECT_TRUE(log.contains("DummyFacebook request doesn't know how to handle this path: me/scores"));

    // Dialogs: "feed" asks through an alert, "requests" is not simulated.
    Value feed;
    QKFB::showDialog(
        Value(Table::make({{"requestParams", Value(Table::make({{"caption", "Share"}, {"description", "Corvenna"}}))},
                           {"callback", Value(Function::fromVoid([&](const Values& a) { feed = arg(a, 0); }))}})));
    run(170);
    // The caption becomes the alert's title and the description its message. The last trace entry
    // is the one to check, as the feed alert is the latest shown.
    EXPECT_EQ(trace.back(), "alert Share / Corvenna / [Share!] [No]");
    ASSERT_TRUE(feed.isTable());
    EXPECT_FALSE(feed["isError"].truthy());
    Value requests;
    QKFB::showRequestDialog(
        Value(Table::make({{"callback", Value(Function::fromVoid([&](const Values& a) { requests = arg(a, 0); }))}})));
    run(151);
    // A dialog that is not simulated still calls back, but with a plain false instead of an event
    // table, so callers must not index the result unchecked.
    EXPECT_EQ(requests, Value(false));
    EXPECT_TRUE(log.contains("DummyFacebook showDialog doesn't know how to handle this action:requests"));
}

TEST_F(DummyFacebookTest, TheLoginAlertAsItShows) {
    QKFB::login();
    // No answer is scripted in this test, so the alert can stay on screen for the snapshot after
    // one frame.
    run(17);
    testing_support::expectSnapshot("dummyfacebook-login-alert");
}

TEST_F(DummyFacebookTest, RegisterWithoutTheFacebookPlugInDoesNothing) {
    EXPECT_NO_THROW(QKRegister::register_());
    // Registration does its work on a later frame, so one frame has to pass for that work to be
    // exercised as well.
    run(17);
}

class QKRegisterTest : public SocialTest {};

TEST_F(QKRegisterTest, RegisterPublishesTheInstallOnALaterFrame) {
    int published = 0;
    // The function is set on the table that the engine hands out for the plug-in, so register_
    // calls the counting version. It must be in place before the frame on which publishing
    // happens.
    TablePtr plugin = engine().plugins().find(QKFB::kPluginName).asTable();
    plugin->set("publishInstall", Value(Function::fromVoid([&](const Values& a) {
                    EXPECT_TRUE(a.empty());
                    ++published;
                })));
    QKRegister::register_();
    // Still zero straight after the call: publishing inside register_ itself would fail here.
    EXPECT_EQ(published, 0);
    run(17);
    EXPECT_EQ(published, 1);
}

}  // namespace
}  // namespace qk
