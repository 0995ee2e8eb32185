/*
 * Signs a table as JSON with a salt in front, then checks that the receiver accepts the untouched
 * payload and refuses an altered one. The payload is a table of `contents` and `__hash`;
 * secureData makes it, and authenticateData answers a pair of validity and data. Most payloads
 * pass through a JSON round trip first, because the hash has to hold for a decoded table and not
 * just for the table that was signed. A second fixture starts the run with other build settings,
 * under which no hash is made and none is accepted.
 */
#include "qklibrary/QKDataAuth.hpp"

#include <gtest/gtest.h>

#include "platform/Json.hpp"
#include "platform/Log.hpp"
#include "platform/net/Sha1.hpp"
#include "platform/system/SystemInfo.hpp"
#include "qklibrary/PlatformServicesTestSupport.hpp"

namespace qk {
namespace {

using testing_support::PlatformServicesTest;

class QKDataAuthTest : public PlatformServicesTest {
protected:
    // A payload as it travels: written to JSON and read back.
    static Value travelled(const TablePtr& payload) { return *json::decode(json::encode(Value(payload))); }
};

TEST_F(QKDataAuthTest, TheDigestIsTheSaltedSha1OfTheCanonicalContents) {
    // The value under `types` in the second argument ends up under `options` in the signed text,
    // so the expected JSON has "options":"x" and no `types` key.
    const TablePtr payload =
        QKDataAuth::secureData(Value(Table::make({{"zeta", 1}, {"alpha", 2.5}})), Value(Table::make({{"types", "x"}})));
    // Sorted keys, whole numbers without a fraction: the maker's other apps compute the same text.
    const std::string expected =
        sha1Hex(std::string(testing_support::kTestSalt) + R"({"data":{"alpha":2.5,"zeta":1},"options":"x"})");
    EXPECT_EQ(payload->get("__hash"), Value(expected));

    // Two key orders sign alike.
    auto a = Table::make();
    // The two tables hold equal but separate lists and differ in the order of insertion, so equal
    // hashes must come from sorting the keys and from the contents, not from shared tables.
    a->set("b", 1);
    a->set("a", Value(Table::list({1, 2})));
    auto b = Table::make();
    b->set("a", Value(Table::list({1, 2})));
    b->set("b", 1);
    EXPECT_EQ(QKDataAuth::secureData(Value(a))->get("__hash"), QKDataAuth::secureData(Value(b))->get("__hash"));
}

TEST_F(QKDataAuthTest, AnyChangeFailsTheCheckWhichStillAnswersTheData) {
    const TablePtr signedPayload =
        QKDataAuth::secureData(Value(Table::make({{"appName", "Solitaire"}, {"level", 12}})));
    // Encoded once and decoded anew for each case: the changes edit tables in place, and one left
    // over would make the next case fail for the wrong reason.
    const std::string text = json::encode(Value(signedPayload));
    {
        const auto [valid, data] = QKDataAuth::authenticateData(travelled(signedPayload));
        EXPECT_TRUE(valid);
        EXPECT_EQ(data["appName"], Value("Solitaire"));
    }
    // `change` edits the decoded payload in place. It must leave `appName` as it was, since the
    // loop expects that value back even when the check fails.
    struct Tamper {
        const char* label;
        std::function<void(Table&)> change;
    };
    const std::vector<Tamper> tampers = {
        {"a data value", [](Table& p) { p.get("contents")["data"].asTable()->set("level", 13); }},
        {"a data key added", [](Table& p) { p.get("contents")["data"].asTable()->set("extra", true); }},
        {"a hash digit",
         [](Table& p) {
             // The new digit differs whatever the hash is: a leading 'a' becomes 'b', and another
             // digit, say '3', becomes 'a'.
             std::string h = p.get("__hash").asString();
             h[0] = h[0] == 'a' ? 'b' : 'a';
             p.set("__hash", h);
         }},
        {"the hash in upper case",
         [](Table& p) {
             // The cast to unsigned char is needed because toupper is undefined for negative
             // values. The case counts on the hash having at least one letter; digits alone would
             // come out unchanged.
             std::string h = p.get("__hash").asString();
             for (char& c : h) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             p.set("__hash", h);
         }},
        {"the hash a number", [](Table& p) { p.set("__hash", 12); }},
        {"no hash", [](Table& p) { p.set("__hash", Value()); }},
        {"a device binding added",
         [](Table& p) {
             p.get("contents").asTable()->set("types", Value(Table::make({{"deviceID", true}})));
         }},
    };
    for (const Tamper& t : tampers) {
        SCOPED_TRACE(t.label);
        const Value copy = *json::decode(text);
        t.change(*copy.asTable());
        const auto [valid, data] = QKDataAuth::authenticateData(copy);
        EXPECT_FALSE(valid);
        EXPECT_EQ(data["appName"], Value("Solitaire"));
    }
    // Nil, a plain string, a hash without `contents` and `contents` that is no table: each must
    // answer false with nil data instead of raising an error.
    for (const Value& odd : {Value(), Value("payload"), Value(Table::make({{"__hash", "00"}})),
                             Value(Table::make({{"contents", "text"}}))}) {
        const auto [valid, data] = QKDataAuth::authenticateData(odd);
        EXPECT_FALSE(valid);
        EXPECT_TRUE(data.isNil());
    }
}

TEST_F(QKDataAuthTest, ADeviceBindingVerifiesOnlyOnTheSignersDevice) {
    // A payload bound to the device, as an app that binds puts it: `types` inside `contents`.
    auto contents = Table::make({{"data", "gift"}, {"types", Value(Table::make({{"deviceID", true}}))}});
    const std::string device = engine().systemInfo().deviceId();
    // The device id follows the JSON text directly, with no separator, and is not part of
    // `contents`.
    auto payload = Table::make(
        {{"contents", Value(contents)},
         {"__hash", sha1Hex(std::string(testing_support::kTestSalt) + json::toJson(Value(contents)).dump() + device)}});
    EXPECT_TRUE(QKDataAuth::authenticateData(travelled(payload)).first);
    // Salt and contents stay the same here, so the refusal can come from nothing but the device
    // id.
    payload->set("__hash", sha1Hex(std::string(testing_support::kTestSalt) + json::toJson(Value(contents)).dump() +
                                   "another device"));
    EXPECT_FALSE(QKDataAuth::authenticateData(travelled(payload)).first);
}

TEST_F(QKDataAuthTest, ConstantTimeComparison) {
    EXPECT_TRUE(QKDataAuth::constantTimeEquals("abc", "abc"));
    EXPECT_FALSE(QKDataAuth::constantTimeEquals("abc", "abd"));
    // A text that matches as far as it goes is still unequal: the length counts too.
    EXPECT_FALSE(QKDataAuth::constantTimeEquals("abc", "ab"));
    EXPECT_TRUE(QKDataAuth::constantTimeEquals("", ""));
}

class QKDataAuthWithoutSaltTest : public PlatformServicesTest {
protected:
    QKDataAuthWithoutSaltTest() : PlatformServicesTest(withoutSalt()) {}
    // Static, because the constructor calls it to build the argument for the base class, before
    // this object's own part exists.
    static testing_support::ServicesOptions withoutSalt() {
        testing_support::ServicesOptions o;
        o.debug = false;
        o.buildSettings = R"({"appName": "Corvenna", "appLinkSalt": "short"})";
        return o;
    }
};

TEST_F(QKDataAuthWithoutSaltTest, NothingIsSignedOrAcceptedAndTheSaltIsNeverLogged) {
    ScopedLogCapture log;
    const TablePtr payload = QKDataAuth::secureData(Value("data"));
    EXPECT_TRUE(payload->get("__hash").isNil());
    // The hash of the bare JSON, without a salt in front. A check that went on with no salt would
    // accept it.
    payload->set("__hash", sha1Hex(R"({"data":"data"})"));
    EXPECT_FALSE(QKDataAuth::authenticateData(Value(payload)).first);
    EXPECT_TRUE(log.contains("no valid `appLinkSalt`"));
    // The configured value is itself the word "short", so the log message must not use that word,
    // not even to describe the salt's length.
    EXPECT_FALSE(log.contains("short"));
}

}  // namespace
}  // namespace qk
