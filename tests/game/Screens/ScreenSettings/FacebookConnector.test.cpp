#include "game/Screens/ScreenSettings/FacebookConnector.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/GameSceneTestSupport.hpp"
#include "game/Screens/GeneralStyleSheet.hpp"
#include "game/Screens/TextStyle.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/plugins/Plugins.hpp"
#include "qklibrary/QKFB.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/ScreenMetricsSupport.hpp"
#include "qklibrary/SocialTestSupport.hpp"

namespace qk::game {
namespace {

using Trace = std::vector<std::string>;

// The fake plug-in and its trace, made before the engine and gone after it, so that nothing the
// engine does on its way out reaches a fake that has gone.
struct SocialFake {
    Trace trace;
    qk::testing_support::FakeSocialPlugin fake;
};

// Connectors on the stage over a fake social plug-in that answers only when the test says so; its
// calls go to `trace`.
class FacebookConnectorTest : protected SocialFake, public testing_support::GameSceneTest {
protected:
    FacebookConnectorTest() {
        qk::testing_support::setExactScreen(320, 480);
        TextStyle::defineModule();
        GeneralStyleSheet::defineModule();
        QKRequire::globalRequire(TextStyle::kModuleName);
        fake.trace = &trace;
        engine().plugins().add(QKFB::kPluginName, fake.table());
        QKRequire::globalRequire(FacebookConnector::kModuleName);
    }

    std::shared_ptr<FacebookConnector> open() {
        auto connector = FacebookConnector::create(Value(Table::make({{"stop", "kStopObjects"}})));
        connector->setPosition(160, 85);
        engine().stage().insert(connector);
        QKGameObject::of(Value(connector))->start();
        return connector;
    }
    static void close(const std::shared_ptr<FacebookConnector>& connector) {
        QKGameObject::of(Value(connector))->stop();
        connector->removeSelf();
    }
    void press(const FacebookConnector& connector) {
        const Bounds b = connector.connectButton()->currentStateButton()->contentBounds();
        const double x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
        engine().stage().touch(TouchInput{1, "began", x, y, engine().loop().now()});
        run(20);
        engine().stage().touch(TouchInput{1, "ended", x, y, engine().loop().now()});
        run(20);
    }
    static std::string nameShown(const FacebookConnector& connector) {
        const auto text = std::dynamic_pointer_cast<TextObject>(connector.userName());
        return text ? text->text() : "<no text>";
    }
    static bool showsLogout(const FacebookConnector& connector) {
        return connector.connectButton()->currentState() == Value(true);
    }
    std::size_t count(const std::string& prefix) const {
        return static_cast<std::size_t>(
            std::count_if(trace.begin(), trace.end(), [&](const std::string& t) { return t.starts_with(prefix); }));
    }
    static void signal(const char* key, const Value& value) {
        QKNotification::shared()->notify(Value(Table::list({FacebookConnector::kServiceSignal, key})),
                                         {value, Value(key)});
    }
};

TEST_F(FacebookConnectorTest, TheButtonTurnsOnTheServicesSignalsNotOnThePress) {
    const auto connector = open();
    EXPECT_TRUE(QKGlobals::get(FacebookConnector::kServiceGlobal).isTable());
    EXPECT_EQ(nameShown(*connector), FacebookConnector::kNoUserText);  // the broadcast at the start
    EXPECT_FALSE(showsLogout(*connector));

    // A login that fails leaves LOGIN.
    press(*connector);
    EXPECT_EQ(count("plugin login"), 1u);
    EXPECT_FALSE(showsLogout(*connector));
    fake.session("loginFailed");
    EXPECT_FALSE(showsLogout(*connector));
    // The service logs out after a failed login; the plug-in answers that logout.
    EXPECT_EQ(count("plugin logout"), 1u);
    fake.session("logout");
    trace.clear();

    // A login that succeeds: still LOGIN until the service says so, then the profile's name.
    fake.grant({"public_profile"});
    press(*connector);
    EXPECT_EQ(count("plugin login"), 1u);
    EXPECT_FALSE(showsLogout(*connector));
    fake.session("login");
    EXPECT_TRUE(showsLogout(*connector));
    fake.request(R"({"id":"7","name":"Ada"})");
    EXPECT_EQ(nameShown(*connector), "Ada");

    // LOGOUT asks the service; the button turns when the logout begins.
    trace.clear();
    press(*connector);
    EXPECT_EQ(count("plugin logout"), 1u);
    EXPECT_FALSE(showsLogout(*connector));
    EXPECT_EQ(nameShown(*connector), FacebookConnector::kNoUserText);

    // A signal that is not an ok flag counts as not logged in.
    signal("loggedIn", Value(true));
    EXPECT_TRUE(showsLogout(*connector));
    signal("loggedIn", Value());
    EXPECT_FALSE(showsLogout(*connector));
}

TEST_F(FacebookConnectorTest, TwoOpeningsStartTheServiceOnceAndHandleOneLoginOnce) {
    auto first = open();
    close(first);
    auto second = open();
    EXPECT_FALSE(first->isListening());
    EXPECT_TRUE(second->isListening());

    trace.clear();
    fake.grant({"public_profile"});
    press(*second);
    fake.session("login");
    // One profile fetch: the service listens once, whatever the number of openings.
    EXPECT_EQ(count("plugin request me"), 1u);
    fake.request(R"({"id":"7","name":"Ada"})");
    EXPECT_EQ(nameShown(*second), "Ada");
    EXPECT_TRUE(showsLogout(*second));
    // The closed connector heard none of it.
    EXPECT_FALSE(showsLogout(*first));
    EXPECT_EQ(nameShown(*first), FacebookConnector::kNoUserText);

    // A third opening after the login: built as LOGOUT, shown the stored name at once by the
    // broadcast, and the profile fetched again; the service does not log in again.
    close(second);
    trace.clear();
    auto third = open();
    EXPECT_TRUE(showsLogout(*third));
    EXPECT_EQ(nameShown(*third), "Ada");
    EXPECT_EQ(count("plugin request me"), 1u);
    EXPECT_EQ(count("plugin login"), 0u);

    // The game's stop signal stops a running connector.
    QKNotification::shared()->notify(Value("kStopObjects"));
    EXPECT_FALSE(third->isListening());
}

TEST_F(FacebookConnectorTest, TheNameIsShrunkToKeepTheConnectorWithinItsWidth) {
    const auto connector = open();
    const std::string longName(80, 'W');
    const struct Case {
        const char* label;
        Value info;
        std::string shown;
        bool shrunk;
    } cases[] = {
        {"a short name", Value(Table::make({{"name", "Ada"}})), "Ada", false},
        {"a long name", Value(Table::make({{"name", longName}})), longName, true},
        {"a short one after the long one", Value(Table::make({{"name", "Bo"}})), "Bo", false},
        {"a number", Value(Table::make({{"name", 42}})), "42", false},
        {"no name", Value(Table::make({{"id", "7"}})), FacebookConnector::kNoUserText, false},
        {"a name that is not text", Value(Table::make({{"name", Table::make()}})), FacebookConnector::kNoUserText,
         false},
        {"no information", Value(false), FacebookConnector::kNoUserText, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        signal("userInfo", c.info);
        EXPECT_EQ(nameShown(*connector), c.shown);
        const DisplayObject& name = *connector->userName();
        EXPECT_EQ(name.xScale(), name.yScale());
        if (c.shrunk) {
            EXPECT_LT(name.xScale(), 1.0);
            EXPECT_LE(connector->contentWidth(), FacebookConnector::kMaxWidth + 0.5);
        } else {
            EXPECT_EQ(name.xScale(), 1.0);
        }
    }
}

}  // namespace
}  // namespace qk::game
