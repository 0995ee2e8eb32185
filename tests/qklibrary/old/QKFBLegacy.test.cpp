/*
 * Covers what the social clients of different generations share. One part checks how tokens are
 * masked in text and in nested tables. The other registers the three clients under their module
 * names and lets them run at the same time, with the test feeding each login's listener its own
 * events. A single trace collects the calls and callbacks of all three, so it shows that an answer
 * for one client moves only that client's queue.
 */
#include "qklibrary/old/QKFBLegacy.hpp"

#include <gtest/gtest.h>

#include "LegacySocialTestSupport.hpp"
#include "qklibrary/QKFB.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/old/QKFB-v1.hpp"
#include "qklibrary/old/QKFB-v2.hpp"

namespace qk {
namespace {

using Trace = std::vector<std::string>;
using testing_support::describe;

TEST(QKFBLegacyTest, TokensAreHiddenWhereverTheyStand) {
    // The text is what would be logged, and shown is the expected result with everything but the
    // token values unchanged.
    struct Case {
        const char* label;
        std::string text;
        std::string shown;
    };
    // A value ends at an ampersand, a space, a quotation mark or the end of the text, and a plain
    // or an escaped quotation mark may open it. Names count only as a whole: mytoken and
    // token_type keep their values although both contain the word token. An empty value is left as
    // it is.
    const std::vector<Case> cases = {
        {"a query", "me/scores?score=3&access_token=abc.def&", "me/scores?score=3&access_token=<hidden>&"},
        {"the end of an address", "https://g.test/42?appToken=xyz", "https://g.test/42?appToken=<hidden>"},
        {"every name", "token=a oauth_token_secret=b access_token=c appToken=d",
         "token=<hidden> oauth_token_secret=<hidden> access_token=<hidden> appToken=<hidden>"},
        {"JSON text", R"({"token" : "abc", "id":"7"})", R"({"token" : "<hidden>", "id":"7"})"},
        {"JSON inside JSON", R"({"body":"{\"access_token\":\"abc\"}"})",
         R"({"body":"{\"access_token\":\"<hidden>\"}"})"},
        {"an address inside JSON", R"({"next":"https://g.test/me?access_token=abc&after=A"})",
         R"({"next":"https://g.test/me?access_token=<hidden>&after=A"})"},
        {"other names stay", "oauth_token=req mytoken=x token_type=bearer",
         "oauth_token=req mytoken=x token_type=bearer"},
        {"an empty value", "access_token=&a=1", "access_token=&a=1"},
        {"a name alone", "token", "token"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(QKFBLegacy::hideTokens(c.text), c.shown);
    }

    // The two fields test two rules: a field named token is masked whole, while a string under
    // another name is searched for tokens inside it.
    TablePtr inner = Table::make({{"token", "t"}, {"path", "me?access_token=p"}});
    TablePtr event = Table::make({{"type", "session"}, {"token", "t"}, {"nested", Value(inner)}, {"n", 3}});
    // The table now contains itself. A copy that followed each nested table blindly would never
    // end, so the inner reference is expected as the text "<table>".
    event->set("self", Value(event));
    const Value shown = QKFBLegacy::hideTokensIn(Value(event));
    EXPECT_EQ(shown["token"], Value("<hidden>"));
    EXPECT_EQ(shown["nested"]["token"], Value("<hidden>"));
    EXPECT_EQ(shown["nested"]["path"], Value("me?access_token=<hidden>"));
    // Values that are not strings pass through unchanged.
    EXPECT_EQ(shown["n"], Value(3));
    EXPECT_EQ(shown["self"], Value("<table>"));
    EXPECT_EQ(event->get("token"), Value("t")) << "the original keeps its token";
    event->set("self", Value());  // break the test's own cycle so the table is freed
}

// Uses the legacy fixture for the two older clients and its scripted plugin for the current one.
class QKFBGenerationsTest : public testing_support::LegacySocialTest {
public:
    // The names must be registered before a test requires them. The prefix is what makes a name
    // such as qklibrary.QKFB-v2 resolve next to the bare QKFB-v2.
    QKFBGenerationsTest() {
        QKFB::defineModule("qklibrary.");
        QKFBV1::defineModule("qklibrary.");
        QKFBV2::defineModule("qklibrary.");
    }
    Value result(const std::string& name) {
        return Value(Function::fromVoid(
            [this, name](const Values& a) { trace.push_back("cb " + name + " " + describe(arg(a, 0))); }));
    }
};

// Several names may lead to one generation, and each has to give the same module that generation
// makes itself.
TEST_F(QKFBGenerationsTest, EachGenerationNameAnswersItsOldModuleAndThePlainNamesTheCurrentOne) {
    struct Case {
        const char* name;
        std::function<Value()> module;
    };
    const std::vector<Case> cases = {
        {"QKFB-v1", &QKFBV1::makeModule},
        {"qklibrary.QKFB-v1", &QKFBV1::makeModule},
        {"qklibrary.old.QKFB-v1", &QKFBV1::makeModule},
        {"QKFB-v2", &QKFBV2::makeModule},
        {"qklibrary.QKFB-v2", &QKFBV2::makeModule},
        {"qklibrary.QKFB", &QKFB::makeModule},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Value module = QKRequire::require(c.name);
        // An assertion that fails here leaves the whole test, so the names after it in the table
        // are not tried.
        ASSERT_TRUE(module.isTable());
        EXPECT_EQ(module, c.module());
    }
    // The three are different modules.
    EXPECT_NE(QKFBV1::makeModule(), QKFBV2::makeModule());
    EXPECT_NE(QKFBV2::makeModule(), QKFB::makeModule());
    // Calls one known function name on each older module, to show that the name gives a filled
    // module and not just some table.
    EXPECT_TRUE(QKRequire::require("QKFB-v1")["completeAchievement"].isFunction());
    EXPECT_TRUE(QKRequire::require("QKFB-v2")["getUserFriendsWithApp"].isFunction());
}

// The older library hands each login's listener the events that follow it; each client hears the
// answers to its own calls and keeps its own queue.
TEST_F(QKFBGenerationsTest, TheThreeClientsRunSideBySideEachWithItsOwnQueue) {
    // Four calls go out before any login is answered. The first client has two calls waiting, the
    // second is busy with its single call and counts none as waiting.
    QKFBV1::getUserInfo(result("v1 profile"));
    QKFBV1::getUserFriends(result("v1 friends"));
    QKFBV2::getScore(Value(Table::make({{"callback", result("v2 score")}})));
    QKFB::getUserInfo(Value(Table::make({{"callback", result("current profile")}})));
    EXPECT_EQ(QKFBV1::waitingCount(), 2u);
    EXPECT_TRUE(QKFBV2::isBusy());
    EXPECT_EQ(QKFBV2::waitingCount(), 0u);
    EXPECT_TRUE(QKFB::isBusy());

    // The first generation logs in and is served while the others still wait for their logins.
    auto answer = [this](std::size_t listener, std::initializer_list<std::pair<Value, Value>> event) {
        library.answer(Table::make(event), listener);
    };
    // The first generation sends no permissions request after its login. The profile goes out at
    // once, and the friends request follows only when the profile has been answered.
    answer(0, {{"type", "session"}, {"phase", "login"}});
    answer(0, {{"type", "request"}, {"response", R"({"id":"1"})"}});
    answer(0, {{"type", "request"}, {"response", R"({"data":[]})"}});
    EXPECT_FALSE(QKFBV1::isBusy());
    EXPECT_TRUE(QKFBV2::isBusy());
    EXPECT_FALSE(QKFBV2::isLoggedIn());
    EXPECT_TRUE(QKFB::isBusy());

    // The second generation needs three answers for its one call: the login, the permissions and
    // then the score.
    answer(1, {{"type", "session"}, {"phase", "login"}, {"token", "T2"}});
    answer(1, {{"type", "request"}, {"response", R"({"data":[{"basic_info":1}]})"}});
    answer(1, {{"type", "request"}, {"response", R"({"data":[{"score":9}]})"}});
    // The permission is granted before the login event is sent, so it is in place when the client
    // handles that event.
    fake.grant({"public_profile"});
    fake.session("login");
    fake.request(R"({"id":"3"})");
    // The first three lines are the logins, all sent before an answer came. After them the lines
    // stand in blocks, one client at a time, in the order in which the test answered.
    EXPECT_EQ(
        trace,
        (Trace{R"(library login app ["basic_info","publish_stream","user_likes","friends_likes","publish_actions"])",
               R"(library login app ["basic_info"])", R"(plugin login ["public_profile"])", "library request me",
               R"(cb v1 profile {"id":"1"})", "library request me/friends", "cb v1 friends []",
               "library request me/permissions GET", "library request me/scores GET", R"(cb v2 score [{"score":9}])",
               "plugin request me GET {\"fields\":\"name,first_name,last_name,age_range,gender\"}",
               R"(cb current profile {"id":"3"})"}));
    EXPECT_FALSE(QKFB::isBusy());
    EXPECT_FALSE(QKFBV2::isBusy());
}

}  // namespace
}  // namespace qk
