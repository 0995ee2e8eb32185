/*
 * Signs and checks payload tables with a salted SHA-1. Both directions meet in digestOf:
 * secureData wraps the data in a contents table and stores its digest beside it, and
 * authenticateData recomputes the digest from the received contents and compares the two. The salt
 * is read from the build settings on each call, and a missing or malformed one makes digestOf
 * answer nothing, which leaves a payload unsigned or rejected.
 */
#include "qklibrary/QKDataAuth.hpp"

#include "platform/Json.hpp"
#include "platform/net/Sha1.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/SystemInfo.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKErrorAnalytics.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKDataAuth {

namespace {

// Remembers, per loop, that the bad salt was already reported, so a run of signing and checking
// calls sends one message.
struct State {
    explicit State(Loop&) {}
    bool reported = false;
};

// The form is strict: one lower-case letter, a space or a 32nd character makes the whole setting
// count as missing.
bool isSalt(const std::string& s) {
    if (s.size() != kSaltLength) return false;
    for (char c : s) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

std::optional<std::string> salt() {
    const auto settings = QKBuildSettingsInfo::get();
    const Value value = settings && settings->table ? settings->table->get(kSaltSetting) : Value();
    if (value.isString() && isSalt(value.asString())) return value.asString();
    auto s = kernel::perLoop<State>(kernel::loop());
    if (!s->reported) {
        s->reported = true;
        QKErrorAnalytics::sendErrorMessage(std::string("QKDataAuth: the build settings have no valid `") +
                                           kSaltSetting + "`; links are neither signed nor accepted");
    }
    return std::nullopt;
}

// 40 digits are the 20 bytes of a SHA-1 at two digits each. Upper-case digits are refused because
// the comparison is byte by byte.
bool isLowerHexDigest(const std::string& s) {
    if (s.size() != 40) return false;
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace

bool constantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Differences are collected with OR and the loop has no early exit, so the position of the
    // first mismatch does not show in the running time. One differing pair, such as 'a' ^ 'b' = 3,
    // keeps diff nonzero to the end.
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::optional<std::string> digestOf(const Value& contents) {
    const auto key = salt();
    if (!key) return std::nullopt;
    std::string text;
    try {
        // nlohmann's object keeps its members sorted by name: one text for one table, whatever
        // order its keys were set in.
        text = json::toJson(contents).dump();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // The order salt, text, device id is part of the format: changing it changes the digests and
    // breaks payloads signed before.
    std::string input = *key + text;
    // The bindings the contents ask for: only the device.
    if (contents.isTable()) {
        const Value types = contents["types"];
        if (types.isTable() && types["deviceID"] == Value(true)) {
            const SystemInfo* info = SystemInfo::current();
            input += info ? info->deviceId() : std::string();
        }
    }
    return sha1Hex(input);
}

TablePtr secureData(const Value& data, const Value& options) {
    auto contents = Table::make({{"data", data}});
    if (options.isTable()) contents->set("options", options["types"]);
    auto payload = Table::make({{"contents", Value(contents)}});
    if (const auto digest = digestOf(Value(contents))) payload->set("__hash", *digest);
    return payload;
}

std::pair<bool, Value> authenticateData(const Value& payload) {
    if (!payload.isTable()) return {false, Value()};
    const Value contents = payload["contents"];
    if (!contents.isTable()) return {false, Value()};
    const Value data = contents["data"];
    const Value hash = payload["__hash"];
    // A missing or misshapen hash is refused before any digest is computed. The data still comes
    // back, so callers must look at the flag before using it.
    if (!hash.isString() || !isLowerHexDigest(hash.asString())) return {false, data};
    const auto digest = digestOf(contents);
    return {digest && constantTimeEquals(*digest, hash.asString()), data};
}

Value makeModule() {
    return Value(Table::make({
        {"secureData", Function::fromValue([](const Values& a) { return Value(secureData(arg(a, 0), arg(a, 1))); })},
        {"authenticateData", Function([](const Values& a) {
             auto [valid, data] = authenticateData(arg(a, 0));
             return Values{Value(valid), data};
         })},
    }));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKDataAuth
