/*
 * Checks both directions of the application's links: building a URL with an escaped JSON payload,
 * and taking one apart when the system opens the application with it. Opening is simulated by
 * dispatching system events to the runtime; the handler then posts a notification, which the
 * fixture's listener counts and stores. The same payload is also read from the module's "params",
 * so the two ways of getting it are checked together.
 */
#include "qklibrary/QKURLSchemeHandler.hpp"

#include <gtest/gtest.h>

#include "platform/Json.hpp"
#include "platform/net/Url.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/PlatformServicesTestSupport.hpp"
#include "qklibrary/QKDataAuth.hpp"
#include "qklibrary/QKNotification.hpp"

namespace qk {
namespace {

using testing_support::PlatformServicesTest;

class QKURLSchemeHandlerTest : public PlatformServicesTest {
protected:
    QKURLSchemeHandlerTest() {
        // Loading comes before any event is dispatched; the module value is kept so that "params"
        // can be read after each one.
        module = QKRequire::globalRequire("qklibrary.QKURLSchemeHandler");
        listener = Function::fromVoid([this](const Values& a) {
            ++signals;
            // The payload is the second argument of the notification.
            payload = arg(a, 1);
        });
        QKNotification::shared()->register_(Value(QKURLSchemeHandler::kOpenedSignal), Value(listener));
    }
    Value module;
    Function listener;
    int signals = 0;
    Value payload;
};

TEST_F(QKURLSchemeHandlerTest, LinksAreBuiltWithTheAuthorityAndAnEscapedPayload) {
    // Without a payload the link carries an empty JSON list.
    EXPECT_EQ(QKURLSchemeHandler::buildURL("solitaire"), "solitaire://vantorapps/data;" + urlEscape("[]"));
    const std::string url = QKURLSchemeHandler::buildURL("solitaire", Value(Table::make({{"a b", "c&d"}})));
    EXPECT_EQ(url, "solitaire://vantorapps/data;" + urlEscape(R"({"a b":"c&d"})"));
    // Letters, digits and "_" stay; everything else is escaped, so nothing in the payload can end it.
    EXPECT_EQ(url.find_first_of("{}\"& ", url.find(';')), std::string::npos);
    // A function has no JSON form, so the link is built without the semicolon and the payload.
    EXPECT_EQ(QKURLSchemeHandler::buildURL("solitaire",
                                           Value(Table::make({{"f", Function::fromVoid([](const Values&) {})}}))),
              "solitaire://vantorapps/data");
}

TEST_F(QKURLSchemeHandlerTest, AnOpenThroughALinkSignalsTheDecodedPayload) {
    const TablePtr sent = QKDataAuth::secureData(Value(Table::make({{"appName", "Solitaire"}})));
    // The brackets balance, so only the depth can make this text fail.
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    struct Case {
        const char* label;
        std::string url;
        bool decodes;
    };
    const std::vector<Case> cases = {
        {"a signed payload", QKURLSchemeHandler::buildURL("freecell", Value(sent)), true},
        {"no semicolon", "freecell://vantorapps/data", false},
        {"malformed JSON", "freecell://vantorapps/data;%7B%22a%22", false},
        {"text after the JSON", QKURLSchemeHandler::buildURL("freecell", Value(sent)) + "x", false},
        {"nested 100,000 deep", "freecell://vantorapps/data;" + urlEscape(deep), false},
        {"JSON that is no table", "freecell://vantorapps/data;" + urlEscape("12"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        signals = 0;
        // Replaces the last case's payload, so a table found below must come from this event.
        payload = Value("unset");
        runtime().dispatchSystemEvent("applicationOpen", c.url);
        // A payload that cannot be decoded still signals once.
        EXPECT_EQ(signals, 1);
        EXPECT_EQ(payload.isTable(), c.decodes);
        const Value params = module["params"];
        ASSERT_TRUE(params.isTable());
        if (c.decodes) {
            EXPECT_TRUE(QKDataAuth::authenticateData(params).first);
        } else {
            // Params left by an earlier link are replaced by an empty table, not kept and not nil.
            EXPECT_TRUE(params.asTable()->entries().empty());
        }
    }
    signals = 0;
    runtime().dispatchSystemEvent("applicationResume");
    runtime().dispatchSystemEvent("applicationOpen", "   ");
    EXPECT_EQ(signals, 0) << "other events and an unparsable URL are ignored";
}

}  // namespace
}  // namespace qk
